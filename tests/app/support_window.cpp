/*
 * Builds and drives a MainWindow for tests inside a temporary program folder, passing in scripted
 * dialogs, message boxes and process launches as its platform services. start constructs and
 * starts the window and then waits, as drop does, until waitUntilIdle reports it idle; past twenty
 * seconds the test program ends. The writers create missing folders and resolve relative names
 * inside the fixture's folder, and killedMove combines them into the files a killed move leaves
 * behind. Widget lookups go by object name or type, so start must have run first.
 */
#include "support_window.h"

#include "app/MainMenus.h"
#include "app/PictureArea.h"
#include "app/SortingConsole.h"
#include "dialogs/NumberPalette.h"
#include "util/CommaText.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace velkar::test {

namespace {

// A miss ends the program at the lookup rather than handing back a null that would crash further
// on; an empty name matches by type alone, and the message then says "piece".
template <typename T> T* need(const MainWindow* window, const QString& name) {
    if (!window)
        qFatal("the window has not been started");
    T* found = window->findChild<T*>(name);
    if (!found)
        qFatal("the window has no %s", qPrintable(name.isEmpty() ? QStringLiteral("piece") : name));
    return found;
}

} // namespace

MainWindow& WindowFixture::start(const QStringList& arguments) {
    PlatformServices services{dialogs, messages, processes};
    // The services share the fixture's doubles, so a test can script them before start and inspect
    // them afterwards.
    window = std::make_unique<MainWindow>(programPaths(), arguments, services);
    window->start();
    if (!waitUntilIdle())
        qFatal("the start's gather did not end");
    return *window;
}

bool WindowFixture::waitUntilIdle() const {
    // qWaitFor keeps processing events while it polls, so the window's queued work can finish
    // during the wait.
    return QTest::qWaitFor([this] { return window->isIdle(); }, 20000);
}

QString WindowFixture::write(const QString& name, const QByteArray& bytes) const {
    // A relative name lands in the temporary folder; an absolute path is used as given.
    const QString p = QFileInfo(name).isAbsolute() ? name : path(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write fixture");
    f.write(bytes);
    return p;
}

QString WindowFixture::bmp(const QString& name, int width, int height) const {
    const QString p = QFileInfo(name).isAbsolute() ? name : path(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    if (!image.save(p, "BMP"))
        qFatal("cannot write bitmap fixture");
    return p;
}

WindowFixture::KilledMove WindowFixture::killedMove(int journalVersion) const {
    // out ends in '/', so out + "b.bmp" names a file inside it.
    KilledMove m{bmp("in/a.bmp"), bmp("in/b.bmp"), path("out") + QLatin1Char('/')};
    QDir().mkpath(m.out);
    // Moving b first makes the disk match the journal: b is already at its destination, and a is
    // still in its source folder.
    if (!QFile::rename(m.b, m.out + "b.bmp"))
        qFatal("cannot move the fixture's second file");
    const QByteArray a = m.a.toUtf8(), b = m.b.toUtf8(), out = m.out.toUtf8();
    // Each line after CurrentPosition=0 quotes a source and its destination, and every line ends
    // in CR LF.
    write("velkar.KVX", "CurrentPosition=0\r\n\"" + a + "\",\"" + out + "\"\r\n\"" + b + "\",\"" +
                            out + "\"\r\n");
    // The header names the format version, the operation and the data file. b's record comes
    // first, followed by the D line; a's record comes last, with nothing after it.
    write("RUN.JOURNAL", "velkar-journal," + QByteArray::number(journalVersion) + ",move,\"" +
                             path("velkar.KVX").toUtf8() + "\"\nB,1,\"" + b + "\",\"" + out +
                             "b.bmp\",\"" + out + "\"\nD\nB,0,\"" + a + "\",\"" + out +
                             "a.bmp\",\"" + out + "\"\n");
    return m;
}

void WindowFixture::settings(const QStringList& names, const QStringList& folders,
                             const QByteArray& extra) const {
    // Names and folders are each joined by toCommaText under [Folder]; extra is appended verbatim
    // and must bring its own CR LF.
    QByteArray text = "[Folder]\r\nSendName=" + toCommaText(names).toUtf8() +
                      "\r\nSendFolder=" + toCommaText(folders).toUtf8() + "\r\n" + extra;
    write(QStringLiteral("velkar.INI"), text);
}

bool WindowFixture::drop(const QStringList& paths) const {
    // Only a taken drop starts a gather, so a refused drop is not waited for.
    const bool taken = sendDrop(paths);
    if (taken && !waitUntilIdle())
        qFatal("the drop's gather did not end");
    return taken;
}

bool WindowFixture::sendDrop(const QStringList& paths, QWidget* target) const {
    if (!target)
        target = window.get();
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(100, 100);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    // Enter, move and drop arrive in the order a desktop drag sends them, each offering copy and
    // move; a refused enter stops before the other two.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

QComboBox* WindowFixture::destinationBox() const {
    return need<QComboBox>(window.get(), QStringLiteral("destinationBox"));
}

QComboBox* WindowFixture::fileBox() const {
    return need<QComboBox>(window.get(), QStringLiteral("fileBox"));
}

QWidget* WindowFixture::topPanel() const {
    return need<QWidget>(window.get(), QStringLiteral("topPanel"));
}

PictureArea* WindowFixture::pictureArea() const {
    return need<PictureArea>(window.get(), QStringLiteral("pictureArea"));
}

NumberPalette* WindowFixture::palette() const {
    return need<NumberPalette>(window.get(), QStringLiteral("numberPalette"));
}

QAction* WindowFixture::action(const QString& name) const {
    return need<QAction>(window.get(), name);
}

QMenu* WindowFixture::menu(const QString& name) const {
    return need<QMenu>(window.get(), name);
}

QAction* WindowFixture::menuAction(const QString& name) const {
    return menu(name)->menuAction();
}

void WindowFixture::openMenu(const QString& name) const {
    QMenu* opened = menu(name);
    // The popup emits aboutToShow, which lets the menu bring its items up to date before it is
    // hidden again.
    opened->popup(QPoint(0, 0));
    opened->hide();
}

SortingConsole& WindowFixture::console() const {
    return *need<SortingConsole>(window.get(), QString());
}

MainMenus& WindowFixture::menus() const {
    return *need<MainMenus>(window.get(), QString());
}

} // namespace velkar::test
