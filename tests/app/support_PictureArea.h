#pragma once

// What the picture area's tests share: a status sink that records the state
// of the window at each write, clocks that hurry or hold a decode, and the
// area itself, made, painted and checked for a restored cursor.

#include "app/PictureArea.h"
#include "core/StatusSink.h"
#include "support/PictureAreaStatus.h"
#include "util/Clock.h"

#include <QApplication>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace velkar::test {

// Records every panel write with the state of the window at that moment.
class RecordingSink : public QObject, public StatusSink {
    Q_OBJECT
public:
    struct Write {
        Panel panel;
        QString text;
        bool pictureVisible;
        bool busyCursor;
    };

    void setPanelText(Panel panel, const QString& text) override {
        m_texts[int(panel)] = text;
        const QCursor* cursor = QApplication::overrideCursor();
        writes.append(
            {panel, text, view && view->isVisible(), cursor && cursor->shape() == Qt::WaitCursor});
        if (panel == Panel::Message)
            emit messageWritten(text);
    }
    QString panelText(Panel panel) const override { return m_texts[int(panel)]; }
    void reset() {
        writes.clear();
        view = nullptr;
        for (QString& t : m_texts)
            t.clear();
    }

    QList<Write> writes;
    QWidget* view = nullptr;

signals:
    void messageWritten(const QString& text);

private:
    QString m_texts[3];
};

// Every reading is a second later: each progress call after the first
// makes a running report.
class RushingClock : public Clock {
public:
    qint64 nowMs() const override { return m_now += 1000; }

private:
    mutable qint64 m_now = 0;
};

// Like RushingClock, and at its pauseAt-th reading (from 1) it holds the
// thread that reads it until the test resumes it; it notes which threads
// read it and how often it was read after the pause.
class GatedClock : public Clock {
public:
    explicit GatedClock(int pauseAt) : m_pauseAt(pauseAt) {}
    qint64 nowMs() const override {
        const int reading = ++m_readings;
        {
            const QMutexLocker lock(&m_mutex);
            m_readers.insert(QThread::currentThread());
            if (m_pausedThread && m_pausedThread != QThread::currentThread())
                ++m_readingsByOthers;
            if (reading == m_pauseAt)
                m_pausedThread = QThread::currentThread();
        }
        if (reading == m_pauseAt) {
            m_paused.release();
            m_resume.tryAcquire(1, 30000); // a hang would stall the test, not the suite
        }
        return reading * 1000;
    }
    // Readings since the pause by threads other than the one that paused.
    int readingsByOthersSincePause() const {
        const QMutexLocker lock(&m_mutex);
        return m_readingsByOthers;
    }
    bool waitUntilPaused() { return m_paused.tryAcquire(1, 30000); }
    void resume() { m_resume.release(); }
    int readings() const { return m_readings; }
    QSet<QThread*> readers() const {
        const QMutexLocker lock(&m_mutex);
        return m_readers;
    }

private:
    const int m_pauseAt;
    mutable std::atomic_int m_readings = 0;
    mutable QMutex m_mutex;
    mutable QSet<QThread*> m_readers;
    mutable QThread* m_pausedThread = nullptr;
    mutable int m_readingsByOthers = 0;
    mutable QSemaphore m_paused;
    mutable QSemaphore m_resume;
};

inline QImage colourBitmap(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 60));
    return image;
}

// The base of the picture area's test classes: a temporary folder, the
// recording sink and an area made on demand.
class PictureAreaTestBase : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_sink.reset();
    }
    void cleanup() {
        m_area.reset();
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

protected:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void makeArea(const Clock* clock = nullptr) {
        m_area = std::make_unique<PictureArea>(nullptr, clock);
        sendStatusTo(*m_area, m_sink);
        m_sink.view = m_area->pictureView();
        m_area->resize(320, 240);
        m_area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
    }
    // Paints once the worker has handed over the decoded picture.
    void paint() {
        QTRY_VERIFY(!m_area->isDecoding());
        m_area->pictureView()->repaint();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    RecordingSink m_sink;
    std::unique_ptr<PictureArea> m_area;
};

} // namespace velkar::test
