// A stand-in for a file manager in the end-to-end tests: a small window that,
// when pressed, starts a drag of the files and folders named on its command
// line, as file URLs. It reports on its standard output when the drag starts,
// each drop action the target answers with, and how the drag ended, so that
// a test can wait for the target to accept before it lets the button go.

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void report(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {
        setWindowTitle(QStringLiteral("velkar-e2e-drag-source"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::darkCyan);
        setPalette(p);
    }

protected:
    // Said so that a test presses only once the window has the pointer: a
    // window can be on the screen a moment before it takes input.
    void enterEvent(QEnterEvent*) override { report("pointer in"); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        auto* data = new QMimeData;
        data->setUrls(m_urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        connect(drag, &QDrag::actionChanged, this, [](Qt::DropAction action) {
            report(action == Qt::IgnoreAction ? "action ignore" : "action accept");
        });
        report("drag started");
        const Qt::DropAction done =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        report(done == Qt::IgnoreAction ? "drag ended ignore" : "drag ended accept");
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& arg : app.arguments().mid(1))
        urls << QUrl::fromLocalFile(QFileInfo(arg).absoluteFilePath());
    DragSource window(urls);
    // Beside the program's window, which the X server puts at the top left.
    window.setGeometry(600, 300, 200, 200);
    window.show();
    return app.exec();
}
