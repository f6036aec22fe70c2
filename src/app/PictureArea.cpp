#include "app/PictureArea.h"

#include "core/StatusSink.h"
#include "core/StatusTexts.h"
#include "images/PictureFit.h"
#include "util/Errors.h"
#include "util/WholeFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <QThread>
#include <cmath>
#include <limits>
#include <utility>

namespace velkar {

namespace {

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

// The view: draws the picture as it is; decoding happens elsewhere.
class PictureArea::View : public QWidget {
public:
    View(PictureArea* area, QWidget* parent) : QWidget(parent), m_area(area) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        const Picture& picture = m_area->m_loader.picture();
        const QImage& image = picture.image();
        const QRect exposed = event->rect();
        QPainter painter(this);
        // Points of the view per pixel of the image: the zoom's enlargement
        // over the screen's device pixels a point.
        const qreal enlargement = m_area->m_zoom ? zoomEnlargement(m_area->m_zoom) : 1;
        const qreal factor = enlargement / devicePixelRatioF();
        const QRectF placed(QPointF(picture.imageOrigin()) * factor, QSizeF(image.size()) * factor);
        if (image.isNull() || !placed.contains(QRectF(exposed))) {
            const QImage& backdrop = m_area->m_backdrop;
            if (!backdrop.isNull() && !size().isEmpty()) {
                // The picture as it was shown before the zoom changed,
                // stretched over the new size where the new decode has not
                // arrived, so that the place looked at shows at once.
                const qreal sx = qreal(backdrop.width()) / width();
                const qreal sy = qreal(backdrop.height()) / height();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF(exposed), backdrop,
                                  QRectF(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx,
                                         exposed.height() * sy));
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            } else {
                // A JPEG picture refused before any row was made: blank,
                // like the rest of a damaged one.
                painter.fillRect(exposed, Qt::white);
            }
            if (image.isNull())
                return;
        }
        // Pixel for pixel, never smoothed: at 100 % and above the user
        // looks at single pixels. A zoomed picture's image holds only the
        // part decoded, which sits at its origin.
        const QRect inPicture =
            QRectF(QPointF(exposed.topLeft()) / factor, QSizeF(exposed.size()) / factor)
                .toAlignedRect();
        const QRect source = inPicture.translated(-picture.imageOrigin()) & image.rect();
        if (source.isEmpty())
            return;
        if (!qFuzzyCompare(factor, 1.0))
            painter.scale(factor, factor);
        painter.drawImage(source.topLeft() + picture.imageOrigin(), image, source);
    }

private:
    PictureArea* m_area;
};

PictureArea::PictureArea(StatusSink* status, QWidget* parent, const Clock* clock)
    : QScrollArea(parent), m_status(status), m_ownClockOrGiven(chooseClock(clock, m_ownClock)),
      m_decoder(std::make_unique<BackgroundDecoder>(*m_ownClockOrGiven)),
      m_regionDecoder(std::make_unique<BackgroundDecoder>(*m_ownClockOrGiven)),
      m_content(new QWidget(this)), m_view(new View(this, m_content)) {
    Q_ASSERT(m_status);
    // Both come from the window thread's event loop, for the newest request
    // only.
    connect(m_decoder.get(), &BackgroundDecoder::progressed, this,
            [this](quint64, int percent) { onDecodeProgress(ProgressStage::Running, percent); });
    connect(m_decoder.get(), &BackgroundDecoder::finished, this,
            [this](quint64, const Picture& picture, const JpegResult& result,
                   const QString& failure) { onDecodeFinished(picture, result, failure); });
    connect(m_regionDecoder.get(), &BackgroundDecoder::finished, this,
            [this](quint64, const Picture& picture, const JpegResult&, const QString&) {
                onRegionFinished(picture);
            });
    // One prefetch worker per core beside the window's, at most two: when
    // the user is ahead of a slow picture, the two next decode side by side.
    const int workers = qBound(1, QThread::idealThreadCount(), 2);
    for (int i = 0; i < workers; ++i) {
        Prefetch& p = m_prefetches.emplace_back();
        // The same clock: a prefetch whose picture the user came to wait
        // for reports its percentage like the shown one's decode.
        p.decoder = std::make_unique<BackgroundDecoder>(*m_ownClockOrGiven);
        connect(p.decoder.get(), &BackgroundDecoder::progressed, this,
                [this, i](quint64, int percent) {
                    if (m_promoted == i)
                        onDecodeProgress(ProgressStage::Running, percent);
                });
        connect(
            p.decoder.get(), &BackgroundDecoder::finished, this,
            [this, i](quint64, const Picture& picture, const JpegResult& result,
                      const QString& failure) { onPrefetchFinished(i, picture, result, failure); });
    }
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
}

