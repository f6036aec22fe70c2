#include "app/PictureArea.h"

#include "app/PictureAreaConfirmation.h"
#include "app/PictureAreaHint.h"
#include "app/PictureAreaShootingInfo.h"
#include "app/PictureAreaStandIn.h"
#include "app/PictureAreaVideoMark.h"
#include "core/StatusTexts.h"
#include "images/DecodeLimits.h"
#include "images/PictureFit.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <limits>
#include <utility>

namespace velkar {

namespace {

// How long a read or decode may take before the wait shows: one frame.
constexpr int FrameMs = 16;

// A scroll bar appears as soon as the picture comes within this many pixels
// of the visible area's edge.
constexpr int ScrollMargin = 2;
constexpr int ScrollIncrement = 50;

const Clock* chooseClock(const Clock* given, std::unique_ptr<Clock>& own) {
    if (given)
        return given;
    own = std::make_unique<SteadyClock>();
    return own.get();
}

} // namespace

PictureArea::PictureArea(QWidget* parent, const Clock* clock)
    : QScrollArea(parent), m_ownClockOrGiven(chooseClock(clock, m_ownClock)),
      m_source(*m_ownClockOrGiven), m_content(new QWidget(this)),
      m_view(new PictureCanvas(m_content)), m_standIn(new PictureAreaStandIn(viewport())),
      m_hint(new PictureAreaHint(viewport())),
      m_confirmation(new PictureAreaConfirmation(viewport())),
      m_shootingInfo(new PictureAreaShootingInfo(viewport())),
      m_videoMark(new PictureAreaVideoMark(viewport())) {
    m_view->setContent(&m_shown.picture(), &m_backdrop);
    connect(&m_source, &PictureSource::loading, this, &PictureArea::onLoading);
    connect(&m_source, &PictureSource::progressed, this,
            [this](int percent) { onDecodeProgress(ProgressStage::Running, percent); });
    connect(&m_source, &PictureSource::ready, this, &PictureArea::onReady);
    connect(&m_source, &PictureSource::previewReady, this, &PictureArea::onPreview);
    m_frameWait.setSingleShot(true);
    m_frameWait.setInterval(FrameMs);
    connect(&m_frameWait, &QTimer::timeout, this, &PictureArea::onFrameWaited);
    connect(m_hint, &PictureAreaHint::destinationsRequested, this,
            &PictureArea::destinationsRequested);
    connect(&m_source, &PictureSource::regionReady, this, [this](const Picture& picture) {
        // Of the picture shown: another load abandons the decode first.
        m_shown.picture() = picture;
        m_view->update();
        ensureRegion();
    });
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(m_content);
    horizontalScrollBar()->setSingleStep(ScrollIncrement);
    verticalScrollBar()->setSingleStep(ScrollIncrement);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    m_view->move(0, 0);
    // A scroll or a drag past the part of a zoomed picture decoded asks for
    // the part it comes to, once both scroll bars have moved (a drag moves
    // them one after the other).
    m_regionCheck.setSingleShot(true);
    m_regionCheck.setInterval(0);
    connect(&m_regionCheck, &QTimer::timeout, this, &PictureArea::ensureRegion);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, &m_regionCheck, qOverload<>(&QTimer::start));
        connect(bar, &QScrollBar::actionTriggered, this, [this] { m_centred.reset(); });
    }
    // A click on the picture must leave the keyboard where it is: the
    // sorting console's box takes the next letter, digit or Enter.
    for (QWidget* w :
         {static_cast<QWidget*>(this), viewport(), m_content, static_cast<QWidget*>(m_view)})
        w->setFocusPolicy(Qt::NoFocus);
    updateSizes();
    // Over the picture, in this order.
    m_standIn->raise();
    m_shootingInfo->raise();
    m_confirmation->raise();
    m_hint->raise();
    placeOverlays();
}

PictureArea::~PictureArea() {
    m_source.abandon();
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
}

QWidget* PictureArea::pictureView() const {
    return m_view;
}

PictureViewState PictureArea::viewState() const {
    PictureViewState state;
    state.zoom = m_zoom;
    state.deviceRatio = devicePixelRatioF();
    state.pictureSize = pictureSize();
    state.fullSize = fullSize();
    state.viewportSize = viewport()->size();
    state.viewOrigin = m_view->mapTo(viewport(), QPoint(0, 0));
    return state;
}

QSize PictureArea::pictureSize() const {
    const Picture& picture = m_shown.picture();
    return picture.kind() == Picture::Kind::None ? m_expectedSize : picture.size();
}

