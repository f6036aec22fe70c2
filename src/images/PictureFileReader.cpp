/*
 * Routes every picture read through one process-wide reader: current() returns the one setCurrent
 * stored, or the built-in reader while the stored pointer is null, and readPictureFile opens the
 * path through it and reads at most maxBytes.
 */
#include "images/PictureFileReader.h"

#include "util/WholeFile.h"

#include <QFileInfo>

namespace velkar {

namespace {

const PictureFileReader ownReader;
std::atomic<const PictureFileReader*> readerInForce{nullptr};

} // namespace

std::unique_ptr<QIODevice> PictureFileReader::open(const QString& path) const {
    return openRegularFile(path);
}

PictureStamp PictureFileReader::stamp(const QString& path) const {
    const QFileInfo info(path);
    PictureStamp stamp;
    // Anything but a regular file keeps the default size -1, so exists() is false.
    if (info.isFile()) {
        stamp.size = info.size();
        stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    }
    return stamp;
}

const PictureFileReader& PictureFileReader::current() {
    const PictureFileReader* reader = readerInForce.load();
    return reader ? *reader : ownReader;
}

void PictureFileReader::setCurrent(const PictureFileReader* reader) {
    readerInForce.store(reader);
}

QByteArray readPictureFile(const QString& path, qint64 maxBytes, const std::atomic_bool* cancel) {
    const std::unique_ptr<QIODevice> device = PictureFileReader::current().open(path);
    return readAtMost(*device, path, maxBytes, cancel);
}

} // namespace velkar
