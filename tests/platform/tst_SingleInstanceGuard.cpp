/*
 * Tests SingleInstanceGuard by pairing this test process with copies of itself: main runs
 * runGuardChild when given --guard-child, and otherwise runs the Qt tests on the offscreen
 * platform unless the caller set one. Each test uses its own temporary directory as the runtime
 * directory but the same name kName, so guards within one test meet while separate tests stay
 * apart. Every guard gets its directory, name and, where used, names and token before start().
 * start() returns true for the first instance, which then serves requests on a local socket. A
 * later start returns false after handing over; the first then emits argumentsHandedOver and
 * afterwards firstInstanceActivated. Some tests write the socket protocol by hand, to check that
 * malformed requests are refused and that names still reach a first instance that rejects the
 * token line.
 */
#include "platform/SingleInstanceGuard.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#include <unistd.h>
#endif

using namespace velkar;

namespace {

// Every guard here, the children included, uses this name; only the runtime directory separates
// one test from another.
const QString kName = QStringLiteral("Ident745");
constexpr int kProcessTimeoutMs = 30000;

// ---------------------------------------------------------------------------
// The other process: this same executable started with
//   --guard-child <runtime dir> [names...]
// and the activation token, if any, in XDG_ACTIVATION_TOKEN, as a launcher
// gives it.
// It reports on its standard output, one line each: ENDED when its guard
// sends it away, READY once it runs as the first instance, ACTIVATED:<window>
// each time a later start brings it forward. As the first instance it runs until its
// standard input is closed.

void say(const QString& line) {
    // One report per line, flushed at once: stdout is a pipe to the parent and would otherwise
    // stay buffered while the parent waits on the line.
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// argv[1] is --guard-child, argv[2] the runtime directory and the rest the names to hand over;
// fewer than three arguments returns 2.
int runGuardChild(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[2]);

    QWidget main;
    main.setObjectName(QStringLiteral("main"));
    auto* guard = new SingleInstanceGuard(&main);
    guard->setRuntimeDirectory(dir);
    guard->setUniqueName(kName);
    QStringList handOver;
    for (int i = 3; i < argc; ++i)
        handOver << QString::fromLocal8Bit(argv[i]);
    guard->setArgumentsToHandOver(handOver);
    // qEnvironmentVariable gives an empty string when the variable is unset, so a child started
    // without a token passes an empty one.
    guard->setActivationToken(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    // Reports the window's object name, or "none" when the signal carries a null window.
    QObject::connect(guard, &SingleInstanceGuard::firstInstanceActivated, [](QWidget* w) {
        say(QStringLiteral("ACTIVATED:") + (w ? w->objectName() : QStringLiteral("none")));
    });
    // start() returning false means another instance answered, so the child prints only ENDED and
    // exits with 0; the tests expect exactly the line list {"ENDED"}.
    if (!guard->start()) {
        say(QStringLiteral("ENDED"));
        return 0;
    }
    main.show();
    // READY comes after the window is shown, so a parent that has seen it knows the child now
    // serves as the first instance.
    say(QStringLiteral("READY"));
#ifdef Q_OS_UNIX
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        // When the parent closes the child's stdin, read returns 0 (or fails), which quits the
        // event loop and lets the guard end normally.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
#endif
    return QApplication::exec();
}

// One started copy of the child, with everything it said so far.
class GuardProcess {
public:
    explicit GuardProcess(const QString& dir, const QStringList& handOver = {},
                          const QString& activationToken = QString()) {
        // Output is gathered as it arrives, so lines(), count() and said() always see everything
        // printed so far.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        });
        // The child's standard error goes straight to the test's own, so only report lines reach
        // m_output.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The inherited XDG_ACTIVATION_TOKEN is removed first, so a value this process set itself
        // never leaks into a child; only the token passed here is given.
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        if (!activationToken.isEmpty())
            environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), activationToken);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(),
                        QStringList{QStringLiteral("--guard-child"), dir} + handOver);
    }
    // A child still running, such as a first instance left when a check fails, is killed and
    // reaped so it does not outlive the test.
    ~GuardProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kProcessTimeoutMs);
        }
    }

    QStringList lines() const { return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    int count(const QString& line) const { return int(lines().count(line)); }
    bool said(const QString& line) const { return lines().contains(line); }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    void closeInput() { m_process.closeWriteChannel(); }
    void kill() { m_process.kill(); }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestSingleInstanceGuard : public QObject {
    Q_OBJECT

private:
    // The lock file the guards of this test use in `dir`.
    static QString lockPathIn(const QString& dir) {
        SingleInstanceGuard probe;
        probe.setRuntimeDirectory(dir);
        probe.setUniqueName(kName);
        return probe.lockFilePath();
    }

private slots:
    // This test process is the first instance; a second start (a child
    // process) ends by itself and brings forward the window expected here.
    void duplicateEndsAndBringsFirstForward_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");
        // Each row names the situation set up in this process and the object name of the window
        // the guard must bring forward.
        QTest::newRow("main window only") << "plain"
                                          << "main";
        QTest::newRow("modal dialog open") << "modal"
                                           << "dialog";
        QTest::newRow("another window active last") << "tools"
                                                    << "tools";
        QTest::newRow("window active last since closed") << "tools closed"
                                                         << "main";
    }

    void duplicateEndsAndBringsFirstForward() {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        auto* guard = new SingleInstanceGuard(&main);
        guard->setRuntimeDirectory(dir.path());
        guard->setUniqueName(kName);
        QVERIFY(guard->start());
        QVERIFY(guard->isFirstInstance());
        QVERIFY(QFile::exists(guard->lockFilePath()));
        main.show();
        main.activateWindow();
        // Waiting until main is really active gives every situation the same starting point.
        QTRY_COMPARE(QApplication::activeWindow(), &main);

        QDialog dialog(&main);
        dialog.setObjectName(QStringLiteral("dialog"));
        QWidget tools;
        tools.setObjectName(QStringLiteral("tools"));
        // The modal dialog is shown and then main is activated, so the dialog is not active when
        // the request comes; the row expects the dialog all the same.
        if (situation == QLatin1String("modal")) {
            dialog.setModal(true);
            dialog.show();
            QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
            // The dialog is behind another window when the request comes.
            main.activateWindow();
        } else if (situation.startsWith(QLatin1String("tools"))) {
            tools.show();
            tools.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &tools);
            // In "tools closed" the last active window is hidden again, and the row expects main
            // instead.
            if (situation.endsWith(QLatin1String("closed")))
                tools.hide();
        }

        // The spy exists before the child starts, so the emission cannot be missed.
        QSignalSpy activated(guard, &SingleInstanceGuard::firstInstanceActivated);
        GuardProcess second(dir.path());
        // QTRY keeps the event loop running, and that is what lets this process serve the child's
        // request while it waits.
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kProcessTimeoutMs);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.lines(), QStringList{"ENDED"});

        QCOMPARE(activated.count(), 1);
        auto* window = activated.first().first().value<QWidget*>();
        QVERIFY(window != nullptr);
        QCOMPARE(window->objectName(), expected);
        // The window the signal names must also become the active one.
        QTRY_VERIFY(QApplication::activeWindow() == window);

        // The first instance is undisturbed, and its lock goes with it.
        const QString lock = guard->lockFilePath();
        QVERIFY(guard->isFirstInstance());
        delete guard;
        // Deleting the guard removes its lock file.
        QVERIFY(!QFile::exists(lock));
    }

    // A second start hands its names over: the first receives them whole
    // and in order, before it comes forward.
    void duplicateHandsItsArgumentsOver_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one") << QStringList{"/pictures/a.jpg"};
        QTest::newRow("order and duplicates kept")
            << QStringList{"/p/b.jpg", "/p/a.jpg", "/p/b.jpg", "/p/folder"};
        // Names hold spaces, non-ASCII text and line breaks; the last one imitates a protocol
        // line, so a name must never be read as a command.
        QTest::newRow("spaces, non-ASCII, line breaks") << QStringList{
            "/p/with space.jpg", "/写真/旅行.JPG", "/p/two\nlines.bmp", "/p/VELKAR-ACTIVATE\n"};
        // Each name is 40 characters of folder path, the number and ".jpg": 2000 × 44 + 6890
        // digits = 94890 characters, or 96890 bytes with one NUL after each name.
        QStringList many;
        for (int i = 0; i < 2000; ++i)
            many << QStringLiteral("/a/rather/long/folder/name/for/pictures/%1.jpg").arg(i);
        QTest::newRow("a large selection") << many;
    }

    void duplicateHandsItsArgumentsOver() {
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        auto* guard = new SingleInstanceGuard(&main);
        guard->setRuntimeDirectory(dir.path());
        guard->setUniqueName(kName);
        QVERIFY(guard->start());
        main.show();

        QStringList events;
        QList<QStringList> received;
        connect(guard, &SingleInstanceGuard::argumentsHandedOver, this,
                [&](const QStringList& arguments) {
                    events << QStringLiteral("handed over");
                    received << arguments;
                });
        connect(guard, &SingleInstanceGuard::firstInstanceActivated, this,
                [&] { events << QStringLiteral("activated"); });

        GuardProcess second(dir.path(), names);
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kProcessTimeoutMs);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(second.lines(), QStringList{"ENDED"});
        // The order is checked: the names arrive before the first instance comes forward.
        QTRY_COMPARE(events, (QStringList{"handed over", "activated"}));
        QCOMPARE(received, QList<QStringList>{names});

        // A start without names only brings the first forward.
        GuardProcess third(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(third.finished(), kProcessTimeoutMs);
        QTRY_COMPARE(events, (QStringList{"handed over", "activated", "activated"}));
        QCOMPARE(received.size(), 1);
    }

    // The activation token a later start was given comes with its request,
    // with names or without; one that could not travel intact as a line of
    // visible ASCII stays behind, and the first instance comes forward all
    // the same. Coming forward leaves the process's environment as it was,
    // also on Wayland, where the token is presented to the compositor: other
    // threads may read the environment. (e2e_tst_wayland runs this under a
    // compositor.)
    void activationTokenTravelsWithTheRequest_data() {
        // Each row gives the names, the token the later start was given and the token the first
        // instance must receive; an empty received value means the token stayed behind.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("received");
        const QString token = QStringLiteral("4fa6474ddb5537a070e0ef20f173ec7f");
        QTest::newRow("token alone") << QStringList() << token << token;
        QTest::newRow("token with names") << QStringList{"/p/a.jpg", "/p/folder"}
                                          << QStringLiteral("kwin-12_x/y:z") << "kwin-12_x/y:z";
        QTest::newRow("no token") << QStringList{"/p/a.jpg"} << QString() << QString();
        QTest::newRow("a blank in it") << QStringList{"/p/a.jpg"} << "abc def" << QString();
        QTest::newRow("not ASCII") << QStringList() << "t\u00f6ken" << QString();
        // The two rows mark the limit: 257 characters is dropped, 256 arrives whole.
        QTest::newRow("too long") << QStringList() << QString(257, QLatin1Char('x')) << QString();
        QTest::newRow("longest") << QStringList() << QString(256, QLatin1Char('x'))
                                 << QString(256, QLatin1Char('x'));
    }

    void activationTokenTravelsWithTheRequest() {
        QFETCH(QStringList, names);
        QFETCH(QString, token);
        QFETCH(QString, received);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QWidget main;
        main.setObjectName(QStringLiteral("main"));
        auto* guard = new SingleInstanceGuard(&main);
        guard->setRuntimeDirectory(dir.path());
        guard->setUniqueName(kName);
        QVERIFY(guard->start());
        main.show();
        // Qt's Wayland plug-in presents a token it finds in the environment
        // whenever its focus changes: the variable is set once the window
        // has the focus, so that only the coming forward could touch it.
        QTRY_VERIFY(main.isActiveWindow());
        // The value planted here must be unchanged after coming forward, as checked at the end.
        qputenv("XDG_ACTIVATION_TOKEN", "left-from-this-start");

        QList<QStringList> handed;
        connect(guard, &SingleInstanceGuard::argumentsHandedOver, this,
                [&](const QStringList& arguments) { handed << arguments; });
        QSignalSpy activated(guard, &SingleInstanceGuard::firstInstanceActivated);
        GuardProcess second(dir.path(), names, token);
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kProcessTimeoutMs);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(activated.first().at(0).value<QWidget*>(), &main);
        // The signal's second argument is the received token, empty when it was refused.
        QCOMPARE(activated.first().at(1).toString(), received);
        // Without names argumentsHandedOver is never emitted.
        QCOMPARE(handed, names.isEmpty() ? QList<QStringList>() : QList<QStringList>{names});
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("left-from-this-start"));
        // Cleared so that nothing of this test stays in the process environment.
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }

    // A first instance of an earlier version, still running after an
    // update, hangs up on a request that begins with a token: the later start
    // asks again without it, and the names still arrive.
    void firstInstanceThatKnowsNoTokenStillTakesTheNames() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString serverName;
        {
            SingleInstanceGuard probe;
            probe.setRuntimeDirectory(dir.path());
            probe.setUniqueName(kName);
            serverName = probe.serverName();
        }
        // Holding the guard's lock and listening on its server name, this process plays the
        // earlier first instance, so the child has to hand over to it.
        QLockFile lock(lockPathIn(dir.path()));
        QVERIFY(lock.tryLock(0));
        QLocalServer earlier;
        QVERIFY(earlier.listen(serverName));
        QList<QByteArray> refused;
        QList<QByteArray> taken;
        connect(&earlier, &QLocalServer::newConnection, this, [&] {
            QLocalSocket* socket = earlier.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                // peek leaves the bytes unread, so the request can be judged again as more of it
                // arrives.
                const QByteArray request = socket->peek(socket->bytesAvailable());
                if (!request.startsWith("VELKAR-OPEN ")) {
                    refused << request;
                    socket->abort();
                    return;
                }
                const qsizetype header = request.indexOf('\n') + 1;
                // Waits until the header and the announced payload are in: "VELKAR-OPEN 9\n" gives
                // header 14 and size mid(12, 1) = "9", so 14 + 9 = 23 bytes are needed.
                if (header == 0 || request.size() < header + request.mid(12, header - 13).toInt())
                    return;
                taken << socket->readAll();
                socket->write("OK\n");
                socket->disconnectFromServer();
            });
        });

        GuardProcess second(dir.path(), {QStringLiteral("/p/a.jpg")}, QStringLiteral("abc123"));
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kProcessTimeoutMs);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(refused.size(), 1);
        // The first attempt led with the token line and was hung up on; this confirms it carried
        // the token.
        QVERIFY(refused.first().startsWith("VELKAR-TOKEN abc123\n"));
        // The retry is the bare request: header, the name and its NUL, 23 bytes in all.
        QCOMPARE(taken, QList<QByteArray>{QByteArray("VELKAR-OPEN 9\n/p/a.jpg\0", 23)});
    }

    // What a stranger writes to the socket is dropped without an effect.
    void malformedRequestsAreRefused_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("unknown line") << QByteArray("HELLO\n");
        QTest::newRow("size not a number") << QByteArray("VELKAR-OPEN many\n");
        QTest::newRow("negative size") << QByteArray("VELKAR-OPEN -5\n");
        QTest::newRow("empty payload") << QByteArray("VELKAR-OPEN 0\n");
        QTest::newRow("size beyond the limit") << QByteArray("VELKAR-OPEN 99999999999\n");
        QTest::newRow("name without its end") << QByteArray("VELKAR-OPEN 3\nabc");
        // The 3-byte payload "a\0\0" ends with an empty name between two NULs.
        QTest::newRow("empty name") << QByteArray("VELKAR-OPEN 3\na\0\0", 17);
        // Ten bytes are announced but only four arrive, so the guard waits until its serving time
        // runs out.
        QTest::newRow("payload shorter than announced") << QByteArray("VELKAR-OPEN 10\nabc\0", 19);
        QTest::newRow("header without line end") << QByteArray(100, 'V');
        QTest::newRow("token without a request") << QByteArray("VELKAR-TOKEN abc\n");
        QTest::newRow("empty token") << QByteArray("VELKAR-TOKEN \nVELKAR-ACTIVATE\n");
        QTest::newRow("two tokens")
            << QByteArray("VELKAR-TOKEN a\nVELKAR-TOKEN b\nVELKAR-ACTIVATE\n");
        QTest::newRow("token with a control character")
            << QByteArray("VELKAR-TOKEN a\tb\nVELKAR-ACTIVATE\n");
        QTest::newRow("token line beyond the limit")
            << QByteArray("VELKAR-TOKEN ") + QByteArray(300, 'x') + "\nVELKAR-ACTIVATE\n";
    }

    void malformedRequestsAreRefused() {
        QFETCH(QByteArray, request);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // A guard without a window and without a parent is enough to serve the socket.
        SingleInstanceGuard guard;
        guard.setRuntimeDirectory(dir.path());
        guard.setUniqueName(kName);
        QVERIFY(guard.start());
        QSignalSpy handed(&guard, &SingleInstanceGuard::argumentsHandedOver);
        QSignalSpy activated(&guard, &SingleInstanceGuard::firstInstanceActivated);

        QLocalSocket socket;
        socket.connectToServer(guard.serverName());
        QVERIFY(socket.waitForConnected(kProcessTimeoutMs));
        socket.write(request);
        QVERIFY(socket.waitForBytesWritten(kProcessTimeoutMs));
        // The first instance hangs up at once or after its serving time.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState,
                                  kProcessTimeoutMs);
        // No reply bytes at all: a refused request gets no answer.
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(handed.count(), 0);
        QCOMPARE(activated.count(), 0);
    }

    // Another process runs; this test process is the duplicate start: it
    // ends, and the first comes forward once.
    void duplicateStartInThisProcessEnds() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        GuardProcess first(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(first.said("READY"), kProcessTimeoutMs);
        {
            SingleInstanceGuard guard;
            guard.setRuntimeDirectory(dir.path());
            guard.setUniqueName(kName);
            QVERIFY(!guard.start());
            QVERIFY(!guard.isFirstInstance());
            // The refusal has no reason attached: start() returned false because another instance
            // runs, with nothing reported as keeping the guard from working.
            QCOMPARE(guard.unguardedReason(), QString());
        }
        // The running child reports exactly one activation, on its main window.
        QTRY_COMPARE_WITH_TIMEOUT(first.count("ACTIVATED:main"), 1, kProcessTimeoutMs);
        QVERIFY(first.running());
        // Closing its input ends the child normally, with exit code 0.
        first.closeInput();
        QTRY_VERIFY_WITH_TIMEOUT(first.finished(), kProcessTimeoutMs);
        QCOMPARE(first.exitCode(), 0);
    }

    // Two real processes; the lock is free again when the first ends,
    // normally or killed, and the next start runs as the first.
    void lockIsFreeAfterFirstEnds_data() {
        QTest::addColumn<bool>("killed");
        QTest::newRow("first ends normally") << false;
        QTest::newRow("first is killed") << true;
    }

    void lockIsFreeAfterFirstEnds() {
        QFETCH(bool, killed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString lock = lockPathIn(dir.path());

        auto first = std::make_unique<GuardProcess>(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(first->said("READY"), kProcessTimeoutMs);
        {
            // The first instance has been running for a day: its lock is
            // still its own.
            QFile held(lock);
            // Opening read-write only serves to change the time; the lock's contents stay as they
            // are.
            QVERIFY(held.open(QIODevice::ReadWrite));
            // The lock is aged by a day, so a lock that only looks stale by its age must still be
            // honoured while its owner lives.
            QVERIFY(held.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
        }
        {
            GuardProcess second(dir.path());
            QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kProcessTimeoutMs);
            QCOMPARE(second.exitCode(), 0);
            QCOMPARE(second.lines(), QStringList{"ENDED"});
            QTRY_COMPARE_WITH_TIMEOUT(first->count("ACTIVATED:main"), 1, kProcessTimeoutMs);
            QVERIFY(first->running());
        }

        if (killed) {
            first->kill();
            QTRY_VERIFY_WITH_TIMEOUT(first->finished(), kProcessTimeoutMs);
            QCOMPARE(first->exitStatus(), QProcess::CrashExit);
            // A killed first instance leaves its lock file, and the next start must still become
            // the first instance.
            QVERIFY(QFile::exists(lock)); // left behind, naming a dead process
        } else {
            first->closeInput();
            QTRY_VERIFY_WITH_TIMEOUT(first->finished(), kProcessTimeoutMs);
            QCOMPARE(first->exitCode(), 0);
            QVERIFY(!QFile::exists(lock));
        }
        // The old process object is destroyed before the next start.
        first.reset();

        GuardProcess next(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(next.said("READY"), kProcessTimeoutMs);
        GuardProcess later(dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), kProcessTimeoutMs);
        QCOMPARE(later.lines(), QStringList{"ENDED"});
        QTRY_COMPARE_WITH_TIMEOUT(next.count("ACTIVATED:main"), 1, kProcessTimeoutMs);
        next.closeInput();
        QTRY_VERIFY_WITH_TIMEOUT(next.finished(), kProcessTimeoutMs);
    }

    void simultaneousStartsLeaveOneRunning() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::vector<std::unique_ptr<GuardProcess>> starts;
        for (int i = 0; i < 4; ++i)
            starts.push_back(std::make_unique<GuardProcess>(dir.path()));

        // Settled when exactly three of the four have ended; the survivor is then checked for
        // READY, and its destructor kills it at the end of the test.
        auto settled = [&] {
            int ended = 0;
            for (const auto& p : starts)
                ended += p->finished() ? 1 : 0;
            return ended == 3;
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kProcessTimeoutMs);
        int ready = 0;
        for (const auto& p : starts) {
            if (p->finished()) {
                QCOMPARE(p->exitCode(), 0);
                QCOMPARE(p->lines(), QStringList{"ENDED"});
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(p->said("READY"), kProcessTimeoutMs);
                ++ready;
            }
        }
        QCOMPARE(ready, 1);
    }
};

int main(int argc, char** argv) {
    // Child mode is chosen before any QApplication exists, so the child builds its own
    // application.
    if (argc >= 2 && std::strcmp(argv[1], "--guard-child") == 0)
        return runGuardChild(argc, argv);
    // offscreen is the default so the tests run without a display, but a platform set by the
    // caller is kept. Children inherit the setting, because GuardProcess reads the environment
    // only after this call.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestSingleInstanceGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SingleInstanceGuard.moc"
