#include "support_window.h"

#include "util/CommaText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace velkar::test {

TFMain& WindowFixture::start(const QStringList& arguments) {
    PlatformServices services{dialogs, messages, processes};
    window = std::make_unique<TFMain>(programPaths(), arguments, services);
    window->FormCreate();
    return *window;
}

QString WindowFixture::write(const QString& name, const QByteArray& bytes) const {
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

void WindowFixture::settings(const QStringList& names, const QStringList& folders,
                             const QByteArray& extra) const {
    QByteArray text = "[Folder]\r\nSendName=" + toCommaText(names).toUtf8() +
                      "\r\nSendFolder=" + toCommaText(folders).toUtf8() + "\r\n" + extra;
    write(QStringLiteral("velkar.INI"), text);
}

bool WindowFixture::drop(const QStringList& paths) const {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at(100, 100);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);
    QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &dropped);
    return dropped.isAccepted();
}

} // namespace velkar::test
