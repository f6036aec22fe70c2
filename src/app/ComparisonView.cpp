/*
 * Runs the compare and survey modes over a pool of ComparisonPane widgets placed in a grid.
 * compare() and survey() set the mode, take one snapshot of the picture settings, clear the undo
 * list, show and load the panes, and end with giveKeysTo, which marks one pane and tells the
 * window which job row the keys now act on. Keys reach handleKey through event() and
 * keyPressEvent. Moving keys always work; keys that change the job pass through m_commandsAllowed
 * and record path-based Change entries for undo. When the job's rows change, the view finds its
 * pictures again by path through onJobRowsChanged, and it asks to close when one of them has gone.
 */
#include "app/ComparisonView.h"

#include "app/BurstTracker.h"
#include "app/ComparisonPane.h"
#include "app/PictureArea.h"
#include "app/ShootingInfoCache.h"
#include "app/ShootingInfoText.h"
#include "app/SortingConsole.h"
#include "app/ZoomLink.h"
#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "sorting/Navigation.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QTimer>

namespace velkar {

namespace {

// The pictures ahead of the candidate decoded while the user looks: the
// next key shows one at once, and a second covers a quick double press.
constexpr int CandidatesAhead = 2;
// A pane that shows one picture among several keeps the one shown and the
// one before; the candidate's pane keeps the ones ahead as well.
constexpr int PaneCacheSize = 2;
// Indices into m_panes. Compare uses only the first two panes. In a survey, pane 1 is just the
// second grid cell, and it keeps whatever cache size its PictureArea had when showPanes created
// it.
constexpr int ReferencePane = 0;
constexpr int CandidatePane = 1;
// Until a picture's own shape is known, a survey lays its grid out for the
// usual 3:2 of a camera.
constexpr double UsualAspect = 1.5;

// Shift does not count against a plain key, so capital letters and Shift+Tab (Backtab) still pass.
bool isPlainKey(const QKeyEvent* key) {
    return !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The keys this view has a meaning for, which the window's shortcuts give
// way to (Ctrl+Z undoes the last run there).
bool isViewKey(const QKeyEvent* key) {
    // Only Ctrl among Ctrl, Alt and Meta may be held, so Ctrl+Shift+Z passes here while Ctrl+Alt+Z
    // does not.
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
            Qt::ControlModifier &&
        key->key() == Qt::Key_Z)
        return true;
    if (!isPlainKey(key))
        return false;
    switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default: {
        const QString text = key->text();
        // One printable, non-space character: letters, digits and punctuation qualify. Space and
        // multi-character texts do not, so they stay with the window.
        return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
    }
    }
}

} // namespace

// Holds references to the job, bursts, info cache and status sink, so these must outlive the view.
// The zoom link and grid are children of the view.
ComparisonView::ComparisonView(JobModel& job, const BurstTracker& bursts, ShootingInfoCache& infos,
                               StatusSink& status, std::function<bool()> commandsAllowed,
                               QWidget* parent)
    : QWidget(parent), m_job(job), m_bursts(bursts), m_infos(infos), m_status(status),
      m_commandsAllowed(std::move(commandsAllowed)), m_zoomLink(new ZoomLink(this)),
      m_grid(new QGridLayout(this)) {
    setObjectName(QStringLiteral("comparisonView"));
    // Strong focus lets both a click and Tab bring keyboard input here.
    setFocusPolicy(Qt::StrongFocus);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(2);

    // An assignment edit only changes data, so captions are enough. Every structural change goes
    // to onJobRowsChanged, which finds the pictures again by path.
    connect(&m_job, &QAbstractItemModel::dataChanged, this, &ComparisonView::refreshCaptions);
    connect(&m_job, &QAbstractItemModel::modelReset, this, &ComparisonView::onJobRowsChanged);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, &ComparisonView::onJobRowsChanged);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, &ComparisonView::onJobRowsChanged);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, &ComparisonView::onJobRowsChanged);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, &ComparisonView::onJobRowsChanged);
    connect(&m_bursts, &BurstTracker::burstsChanged, this, &ComparisonView::onBurstsChanged);
    // A single refreshShootingInfo covers every pane, so the handler returns after the first shown
    // path found among those just read.
    connect(&m_infos, &ShootingInfoCache::infosRead, this, [this](const QStringList& paths) {
        if (m_mode == Mode::None || !m_infoShown)
            return;
        for (int i = 0; i < m_shownPanes; ++i) {
            if (paths.contains(m_panes.at(i)->path())) {
                refreshShootingInfo();
                return;
            }
        }
    });
}

