#include "dialogs/DestinationDialog.h"

#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "platform/PlatformServices.h"
#include "util/Errors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velkar {

namespace {

constexpr int FolderEditWidth = 233;
const QString Ellipsis = QStringLiteral("...");

QChar Separator() {
    return QDir::separator();
}

// The list box of the order page tells the dialog about a mouse press once
// the press has moved the selection, and about each key release.
class OrderListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onMouseDown;
    std::function<void()> onKeyUp;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QListWidget::mousePressEvent(event);
        if (onMouseDown)
            onMouseDown();
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        QListWidget::keyReleaseEvent(event);
        if (onKeyUp)
            onKeyUp();
    }
};

// The root part of a path: a drive ("C:\"), a network share prefix or the
// file system root; empty for a relative path.
QString rootPart(const QString& path) {
    const QChar sep = Separator();
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':') && path.at(2) == sep)
        return path.left(3);
    if (path.startsWith(QString(2, sep)))
        return QString(2, sep);
    if (path.startsWith(sep))
        return QString(sep);
    return QString();
}

} // namespace

QString lastFolderName(const QString& path) {
    return QFileInfo(path).fileName();
}

QString fitPathToWidth(const QString& path, const QFontMetrics& fm, int width) {
    const auto fits = [&](const QString& text) { return fm.horizontalAdvance(text) <= width; };
    if (fits(path))
        return path;
    const QChar sep = Separator();
    const QString root = rootPart(path);
    QString rest = path.mid(root.size());
    const bool trailing = rest.endsWith(sep);
    if (trailing)
        rest.chop(1);
    const QStringList parts = rest.split(sep);
    const QString tail = trailing ? QString(sep) : QString();
    // Drop leading directories one by one, keeping the root.
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString text = root + Ellipsis + sep + parts.mid(k).join(sep) + tail;
        if (fits(text))
            return text;
    }
    // Then the root as well.
    if (!rest.isEmpty()) {
        const QString text = Ellipsis + sep + parts.constLast() + tail;
        if (fits(text))
            return text;
    }
    return QString();
}

QStringList DestinationWorkList::names() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.name);
    return out;
}

QStringList DestinationWorkList::folders() const {
    QStringList out;
    out.reserve(m_destinations.size());
    for (const Destination& d : m_destinations)
        out.append(d.folder);
    return out;
}

void DestinationWorkList::add(const QString& name, const QString& folder) {
    m_destinations.append(Destination{name, folder});
}

bool DestinationWorkList::moveUp(int i) {
    if (i <= 0 || i >= count())
        return false;
    m_destinations.swapItemsAt(i, i - 1);
    return true;
}

bool DestinationWorkList::moveDown(int i) {
    if (i < 0 || i >= count() - 1)
        return false;
    m_destinations.swapItemsAt(i, i + 1);
    return true;
}

bool DestinationWorkList::remove(int i) {
    if (i < 0 || i >= count())
        return false;
    m_destinations.removeAt(i);
    return true;
}

void DestinationWorkList::clear() {
    m_destinations.clear();
}

