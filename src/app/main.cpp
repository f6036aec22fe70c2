// The program entry.

#include "app/CjkFont.h"
#include "app/MainWindow.h"
#include "app/Translations.h"
#include "app/VelkarApplication.h"
#include "core/SettingsFile.h"
#include "core/StatusTexts.h"
#include "platform/SingleInstanceGuard.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before the application object exists: it needs no display,
    // opens no window and leaves a running instance alone.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("VELKAR %s\n", VELKAR_VERSION);
            return 0;
        }
    }

    // A launcher on a Wayland desktop starts us with a token that lets a
    // window take the focus. It leaves the environment before any thread
    // exists: Qt's Wayland plug-in would otherwise present it at a focus
    // change and remove it then, while workers may be reading the
    // environment. The guard presents it itself.
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    qunsetenv("XDG_ACTIVATION_TOKEN");

    // Clips play through Qt Multimedia's FFmpeg back end, which reads every
    // kind the program gathers, unless the user chose another; set before
    // any thread exists, as the environment is no place for a race.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");

    velkar::VelkarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QApplication::setApplicationVersion(QStringLiteral(VELKAR_VERSION));
    // Lets the desktop match the window with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velkar.Velkar"));

    // Names are made absolute at once: a running instance that receives
    // them works in another folder.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    for (QString& argument : arguments)
        argument = QFileInfo(argument).absoluteFilePath();

    // The language is set before the first text is made: the key in the
    // settings file, else the user's locale.
    const velkar::ProgramPaths paths = velkar::ProgramPaths::detect();
    const velkar::Translations translations(velkar::chooseLanguage(
        velkar::readLanguageSetting(velkar::MainWindow::settingsFileFor(paths, arguments)),
        QLocale::system()));

    QApplication::setFont(
        velkar::withPreferredCjkFamily(QApplication::font(), QFontDatabase::families()));

    // A second start only hands its names to the running one and brings it
    // forward, before any window of its own exists.
    velkar::SingleInstanceGuard singleInstance;
    singleInstance.setObjectName(QStringLiteral("singleInstance"));
    singleInstance.setUniqueName(QStringLiteral("Ident745"));
    singleInstance.setArgumentsToHandOver(arguments);
    // When another instance runs, the token's window is its.
    singleInstance.setActivationToken(activationToken);
    if (!singleInstance.start())
        return 0;

    velkar::MainWindow window(paths, arguments, velkar::PlatformServices::real());
    QObject::connect(&singleInstance, &velkar::SingleInstanceGuard::argumentsHandedOver, &window,
                     &velkar::MainWindow::gatherHandedOverFiles);
    app.setErrorReporter([&window](const QString& text) { window.reportError(text); });
    window.start();
    singleInstance.presentStartToken(&window);
    const QString unguarded = singleInstance.unguardedReason();
    if (!unguarded.isEmpty())
        window.showStartNotice(velkar::statusText::runningUnguarded(unguarded));
    return QApplication::exec();
}
