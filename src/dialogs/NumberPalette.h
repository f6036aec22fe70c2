#pragma once

// The number palette: a small tool window over the main window with ten
// numbered buttons, each standing for one entry of the destination box by
// its position, and below them a button for the trash entry. A click asks the
// main window to assign that destination; a right press lets the user point
// a numbered button at another destination. The ten positions form the
// number text ("0,1,2,3,4,5,6,7,8,9" by default), which a number file
// (".KVM") holds and a drop of one such file applies. The positions count the
// cancel entry and the destinations, never the trash (see NumberText.h).

#include "core/NumberText.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QPushButton;

namespace velkar {

class FileDialogs;
class JobModel;
class MessageBoxes;
class FileDropTarget;

class NumberPalette : public QWidget {
    Q_OBJECT
public:
    // owner: the main window; the palette stays above it and is destroyed
    // with it. job: whose destinations the buttons stand for; it outlives the
    // palette. messages shows errors raised while the palette is shown.
    NumberPalette(QWidget* owner, const JobModel& job, std::shared_ptr<MessageBoxes> messages);
    ~NumberPalette() override;

    // The kept number text (m_numberText): empty after creation and reset.
    QString numberText() const { return m_numberText; }
    // The destination index that button n carries.
    int destinationIndex(int n) const;
    // The entries the numbers count: the destination box without the trash.
    QStringList destinations() const;

    // The digit keys of the destination box: as a click on button n.
    void pressNumber(int n);

    // Handlers, public so that the main window and tests can drive them.
    void prepareToShow();
    void onButtonRightClicked(int n);
    void onRetargetChosen(int picked);
    // Reads a dropped number file into the kept text and applies it. Throws
    // IOError or Error; the drop target reports them.
    void onNumberFileDropped(const QStringList& files);

signals:
    // A number button was clicked whose destination exists in the box, or
    // the trash button (the trash entry's index in the box).
    void sendRequested(int destinationIndex);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend QPushButton* numberButton(NumberPalette& palette, int n);
    friend QPushButton* trashButton(NumberPalette& palette);
    friend QString currentNumberText(const NumberPalette& palette);
    friend void applyNumberText(NumberPalette& palette, const QString& text);
    friend void resetNumbers(NumberPalette& palette);

    void setButton(int n, int index, const QString& caption);
    void onButtonClicked(int n);

    const JobModel& m_job;
    std::shared_ptr<MessageBoxes> m_messages;
    std::array<QPushButton*, NumberButtonCount> m_buttons{};
    QPushButton* m_trashButton = nullptr;
    QComboBox* m_retargetBox = nullptr;
    FileDropTarget* m_numberFileDrop = nullptr;
    int m_editedButton = 0;
    QString m_numberText;
};

// Button n, 0 to 9.
QPushButton* numberButton(NumberPalette& palette, int n);
// The button below them that assigns the trash entry.
QPushButton* trashButton(NumberPalette& palette);
// The number text of the buttons' current destination indexes.
QString currentNumberText(const NumberPalette& palette);
// Sets all ten buttons from a number text (empty: default numbering, and
// buttons beyond the destination box get no caption). A malformed text
// raises Error and changes no button.
void applyNumberText(NumberPalette& palette, const QString& text);
// Back to the default numbering, and the kept text emptied.
void resetNumbers(NumberPalette& palette);

// The save-numbers command asks for a ".KVM" name, starting in the folder
// of the data file (if any); the empty string when the user cancelled. The
// file itself is written with writeNumberFile, on a worker.
QString askNumberFileName(FileDialogs& dialogs, QWidget* parent, const QString& dataFileName);

// Where the palette goes: over the right edge of the picture area, near its
// top. pictureArea is in screen coordinates; paletteFrame is the size of the
// palette with its window frame.
QPoint numberPalettePosition(const QRect& pictureArea, const QSize& paletteFrame);
void placeNumberPalette(NumberPalette& palette, const QWidget* pictureArea);

} // namespace velkar