DestinationDialog::DestinationDialog(std::shared_ptr<FileDialogs> fileDialogs,
                                     std::shared_ptr<MessageBoxes> messages, HelpOpener openHelp,
                                     QWidget* parent)
    : QDialog(parent), m_fileDialogs(std::move(fileDialogs)), m_messages(std::move(messages)),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("destinationDialog"));
    setWindowTitle(tr("送り先ﾌｫﾙﾀﾞ指定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    const auto named = [](QWidget* w, const char* name, const QString& help = QString()) {
        w->setObjectName(QLatin1String(name));
        if (!help.isEmpty())
            w->setWhatsThis(help);
    };

    m_pages = new QTabWidget(this);
    named(m_pages, "pages", tr("ページを切り替えて、送り先の追加、順番変更、削除を行います。"));

    // Page "add"
    m_addPage = new QWidget;
    named(m_addPage, "addPage");
    m_nameLabel = new QLabel(tr("送り先登録名"));
    named(m_nameLabel, "nameLabel");
    m_nameEdit = new QLineEdit;
    named(m_nameEdit, "nameEdit",
          tr("追加する送り先の登録名を入力します。空欄のままﾌｫﾙﾀﾞを選ぶと、ﾌｫﾙﾀﾞ名が入ります。"));
    m_nameLabel->setBuddy(m_nameEdit);
    m_folderLabel = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(m_folderLabel, "folderLabel");
    m_folderEdit = new QLineEdit;
    named(m_folderEdit, "folderEdit", tr("選択した送り先ﾌｫﾙﾀﾞを表示します。"));
    m_folderEdit->setReadOnly(true);
    m_folderEdit->setFocusPolicy(Qt::ClickFocus);
    m_folderEdit->setFixedWidth(FolderEditWidth);
    m_chooseFolderButton = new QPushButton(tr("選択..."));
    named(m_chooseFolderButton, "chooseFolderButton", tr("送り先にするﾌｫﾙﾀﾞを選びます。"));
    m_addButton = new QPushButton(tr("追加"));
    named(m_addButton, "addButton", tr("入力した登録名と選んだﾌｫﾙﾀﾞを送り先に追加します。"));
    {
        auto* grid = new QVBoxLayout(m_addPage);
        grid->addWidget(m_nameLabel);
        grid->addWidget(m_nameEdit);
        grid->addWidget(m_folderLabel);
        auto* row = new QHBoxLayout;
        row->addWidget(m_folderEdit);
        row->addWidget(m_chooseFolderButton);
        row->addStretch();
        grid->addLayout(row);
        auto* addRow = new QHBoxLayout;
        addRow->addStretch();
        addRow->addWidget(m_addButton);
        grid->addLayout(addRow);
        grid->addStretch();
    }
    m_pages->addTab(m_addPage, tr("追加"));

    // Page "change order"
    m_orderPage = new QWidget;
    named(m_orderPage, "orderPage");
    auto* list = new OrderListWidget;
    m_orderList = list;
    named(m_orderList, "orderList", tr("送り先の一覧です。選んだ送り先を上下のﾎﾞﾀﾝで移動します。"));
    list->onMouseDown = [this] { onOrderListClicked(); };
    list->onKeyUp = [this] { onOrderListKeyReleased(); };
    m_upButton = new QPushButton(tr("上"));
    named(m_upButton, "upButton", tr("選んだ送り先を一つ上へ移動します。"));
    m_downButton = new QPushButton(tr("下"));
    named(m_downButton, "downButton", tr("選んだ送り先を一つ下へ移動します。"));
    {
        auto* row = new QHBoxLayout(m_orderPage);
        row->addWidget(m_orderList);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(m_upButton);
        buttons->addWidget(m_downButton);
        buttons->addStretch();
        row->addLayout(buttons);
    }
    m_pages->addTab(m_orderPage, tr("順番変更"));

    // Page "delete"
    m_deletePage = new QWidget;
    named(m_deletePage, "deletePage");
    m_deleteNameLabel = new QLabel(tr("送り先登録名"));
    named(m_deleteNameLabel, "deleteNameLabel");
    m_deleteChoice = new QComboBox;
    named(m_deleteChoice, "deleteChoice", tr("削除する送り先を選びます。"));
    m_deleteNameLabel->setBuddy(m_deleteChoice);
    m_deleteFolderLabel = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(m_deleteFolderLabel, "deleteFolderLabel");
    m_deleteFolderEdit = new QLineEdit;
    named(m_deleteFolderEdit, "deleteFolderEdit", tr("選んだ送り先のﾌｫﾙﾀﾞを表示します。"));
    m_deleteFolderEdit->setReadOnly(true);
    m_deleteFolderEdit->setFocusPolicy(Qt::ClickFocus);
    m_deleteFolderEdit->setFixedWidth(FolderEditWidth);
    m_deleteFolderLabel->setBuddy(m_deleteFolderEdit);
    m_deleteButton = new QPushButton(tr("削除"));
    named(m_deleteButton, "deleteButton", tr("選んだ送り先を削除します。確認はありません。"));
    m_deleteButton->setEnabled(false);
    {
        auto* grid = new QVBoxLayout(m_deletePage);
        grid->addWidget(m_deleteNameLabel);
        grid->addWidget(m_deleteChoice);
        grid->addWidget(m_deleteFolderLabel);
        auto* row = new QHBoxLayout;
        row->addWidget(m_deleteFolderEdit);
        row->addStretch();
        row->addWidget(m_deleteButton);
        grid->addLayout(row);
        grid->addStretch();
    }
    m_pages->addTab(m_deletePage, tr("削除"));

    m_okButton = new QPushButton(tr("OK"));
    named(m_okButton, "okButton", tr("送り先の変更を確定して保存します。"));
    m_cancelButton = new QPushButton(tr("ｷｬﾝｾﾙ"));
    named(m_cancelButton, "cancelButton", tr("送り先の変更を取り消して閉じます。"));
    m_helpButton = new QPushButton(tr("ﾍﾙﾌﾟ"));
    named(m_helpButton, "helpButton", tr("この画面のﾍﾙﾌﾟを表示します。"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // The buttons keep their own handlers: OK checks and saves the list
    // before it closes.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(m_helpButton, QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    resize(381, 191);

    connect(m_chooseFolderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addDestination(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { onPageChanged(); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { moveSelectedUp(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { moveSelectedDown(); });
    connect(m_deleteChoice, &QComboBox::activated, this, [this] { onDeleteChoiceChanged(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancelClicked(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { onHelpClicked(); });

    m_pages->setCurrentIndex(0);
}

DestinationDialog::~DestinationDialog() = default;

bool DestinationDialog::edit(QList<Destination>& destinations, const QString& saveTarget) {
    setSourceList(destinations);
    setSaveTarget(saveTarget);
    if (exec() != QDialog::Accepted)
        return false;
    destinations = m_source;
    return true;
}

int DestinationDialog::textWidthOf(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // The line edit keeps two pixels free on each side of its text.
    return qMax(0, contents.width() - margins.left() - margins.right() - 4);
}

void DestinationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareToShow();
}

void DestinationDialog::done(int result) {
    onClosed();
    QDialog::done(result);
}

void DestinationDialog::prepareToShow() {
    m_work = DestinationWorkList(m_source);
    fillLists();
    if (m_orderList->count() > 0)
        m_orderList->setCurrentRow(0);
    m_nameEdit->clear();
    m_folderEdit->clear();
    m_deleteFolderEdit->clear();
    m_deleteChoice->setCurrentIndex(-1);
    m_okButton->setFocus();
}

void DestinationDialog::onClosed() {
    m_work.clear();
}

void DestinationDialog::fillLists() {
    m_deleteChoice->clear();
    m_deleteChoice->addItems(m_work.names());
    m_deleteChoice->setCurrentIndex(-1);
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    m_orderList->setCurrentRow(-1);
}

void DestinationDialog::showFolder(QLineEdit* edit, const QString& folder) {
    edit->setText(fitPathToWidth(folder, edit->fontMetrics(), textWidthOf(edit)));
    edit->setToolTip(folder);
}

void DestinationDialog::chooseFolder() {
    const QString answer =
        m_fileDialogs->existingDirectory(this, tr("送り先ﾌｫﾙﾀﾞ指定"), m_chosenFolder);
    if (answer.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(answer);
    if (!folder.endsWith(Separator()))
        folder += Separator();
    m_chosenFolder = folder;
    showFolder(m_folderEdit, folder);
    if (m_nameEdit->text().isEmpty()) {
        // A root has no name of its own: the proposal stays empty.
        if (!QDir(folder).isRoot() && folder != rootPart(folder))
            m_nameEdit->setText(lastFolderName(folder.chopped(1)));
    }
}

void DestinationDialog::addDestination() {
    m_work.add(m_nameEdit->text(), m_chosenFolder);
    m_nameEdit->clear();
    m_folderEdit->clear();
    m_folderEdit->setToolTip(QString());
}

void DestinationDialog::onPageChanged() {
    fillLists();
}

void DestinationDialog::onOrderListClicked() {
    updateMoveButtons();
}

void DestinationDialog::onOrderListKeyReleased() {
    updateMoveButtons();
}

void DestinationDialog::updateMoveButtons() {
    const int i = m_orderList->currentRow();
    m_upButton->setEnabled(i > 0);
    m_downButton->setEnabled(i < m_orderList->count() - 1);
}

void DestinationDialog::moveSelectedUp() {
    const int i = m_orderList->currentRow();
    if (!m_work.moveUp(i))
        return;
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    m_orderList->setCurrentRow(i - 1);
    updateMoveButtons();
}

void DestinationDialog::moveSelectedDown() {
    const int i = m_orderList->currentRow();
    if (!m_work.moveDown(i))
        return;
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    m_orderList->setCurrentRow(i + 1);
    updateMoveButtons();
}

void DestinationDialog::onDeleteChoiceChanged() {
    const int k = m_deleteChoice->currentIndex();
    if (k < 0 || k >= m_work.count())
        return;
    showFolder(m_deleteFolderEdit, m_work.destinations().at(k).folder);
    m_deleteButton->setEnabled(true);
}

void DestinationDialog::deleteSelected() {
    const int k = m_deleteChoice->currentIndex();
    if (!m_work.remove(k))
        return;
    m_deleteChoice->clear();
    m_deleteChoice->addItems(m_work.names());
    m_deleteChoice->setCurrentIndex(-1);
    m_deleteFolderEdit->clear();
    m_deleteFolderEdit->setToolTip(QString());
    m_deleteButton->setEnabled(false);
}

void DestinationDialog::onOkClicked() {
    // The file is written before the lists are handed back: when it cannot
    // be written, the report says why and the dialog stays open with every
    // edit, so nothing is lost and the main window's lists stay consistent
    // with the file.
    if (!m_saveTarget.isEmpty()) {
        try {
            saveDestinationList(m_saveTarget, m_work.names(), m_work.folders());
        } catch (const Error& e) {
            if (m_messages)
                m_messages->error(this, e.message());
            return;
        }
    }
    m_source = m_work.destinations();
    accept();
}

void DestinationDialog::onCancelClicked() {
    reject();
}

void DestinationDialog::onHelpClicked() {
    if (m_openHelp)
        m_openHelp(QStringLiteral("410"));
}

bool editDestinations(DestinationDialog& dialog, JobModel& job, const ProgramPaths& paths) {
    // Without the cancel and trash entries, which the user does not edit.
    QList<Destination> destinations = job.destinations().mid(1, job.destinationCount() - 2);
    if (!dialog.edit(destinations, destinationListTarget(job, paths)))
        return false;
    job.setDestinations(destinations);
    return true;
}

} // namespace velkar
