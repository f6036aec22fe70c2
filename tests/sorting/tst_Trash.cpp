// The trash writer: files go under a trash folder's files/ with an info
// file the file manager can restore them from; a volume's own trash for
// files elsewhere; nothing deleted when no trash takes the file; a restore
// that puts the file back and drops its info file.

#include "sorting/FileOps.h"
#include "sorting/Trash.h"
#include "support/ReadOnlyMount.h"
#include "support_movecopy.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

namespace {

// Checks Trash over SystemFileOps in a throwaway folder: moving files into a home or volume trash,
// the info file that goes with each one, refusals that leave the file where it was, and restore.
// Each test builds a TrashFixture, writes files with the shared helpers, calls moveToTrash or
// restore, and then reads the files/ and info/ folders and the info bytes directly. The fixture
// pins the clock to DeletedAt, so every DeletionDate line reads 2026-03-07T09:05:03. It also wraps
// the volume lookup so that the "volume" folder reports a different device, which sends files
// there to a volume trash instead of the home trash.
const QDateTime DeletedAt(QDate(2026, 3, 7), QTime(9, 5, 3));

// Joins the entries of files/ with '|' so one QCOMPARE checks names and order; hidden entries
// count, and a missing folder gives an empty string.
QString trashFilesIn(const QString& folder) {
    return QDir(folder + QStringLiteral("/files"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QLatin1Char('|'));
}

QString trashInfosIn(const QString& folder) {
    return QDir(folder + QStringLiteral("/info"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(QLatin1Char('|'));
}

// A home trash in a temporary data folder, and a second "volume" under the
// same temporary folder that the trash is told lies on another device.
struct TrashFixture {
    // Declared first because the initializers below use dir, and members are built in declaration
    // order.
    QTemporaryDir dir;
    SystemFileOps ops;
    // The fixture does not create this folder; homeTrashKeepsFileAndInfo finds it with mode 0700
    // after a move.
    QString homeTrash = dir.filePath(QStringLiteral("data/Trash"));
    // makeFolder's result ends in a separator (callers append a name directly); chopped(1) drops
    // it so volume + "/..." has a single slash.
    QString volume = makeFolder(dir.path(), QStringLiteral("volume")).chopped(1);
    // Declared after ops and homeTrash, which it is built from.
    Trash trash{ops, homeTrash};

    TrashFixture() {
        trash.setClock([] { return DeletedAt; });
        // Any path equal to volume or under it gets the real device plus one and volume as its
        // top, so Trash treats it as another device although it shares the home trash's
        // filesystem. Matching volume + '/' keeps a sibling such as "volume2" from counting.
        trash.setVolumeOf([this](const QString& path) -> std::optional<Trash::Volume> {
            const std::optional<Trash::Volume> real = Trash::systemVolumeOf(path);
            if (real && (path == volume || path.startsWith(volume + QLatin1Char('/'))))
                return Trash::Volume{real->device + 1, volume};
            return real;
        });
    }
    // The per-user volume trash, for example volume/.Trash-1000 for uid 1000.
    QString uidTrash() const {
        return volume + QStringLiteral("/.Trash-") + QString::number(::getuid());
    }
};

} // namespace

class TestTrash : public QObject {
    Q_OBJECT

private slots:
    void homeTrashKeepsFileAndInfo_data();
    void homeTrashKeepsFileAndInfo();
    void sameNameTakesTheNextFreeName();
    void volumeTrash_data();
    void volumeTrash();
    void volumeWithoutUsableTrashKeepsTheFile_data();
    void volumeWithoutUsableTrashKeepsTheFile();
    void failedRenameLeavesNoInfo();
    void restorePutsBackAndDropsInfo();
    void restoreNeverReplaces();
    void homeTrashFromEnvironment_data();
    void homeTrashFromEnvironment();
};

// Expected Path= encodings: a space becomes %20, '%' becomes %25, '#' becomes %23, and non-ASCII
// characters are escaped as their UTF-8 bytes, for example 写 as %E5%86%99.
void TestTrash::homeTrashKeepsFileAndInfo_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encodedName");
    QTest::newRow("plain") << QStringLiteral("a.jpg") << QByteArray("a.jpg");
    QTest::newRow("space, percent and hash")
        << QStringLiteral("my 100% #1.jpg") << QByteArray("my%20100%25%20%231.jpg");
    QTest::newRow("non-ASCII as UTF-8 bytes")
        << QStringLiteral("写真.jpg") << QByteArray("%E5%86%99%E7%9C%9F.jpg");
}

void TestTrash::homeTrashKeepsFileAndInfo() {
    QFETCH(QString, name);
    QFETCH(QByteArray, encodedName);
    TrashFixture f;
    const QString folder = makeFolder(f.dir.path(), QStringLiteral("pics"));
    const QString path = folder + name;
    QVERIFY(writeBytes(path, contentFor(1)));

    TrashEntry entry;
    const FileResult result = f.trash.moveToTrash(path, &entry);
    QVERIFY2(result.ok(), qPrintable(result.message()));

    QVERIFY(!entryExists(path));
    QCOMPARE(entry.file, f.homeTrash + QStringLiteral("/files/") + name);
    QCOMPARE(entry.info,
             f.homeTrash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
    QCOMPARE(readBytes(entry.file), contentFor(1));
    // The expected folder is canonical, with links in the temporary path resolved, converted to
    // local 8-bit bytes and percent-encoded with '/' left as is.
    const QByteArray folderBytes =
        QUrl::toPercentEncoding(QFile::encodeName(QFileInfo(folder).canonicalFilePath()), "/");
    QCOMPARE(readBytes(entry.info), QByteArray("[Trash Info]\nPath=") + folderBytes + '/' +
                                        encodedName + "\nDeletionDate=2026-03-07T09:05:03\n");
    // pathInInfo must decode the Path line back to the same absolute path.
    QCOMPARE(Trash::pathInInfo(readBytes(entry.info)),
             QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + name);
    // The trash is the user's own.
    struct stat st {};
    // Permission bits only; file type bits are masked off.
    QCOMPARE(::stat(QFile::encodeName(f.homeTrash).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestTrash::sameNameTakesTheNextFreeName() {
    TrashFixture f;
    const QString a = makeFolder(f.dir.path(), QStringLiteral("a")) + QStringLiteral("x.jpg");
    const QString b = makeFolder(f.dir.path(), QStringLiteral("b")) + QStringLiteral("x.jpg");
    const QString c = makeFolder(f.dir.path(), QStringLiteral("c")) + QStringLiteral("x.jpg");
    QVERIFY(writeBytes(a, contentFor(1)));
    QVERIFY(writeBytes(b, contentFor(2)));
    QVERIFY(writeBytes(c, contentFor(3)));
    TrashEntry first, second, third;
    QVERIFY(f.trash.moveToTrash(a, &first).ok());
    // Another program's file in files/ without an info file keeps its name.
    QVERIFY(writeBytes(f.homeTrash + QStringLiteral("/files/x.2.jpg"), "stray"));
    QVERIFY(f.trash.moveToTrash(b, &second).ok());
    QVERIFY(f.trash.moveToTrash(c, &third).ok());

    // x.jpg is taken by the first move and x.2.jpg by the stray, so b lands at x.3.jpg and c at
    // x.4.jpg.
    QCOMPARE(second.file, f.homeTrash + QStringLiteral("/files/x.3.jpg"));
    QCOMPARE(third.file, f.homeTrash + QStringLiteral("/files/x.4.jpg"));
    QCOMPARE(readBytes(first.file), contentFor(1));
    QCOMPARE(readBytes(second.file), contentFor(2));
    QCOMPARE(readBytes(third.file), contentFor(3));
    QCOMPARE(readBytes(f.homeTrash + QStringLiteral("/files/x.2.jpg")), QByteArray("stray"));
    // Sorted names; the stray has no info file, and none is made for it.
    QCOMPARE(trashInfosIn(f.homeTrash),
             QStringLiteral("x.3.jpg.trashinfo|x.4.jpg.trashinfo|x.jpg.trashinfo"));
    QVERIFY(Trash::pathInInfo(readBytes(second.info)).endsWith(QStringLiteral("/b/x.jpg")));
}

void TestTrash::volumeTrash_data() {
    // The last column says whether the file should land in .Trash/$uid (true) or fall back to
    // volume/.Trash-$uid (false).
    QTest::addColumn<int>("sharedMode"); // of volume/.Trash; 0: none
    QTest::addColumn<QString>("shared"); // how .Trash and its $uid folder are
    QTest::addColumn<bool>("inShared");
    // With an empty "shared", no $uid folder is made beforehand; in the sticky row Trash has to
    // create it.
    QTest::newRow("own .Trash-uid") << 0 << QString() << false;
    QTest::newRow("shared sticky .Trash") << 01777 << QString() << true;
    QTest::newRow("shared .Trash without the sticky bit is passed over")
        << 0777 << QString() << false;
    QTest::newRow("shared .Trash that is a link is passed over")
        << 01777 << QStringLiteral("link") << false;
    QTest::newRow("own private .Trash/uid") << 01777 << QStringLiteral("own 0700") << true;
    QTest::newRow("own .Trash/uid writable by all is passed over")
        << 01777 << QStringLiteral("own 0777") << false;
    QTest::newRow(".Trash/uid of another user, writable by all, is passed over")
        << 01777 << QStringLiteral("other 0777") << false;
    QTest::newRow(".Trash/uid of another user is passed over")
        << 01777 << QStringLiteral("other 0700") << false;
}

void TestTrash::volumeTrash() {
    QFETCH(int, sharedMode);
    QFETCH(QString, shared);
    QFETCH(bool, inShared);
    TrashFixture f;
    const QString sharedTrash = f.volume + QStringLiteral("/.Trash");
    const QString uidFolder = sharedTrash + QLatin1Char('/') + QString::number(::getuid());
    if (sharedMode != 0) {
        // For "link" the real folder with the mode is made elsewhere and .Trash becomes a symlink
        // to it, so the mode would pass and only the link itself should make Trash refuse it.
        const QString real = shared == QLatin1String("link")
                                 ? makeFolder(f.dir.path(), QStringLiteral("elsewhere")).chopped(1)
                                 : sharedTrash;
        QVERIFY(QDir().mkpath(real));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), mode_t(sharedMode)), 0);
        if (real != sharedTrash)
            QVERIFY(QFile::link(real, sharedTrash));
    }
    // Builds .Trash/$uid with files/ and info/ at 0700 or 0777; handing it to uid 65534 needs
    // root, and otherwise the row is skipped.
    if (shared.startsWith(QLatin1String("own")) || shared.startsWith(QLatin1String("other"))) {
        QVERIFY(QDir().mkpath(uidFolder + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(uidFolder + QStringLiteral("/info")));
        const mode_t mode = shared.endsWith(QLatin1String("0777")) ? 0777 : 0700;
        QCOMPARE(::chmod(QFile::encodeName(uidFolder).constData(), mode), 0);
        if (shared.startsWith(QLatin1String("other")) &&
            ::chown(QFile::encodeName(uidFolder).constData(), 65534, 65534) != 0)
            QSKIP("needs to give a folder to another user (root)");
    }
    const QString path = makeFolder(f.volume, QStringLiteral("sub dir")) + QStringLiteral("p.jpg");
    QVERIFY(writeBytes(path, contentFor(5)));

    TrashEntry entry;
    const FileResult result = f.trash.moveToTrash(path, &entry);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    // Either way the file name is kept, because nothing else is in that trash.
    const QString folder = inShared ? uidFolder : f.uidTrash();
    QCOMPARE(entry.file, folder + QStringLiteral("/files/p.jpg"));
    QCOMPARE(readBytes(entry.file), contentFor(5));
    // Relative to the top of the volume, so that it stays right wherever
    // the volume is mounted next time.
    QCOMPARE(readBytes(entry.info),
             QByteArray("[Trash Info]\nPath=sub%20dir/p.jpg\nDeletionDate=2026-03-07T09:05:03\n"));
    QVERIFY(!QFileInfo::exists(f.homeTrash + QStringLiteral("/files/p.jpg")));
    // A passed-over $uid folder must get nothing; a missing folder also reads as empty.
    if (!inShared)
        QCOMPARE(trashFilesIn(uidFolder), QString());
}

void TestTrash::volumeWithoutUsableTrashKeepsTheFile_data() {
    // Every row must make the move fail, with no home-trash fallback and no change to the file.
    QTest::addColumn<QString>("inTheWay"); // what stands at volume/.Trash-uid
    QTest::newRow("a file") << QStringLiteral("file");
    QTest::newRow("a link to a folder") << QStringLiteral("link");
    QTest::newRow("a read-only volume") << QStringLiteral("read-only");
    QTest::newRow("a folder of another user") << QStringLiteral("other 0700");
    QTest::newRow("a folder of another user, writable by all") << QStringLiteral("other 0777");
    QTest::newRow("an own folder writable by all") << QStringLiteral("own 0777");
}

void TestTrash::volumeWithoutUsableTrashKeepsTheFile() {
    QFETCH(QString, inTheWay);
    TrashFixture f;
    const QString path = f.volume + QStringLiteral("/p.jpg");
    QVERIFY(writeBytes(path, contentFor(6)));
    if (inTheWay == QStringLiteral("file")) {
        QVERIFY(writeBytes(f.uidTrash(), "not a folder"));
    } else if (inTheWay == QStringLiteral("link")) {
        const QString elsewhere = makeFolder(f.dir.path(), QStringLiteral("elsewhere"));
        QVERIFY(QFile::link(elsewhere, f.uidTrash()));
    } else if (inTheWay.contains(QLatin1Char(' '))) {
        QVERIFY(QDir().mkpath(f.uidTrash() + QStringLiteral("/files")));
        QVERIFY(QDir().mkpath(f.uidTrash() + QStringLiteral("/info")));
        const mode_t mode = inTheWay.endsWith(QLatin1String("0777")) ? 0777 : 0700;
        QCOMPARE(::chmod(QFile::encodeName(f.uidTrash()).constData(), mode), 0);
        if (inTheWay.startsWith(QLatin1String("other")) &&
            ::chown(QFile::encodeName(f.uidTrash()).constData(), 65534, 65534) != 0)
            QSKIP("needs to give a folder to another user (root)");
    }
    // The superuser writes into any folder: for it the volume is bound
    // read-only, as a write-protected card is; for others its mode is.
    std::optional<ReadOnlyMount> readOnly;
    // ReadOnlyMount is tried first; if it fails, chmod 0555 stands in. A probe write that still
    // succeeds means nothing here can stop this user, so the row is skipped.
    if (inTheWay == QStringLiteral("read-only")) {
        readOnly.emplace(f.volume);
        if (!readOnly->ok())
            QCOMPARE(::chmod(QFile::encodeName(f.volume).constData(), 0555), 0);
        if (writeBytes(f.volume + QStringLiteral("/probe"), "x"))
            QSKIP(qPrintable(QStringLiteral("this user writes into read-only folders (") +
                             readOnly->why() + QLatin1Char(')')));
    }

    TrashEntry entry;
    const FileResult result = f.trash.moveToTrash(path, &entry);
    // Unmount and restore the mode before any check, since a failed QVERIFY returns at once and
    // QTemporaryDir could not clean up a read-only folder.
    readOnly.reset();
    ::chmod(QFile::encodeName(f.volume).constData(), 0755);
    QVERIFY(!result.ok());
    QCOMPARE(readBytes(path), contentFor(6));
    // On failure the entry keeps its default value.
    QCOMPARE(entry, TrashEntry());
    QVERIFY(!QFileInfo::exists(f.homeTrash + QStringLiteral("/files/p.jpg")));
    QCOMPARE(trashInfosIn(f.homeTrash), QString());
    // In the "link" row the folder behind the link must stay empty.
    QCOMPARE(trashFilesIn(f.dir.path() + QStringLiteral("/elsewhere")), QString());
    QCOMPARE(trashFilesIn(f.uidTrash()), QString());
}

void TestTrash::failedRenameLeavesNoInfo() {
    TrashFixture f;
    // Every Rename step fails with EIO and every other step goes ahead (0). The move must report
    // EIO, keep the file, and leave no info file in the home trash.
    f.ops.setHook([](FileStep step, const QString&) { return step == FileStep::Rename ? EIO : 0; });
    const QString path = makeFolder(f.dir.path(), QStringLiteral("pics")) + QStringLiteral("a.jpg");
    QVERIFY(writeBytes(path, contentFor(7)));
    TrashEntry entry;
    QCOMPARE(f.trash.moveToTrash(path, &entry).error(), EIO);
    QCOMPARE(readBytes(path), contentFor(7));
    QCOMPARE(trashInfosIn(f.homeTrash), QString());
    QCOMPARE(trashFilesIn(f.homeTrash), QString());
}

void TestTrash::restorePutsBackAndDropsInfo() {
    TrashFixture f;
    const QString path = makeFolder(f.dir.path(), QStringLiteral("pics")) + QStringLiteral("a.jpg");
    QVERIFY(writeBytes(path, contentFor(8)));
    TrashEntry entry;
    QVERIFY(f.trash.moveToTrash(path, &entry).ok());
    // Restores to the original path; afterwards both files/ and info/ must be empty.
    const FileResult result = f.trash.restore(entry, path);
    QVERIFY2(result.ok(), qPrintable(result.message()));
    QCOMPARE(readBytes(path), contentFor(8));
    QCOMPARE(trashFilesIn(f.homeTrash), QString());
    QCOMPARE(trashInfosIn(f.homeTrash), QString());
}

void TestTrash::restoreNeverReplaces() {
    TrashFixture f;
    const QString path = makeFolder(f.dir.path(), QStringLiteral("pics")) + QStringLiteral("a.jpg");
    QVERIFY(writeBytes(path, contentFor(9)));
    TrashEntry entry;
    QVERIFY(f.trash.moveToTrash(path, &entry).ok());
    QVERIFY(writeBytes(path, "newcomer"));
    // An occupied target gives EEXIST and is never overwritten.
    QCOMPARE(f.trash.restore(entry, path).error(), EEXIST);
    QCOMPARE(readBytes(path), QByteArray("newcomer"));
    // Still in the trash, still restorable from the file manager.
    QCOMPARE(readBytes(entry.file), contentFor(9));
    // The entry and its info file stay, so the file can still be restored later.
    QVERIFY(QFileInfo::exists(entry.info));
}

void TestTrash::homeTrashFromEnvironment_data() {
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    // An absolute XDG_DATA_HOME takes precedence over HOME.
    QTest::newRow("data home") << QByteArray("/d/share") << QByteArray("/h")
                               << QStringLiteral("/d/share/Trash");
    // A null QByteArray makes the set lambda unset the variable; an empty but non-null one would
    // set it to an empty value.
    QTest::newRow("no data home") << QByteArray() << QByteArray("/h")
                                  << QStringLiteral("/h/.local/share/Trash");
    QTest::newRow("relative data home is ignored")
        << QByteArray("share") << QByteArray("/h") << QStringLiteral("/h/.local/share/Trash");
    // Never a trash made in whatever the working folder is.
    QTest::newRow("neither") << QByteArray() << QByteArray() << QString();
    // A relative HOME yields no trash at all, the same as an unset one.
    QTest::newRow("relative home") << QByteArray() << QByteArray("h") << QString();
}

void TestTrash::homeTrashFromEnvironment() {
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    // Both variables are restored before the QCOMPARE, because a failure returns early and would
    // otherwise leave the changed environment for later tests.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const auto set = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_DATA_HOME", dataHome);
    set("HOME", home);
    const QString result = Trash::defaultHomeTrash();
    set("XDG_DATA_HOME", savedDataHome);
    set("HOME", savedHome);
    QCOMPARE(result, expected);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTrash)
#include "tst_Trash.moc"
