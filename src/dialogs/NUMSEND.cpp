/*
 * A tool palette of number buttons, each standing for a destination index kept in the button's
 * "tag" property. A click emits sendRequested with that index while it is still in the current
 * destination list. A number text, with one comma-separated index per button, sets the tags
 * through ReadNumberText and ApplyNumberText. FNumberText is applied on each show the program asks
 * for, and a dropped .KVM file replaces it. A right click opens a combo box over a button to pick
 * its destination by hand.
 */
#include "dialogs/NUMSEND.h"

#include "components/NewCtrls.h"
#include "components/Services.h"
#include "util/CommaText.h"
#include "util/Errors.h"
#include "util/FileDir.h"
#include "util/PathRules.h"
#include "util/TextCodec.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>

namespace velkar {

namespace {

constexpr int ButtonPitch = 32; // each button overlaps the next by one pixel
constexpr int ButtonWidth = 120;
constexpr int ButtonHeight = 33;
constexpr int PaletteWidth = 120;
constexpr int PaletteHeight = 321;
const char* const TagProperty = "tag";

QString trNum(const char* text) {
    return QCoreApplication::translate("TFNumberPalette", text);
}

} // namespace

void ReadNumberText(const QString& text, const std::function<void(int n, int index)>& take) {
    // An empty text is the default mapping: button n goes to destination n.
    if (text.isEmpty()) {
        for (int n = 0; n < NumberButtonCount; ++n)
            take(n, n);
        return;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    const QStringList items = FromCommaText(text);
    // Items after the last button are ignored. A missing item throws, and the buttons before it
    // have already been passed to take.
    for (int n = 0; n < NumberButtonCount; ++n) {
        if (n >= items.size())
            throw Error(trNum("番号ﾃｷｽﾄ \"%1\" の項目が足りません: %2 番目の項目 (ﾎﾞﾀﾝ %3 の番号) "
                              "がありません。番号は 10 個必要です。")
                            .arg(text)
                            .arg(n + 1)
                            .arg(n));
        const QString& item = items.at(n);
        bool ok = false;
        // Only a plain, optionally signed decimal passes, and toInt also fails on a value too
        // large for int. For example, "12" gives 12, while "1.5" and "0x3" throw.
        const int index = decimal.match(item).hasMatch() ? item.toInt(&ok, 10) : 0;
        if (!ok)
            throw Error(trNum("番号ﾃｷｽﾄ \"%1\" の %2 番目の項目 \"%3\" (ﾎﾞﾀﾝ %4 の番号) は"
                              "整数ではありません。")
                            .arg(text)
                            .arg(n + 1)
                            .arg(item)
                            .arg(n));
        take(n, index);
    }
}

NumberMapping ParseNumberText(const QString& text) {
    NumberMapping mapping{};
    ReadNumberText(text, [&](int n, int index) { mapping[size_t(n)] = index; });
    return mapping;
}

QString FormatNumberText(const NumberMapping& mapping) {
    QStringList parts;
    // The indices in button order, joined by commas without spaces, for example "0,1,2".
    for (const int index : mapping)
        parts << QString::number(index);
    return parts.join(QLatin1Char(','));
}

QString NumberCaption(int n, int index, const QStringList& destinations) {
    // An index outside the list gives an empty name: button 2 on index 5 with three destinations
    // reads "2 : ".
    const QString name =
        (index >= 0 && index < destinations.size()) ? destinations.at(index) : QString();
    return QString::number(n) + QStringLiteral(" : ") + name;
}

TFNumberPalette::TFNumberPalette(QWidget* owner, DestinationSource destinations,
                                 std::shared_ptr<MessageBoxes> messages)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_destinations(std::move(destinations)), m_messages(std::move(messages)) {
    setObjectName(QStringLiteral("FNumberPalette"));
    setWindowTitle(tr("番号送りﾊﾟﾚｯﾄ"));
    setFixedSize(PaletteWidth, PaletteHeight);

    // The buttons stack down the palette, each starting with tag n; the event filter catches their
    // right clicks.
    for (int n = 0; n < NumberButtonCount; ++n) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("BSend%1").arg(n));
        button->setGeometry(0, ButtonPitch * n, ButtonWidth, ButtonHeight);
        button->setProperty(TagProperty, n);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, n] { BSendClick(n); });
        m_buttons[size_t(n)] = button;
    }

    CBSendList = new QComboBox(this);
    CBSendList->setObjectName(QStringLiteral("CBSendList"));
    CBSendList->setGeometry(8, 6, 105, CBSendList->sizeHint().height());
    CBSendList->hide();
    // activated fires only on the user's pick, not on the clear and refill done when the box
    // opens.
    connect(CBSendList, &QComboBox::activated, this, [this](int i) { CBSendListChange(i); });

    FDNumberData = new TFileDrop(this);
    FDNumberData->setObjectName(QStringLiteral("FDNumberData"));
    FDNumberData->SetOnFileDrop([this](QObject* sender, int num, const QStringList& files, int x,
                                       int y) { FDNumberDataFileDrop(sender, num, files, x, y); });
    FDNumberData->SetErrorReport([this](const QString& text) {
        if (m_messages)
            m_messages->error(this, text);
    });
    FDNumberData->Loaded();

    // FormCreate: no kept text yet.
    FNumberText.clear();
}

