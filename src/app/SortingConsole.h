#pragma once

// The sorting console: the destination box, the file box and the picture
// area as the user sorts with them, and the file the job is at.
//
// Keys in the destination box: a letter that a destination holds as its key
// gives that destination; any other letter picks the next destination whose
// name begins with it, Enter the destination of the file before, Ctrl+Up
// and Ctrl+Down (and Shift with the arrows, through the box itself) the
// destination above or below, Backspace the cancel entry; any choice is
// given to the current file, and the next file is shown at once. Page Up
// and Page Down step to the previous and the next file without assigning;
// the arrows, Home and End scroll a picture larger than the area; in
// number-send mode a digit presses its palette button. Choosing in the file
// box goes to that file. Space plays and pauses a video (see
// setVideoPlayer).
//
// The console keeps both boxes, the picture and the position panel in step
// with the job's current file.

#include "app/ErrorReport.h"
#include "images/PictureSettings.h"

#include <QObject>

class QComboBox;

namespace velkar {

class CommandGuard;
class JobModel;
class VideoPlayer;
class PictureArea;
class StatusSink;

class SortingConsole : public QObject {
    Q_OBJECT
public:
    SortingConsole(JobModel& job, StatusSink& status, ErrorReport errorReport,
                   QComboBox* destinationBox, QComboBox* fileBox, PictureArea* pictureArea,
                   QObject* parent = nullptr);

    // The keys of the destination box pass guard as the window's other
    // commands do.
    void setCommandGuard(CommandGuard* guard) { m_guard = guard; }
    // Space plays and pauses the current file's clip (a video, a Live
    // Photo's motion) through player; while it plays the left and right
    // arrows seek, and every other key stops it before doing what it does.
    void setVideoPlayer(VideoPlayer* player) { m_player = player; }

    // Makes file index current and shows it: its picture, its destination
    // and its position. An index outside the list does nothing.
    void goToFile(int index);
    void goToNextUnassigned();
    // The next file after the current one with the folder of destination
    // index; the message panel says so when there is none.
    void goToNextWithDestination(int index);
    void goToLastAssigned();

    // Gives destination index (0: the cancel entry) to the current file as
    // a choice in the destination box does, and gives the keys back to the
    // box, whose window may have lost them to the palette.
    void chooseDestination(int index);

    // The drop-down counts of both boxes from the settings. The destination
    // box's items follow the job's destination list by themselves.
    void refreshDestinationBox();
    // The file box's selection from the current file; when the file list
    // changed since the last refresh, the decoded pictures kept are dropped.
    // The file box's rows follow the job by themselves.
    void refreshFileBox();
    void showDestinationOfCurrent();
    void showPosition();
    // Loads the current file's picture and has the next two in the
    // direction of travel decoded ahead.
    void loadCurrentPicture();
    // Destination box and position panel in step with the current file
    // without loading its picture again; with no file current the picture
    // area is emptied, so that nothing of a previous list stays on screen.
    void refreshCurrentFile();

    // The settings a picture of job is loaded with (scale, speed, grey).
    static PictureSettings pictureSettings(const JobModel& job);
    // While another view shows the pictures (the compare view, the burst
    // survey), the console keeps the boxes, the position and the current
    // file as ever but loads nothing into its picture area.
    void setPicturesShownElsewhere(bool elsewhere) { m_picturesElsewhere = elsewhere; }
    // Makes file index current, as the view that shows the pictures has it,
    // without loading its picture here.
    void followFile(int index);

signals:
    // A digit key in number-send mode: the palette button to press.
    void numberKeyPressed(int digit);
    // The current file is being shown (a key, a jump, a new list).
    void currentFileShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Returns true when the key was consumed.
    bool handleVideoKey(int key, Qt::KeyboardModifiers modifiers);
    bool handleDestinationKey(int key, Qt::KeyboardModifiers modifiers);
    void scrollPicture(int key);
    // Gives the destination that holds letter as its key (either case);
    // false when none does.
    bool chooseByKey(QChar letter);
    void selectByLetter(const QString& letter);
    void onDestinationChosen();
    void onFileChosen(int index);
    void showCurrentFile();
    void fillDestinationBox();

    JobModel& m_job;
    CommandGuard* m_guard = nullptr;
    VideoPlayer* m_player = nullptr;
    StatusSink& m_status;
    ErrorReport m_errorReport;
    QComboBox* m_destinationBox;
    QComboBox* m_fileBox;
    PictureArea* m_pictureArea;
    bool m_fileListChanged = true;
    int m_lastShownIndex = -1; // for the direction of travel
    bool m_picturesElsewhere = false;
};

} // namespace velkar