PictureArea::~PictureArea() {
    // Both wait for their workers, which may still be reading the clocks.
    m_prefetches.clear();
    m_regionDecoder.reset();
    m_decoder.reset();
    if (m_cursorOverridden)
        QApplication::restoreOverrideCursor();
}

QWidget* PictureArea::pictureView() const {
    return m_view;
}

void PictureArea::loadPicture(const QString& path, const PictureSettings& settings) {
    // The zoom stays on from picture to picture, at the same relative point:
    // the focus of a burst is checked with one key per picture.
    const QPointF centre = m_zoom ? currentCentre() : QPointF();
    {
        const QScopedValueRollback placing(m_placing, true);
        loadShown(path, m_zoom ? zoomedSettings(settings) : settings, focusAt(centre));
        m_chosenSettings = settings;
        if (m_zoom)
            placeCentre(centre);
    }
    ensureRegion();
}

void PictureArea::loadShown(const QString& path, const PictureSettings& settings,
                            const std::optional<RegionFocus>& focus) {
    m_backdrop = QImage();
    m_pendingCentre.reset();
    // A fitted picture needs no scroll bars and sits in the middle; the
    // area it fits into is the whole visible area.
    const bool fit = settings.fitsToWindow();
    const Qt::ScrollBarPolicy bars = fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
    setAlignment(fit ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    abandonDecode();
    m_shownKey = PictureKey::of(path, settings, deviceArea());
    const Picture* kept = m_cache.find(m_shownKey);
    // A part decoded before for another place is decoded anew.
    if (kept && focus && !kept->shows(velkar::visibleRegion(kept->size(), *focus)))
        kept = nullptr;
    if (kept) {
        // Decoded before: shown at once, with the texts of a finished decode.
        ++m_cacheHits;
        m_loader.adopt(path, settings, *kept);
        updateSizes();
        scrollTo(0, 0);
        onDecodeProgress(ProgressStage::Ending, 100);
        return;
    }
    for (int i = 0; i < int(m_prefetches.size()); ++i) {
        if (!m_prefetches[i].decoder->isBusy() || !(m_prefetches[i].key == m_shownKey))
            continue;
        // Already being decoded ahead: wait for that decode rather than
        // start it over.
        m_promoted = i;
        m_loader.adopt(path, settings, Picture());
        updateSizes();
        scrollTo(0, 0);
        onDecodeProgress(ProgressStage::Starting, 0);
        return;
    }
    const bool loaded = m_loader.loadPicture(path, settings, deviceArea(), focus);
    if (!loaded)
        m_status->showMessage(statusText::cannotReadFile());
    updateSizes();
    scrollTo(0, 0);
    if (m_loader.picture().needsDecoding()) {
        // The picture the user waits for has the cores to itself.
        abandonPrefetches();
        startDecodeIfNeeded();
    }
}

void PictureArea::prefetch(const QStringList& paths, const PictureSettings& settings) {
    m_prefetchQueue = m_prefetchEnabled ? paths : QStringList();
    // Zoomed, the next pictures are wanted at the zoom's scale, not fitted.
    m_prefetchSettings = m_zoom ? zoomedSettings(settings) : settings;
    // Zoomed JPEG pictures, only the part around the point looked at now.
    m_prefetchFocus = focusAt(currentCentre());
    for (int i = 0; i < int(m_prefetches.size()); ++i) {
        Prefetch& p = m_prefetches[i];
        if (p.decoder->isBusy() && m_promoted != i && !m_prefetchQueue.contains(p.key.path))
            p.decoder->abandon();
    }
    resumePrefetch();
}

void PictureArea::setPrefetchEnabled(bool enabled) {
    m_prefetchEnabled = enabled;
    if (!enabled) {
        m_prefetchQueue.clear();
        abandonPrefetches();
    }
}

void PictureArea::dropCache() {
    abandonPrefetches();
    m_prefetchQueue.clear();
    m_cache.clear();
}

bool PictureArea::isCached(const QString& path, const PictureSettings& settings) const {
    return m_cache.contains(PictureKey::of(path, settings, deviceArea()));
}

bool PictureArea::isPrefetching() const {
    return runningPrefetches() > 0 || !m_prefetchQueue.isEmpty();
}

int PictureArea::runningPrefetches() const {
    int running = 0;
    for (const Prefetch& p : m_prefetches)
        running += p.decoder->isBusy() ? 1 : 0;
    return running;
}

void PictureArea::abandonPrefetches() {
    // Not the one whose picture the user waits for.
    for (int i = 0; i < int(m_prefetches.size()); ++i)
        if (m_promoted != i)
            m_prefetches[i].decoder->abandon();
}

void PictureArea::resumePrefetch() {
    if (m_decoder->isBusy())
        return;
    for (Prefetch& idle : m_prefetches) {
        if (idle.decoder->isBusy())
            continue;
        while (!m_prefetchQueue.isEmpty()) {
            const QString path = m_prefetchQueue.front();
            // A picture that decodes on every core by itself is decoded
            // alone, the nearest first: beside another decode both would
            // take twice as long, and the next picture would be ready no
            // sooner than the one after it.
            if (isPrefetchingOnEveryCore() ||
                (Picture::decodesOnEveryCore(path) && runningPrefetches() > 0))
                return;
            m_prefetchQueue.removeFirst();
            // Bitmaps load quickly enough on their own.
            if (!Picture::decodesOnDemand(path))
                continue;
            const PictureKey key = PictureKey::of(path, m_prefetchSettings, deviceArea());
            if (key.fileSize < 0 || m_cache.contains(key) || isBeingPrefetched(key))
                continue;
            idle.key = key;
            idle.decoder->startFile(path, m_prefetchSettings, deviceArea(), m_prefetchFocus);
            break;
        }
    }
}

bool PictureArea::isPrefetchingOnEveryCore() const {
    for (const Prefetch& p : m_prefetches)
        if (p.decoder->isBusy() && Picture::decodesOnEveryCore(p.key.path))
            return true;
    return false;
}

bool PictureArea::isBeingPrefetched(const PictureKey& key) const {
    for (const Prefetch& p : m_prefetches)
        if (p.decoder->isBusy() && p.key == key)
            return true;
    return false;
}

void PictureArea::onPrefetchFinished(int worker, const Picture& picture, const JpegResult& result,
                                     const QString& failure) {
    if (m_promoted == worker) {
        m_promoted = NotPromoted;
        if (picture.kind() == Picture::Kind::None) {
            // It did not load: the ordinary way tells the user so.
            m_prefetches[worker].key = PictureKey();
            const QString path = m_loader.pictureFileName();
            const PictureSettings settings = m_loader.settings();
            abandonDecode();
            if (m_cursorOverridden) {
                QApplication::restoreOverrideCursor();
                m_cursorOverridden = false;
            }
            m_view->show();
            loadShown(path, settings);
            return;
        }
        onDecodeFinished(picture, result, failure);
        return;
    }
    if (result.ok && failure.isEmpty() &&
        (picture.isJpeg() || picture.kind() == Picture::Kind::Encoded))
        m_cache.insert(m_prefetches[worker].key, picture);
    resumePrefetch();
}

void PictureArea::clearPicture() {
    abandonDecode();
    m_loader.clear();
    updateSizes();
    scrollTo(0, 0);
}

bool PictureArea::isDecoding() const {
    return m_decoder->isBusy() || m_promoted != NotPromoted;
}

void PictureArea::startDecodeIfNeeded() {
    if (!m_loader.picture().needsDecoding())
        return;
    m_decoder->start(m_loader.picture());
    onDecodeProgress(ProgressStage::Starting, 0);
}

void PictureArea::abandonDecode() {
    m_backdrop = QImage();
    m_regionDecoder->abandon();
    if (!isDecoding())
        return;
    m_decoder->abandon();
    if (m_promoted != NotPromoted) {
        m_prefetches[m_promoted].decoder->abandon();
        m_promoted = NotPromoted;
    }
    // The picture it was for is gone: no ending texts, only the window back
    // as it was.
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    m_view->show();
}

void PictureArea::showMessageAfterDecode(const QString& text) {
    if (isDecoding())
        m_messageAfterDecode = text;
    else
        m_status->showMessage(text);
}

void PictureArea::onDecodeFinished(const Picture& picture, const JpegResult& result,
                                   const QString& failure) {
    const QScopedValueRollback placing(m_placing, true);
    // Kept where a zoomed picture's part leaves room.
    if (!picture.region().isValid())
        m_backdrop = QImage();
    m_loader.picture() = picture;
    // Kept only under the area it was fitted for: a resize during the
    // decode moved the key on.
    if (result.ok && failure.isEmpty() &&
        (!picture.isFitted() || picture.fitArea() == m_shownKey.area))
        m_cache.insert(m_shownKey, picture);
    // The area may have changed size while the worker decoded.
    const bool refit = picture.isFitted() && !deviceArea().isEmpty();
    if (refit)
        m_loader.picture().setFitArea(deviceArea());
    updateSizes();
    if (m_pendingCentre)
        placeCentre(*m_pendingCentre);
    onDecodeProgress(ProgressStage::Ending, result.ok && failure.isEmpty() ? 100 : 0);
    if (!failure.isEmpty())
        emit decodeFailed(failure);
    else if (!result.ok && picture.isJpeg())
        emit decodeFailed(statusText::jpegError(result.messageCode));
    else if (!result.ok)
        // Other kinds fail as a whole, like a file that does not load.
        m_status->showMessage(statusText::cannotReadFile());
    if (refit)
        startDecodeIfNeeded();
    resumePrefetch();
    m_placing = false;
    ensureRegion();
}

void PictureArea::ensureRegion() {
    if (!m_zoom || m_placing || isDecoding())
        return;
    const Picture& picture = m_loader.picture();
    // Whole pictures (every kind but JPEG) have all their pixels already.
    if (!picture.region().isValid())
        return;
    const QRect shown = shownRegion();
    if (shown.isEmpty() || picture.shows(shown))
        return;
    if (m_regionDecoder->isBusy() && m_regionAsked.contains(shown))
        return;
    Picture wanted = picture;
    m_regionAsked = regionToDecode(shown, picture.size());
    wanted.setRegion(m_regionAsked);
    ++m_regionRequests;
    // The part decoded so far stays on screen until the new one arrives.
    m_regionDecoder->start(wanted);
}

void PictureArea::onRegionFinished(const Picture& picture) {
    // Of the picture shown: another load abandons the decode first. A part
    // that failed keeps the rows it made, so that it is not asked again.
    m_loader.picture() = picture;
    m_cache.insert(m_shownKey, picture);
    m_view->update();
    ensureRegion();
}

QRect PictureArea::shownRegion() const {
    const qreal toPixels = devicePixelRatioF() / (m_zoom ? zoomEnlargement(m_zoom) : 1);
    const QPoint topLeft = m_view->mapFrom(viewport(), QPoint(0, 0));
    const QRect pixels =
        QRectF(QPointF(topLeft) * toPixels, QSizeF(viewport()->size()) * toPixels).toAlignedRect();
    return pixels & QRect(QPoint(0, 0), m_loader.picture().size());
}

QSize PictureArea::deviceArea() const {
    // On a screen of more than one device pixel a point, a fitted picture
    // is decoded and reduced for the device pixels, as sharp as the screen
    // allows.
    const qreal ratio = devicePixelRatioF();
    return QSize(int(viewport()->width() * ratio), int(viewport()->height() * ratio));
}

void PictureArea::updateSizes() {
    // The picture's pixels are device pixels: at 100 % one picture pixel
    // takes one device pixel, so the view is smaller in points.
    const QSizeF device =
        QSizeF(m_loader.picture().size() * (m_zoom ? zoomEnlargement(m_zoom) : 1)) /
        devicePixelRatioF();
    const QSize size(int(std::ceil(device.width())), int(std::ceil(device.height())));
    m_view->resize(size);
    const bool fitted = m_loader.picture().isFitted();
    m_content->resize(fitted ? size : size + QSize(ScrollMargin, ScrollMargin));
    m_view->update();
}

void PictureArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Also the viewport's own resize, when the scroll bars come or go.
    if (m_zoom && m_centred && !m_placing)
        placeCentre(*m_centred);
    ensureRegion();
    Picture& picture = m_loader.picture();
    if (!picture.isFitted() || deviceArea().isEmpty())
        return;
    picture.setFitArea(deviceArea());
    m_shownKey.area = deviceArea();
    updateSizes();
    if (picture.needsDecoding() && !m_decoder->isBusy())
        startDecodeIfNeeded();
    else if (!isDecoding() && !m_loader.pictureFileName().isEmpty())
        // The fitted percentage changed with the area.
        showPictureText();
}