QSize PictureArea::fullSize() const {
    const Picture& picture = m_shown.picture();
    return picture.kind() == Picture::Kind::None ? m_expectedFullSize : picture.fullSize();
}

QSize PictureArea::sizeUnder(const PictureSettings& settings) const {
    const QSize full = fullSize();
    if (m_shown.picture().kind() == Picture::Kind::Bitmap)
        return full;
    if (settings.fitsToWindow())
        return fittedSize(full, deviceArea());
    const qint64 fileSize = qMax<qint64>(0, m_shown.stamp().size);
    const int scale = settings.autoScale
                          ? settings.scaleForSize(
                                qint32(qMin<qint64>(fileSize, std::numeric_limits<qint32>::max())))
                          : settings.scale;
    return reducedSize(full, qMin<int>(scale, MaxJpegScale));
}

void PictureArea::loadPicture(const QString& path, const PictureSettings& settings) {
    // The zoom stays on from picture to picture, at the same relative point:
    // the focus of a burst is checked with one key per picture.
    const QPointF centre = m_zoom ? currentCentre() : QPointF();
    m_hint->hide();
    {
        const QScopedValueRollback placing(m_placing, true);
        m_chosenSettings = settings;
        loadShown(path, m_zoom ? zoomedSettings(settings) : settings, viewState().focusAt(centre));
        // Placed when the picture comes.
        if (m_zoom)
            m_pendingCentre = centre;
    }
    ensureRegion();
}

void PictureArea::loadShown(const QString& path, const PictureSettings& settings,
                            const std::optional<RegionFocus>& focus) {
    m_backdrop = QImage();
    m_pendingCentre.reset();
    m_expectedSize = m_expectedFullSize = QSize();
    // A fitted picture needs no scroll bars and sits in the middle; the
    // area it fits into is the whole visible area.
    const bool fit = settings.fitsToWindow();
    const Qt::ScrollBarPolicy bars = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    setAlignment(fit ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    abandonDecode();
    m_requestedPath = path;
    m_requestedSettings = settings;
    scrollTo(0, 0);
    const QScopedValueRollback requesting(m_requesting, true);
    m_source.request(path, settings, deviceArea(), focus);
}

void PictureArea::onLoading() {
    if (m_requesting) {
        // A bitmap reads quickly and makes no reports: the picture shown
        // before stays until it comes.
        if (!Picture::decodesOnDemand(m_requestedPath))
            return;
        // The same file at another scale keeps its size for the texts.
        const PictureStamp stamp =
            m_shown.pictureFileName() == m_requestedPath ? m_shown.stamp() : PictureStamp();
        keepPreviousForStandIn();
        m_shown.adopt(m_requestedPath, m_requestedSettings, Picture(), stamp);
        updateSizes();
        // The status panel names the file from the start of its wait, not
        // only once it shows.
        emit pictureTextChanged(QFileInfo(m_requestedPath).fileName() + m_nameSuffix);
    } else {
        keepPreviousForStandIn();
    }
    onDecodeProgress(ProgressStage::Starting, 0);
    m_standIn->showPrevious(m_previousImage, m_previousPlace);
    m_pendingThumbnail = QImage();
    m_frameWait.start();
}

void PictureArea::onReady(const DecodeOutcome& outcome) {
    const QScopedValueRollback placing(m_placing, true);
    m_expectedSize = m_expectedFullSize = QSize();
    if (!outcome.loaded) {
        // What a file that does not load leaves: the picture shown before
        // blank (a bitmap keeps its size), and the text that says so.
        m_backdrop = QImage();
        m_shown.picture().clearToBlank();
        m_shown.adopt(m_requestedPath, m_requestedSettings, m_shown.picture(), outcome.stamp);
        updateSizes();
        m_messageAfterDecode.clear();
        setWaiting(false);
        emit messageChanged(statusText::cannotReadFile());
        return;
    }
    const Picture& picture = outcome.picture;
    // Kept where a zoomed picture's part leaves room.
    if (!picture.region().isValid())
        m_backdrop = QImage();
    m_shown.adopt(m_requestedPath, m_requestedSettings, picture, outcome.stamp);
    // The area may have changed size while the worker decoded; fitted again
    // only then, as the reduction costs the window thread a smooth scaling.
    const bool refit =
        picture.isFitted() && !deviceArea().isEmpty() && picture.fitArea() != deviceArea();
    if (refit) {
        m_shown.picture().setFitArea(deviceArea());
        m_source.setShownArea(deviceArea());
    }
    updateSizes();
    if (m_pendingCentre)
        placeCentre(*m_pendingCentre);
    if (picture.kind() == Picture::Kind::Bitmap && !outcome.known) {
        // Bitmaps make no reports; a text that waited for the read shows.
        if (m_cursorOverridden || m_view->isHidden())
            setWaiting(false);
        if (!m_messageAfterDecode.isEmpty())
            emit messageChanged(std::exchange(m_messageAfterDecode, QString()));
    } else {
        onDecodeProgress(ProgressStage::Ending, outcome.succeeded() ? 100 : 0);
    }
    if (!outcome.failure.isEmpty())
        emit decodeFailed(outcome.failure);
    else if (!outcome.result.ok && picture.isJpeg())
        emit decodeFailed(statusText::jpegError(outcome.result.messageCode));
    else if (!outcome.result.ok)
        // Other kinds fail as a whole, like a file that does not load.
        emit messageChanged(statusText::cannotReadFile());
    // The stand-in of the next wait, where it shows now.
    keepPreviousForStandIn();
    if (refit && m_shown.picture().needsDecoding())
        m_source.decode(m_shown.picture());
    m_placing = false;
    ensureRegion();
}

void PictureArea::prefetch(const QStringList& paths, const PictureSettings& settings) {
    m_prefetchPaths = paths;
    m_prefetchSettings = settings;
    m_prefetchArea = deviceArea();
    // Zoomed, the next pictures are wanted at the zoom's scale, not fitted,
    // and of JPEG pictures only the part around the point looked at now.
    m_source.prefetch(paths, m_zoom ? zoomedSettings(settings) : settings, deviceArea(),
                      viewState().focusAt(currentCentre()));
}

bool PictureArea::isCached(const QString& path, const PictureSettings& settings) const {
    return m_source.isCached(path, settings, deviceArea());
}

void PictureArea::clearPicture() {
    abandonDecode();
    m_videoMark->hide();
    m_prefetchPaths.clear();
    m_shown.clear();
    m_previousImage = QImage();
    m_hint->show();
    placeOverlays();
    m_expectedSize = m_expectedFullSize = QSize();
    updateSizes();
    scrollTo(0, 0);
}

void PictureArea::abandonDecode() {
    m_backdrop = QImage();
    const bool wasDecoding = isDecoding();
    m_source.abandon();
    // The picture it was for is gone: no ending texts, only the window back
    // as it was.
    if (wasDecoding)
        setWaiting(false);
}

void PictureArea::setWaiting(bool waiting) {
    if (waiting) {
        m_view->hide();
        if (!m_cursorOverridden) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorOverridden = true;
        }
        return;
    }
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    m_frameWait.stop();
    m_pendingThumbnail = QImage();
    m_standIn->clear();
    m_view->show();
}

