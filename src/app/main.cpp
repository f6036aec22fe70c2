// The program entry.

#include "app/MAIN.h"
#include "app/VelkarApplication.h"
#include "components/SysCtrls.h"

#include <QPointer>

int main(int argc, char** argv) {
    velkar::VelkarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QApplication::setApplicationVersion(QStringLiteral(VELKAR_VERSION));

    // A second start only brings the running one forward, before any window
    // of its own exists.
    velkar::TSingleInstance VelkarSingleInstance;
    VelkarSingleInstance.setObjectName(QStringLiteral("VelkarSingleInstance"));
    VelkarSingleInstance.SetDupInstAction(velkar::diActivateFirst);
    VelkarSingleInstance.SetErrorMessage(QStringLiteral("すでに起動されています"));
    VelkarSingleInstance.SetUniqueName(QStringLiteral("Ident745"));
    if (!VelkarSingleInstance.Loaded())
        return 0;

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    velkar::TFMain FMain(velkar::ProgramPaths::detect(), arguments, velkar::Services::real());
    app.setErrorReporter([&FMain](const QString& text) { FMain.reportError(text); });
    FMain.FormCreate();
    return QApplication::exec();
}