ComparisonView::~ComparisonView() = default;

// ---------------------------------------------------------------- starting and leaving

bool ComparisonView::compare(int reference) {
    // The range check comes before the count check, so an invalid reference returns false without
    // a status message.
    if (reference < 0 || reference >= m_job.fileCount())
        return false;
    if (m_job.fileCount() < 2) {
        m_status.showMessage(tr("比べるほかの画像がありません"));
        return false;
    }
    // The mode must be set before loadCandidate, because refreshCaptions does nothing while the
    // mode is None.
    m_mode = Mode::Compare;
    // The settings are taken once per session; every load and prefetch until leave uses this
    // snapshot.
    m_settings = SortingConsole::pictureSettings(m_job);
    m_undo.clear();
    // The session starts travelling forward, so the pictures decoded ahead are the ones after the
    // candidate.
    m_travel = 1;
    m_keysOnReference = false;
    // An empty candidate path means the candidate starts at the order's own start index.
    setCandidateOrder(reference, QString());
    // Panes are created on demand, so showPanes must come before m_panes.at(ReferencePane) is
    // touched.
    showPanes(2);
    m_panes.at(ReferencePane)->setFile(reference, m_job.file(reference));
    load(m_panes.at(ReferencePane), reference);
    loadCandidate();
    // The keys go last: giveKeysTo ignores panes at or past m_shownPanes and reads the candidate
    // row for its announcement.
    giveKeysTo(CandidatePane);
    return true;
}

bool ComparisonView::survey(int row) {
    if (row < 0 || row >= m_job.fileCount())
        return false;
    const QList<int> burst = m_bursts.membersOf(row);
    if (burst.isEmpty()) {
        m_status.showMessage(tr("この画像は連写の中にありません"));
        return false;
    }
    m_mode = Mode::Survey;
    m_settings = SortingConsole::pictureSettings(m_job);
    m_undo.clear();
    // The paths are kept beside the rows so that onJobRowsChanged can find the same pictures after
    // a reorder.
    m_surveyRows = surveyedFrames(burst, int(burst.indexOf(row)));
    m_surveyPaths.clear();
    for (int r : std::as_const(m_surveyRows))
        m_surveyPaths.append(m_job.file(r));
    showPanes(int(m_surveyRows.size()));
    for (int i = 0; i < m_shownPanes; ++i)
        load(m_panes.at(i), m_surveyRows.at(i));
    // load does not refresh captions itself; in compare, loadCandidate does that, but the survey
    // must do it here.
    refreshCaptions();
    refreshShootingInfo();
    // The keys start on the picture the survey was opened from, at its index among the shown rows.
    giveKeysTo(int(m_surveyRows.indexOf(row)));
    return true;
}

void ComparisonView::leave() {
    // The mode is cleared first, so the infosRead handler and refreshCaptions do nothing while the
    // panes are emptied.
    m_mode = Mode::None;
    for (ComparisonPane* pane : std::as_const(m_panes)) {
        // Nothing goes on decoding for a view no one sees; what was
        // decoded stays for the next time.
        pane->area()->prefetch({}, m_settings);
        // Panes are hidden state only; they are kept in m_panes for reuse by the next session.
        pane->area()->clearPicture();
        pane->setFile(-1, QString());
    }
    m_surveyRows.clear();
    m_surveyPaths.clear();
    m_order = CandidateOrder();
    m_candidateAt = -1;
    m_framed = -1;
    // Reset to -1 so the first row of the next session is announced even when it is the same row
    // as before.
    m_announcedRow = -1;
    m_undo.clear();
}

