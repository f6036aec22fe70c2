#pragma once

// The picture area of the main window: a scroll area with the view that
// draws the picture. At a fixed or automatic scale the picture sits at the
// top-left corner at its own size, never stretched or centred, with scroll
// bars when it comes within 2 pixels of the visible area's edge; an arrow
// click scrolls 50 pixels. In fit mode it is reduced to fit the visible
// area, centred, without scroll bars, and fitted again when the area
// changes size.
//
// A JPEG picture is decoded on a worker thread as soon as loadPicture
// brings it, with that call's settings; the window keeps painting and
// taking keys meanwhile. While it decodes, the picture is hidden, the
// application shows the busy cursor, the message panel shows the percentage
// (only for decodings that run longer than half a second); when it is shown
// the message panel is emptied, the picture panel shows "name (size byte)"
// (with the automatic scale also "[scale name]", in fit mode "[Fit n%]"),
// the cursor is restored and the picture shown again. A new loadPicture
// abandons a decode still running; its picture is never shown. Bitmaps make
// no such reports.
//
// Public API, for the sorting console and the main window:
//  - loadPicture(path, settings): loads and shows a file; a failed load shows
//    a blank picture and "ﾌｧｲﾙが読み込めませんでした" in the message panel.
//    Scrolls back to the top-left corner. With the automatic scale, a file
//    whose size cannot be read throws IOError and changes nothing shown.
//  - clearPicture(): shows nothing, as at start.
//  - decodeFailed(text): emitted when a JPEG picture that failed to decode
//    is shown, with the text "JPEG ｴﾗｰ #n" for the error report. A picture
//    of another kind that fails to decode is shown blank with the failed
//    load's text.
//  - zoom: the picture at a percentage of its full size (25, 50, 100 or
//    200) in place of the chosen scale, kept from picture to picture at the
//    same relative point until it is turned off. Ctrl+1 (toggleActualPixels)
//    switches between the chosen scale and 100 % at the picture's centre, a
//    double-click at the point clicked, Ctrl+wheel steps through the zooms
//    around the pointer. A zoomed JPEG picture decodes only the part the
//    area shows and a margin around it (regionToDecode), asks for another
//    part when a scroll or a drag goes past it, and has the next pictures'
//    same parts prefetched; until a part arrives the picture shown before
//    (the fitted one) stands in for it, stretched. The left button drags a picture larger than the
//    area. The area never takes the keyboard focus, so that the sorting
//    console keeps its keys after a click on the picture.
//  - scrolling: positions, ranges (content extent = largest position +
//    client size) and client sizes, and scrollTo(), which keeps each
//    position within 0 .. range - client size.

#include "images/BackgroundDecoder.h"
#include "images/JpegProgress.h"
#include "images/PictureCache.h"
#include "images/PictureLoader.h"
#include "images/PictureSettings.h"

#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace velkar {

class StatusSink;

class PictureArea : public QScrollArea {
    Q_OBJECT
public:
    // status receives the panel texts and must outlive the area. clock times
    // the progress reports; null means a steady clock of the area's own.
    explicit PictureArea(StatusSink* status, QWidget* parent = nullptr,
                         const Clock* clock = nullptr);
    ~PictureArea() override;

    void loadPicture(const QString& path, const PictureSettings& settings);
    // What the status panel puts behind the name of the picture loaded next,
    // for the files that travel with it (" (+CR3)"); empty for none.
    void setNameSuffix(const QString& suffix) { m_nameSuffix = suffix; }
    void clearPicture();
    // Shows text in the message panel, after the decoding of the shown
    // picture when one runs: the end of a decoding empties the panel.
    void showMessageAfterDecode(const QString& text);
    // The text that waits for the decoding to end; empty when none waits.
    QString messageAfterDecode() const { return m_messageAfterDecode; }

    // The path most recently handed to loadPicture, also when it failed.
    QString pictureFileName() const { return m_loader.pictureFileName(); }
    const Picture& picture() const { return m_loader.picture(); }
    // The shown picture is being decoded on the worker.
    bool isDecoding() const;

    // Decodes the pictures of paths, in that order, in the background with
    // settings and the area's present size, once the shown picture is
    // decoded, so that loading one of them later shows it at once. Replaces
    // the paths asked for before.
    void prefetch(const QStringList& paths, const PictureSettings& settings);
    void setPrefetchEnabled(bool enabled);
    // Forgets every decoded picture kept (a new file list, moved files).
    void dropCache();
    // Whether the picture of path is kept decoded for settings and the
    // area's present size, as the file is on disk now.
    bool isCached(const QString& path, const PictureSettings& settings) const;
    bool isPrefetching() const;
    // How many prefetch decodes run now.
    int runningPrefetches() const;
    // How many loadPicture calls were answered from the cache.
    int cacheHits() const { return m_cacheHits; }
    // How many times a scroll, a drag or a resize went past the part of the
    // zoomed picture decoded and asked for another.
    int regionRequests() const { return m_regionRequests; }
    // Such a part is being decoded.
    bool isFetchingRegion() const { return m_regionDecoder->isBusy(); }
    // The part of the picture (in its pixels at its decoded scale) that the
    // area shows.
    QRect shownRegion() const;
    // The view: the widget that draws the picture.
    QWidget* pictureView() const;

