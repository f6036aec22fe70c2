// Gathering image files into the job on the real window: the file dialog
// and drops of files and folders, with the command guard.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "support/Unprivileged.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <unistd.h>

#include "support/JpegFixtures.h"
#include "support/QuickTimeFixtures.h"

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

// P: a.jpg, b.BMP, S/c.jpeg, S/d.jpg (one file per kind and folder, so the
// order of the walk is fixed whatever order the directory lists them in).
QString tree(WindowFixture& f) {
    f.write("P/a.jpg", "x");
    f.write("P/b.BMP", "x");
    f.write("P/S/c.jpeg", "x");
    f.write("P/S/d.jpg", "x");
    return f.path("P");
}

QString p(const WindowFixture& f, const QString& name) {
    return QDir::toNativeSeparators(f.path(name));
}

} // namespace

class TestGathering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderOrders_data();
    void folderOrders();
    void gatherRunsAfterTheDropEvent();
    void cancelledDropLeavesTheJob();
    void unreadableDestinationFileLeavesTheJob();
    void addModeSkipsListedPaths();
    void rawRidesAlongWithItsPicture_data();
    void rawRidesAlongWithItsPicture();
    void livePhotoRidesAlongWithItsStill_data();
    void livePhotoRidesAlongWithItsStill();
    void addModeOnEmptyList();
    void unrecognisedKindsReturnToFirstFile();
    void folderAndItsOwnFile_data();
    void folderAndItsOwnFile();
    void dataFileDrops();
    void destinationFileDrops();
    void deletedNameCountsAsFolder();
    void dialogInAddMode();
    void dialogSelectionJoinsInNameOrder();
    void videosJoinLikePictures();
    void namesThatAreNotTextAreLeftOutWithAMessage();
    void lockIsReleasedWhenAStepFails();
    void picturesAheadAreDecodedAndGatheringDropsThem();
};

void TestGathering::folderOrders_data() {
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("recursive") << true
                               << QStringList{"P/a.jpg", "P/b.BMP", "P/S/c.jpeg", "P/S/d.jpg"};
    QTest::newRow("flat") << false << QStringList{"P/a.jpg", "P/b.BMP"};
}

void TestGathering::folderOrders() {
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);
    WindowFixture f;
    f.settings({}, {}, recursive ? "[Advanced]\r\nRecursiveSearch=1\r\n" : "");
    MainWindow& w = f.start();
    // A previous list and its assignments do not survive a replacing drop.
    f.dialogs->setNextFileNames({f.bmp("old.bmp")});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, "/x/");
    QVERIFY(f.drop({tree(f)}));
    QStringList want;
    for (const QString& e : expected)
        want << p(f, e);
    QCOMPARE(w.job().files(), want);
    QCOMPARE(w.job().assignments(), QStringList(want.size(), QString()));
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("1/%1").arg(want.size()));
    QCOMPARE(f.fileBox()->count(), want.size());
    QCOMPARE(w.windowTitle(), QStringLiteral("VELKAR"));
    QVERIFY(w.commandsEnabled());
}

// Holds the gathering worker back: the pool that runs it gets one thread,
// which waits at a gate until released, so that the test sees the window
// with a drop taken and its gather not yet started.
class HeldWorker {
public:
    HeldWorker() {
        m_threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    ~HeldWorker() {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_threads);
    }
    void release() {
        if (!m_released)
            m_gate.release();
        m_released = true;
    }

private:
    QSemaphore m_gate;
    int m_threads = 0;
    bool m_released = false;
};

