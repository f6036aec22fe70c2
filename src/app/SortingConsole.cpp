#include "app/SortingConsole.h"

#include "app/CommandGuard.h"
#include "app/PictureArea.h"
#include "app/VideoPlayer.h"
#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureSettings.h"
#include "sorting/Navigation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QListView>

namespace velkar {

namespace {

// The two boxes are closed drop-down lists whose open list may be showing;
// a choice counts only once the list is closed.
bool listOpen(const QComboBox* box) {
    return box->view() && box->view()->isVisible();
}

// How far an arrow seeks in a playing clip: a phone's clip of half a
// minute is crossed in six presses.
constexpr qint64 SeekStepMs = 5000;

} // namespace

SortingConsole::SortingConsole(JobModel& job, StatusSink& status, ErrorReport errorReport,
                               QComboBox* destinationBox, QComboBox* fileBox,
                               PictureArea* pictureArea, QObject* parent)
    : QObject(parent), m_job(job), m_status(status), m_errorReport(std::move(errorReport)),
      m_destinationBox(destinationBox), m_fileBox(fileBox), m_pictureArea(pictureArea) {
    // The file box is a view of the job itself. A list of many thousands of
    // paths: uniform rows and no measuring of every item when the list first
    // opens.
    m_fileBox->setModel(&m_job);
    m_fileBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(m_fileBox->view()))
        view->setUniformItemSizes(true);

    m_destinationBox->installEventFilter(this);
    connect(m_destinationBox, &QComboBox::activated, this,
            [this](int) { m_errorReport.guard([this] { onDestinationChosen(); }); });
    connect(m_fileBox, &QComboBox::activated, this,
            [this](int index) { m_errorReport.guard([this, index] { onFileChosen(index); }); });

    // Files added, removed, reordered or replaced: the decoded pictures are
    // dropped at the next refresh (see refreshFileBox). An assignment
    // changes no file and keeps them.
    const auto listChanged = [this] { m_fileListChanged = true; };
    connect(&m_job, &QAbstractItemModel::modelReset, this, listChanged);
    connect(&m_job, &QAbstractItemModel::rowsInserted, this, listChanged);
    connect(&m_job, &QAbstractItemModel::rowsRemoved, this, listChanged);
    connect(&m_job, &QAbstractItemModel::rowsMoved, this, listChanged);
    connect(&m_job, &QAbstractItemModel::layoutChanged, this, listChanged);
    connect(&m_job, &JobModel::destinationsChanged, this, &SortingConsole::fillDestinationBox);
    fillDestinationBox();
}

// ---------------------------------------------------------------- in step with the job

void SortingConsole::refreshDestinationBox() {
    m_destinationBox->setMaxVisibleItems(qMax(1, m_job.settings.destinationBoxRows));
    m_fileBox->setMaxVisibleItems(qMax(1, m_job.settings.fileCount));
}

void SortingConsole::fillDestinationBox() {
    const QSignalBlocker block(m_destinationBox);
    m_destinationBox->clear();
    for (const Destination& d : m_job.destinations())
        m_destinationBox->addItem(d.name);
    m_destinationBox->setCurrentIndex(-1);
}

void SortingConsole::refreshFileBox() {
    if (m_fileListChanged) {
        m_fileListChanged = false;
        // A new list, or files moved away: nothing decoded before may stand
        // for a file any more. Dropped here rather than on each signal, so
        // that a run that takes away a thousand files drops them once.
        m_pictureArea->dropCache();
        m_lastShownIndex = -1;
    }
    m_fileBox->setCurrentIndex(m_job.currentIndex());
}

void SortingConsole::showDestinationOfCurrent() {
    m_destinationBox->setCurrentIndex(shownDestination(m_job, m_job.currentIndex()));
}

void SortingConsole::showPosition() {
    m_status.setPanelText(StatusSink::Panel::Position,
                          statusText::positionText(m_job.currentIndex(), m_job.fileCount()));
}