    int horizontalPosition() const;
    int verticalPosition() const;
    int horizontalRange() const;
    int verticalRange() const;
    int clientWidth() const;
    int clientHeight() const;
    void scrollTo(int x, int y);

    // The zoom in force, a percentage of the full size, or 0 for the chosen
    // scale.
    int zoom() const { return m_zoom; }
    // Between the chosen scale and 100 %, centred on the picture's centre.
    void toggleActualPixels();
    // Shows the picture at zoom (0: the chosen scale) with the point of the
    // full-size picture picturePoint under viewportPoint, as far as the
    // scroll ranges allow.
    void zoomTo(int zoom, const QPointF& picturePoint, const QPoint& viewportPoint);
    // The point of the full-size picture under a point of the viewport.
    QPointF picturePointAt(const QPoint& viewportPoint) const;

signals:
    void decodeFailed(const QString& message);
    // The zoom was turned on or off.
    void actualPixelsChanged(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class View;

    void loadShown(const QString& path, const PictureSettings& settings,
                   const std::optional<RegionFocus>& focus = std::nullopt);
    // Where a zoomed area looking at relativeCentre of the picture looks;
    // none unless zoomed.
    std::optional<RegionFocus> focusAt(const QPointF& relativeCentre) const;
    // The picture point the area's centre comes to, relative to the
    // picture's size, once zoomTo(zoom, picturePoint, viewportPoint) has
    // placed the picture.
    QPointF centreAfterZoom(int zoom, const QPointF& picturePoint,
                            const QPoint& viewportPoint) const;
    // The relative centre, or the one waiting for the picture to arrive.
    QPointF currentCentre() const;
    // Brings relativeCentre of the picture under the area's centre, or keeps
    // it for when the picture arrives.
    void placeCentre(const QPointF& relativeCentre);
    // Asks for the part the area shows when the decoded part does not hold it.
    void ensureRegion();
    void onRegionFinished(const Picture& picture);
    PictureSettings zoomedSettings(const PictureSettings& chosen) const;
    // The percentage the chosen scale shows the picture at.
    int chosenPercent() const;
    // The picture point at the viewport's centre, as a fraction of the
    // picture's size.
    QPointF relativeCentre() const;
    void showPictureText();
    // The visible area in device pixels, which a fitted picture fills.
    QSize deviceArea() const;
    // Scrolls the point viewPoint of the view under viewportPoint, as far
    // as the scroll ranges allow.
    void bringUnder(const QPointF& viewPoint, const QPoint& viewportPoint);

    void startDecodeIfNeeded();
    void abandonDecode();
    void resumePrefetch();
    void onPrefetchFinished(int worker, const Picture& picture, const JpegResult& result,
                            const QString& failure);
    void abandonPrefetches();
    bool isBeingPrefetched(const PictureKey& key) const;
    // Whether a prefetch decodes a picture that decodes on every core by
    // itself.
    bool isPrefetchingOnEveryCore() const;
    void onDecodeFinished(const Picture& picture, const JpegResult& result, const QString& failure);
    void onDecodeProgress(ProgressStage stage, int percent);
    void updateSizes();

    StatusSink* m_status;
    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_ownClockOrGiven;
    std::unique_ptr<BackgroundDecoder> m_decoder;
    // Decodes the parts of the shown zoomed picture that scrolls come to,
    // beside the prefetches.
    std::unique_ptr<BackgroundDecoder> m_regionDecoder;
    QRect m_regionAsked;
    QTimer m_regionCheck;
    int m_regionRequests = 0;
    std::optional<RegionFocus> m_prefetchFocus;
    std::optional<QPointF> m_pendingCentre;
    std::optional<QPointF> m_centred;
    // A picture is being placed: its scroll positions are not yet final.
    bool m_placing = false;
    struct Prefetch {
        std::unique_ptr<BackgroundDecoder> decoder;
        PictureKey key; // of the picture it decodes
    };
    std::vector<Prefetch> m_prefetches;
    PictureCache m_cache;
    PictureKey m_shownKey;
    QStringList m_prefetchQueue;
    PictureSettings m_prefetchSettings;
    bool m_prefetchEnabled = true;
    // The prefetch worker decoding the shown picture, which the user waits
    // for, or NotPromoted.
    static constexpr int NotPromoted = -1;
    int m_promoted = NotPromoted;
    int m_cacheHits = 0;
    PictureLoader m_loader;
    QWidget* m_content;
    View* m_view;
    bool m_cursorOverridden = false;
    QString m_messageAfterDecode;
    QString m_nameSuffix;
    // The settings the user chose, which the zoom stands in for while on.
    PictureSettings m_chosenSettings;
    int m_zoom = 0;
    // Where a drag with the left button started, and the scroll positions then.
    QPoint m_dragStart;
    QPoint m_dragScroll;
    bool m_dragging = false;
    // The whole picture as shown before a zoom, drawn stretched where the
    // zoomed picture has no pixels yet.
    QImage m_backdrop;
};

} // namespace velkar