// The drop event returns before the gather; the job takes nothing until the
// gather is through, and a destination file met on the way counts for the
// folders dropped after it (here: it switches the recursive search on).
void TestGathering::gatherRunsAfterTheDropEvent() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString old = f.bmp("old.bmp");
    f.dialogs->setNextFileNames({old});
    f.action("actionSelectFiles")->trigger();
    f.write("A/a.jpg", "x");
    f.write("A/Sub/a2.jpg", "x");
    const QString kvp = f.write("switch.kvp", "[Folder]\r\nSendName=One\r\nSendFolder=/1/\r\n"
                                              "[Advanced]\r\nRecursiveSearch=1\r\n");
    f.write("B/b.jpg", "x");
    f.write("B/Sub/b2.jpg", "x");

    HeldWorker held;
    QVERIFY(f.sendDrop({f.path("A"), kvp, f.path("B")}));
    QVERIFY(!w.commandsEnabled());
    QCOMPARE(w.job().files(), QStringList{old});
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "ゴミ箱"}));
    QVERIFY(!w.job().options.recursiveSearch);
    held.release();
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(),
             (QStringList{p(f, "A/a.jpg"), p(f, "B/b.jpg"), p(f, "B/Sub/b2.jpg")}));
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "One", "ゴミ箱"}));
    QVERIFY(w.job().options.recursiveSearch);
    QCOMPARE(w.windowTitle(), QStringLiteral("switch.KVX - VELKAR"));
}

// Esc during a gather ends it with the job exactly as before the drop,
// destination files and all, and the window takes commands again.
void TestGathering::cancelledDropLeavesTheJob() {
    WindowFixture f;
    f.settings({"Keep"}, {"/keep/"}, "[Advanced]\r\nRecursiveSearch=1\r\n");
    MainWindow& w = f.start();
    const QString old = f.bmp("old.bmp");
    f.dialogs->setNextFileNames({old});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, "/keep/");
    const QString kvp = f.write("other.kvp", "[Folder]\r\nSendName=Other\r\nSendFolder=/o/\r\n"
                                             "[Advanced]\r\nAddFile=1\r\n");
    const QString title = w.windowTitle();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    HeldWorker held;
    QVERIFY(f.sendDrop({kvp, tree(f)}));
    QVERIFY(!w.commandsEnabled());
    QTest::keyClick(&w, Qt::Key_Escape);
    held.release();
    QVERIFY(f.waitUntilIdle());

    QCOMPARE(w.job().files(), QStringList{old});
    QCOMPARE(w.job().assignments(), QStringList{"/keep/"});
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "Keep", "ゴミ箱"}));
    QVERIFY(!w.job().options.addFile);
    QVERIFY(w.job().dataFileName().isEmpty());
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(f.fileBox()->count(), 1);
    QVERIFY(f.topPanel()->isVisible());
    QVERIFY(f.messages->errors().isEmpty());

    // Esc with no gather under way does nothing, and the next drop works.
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(f.drop({tree(f)}));
    QCOMPARE(w.job().fileCount(), 4);
}

// A destination file that is there but cannot be read ends the gather with
// its error, before the job takes anything of the drop.
void TestGathering::unreadableDestinationFileLeavesTheJob() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString old = f.bmp("old.bmp");
    f.dialogs->setNextFileNames({old});
    f.action("actionSelectFiles")->trigger();
    const QString kvp = f.write("locked.kvp", "[Folder]\r\nSendName=L\r\nSendFolder=/l/\r\n");
    QVERIFY(QFile::setPermissions(kvp, QFileDevice::Permissions()));
    const test::Unprivileged user(f.dir.path());
    if (!user.ok())
        QSKIP(qPrintable(user.why()));
    if (QFile(kvp).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    QVERIFY(f.drop({f.bmp("new.bmp"), kvp}));
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(f.messages->errors().at(0).contains(kvp));
    QCOMPARE(w.job().files(), QStringList{old});
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "ゴミ箱"}));
    QVERIFY(w.commandsEnabled());
}

void TestGathering::addModeSkipsListedPaths() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAddFile=1\r\n");
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    f.dialogs->setNextFileNames({a, b});
    f.action("actionSelectFiles")->trigger();
    f.console().goToFile(1);
    // A.BMP is a file of its own beside a.bmp on a file system that keeps
    // letter case, as this one does.
    const QString upper = f.bmp("A.BMP");
    QVERIFY(f.drop({a, upper}));
    QCOMPARE(w.job().files(), (QStringList{a, b, upper}));
    QCOMPARE(w.job().currentIndex(), 1);
}

