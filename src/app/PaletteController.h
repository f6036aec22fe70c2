#pragma once

// The number palette's controller: makes the palette over the main window,
// places it over the right edge of the picture area, presses its buttons for
// the digit keys, passes its clicks on as destination choices, and carries
// out the commands on its numbering: save, reset, and applying a number file
// that the open-data command opened.
//
// The palette floats beside the window, out of reach of the window's greying:
// its own ways of changing the numbering, a number file dropped on it and a
// button pointed at another destination by a right press, pass the command
// guard like every command, and are refused while a gather, a load or a run
// works.

#include "app/ErrorReport.h"

#include <QObject>
#include <memory>

class QWidget;

namespace velkar {

class CommandGuard;
class FileDialogs;
class JobModel;
class MessageBoxes;
class NumberPalette;

class PaletteController : public QObject {
    Q_OBJECT
public:
    // window: the palette's owner and the parent of its dialogs.
    PaletteController(QWidget* window, JobModel& job, CommandGuard& guard,
                      std::shared_ptr<MessageBoxes> messages,
                      std::shared_ptr<FileDialogs> fileDialogs, const QWidget* pictureArea);

    NumberPalette* palette() const { return m_palette; }

    // Shows and places the palette.
    void show();
    void setVisible(bool visible);
    // Over the right edge of the picture area, near its top; only while the
    // palette is shown.
    void place();
    // As a click on button digit.
    void pressButton(int digit);

    // Asks for a number file (".KVM") and writes the buttons' numbering.
    void saveNumbers();
    // The default numbering: button n stands for destination box item n.
    void resetNumbers();
    // Applies a number file without keeping its text: the next showing of
    // the palette returns to the kept numbering.
    void openNumberFile(const QString& path);

signals:
    // A button was clicked (or pressed by its digit) whose destination
    // exists: destination box item index.
    void destinationRequested(int index);

protected:
    // Refuses the palette's right presses while the guard is busy.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBusy(bool busy);

    QWidget* m_window;
    JobModel& m_job;
    CommandGuard& m_guard;
    std::shared_ptr<FileDialogs> m_fileDialogs;
    const QWidget* m_pictureArea;
    NumberPalette* m_palette;
    ErrorReport m_errors;
};

} // namespace velkar