void PictureArea::onDecodeProgress(ProgressStage stage, int percent) {
    const QString& path = m_loader.pictureFileName();
    switch (stage) {
    case ProgressStage::Starting:
        m_view->hide();
        if (!m_cursorOverridden) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_cursorOverridden = true;
        }
        break;
    case ProgressStage::Running:
        m_status->showMessage(statusText::loadingPicture(QFileInfo(path).fileName(), percent));
        break;
    case ProgressStage::Ending: {
        // The cursor and the picture come back even when a text fails.
        auto restore = qScopeGuard([this] {
            if (m_cursorOverridden) {
                QApplication::restoreOverrideCursor();
                m_cursorOverridden = false;
            }
            m_view->show();
        });
        m_status->showMessage(std::exchange(m_messageAfterDecode, QString()));
        showPictureText();
        break;
    }
    }
}

void PictureArea::showPictureText() {
    const QString& path = m_loader.pictureFileName();
    qint64 size = 0;
    try {
        size = fileLength(path);
    } catch (const std::exception&) {
        // The file can no longer be opened: the size it had when loaded.
        size = m_loader.picture().encodedData().size();
    }
    const QString name = QFileInfo(path).fileName() + m_nameSuffix;
    QLocale grouped(QLocale::C); // "5,242,880" whatever the user's locale
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString sizeText = grouped.toString(qint64(size));
    const Picture& picture = m_loader.picture();
    QString text;
    if (m_zoom)
        text = statusText::pictureText(name, sizeText, zoomScaleName(m_zoom));
    else if (m_loader.settings().autoScale)
        text = statusText::pictureText(name, sizeText, scaleName(picture.jpegSettings().scale));
    else if (picture.isFitted())
        text = statusText::pictureText(name, sizeText, fitScaleName(picture.fitPercent()));
    else
        text = statusText::pictureText(name, sizeText);
    if (picture.fileKind() == PictureKind::Raw)
        text += QLatin1Char(' ') + statusText::rawPreview();
    m_status->setPanelText(StatusSink::Panel::Picture, text);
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
    const Picture& picture = m_loader.picture();
    const QSize full = picture.fullSize();
    if (picture.kind() == Picture::Kind::Bitmap || full.isEmpty())
        return 100;
    if (m_chosenSettings.fitsToWindow())
        return fitPercent(full, fittedSize(full, deviceArea()));
    quint8 scale = m_chosenSettings.scale;
    if (m_chosenSettings.autoScale)
        scale = m_zoom ? m_chosenSettings.scaleForSize(qint32(qMin<qint64>(
                             picture.encodedData().size(), std::numeric_limits<qint32>::max())))
                       : picture.jpegSettings().scale;
    return 100 >> qMin<int>(scale, MaxJpegScale);
}