void TestGathering::rawRidesAlongWithItsPicture_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("paired");
    QTest::newRow("paired") << QByteArray() << true;
    QTest::newRow("PairRawWithJpeg=0")
        << QByteArray("[Advanced]\r\nPairRawWithJpeg=0\r\n") << false;
}

// A dropped folder with a RAW+JPEG pair and a sidecar: one entry, named
// with its RAW in the file box and the status panel; with pairing off, two
// entries. The sidecar is never one.
void TestGathering::rawRidesAlongWithItsPicture() {
    QFETCH(QByteArray, setting);
    QFETCH(bool, paired);
    WindowFixture f;
    f.settings({}, {}, setting);
    MainWindow& w = f.start();
    const QString jpg = p(f, QStringLiteral("P/IMG_1.jpg"));
    const QString raw = p(f, QStringLiteral("P/IMG_1.CR3"));
    f.write("P/IMG_1.jpg", velkar::test::encodeJpeg(32, 24));
    f.write("P/IMG_1.CR3", "raw");
    f.write("P/IMG_1.xmp", "<x/>");
    QVERIFY(f.drop({f.path("P")}));
    if (paired) {
        QCOMPARE(w.job().files(), QStringList{jpg});
        QCOMPARE(w.job().entry(0).companions, QStringList{raw});
        QCOMPARE(f.fileBox()->itemText(0), jpg + QStringLiteral(" (+CR3)"));
    } else {
        // Two pictures, in name order.
        QCOMPARE(w.job().files(), (QStringList{raw, jpg}));
        QCOMPARE(f.fileBox()->itemText(0), raw);
    }
    // The JPEG, shown, names its RAW too (the unpaired RAW here is no
    // picture and is not shown).
    if (!paired)
        f.console().goToFile(1);
    const QString shown =
        paired ? QStringLiteral("IMG_1.jpg (+CR3) (") : QStringLiteral("IMG_1.jpg (");
    QTRY_VERIFY2(w.panelText(StatusSink::Panel::Picture).startsWith(shown),
                 qPrintable(w.panelText(StatusSink::Panel::Picture)));
}

void TestGathering::livePhotoRidesAlongWithItsStill_data() {
    QTest::addColumn<qint64>("movieMs");
    QTest::addColumn<QByteArray>("movieId");
    // "drop": both files in a dropped folder; "dialog": both chosen in the
    // file dialog; "later": the movie dropped after its still, in the add
    // mode.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("paired");
    const QByteArray id("6F1C0B2E-3D4A-4B5C-8D9E-0A1B2C3D4E5F");
    const QByteArray other("0A1B2C3D-4E5F-4B5C-8D9E-6F1C0B2E3D4A");
    QTest::newRow("Live Photo") << qint64(2900) << id << "drop" << true;
    QTest::newRow("chosen in the dialog") << qint64(2900) << id << "dialog" << true;
    QTest::newRow("movie added later") << qint64(2900) << id << "later" << true;
    QTest::newRow("content identifiers differ") << qint64(2900) << other << "drop" << false;
    QTest::newRow("identifiers differ, chosen") << qint64(2900) << other << "dialog" << false;
    QTest::newRow("identifiers differ, added later") << qint64(2900) << other << "later" << false;
    QTest::newRow("long movie") << qint64(60000) << id << "drop" << false;
}

