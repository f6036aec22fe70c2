#include "images/PictureSource.h"

#include <QThread>

namespace velkar {

PictureSource::PictureSource(const Clock& clock, QObject* parent)
    : QObject(parent), m_decoder(std::make_unique<BackgroundDecoder>(clock)),
      m_regionDecoder(std::make_unique<BackgroundDecoder>(clock)) {
    // Every report comes from the owner's event loop, for the newest request
    // only.
    connect(m_decoder.get(), &BackgroundDecoder::progressed, this,
            [this](quint64, int percent) { emit progressed(percent); });
    m_decoder->setMakesPreviews(true);
    connect(m_decoder.get(), &BackgroundDecoder::previewReady, this,
            [this](quint64, const QImage& thumbnail) { emit previewReady(thumbnail); });
    connect(m_decoder.get(), &BackgroundDecoder::finished, this,
            [this](quint64, const DecodeOutcome& outcome) { onShownFinished(outcome); });
    connect(m_regionDecoder.get(), &BackgroundDecoder::finished, this,
            [this](quint64, const DecodeOutcome& outcome) {
                // A part that failed keeps the rows it made, so that it is
                // not asked again.
                m_cache.insert(m_shownKey, outcome.picture);
                emit regionReady(outcome.picture);
            });
    // One prefetch worker per core beside the shown picture's, at most two:
    // when the user is ahead of a slow picture, the two next decode side by
    // side.
    const int workers = qBound(1, QThread::idealThreadCount(), 2);
    for (int i = 0; i < workers; ++i) {
        Prefetch& p = m_prefetches.emplace_back();
        // The same clock: a prefetch whose picture the user came to wait for
        // reports its percentage like the shown one's decode.
        p.decoder = std::make_unique<BackgroundDecoder>(clock);
        connect(p.decoder.get(), &BackgroundDecoder::progressed, this,
                [this, i](quint64, int percent) {
                    if (m_promoted == i)
                        emit progressed(percent);
                });
        connect(
            p.decoder.get(), &BackgroundDecoder::finished, this,
            [this, i](quint64, const DecodeOutcome& outcome) { onPrefetchFinished(i, outcome); });
    }
}

PictureSource::~PictureSource() {
    // Each waits for its worker, which may still be reading the clock.
    m_prefetches.clear();
    m_regionDecoder.reset();
    m_decoder.reset();
}

void PictureSource::request(const QString& path, const PictureSettings& settings, const QSize& area,
                            const std::optional<RegionFocus>& focus) {
    abandon();
    m_shownKey = PictureKey::of(path, PictureStamp(), settings, area);
    m_shownFocus = focus;
    for (int i = 0; i < int(m_prefetches.size()); ++i) {
        const Prefetch& p = m_prefetches[i];
        if (!p.decoder->isBusy() || !p.key.samePictureAs(m_shownKey))
            continue;
        // Already being decoded ahead: wait for that decode rather than
        // start it over.
        m_promoted = i;
        emit loading();
        return;
    }
    startShown(keptFor(m_shownKey, focus));
}

void PictureSource::startShown(const QList<PictureKey>& known) {
    m_decodingGiven = false;
    m_decoder->startFile(m_shownKey.path, m_shownKey.settings, m_shownKey.area, m_shownFocus,
                         known);
    if (!known.isEmpty())
        return; // most likely kept: the worker only checks that the file is unchanged
    // The picture the user waits for has the cores to itself.
    if (Picture::decodesOnDemand(m_shownKey.path))
        abandonPrefetches();
    emit loading();
}

void PictureSource::decode(const Picture& picture) {
    m_decodingGiven = true;
    m_decoder->start(picture);
    emit loading();
}

void PictureSource::setShownArea(const QSize& area) {
    if (m_shownKey.settings.fitsToWindow())
        m_shownKey.area = area;
}

void PictureSource::abandon() {
    m_regionDecoder->abandon();
    m_decoder->abandon();
    if (m_promoted != NotPromoted) {
        m_prefetches[m_promoted].decoder->abandon();
        m_promoted = NotPromoted;
    }
}

bool PictureSource::isLoading() const {
    return m_decoder->isBusy() || m_promoted != NotPromoted;
}

void PictureSource::onShownFinished(const DecodeOutcome& outcome) {
    if (outcome.known) {
        const PictureKey key =
            PictureKey::of(m_shownKey.path, outcome.stamp, m_shownKey.settings, m_shownKey.area);
        const Picture* kept = m_cache.find(key);
        if (!kept) {
            // Left the cache while the file was checked: read after all.
            startShown({});
            return;
        }
        ++m_cacheHits;
        m_shownKey = key;
        DecodeOutcome hit = outcome;
        hit.picture = *kept;
        emit ready(hit);
        resumePrefetch();
        return;
    }
    if (!m_decodingGiven) {
        m_shownKey.fileSize = outcome.stamp.size;
        m_shownKey.modifiedMs = outcome.stamp.exists() ? outcome.stamp.modifiedMs : 0;
    }
    answer(outcome);
}

void PictureSource::answer(const DecodeOutcome& outcome) {
    const Picture& picture = outcome.picture;
    // Kept only under the area it was fitted for: a resize during the decode
    // moved the key on.
    if (outcome.succeeded() && (!picture.isFitted() || picture.fitArea() == m_shownKey.area))
        m_cache.insert(m_shownKey, picture);
    emit ready(outcome);
    resumePrefetch();
}

void PictureSource::ensureRegion(const Picture& picture, const QRect& shown) {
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

void PictureSource::prefetch(const QStringList& paths, const PictureSettings& settings,
                             const QSize& area, const std::optional<RegionFocus>& focus) {
    m_prefetchQueue = m_prefetchEnabled ? paths : QStringList();
    m_prefetchSettings = settings;
    m_prefetchArea = area;
    m_prefetchFocus = focus;
    for (int i = 0; i < int(m_prefetches.size()); ++i) {
        Prefetch& p = m_prefetches[i];
        if (p.decoder->isBusy() && m_promoted != i && !m_prefetchQueue.contains(p.key.path))
            p.decoder->abandon();
    }
    resumePrefetch();
}

void PictureSource::setPrefetchEnabled(bool enabled) {
    m_prefetchEnabled = enabled;
    if (!enabled) {
        m_prefetchQueue.clear();
        abandonPrefetches();
    }
}

void PictureSource::dropCache() {
    abandonPrefetches();
    m_prefetchQueue.clear();
    m_cache.clear();
}

bool PictureSource::isCached(const QString& path, const PictureSettings& settings,
                             const QSize& area) const {
    return !keptFor(PictureKey::of(path, PictureStamp(), settings, area)).isEmpty();
}

QList<PictureKey> PictureSource::keptFor(const PictureKey& key,
                                         const std::optional<RegionFocus>& focus) const {
    QList<PictureKey> kept;
    for (const PictureKey& k : m_cache.keys()) {
        if (!k.samePictureAs(key))
            continue;
        // A part decoded before for another place is decoded anew.
        if (focus) {
            const Picture* picture = m_cache.peek(k);
            if (!picture || !picture->shows(visibleRegion(picture->size(), *focus)))
                continue;
        }
        kept.append(k);
    }
    return kept;
}

bool PictureSource::isPrefetching() const {
    return runningPrefetches() > 0 || !m_prefetchQueue.isEmpty();
}

int PictureSource::runningPrefetches() const {
    int running = 0;
    for (const Prefetch& p : m_prefetches)
        running += p.decoder->isBusy() ? 1 : 0;
    return running;
}

void PictureSource::abandonPrefetches() {
    // Not the one whose picture the user waits for.
    for (int i = 0; i < int(m_prefetches.size()); ++i)
        if (m_promoted != i)
            m_prefetches[i].decoder->abandon();
}

void PictureSource::resumePrefetch() {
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
            const PictureKey key =
                PictureKey::of(path, PictureStamp(), m_prefetchSettings, m_prefetchArea);
            if (isBeingPrefetched(key))
                continue;
            idle.key = key;
            // A picture kept already is only checked on the worker: the file
            // may have changed since.
            idle.decoder->startFile(path, m_prefetchSettings, m_prefetchArea, m_prefetchFocus,
                                    keptFor(key));
            break;
        }
    }
}