TFNumberPalette::~TFNumberPalette() = default;

int TFNumberPalette::destinationIndex(int n) const {
    return m_buttons.at(size_t(n))->property(TagProperty).toInt();
}

QStringList TFNumberPalette::destinations() const {
    return m_destinations ? m_destinations() : QStringList();
}

void TFNumberPalette::setButton(int n, int index, const QString& caption) {
    QPushButton* button = m_buttons.at(size_t(n));
    button->setProperty(TagProperty, index);
    button->setText(caption);
}

void TFNumberPalette::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only shows the program asks for reapply the kept text; shows from the window system leave
    // the buttons as they are.
    if (!event->spontaneous())
        FormShow();
}

void TFNumberPalette::closeEvent(QCloseEvent* event) {
    // The palette has no close box; the mode command shows and hides it, so
    // a close asked for by the window system is refused to keep the two in
    // step.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TFNumberPalette::eventFilter(QObject* watched, QEvent* event) {
    // A right press on any button opens its chooser and is consumed, so the button never registers
    // a click. Every other event goes on as usual.
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            for (int n = 0; n < NumberButtonCount; ++n) {
                if (watched == m_buttons.at(size_t(n))) {
                    BSend0MouseDown(n);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFNumberPalette::FormShow() {
    try {
        // Errors are shown rather than thrown, and the buttons read before a bad item keep their
        // new tags.
        ApplyNumberText(*this, FNumberText);
    } catch (const Error& e) {
        if (m_messages)
            m_messages->error(this, e.message());
    }
}

void TFNumberPalette::BSendClick(int n) {
    SendNumber(n);
}

void TFNumberPalette::SendNumber(int n) {
    if (n < 0 || n >= NumberButtonCount)
        return;
    const int index = destinationIndex(n);
    // A button whose destination no longer exists assigns nothing.
    if (index < 0 || index >= destinations().size())
        return;
    emit sendRequested(index);
}

void TFNumberPalette::BSend0MouseDown(int n) {
    const QStringList items = destinations();
    CBSendList->clear();
    CBSendList->addItems(items);
    CBSendList->setCurrentIndex(-1);
    // At least one row, otherwise one row per destination, so the whole list drops down without
    // scrolling.
    CBSendList->setMaxVisibleItems(qMax(1, int(items.size())));
    FEditIndex = n;
    // FEditIndex names the button that CBSendListChange will change. The box lies over that
    // button: button 3 sits at y = 32 × 3 + 6 = 102.
    CBSendList->move(8, ButtonPitch * FEditIndex + 6);
    CBSendList->show();
    CBSendList->raise();
}

void TFNumberPalette::CBSendListChange(int picked) {
    if (picked < 0 || picked >= CBSendList->count())
        return;
    // The pick becomes the button's tag, and its caption is built from the box's text in the same
    // form NumberCaption uses.
    setButton(FEditIndex, picked,
              QString::number(FEditIndex) + QStringLiteral(" : ") + CBSendList->itemText(picked));
    CBSendList->hide();
}

void TFNumberPalette::FDNumberDataFileDrop(QObject*, int Num, const QStringList& Files, int, int) {
    // Only one file, dropped with Num equal to 1, whose UpperExtension is ".KVM", is taken.
    if (Num != 1 || Files.size() != 1)
        return;
    if (UpperExtension(Files.constFirst()) != QStringLiteral(".KVM"))
        return;
    QByteArray bytes;
    ReadWholeFile(Files.constFirst(), bytes);
    // The decoded text is kept in FNumberText, so later shows apply it again.
    FNumberText = DecodeText(bytes);
    ApplyNumberText(*this, FNumberText);
}

QPushButton* NumberButton(TFNumberPalette& palette, int n) {
    return palette.m_buttons.at(size_t(n));
}

QString GetNumberText(const TFNumberPalette& palette) {
    NumberMapping mapping{};
    // Reads each button's tag back, so hand picks are written as well.
    for (int n = 0; n < NumberButtonCount; ++n)
        mapping[size_t(n)] = palette.destinationIndex(n);
    return FormatNumberText(mapping);
}

void ApplyNumberText(TFNumberPalette& palette, const QString& text) {
    // Each button takes its item as soon as it is read: a bad item stops
    // the text there, the buttons before it keeping their new numbers and
    // the others their old ones, and the error names the item.
    const QStringList items = palette.destinations();
    ReadNumberText(text, [&](int n, int index) {
        QString caption;
        // With an empty text, buttons beyond the destination count get an empty caption, while an
        // explicit text always shows "n : " and the name, if any. For example, with three
        // destinations, buttons 3 and up stay blank but keep tag n.
        if (!text.isEmpty() || n < items.size())
            caption = NumberCaption(n, index, items);
        palette.setButton(n, index, caption);
    });
}

void ResetNumbers(TFNumberPalette& palette) {
    // Clearing the kept text makes later shows keep the default mapping too.
    palette.FNumberText.clear();
    ApplyNumberText(palette, QString());
}

QString SaveNumberFile(const TFNumberPalette& palette, FileDialogs& dialogs, QWidget* parent,
                       const QString& dataFileName) {
    FileDialogRequest request;
    request.title = trNum("番号を保存");
    request.filter = trNum("番号ﾌｧｲﾙ (*.KVM)|*.KVM");
    request.defaultSuffix = QStringLiteral("KVM");
    request.directory = dataFileName.isEmpty() ? QString() : DirectoryPart(dataFileName);
    // The writer keeps the previous file as ".bak", so no overwrite question.
    request.confirmOverwrite = false;
    const QString path = dialogs.saveFileName(parent, request);
    if (path.isEmpty())
        return QString();
    WriteWholeFile(path, GetNumberText(palette).toLatin1());
    return path;
}

void OpenNumberFile(TFNumberPalette& palette, const QString& path) {
    QByteArray bytes;
    ReadWholeFile(path, bytes);
    // A bad item throws to the caller after the buttons before it have taken their numbers.
    ApplyNumberText(palette, DecodeText(bytes));
}

QPoint NumberPalettePosition(const QRect& pictureArea, const QSize& paletteFrame) {
    // The frame's right edge lands 3 pixels past the area's right edge, 11 pixels below its top.
    // For example, with area x 100, width 500 and frame width 130: 100 + 500 + 3 − 130 = 473.
    return QPoint(pictureArea.x() + pictureArea.width() + 3 - paletteFrame.width(),
                  pictureArea.y() + 11);
}

void PlaceNumberPalette(TFNumberPalette& palette, const QWidget* pictureArea) {
    // The palette is a top-level tool window, so the area's corner is mapped to screen
    // coordinates. The size used is that of the frame, title bar included.
    const QRect area(pictureArea->mapToGlobal(QPoint(0, 0)), pictureArea->size());
    palette.move(NumberPalettePosition(area, palette.frameGeometry().size()));
}

} // namespace velkar
