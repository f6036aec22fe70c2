// The program entry.

#include "app/MainWindow.h"
#include "app/VelkarApplication.h"
#include "components/SysCtrls.h"

int main(int argc, char** argv) {
    velkar::VelkarApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QApplication::setApplicationVersion(QStringLiteral(VELKAR_VERSION));

    // A second start only brings the running one forward, before any window
    // of its own exists.
    velkar::TSingleInstance singleInstance;
    singleInstance.setObjectName(QStringLiteral("singleInstance"));
    singleInstance.SetDupInstAction(velkar::diActivateFirst);
    singleInstance.SetErrorMessage(QStringLiteral("すでに起動されています"));
    singleInstance.SetUniqueName(QStringLiteral("Ident745"));
    if (!singleInstance.Loaded())
        return 0;

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    velkar::MainWindow window(velkar::ProgramPaths::detect(), arguments, velkar::Services::real());
    app.setErrorReporter([&window](const QString& text) { window.reportError(text); });
    window.start();
    return QApplication::exec();
}
