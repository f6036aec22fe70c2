// The job commands on the real window: the data file commands, the move and
// copy commands and file separation; with them the destination dialog's and
// the behaviour dialog's hand-over to the window.

#include "support_window.h"

#include "app/CommandGuard.h"
#include "app/JobCommands.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "core/DataFile.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/BehaviourDialog.h"
#include "dialogs/DestinationDialog.h"
#include "dialogs/NumberPalette.h"
#include "images/ThumbnailCache.h"
#include "sorting/FileOps.h"
#include "sorting/RunLogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace velkar;
using velkar::test::WindowFixture;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Clicks a button of the dialog as soon as it is shown modally.
void clickWhenShown(QDialog* dialog, const char* button) {
    QTimer::singleShot(0, dialog, [dialog, button] {
        QTRY_VERIFY(dialog->isVisible());
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    });
}

// The check of which listed files exist, held at its first file until the
// test lets it go, as a sleeping disk or a lost network share holds it.
class HeldExistenceCheck {
public:
    std::function<bool(const QString&)> check() {
        return [this](const QString& path) {
            if (m_calls++ == 0) {
                m_entered.release();
                m_gate.acquire();
            }
            return fileExistsAt(path);
        };
    }
    // Waits for the worker to reach the check.
    bool waitUntilEntered() { return m_entered.tryAcquire(1, 20000); }
    void release() { m_gate.release(); }

private:
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<int> m_calls{0};
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The test's own desktop thumbnail cache, and one destination, "Out", whose
// folder is returned.
QString ownCacheAndOutFolder(WindowFixture& f) {
    qputenv("XDG_CACHE_HOME", f.path("cache").toUtf8());
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    QDir().mkpath(out);
    f.settings({"Out"}, {out});
    return out;
}

// A red thumbnail, as the desktop would have cached it for the file.
bool cacheRedThumbnail(const ThumbnailCache& cache, const QString& path, qint64 mtime) {
    QImage thumbnail(8, 6, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    return cache.write(path, mtime, thumbnail, ThumbnailSize::Normal);
}

bool hasRedThumbnail(const ThumbnailCache& cache, const QString& path, qint64 mtime) {
    return cache.readFresh(path, mtime, ThumbnailSize::Normal).pixelColor(1, 1) == QColor(Qt::red);
}

} // namespace

class TestJobCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveAsAndSave();
    void saveAsDefaultEnablesAutoSave();
    void openDataFileKinds();
    void openCancelledChangesNothing();
    void openingWaitsOnAWorker_data();
    void openingWaitsOnAWorker();
    void fifoInPlaceOfTheDataFile();
    void destinationDialogHandOver_data();
    void destinationDialogHandOver();
    void behaviourSettings();
    void moveThroughTheMenu();
    void thumbnailsFollowTheirFilesThroughAMoveAndItsUndo();
    void thumbnailsFollowWhatTheRunDid_data();
    void thumbnailsFollowWhatTheRunDid();
    void copyReportsUnwritableLog();
    void separation();
    void separationOfEmptyList();
};

void TestJobCommands::saveAsAndSave() {
    WindowFixture f;
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    // Save without a data file asks for a name; "job" becomes job.KVX.
    f.dialogs->setNextFileName(f.path("job"));
    f.action("actionSave")->trigger();
    // Written on a worker: the window takes no command until it is done.
    QVERIFY(!w.commandsEnabled());
    QTRY_VERIFY(w.commandsEnabled());
    const FileDialogRequest r = f.dialogs->lastRequest();
    QCOMPARE(r.title, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙを保存"));
    QCOMPARE(r.defaultSuffix, QStringLiteral("KVX"));
    QCOMPARE(r.filter, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ (*.KVX)|*.KVX|全てのﾌｧｲﾙ (*.*)|*.*"));
    QCOMPARE(w.job().dataFileName(), f.path("job.KVX"));
    QCOMPARE(w.windowTitle(), QStringLiteral("job.KVX - VELKAR"));
    QCOMPARE(readAll(f.path("job.KVX")), dataFileBytes({a}, {QString()}, 0));
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QStringLiteral("保存終了"));
    QVERIFY(!f.action("actionAutoSave")->isEnabled());
    // Ctrl+S then writes the same file without a question.
    w.job().setAssignment(0, "/x/");
    const int asked = f.dialogs->requests().size();
    f.action("actionSave")->trigger();
    QTRY_VERIFY(w.commandsEnabled());
    QCOMPARE(f.dialogs->requests().size(), asked);
    QCOMPARE(readAll(f.path("job.KVX")), dataFileBytes({a}, {"/x/"}, 0));
}

void TestJobCommands::saveAsDefaultEnablesAutoSave() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.dialogs->setNextFileName(f.path("velkar.KVX"));
    f.action("actionSaveAs")->trigger();
    QTRY_VERIFY(w.commandsEnabled());
    QVERIFY(f.action("actionAutoSave")->isEnabled());
    QVERIFY(QFile::exists(f.path("velkar.KVX")));
    QCOMPARE(readAll(f.path("velkar.KVX")), QByteArray());
    f.dialogs->setNextFileName(f.path("other.KVX"));
    f.action("actionSaveAs")->trigger();
    QTRY_VERIFY(w.commandsEnabled());
    QVERIFY(!f.action("actionAutoSave")->isEnabled());
}

