#pragma once

// Reads a file at chosen offsets for the walks over a file's structure (a
// movie's boxes, a picture's EXIF): through the file's own descriptor with
// pread where there is one, without the buffer of QFile, which would read
// 16 KB at every jump; through the device otherwise.

#include <QString>

class QIODevice;

namespace velkar {

class PositionedReader {
public:
    // device must outlive the reader; path names it in errors.
    PositionedReader(QIODevice& device, const QString& path);

    // Reads up to n bytes at pos into out; fewer only where the file ends.
    // Throws IOError when the file cannot be read.
    qint64 readAt(qint64 pos, char* out, qint64 n);

private:
    QIODevice& m_device;
    QString m_path;
    int m_fd = -1;
};

} // namespace velkar