QPointF PictureArea::relativeCentre() const {
    const QSize view = m_view->size();
    if (view.isEmpty())
        return QPointF(0.5, 0.5);
    const QPoint centre = m_view->mapFrom(viewport(), viewport()->rect().center());
    return QPointF(qBound(0.0, double(centre.x()) / view.width(), 1.0),
                   qBound(0.0, double(centre.y()) / view.height(), 1.0));
}

QPointF PictureArea::picturePointAt(const QPoint& viewportPoint) const {
    const QSize full = m_loader.picture().fullSize();
    const QSize view = m_view->size();
    if (full.isEmpty() || view.isEmpty())
        return QPointF();
    const QPoint p = m_view->mapFrom(viewport(), viewportPoint);
    return QPointF(double(p.x()) * full.width() / view.width(),
                   double(p.y()) * full.height() / view.height());
}

void PictureArea::zoomTo(int zoom, const QPointF& picturePoint, const QPoint& viewportPoint) {
    const bool wasOn = m_zoom != 0;
    const QPointF centre = centreAfterZoom(zoom, picturePoint, viewportPoint);
    m_zoom = zoom;
    if (!m_loader.pictureFileName().isEmpty() && m_loader.picture().kind() != Picture::Kind::None) {
        // The whole picture as shown so far stands in for the new scale.
        const QImage shown =
            m_loader.picture().region().isValid() ? m_backdrop : m_loader.picture().image();
        {
            const QScopedValueRollback placing(m_placing, true);
            loadShown(m_loader.pictureFileName(),
                      m_zoom ? zoomedSettings(m_chosenSettings) : m_chosenSettings,
                      focusAt(centre));
            if (!shown.isNull() && (isDecoding() || m_loader.picture().region().isValid())) {
                // Shown enlarged (or reduced) while the new scale decodes, in
                // place of an empty area.
                m_backdrop = shown;
                m_view->show();
                m_view->update();
            }
            const QSize full = m_loader.picture().fullSize();
            const QSize view = m_view->size();
            if (!full.isEmpty() && !m_loader.picture().isFitted())
                bringUnder(QPointF(picturePoint.x() * view.width() / full.width(),
                                   picturePoint.y() * view.height() / full.height()),
                           viewportPoint);
        }
        ensureRegion();
    }
    if (wasOn != (m_zoom != 0))
        emit actualPixelsChanged(m_zoom != 0);
}

