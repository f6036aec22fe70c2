// The program entry.

#include "app/MAIN.h"
#include "app/VelkarApplication.h"
#include "components/SingleInstanceGuard.h"

#include <QPointer>

int main(int argc, char** argv) {
    velkar::VelkarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QApplication::setApplicationVersion(QStringLiteral(VELKAR_VERSION));

    // A second start only brings the running one forward, before any window
    // of its own exists.
    velkar::SingleInstanceGuard VelkarSingleInstance;
    VelkarSingleInstance.setObjectName(QStringLiteral("VelkarSingleInstance"));
    // A duplicate start activates the first instance, with the error message set next.
    VelkarSingleInstance.setDuplicateAction(velkar::DuplicateAction::ActivateFirst);
    VelkarSingleInstance.setErrorMessage(QStringLiteral("すでに起動されています"));
    VelkarSingleInstance.setUniqueName(QStringLiteral("Ident745"));
    // When start returns false, this process ends at once, with no window of its own.
    if (!VelkarSingleInstance.start())
        return 0;

    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself. The rest pass to FMain as given, not made
    // absolute.
    arguments.removeFirst();
    velkar::TFMain FMain(velkar::ProgramPaths::detect(), arguments,
                         velkar::PlatformServices::real());
    // The reporter holds FMain by reference, which stays valid because FMain outlives exec.
    app.setErrorReporter([&FMain](const QString& text) { FMain.reportError(text); });
    // FormCreate runs after the reporter is set.
    FMain.FormCreate();
    return QApplication::exec();
}
