#pragma once

// Clips made for a test or a benchmark by the ffmpeg program: the first
// frame a picture of four coloured quadrants (so that a check of a few
// pixels tells which frame was shown and which way up), every later frame
// black, so that a poster taken from a later frame shows.

#include "support/ToolRun.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

namespace velkar::test {

// Red top left, green top right, blue bottom left, white bottom right.
inline QImage quadrantsImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int w = width / 2;
    const int h = height / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, width - w, h, Qt::green);
    painter.fillRect(0, h, w, height - h, Qt::blue);
    painter.fillRect(w, h, width - w, height - h, Qt::white);
    return image;
}

// The colours at the centres of image's quadrants, in the order top left,
// top right, bottom left, bottom right.
inline QList<QColor> quadrantColours(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    return {image.pixelColor(w / 4, h / 4), image.pixelColor(3 * w / 4, h / 4),
            image.pixelColor(w / 4, 3 * h / 4), image.pixelColor(3 * w / 4, 3 * h / 4)};
}

// The colours of a lossy encode are near, not equal.
inline bool nearColour(const QColor& a, const QColor& b, int tolerance = 48) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

inline bool hasFfmpeg() {
    return runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-version")}, 10000).exitCode == 0;
}

// Makes folder/name: the quadrants of width x height as the first frame,
// then black, seconds long at ten frames a second, encoded with
// outputArguments (codec, container options, metadata). Empty on success,
// else what ffmpeg said.
inline QString makeClip(const QString& folder, const QString& name, int width, int height,
                        double seconds, const QStringList& outputArguments) {
    const QDir dir(folder);
    const QString first = dir.filePath(QStringLiteral(".first-%1.png").arg(name));
    if (!quadrantsImage(width, height).save(first))
        return QStringLiteral("cannot write %1").arg(first);
    QStringList arguments{QStringLiteral("-hide_banner"),
                          QStringLiteral("-loglevel"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-framerate"),
                          QStringLiteral("10"),
                          QStringLiteral("-loop"),
                          QStringLiteral("1"),
                          QStringLiteral("-t"),
                          QStringLiteral("0.1"),
                          QStringLiteral("-i"),
                          first,
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("color=c=black:s=%1x%2:r=10:d=%3")
                              .arg(width)
                              .arg(height)
                              .arg(qMax(0.1, seconds - 0.1)),
                          QStringLiteral("-filter_complex"),
                          QStringLiteral("[0:v][1:v]concat=n=2:v=1,format=yuv420p[v]"),
                          QStringLiteral("-map"),
                          QStringLiteral("[v]")};
    arguments << outputArguments << dir.filePath(name);
    const ToolRun run = runTool(QStringLiteral("ffmpeg"), arguments, 120000);
    QFile::remove(first);
    if (!run.finished || run.exitCode != 0)
        return QString::fromLocal8Bit(run.output);
    return QString();
}

} // namespace velkar::test
