/*
 * Collects a handful of EXIF tags from a TIFF structure that is read piece by piece through
 * ExifBytes. read checks the byte order mark and passes the first directory's offset to
 * readDirectory, which sets aside the EXIF directory pointer and hands every other entry to take.
 * The EXIF directory is then read the same way, without following any further pointer. take keeps
 * the first value or the text of the listed tags, and passes the maker note to readAppleMakerNote.
 * Values build up in the members across calls until applyTo copies them into a ShootingInfo.
 */
#include "images/ExifTagReader.h"

#include <QCoreApplication>

#include <cstring>

namespace velkar {

namespace {

// Translated under the context velkar::ExifTagReader, since this free function has no class to
// give it one.
QString tr(const char* text) {
    return QCoreApplication::translate("velkar::ExifTagReader", text);
}

// The tags read, by their EXIF numbers.
enum Tag : quint16 {
    ImageWidth = 0x0100,
    ImageLength = 0x0101,
    Make = 0x010f,
    Model = 0x0110,
    ExifDirectory = 0x8769,
    ExposureTime = 0x829a,
    FNumber = 0x829d,
    Iso = 0x8827,
    DateTimeOriginal = 0x9003,
    DateTimeDigitized = 0x9004,
    OffsetTimeOriginal = 0x9011,
    OffsetTimeDigitized = 0x9012,
    Flash = 0x9209,
    FocalLength = 0x920a,
    SubSecTimeOriginal = 0x9291,
    SubSecTimeDigitized = 0x9292,
    PixelXDimension = 0xa002,
    PixelYDimension = 0xa003,
    FocalLengthIn35mm = 0xa405,
    BodySerialNumber = 0xa431,
    LensModel = 0xa434,
    MakerNote = 0x927c,
};

// Apple's maker note: "Apple iOS", a NUL, a version of two bytes and a
// byte order mark, then a directory whose offsets count from the note's
// start. Its tag 0x000b is the identifier every frame of a burst shares,
// its tag 0x0011 the one the still and the movie of a Live Photo share.
constexpr char AppleMakerNoteSignature[] = "Apple iOS";
// Nine signature characters, the NUL, two version bytes and a two-byte order mark make 9 + 1 + 2 +
// 2 = 14; the directory's entry count follows.
constexpr qint64 AppleMakerNoteHeader = 14;
constexpr quint16 AppleBurstIdentifier = 0x000b;
constexpr quint16 AppleContentIdentifier = 0x0011;
// A UUID in text is 36 characters; a longer value is not one.
constexpr quint32 MaxIdentifierBytes = 64;

enum Type : quint16 {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    Undefined = 7,
    Ifd = 13
};

// Bytes per component; 0 for any type not listed, which take treats as an entry to skip.
int typeSize(quint16 type) {
    switch (type) {
    case Byte:
    case Ascii:
    case Undefined:
        return 1;
    case Short:
        return 2;
    case Long:
    case Ifd:
        return 4;
    case Rational:
        return 8;
    default:
        return 0;
    }
}

// An ASCII value up to its first NUL, without the blanks cameras pad with.
QByteArray asciiValue(const QByteArray& bytes) {
    // For example "Canon \0\0" becomes "Canon"; bytes without a NUL are kept whole before
    // trimming.
    const qsizetype end = bytes.indexOf('\0');
    return (end < 0 ? bytes : bytes.left(end)).trimmed();
}

} // namespace

// n is compared with what is left after pos, so no sum can overflow. A 100-byte block refuses pos
// 98 with n 4 and allows n 0 at pos 100.
bool ExifBlock::read(qint64 pos, qint64 n, char* out) {
    if (pos < 0 || n < 0 || pos > m_block.size() || n > m_block.size() - pos)
        return false;
    std::memcpy(out, m_block.data() + pos, size_t(n));
    return true;
}

// field points into the entries buffer of readDirectory, so an Entry is only good while that
// directory's loop runs.
struct ExifTagReader::Entry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    const char* field = nullptr; // the value, or its offset, in four bytes
};

namespace {

// big is the "MM" order, most significant byte first: the bytes 00 2a read 42 that way and 10752
// in the "II" order.
quint16 get16(const char* p, bool big) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return big ? quint16(u[0] << 8 | u[1]) : quint16(u[1] << 8 | u[0]);
}

