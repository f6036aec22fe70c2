#pragma once

// Where the picture area's pictures come from: the shown picture read and
// decoded on a worker, the next pictures decoded ahead (prefetch), the
// pictures decoded before kept in a cache, and a prefetch the user caught up
// with taken over as the shown picture's decode instead of starting it
// again. Nothing here touches the disk on the thread that owns the source
// (the window thread): every file is stat'ed, read and decoded on workers,
// through PictureFileReader. The newest request wins: an answer to a request
// nobody waits for any more is never reported.
//
// The shown picture and its prefetches are asked for with the picture's
// settings and the area (in device pixels) a fitted picture fills; a zoomed
// JPEG picture with the focus whose part alone is decoded.

#include "images/BackgroundDecoder.h"
#include "images/PictureCache.h"
#include "images/PictureFit.h"
#include "images/PictureSettings.h"
#include "util/Clock.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velkar {

class PictureSource : public QObject {
    Q_OBJECT
public:
    // clock times the progress reports and must outlive the source.
    explicit PictureSource(const Clock& clock, QObject* parent = nullptr);
    // Abandons every request and waits for the workers to stop.
    ~PictureSource() override;

    // Asks for the picture of path and abandons the request before. A
    // picture kept in the cache under the file's present state is answered
    // without a read or a decode (a worker only checks the file's size and
    // time); one that a prefetch is decoding is answered by that prefetch;
    // any other is read and decoded, and loading() says so at once.
    void request(const QString& path, const PictureSettings& settings, const QSize& area,
                 const std::optional<RegionFocus>& focus = std::nullopt);
    // Decodes picture, the shown one after its fit area changed, as the
    // answer to the newest request.
    void decode(const Picture& picture);
    // The fit area the shown picture is wanted for changed (a resize): a
    // decode for the old one is not kept under the new.
    void setShownArea(const QSize& area);
    // Abandons the shown picture's request and its part's decode.
    void abandon();
    // The answer to the newest request (or decode) has not come yet.
    bool isLoading() const;

    // For a zoomed JPEG picture, whose decoded part may not hold shown (in
    // its pixels at its scale): asks for the part around shown, unless the
    // part asked for last, still decoding, holds it.
    void ensureRegion(const Picture& picture, const QRect& shown);
    bool isFetchingRegion() const { return m_regionDecoder->isBusy(); }
    int regionRequests() const { return m_regionRequests; }

    // Decodes the pictures of paths, in that order, once the shown picture
    // is answered; replaces the paths asked for before.
    void prefetch(const QStringList& paths, const PictureSettings& settings, const QSize& area,
                  const std::optional<RegionFocus>& focus);
    void setPrefetchEnabled(bool enabled);
    bool isPrefetchEnabled() const { return m_prefetchEnabled; }
    // Forgets every picture kept and every prefetch.
    void dropCache();
    // Keeps at most maxPictures pictures from now on (forgetting those kept):
    // for an area that shows one picture among several.
    void setCacheSize(int maxPictures) { m_cache = PictureCache(maxPictures); }
    // A picture of path is kept for settings and area, decoded from the file
    // as it was then.
    bool isCached(const QString& path, const PictureSettings& settings, const QSize& area) const;
    bool isPrefetching() const;
    int runningPrefetches() const;
    // How many requests were answered from the cache.
    int cacheHits() const { return m_cacheHits; }

signals:
    // The shown picture is read and decoded: nothing to show until ready().
    void loading();
    // The percentage of that decode, for one that runs longer than a moment.
    void progressed(int percent);
    // The answer to the newest request or decode; outcome.known when it came
    // from the cache.
    void ready(const velkar::DecodeOutcome& outcome);
    // The embedded thumbnail of the shown picture, while it decodes.
    void previewReady(const QImage& thumbnail);
    // A part of the shown zoomed picture asked for by ensureRegion.
    void regionReady(const velkar::Picture& picture);

private:
    struct Prefetch {
        std::unique_ptr<BackgroundDecoder> decoder;
        PictureKey key; // of the picture it decodes, its file's state unknown
    };

    void startShown(const QList<PictureKey>& known);
    void onShownFinished(const DecodeOutcome& outcome);
    void onPrefetchFinished(int worker, const DecodeOutcome& outcome);
    // Keeps an answer for the shown picture and reports it.
    void answer(const DecodeOutcome& outcome);
    void resumePrefetch();
    void abandonPrefetches();
    bool isBeingPrefetched(const PictureKey& key) const;
    bool isPrefetchingOnEveryCore() const;
    // The keys of the pictures kept for key's picture, whatever the state of
    // its file then; with focus, only those whose part shows it.
    QList<PictureKey> keptFor(const PictureKey& key,
                              const std::optional<RegionFocus>& focus = std::nullopt) const;

    std::unique_ptr<BackgroundDecoder> m_decoder;
    std::unique_ptr<BackgroundDecoder> m_regionDecoder;
    std::vector<Prefetch> m_prefetches;
    PictureCache m_cache;
    // The shown picture's key; its file's state once the answer came.
    PictureKey m_shownKey;
    std::optional<RegionFocus> m_shownFocus;
    // The newest request decodes a picture it was given, of the shown file.
    bool m_decodingGiven = false;
    QRect m_regionAsked;
    int m_regionRequests = 0;
    QStringList m_prefetchQueue;
    PictureSettings m_prefetchSettings;
    QSize m_prefetchArea;
    std::optional<RegionFocus> m_prefetchFocus;
    bool m_prefetchEnabled = true;
    // The prefetch worker decoding the shown picture, or NotPromoted.
    static constexpr int NotPromoted = -1;
    int m_promoted = NotPromoted;
    int m_cacheHits = 0;
};

} // namespace velkar
