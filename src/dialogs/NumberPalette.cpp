#include "dialogs/NumberPalette.h"

#include "core/JobModel.h"
#include "platform/FileDropTarget.h"
#include "platform/PlatformServices.h"
#include "util/AsyncTask.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/PathRules.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velkar {

namespace {

// The buttons' width with the usual font and short names; a larger font or
// a longer name widens the palette, which is as wide as its widest caption.
constexpr int MinimumButtonWidth = 120;
// Keeps the trash button apart from the numbers, so that a hurried click
// on button 9 does not throw a picture away.
constexpr int TrashButtonGap = 8;
// Where the retarget list covers the button it points.
constexpr int RetargetInset = 8;
constexpr int RetargetTop = 6;
const char* const TagProperty = "tag";

QString trNum(const char* text) {
    return QCoreApplication::translate("velkar", text);
}

} // namespace

NumberPalette::NumberPalette(QWidget* owner, const JobModel& job,
                             std::shared_ptr<MessageBoxes> messages)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_job(job),
      m_messages(std::move(messages)) {
    setObjectName(QStringLiteral("numberPalette"));
    setWindowTitle(tr("番号送りﾊﾟﾚｯﾄ"));

    // The window takes the size its column asks for, so that no caption is
    // cut at any font size or scale, and the user cannot resize it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (int n = 0; n < NumberButtonCount; ++n) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("numberButton%1").arg(n));
        button->setMinimumWidth(MinimumButtonWidth);
        button->setProperty(TagProperty, n);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, n] { onButtonClicked(n); });
        column->addWidget(button);
        m_buttons[size_t(n)] = button;
    }
    column->addSpacing(TrashButtonGap);
    // The trash has no number: the digits and number files keep meaning
    // the destinations they meant before it existed. Delete chooses it too.
    m_trashButton = new QPushButton(QStringLiteral("Del : ") + trashEntryName(), this);
    m_trashButton->setObjectName(QStringLiteral("trashButton"));
    m_trashButton->setMinimumWidth(MinimumButtonWidth);
    connect(m_trashButton, &QPushButton::clicked, this,
            [this] { emit sendRequested(m_job.trashIndex()); });
    column->addWidget(m_trashButton);

    // Floats over the button being pointed elsewhere, outside the column.
    m_retargetBox = new QComboBox(this);
    m_retargetBox->setObjectName(QStringLiteral("retargetBox"));
    m_retargetBox->hide();
    connect(m_retargetBox, &QComboBox::activated, this, [this](int i) { onRetargetChosen(i); });

    m_numberFileDrop = new FileDropTarget(this);
    m_numberFileDrop->setObjectName(QStringLiteral("numberFileDropTarget"));
    connect(m_numberFileDrop, &FileDropTarget::filesDropped, this,
            &NumberPalette::onNumberFileDropped);

    // No number text is kept until one is applied.
    m_numberText.clear();
}

NumberPalette::~NumberPalette() = default;

int NumberPalette::destinationIndex(int n) const {
    return m_buttons.at(size_t(n))->property(TagProperty).toInt();
}

QStringList NumberPalette::destinations() const {
    return numberedEntryNames(m_job);
}

void NumberPalette::setButton(int n, int index, const QString& caption) {
    QPushButton* button = m_buttons.at(size_t(n));
    button->setProperty(TagProperty, index);
    button->setText(caption);
}

void NumberPalette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        prepareToShow();
}