quint32 get32(const char* p, bool big) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return big ? quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3]
               : quint32(u[3]) << 24 | quint32(u[2]) << 16 | quint32(u[1]) << 8 | u[0];
}

} // namespace

// The header is stripped so that offset 0 is the byte order mark, which is where every TIFF offset
// counts from.
void ExifTagReader::readBlock(QByteArrayView block) {
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0)
        block = block.sliced(6);
    ExifBlock bytes(block);
    read(bytes);
}

void ExifTagReader::read(ExifBytes& tiff) {
    // Two bytes of order mark, two of the number after it and four of the first directory's
    // offset.
    char header[8];
    if (!tiff.read(0, 8, header)) {
        setProblem(tr("EXIF が途中で切れています"));
        return;
    }
    ByteOrder order;
    if (header[0] == 'I' && header[1] == 'I')
        order = ByteOrder::Little;
    else if (header[0] == 'M' && header[1] == 'M')
        order = ByteOrder::Big;
    else {
        setProblem(tr("EXIF が壊れています"));
        return;
    }
    // The number after the mark is 42 in TIFF and EXIF, and another one in
    // some RAW kinds built on TIFF (Olympus, Panasonic); it is not checked.
    readDirectory(tiff, order, get32(header + 4, order == ByteOrder::Big), true);
}

// A directory is a two-byte entry count followed by 12-byte entries: tag, type, component count,
// then four bytes holding the value or its offset. The cap bounds the buffer at 12000 bytes; a
// count of 3 reads 36 bytes.
bool ExifTagReader::readDirectory(ExifBytes& tiff, ByteOrder order, quint32 offset, bool first) {
    const bool big = order == ByteOrder::Big;
    char countBytes[2];
    if (!tiff.read(offset, 2, countBytes)) {
        setProblem(tr("EXIF が途中で切れています"));
        return false;
    }
    const int count = get16(countBytes, big);
    if (count > MaxDirectoryEntries) {
        setProblem(tr("EXIF が壊れています"));
        return false;
    }
    QByteArray entries(qsizetype(count) * 12, Qt::Uninitialized);
    // Widened first, so an offset near the top of quint32 cannot wrap when 2 is added.
    if (!tiff.read(qint64(offset) + 2, entries.size(), entries.data())) {
        setProblem(tr("EXIF が途中で切れています"));
        return false;
    }
    quint32 exifOffset = 0;
    for (int i = 0; i < count; ++i) {
        const char* e = entries.constData() + qsizetype(i) * 12;
        const Entry entry{get16(e, big), get16(e + 2, big), get32(e + 4, big), e + 8};
        // The EXIF pointer is only set aside in the first directory, as a single Long or Ifd;
        // anywhere else its tag falls to take, which ignores it.
        if (first && entry.tag == ExifDirectory && entry.count == 1 &&
            (entry.type == Long || entry.type == Ifd))
            exifOffset = get32(entry.field, big);
        else
            take(tiff, order, entry);
    }
    // Only the first directory leads on, and only to the EXIF directory:
    // no loop of directories pointing at each other can be followed.
    if (first && exifOffset != 0)
        readDirectory(tiff, order, exifOffset, false);
    // A failure in the EXIF directory is already noted through setProblem, and the first
    // directory's tags are kept.
    return true;
}

