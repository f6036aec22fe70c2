/*
 * Shows a docked table of the sorting keys and decides when it is visible. The table is built from
 * the job's destination list. The constructor makes the title and an empty grid. rebuild fills the
 * grid, and updateShown applies wanted(). Job signals rerun these two methods. The View menu
 * action records a lasting user choice, and it is also kept checked to match wanted().
 */
#include "app/KeyLegend.h"

#include "core/JobModel.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velkar {

namespace {

// Counts assigned files up to limit only: the default needs no more, and a
// job of ten thousand files is not walked on each key press once the
// handful is reached.
bool hasAtLeastAssigned(const JobModel& job, int limit) {
    int found = 0;
    for (const JobEntry& e : job.entries()) {
        if (e.isAssigned() && ++found >= limit)
            return true;
    }
    return false;
}

QLabel* legendLabel(const QString& text, const char* name) {
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

} // namespace

KeyLegend::KeyLegend(JobModel& job, QAction* toggle, QWidget* parent)
    : QDockWidget(parent), m_job(job), m_toggle(toggle) {
    setObjectName(QStringLiteral("keyLegend"));
    setWindowTitle(tr("キー"));
    // Fixed beside the picture: no title bar to drag or close it by, the
    // View menu does that.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget in place of the title bar removes the bar itself, not only its buttons.
    setTitleBarWidget(new QWidget(this));
    setFocusPolicy(Qt::NoFocus);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("keyLegendContent"));
    m_content->setFocusPolicy(Qt::NoFocus);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(10, 8, 10, 8);
    m_title = legendLabel(tr("キーで送る"), "keyLegendTitle");
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    column->addWidget(m_title);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(2);
    column->addLayout(m_grid);
    column->addStretch(1);
    setWidget(m_content);

    m_toggle->setCheckable(true);
    // triggered comes only from the user, not from the setChecked in updateShown, so only a real
    // menu choice sets m_userChoice.
    connect(m_toggle, &QAction::triggered, this, [this](bool on) {
        m_userChoice = on;
        updateShown();
    });
    // Rebuild first: updateShown reads the grid's item count to decide visibility.
    connect(&m_job, &JobModel::destinationsChanged, this, [this] {
        rebuild();
        updateShown();
    });
    // Assignments, and new or fewer files: the default may change.
    connect(&m_job, &QAbstractItemModel::dataChanged, this, [this] { updateShown(); });
    connect(&m_job, &QAbstractItemModel::modelReset, this, [this] { updateShown(); });
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, [this] { updateShown(); });
    rebuild();
    updateShown();
}

void KeyLegend::rebuild() {
    // takeAt empties the grid. Deleting each widget too keeps old labels from piling up across
    // rebuilds.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    const auto add = [&](const QString& key, const QString& name) {
        QLabel* keyLabel = legendLabel(key, "legendKey");
        QFont bold = keyLabel->font();
        bold.setBold(true);
        keyLabel->setFont(bold);
        keyLabel->setAlignment(Qt::AlignCenter);
        keyLabel->setFrameShape(QFrame::StyledPanel);
        keyLabel->setMinimumWidth(keyLabel->fontMetrics().horizontalAdvance(QStringLiteral("Del")) +
                                  10);
        m_grid->addWidget(keyLabel, row, 0);
        m_grid->addWidget(legendLabel(name, "legendName"), row, 1);
        ++row;
    };
    const QList<Destination>& list = m_job.destinations();
    // The first and last destinations get no letter row, because k runs from 1 to size - 2. With
    // four destinations, only entries 1 and 2 can get rows.
    for (int k = 1; k + 1 < list.size(); ++k) {
        if (!list.at(k).key.isNull())
            add(QString(list.at(k).key.toUpper()), list.at(k).name);
    }
    // The last destination is listed against Del only when a letter row exists. A two-entry list,
    // or one with no keys, leaves the grid empty and the dock hidden.
    if (row > 0)
        add(tr("Del"), list.constLast().name);
    m_grid->setColumnStretch(1, 1);
}

QStringList KeyLegend::rows() const {
    QStringList out;
    // The title sits in the column layout, not the grid, so only key rows are read. Both cells of
    // a row hold labels made by rebuild.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QLayoutItem* key = m_grid->itemAtPosition(r, 0);
        QLayoutItem* name = m_grid->itemAtPosition(r, 1);
        if (!key || !name)
            continue;
        out.append(static_cast<QLabel*>(key->widget())->text() + u' ' +
                   static_cast<QLabel*>(name->widget())->text());
    }
    return out;
}

bool KeyLegend::wanted() const {
    // Example: with no user choice, four assigned files give true and the fifth gives false.
    return m_userChoice.value_or(!hasAtLeastAssigned(m_job, HandfulOfAssignments));
}

void KeyLegend::updateShown() {
    const bool on = wanted();
    m_toggle->setChecked(on);
    // The menu item follows wanted() even when an empty grid keeps the dock hidden.
    setVisible(on && m_grid->count() > 0);
}

} // namespace velkar