// m_panes only grows. Panes past count are hidden, lose their file, and all panes lose the keys,
// so every caller must follow with giveKeysTo.
void ComparisonView::showPanes(int count) {
    while (m_panes.size() < count) {
        auto* pane = new ComparisonPane(this);
        // The candidate's pane keeps the pictures decoded ahead; the others
        // show one picture each.
        if (m_panes.size() != CandidatePane)
            pane->area()->setCacheSize(PaneCacheSize);
        // The status bar speaks of the picture with the keys alone: nine
        // panes loading at once would talk over one another.
        connect(pane->area(), &PictureArea::messageChanged, this, [this, pane](const QString& t) {
            if (pane->hasKeys())
                emit messageChanged(t);
        });
        connect(pane->area(), &PictureArea::pictureTextChanged, this,
                [this, pane](const QString& t) {
                    if (pane->hasKeys())
                        emit pictureTextChanged(t);
                });
        // The viewport is filtered so that eventFilter sees clicks on the picture itself.
        pane->area()->viewport()->installEventFilter(this);
        connect(pane->area(), &PictureArea::decodeFailed, this, [this, pane](const QString& t) {
            if (pane->hasKeys())
                emit decodeFailed(t);
        });
        m_panes.append(pane);
    }
    m_shownPanes = count;
    for (qsizetype i = 0; i < m_panes.size(); ++i) {
        m_panes.at(i)->setVisible(i < count);
        m_panes.at(i)->setHasKeys(false);
        if (i >= count)
            m_panes.at(i)->setFile(-1, QString());
    }
    // The zoom link is given only the shown areas and is rebuilt on every call, so hidden panes no
    // longer follow zoom.
    m_zoomLink->setAreas([this] {
        QList<PictureArea*> areas;
        for (int i = 0; i < m_shownPanes; ++i)
            areas.append(m_panes.at(i)->area());
        return areas;
    }());
    layOut();
}

// The grid shape comes from surveyGrid with the pane count, the view size and the first pane's
// aspect. For example, a 6000x4000 picture gives 1.5. The layout is emptied and panes are re-added
// row by row, so with 3 columns pane 4 lands at row 1, column 1.
void ComparisonView::layOut() {
    if (m_shownPanes == 0)
        return;
    double aspect = UsualAspect;
    if (const ShootingInfo* info = m_infos.find(m_panes.at(0)->path());
        info && info->pixelSize.isValid() && !info->pixelSize.isEmpty())
        aspect = double(info->pixelSize.width()) / info->pixelSize.height();
    m_gridSize = surveyGrid(m_shownPanes, size(), aspect);
    // Emptying the layout only removes its items; the panes stay children of the view and are
    // added back below.
    while (m_grid->count() > 0)
        m_grid->takeAt(0);
    for (int i = 0; i < m_gridSize.width(); ++i)
        m_grid->setColumnStretch(i, 1);
    for (int i = 0; i < m_gridSize.height(); ++i)
        m_grid->setRowStretch(i, 1);
    // The stretches of a larger grid before stay unless cleared.
    for (int i = m_gridSize.width(); i < m_grid->columnCount(); ++i)
        m_grid->setColumnStretch(i, 0);
    for (int i = m_gridSize.height(); i < m_grid->rowCount(); ++i)
        m_grid->setRowStretch(i, 0);
    // The qMax guards the division and modulo below against a grid reported with zero columns.
    const int columns = qMax(1, m_gridSize.width());
    for (int i = 0; i < m_shownPanes; ++i)
        m_grid->addWidget(m_panes.at(i), i / columns, i % columns);
}

// The grid's shape depends on the window size, so every resize lays it out again. A repaint is
// asked for only when the column or row count changed.
void ComparisonView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize before = m_gridSize;
    if (m_shownPanes > 0) {
        layOut();
        if (m_gridSize != before)
            update();
    }
}

QList<ComparisonPane*> ComparisonView::panes() const {
    // Only the first m_shownPanes panes count; hidden panes past them are left out.
    return m_panes.mid(0, m_shownPanes);
}

// ---------------------------------------------------------------- loading

void ComparisonView::load(ComparisonPane* pane, int row) {
    // setFile comes first, so the pane's row and path are in place for captions and the info
    // lookup.
    pane->setFile(row, m_job.file(row));
    pane->area()->setNameSuffix(companionSuffix(m_job.entry(row).companions));
    pane->area()->loadPicture(m_job.file(row), m_settings);
    // Shooting information is read only while it is shown; setShootingInfoShown asks for it later
    // otherwise.
    if (m_infoShown)
        m_infos.request({m_job.file(row)}, true);
}

