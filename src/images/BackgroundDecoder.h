#pragma once

// Decodes the shown picture on a worker thread, so that the window goes on
// painting and taking keys while libjpeg works. One request at a time: a
// new one abandons the one before, which libjpeg's progress monitor stops
// at its next call, and whose result is dropped. The worker touches no
// widget; it reports through queued calls into the window thread, where
// the signals are emitted, only for the newest request.

#include "images/JpegDecoder.h"
#include "images/Picture.h"
#include "images/PictureFit.h"
#include "images/PictureSettings.h"
#include "util/Clock.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace velkar {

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
    // Loads the file at path as PictureLoader does (with focus, only the
    // region around it) and decodes it, all on the worker. A file that does
    // not load finishes with a failure text.
    quint64 startFile(const QString& path, const PictureSettings& settings, const QSize& area,
                      const std::optional<RegionFocus>& focus = std::nullopt);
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
    // The decoded picture, libjpeg's result, and the text of anything a
    // decode threw (empty when nothing did).
    void finished(quint64 request, const velkar::Picture& picture, const velkar::JpegResult& result,
                  const QString& failure);

private:
    // Makes the picture to decode on the worker; false when there is none.
    using Prepare = std::function<bool(Picture* picture)>;
    quint64 submit(Prepare prepare);

    const Clock& m_clock;
    QThreadPool m_pool;
    quint64 m_request = 0;
    std::shared_ptr<std::atomic_bool> m_abandoned;
    bool m_busy = false;
};

} // namespace velkar