// An iPhone's still and its movie, as the phone writes them, read on the
// gathering worker: one entry where the movie is short and the content
// identifiers agree, two otherwise; the same when they are chosen in the
// file dialog and when the movie joins later.
void TestGathering::livePhotoRidesAlongWithItsStill() {
    QFETCH(qint64, movieMs);
    QFETCH(QByteArray, movieId);
    QFETCH(QString, how);
    QFETCH(bool, paired);
    const bool addedLater = how == QLatin1String("later");
    using namespace velkar::test;
    WindowFixture f;
    f.settings({}, {}, addedLater ? "[Advanced]\r\nAddFile=1\r\n" : "");
    MainWindow& w = f.start();
    const QString still = p(f, QStringLiteral("P/IMG_1.JPG"));
    const QString movie = p(f, QStringLiteral("P/IMG_1.MOV"));
    const QByteArray note =
        appleMakerNote({{0x0011, "6F1C0B2E-3D4A-4B5C-8D9E-0A1B2C3D4E5F"}}, true);
    ExifBuilder exif;
    exif.camera("Apple", "iPhone 15 Pro")
        .raw(ExifBuilder::Exif, 0x927c, 7, quint32(note.size()), note);
    f.write("P/IMG_1.JPG", jpegWithExif(encodeJpeg(32, 24), exif.tiff()));
    if (addedLater)
        QVERIFY(f.drop({still}));
    f.write("P/IMG_1.MOV", livePhotoMovie(movieMs, movieId));
    if (how == QLatin1String("dialog")) {
        f.dialogs->setNextFileNames({movie, still});
        f.action("actionSelectFiles")->trigger();
    } else {
        QVERIFY(f.drop({addedLater ? movie : f.path("P")}));
    }
    // A choice in the dialog is read on the gathering worker too.
    QVERIFY(f.waitUntilIdle());
    if (paired) {
        QCOMPARE(w.job().files(), QStringList{still});
        QCOMPARE(w.job().entry(0).companions, QStringList{movie});
        QCOMPARE(f.fileBox()->itemText(0), still + QStringLiteral(" (+MOV)"));
    } else {
        QCOMPARE(w.job().files(), (QStringList{still, movie}));
        QCOMPARE(w.job().entry(0).companions, QStringList());
    }
}

void TestGathering::addModeOnEmptyList() {
    WindowFixture f;
    f.settings({}, {}, "[Advanced]\r\nAddFile=1\r\n");
    MainWindow& w = f.start();
    QVERIFY(f.drop({f.bmp("a.bmp"), f.bmp("b.bmp")}));
    QCOMPARE(w.job().fileCount(), 2);
    QCOMPARE(w.job().currentIndex(), -1);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("0/2"));
}

void TestGathering::unrecognisedKindsReturnToFirstFile() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QStringList files{f.bmp("a.bmp"), f.bmp("b.bmp")};
    f.dialogs->setNextFileNames(files);
    f.action("actionSelectFiles")->trigger();
    f.console().goToFile(1);
    QVERIFY(f.drop({f.write("x.mp3", "...."), f.write("notes.txt", "x")}));
    QCOMPARE(w.job().files(), files);
    QCOMPARE(w.job().currentIndex(), 0);
}

void TestGathering::folderAndItsOwnFile_data() {
    QTest::addColumn<bool>("fileFirst");
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<int>("times");
    QTest::newRow("folder first, replace: twice") << false << false << 2;
    QTest::newRow("file first, replace: once") << true << false << 1;
    QTest::newRow("folder first, add: once") << false << true << 1;
}

void TestGathering::folderAndItsOwnFile() {
    QFETCH(bool, fileFirst);
    QFETCH(bool, addMode);
    QFETCH(int, times);
    WindowFixture f;
    f.settings({}, {}, addMode ? "[Advanced]\r\nAddFile=1\r\n" : "");
    MainWindow& w = f.start();
    const QString folder = tree(f);
    const QString own = p(f, "P/a.jpg");
    QVERIFY(f.drop(fileFirst ? QStringList{own, folder} : QStringList{folder, own}));
    QCOMPARE(w.job().files().count(own), times);
}

void TestGathering::dataFileDrops() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    const QString job = f.write("job.kvx", dataFileBytes({a}, {"/x/"}, 0));
    QVERIFY(f.drop({job}));
    QCOMPARE(w.job().dataFileName(), job);
    QCOMPARE(w.job().assignments(), QStringList{"/x/"});
    QCOMPARE(w.windowTitle(), QStringLiteral("job.kvx - VELKAR"));
    // With an image beside it, the data file is ignored like any other kind.
    const QString b = f.bmp("b.bmp");
    QVERIFY(f.drop({job, b}));
    QCOMPARE(w.job().files(), QStringList{b});
    QVERIFY(w.job().dataFileName().isEmpty());
}