void ExifTagReader::take(ExifBytes& tiff, ByteOrder order, const Entry& entry) {
    const bool big = order == ByteOrder::Big;
    const int unit = typeSize(entry.type);
    if (unit == 0 || entry.count == 0)
        return;
    if (entry.tag == MakerNote) {
        // A value longer than four bytes lies at the offset in field, so that offset becomes the
        // note's start and count its size.
        if (entry.type == Undefined && entry.count > 4)
            readAppleMakerNote(tiff, get32(entry.field, big), entry.count);
        return;
    }
    switch (entry.tag) {
    case ImageWidth:
    case ImageLength:
    case Make:
    case Model:
    case ExposureTime:
    case FNumber:
    case Iso:
    case DateTimeOriginal:
    case DateTimeDigitized:
    case OffsetTimeOriginal:
    case OffsetTimeDigitized:
    case Flash:
    case FocalLength:
    case SubSecTimeOriginal:
    case SubSecTimeDigitized:
    case PixelXDimension:
    case PixelYDimension:
    case FocalLengthIn35mm:
    case BodySerialNumber:
    case LensModel:
        break;
    default:
        return;
    }
    // Only what a ShootingInfo keeps: the first value of a number, at
    // most MaxValueBytes of a text.
    const qint64 wanted = entry.type == Ascii ? qint64(entry.count) : 1;
    // An ASCII count above MaxValueBytes is refused before anything of that size is allocated.
    if (wanted > MaxValueBytes) {
        setProblem(tr("EXIF が壊れています"));
        return;
    }
    const qint64 size = wanted * unit;
    QByteArray value(size, Qt::Uninitialized);
    // Whether the value is inline depends on all its components: one Short (2 bytes) is copied
    // from field, while three Shorts (6 bytes) lie at an offset, of which only the first 2 are
    // read.
    if (qint64(entry.count) * unit <= 4)
        std::memcpy(value.data(), entry.field, size_t(size));
    else if (!tiff.read(get32(entry.field, big), size, value.data())) {
        setProblem(tr("EXIF が途中で切れています"));
        return;
    }
    const char* v = value.constData();
    // A number or rational of an unexpected type gives 0 or an empty rational rather than
    // reinterpreted bytes.
    auto number = [&]() -> quint32 {
        switch (entry.type) {
        case Byte:
            return quint8(v[0]);
        case Short:
            return get16(v, big);
        case Long:
            return get32(v, big);
        default:
            return 0;
        }
    };
    auto rational = [&]() -> ExifRational {
        if (entry.type != Rational)
            return {};
        return {get32(v, big), get32(v + 4, big)};
    };
    auto text = [&]() -> QByteArray {
        return entry.type == Ascii ? asciiValue(value) : QByteArray();
    };
    switch (entry.tag) {
    case ImageWidth:
        // QSize holds int, so a value like 4294967295 is clamped to INT_MAX.
        m_imagePixels.setWidth(int(qMin<quint32>(number(), INT_MAX)));
        break;
    case ImageLength:
        m_imagePixels.setHeight(int(qMin<quint32>(number(), INT_MAX)));
        break;
    case PixelXDimension:
        m_exifPixels.setWidth(int(qMin<quint32>(number(), INT_MAX)));
        break;
    case PixelYDimension:
        m_exifPixels.setHeight(int(qMin<quint32>(number(), INT_MAX)));
        break;
    case Make:
        m_make = text();
        break;
    case Model:
        m_model = text();
        break;
    case BodySerialNumber:
        m_serial = text();
        break;
    case LensModel:
        m_lens = text();
        break;
    case DateTimeOriginal:
        m_dateOriginal = text();
        break;
    case DateTimeDigitized:
        m_dateDigitized = text();
        break;
    case SubSecTimeOriginal:
        m_subSecOriginal = text();
        break;
    case SubSecTimeDigitized:
        m_subSecDigitized = text();
        break;
    case OffsetTimeOriginal:
        m_offsetOriginal = text();
        break;
    case OffsetTimeDigitized:
        m_offsetDigitized = text();
        break;
    case ExposureTime:
        m_exposure = rational();
        break;
    case FNumber:
        m_fNumber = rational();
        break;
    case FocalLength:
        m_focal = rational();
        break;
    case Iso:
        m_iso = int(qMin<quint32>(number(), INT_MAX));
        break;
    case FocalLengthIn35mm:
        m_focal35 = int(qMin<quint32>(number(), INT_MAX));
        break;
    case Flash:
        // Any other type leaves m_flash at its initial -1.
        if (entry.type == Short)
            m_flash = number();
        break;
    default:
        break;
    }
}