void TestJobCommands::openDataFileKinds() {
    WindowFixture f;
    f.settings({"Keep"}, {"/k/"}, "[Advanced]\r\nNumberSend=1\r\n");
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    const QString b = f.bmp("b.bmp");
    f.dialogs->setNextFileNames({a, b});
    f.action("actionSelectFiles")->trigger();

    // A destination file: the file list stays, the next save goes to its
    // ".KVX" namesake.
    const QString kvp = f.write("sort/x.kvp", "[Folder]\r\nSendName=X,Y\r\nSendFolder=/x/,/y/\r\n");
    f.dialogs->setNextFileName(kvp);
    f.action("actionOpenData")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(f.dialogs->lastRequest().title, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙを開く"));
    QCOMPARE(w.job().files(), (QStringList{a, b}));
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "X", "Y", "ゴミ箱"}));
    QCOMPARE(w.job().dataFileName(), f.path("sort/x.KVX"));
    QCOMPARE(f.menu("menuNextDestination")->actions().size(), 4);
    QVERIFY(w.commandsEnabled());
    f.action("actionSave")->trigger();
    QTRY_VERIFY(w.commandsEnabled());
    QVERIFY(QFile::exists(f.path("sort/x.KVX")));

    // A number file: applied to the palette without being kept.
    const QString kvm = f.write("n.KVM", "2,1,0,3,4,5,6,7,8,9");
    f.dialogs->setNextFileName(kvm);
    f.action("actionOpenData")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(currentNumberText(*f.palette()), QStringLiteral("2,1,0,3,4,5,6,7,8,9"));
    QVERIFY(f.palette()->numberText().isEmpty());

    // A data file, whose destination file beside it comes first.
    const QString job = f.write("other/job.kvx", dataFileBytes({b, a}, {"/q/", ""}, -1));
    f.write("other/job.KVP", "[Folder]\r\nSendName=Q\r\nSendFolder=/q/\r\n");
    f.dialogs->setNextFileName(job);
    f.action("actionOpenData")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().files(), (QStringList{b, a}));
    QCOMPARE(w.job().currentIndex(), 1);
    QCOMPARE(w.job().dataFileName(), job);
    QCOMPARE(f.destinationBox()->itemText(1), QStringLiteral("Q"));
    QCOMPARE(currentNumberText(*f.palette()), QStringLiteral("0,1,2,3,4,5,6,7,8,9"));
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
    QVERIFY(w.commandsEnabled());
    QVERIFY(f.messages->errors().isEmpty());
}

void TestJobCommands::openCancelledChangesNothing() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.dialogs->setNextCancel();
    f.action("actionOpenData")->trigger();
    QVERIFY(w.commandsEnabled());
    QCOMPARE(w.job().fileCount(), 0);
    // A data file that cannot be read is reported and changes nothing.
    const QString a = f.bmp("a.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    QDir().mkpath(f.path("dir.kvx"));
    f.dialogs->setNextFileName(f.path("dir.kvx"));
    f.action("actionOpenData")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(f.messages->errors().size(), 1);
    QCOMPARE(w.job().files(), QStringList{a});
    QVERIFY(w.commandsEnabled());
}

// A data file is read and its files checked on a worker: the window goes on
// repainting and shows how far the check has come, its commands wait behind
// the guard, and Esc drops the opening with the job exactly as it was.
void TestJobCommands::openingWaitsOnAWorker_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("completes") << false;
    QTest::newRow("cancelled with Esc") << true;
}