std::optional<RegionFocus> PictureArea::focusAt(const QPointF& relativeCentre) const {
    if (!m_zoom)
        return std::nullopt;
    const QSize area = deviceArea();
    const int enlargement = zoomEnlargement(m_zoom);
    return RegionFocus{relativeCentre, QSize((area.width() + enlargement - 1) / enlargement,
                                             (area.height() + enlargement - 1) / enlargement)};
}

QPointF PictureArea::centreAfterZoom(int zoom, const QPointF& picturePoint,
                                     const QPoint& viewportPoint) const {
    const QSize full = m_loader.picture().fullSize();
    if (full.isEmpty() || !zoom)
        return QPointF(0.5, 0.5);
    // Full-size picture pixels a point of the viewport spans at zoom.
    const qreal perPoint = devicePixelRatioF() * 100.0 / zoom;
    const QPointF offset = QPointF(viewport()->rect().center() - viewportPoint) * perPoint;
    const QPointF at = picturePoint + offset;
    return QPointF(qBound(0.0, at.x() / full.width(), 1.0),
                   qBound(0.0, at.y() / full.height(), 1.0));
}

QPointF PictureArea::currentCentre() const {
    return m_pendingCentre.value_or(relativeCentre());
}

void PictureArea::placeCentre(const QPointF& relativeCentre) {
    const QSize view = m_view->size();
    if (view.isEmpty()) {
        // Not arrived yet (its prefetch still decodes): placed when it does.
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
    // Measured from where the view is now, whatever the alignment and the
    // scroll bars that just came or went did to it.
    const QPoint now = m_view->mapFrom(viewport(), viewportPoint);
    scrollTo(horizontalPosition() + int(std::lround(viewPoint.x())) - now.x(),
             verticalPosition() + int(std::lround(viewPoint.y())) - now.y());
}

void PictureArea::toggleActualPixels() {
    if (m_zoom) {
        zoomTo(0, QPointF(), QPoint());
        return;
    }
    const QSize full = m_loader.picture().fullSize();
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
}

void PictureArea::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0)
        return QScrollArea::wheelEvent(event);
    const int next = nextZoom(m_zoom, chosenPercent(), event->angleDelta().y() > 0);
    if (next != m_zoom) {
        const QPoint at = event->position().toPoint();
        zoomTo(next, picturePointAt(at), at);
    }
    event->accept();
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QScrollArea::mousePressEvent(event);
    m_dragging = true;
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
}

void PictureArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QScrollArea::mouseReleaseEvent(event);
}

} // namespace velkar