void ComparisonView::loadCandidate() {
    ComparisonPane* pane = m_panes.at(CandidatePane);
    // With no candidate (index -1), the pane is emptied and refreshCaptions gives it the "no other
    // picture" caption.
    if (m_candidateAt < 0) {
        pane->area()->clearPicture();
        pane->setFile(-1, QString());
        refreshCaptions();
        return;
    }
    load(pane, m_order.rows.at(m_candidateAt));
    QStringList ahead;
    // The pictures ahead follow the direction of travel. With the candidate at 5 and m_travel -1,
    // positions 4 and 3 are prefetched; positions outside the order are skipped.
    for (int k = 1; k <= CandidatesAhead; ++k) {
        const int at = m_candidateAt + k * m_travel;
        if (at >= 0 && at < m_order.rows.size())
            ahead.append(m_job.file(m_order.rows.at(at)));
    }
    pane->area()->prefetch(ahead, m_settings);
    refreshCaptions();
    refreshShootingInfo();
}

void ComparisonView::setCandidateOrder(int reference, const QString& candidatePath) {
    // When the given path is found in the rebuilt order, the candidate stays on that picture;
    // otherwise it goes back to the order's start.
    m_order = candidateOrder(m_job.fileCount(), reference, m_bursts.membersOf(reference));
    m_candidateAt = m_order.start;
    if (!candidatePath.isEmpty()) {
        const int row = rowOf(candidatePath);
        const qsizetype at = m_order.rows.indexOf(row);
        if (at >= 0)
            m_candidateAt = int(at);
    }
}

// ---------------------------------------------------------------- compare

int ComparisonView::referenceRow() const {
    // The row is read from the pane, so it follows the row that onJobRowsChanged writes back after
    // a reorder.
    return m_mode == Mode::Compare ? m_panes.at(ReferencePane)->row() : -1;
}

int ComparisonView::candidateRow() const {
    if (m_mode != Mode::Compare || m_candidateAt < 0)
        return -1;
    return m_order.rows.at(m_candidateAt);
}

void ComparisonView::stepCandidate(int step) {
    if (m_mode != Mode::Compare || m_candidateAt < 0)
        return;
    // There is no wrap: a step past either end leaves the candidate and m_travel as they were.
    const int at = m_candidateAt + step;
    if (at < 0 || at >= m_order.rows.size())
        return;
    // The direction is kept so that loadCandidate prefetches on the side the user is moving.
    m_travel = step < 0 ? -1 : 1;
    m_candidateAt = at;
    loadCandidate();
    // Moving the candidate is looking at it: the keys go with it.
    giveKeysTo(CandidatePane);
}

// In a survey there is no other pane to switch to, so Tab does nothing there.
void ComparisonView::switchPane() {
    if (m_mode == Mode::Compare)
        giveKeysTo(m_keysOnReference ? CandidatePane : ReferencePane);
}

void ComparisonView::promoteCandidate() {
    const int candidate = candidateRow();
    if (candidate < 0)
        return;
    // The candidate's picture is decoded already: the reference's pane
    // takes it again from the file, the candidate moves on.
    m_travel = 1;
    // The order is rebuilt around the new reference, so the candidate restarts at that order's
    // start, usually inside the new reference's burst.
    setCandidateOrder(candidate, QString());
    load(m_panes.at(ReferencePane), candidate);
    loadCandidate();
    giveKeysTo(CandidatePane);
}

// ---------------------------------------------------------------- survey

int ComparisonView::framedRow() const {
    return m_mode == Mode::Survey && m_framed >= 0 ? m_surveyRows.at(m_framed) : -1;
}

