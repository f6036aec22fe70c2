#pragma once

// The number palette: a small tool window over the main window with ten
// numbered buttons, each standing for one entry of the destination box by
// its position. A click asks the main window to assign that destination; a
// right press lets the user point the button at another destination. The
// ten positions form the number text ("0,1,2,3,4,5,6,7,8,9" by default),
// which a number file (".KVM") holds and a drop of one such file applies.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QPushButton;

namespace velkar {

class FileDialogs;
class MessageBoxes;
class TFileDrop;

inline constexpr int NumberButtonCount = 10;
using NumberMapping = std::array<int, NumberButtonCount>;

// Reads the ten destination indexes of a number text as comma text, handing
// each to take(button, index) as soon as it is read; items after the tenth
// are ignored, and the empty text is the default numbering (button n stands
// for destination box item n). Throws Error naming the first item that is
// missing or not a decimal integer, after the items before it have been
// handed on.
void ReadNumberText(const QString& text, const std::function<void(int n, int index)>& take);
// The ten indexes of a number text at once; throws as ReadNumberText does.
NumberMapping ParseNumberText(const QString& text);
// The indexes joined by "," with nothing else.
QString FormatNumberText(const NumberMapping& mapping);
// "n : name", the name of destination box item index, or an empty name when
// no such item exists.
QString NumberCaption(int n, int index, const QStringList& destinations);

class TFNumberPalette : public QWidget {
    Q_OBJECT
public:
    // The items of the main window's destination box, cancel entry included.
    using DestinationSource = std::function<QStringList()>;

    // owner: the main window; the palette stays above it and is destroyed
    // with it. messages shows errors raised while the palette is shown.
    TFNumberPalette(QWidget* owner, DestinationSource destinations,
                    std::shared_ptr<MessageBoxes> messages);
    ~TFNumberPalette() override;

    // The kept number text (FNumberText): empty after creation and reset.
    QString numberText() const { return FNumberText; }
    // The destination index that button n carries.
    int destinationIndex(int n) const;
    QStringList destinations() const;

    // The digit keys of the destination box: as a click on button n.
    void SendNumber(int n);

    // Handlers, public so that the main window and tests can drive them.
    void FormShow();
    void BSend0MouseDown(int n);
    void CBSendListChange(int picked);
    // Reads a dropped number file into the kept text and applies it. Throws
    // IOError or Error; the drop target reports them.
    void FDNumberDataFileDrop(QObject* Sender, int Num, const QStringList& Files, int X, int Y);

signals:
    // A number button was clicked whose destination exists in the box.
    void sendRequested(int destinationIndex);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend QPushButton* NumberButton(TFNumberPalette& palette, int n);
    friend QString GetNumberText(const TFNumberPalette& palette);
    friend void ApplyNumberText(TFNumberPalette& palette, const QString& text);
    friend void ResetNumbers(TFNumberPalette& palette);

    void setButton(int n, int index, const QString& caption);
    void BSendClick(int n);

    DestinationSource m_destinations;
    std::shared_ptr<MessageBoxes> m_messages;
    std::array<QPushButton*, NumberButtonCount> m_buttons{};
    QComboBox* CBSendList = nullptr;
    TFileDrop* FDNumberData = nullptr;
    int FEditIndex = 0;
    QString FNumberText;
};

// Button n, 0 to 9.
QPushButton* NumberButton(TFNumberPalette& palette, int n);
// The number text of the buttons' current destination indexes.
QString GetNumberText(const TFNumberPalette& palette);
// Sets all ten buttons from a number text (empty: default numbering, and
// buttons beyond the destination box get no caption). A malformed text
// raises Error and changes no button.
void ApplyNumberText(TFNumberPalette& palette, const QString& text);
// Back to the default numbering, and the kept text emptied.
void ResetNumbers(TFNumberPalette& palette);

// The save-numbers command: asks for a ".KVM" name, starting in the folder of
// the data file (if any), and writes the number text as the file's whole
// content, the previous file becoming its ".bak". Returns the path written,
// or the empty string when the user cancelled. Throws IOError.
QString SaveNumberFile(const TFNumberPalette& palette, FileDialogs& dialogs, QWidget* parent,
                       const QString& dataFileName);
// The open-data command on a number file: applies its text without keeping
// it, so the next showing of the palette returns to the kept text. Throws
// IOError or Error.
void OpenNumberFile(TFNumberPalette& palette, const QString& path);

// Where the palette goes: over the right edge of the picture area, near its
// top. pictureArea is in screen coordinates; paletteFrame is the size of the
// palette with its window frame.
QPoint NumberPalettePosition(const QRect& pictureArea, const QSize& paletteFrame);
void PlaceNumberPalette(TFNumberPalette& palette, const QWidget* pictureArea);

} // namespace velkar