bool PictureSource::isPrefetchingOnEveryCore() const {
    for (const Prefetch& p : m_prefetches)
        if (p.decoder->isBusy() && Picture::decodesOnEveryCore(p.key.path))
            return true;
    return false;
}

bool PictureSource::isBeingPrefetched(const PictureKey& key) const {
    for (const Prefetch& p : m_prefetches)
        if (p.decoder->isBusy() && p.key.samePictureAs(key))
            return true;
    return false;
}

void PictureSource::onPrefetchFinished(int worker, const DecodeOutcome& outcome) {
    const PictureKey& asked = m_prefetches[worker].key;
    const PictureKey key = PictureKey::of(asked.path, outcome.stamp, asked.settings, asked.area);
    if (m_promoted == worker) {
        m_promoted = NotPromoted;
        m_shownKey = key;
        if (outcome.known) {
            // It found the picture kept: answered from the cache.
            startShown(keptFor(key, m_shownFocus));
            return;
        }
        answer(outcome);
        return;
    }
    const Picture& picture = outcome.picture;
    if (outcome.succeeded() &&
        (picture.isJpeg() || picture.kind() == Picture::Kind::Encoded || picture.isVideo()))
        m_cache.insert(key, picture);
    resumePrefetch();
}

} // namespace velkar