// The column count comes from the last layout, so Up and Down jump by whole grid rows. Left from
// the first cell of a row moves to the last cell of the row above.
void ComparisonView::moveFrame(int key) {
    if (m_mode != Mode::Survey || m_framed < 0)
        return;
    const int columns = qMax(1, m_gridSize.width());
    int to = m_framed;
    switch (key) {
    case Qt::Key_Left:
        to = m_framed - 1;
        break;
    case Qt::Key_Right:
        to = m_framed + 1;
        break;
    case Qt::Key_Up:
        to = m_framed - columns;
        break;
    case Qt::Key_Down:
        to = m_framed + columns;
        // Down from a row above the last, short row lands on its last
        // picture rather than nowhere.
        if (to >= m_shownPanes && m_framed / columns < (m_shownPanes - 1) / columns)
            to = m_shownPanes - 1;
        break;
    default:
        return;
    }
    // Targets off the grid are dropped. With 5 panes in 3 columns, Down from 2 gives 5, which the
    // rule above turns into 4, while Down from 4 gives 7 and does nothing.
    if (to >= 0 && to < m_shownPanes)
        giveKeysTo(to);
}

// ---------------------------------------------------------------- both

int ComparisonView::rowWithKeys() const {
    switch (m_mode) {
    case Mode::Compare:
        return m_keysOnReference ? referenceRow() : candidateRow();
    case Mode::Survey:
        return framedRow();
    case Mode::None:
        break;
    }
    return -1;
}

void ComparisonView::giveKeysTo(int pane) {
    // Indices outside the shown panes are ignored, leaving the keys where they were.
    if (pane < 0 || pane >= m_shownPanes)
        return;
    if (m_mode == Mode::Compare)
        m_keysOnReference = pane == ReferencePane;
    else
        m_framed = pane;
    for (int i = 0; i < m_shownPanes; ++i)
        m_panes.at(i)->setHasKeys(i == pane);
    // The stored text is sent at once, so the status bar changes with the keys rather than waiting
    // for the area to speak again.
    emit pictureTextChanged(m_panes.at(pane)->pictureText());
    announceRowWithKeys();
}

void ComparisonView::announceRowWithKeys() {
    const int row = rowWithKeys();
    // Repeats are dropped, so the window hears of a row only once, however often the keys are
    // handed around.
    if (row == m_announcedRow || row < 0)
        return;
    m_announcedRow = row;
    emit rowWithKeysChanged(row);
}

void ComparisonView::followRow(int row) {
    if (m_mode == Mode::None || row == rowWithKeys() || row < 0)
        return;
    // Set beforehand so that the announcement inside giveKeysTo stays quiet; the window already
    // moved to this row.
    m_announcedRow = row;
    if (m_mode == Mode::Survey) {
        const qsizetype at = m_surveyRows.indexOf(row);
        if (at >= 0)
            giveKeysTo(int(at));
        else
            emit closeRequested();
        return;
    }
    if (row == referenceRow()) {
        giveKeysTo(ReferencePane);
        return;
    }
    const qsizetype at = m_order.rows.indexOf(row);
    // A row outside the candidate order is ignored in compare mode.
    if (at < 0)
        return;
    // The direction of the jump decides which side is prefetched.
    m_travel = at < m_candidateAt ? -1 : 1;
    m_candidateAt = int(at);
    loadCandidate();
    giveKeysTo(CandidatePane);
}

void ComparisonView::assignDestination(int index) {
    const int row = rowWithKeys();
    if (row < 0 || !m_commandsAllowed() || index < 0 || index >= m_job.destinationCount())
        return;
    // The old assignment is recorded before the change. If the assignment fails, the record is
    // dropped and the undo list is unchanged.
    Change change{{m_job.file(row)}, {m_job.assignment(row)}, true};
    if (!velkar::assignDestination(m_job, row, index))
        return;
    m_undo.append(std::move(change));
    const int pane =
        m_mode == Mode::Compare ? (m_keysOnReference ? ReferencePane : CandidatePane) : m_framed;
    m_panes.at(pane)->area()->showConfirmation(PictureArea::confirmationText(m_job, index));
    refreshCaptions();
    // Only the candidate advances: the reference stays pinned. In a survey the frame moves to the
    // next cell. On the last picture a status message appears instead, but never for the
    // reference.
    if (m_mode == Mode::Compare && !m_keysOnReference && m_candidateAt + 1 < m_order.rows.size())
        stepCandidate(1);
    else if (m_mode == Mode::Survey && m_framed + 1 < m_shownPanes)
        giveKeysTo(m_framed + 1);
    else if (!(m_mode == Mode::Compare && m_keysOnReference))
        m_status.showMessage(statusText::lastFileAssigned());
    // The keys stayed (the reference stays pinned, the last picture stays):
    // the window's boxes show the new assignment all the same.
    if (rowWithKeys() == row)
        emit rowWithKeysChanged(row);
}