void SortingConsole::loadCurrentPicture() {
    // Whatever brought another file (a key, a jump, a run), the clip of the
    // one before stops at once.
    if (m_player)
        m_player->stop();
    if (!m_job.hasCurrent())
        return;
    emit currentFileShown();
    if (m_picturesElsewhere)
        return;
    const PictureSettings s = pictureSettings(m_job);
    m_pictureArea->setNameSuffix(companionSuffix(m_job.entry(m_job.currentIndex()).companions));
    m_pictureArea->loadPicture(m_job.currentFile(), s);

    // The next two pictures in the direction the user is travelling.
    const int index = m_job.currentIndex();
    const int step = index < m_lastShownIndex ? -1 : 1;
    m_lastShownIndex = index;
    QStringList ahead;
    for (int k = 1; k <= 2; ++k) {
        const int next = index + k * step;
        if (next >= 0 && next < m_job.fileCount())
            ahead.append(m_job.file(next));
    }
    m_pictureArea->prefetch(ahead, s);
}

PictureSettings SortingConsole::pictureSettings(const JobModel& job) {
    PictureSettings s;
    s.scale = job.settings.jpegScale;
    s.autoScale = job.options.autoScale;
    s.scaleByte1 = job.settings.scaleByte1;
    s.scaleByte2 = job.settings.scaleByte2;
    s.scaleByte3 = job.settings.scaleByte3;
    s.speed = job.options.jpegSpeed;
    s.grayScale = job.options.jpegGrayScale;
    return s;
}

void SortingConsole::followFile(int index) {
    if (index < 0 || index >= m_job.fileCount())
        return;
    m_job.setCurrentIndex(index);
    m_fileBox->setCurrentIndex(index);
    showPosition();
    showDestinationOfCurrent();
    emit currentFileShown();
}

void SortingConsole::refreshCurrentFile() {
    if (!m_job.hasCurrent())
        m_pictureArea->clearPicture();
    showDestinationOfCurrent();
    showPosition();
}

// ---------------------------------------------------------------- moving to a file

void SortingConsole::goToFile(int index) {
    if (index < 0 || index >= m_job.fileCount())
        return;
    m_job.setCurrentIndex(index);
    m_fileBox->setCurrentIndex(index);
    showCurrentFile();
}

void SortingConsole::onFileChosen(int index) {
    m_job.setCurrentIndex(index);
    showCurrentFile();
}

void SortingConsole::showCurrentFile() {
    if (listOpen(m_fileBox))
        return;
    showPosition();
    loadCurrentPicture();
    showDestinationOfCurrent();
}

void SortingConsole::goToNextUnassigned() {
    goToFile(findNextUnassigned(m_job, m_job.currentIndex() + 1, m_status));
}

void SortingConsole::goToNextWithDestination(int index) {
    if (index < 0 || index >= m_job.destinationCount())
        return;
    goToFile(findNextWithFolder(m_job, m_job.destination(index).folder, m_status));
}

void SortingConsole::goToLastAssigned() {
    goToFile(lastAssignedIndex(m_job));
}

// ---------------------------------------------------------------- assigning

void SortingConsole::onDestinationChosen() {
    if (listOpen(m_destinationBox))
        return;
    const int chosen = m_destinationBox->currentIndex();
    if (chosen < 0)
        return;
    const AssignResult result = assignAndAdvance(m_job, chosen, m_status);
    if (result.assigned)
        m_pictureArea->showConfirmation(PictureArea::confirmationText(m_job, chosen));
    if (result.advanced) {
        m_fileBox->setCurrentIndex(m_job.currentIndex());
        loadCurrentPicture();
        showDestinationOfCurrent();
    }
}

void SortingConsole::chooseDestination(int index) {
    if (index < 0 || index >= m_destinationBox->count())
        return;
    m_destinationBox->setCurrentIndex(index);
    onDestinationChosen();
    // A click on the palette made it the active window.
    m_destinationBox->activateWindow();
    m_destinationBox->setFocus();
}

// ---------------------------------------------------------------- keys

bool SortingConsole::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_destinationBox || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // The box is hidden while the guard is busy, but a key already on its
    // way would still arrive.
    if (m_guard && !m_guard->admit())
        return true;
    auto* key = static_cast<QKeyEvent*>(event);
    if (handleVideoKey(key->key(), key->modifiers()))
        return true;
    bool consumed = false;
    m_errorReport.guard([&] { consumed = handleDestinationKey(key->key(), key->modifiers()); });
    if (consumed)
        return true;
    // A letter that a destination claims as its key gives that destination;
    // any other selects the next destination whose name begins with it, one
    // key at a time: the list's own type-ahead would join quick presses into
    // one word and pick the wrong destination.
    const QString text = key->text();
    if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace()) {
        m_errorReport.guard([&] {
            if (!chooseByKey(text.at(0)))
                selectByLetter(text);
        });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool SortingConsole::handleVideoKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!m_player || listOpen(m_destinationBox))
        return false;
    const bool plain = !(
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && key == Qt::Key_Space) {
        const QString clip =
            m_job.hasCurrent() ? VideoPlayer::clipOf(m_job.entry(m_job.currentIndex())) : QString();
        if (clip.isEmpty())
            return false; // the box's own Space, as ever
        m_player->toggle(clip);
        return true;
    }
    if (!m_player->isActive())
        return false;
    if (plain && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        m_player->seek(key == Qt::Key_Left ? -SeekStepMs : SeekStepMs);
        return true;
    }
    // Any other key moves on or assigns: the clip stops first, and the key
    // does what it always does.
    m_player->stop();
    return false;
}

