#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELKAR"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELKAR"));
    window.resize(425, 290);
    window.show();
    return QApplication::exec();
}
