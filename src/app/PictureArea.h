#pragma once

// The picture area of the main window: a scroll area with the view that
// draws the picture. At a fixed or automatic scale the picture sits at the
// top-left corner at its own size, never stretched or centred, with scroll
// bars when it comes within 2 pixels of the visible area's edge; an arrow
// click scrolls 50 pixels. In fit mode it is reduced to fit the visible
// area, centred, without scroll bars, and fitted again when the area
// changes size.
//
// Every picture is read and decoded on a worker (PictureSource) as soon as
// loadPicture asks for it, with that call's settings; the window never
// touches the file and keeps painting and taking keys meanwhile, however
// long the disk takes. While it is read and decoded, the picture view is
// hidden and a stand-in shows the picture before in its place; after a frame
// that picture dims, or the file's embedded thumbnail shows enlarged, with a
// loading mark (PictureAreaStandIn). The picture panel names the file from
// the start, the application shows the busy cursor, the message panel shows
// the percentage (only for decodings that run longer than half a second);
// when it is shown
// the message panel is emptied, the picture panel shows "name (size byte)"
// (with the automatic scale also "[scale name]", in fit mode "[Fit n%]"),
// the cursor is restored and the picture shown again. A new loadPicture
// abandons a decode still running; its picture is never shown. Bitmaps make
// no such reports: the picture shown before stays until the bitmap comes. A
// picture kept decoded (the cache) comes without them too, once a worker
// has checked that its file did not change.
//
// Public API, for the sorting console and the main window:
//  - loadPicture(path, settings): loads and shows a file; a failed load shows
//    a blank picture and "ﾌｧｲﾙが読み込めませんでした" in the message panel.
//    Scrolls back to the top-left corner. The size in the picture panel is
//    the file's when the worker read it.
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

#include "app/PictureCanvas.h"
#include "app/ShootingInfoText.h"
#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "images/PictureSettings.h"
#include "images/PictureSource.h"
#include "images/PictureViewState.h"

#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <memory>
#include <optional>

class QAction;

namespace velkar {

class JobModel;
class PictureAreaConfirmation;
class PictureAreaShootingInfo;
class PictureAreaHint;
class PictureAreaStandIn;
class PictureAreaVideoMark;

class PictureArea : public QScrollArea {
    Q_OBJECT
public:
    // clock times the progress reports; null means a steady clock of the
    // area's own.
    explicit PictureArea(QWidget* parent = nullptr, const Clock* clock = nullptr);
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
    QString pictureFileName() const { return m_requestedPath; }
    // The picture shown (until a new one arrives, the one shown before).
    const Picture& picture() const { return m_shown.picture(); }
    // The shown picture is being read or decoded on a worker.
    bool isDecoding() const { return m_source.isLoading(); }

    // Decodes the pictures of paths, in that order, in the background with
    // settings and the area's present size, once the shown picture is
    // decoded, so that loading one of them later shows it at once. Replaces
    // the paths asked for before.
    void prefetch(const QStringList& paths, const PictureSettings& settings);
    void setPrefetchEnabled(bool enabled) { m_source.setPrefetchEnabled(enabled); }
    // Forgets every decoded picture kept (a new file list, moved files).
    void dropCache() { m_source.dropCache(); }
    // Keeps at most maxPictures decoded pictures (the single view keeps the
    // one before and two ahead; a pane among several, fewer).
    void setCacheSize(int maxPictures) { m_source.setCacheSize(maxPictures); }
    // Whether a picture of path is kept decoded for settings and the area's
    // present size (decoded from the file as it was then).
    bool isCached(const QString& path, const PictureSettings& settings) const;
    bool isPrefetching() const { return m_source.isPrefetching(); }
    // How many prefetch decodes run now.
    int runningPrefetches() const { return m_source.runningPrefetches(); }
    // How many loadPicture calls were answered from the cache.
    int cacheHits() const { return m_source.cacheHits(); }
    // How many times a scroll, a drag or a resize went past the part of the
    // zoomed picture decoded and asked for another.
    int regionRequests() const { return m_source.regionRequests(); }
    // Such a part is being decoded.
    bool isFetchingRegion() const { return m_source.isFetchingRegion(); }
    // The part of the picture (in its pixels at its decoded scale) that the
    // area shows.
    QRect shownRegion() const { return viewState().shownRegion(); }
    // The view: the widget that draws the picture.
    QWidget* pictureView() const;

    // Shows text over the picture for a moment: what a key just did. The
    // keys stay where they are.
    void showConfirmation(const QString& text);
    // The shooting information over the picture's corner, shown until
    // replaced; no rows hide it.
    void setShootingInfo(const QList<ShootingInfoRow>& rows);
    // The rows shown; none while hidden.
    QList<ShootingInfoRow> shootingInfo() const;
    // The mark over a video's poster is shown, and the length it gives.
    bool isVideoMarked() const;
    QString videoMarkText() const;
    // What giving destination destIndex of job to a file says ("→ 花
    // (flowers)"; the trash and the cancel entry their own texts).
    static QString confirmationText(const JobModel& job, int destIndex);
    // The note shown now; empty when none is.
    QString confirmation() const;

    // The first-start hint, shown while the area has nothing to show (at
    // start, and when the job is emptied), names command as the way to open
    // pictures, with its shortcut as the command has it then.
    void setOpenAction(QAction* command);
    bool isHintShown() const;
    QString hintText() const;

