#pragma once

// The views that keep the best of a burst, in place of the single picture:
//
// Compare: two panes, a reference pinned to the picture current when
// compare starts and a candidate that starts on the next picture. Page Down
// and Page Up move the candidate (through the reference's burst first, see
// candidateOrder); the candidate can be made the new reference. The keys of
// the sorting console (a destination's letter or the first letter of its
// name, Enter, a digit in number-send mode, Delete for the trash, Backspace
// to take an assignment back) assign the pane that has the keys; on the
// candidate they then move it on. Tab, or Left and Right, give the keys to
// the other pane.
//
// Survey: every picture of the current burst at once (up to twelve), in a
// grid that uses the window's width; the arrows move a frame between them
// and the keys assign the framed picture, then frame the next.
//
// In both, a click on a picture gives it the keys.
//
// In both, "keep this, trash the rest" gives the trash to every picture of
// the burst but the one kept (the reference, or the framed picture),
// leaving alone those assigned to a destination; Ctrl+Z takes back the last
// assignment made here, or the whole of such a trashing at once. Zoom and
// drags act on every pane together (ZoomLink). Esc asks to leave.
//
// The job's current file follows the pane that has the keys, so that the
// file box, the position and the status bar speak of the picture the keys
// act on, and the single view comes back on it.

#include "core/ComparisonOrder.h"
#include "images/PictureSettings.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace velkar {

class BurstTracker;
class ComparisonPane;
class JobModel;
class ShootingInfoCache;
class StatusSink;
class ZoomLink;

class ComparisonView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { None, Compare, Survey };

    // commandsAllowed: false while the window is busy (a gather or a run).
    ComparisonView(JobModel& job, const BurstTracker& bursts, ShootingInfoCache& infos,
                   StatusSink& status, std::function<bool()> commandsAllowed,
                   QWidget* parent = nullptr);
    ~ComparisonView() override;

    Mode mode() const { return m_mode; }
    // Starts comparing reference with the next picture; false (and nothing
    // changes) when the job has no other picture.
    bool compare(int reference);
    // Starts the survey of row's burst; false, with a message, when row is
    // in no burst.
    bool survey(int row);
    // Shows nothing any more (the window shows the single view again).
    void leave();

    // The shooting information over each pane, as over the single view.
    void setShootingInfoShown(bool shown);

    // --- compare
    int referenceRow() const;
    int candidateRow() const;
    bool keysOnReference() const { return m_keysOnReference; }
    // Moves the candidate step pictures on (back when negative); nothing
    // beyond either end.
    void stepCandidate(int step);
    // Gives the keys to the other pane.
    void switchPane();
    // The candidate becomes the reference, and the next picture the
    // candidate.
    void promoteCandidate();

    // --- survey
    const QList<int>& surveyRows() const { return m_surveyRows; }
    int framedRow() const;
    // Columns and rows of the survey's grid.
    QSize gridSize() const { return m_gridSize; }
    // Moves the frame by an arrow key's step in the grid.
    void moveFrame(int key);

    // --- both
    // The job row the keys act on; -1 when none.
    int rowWithKeys() const;
    // The job's current file moved elsewhere (the file box, a jump): the
    // keys follow it when it is shown here, else the view asks to leave.
    void followRow(int row);
    // Gives destination index (0: unassigned) to the picture with the keys,
    // then moves on as the mode does.
    void assignDestination(int index);
    // Keep this, trash the rest; false, with a message, when the picture
    // kept is in no burst.
    bool keepOnlyOne();
    bool undoLastChange();
    bool canUndo() const { return !m_undo.isEmpty(); }
    // Ctrl+1 in every pane.
    void toggleActualPixels();

    // The panes shown, the reference first in compare.
    QList<ComparisonPane*> panes() const;
    ZoomLink& zoomLink() const { return *m_zoomLink; }

signals:
    // The keys act on another row (the job's current file follows it).
    void rowWithKeysChanged(int row);
    void closeRequested();
    // A digit key in number-send mode: the palette button to press.
    void numberKeyPressed(int digit);
    // The status bar's texts for the picture with the keys, as the single
    // view gives them: what is loading or could not be read, and its name,
    // size and scale.
    void messageChanged(const QString& text);
    void pictureTextChanged(const QString& text);
    // A JPEG picture with the keys failed to decode ("JPEG ｴﾗｰ #n").
    void decodeFailed(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Change {
        QStringList paths;
        QStringList before;
        // One picture's assignment, whose undo brings the keys back to it
        // (not a trashing of the rest, whatever its size).
        bool single = false;
    };

    bool handleKey(QKeyEvent* event);
    void chooseByLetter(const QString& text);
    // Shows count panes in the grid for the mode and links their zoom.
    void showPanes(int count);
    void layOut();
    void load(ComparisonPane* pane, int row);
    void loadCandidate();
    void refreshCaptions();
    void refreshShootingInfo();
    void giveKeysTo(int pane);
    void announceRowWithKeys();
    // The job changed its rows: the view finds its pictures again by path,
    // or asks to leave when one of them went.
    void onJobRowsChanged();
    void onBurstsChanged();
    void setCandidateOrder(int reference, const QString& candidatePath);
    int rowOf(const QString& path) const;
    QString assignmentText(int row) const;
    QString burstText(int row) const;

    JobModel& m_job;
    const BurstTracker& m_bursts;
    ShootingInfoCache& m_infos;
    StatusSink& m_status;
    std::function<bool()> m_commandsAllowed;
    ZoomLink* m_zoomLink;
    QGridLayout* m_grid;
    QList<ComparisonPane*> m_panes; // created as needed, children of the view
    int m_shownPanes = 0;
    Mode m_mode = Mode::None;
    PictureSettings m_settings;
    bool m_infoShown = false;
    QList<Change> m_undo;
    int m_announcedRow = -1;
    // Compare: pane 0 the reference, pane 1 the candidate.
    CandidateOrder m_order;
    int m_candidateAt = -1;
    int m_travel = 1; // the candidate's direction, for the pictures decoded ahead
    bool m_keysOnReference = false;
    // Survey.
    QList<int> m_surveyRows;
    QStringList m_surveyPaths;
    int m_framed = -1;
    QSize m_gridSize;
};

} // namespace velkar
