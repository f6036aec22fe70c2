#include "util/BackgroundWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

namespace {

// A file that refuses every write that would take it past a size, as a full
// disk does.
class LimitedFile : public QFile {
public:
    LimitedFile(const QString& path, qint64 limit) : QFile(path), m_limit(limit) {}

protected:
    qint64 writeData(const char* data, qint64 size) override {
        if (pos() + size > m_limit) {
            setErrorString(QStringLiteral("no space left"));
            return -1;
        }
        return QFile::writeData(data, size);
    }

private:
    qint64 m_limit;
};

QByteArray Chunk(int n, qsizetype size) {
    return QByteArray(size, char('a' + n % 26));
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestBackgroundWriter : public QObject {
    Q_OBJECT

private slots:
    void writesChunksInOrder() {
        // More chunks than may wait at once, filled in buffers given back
        // by the writer: every byte arrives once, in order.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray expected;
        {
            BackgroundWriter writer(file);
            for (int n = 0; n < 40; ++n) {
                QByteArray buffer = writer.take();
                QVERIFY(buffer.isEmpty());
                buffer.append(Chunk(n, 1000 + 97 * n));
                expected.append(buffer);
                writer.submit(std::move(buffer));
            }
            QCOMPARE(writer.finish(), QString());
            QVERIFY(!writer.failed());
        }
        file.close();
        QCOMPARE(ReadAll(path), expected);
    }

    void failedWriteStopsTheRest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        LimitedFile file(path, 2500);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        BackgroundWriter writer(file);
        for (int n = 0; n < 10; ++n)
            writer.submit(Chunk(n, 1000));
        QCOMPARE(writer.finish(), QStringLiteral("no space left"));
        QVERIFY(writer.failed());
        file.close();
        // The two chunks that fitted, and nothing after the failed one.
        QCOMPARE(ReadAll(path), Chunk(0, 1000) + Chunk(1, 1000));
    }

    void destroyedWithChunksPending() {
        // Leaving early, as on an error in whoever fills the chunks, neither
        // hangs nor writes after the writer is gone.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        {
            BackgroundWriter writer(file);
            for (int n = 0; n < 5; ++n)
                writer.submit(Chunk(n, 100000));
        }
        file.close();
        const QByteArray written = ReadAll(path);
        QCOMPARE(written.size() % 100000, 0);
        for (qsizetype i = 0; i < written.size(); i += 100000)
            QCOMPARE(written.mid(i, 100000), Chunk(int(i / 100000), 100000));
    }
};

QTEST_GUILESS_MAIN(TestBackgroundWriter)
#include "tst_BackgroundWriter.moc"