void TestJobCommands::openingWaitsOnAWorker() {
    QFETCH(bool, cancel);
    WindowFixture f;
    f.settings({"Keep"}, {"/k/"});
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    const QString b = f.bmp("in/b.bmp");
    const QString c = f.bmp("in/c.bmp");
    const QString job = f.write("job.kvx", dataFileBytes({b, c}, {"/q/", ""}, 1));
    f.write("job.KVP", "[Folder]\r\nSendName=Q\r\nSendFolder=/q/\r\n");
    HeldExistenceCheck held;
    w.findChild<JobCommands*>()->setFileExistsCheck(held.check());

    f.dialogs->setNextFileName(job);
    f.action("actionOpenData")->trigger();
    QVERIFY(held.waitUntilEntered());
    PaintCounter paints(f.pictureArea());
    f.pictureArea()->update();
    QTRY_VERIFY(paints.count > 0);
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("データ読み込み中 (0 / 2 ﾌｧｲﾙ)"));
    QSignalSpy refused(&w.commandGuard(), &CommandGuard::refused);
    f.action("actionSeparateFiles")->trigger();
    QCOMPARE(refused.count(), 1);
    QCOMPARE(w.job().files(), QStringList{a});

    if (!cancel) {
        held.release();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(w.job().files(), (QStringList{b, c}));
        QCOMPARE(w.job().currentIndex(), 1);
        QCOMPARE(w.job().dataFileName(), job);
        QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "Q", "ゴミ箱"}));
        QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
        return;
    }
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.commandsEnabled());
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
    // The worker goes on to its end; what it found goes nowhere. Its result
    // was posted before the pool was done, and so reaches the window before
    // this mark does.
    held.release();
    QThreadPool::globalInstance()->waitForDone();
    bool marked = false;
    QMetaObject::invokeMethod(
        &w, [&marked] { marked = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(marked);
    QCOMPARE(w.job().files(), QStringList{a});
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(w.job().dataFileName(), QString());
    QCOMPARE(w.job().entryNames(), (QStringList{"取り消し", "Keep", "ゴミ箱"}));
    QVERIFY(f.messages->errors().isEmpty());
    // Esc with nothing under way does nothing, and the next opening works.
    QTest::keyClick(&w, Qt::Key_Escape);
    w.findChild<JobCommands*>()->setFileExistsCheck({});
    f.dialogs->setNextFileName(job);
    f.action("actionOpenData")->trigger();
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().files(), (QStringList{b, c}));
}