bool ComparisonView::keepOnlyOne() {
    if (m_mode == Mode::None || !m_commandsAllowed())
        return false;
    // The picture kept is the reference in compare mode, or the framed picture in a survey,
    // whichever pane has the keys.
    const int kept = m_mode == Mode::Compare ? referenceRow() : framedRow();
    const QList<int> burst = m_bursts.membersOf(kept);
    if (burst.isEmpty()) {
        m_status.showMessage(tr("この画像は連写の中にありません"));
        return false;
    }
    const int trash = m_job.trashIndex();
    Change change;
    // Unassigned pictures and those already in the trash are both recorded and sent to the trash.
    // For example, in a burst of 5 with one picture sent to a folder, 3 rows are trashed.
    for (int row : burst) {
        // A picture already given a destination was a decision: it stays.
        if (row == kept || (m_job.isAssigned(row) && !isTrashAssignment(m_job.assignment(row))))
            continue;
        change.paths.append(m_job.file(row));
        change.before.append(m_job.assignment(row));
        velkar::assignDestination(m_job, row, trash);
    }
    const int pane = m_mode == Mode::Compare ? ReferencePane : m_framed;
    // The count is the number of rows recorded, including any that were already in the trash.
    m_panes.at(pane)->area()->showConfirmation(
        tr("残りの %1 枚をゴミ箱へ").arg(change.paths.size()));
    // An empty change is not kept, so Ctrl+Z never spends a press on a trashing that did nothing.
    if (!change.paths.isEmpty())
        m_undo.append(std::move(change));
    refreshCaptions();
    if (m_mode == Mode::Compare) {
        // The burst is decided: the candidate goes on to the first picture
        // after it.
        for (int at = 0; at < m_order.rows.size(); ++at) {
            // The first picture outside the burst at or after the current candidate position is
            // chosen; if there is none, the candidate stays.
            if (!burst.contains(m_order.rows.at(at)) && at >= m_candidateAt) {
                m_travel = 1;
                m_candidateAt = at;
                loadCandidate();
                giveKeysTo(CandidatePane);
                break;
            }
        }
    }
    return true;
}

bool ComparisonView::undoLastChange() {
    if (m_undo.isEmpty() || !m_commandsAllowed())
        return false;
    const Change change = m_undo.takeLast();
    // Rows may have moved since the change, so a fresh path-to-row map is built. Paths no longer
    // in the job are skipped.
    QHash<QString, int> rows;
    for (int row = 0; row < m_job.fileCount(); ++row)
        rows.insert(m_job.file(row), row);
    int restored = -1;
    for (qsizetype i = 0; i < change.paths.size(); ++i) {
        const int row = rows.value(change.paths.at(i), -1);
        if (row < 0)
            continue;
        m_job.setAssignment(row, change.before.at(i));
        restored = row;
    }
    refreshCaptions();
    // One picture's assignment taken back: the keys go back to it, to
    // choose again.
    if (change.single && restored >= 0)
        followRow(restored);
    if (restored >= 0 && rowWithKeys() == restored)
        emit rowWithKeysChanged(restored);
    return true;
}

void ComparisonView::toggleActualPixels() {
    m_zoomLink->toggleActualPixels();
}

// ---------------------------------------------------------------- captions and information

QString ComparisonView::assignmentText(int row) const {
    // A set assignment is shown by the confirmation text of the destination whose folder it names.
    if (!m_job.isAssigned(row))
        return tr("未指定");
    return PictureArea::confirmationText(m_job,
                                         m_job.destinationIndexOfFolder(m_job.assignment(row)));
}

QString ComparisonView::burstText(int row) const {
    const BurstPlace place = m_bursts.placeOf(row);
    // For example, a picture in position 2 of a burst of 5 reads "連写 2/5"; outside a burst it
    // reads nothing.
    return place.inBurst() ? tr("連写 %1/%2").arg(place.position).arg(place.size) : QString();
}

