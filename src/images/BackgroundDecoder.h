#pragma once

// Decodes the shown picture on a worker thread, so that the window goes on
// painting and taking keys while libjpeg works. One request at a time: a
// new one abandons the one before, which libjpeg's progress monitor stops
// at its next call, and whose result is dropped. The worker touches no
// widget and reads files only through PictureFileReader; it reports through
// queued calls into the window thread, where the signals are emitted, only
// for the newest request.

#include "images/JpegDecoder.h"
#include "images/Picture.h"
#include "images/PictureCache.h"
#include "images/PictureFileReader.h"
#include "images/PictureFit.h"
#include "images/PictureSettings.h"
#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace velkar {

// What a request ends with.
struct DecodeOutcome {
    // The decoded picture; Kind::None when the file did not load.
    Picture picture;
    JpegResult result;
    // The file did not load (missing, not a regular file, damaged, of no
    // known kind): result then fails, and picture is blank.
    bool loaded = true;
    // The text of anything a decode threw; empty when nothing did.
    QString failure;
    // The file's size and time when the worker came to it.
    PictureStamp stamp;
    // The file was found unchanged under one of the keys the request named
    // as known: nothing was read or decoded, picture is empty.
    bool known = false;
    bool succeeded() const { return loaded && result.ok && failure.isEmpty(); }
};

class BackgroundDecoder : public QObject {
    Q_OBJECT
public:
    // clock times the progress reports and must outlive the decoder.
    explicit BackgroundDecoder(const Clock& clock, QObject* parent = nullptr);
    // Abandons the running request and waits for the worker to stop.
    ~BackgroundDecoder() override;

    // Decodes a copy of picture; abandons the request before. Returns the
    // new request's number.
    quint64 start(const Picture& picture);
    // Reads the file's stamp, then loads the file as PictureLoader does
    // (with focus, only the region around it) and decodes it, all on the
    // worker; an abandoned request stops its read at the next megabyte. When
    // the file's key under settings and area is among known, the request
    // ends at once with DecodeOutcome::known (the caller holds that picture).
    quint64 startFile(const QString& path, const PictureSettings& settings, const QSize& area,
                      const std::optional<RegionFocus>& focus = std::nullopt,
                      const QList<PictureKey>& known = {});
    // With previews on, a file request whose picture still needs decoding
    // once read first makes the picture's embedded thumbnail, from the bytes
    // read, and reports it by previewReady; then it decodes.
    void setMakesPreviews(bool on) { m_makesPreviews = on; }
    // Abandons the running request, if any: nothing more is reported of it.
    void abandon();
    // A request is running and has not reported its end.
    bool isBusy() const { return m_busy; }
    // The number of the newest request.
    quint64 currentRequest() const { return m_request; }

signals:
    // The percentage of the running request, at most twice a second, only
    // for a decode that takes longer than half a second.
    void progressed(quint64 request, int percent);
    void finished(quint64 request, const velkar::DecodeOutcome& outcome);
    // The embedded thumbnail of the running request's picture, upright.
    void previewReady(quint64 request, const QImage& thumbnail);

private:
    // Makes the picture to decode on the worker into outcome; false when
    // there is nothing to decode (outcome then says why).
    using Prepare = std::function<bool(DecodeOutcome* outcome, const std::atomic_bool* abandoned)>;
    quint64 submit(Prepare prepare, bool preview = false);
    // Makes picture's embedded thumbnail and reports it for request.
    void makePreview(quint64 request, const Picture& picture, const std::atomic_bool* abandoned);
    // Hands outcome to the window thread, for request only.
    void report(quint64 request, const std::shared_ptr<DecodeOutcome>& outcome);

    const Clock& m_clock;
    QThreadPool m_pool;
    bool m_makesPreviews = false;
    quint64 m_request = 0;
    std::shared_ptr<std::atomic_bool> m_abandoned;
    bool m_busy = false;
};

} // namespace velkar