void PictureArea::showMessageAfterDecode(const QString& text) {
    if (isDecoding())
        m_messageAfterDecode = text;
    else
        emit messageChanged(text);
}

void PictureArea::ensureRegion() {
    if (!m_zoom || m_placing || isDecoding())
        return;
    const Picture& picture = m_shown.picture();
    // Whole pictures (every kind but JPEG) have all their pixels already.
    if (!picture.region().isValid())
        return;
    m_source.ensureRegion(picture, shownRegion());
}

void PictureArea::updateSizes() {
    m_view->setEnlargement(viewState().enlargement());
    const QSize size = viewState().viewSize();
    m_view->resize(size);
    const bool fitted = m_shown.picture().isFitted();
    m_content->resize(fitted ? size : size + QSize(ScrollMargin, ScrollMargin));
    m_view->update();
}

void PictureArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeOverlays();
    // The pictures ahead were fitted to the old size: asked again (a
    // decode of the old size still running is dropped for the new one).
    if (!m_prefetchPaths.isEmpty() && !m_zoom && m_prefetchSettings.fitsToWindow() &&
        deviceArea() != m_prefetchArea)
        prefetch(m_prefetchPaths, m_prefetchSettings);
    // Also the viewport's own resize, when the scroll bars come or go.
    if (m_zoom && m_centred && !m_placing)
        placeCentre(*m_centred);
    ensureRegion();
    Picture& picture = m_shown.picture();
    if (!picture.isFitted() || deviceArea().isEmpty())
        return;
    picture.setFitArea(deviceArea());
    m_source.setShownArea(deviceArea());
    updateSizes();
    if (picture.needsDecoding() && !isDecoding())
        m_source.decode(picture);
    else if (!isDecoding() && !m_requestedPath.isEmpty())
        // The fitted percentage changed with the area.
        showPictureText();
}