void ComparisonView::refreshCaptions() {
    if (m_mode == Mode::None)
        return;
    for (int i = 0; i < m_shownPanes; ++i) {
        ComparisonPane* pane = m_panes.at(i);
        const int row = pane->row();
        // A pane without a valid row gets the "no other picture" text only as the candidate in
        // compare mode; otherwise its caption is blank.
        if (row < 0 || row >= m_job.fileCount()) {
            pane->setCaption(i == CandidatePane && m_mode == Mode::Compare
                                 ? tr("候補: ほかに画像がありません")
                                 : QString());
            continue;
        }
        QStringList parts;
        if (m_mode == Mode::Compare)
            parts.append(i == ReferencePane ? tr("基準") : tr("候補"));
        parts.append(QFileInfo(m_job.file(row)).fileName() +
                     companionSuffix(m_job.entry(row).companions));
        parts.append(assignmentText(row));
        const QString burst = burstText(row);
        if (!burst.isEmpty())
            parts.append(burst);
        // The parts are the role (compare only), the file name with its companion suffix, the
        // assignment and the burst place, separated by two spaces.
        pane->setCaption(parts.join(QStringLiteral("  ")));
    }
}

void ComparisonView::setShootingInfoShown(bool shown) {
    m_infoShown = shown;
    // Turning the information on asks for it for every shown pane with a file; in both directions
    // the overlays are redrawn.
    if (shown) {
        QStringList wanted;
        for (int i = 0; i < m_shownPanes; ++i) {
            if (!m_panes.at(i)->path().isEmpty())
                wanted.append(m_panes.at(i)->path());
        }
        m_infos.request(wanted, true);
    }
    refreshShootingInfo();
}

void ComparisonView::refreshShootingInfo() {
    for (int i = 0; i < m_shownPanes; ++i) {
        ComparisonPane* pane = m_panes.at(i);
        const int row = pane->row();
        if (!m_infoShown || row < 0 || row >= m_job.fileCount()) {
            pane->area()->setShootingInfo({});
            continue;
        }
        // The cache may not hold this file yet; the infosRead handler in the constructor calls
        // this again once it arrives.
        pane->area()->setShootingInfo(
            shootingInfoRows(m_job.entry(row), m_infos.find(m_job.file(row))));
    }
}

// ---------------------------------------------------------------- the job changing

int ComparisonView::rowOf(const QString& path) const {
    if (path.isEmpty())
        return -1;
    // A linear scan that returns the first row with an equal path, or -1.
    for (int row = 0; row < m_job.fileCount(); ++row) {
        if (m_job.file(row) == path)
            return row;
    }
    return -1;
}

void ComparisonView::onJobRowsChanged() {
    if (m_mode == Mode::None)
        return;
    // The undo names its files by path, which a reorder leaves alone.
    if (m_mode == Mode::Compare) {
        // The reference is found again by its path; when it has gone, the view cannot go on.
        const int reference = rowOf(m_panes.at(ReferencePane)->path());
        if (reference < 0) {
            // The close is queued to run after the model's signal has returned, not during it.
            QTimer::singleShot(0, this, &ComparisonView::closeRequested);
            return;
        }
        const QString candidatePath = m_panes.at(CandidatePane)->path();
        m_panes.at(ReferencePane)->setFile(reference, m_job.file(reference));
        setCandidateOrder(reference, candidatePath);
        const int candidate = candidateRow();
        // When the candidate kept its path, only its row is updated and its decoded picture stays;
        // otherwise the new order's candidate is loaded.
        if (candidate >= 0 && m_job.file(candidate) == candidatePath)
            m_panes.at(CandidatePane)->setFile(candidate, candidatePath);
        else
            loadCandidate();
    } else {
        QList<int> rows;
        for (qsizetype i = 0; i < m_surveyPaths.size(); ++i) {
            const int row = rowOf(m_surveyPaths.at(i));
            // Any one missing picture ends the whole survey.
            if (row < 0) {
                QTimer::singleShot(0, this, &ComparisonView::closeRequested);
                return;
            }
            rows.append(row);
            m_panes.at(i)->setFile(row, m_surveyPaths.at(i));
        }
        m_surveyRows = rows;
    }
    // Reset so that the announcement below goes out even if the row number repeats, because the
    // rows themselves shifted.
    m_announcedRow = -1;
    refreshCaptions();
    announceRowWithKeys();
}