void TestGathering::destinationFileDrops() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString one = f.write("one.kvp", "[Folder]\r\nSendName=One\r\nSendFolder=/1/\r\n");
    const QString two =
        f.write("two.kvp", "[Folder]\r\nSendName=Two,Zwei\r\nSendFolder=/2/,/z/\r\n");
    QVERIFY(f.drop({one, two}));
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "Two", "Zwei", "ゴミ箱"}));
    QCOMPARE(f.destinationBox()->count(), 4);
    // The job now belongs to the destination file's data file.
    QCOMPARE(w.job().dataFileName(), f.path("two.KVX"));
    QCOMPARE(w.windowTitle(), QStringLiteral("two.KVX - VELKAR"));
    // A folder holding a destination file loads it along with its pictures.
    f.write("Q/three.KVP", "[Folder]\r\nSendName=Three\r\nSendFolder=/3/\r\n");
    f.write("Q/q.jpg", "x");
    QVERIFY(f.drop({f.path("Q")}));
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "Three", "ゴミ箱"}));
    QCOMPARE(w.job().files(), QStringList{p(f, "Q/q.jpg")});
}

void TestGathering::deletedNameCountsAsFolder() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString gone = f.path("gone");
    QVERIFY(f.drop({gone}));
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), gone + QStringLiteral(" ﾌｫﾙﾀﾞ検索中"));
    QVERIFY(f.messages->errors().isEmpty());
}

// A Latin-1 name from an old camera could be listed but never moved: the
// gather leaves it out and the message panel says how many it left out.
void TestGathering::namesThatAreNotTextAreLeftOutWithAMessage() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString ok = f.bmp("P/ok.bmp");
    const QByteArray raw = QFile::encodeName(f.path("P")) + "/lat1\xe9.bmp";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    QVERIFY(f.drop({f.path("P")}));
    QCOMPARE(w.job().files(), QStringList{ok});
    QCOMPARE(w.panelText(StatusSink::Panel::Message),
             QStringLiteral("名前が読めないﾌｧｲﾙを1個除きました"));
}

void TestGathering::dialogInAddMode() {
    WindowFixture f;
    // The dialog offers only the kinds the settings gather.
    f.settings({}, {}, "[Advanced]\r\nAddFile=1\r\nPictureKinds=bmp, Jpeg,JPG\r\n");
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, "/x/");
    f.dialogs->setNextFileNames({b, a});
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(w.job().files(), (QStringList{a, b}));
    QCOMPARE(w.job().assignments(), (QStringList{"/x/", ""}));
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(w.panelText(StatusSink::Panel::Position), QStringLiteral("1/2"));
    const FileDialogRequest r = f.dialogs->lastRequest();
    QCOMPARE(r.title, QStringLiteral("送るﾌｧｲﾙ選択"));
    QCOMPARE(r.filter, QStringLiteral("画像ﾌｧｲﾙ (*.JPG *.JPEG *.BMP)|*.JPG;*.JPEG;*.BMP|"
                                      "JPEG (*.JPG *.JPEG)|*.JPG;*.JPEG|BMP (*.BMP)|*.BMP"));
}

// The file dialog hands the names over in the order they were clicked.
void TestGathering::dialogSelectionJoinsInNameOrder() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString ten = f.bmp("IMG_10.bmp");
    const QString two = f.bmp("img_2.bmp");
    const QString one = f.bmp("IMG_1.bmp");
    f.dialogs->setNextFileNames({ten, two, one});
    f.action("actionSelectFiles")->trigger();
    QCOMPARE(w.job().files(), (QStringList{one, two, ten}));
}

