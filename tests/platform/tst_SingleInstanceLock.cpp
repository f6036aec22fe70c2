// Where the single-instance guard keeps its lock, and what it does when
// something it did not make stands there.

#include "platform/SingleInstanceGuard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

using namespace velkar;

namespace {

const QString kName = QStringLiteral("Ident745");

} // namespace

class TestSingleInstanceLock : public QObject {
    Q_OBJECT

private slots:
    // A lock file that names no holder is the leftover of a crash when old
    // and nobody holds it, and is respected while a live process holds it.
    // One that is young and held by nobody may be another start's lock half
    // written, or a leftover: it cannot be judged, and the start goes on
    // without the guard rather than end without a word.
    void unreadableLockFile_data() {
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("old: taken over") << 3600 << false << "taken";
        QTest::newRow("just written, held by nobody: unguarded") << 0 << false << "unguarded";
#ifdef Q_OS_UNIX
        QTest::newRow("old but locked by a live holder: respected") << 3600 << true << "respected";
        QTest::newRow("just written and locked by a live holder: respected")
            << 0 << true << "respected";
#endif
    }

    void unreadableLockFile() {
        QFETCH(int, ageSeconds);
        QFETCH(bool, held);
        QFETCH(QString, outcome);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SingleInstanceGuard guard;
        guard.setRuntimeDirectory(dir.path());
        guard.setUniqueName(kName);
        QFile lock(guard.lockFilePath());
        QVERIFY(lock.open(QIODevice::ReadWrite));
        const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
        QVERIFY(lock.setFileTime(when, QFileDevice::FileModificationTime));
        if (held) {
#ifdef Q_OS_UNIX
            QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
#endif
        } else {
            lock.close();
        }

        QCOMPARE(guard.start(), outcome != QLatin1String("respected"));
        QCOMPARE(guard.isFirstInstance(), outcome == QLatin1String("taken"));
        if (outcome == QLatin1String("unguarded")) {
            QVERIFY2(guard.unguardedReason().contains(guard.lockFilePath()),
                     qPrintable(guard.unguardedReason()));
        } else {
            QCOMPARE(guard.unguardedReason(), QString());
        }
        QVERIFY(QFile::exists(guard.lockFilePath()));
    }

    // Something that is no lock file stands where the lock goes: no lock
    // can ever be taken there, so every start runs without the guard and
    // says why, and leaves the thing alone.
    void somethingElseWhereTheLockGoes_data() {
        QTest::addColumn<QString>("thing");
        QTest::newRow("a folder") << "folder";
#ifdef Q_OS_UNIX
        QTest::newRow("a dangling symbolic link") << "dangling link";
#endif
    }

    void somethingElseWhereTheLockGoes() {
        QFETCH(QString, thing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SingleInstanceGuard guard;
        guard.setRuntimeDirectory(dir.path());
        guard.setUniqueName(kName);
        const QString path = guard.lockFilePath();
        if (thing == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere/x.lock")), path));

        QVERIFY(guard.start());
        QVERIFY(!guard.isFirstInstance());
        QVERIFY2(guard.unguardedReason().contains(path), qPrintable(guard.unguardedReason()));
        if (thing == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        else
            QVERIFY(QFileInfo(path).isSymLink());
    }

    // Without an explicit folder the guard uses VELKAR_RUNTIME_DIR.
    void runtimeFolderFromEnvironment() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sub = dir.filePath(QStringLiteral("run/velkar"));
        qputenv("VELKAR_RUNTIME_DIR", QFile::encodeName(sub));
        {
            SingleInstanceGuard guard;
            guard.setUniqueName(kName);
            QVERIFY(guard.start());
            QVERIFY(guard.lockFilePath().startsWith(sub + QLatin1Char('/')));
            QVERIFY(QFile::exists(guard.lockFilePath()));
        }
        qunsetenv("VELKAR_RUNTIME_DIR");
        QVERIFY(QDir(sub).entryList(QDir::Files | QDir::System).isEmpty());
    }
};

QTEST_MAIN(TestSingleInstanceLock)
#include "tst_SingleInstanceLock.moc"
