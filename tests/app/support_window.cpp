#include "support_window.h"

#include "util/CommaText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velkar::test {

TFMain& WindowFixture::start(const QStringList& arguments) {
    Services services{dialogs, messages, processes};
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
    QByteArray text = "[Folder]\r\nSendName=" + ToCommaText(names).toUtf8() +
                      "\r\nSendFolder=" + ToCommaText(folders).toUtf8() + "\r\n" + extra;
    write(QStringLiteral("velkar.INI"), text);
}

} // namespace velkar::test