bool SortingConsole::handleDestinationKey(int key, Qt::KeyboardModifiers modifiers) {
    if (listOpen(m_destinationBox))
        return false;
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier) {
        // Shift+arrows move the selection through the box's own handling;
        // Ctrl+arrows do the same here, which the box itself would ignore.
        if (held == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            const int next = m_destinationBox->currentIndex() + (key == Qt::Key_Up ? -1 : 1);
            if (next >= 0 && next < m_destinationBox->count()) {
                m_destinationBox->setCurrentIndex(next);
                onDestinationChosen();
            }
            return true;
        }
        return false;
    }
    if (m_job.options.numberSend && key >= Qt::Key_0 && key <= Qt::Key_9) {
        emit numberKeyPressed(key - Qt::Key_0);
        return true;
    }
    switch (key) {
    case Qt::Key_Backspace:
        // Takes the file's destination back: the cancel entry, then on.
        m_destinationBox->setCurrentIndex(0);
        onDestinationChosen();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter repeats the previous file's destination. On the first file,
        // or with no file at all, there is nothing to repeat.
        if (m_job.currentIndex() <= 0)
            return true;
        m_destinationBox->setCurrentIndex(previousDestination(m_job));
        onDestinationChosen();
        return true;
    case Qt::Key_Delete:
        // Throwing a picture away is the commonest choice of all: one key,
        // like choosing any destination.
        m_destinationBox->setCurrentIndex(m_job.trashIndex());
        onDestinationChosen();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Steps from the file the file box shows; with none shown, Page Down
        // goes to the first file. Nothing happens beyond either end.
        goToFile(m_fileBox->currentIndex() + (key == Qt::Key_PageUp ? -1 : 1));
        return true;
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        scrollPicture(key);
        return true;
    default:
        return false;
    }
}

void SortingConsole::scrollPicture(int key) {
    PictureArea* area = m_pictureArea;
    const int x = area->horizontalPosition();
    const int y = area->verticalPosition();
    // The arrows scroll by half the visible area.
    const int halfWidth = area->clientWidth() / 2;
    const int halfHeight = area->clientHeight() / 2;
    const int lastX = area->horizontalRange() - area->clientWidth();
    const int lastY = area->verticalRange() - area->clientHeight();
    switch (key) {
    case Qt::Key_End:
        area->scrollTo(lastX, lastY);
        break;
    case Qt::Key_Home:
        area->scrollTo(0, 0);
        break;
    case Qt::Key_Left:
        area->scrollTo(qMax(0, x - halfWidth), y);
        break;
    case Qt::Key_Right:
        area->scrollTo(qMin(lastX, x + halfWidth), y);
        break;
    case Qt::Key_Up:
        area->scrollTo(x, qMax(0, y - halfHeight));
        break;
    case Qt::Key_Down:
        area->scrollTo(x, qMin(lastY, y + halfHeight));
        break;
    default:
        break;
    }
}

bool SortingConsole::chooseByKey(QChar letter) {
    if (listOpen(m_destinationBox))
        return false;
    const QChar key = destinationKeyOf(letter);
    if (key.isNull())
        return false;
    const QList<Destination>& destinations = m_job.destinations();
    for (int k = 0; k < destinations.size(); ++k) {
        if (destinations.at(k).key == key) {
            m_destinationBox->setCurrentIndex(k);
            onDestinationChosen();
            return true;
        }
    }
    return false;
}

void SortingConsole::selectByLetter(const QString& letter) {
    const int k =
        findDestinationByPrefix(m_job.entryNames(), m_destinationBox->currentIndex(), letter);
    if (k >= 0) {
        m_destinationBox->setCurrentIndex(k);
        onDestinationChosen();
    }
}

} // namespace velkar