// The 14-byte header and the two-byte entry count must fit in size and be readable; the comparison
// covers the signature's NUL too.
void ExifTagReader::readAppleMakerNote(ExifBytes& tiff, quint32 start, quint32 size) {
    char header[AppleMakerNoteHeader + 2];
    if (size < sizeof header || !tiff.read(start, sizeof header, header) ||
        std::memcmp(header, AppleMakerNoteSignature, sizeof AppleMakerNoteSignature) != 0)
        return; // another maker's note, or none to speak of: nothing wanted
    bool big;
    // The note carries its own byte order mark, independent of the TIFF structure's order.
    if (header[12] == 'M' && header[13] == 'M')
        big = true;
    else if (header[12] == 'I' && header[13] == 'I')
        big = false;
    else
        return;
    const int count = get16(header + AppleMakerNoteHeader, big);
    // Every entry must lie inside the note: with 20 entries, 14 + 2 + 240 = 256 bytes must not
    // exceed size.
    if (count > MaxDirectoryEntries || AppleMakerNoteHeader + 2 + qint64(count) * 12 > size) {
        setProblem(tr("EXIF が壊れています"));
        return;
    }
    QByteArray entries(qsizetype(count) * 12, Qt::Uninitialized);
    if (!tiff.read(qint64(start) + AppleMakerNoteHeader + 2, entries.size(), entries.data())) {
        setProblem(tr("EXIF が途中で切れています"));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const char* e = entries.constData() + qsizetype(i) * 12;
        const quint16 tag = get16(e, big);
        const quint32 length = get32(e + 4, big);
        if ((tag != AppleBurstIdentifier && tag != AppleContentIdentifier) ||
            get16(e + 2, big) != Ascii || length == 0 || length > MaxIdentifierBytes)
            continue;
        QByteArray value(length, Qt::Uninitialized);
        // Four bytes or fewer sit in the entry itself. A longer value is checked against the
        // note's size, written as length against size minus at so that nothing overflows.
        if (length <= 4) {
            std::memcpy(value.data(), e + 8, length);
        } else {
            // Within the note: its offsets count from its start.
            const quint32 at = get32(e + 8, big);
            if (at > size || length > size - at ||
                !tiff.read(qint64(start) + at, length, value.data())) {
                setProblem(tr("EXIF が壊れています"));
                return;
            }
        }
        (tag == AppleBurstIdentifier ? m_burstId : m_contentId) = asciiValue(value);
    }
}

bool ExifTagReader::hasDate() const {
    // A date that fails to parse counts as none.
    return exifDateTime(m_dateOriginal).isValid() || exifDateTime(m_dateDigitized).isValid();
}

void ExifTagReader::setProblem(const QString& problem) {
    // Only the first problem is kept, so later damage does not hide where reading first went
    // wrong.
    if (m_problem.isEmpty())
        m_problem = problem;
}

void ExifTagReader::applyTo(ShootingInfo& info, bool firstDirectoryIsPicture) const {
    // Takes the date, subseconds and offset of one group together, and changes info only when that
    // date parses.
    auto setDate = [&](const QByteArray& date, const QByteArray& subSec, const QByteArray& offset,
                       TakenSource source) {
        const QDateTime taken = exifDateTime(date, subSec, offset);
        if (!taken.isValid())
            return false;
        info.taken = taken;
        info.source = source;
        info.hasOffset = taken.timeSpec() == Qt::OffsetFromUTC;
        info.hasSubSeconds = exifSubSecondMs(subSec) >= 0;
        return true;
    };
    // DateTimeDigitized is tried only when DateTimeOriginal gives no valid date.
    if (!setDate(m_dateOriginal, m_subSecOriginal, m_offsetOriginal, TakenSource::DateTimeOriginal))
        setDate(m_dateDigitized, m_subSecDigitized, m_offsetDigitized,
                TakenSource::DateTimeDigitized);
    // These overwrite info whether or not they were found, so an empty make replaces one set
    // before.
    info.make = QString::fromUtf8(m_make);
    info.model = QString::fromUtf8(m_model);
    info.serialNumber = QString::fromUtf8(m_serial);
    info.lensModel = QString::fromUtf8(m_lens);
    info.exposureTime = m_exposure;
    info.fNumber = m_fNumber;
    info.focalLength = m_focal;
    info.iso = m_iso;
    info.focalLength35mm = m_focal35;
    info.flash = m_flash;
    info.burstId = QString::fromLatin1(m_burstId);
    info.contentId = QString::fromLatin1(m_contentId);
    // EXIF's pixel dimensions win when both are positive; the first directory's size stands in
    // only when the caller says that directory is the picture.
    if (m_exifPixels.width() > 0 && m_exifPixels.height() > 0)
        info.pixelSize = m_exifPixels;
    else if (firstDirectoryIsPicture && m_imagePixels.width() > 0 && m_imagePixels.height() > 0)
        info.pixelSize = m_imagePixels;
    if (!m_problem.isEmpty())
        info.problem = m_problem;
}

} // namespace velkar