void PictureArea::onDecodeProgress(ProgressStage stage, int percent) {
    switch (stage) {
    case ProgressStage::Starting:
        setWaiting(true);
        break;
    case ProgressStage::Running:
        emit messageChanged(
            statusText::loadingPicture(QFileInfo(m_requestedPath).fileName(), percent));
        break;
    case ProgressStage::Ending: {
        // The cursor and the picture come back even when a text fails.
        auto restore = qScopeGuard([this] { setWaiting(false); });
        emit messageChanged(std::exchange(m_messageAfterDecode, QString()));
        showPictureText();
        break;
    }
    }
}

void PictureArea::showPictureText() {
    // The file's size when the worker read it: the window never stats it.
    const qint64 size = qMax<qint64>(0, m_shown.stamp().size);
    const QString name = QFileInfo(m_shown.pictureFileName()).fileName() + m_nameSuffix;
    QLocale grouped(QLocale::C); // "5,242,880" whatever the user's locale
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString sizeText = grouped.toString(size);
    const Picture& picture = m_shown.picture();
    QString text;
    if (m_zoom)
        text = statusText::pictureText(name, sizeText, zoomScaleName(m_zoom));
    else if (m_shown.settings().autoScale)
        text = statusText::pictureText(name, sizeText, scaleName(picture.jpegSettings().scale));
    else if (picture.isFitted())
        text = statusText::pictureText(name, sizeText, fitScaleName(picture.fitPercent()));
    else
        text = statusText::pictureText(name, sizeText);
    if (picture.fileKind() == PictureKind::Raw)
        text += QLatin1Char(' ') + statusText::rawPreview();
    else if (picture.isVideo())
        text += QLatin1Char(' ') +
                statusText::videoFacts(videoDurationText(picture.videoFacts().durationMs),
                                       picture.fullSize(), picture.videoFacts().codec);
    // The poster of a clip says so on the picture too.
    if (picture.isVideo())
        m_videoMark->showFor(videoDurationText(picture.videoFacts().durationMs));
    else
        m_videoMark->hide();
    emit pictureTextChanged(text);
}

int PictureArea::horizontalPosition() const {
    return horizontalScrollBar()->value();
}
int PictureArea::verticalPosition() const {
    return verticalScrollBar()->value();
}
int PictureArea::horizontalRange() const {
    return horizontalScrollBar()->maximum() + clientWidth();
}
int PictureArea::verticalRange() const {
    return verticalScrollBar()->maximum() + clientHeight();
}
int PictureArea::clientWidth() const {
    return viewport()->width();
}
int PictureArea::clientHeight() const {
    return viewport()->height();
}