// A FIFO named like a data file would block whatever opens it until a writer
// comes, perhaps never: it is refused as no file, and the window goes on.
void TestJobCommands::fifoInPlaceOfTheDataFile() {
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are a POSIX thing");
#else
    WindowFixture f;
    MainWindow& w = f.start();
    const QString a = f.bmp("a.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    const QString fifo = f.path("pipe.kvx");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(f.sendDrop({fifo}));
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY2(f.messages->errors().constFirst().contains(fifo),
             qPrintable(f.messages->errors().constFirst()));
    QCOMPARE(w.job().files(), QStringList{a});
#endif
}

void TestJobCommands::destinationDialogHandOver_data() {
    QTest::addColumn<bool>("withDataFile");
    QTest::addColumn<bool>("ok");
    QTest::newRow("settings file, OK") << false << true;
    QTest::newRow("settings file, cancel") << false << false;
    QTest::newRow("destination file, OK") << true << true;
}

void TestJobCommands::destinationDialogHandOver() {
    QFETCH(bool, withDataFile);
    QFETCH(bool, ok);
    WindowFixture f;
    f.settings({"A B", "C,D"}, {"/ab/", "/cd/"});
    MainWindow& w = f.start();
    const QByteArray settingsBefore = readAll(f.path("velkar.INI"));
    if (withDataFile)
        w.job().setDataFileName(f.path("job.kvx"));
    f.destinationBox()->setCurrentIndex(2);
    f.menu("menuNextDestination")->actions().at(2)->trigger();
    DestinationDialog* dialog = w.findChild<DestinationDialog*>();
    f.dialogs->setNextFileName(f.path("new"));
    QTimer::singleShot(0, dialog, [dialog, ok] {
        QTRY_VERIFY(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("New"));
        dialog->chooseFolder();
        dialog->addDestination();
        dialog
            ->findChild<QPushButton*>(ok ? QStringLiteral("okButton")
                                         : QStringLiteral("cancelButton"))
            ->click();
    });
    f.action("actionDestinations")->trigger();
    QStringList names{"取り消し", "A B", "C,D"};
    if (ok)
        names << "New";
    names << "ゴミ箱";
    QCOMPARE(w.job().entryNames(), names);
    QCOMPARE(f.destinationBox()->count(), names.size());
    QCOMPARE(w.job().entryFolders().size(), names.size());
    // The submenu is rebuilt whichever button closed the dialog.
    QCOMPARE(f.menu("menuNextDestination")->actions().size(), names.size());
    QVERIFY(f.menu("menuNextDestination")->actions().at(0)->isChecked());
    if (ok && withDataFile) {
        QCOMPARE(readAll(f.path("velkar.INI")), settingsBefore);
        QVERIFY(readAll(f.path("job.KVP")).contains("SendName=\"A B\",\"C,D\",New"));
    } else if (ok) {
        QVERIFY(readAll(f.path("velkar.INI")).contains("SendName=\"A B\",\"C,D\",New"));
    } else {
        QCOMPARE(readAll(f.path("velkar.INI")), settingsBefore);
    }
}

void TestJobCommands::behaviourSettings() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.action("actionScaleQuarter")->trigger();
    BehaviourDialog* dialog = w.findChild<BehaviourDialog*>();
    QTimer::singleShot(0, dialog, [dialog] {
        QTRY_VERIFY(dialog->isVisible());
        dialog->findChild<QComboBox*>(QStringLiteral("scaleBox"))->setCurrentIndex(3);
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    f.action("actionBehaviour")->trigger();
    QCOMPARE(int(w.job().settings.jpegScale), 3);
    QVERIFY(readAll(f.path("velkar.INI")).contains("JPEGScale=3"));
    clickWhenShown(w.findChild<AboutDialog*>(), "okButton");
    f.action("actionAbout")->trigger();
    QVERIFY(!w.findChild<AboutDialog*>()->isVisible());
}

void TestJobCommands::moveThroughTheMenu() {
    WindowFixture f;
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    QDir().mkpath(out);
    f.settings({"Out"}, {out});
    MainWindow& w = f.start();
    const QString a = f.bmp("in/a.bmp");
    const QString b = f.bmp("in/b.bmp");
    const QString c = f.bmp("in/c.bmp");
    f.dialogs->setNextFileNames({a, b, c});
    f.action("actionSelectFiles")->trigger();
    f.dialogs->setNextFileName(f.path("job.KVX"));
    f.action("actionSaveAs")->trigger();
    QVERIFY(f.waitUntilIdle());
    w.job().setAssignment(0, out);
    w.job().setAssignment(2, out);
    f.console().goToFile(2);
    f.action("actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(out + "a.bmp"));
    QVERIFY(QFile::exists(out + "c.bmp"));
    QVERIFY(!QFile::exists(a));
    QCOMPARE(w.job().files(), QStringList{b});
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(f.fileBox()->count(), 1);
    QTRY_COMPARE(w.panelText(StatusSink::Panel::Message),
                 QStringLiteral("2 ファイルを 1 フォルダに移動。Ctrl+Z で元に戻せます。"));
    // Saved before the new position is chosen: the current file had left.
    QCOMPARE(readAll(f.path("job.KVX")), dataFileBytes({b}, {QString()}, -1));
    QCOMPARE(readAll(f.path("MOVED.TXT")),
             QByteArray("\"" + c.toUtf8() + "\",\"" + out.toUtf8() + "c.bmp\"\r\n\"" + a.toUtf8() +
                        "\",\"" + out.toUtf8() + "a.bmp\"\r\n"));
    QVERIFY(f.messages->errors().isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestJobCommands::thumbnailsFollowTheirFilesThroughAMoveAndItsUndo() {
    WindowFixture f;
    const QString out = ownCacheAndOutFolder(f);
    const ThumbnailCache cache(f.path("cache/thumbnails"));
    MainWindow& w = f.start();
    const QString a = f.bmp("in/a.bmp");
    const qint64 mtime = ThumbnailCache::modificationTime(a);
    QVERIFY(cacheRedThumbnail(cache, a, mtime));
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, out);

    const auto hasThumbnail = [&](const QString& path) {
        return hasRedThumbnail(cache, path, mtime);
    };
    f.action("actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(out + "a.bmp"));
    QTRY_VERIFY(hasThumbnail(out + "a.bmp") &&
                !QFileInfo::exists(cache.thumbnailPath(a, ThumbnailSize::Normal)));

    f.action("actionUndo")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(a));
    QTRY_VERIFY(hasThumbnail(a) &&
                !QFileInfo::exists(cache.thumbnailPath(out + "a.bmp", ThumbnailSize::Normal)));
    QVERIFY(f.messages->errors().isEmpty());
}

void TestJobCommands::thumbnailsFollowWhatTheRunDid_data() {
    QTest::addColumn<bool>("journalReplaced");
    // Another run's journal takes the place of the move's before the move
    // has ended, as a run started right after would replace it: the move
    // cannot end its journal and says so.
    QTest::newRow("journal replaced before the run ends") << true;
    QTest::newRow("a copy started right after") << false;
}

// What moved where is what the run did, not what the journal holds by the
// time the thumbnails are brought up to date.
void TestJobCommands::thumbnailsFollowWhatTheRunDid() {
    QFETCH(bool, journalReplaced);
    WindowFixture f;
    const QString out = ownCacheAndOutFolder(f);
    const ThumbnailCache cache(f.path("cache/thumbnails"));
    MainWindow& w = f.start();
    const QString a = f.bmp("in/a.bmp");
    const QString b = f.bmp("in/b.bmp");
    const qint64 mtime = ThumbnailCache::modificationTime(a);
    QVERIFY(cacheRedThumbnail(cache, a, mtime));
    if (journalReplaced) {
        const QString journal = f.programPaths().logFile(runJournalName());
        w.setFileOps(std::make_shared<SystemFileOps>(
            [journal, moved = out + "a.bmp"](FileStep step, const QString& path) {
                if (step == FileStep::Rename && path == moved) {
                    QFile file(journal);
                    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                        file.write("velkar-journal,2,copy,\"\"\n") < 0)
                        return EIO;
                }
                return 0;
            }));
    }
    f.dialogs->setNextFileNames({a, b});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, out);

    f.action("actionMove")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(out + "a.bmp"));
    if (journalReplaced) {
        QCOMPARE(f.messages->errors().size(), 1);
        // Nor does the run offer to undo what it did: its journal no longer
        // holds it.
        QVERIFY(!f.action("actionUndo")->isEnabled());
    } else {
        QCOMPARE(w.job().files(), QStringList{b});
        w.job().setAssignment(0, out);
        f.action("actionCopy")->trigger();
        QVERIFY(f.waitUntilIdle());
        QVERIFY(QFile::exists(out + "b.bmp"));
        QVERIFY(f.messages->errors().isEmpty());
        QVERIFY(f.action("actionUndo")->isEnabled());
    }
    QTRY_VERIFY(hasRedThumbnail(cache, out + "a.bmp", mtime) &&
                !QFileInfo::exists(cache.thumbnailPath(a, ThumbnailSize::Normal)));
}

void TestJobCommands::copyReportsUnwritableLog() {
    WindowFixture f;
    const QString out = QDir::toNativeSeparators(f.path("out")) + QDir::separator();
    QDir().mkpath(out);
    f.settings({"Out"}, {out});
    MainWindow& w = f.start();
    const QString a = f.bmp("in/a.bmp");
    f.dialogs->setNextFileNames({a});
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, out);
    // A folder in the way of the log: the copy is done, the log cannot be.
    QDir().mkpath(f.path("COPIED.TXT"));
    f.action("actionCopy")->trigger();
    QVERIFY(f.waitUntilIdle());
    QVERIFY(QFile::exists(a));
    QVERIFY(QFile::exists(out + "a.bmp"));
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(f.messages->errors().at(0).contains(QStringLiteral("COPIED.TXT")));
}

