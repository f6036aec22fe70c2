// The program entry.

#include "app/MainWindow.h"
#include "app/VelkarApplication.h"
#include "components/SingleInstanceGuard.h"
#include "core/StatusTexts.h"

int main(int argc, char** argv) {
    velkar::VelkarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QApplication::setApplicationVersion(QStringLiteral(VELKAR_VERSION));

    // A second start only brings the running one forward, before any window
    // of its own exists.
    velkar::SingleInstanceGuard singleInstance;
    singleInstance.setObjectName(QStringLiteral("singleInstance"));
    singleInstance.setDuplicateAction(velkar::DuplicateAction::ActivateFirst);
    singleInstance.setErrorMessage(QStringLiteral("すでに起動されています"));
    singleInstance.setUniqueName(QStringLiteral("Ident745"));
    if (!singleInstance.start())
        return 0;

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    velkar::MainWindow window(velkar::ProgramPaths::detect(), arguments,
                              velkar::PlatformServices::real());
    app.setErrorReporter([&window](const QString& text) { window.reportError(text); });
    window.start();
    const QString unguarded = singleInstance.unguardedReason();
    if (!unguarded.isEmpty())
        window.showStartNotice(velkar::statusText::runningUnguarded(unguarded));
    return QApplication::exec();
}