    // While a picture is read and decoded: the stand-in shown in its place
    // (the picture before, then that picture dimmed or the file's embedded
    // thumbnail with a loading mark).
    bool isWaitingMarked() const;
    // The embedded thumbnail the stand-in shows; null when none.
    QImage standInThumbnail() const;

    int horizontalPosition() const;
    int verticalPosition() const;
    int horizontalRange() const;
    int verticalRange() const;
    int clientWidth() const;
    int clientHeight() const;
    void scrollTo(int x, int y);

    // The scale of the settings the shown picture was asked for with (the
    // zoom aside).
    quint8 chosenScale() const { return m_chosenSettings.scale; }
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
    QPointF picturePointAt(const QPoint& viewportPoint) const {
        return viewState().picturePointAt(viewportPoint);
    }
    // Scrolls, at the zoom in force, so that the point of the full-size
    // picture picturePoint comes under viewportPoint, as far as the scroll
    // ranges allow. Nothing is read again: the part shown is asked for only
    // when the decoded part does not hold it.
    void showPointAt(const QPointF& picturePoint, const QPoint& viewportPoint);
    // The full size of the shown picture (while a zoom's picture is read,
    // the size it will have); empty when none is shown.
    QSize fullPictureSize() const { return fullSize(); }

signals:
    // The texts of the status bar's message panel and picture panel: what
    // is loading or could not be read, and the picture's name, size and
    // scale. The window shows them where it likes.
    void messageChanged(const QString& text);
    void pictureTextChanged(const QString& text);
    void decodeFailed(const QString& message);
    // The zoom was turned on or off.
    void actualPixelsChanged(bool on);
    // The hint's button: the user wants to add destinations.
    void destinationsRequested();
    // The user zoomed (a double-click, Ctrl+wheel) or dragged the picture,
    // with the pointer at viewportPoint; alone when Shift was held at the
    // start of the drag, to move this picture only. The area has moved
    // already; areas shown side by side follow it.
    void movedByUser(const QPoint& viewportPoint, bool alone);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Where the area looks now, from its scroll bars and the picture shown.
    PictureViewState viewState() const;
    // The shown picture's size at its scale and at 100 %; while a zoom's
    // picture is read, the sizes it will have.
    QSize pictureSize() const;
    QSize fullSize() const;
    // The size the shown picture takes under settings (known from the one
    // shown at another scale).
    QSize sizeUnder(const PictureSettings& settings) const;
    void loadShown(const QString& path, const PictureSettings& settings,
                   const std::optional<RegionFocus>& focus = std::nullopt);
    void onLoading();
    void onReady(const DecodeOutcome& outcome);
    // The relative centre, or the one waiting for the picture to arrive.
    QPointF currentCentre() const;
    // Brings relativeCentre of the picture under the area's centre, or keeps
    // it for when the picture arrives.
    void placeCentre(const QPointF& relativeCentre);
    // Asks for the part the area shows when the decoded part does not hold it.
    void ensureRegion();
    PictureSettings zoomedSettings(const PictureSettings& chosen) const;
    // The percentage the chosen scale shows the picture at.
    int chosenPercent() const;
    void showPictureText();
    // The visible area in device pixels, which a fitted picture fills.
    QSize deviceArea() const { return viewState().deviceArea(); }
    // Scrolls the point viewPoint of the view under viewportPoint, as far
    // as the scroll ranges allow.
    void bringUnder(const QPointF& viewPoint, const QPoint& viewportPoint);
    // Hides the picture behind the busy cursor, or brings both back.
    void setWaiting(bool waiting);
    void abandonDecode();
    void onDecodeProgress(ProgressStage stage, int percent);
    void updateSizes();
    // The picture shown now goes to the stand-in, where it shows.
    void keepPreviousForStandIn();
    void onFrameWaited();
    void onPreview(const QImage& thumbnail);
    void placeOverlays();

    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_ownClockOrGiven;
    PictureSource m_source;
    // The picture shown, with the path and settings it was loaded for.
    PictureLoader m_shown;
    QString m_requestedPath;
    PictureSettings m_requestedSettings;
    // loadShown is asking for a new file (not decoding the shown one again).
    bool m_requesting = false;
    // The sizes the picture being read for a zoom will have, which the view
    // takes until it comes; empty otherwise.
    QSize m_expectedSize;
    QSize m_expectedFullSize;
    QTimer m_regionCheck;
    std::optional<QPointF> m_pendingCentre;
    std::optional<QPointF> m_centred;
    // A picture is being placed: its scroll positions are not yet final.
    bool m_placing = false;
    QWidget* m_content;
    PictureCanvas* m_view;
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
    bool m_draggingAlone = false;
    // The whole picture as shown before a zoom, drawn stretched where the
    // zoomed picture has no pixels yet.
    QImage m_backdrop;
    // The last picture shown and where it showed in the viewport, for the
    // stand-in while the next one comes.
    QImage m_previousImage;
    QRectF m_previousPlace;
    PictureAreaStandIn* m_standIn;
    PictureAreaHint* m_hint;
    PictureAreaConfirmation* m_confirmation;
    PictureAreaShootingInfo* m_shootingInfo;
    PictureAreaVideoMark* m_videoMark;
    // A frame after the start of a read or decode that has not ended: the
    // wait shows.
    QTimer m_frameWait;
    // The embedded thumbnail that came before the frame passed.
    QImage m_pendingThumbnail;
    // The pictures asked to be decoded ahead, asked again for a fit area
    // that changed (the top panel coming back after a gather, a resize).
    QStringList m_prefetchPaths;
    PictureSettings m_prefetchSettings;
    QSize m_prefetchArea;
};

} // namespace velkar