void NumberPalette::closeEvent(QCloseEvent* event) {
    // The palette has no close box; the mode command shows and hides it, so
    // a close asked for by the window system is refused to keep the two in
    // step.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool NumberPalette::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            for (int n = 0; n < NumberButtonCount; ++n) {
                if (watched == m_buttons.at(size_t(n))) {
                    onButtonRightClicked(n);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberPalette::prepareToShow() {
    try {
        applyNumberText(*this, m_numberText);
    } catch (const Error& e) {
        if (m_messages)
            m_messages->error(this, e.message());
    }
}

void NumberPalette::onButtonClicked(int n) {
    pressNumber(n);
}

void NumberPalette::pressNumber(int n) {
    if (n < 0 || n >= NumberButtonCount)
        return;
    const int index = destinationIndex(n);
    // A button whose destination no longer exists assigns nothing.
    if (index < 0 || index >= destinations().size())
        return;
    emit sendRequested(index);
}

void NumberPalette::onButtonRightClicked(int n) {
    const QStringList items = destinations();
    m_retargetBox->clear();
    m_retargetBox->addItems(items);
    m_retargetBox->setCurrentIndex(-1);
    m_retargetBox->setMaxVisibleItems(qMax(1, int(items.size())));
    m_editedButton = n;
    const QRect button = m_buttons.at(size_t(n))->geometry();
    m_retargetBox->setGeometry(button.x() + RetargetInset, button.y() + RetargetTop,
                               button.width() - 2 * RetargetInset + 1,
                               m_retargetBox->sizeHint().height());
    m_retargetBox->show();
    m_retargetBox->raise();
}

void NumberPalette::onRetargetChosen(int picked) {
    if (picked < 0 || picked >= m_retargetBox->count())
        return;
    setButton(m_editedButton, picked,
              QString::number(m_editedButton) + QStringLiteral(" : ") +
                  m_retargetBox->itemText(picked));
    m_retargetBox->hide();
}

void NumberPalette::onNumberFileDropped(const QStringList& files) {
    if (files.size() != 1 || upperExtension(files.constFirst()) != QStringLiteral(".KVM"))
        return;
    // Read on a worker: the drop is answered at once, and the palette takes
    // the numbering when the file has been read.
    runThenCallback(
        this, [path = files.constFirst()] { return readNumberFile(path); },
        [this](const AsyncResult<QString>& result) {
            try {
                m_numberText = result.get();
                applyNumberText(*this, m_numberText);
            } catch (...) {
                // The palette keeps its numbering.
                if (m_messages)
                    m_messages->error(this, errorText(std::current_exception()));
            }
        });
}

QPushButton* numberButton(NumberPalette& palette, int n) {
    return palette.m_buttons.at(size_t(n));
}

QPushButton* trashButton(NumberPalette& palette) {
    return palette.m_trashButton;
}

QString currentNumberText(const NumberPalette& palette) {
    NumberMapping mapping{};
    for (int n = 0; n < NumberButtonCount; ++n)
        mapping[size_t(n)] = palette.destinationIndex(n);
    return formatNumberText(mapping);
}

void applyNumberText(NumberPalette& palette, const QString& text) {
    // Each button takes its item as soon as it is read: a bad item stops
    // the text there, the buttons before it keeping their new numbers and
    // the others their old ones, and the error names the item.
    const QStringList items = palette.destinations();
    readNumberText(text, [&](int n, int index) {
        QString caption;
        if (!text.isEmpty() || n < items.size())
            caption = numberCaption(n, index, items);
        palette.setButton(n, index, caption);
    });
}

void resetNumbers(NumberPalette& palette) {
    palette.m_numberText.clear();
    applyNumberText(palette, QString());
}

QString askNumberFileName(FileDialogs& dialogs, QWidget* parent, const QString& dataFileName) {
    FileDialogRequest request;
    request.title = trNum("番号を保存");
    request.filter = trNum("番号ﾌｧｲﾙ (*.KVM)|*.KVM");
    request.defaultSuffix = QStringLiteral("KVM");
    request.directory = dataFileName.isEmpty() ? QString() : directoryPart(dataFileName);
    // The writer keeps the previous file as ".bak", so no overwrite question.
    request.confirmOverwrite = false;
    return dialogs.saveFileName(parent, request);
}

QPoint numberPalettePosition(const QRect& pictureArea, const QSize& paletteFrame) {
    return QPoint(pictureArea.x() + pictureArea.width() + 3 - paletteFrame.width(),
                  pictureArea.y() + 11);
}

void placeNumberPalette(NumberPalette& palette, const QWidget* pictureArea) {
    const QRect area(pictureArea->mapToGlobal(QPoint(0, 0)), pictureArea->size());
    palette.move(numberPalettePosition(area, palette.frameGeometry().size()));
}

} // namespace velkar