// In compare mode, the order is rebuilt around the reference, keeping the candidate by path. A
// survey keeps its rows; only the burst places in the captions change.
void ComparisonView::onBurstsChanged() {
    if (m_mode == Mode::Compare) {
        // The reference's burst grew or shrank as dates came in: the
        // candidate stays on its picture in the new order.
        setCandidateOrder(referenceRow(), m_panes.at(CandidatePane)->path());
    }
    refreshCaptions();
}

// ---------------------------------------------------------------- keys

bool ComparisonView::eventFilter(QObject* watched, QEvent* event) {
    // A click on a picture gives it the keys (the drag it may start goes on
    // in the picture itself).
    if (event->type() == QEvent::MouseButtonPress && m_mode != Mode::None) {
        for (int i = 0; i < m_shownPanes; ++i) {
            if (m_panes.at(i)->area()->viewport() == watched) {
                // A click on the candidate pane gives it the keys only while a candidate exists.
                if (m_mode == Mode::Survey || i == ReferencePane || m_candidateAt >= 0)
                    giveKeysTo(i);
                break;
            }
        }
    }
    // The event always goes on to the picture, so a drag that begins with this press still works.
    return QWidget::eventFilter(watched, event);
}

bool ComparisonView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && m_mode != Mode::None &&
        isViewKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the shortcut override keeps the window's shortcuts, such as its own Ctrl+Z,
        // from taking keys that this view handles.
        event->accept();
        return true;
    }
    // Tab gives the keys to the other pane, never the focus to another
    // widget.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // QWidget::event would use Tab to move focus before keyPressEvent sees it, so Tab and
            // Backtab are handed over here.
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void ComparisonView::keyPressEvent(QKeyEvent* event) {
    // Keys that are not view keys, and any key pressed while no mode is active, go to the base
    // class.
    if (m_mode != Mode::None && isViewKey(event) && handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Moving keys work even while the window is busy. The keys that change the job are swallowed while
// commands are not allowed, so they do not fall through to the window.
bool ComparisonView::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const bool compare = m_mode == Mode::Compare;
    switch (key) {
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        switchPane();
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const int step = key == Qt::Key_PageDown ? 1 : -1;
        if (compare)
            stepCandidate(step);
        else if (m_framed + step >= 0 && m_framed + step < m_shownPanes)
            giveKeysTo(m_framed + step);
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (compare)
            giveKeysTo(key == Qt::Key_Left ? ReferencePane : CandidatePane);
        else
            moveFrame(key);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!compare)
            moveFrame(key);
        return true;
    default:
        break;
    }
    // Everything below changes the job.
    if (!m_commandsAllowed())
        return true;
    if (key == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        undoLastChange();
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        // Index 0 means unassigned, so Backspace takes the assignment back.
        assignDestination(0);
        return true;
    case Qt::Key_Delete:
        assignDestination(m_job.trashIndex());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The destination of the file before, as in the single view (the
        // job's current file is the one with the keys).
        if (const int previous = previousDestination(m_job); previous >= 0)
            assignDestination(previous);
        return true;
    default:
        break;
    }
    // Without number-send mode, a digit falls through to chooseByLetter like any other character.
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && m_job.options.numberSend) {
        emit numberKeyPressed(key - Qt::Key_0);
        return true;
    }
    chooseByLetter(event->text());
    return true;
}

void ComparisonView::chooseByLetter(const QString& text) {
    if (text.size() != 1)
        return;
    // A letter that a destination holds as its key gives it; any other the
    // next destination whose name begins with it.
    if (const QChar key = destinationKeyOf(text.at(0)); !key.isNull()) {
        const QList<Destination>& destinations = m_job.destinations();
        for (int k = 0; k < destinations.size(); ++k) {
            if (destinations.at(k).key == key) {
                assignDestination(k);
                return;
            }
        }
    }
    // The search is given the destination shown for the row with the keys as its place to start
    // from.
    const int k =
        findDestinationByPrefix(m_job.entryNames(), shownDestination(m_job, rowWithKeys()), text);
    if (k >= 0)
        assignDestination(k);
}

} // namespace velkar