void TestJobCommands::separation() {
    WindowFixture f;
    MainWindow& w = f.start();
    QStringList before;
    for (int i = 0; i < 4; ++i)
        before << f.bmp(QStringLiteral("p%1.bmp").arg(i));
    f.dialogs->setNextFileNames(before);
    f.action("actionSelectFiles")->trigger();
    w.job().setAssignment(0, "/a/");
    w.job().setAssignment(2, "/c/");
    f.console().goToFile(3);
    f.action("actionSeparateFiles")->trigger();
    QCOMPARE(w.job().files(), (QStringList{before[0], before[2], before[1], before[3]}));
    QCOMPARE(w.job().assignments(), (QStringList{"/a/", "/c/", "", ""}));
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(f.fileBox()->currentText(), before[0]);
    QCOMPARE(w.panelText(StatusSink::Panel::Message), QString());
    f.action("actionSeparateFiles")->trigger();
    QCOMPARE(w.job().files(), (QStringList{before[0], before[2], before[1], before[3]}));
}

void TestJobCommands::separationOfEmptyList() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.action("actionSeparateFiles")->trigger();
    QCOMPARE(w.job().fileCount(), 0);
    QCOMPARE(w.job().currentIndex(), -1);
    QVERIFY(f.messages->errors().isEmpty());
}

QTEST_MAIN(TestJobCommands)
#include "tst_JobCommands.moc"
