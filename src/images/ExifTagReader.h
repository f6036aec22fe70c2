#pragma once

// The few EXIF tags a ShootingInfo holds, read from a TIFF structure (the
// byte order mark, the first directory, the EXIF directory it points to)
// wherever it is stored: the APP1 segment of a JPEG, a PNG eXIf chunk, a
// WebP EXIF chunk, the Exif item of a HEIF file, a TIFF or RAW file itself.
//
// Our own reader rather than libexif's: libexif loads a block whole, and a
// TIFF or RAW file may keep its directories anywhere in hundreds of
// megabytes (libtiff writes them after the pixels). Here only the
// directories and the values of the wanted tags are read, each where it
// is, through ExifBytes: some hundred bytes of a file whatever its size.
// Every count and offset is checked before it is used; a directory of more
// than MaxDirectoryEntries entries or a value longer than MaxValueBytes is
// not read.

#include "images/ShootingInfo.h"

#include <QByteArray>
#include <QByteArrayView>

namespace velkar {

// Bytes of a TIFF structure, at offsets from its byte order mark.
class ExifBytes {
public:
    virtual ~ExifBytes() = default;
    // The n bytes at pos into out; false when they are not all there.
    virtual bool read(qint64 pos, qint64 n, char* out) = 0;
};

// A TIFF structure held in memory.
class ExifBlock : public ExifBytes {
public:
    explicit ExifBlock(QByteArrayView block) : m_block(block) {}
    bool read(qint64 pos, qint64 n, char* out) override;

private:
    QByteArrayView m_block;
};

class ExifTagReader {
public:
    static constexpr int MaxDirectoryEntries = 1000;
    static constexpr int MaxValueBytes = 4096;

    // Reads the wanted tags of the first directory and of the EXIF
    // directory it points to. Reading several structures (a Canon CR3
    // stores its first directory and its EXIF directory apart) collects
    // the tags of all. Damage is noted in problem(), and what could be read
    // is kept.
    void read(ExifBytes& tiff);
    // Likewise for a block in memory, which may begin with "Exif\0\0" as
    // JPEG's APP1 segment has it and some writers of PNG and WebP copy.
    void readBlock(QByteArrayView block);

    // Whether a date taken was found.
    bool hasDate() const;
    // What was found, into info; the date and its source only when found.
    // The size in pixels is EXIF's PixelXDimension and PixelYDimension, or,
    // when firstDirectoryIsPicture (a TIFF file, not a RAW whose first
    // directory is a preview), that of the first directory.
    void applyTo(ShootingInfo& info, bool firstDirectoryIsPicture = false) const;
    QString problem() const { return m_problem; }
    void setProblem(const QString& problem);

private:
    enum class ByteOrder { Little, Big };
    struct Entry;

    bool readDirectory(ExifBytes& tiff, ByteOrder order, quint32 offset, bool first);
    void take(ExifBytes& tiff, ByteOrder order, const Entry& entry);
    // The burst and content identifiers of Apple's maker note of size bytes
    // at start, when the note is Apple's.
    void readAppleMakerNote(ExifBytes& tiff, quint32 start, quint32 size);

    QByteArray m_dateOriginal, m_subSecOriginal, m_offsetOriginal;
    QByteArray m_dateDigitized, m_subSecDigitized, m_offsetDigitized;
    QByteArray m_make, m_model, m_serial, m_lens, m_burstId, m_contentId;
    ExifRational m_exposure, m_fNumber, m_focal;
    int m_iso = 0, m_focal35 = 0, m_flash = -1;
    QSize m_exifPixels, m_imagePixels;
    QString m_problem;
};

} // namespace velkar