void PictureArea::scrollTo(int x, int y) {
    m_centred.reset();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

PictureSettings PictureArea::zoomedSettings(const PictureSettings& chosen) const {
    PictureSettings s = chosen;
    s.autoScale = false;
    s.scale = quint8(zoomDecodeScale(m_zoom));
    return s;
}

int PictureArea::chosenPercent() const {
    const Picture& picture = m_shown.picture();
    const QSize full = fullSize();
    if (picture.kind() == Picture::Kind::Bitmap || full.isEmpty())
        return 100;
    if (m_chosenSettings.fitsToWindow())
        return fitPercent(full, fittedSize(full, deviceArea()));
    quint8 scale = m_chosenSettings.scale;
    if (m_chosenSettings.autoScale)
        scale = m_zoom ? m_chosenSettings.scaleForSize(qint32(qBound<qint64>(
                             0, m_shown.stamp().size, qint64(std::numeric_limits<qint32>::max()))))
                       : picture.jpegSettings().scale;
    return 100 >> qMin<int>(scale, MaxJpegScale);
}

QPointF PictureArea::currentCentre() const {
    return m_pendingCentre.value_or(viewState().relativeCentre());
}

void PictureArea::placeCentre(const QPointF& relativeCentre) {
    const QSize view = m_view->size();
    if (view.isEmpty()) {
        // Not arrived yet: placed when it does.
        m_pendingCentre = relativeCentre;
        return;
    }
    m_pendingCentre.reset();
    bringUnder(QPointF(relativeCentre.x() * view.width(), relativeCentre.y() * view.height()),
               viewport()->rect().center());
    // Kept at the centre when the scroll bars come or go, until the user
    // scrolls.
    m_centred = relativeCentre;
}

void PictureArea::bringUnder(const QPointF& viewPoint, const QPoint& viewportPoint) {
    const QPoint to = viewState().scrollBringing(viewPoint, viewportPoint,
                                                 QPoint(horizontalPosition(), verticalPosition()));
    scrollTo(to.x(), to.y());
}

void PictureArea::showPointAt(const QPointF& picturePoint, const QPoint& viewportPoint) {
    bringUnder(viewState().viewPointOf(picturePoint), viewportPoint);
}

void PictureArea::zoomTo(int zoom, const QPointF& picturePoint, const QPoint& viewportPoint) {
    const bool wasOn = m_zoom != 0;
    const QPointF centre = viewState().centreAfterZoom(zoom, picturePoint, viewportPoint);
    m_zoom = zoom;
    const Picture shown = m_shown.picture();
    // While the picture of a zoom before is still read, the sizes it will
    // have stand in for its own.
    const bool arriving = shown.kind() == Picture::Kind::None && !m_expectedFullSize.isEmpty();
    const QSize full = fullSize();
    if (!m_requestedPath.isEmpty() && (shown.kind() != Picture::Kind::None || arriving)) {
        // The whole picture as shown so far stands in for the new scale.
        const QImage backdrop = shown.region().isValid() || arriving ? m_backdrop : shown.image();
        const PictureSettings settings =
            m_zoom ? zoomedSettings(m_chosenSettings) : m_chosenSettings;
        // The sizes the picture comes at are known from the one shown.
        const QSize expected = sizeUnder(settings);
        {
            const QScopedValueRollback placing(m_placing, true);
            loadShown(m_requestedPath, settings, viewState().focusAt(centre));
            if (shown.kind() != Picture::Kind::Bitmap) {
                m_shown.adopt(m_requestedPath, settings, Picture(), m_shown.stamp());
                m_expectedSize = expected;
                m_expectedFullSize = full;
            }
            updateSizes();
            if (!backdrop.isNull() && isDecoding()) {
                // Shown enlarged (or reduced) while the new scale decodes, in
                // place of an empty area.
                m_backdrop = backdrop;
                m_standIn->clear();
                m_frameWait.stop();
                m_view->show();
                m_view->update();
            }
            if (!full.isEmpty() && !settings.fitsToWindow())
                bringUnder(viewState().viewPointOf(picturePoint), viewportPoint);
        }
        ensureRegion();
    } else if (!m_requestedPath.isEmpty() && isDecoding()) {
        // The first picture is still read: asked for again at the new
        // scale, and placed when it comes.
        {
            const QScopedValueRollback placing(m_placing, true);
            loadShown(m_requestedPath, m_zoom ? zoomedSettings(m_chosenSettings) : m_chosenSettings,
                      viewState().focusAt(centre));
            if (m_zoom)
                m_pendingCentre = centre;
        }
        ensureRegion();
    }
    if (wasOn != (m_zoom != 0))
        emit actualPixelsChanged(m_zoom != 0);
}

void PictureArea::toggleActualPixels() {
    if (m_zoom) {
        zoomTo(0, QPointF(), QPoint());
        return;
    }
    const QSize full = m_shown.picture().fullSize();
    zoomTo(100, QPointF(full.width() / 2.0, full.height() / 2.0),
           QPoint(clientWidth() / 2, clientHeight() / 2));
    if (m_zoom)
        placeCentre(QPointF(0.5, 0.5));
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QScrollArea::mouseDoubleClickEvent(event);
    m_dragging = false;
    const QPoint at = event->position().toPoint();
    zoomTo(m_zoom ? 0 : 100, picturePointAt(at), at);
    event->accept();
    emit movedByUser(at, false);
}

void PictureArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0)
        return QScrollArea::wheelEvent(event);
    const int next = nextZoom(m_zoom, chosenPercent(), event->angleDelta().y() > 0);
    if (next != m_zoom) {
        const QPoint at = event->position().toPoint();
        zoomTo(next, picturePointAt(at), at);
        emit movedByUser(at, false);
    }
    event->accept();
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QScrollArea::mousePressEvent(event);
    m_dragging = true;
    m_draggingAlone = event->modifiers() & Qt::ShiftModifier;
    m_dragStart = event->globalPosition().toPoint();
    m_dragScroll = QPoint(horizontalPosition(), verticalPosition());
    event->accept();
}

void PictureArea::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return QScrollArea::mouseMoveEvent(event);
    const QPoint moved = event->globalPosition().toPoint() - m_dragStart;
    scrollTo(m_dragScroll.x() - moved.x(), m_dragScroll.y() - moved.y());
    event->accept();
    emit movedByUser(event->position().toPoint(), m_draggingAlone);
}

void PictureArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QScrollArea::mouseReleaseEvent(event);
}

} // namespace velkar
