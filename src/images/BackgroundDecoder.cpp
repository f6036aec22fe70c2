#include "images/BackgroundDecoder.h"

#include "images/JpegProgress.h"
#include "images/PictureLoader.h"
#include "util/Errors.h"

namespace velkar {

BackgroundDecoder::BackgroundDecoder(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {
    // One decode at a time: an abandoned one stops within a row of blocks,
    // and two at once would only share the same cores.
    m_pool.setMaxThreadCount(1);
}

BackgroundDecoder::~BackgroundDecoder() {
    abandon();
    m_pool.waitForDone();
}

quint64 BackgroundDecoder::start(const Picture& picture) {
    return submit([picture](Picture* work) {
        *work = picture;
        return true;
    });
}

quint64 BackgroundDecoder::startFile(const QString& path, const PictureSettings& settings,
                                     const QSize& area, const std::optional<RegionFocus>& focus) {
    return submit([path, settings, area, focus](Picture* work) {
        PictureLoader loader;
        if (!loader.loadPicture(path, settings, area, focus))
            return false;
        *work = loader.picture();
        return true;
    });
}

quint64 BackgroundDecoder::submit(Prepare prepare) {
    abandon();
    const quint64 request = ++m_request;
    auto abandoned = std::make_shared<std::atomic_bool>(false);
    m_abandoned = abandoned;
    m_busy = true;
    // Shared with the worker's task, which the pool may hold as const.
    const auto work = std::make_shared<Picture>();
    m_pool.start([this, work, prepare = std::move(prepare), request, abandoned] {
        if (*abandoned)
            return;
        bool prepared = false;
        try {
            prepared = prepare(work.get());
        } catch (...) {
        }
        if (!prepared) {
            QMetaObject::invokeMethod(
                this,
                [this, request, work] {
                    if (request != m_request || !m_busy)
                        return;
                    m_busy = false;
                    emit finished(request, *work, JpegResult{false, 0},
                                  QStringLiteral("not loaded"));
                },
                Qt::QueuedConnection);
            return;
        }
        JpegProgress progress(m_clock,
                              [this, request, abandoned](ProgressStage stage, int percent) {
                                  if (stage != ProgressStage::Running || *abandoned)
                                      return;
                                  QMetaObject::invokeMethod(
                                      this,
                                      [this, request, percent] {
                                          if (request == m_request && m_busy)
                                              emit progressed(request, percent);
                                      },
                                      Qt::QueuedConnection);
                              });
        progress.setCancelFlag(abandoned.get());
        JpegResult result;
        QString failure;
        try {
            result = work->decode(progress);
        } catch (const Error& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            result = {false, 0};
        }
        if (*abandoned)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, request, work, result, failure] {
                if (request != m_request || !m_busy)
                    return;
                m_busy = false;
                emit finished(request, *work, result, failure);
            },
            Qt::QueuedConnection);
    });
    return request;
}

void BackgroundDecoder::abandon() {
    if (m_abandoned)
        *m_abandoned = true;
    m_abandoned.reset();
    m_busy = false;
}

} // namespace velkar
