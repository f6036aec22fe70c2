/*
 * Runs each decode request as a task on a private one-thread pool, with its own abandon flag and a
 * shared DecodeOutcome the task fills. submit abandons the previous request, numbers the new one
 * and queues a task that prepares the picture, optionally posts a thumbnail, decodes with progress
 * and hands the outcome back by a queued call. Each queued call checks, on the window thread, that
 * its number is still m_request and m_busy holds, so a request overtaken after its worker's last
 * flag check never reaches a signal.
 */
#include "images/BackgroundDecoder.h"

#include "images/EmbeddedThumbnail.h"
#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "util/Errors.h"
#include "util/WorkerPriority.h"

namespace velkar {

BackgroundDecoder::BackgroundDecoder(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {
    // One decode at a time: an abandoned one stops within a row of blocks,
    // and two at once would only share the same cores.
    m_pool.setMaxThreadCount(1);
}

BackgroundDecoder::~BackgroundDecoder() {
    // The flag is set first so the running task stops soon; waiting ensures no task still uses
    // this object, and queued calls left for a destroyed context object are dropped by Qt.
    abandon();
    m_pool.waitForDone();
}

quint64 BackgroundDecoder::start(const Picture& picture) {
    // Always asks for a decode, with previews off.
    return submit([picture](DecodeOutcome* work, const std::atomic_bool*) {
        work->picture = picture;
        return true;
    });
}

quint64 BackgroundDecoder::startFile(const QString& path, const PictureSettings& settings,
                                     const QSize& area, const std::optional<RegionFocus>& focus,
                                     const QList<PictureKey>& known) {
    return submit(
        [path, settings, area, focus, known](DecodeOutcome* work,
                                             const std::atomic_bool* abandoned) {
            // Reads only the stamp, and only when the caller names known keys.
            if (!known.isEmpty()) {
                const PictureStamp stamp = PictureFileReader::current().stamp(path);
                if (known.contains(PictureKey::of(path, stamp, settings, area))) {
                    work->stamp = stamp;
                    work->known = true;
                    // Reports at once, with no read or decode.
                    return false;
                }
            }
            PictureLoader loader;
            // The flag lets the read stop part-way.
            const bool loaded = loader.loadPicture(path, settings, area, focus, abandoned);
            work->stamp = loader.stamp();
            // A failed load still reports the stamp and whatever picture the loader holds.
            if (!loaded) {
                work->loaded = false;
                work->result = JpegResult{false, 0};
                work->picture = loader.picture();
                return false;
            }
            work->picture = loader.picture();
            return true;
        },
        m_makesPreviews);
}

quint64 BackgroundDecoder::submit(Prepare prepare, bool preview) {
    // Clears m_busy, which is set again for the new request.
    abandon();
    // Incremented before the task captures it, so the first request is 1.
    const quint64 request = ++m_request;
    // A fresh flag per request: an old task keeps its own, already set, and nothing later can
    // clear it.
    auto abandoned = std::make_shared<std::atomic_bool>(false);
    m_abandoned = abandoned;
    m_busy = true;
    // Shared with the worker's task, which the pool may hold as const.
    const auto work = std::make_shared<DecodeOutcome>();
    m_pool.start([this, work, prepare = std::move(prepare), request, abandoned, preview] {
        yieldToWindowThread();
        // Abandoned before it began: no report at all, m_busy having been cleared by abandon.
        if (*abandoned)
            return;
        bool prepared = false;
        try {
            prepared = prepare(work.get(), abandoned.get());
        } catch (...) {
            work->loaded = false;
            work->result = JpegResult{false, 0};
        }
        if (*abandoned)
            return;
        if (!prepared) {
            report(request, work);
            return;
        }
        // Before the decode, which would share the cores with it: a
        // thumbnail takes milliseconds, a HEIC photo's decode every core.
        if (preview && work->picture.needsDecoding())
            makePreview(request, work->picture, abandoned.get());
        JpegProgress progress(m_clock,
                              [this, request, abandoned](ProgressStage stage, int percent) {
                                  // Only the Running stage of a live request is forwarded.
                                  if (stage != ProgressStage::Running || *abandoned)
                                      return;
                                  QMetaObject::invokeMethod(
                                      this,
                                      [this, request, percent] {
                                          // Checked on the window thread, where m_request and
                                          // m_busy are changed.
                                          if (request == m_request && m_busy)
                                              emit progressed(request, percent);
                                      },
                                      Qt::QueuedConnection);
                              });
        progress.setCancelFlag(abandoned.get());
        try {
            work->result = work->picture.decode(progress);
        } catch (const Error& e) {
            work->failure = e.message();
        } catch (const std::exception& e) {
            work->failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            work->result = {false, 0};
        }
        // A request abandoned during its decode reports nothing.
        if (*abandoned)
            return;
        report(request, work);
    });
    return request;
}

void BackgroundDecoder::makePreview(quint64 request, const Picture& picture,
                                    const std::atomic_bool* abandoned) {
    QImage thumbnail;
    try {
        thumbnail = embeddedThumbnail(picture, abandoned);
    } catch (...) {
        return; // the decode reports what is wrong with the file
    }
    // No thumbnail means no signal; the decode goes on regardless.
    if (thumbnail.isNull() || *abandoned)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, request, thumbnail] {
            if (request == m_request && m_busy)
                emit previewReady(request, thumbnail);
        },
        Qt::QueuedConnection);
}

void BackgroundDecoder::report(quint64 request, const std::shared_ptr<DecodeOutcome>& outcome) {
    QMetaObject::invokeMethod(
        this,
        [this, request, outcome] {
            // Drops the outcome of any request but the newest, or one abandoned.
            if (request != m_request || !m_busy)
                return;
            // Cleared before the signal, so a handler of finished sees isBusy false and may start
            // the next request.
            m_busy = false;
            emit finished(request, *outcome);
        },
        Qt::QueuedConnection);
}

void BackgroundDecoder::abandon() {
    if (m_abandoned)
        *m_abandoned = true;
    // The running task keeps its own copy of the flag; this only stops a later abandon from
    // touching it.
    m_abandoned.reset();
    m_busy = false;
}

} // namespace velkar