// Clips are on by default: a dropped folder gives them among the photos in
// one name order, and the file dialog offers them as a kind of their own.
void TestGathering::videosJoinLikePictures() {
    WindowFixture f;
    MainWindow& w = f.start();
    for (const char* name : {"V/IMG_10.mp4", "V/IMG_2.JPG", "V/img_3.MOV", "V/IMG_1.HEIC",
                             "V/MVI_4.MTS", "V/notes.txt", "V/IMG_2.AAE", "V/clip.webm"})
        f.write(QString::fromLatin1(name), "x");
    QVERIFY(f.drop({f.path("V")}));
    QStringList want;
    for (const char* name : {"V/clip.webm", "V/IMG_1.HEIC", "V/IMG_2.JPG", "V/img_3.MOV",
                             "V/IMG_10.mp4", "V/MVI_4.MTS"})
        want << p(f, QString::fromLatin1(name));
    QCOMPARE(w.job().files(), want);

    f.dialogs->setNextFileNames({p(f, "V/img_3.MOV")});
    f.action("actionSelectFiles")->trigger();
    const QString filter = f.dialogs->lastRequest().filter;
    QVERIFY2(filter.startsWith(QStringLiteral("画像ﾌｧｲﾙ (*.JPG *.JPEG ")), qPrintable(filter));
    QVERIFY2(filter.contains(QStringLiteral(" *.WEBM)|*.JPG;")), qPrintable(filter));
    QVERIFY2(filter.endsWith(
                 QStringLiteral("|Video (*.MP4 *.MOV *.M4V *.3GP *.MTS *.M2TS *.AVI *.MKV *.WEBM)|"
                                "*.MP4;*.MOV;*.M4V;*.3GP;*.MTS;*.M2TS;*.AVI;*.MKV;*.WEBM")),
             qPrintable(filter));
}

void TestGathering::lockIsReleasedWhenAStepFails() {
    WindowFixture f;
    MainWindow& w = f.start();
    // A ".KVX" that is a folder cannot be read as a data file.
    QDir().mkpath(f.path("bad.kvx"));
    QVERIFY(f.drop({f.path("bad.kvx"), f.path("other")}));
    QVERIFY(f.drop({f.path("bad.kvx")}));
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(w.commandsEnabled());
    QVERIFY(f.topPanel()->isVisibleTo(&w));
    QVERIFY(w.close());
    // While locked, drops are refused.
    WindowFixture g;
    MainWindow& v = g.start();
    const CommandGuard::Hold hold = v.commandGuard().hold();
    QVERIFY(!g.drop({g.bmp("a.bmp")}));
    QCOMPARE(v.job().fileCount(), 0);
}

void TestGathering::picturesAheadAreDecodedAndGatheringDropsThem() {
    WindowFixture f;
    f.start();
    QStringList files;
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"})
        files << f.write(QLatin1String(name), velkar::test::encodeJpeg(320, 240));
    PictureArea* area = f.pictureArea();
    QVERIFY(f.drop(files));
    QTRY_VERIFY(!area->isDecoding() && !area->isPrefetching());

    // Forward: the next picture was decoded ahead and is shown at once.
    QTest::keyClick(f.destinationBox(), Qt::Key_PageDown);
    QCOMPARE(area->pictureFileName(), files.at(1));
    QTRY_COMPARE(area->cacheHits(), 1);
    QVERIFY(!area->isDecoding());
    QTRY_VERIFY(!area->isPrefetching());
    QTest::keyClick(f.destinationBox(), Qt::Key_PageDown);
    QTRY_COMPARE(area->cacheHits(), 2);
    QVERIFY(!area->isDecoding());
    // And back: the one before is still kept.
    QTRY_VERIFY(!area->isPrefetching());
    QTest::keyClick(f.destinationBox(), Qt::Key_PageUp);
    QCOMPARE(area->pictureFileName(), files.at(1));
    QTRY_COMPARE(area->cacheHits(), 3);
    QVERIFY(!area->isDecoding());

    // A new gathering of the same files starts from nothing kept.
    QTRY_VERIFY(!area->isPrefetching());
    QVERIFY(f.drop(files));
    QCOMPARE(area->pictureFileName(), files.at(0));
    QVERIFY(area->isDecoding());
    QCOMPARE(area->cacheHits(), 3);
    QTRY_VERIFY(!area->isDecoding());
}

QTEST_MAIN(TestGathering)
#include "tst_Gathering.moc"
