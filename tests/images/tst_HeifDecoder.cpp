// HEIC pictures decoded through libavcodec and converted by libswscale must
// show the colours libheif itself gives the same file (through its own
// HEVC decoder and conversion), whatever colours the file declares, as one
// picture or as a grid of tiles, at full size and reduced.

#include "images/HeifBoxGuard.h"
#include "images/HeifDecoder.h"
#include "support/HeifGridFixtures.h"
#include "support/PictureFixtures.h"

#include <QTest>

#include <libheif/heif.h>

#include <cstdlib>

using namespace velkar;
using namespace velkar::test;

namespace {

// Saturated colours everywhere, where the colour matrices differ most, and
// smooth enough that the codec keeps them.
QImage colourful(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           QColor::fromHsv((x * 359) / width, 255 - (y * 200) / height, 255).rgb());
    return image;
}

// The file's primary image as libheif decodes it with its own HEVC decoder
// and colour conversion, in 32-bit RGB.
QImage libheifReference(const QByteArray& file) {
    heif_init(nullptr);
    QImage result;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->decoder_id = "libde265";
    heif_image* decoded = nullptr;
    if (heif_context_read_from_memory_without_copy(context, file.constData(), size_t(file.size()),
                                                   nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                          options)
                .code == heif_error_Ok) {
        int stride = 0;
        const uint8_t* plane =
            heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
        result = QImage(plane, heif_image_get_width(decoded, heif_channel_interleaved),
                        heif_image_get_height(decoded, heif_channel_interleaved), stride,
                        QImage::Format_RGBA8888)
                     .convertToFormat(QImage::Format_RGB32);
        heif_image_release(decoded);
    }
    heif_decoding_options_free(options);
    heif_image_handle_release(handle);
    heif_context_free(context);
    heif_deinit();
    return result;
}

struct Difference {
    int largest = 0;
    double mean = 0;
    bool opaque = true;
};

Difference differenceOf(const QImage& a, const QImage& b) {
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d.opaque = d.opaque && qAlpha(p) == 255;
            for (const int c : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))}) {
                d.largest = std::max(d.largest, c);
                sum += c;
            }
        }
    d.mean = double(sum) / (3.0 * a.width() * a.height());
    return d;
}

// Whether libheif has our HEVC decoder yet: it stays registered once the
// first HEIC picture was decoded, and a grid's tiles then go through it
// whichever decoder the caller names, so a reference decoded after that
// would be our own decode again.
bool ourDecoderRegistered() {
    heif_init(nullptr);
    const heif_decoder_descriptor* decoders[16] = {};
    const int count = heif_get_decoder_descriptors(heif_compression_HEVC, decoders, 16);
    bool found = false;
    for (int i = 0; i < count; ++i)
        found = found || QByteArray(heif_decoder_descriptor_get_id_name(decoders[i])) ==
                             "velkar-libavcodec-hevc";
    heif_deinit();
    return found;
}

// picture through libheif's HEVC encoder, its stream declaring the colour
// matrix and range given (the pixels themselves are converted by libheif
// as always: what matters is what a decoder makes of the declaration).
QByteArray declaring(const QImage& picture, const char* matrix, const char* range) {
    return heifEncoded({picture}, heif_compression_HEVC, 0, heif_orientation_normal, 90,
                       {{"x265:colormatrix", matrix}, {"x265:range", range}});
}

// ------------------------------------------------------------ box guard

// How the one derived item of a hand-made file is described and found.
struct DerivedLayout {
    int infeVersion = 2;        // 3: 32-bit item ids
    int constructionMethod = 1; // 1: in 'idat'; 0: at an offset in the file
    qint64 claimedLength = -1;  // the extent's length; -1: the description's
    quint32 offset = 0;         // where in 'idat' the description starts
    bool located = true;        // an 'iloc' entry for the item
    quint32 ilocCount = 0;      // the entries 'iloc' claims; 0: the real count
    bool largeMeta = false;     // 'meta' with a 64-bit size
    bool metaLast = false;      // 'meta' with size 0: up to the end
};

QByteArray largeBox(const char* type, const QByteArray& payload) {
    using namespace heifgrid;
    QByteArray b;
    put32(b, 1);
    b += QByteArray(type, 4);
    put32(b, 0);
    put32(b, quint32(16 + payload.size()));
    return b + payload;
}

// A file of nothing but the boxes the guard reads, its one item of type
// (item id 1) described by description.
QByteArray derivedFile(const char* type, const QByteArray& description,
                       const DerivedLayout& layout = {}) {
    using namespace heifgrid;
    QByteArray entry;
    if (layout.infeVersion >= 3)
        put32(entry, 1);
    else
        put16(entry, 1);
    put16(entry, 0);
    entry += QByteArray(type, 4);
    entry += '\0';
    QByteArray infos;
    put16(infos, 1);
    infos += fullBox("infe", quint8(layout.infeVersion), 0, entry);
    QByteArray ftyp("heic", 4);
    put32(ftyp, 0);
    ftyp += QByteArray("mif1heic", 8);
    const QByteArray head = box("ftyp", ftyp);
    const QByteArray idat = QByteArray(int(layout.offset), 'x') + description;
    const auto meta = [&](quint32 fileOffset) {
        QByteArray iloc;
        iloc += char(0x44); // offsets and lengths of 4 bytes
        iloc += char(0x00); // no base offset, no index
        put16(iloc, layout.ilocCount ? layout.ilocCount : (layout.located ? 1 : 0));
        if (layout.located) {
            put16(iloc, 1);
            put16(iloc, quint32(layout.constructionMethod));
            put16(iloc, 0);
            put16(iloc, 1);
            put32(iloc, layout.constructionMethod == 0 ? fileOffset : layout.offset);
            put32(iloc, layout.claimedLength >= 0 ? quint32(layout.claimedLength)
                                                  : quint32(description.size()));
        }
        const QByteArray payload =
            fullBox("iinf", 0, 0, infos) + fullBox("iloc", 1, 0, iloc) +
            (layout.constructionMethod == 1 ? box("idat", idat) : QByteArray());
        QByteArray version(4, '\0');
        if (layout.largeMeta)
            return largeBox("meta", version + payload);
        QByteArray b = box("meta", version + payload);
        if (layout.metaLast)
            b.replace(0, 4, QByteArray(4, '\0'));
        return b;
    };
    if (layout.constructionMethod == 1)
        return head + meta(0);
    // The description in 'mdat' after 'meta'.
    const quint32 at = quint32(head.size() + meta(0).size() + 8);
    return head + meta(at) + box("mdat", description);
}

QByteArray gridDescription(quint32 width, quint32 height, bool wide) {
    using namespace heifgrid;
    QByteArray d;
    d += '\0';
    d += char(wide ? 1 : 0);
    d += char(1); // two rows
    d += char(1); // two columns
    if (wide) {
        put32(d, width);
        put32(d, height);
    } else {
        put16(d, width);
        put16(d, height);
    }
    return d;
}

QByteArray overlayDescription(quint32 width, quint32 height, bool wide) {
    using namespace heifgrid;
    QByteArray d;
    d += '\0';
    d += char(wide ? 1 : 0);
    d += QByteArray(8, char(0xff)); // the fill colour
    if (wide) {
        put32(d, width);
        put32(d, height);
        d += QByteArray(8, '\0'); // one image at 0, 0
    } else {
        put16(d, width);
        put16(d, height);
        d += QByteArray(4, '\0');
    }
    return d;
}

} // namespace

class TestHeifDecoder : public QObject {
    Q_OBJECT
private slots:
    void coloursAsLibheifGives_data();
    void coloursAsLibheifGives();
    void boxGuard_data();
    void boxGuard();
};

void TestHeifDecoder::coloursAsLibheifGives_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("reference");
    // The references are decoded here, before the first decode through the
    // program's decoder.
    QVERIFY(!ourDecoderRegistered());
    const QImage picture = colourful(240, 160);
    const auto row = [](const char* name, const QByteArray& file) {
        QTest::newRow(name) << file << libheifReference(file);
    };
    row("the encoder's own (full range, BT.601, as phones)",
        heifEncoded({picture}, heif_compression_HEVC));
    row("declaring full range, BT.601", declaring(picture, "smpte170m", "full"));
    row("declaring limited range, BT.601", declaring(picture, "smpte170m", "limited"));
    row("declaring full range, BT.709", declaring(picture, "bt709", "full"));
    row("declaring limited range, BT.709", declaring(picture, "bt709", "limited"));
    row("grid of tiles", heifGrid(picture, 64, 90, 32));
    row("grid of tiles, turned", heifGrid(picture, 64, 90, 32, 1));
}

void TestHeifDecoder::coloursAsLibheifGives() {
    QFETCH(QByteArray, file);
    QFETCH(QImage, reference);
    QVERIFY(!file.isEmpty());
    QVERIFY(!reference.isNull());

    QImage full;
    QString error;
    QVERIFY2(HeifDecoder::decode(file, reference.size(), &full, &error), qPrintable(error));
    QCOMPARE(full.size(), reference.size());
    const Difference atFullSize = differenceOf(full, reference);
    QVERIFY(atFullSize.opaque);
    // The same bytes, but for a rounding.
    QVERIFY2(atFullSize.largest <= 1, qPrintable(QString::number(atFullSize.largest)));

    // Reduced, each pixel is the average of the area it covers.
    const QSize quarter = reference.size() / 4;
    QImage reduced;
    QVERIFY2(HeifDecoder::decode(file, quarter, &reduced, &error), qPrintable(error));
    QCOMPARE(reduced.size(), quarter);
    const Difference whenReduced = differenceOf(
        reduced, reference.scaled(quarter, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QVERIFY(whenReduced.opaque);
    QVERIFY2(whenReduced.mean <= 1.5, qPrintable(QString::number(whenReduced.mean)));
}

void TestHeifDecoder::boxGuard_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    const QByteArray grid = gridDescription(4000, 3000, false);
    const QByteArray hugeGrid = gridDescription(20000, 20000, false);
    const QByteArray overlay = overlayDescription(4000, 3000, true);
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("no HEIF file") << QByteArray(100, 'x') << true;
    QTest::newRow("a grid within the limits") << derivedFile("grid", grid) << true;
    QTest::newRow("a grid of 32-bit sizes within the limits")
        << derivedFile("grid", gridDescription(4000, 3000, true)) << true;
    QTest::newRow("a grid announcing 20000 x 20000") << derivedFile("grid", hugeGrid) << false;
    QTest::newRow("a grid announcing 100000 x 1 in 32-bit sizes")
        << derivedFile("grid", gridDescription(100000, 1, true)) << true;
    QTest::newRow("a grid announcing 0 x 3000")
        << derivedFile("grid", gridDescription(0, 3000, false)) << false;
    QTest::newRow("a grid announcing 4294967295 x 4294967295")
        << derivedFile("grid", gridDescription(0xffffffff, 0xffffffff, true)) << false;
    QTest::newRow("an overlay within the limits") << derivedFile("iovl", overlay) << true;
    QTest::newRow("an overlay of 16-bit sizes within the limits")
        << derivedFile("iovl", overlayDescription(4000, 3000, false)) << true;
    QTest::newRow("an overlay announcing 20000 x 20000")
        << derivedFile("iovl", overlayDescription(20000, 20000, false)) << false;
    QTest::newRow("an overlay announcing 30000 x 30000 in 32-bit sizes")
        << derivedFile("iovl", overlayDescription(30000, 30000, true)) << false;
    QTest::newRow("a huge item of another type")
        << derivedFile("hvc1", gridDescription(20000, 20000, false)) << true;
    QTest::newRow("item ids of 32 bits")
        << derivedFile("grid", hugeGrid, {.infeVersion = 3}) << false;
    QTest::newRow("a huge grid at an offset in 'idat'")
        << derivedFile("grid", hugeGrid, {.offset = 100}) << false;
    QTest::newRow("a huge grid in 'mdat'")
        << derivedFile("grid", hugeGrid, {.constructionMethod = 0}) << false;
    QTest::newRow("a grid in 'mdat' within the limits")
        << derivedFile("grid", grid, {.constructionMethod = 0}) << true;
    QTest::newRow("a huge grid in a 'meta' of 64-bit size")
        << derivedFile("grid", hugeGrid, {.largeMeta = true}) << false;
    QTest::newRow("a huge grid in a 'meta' up to the end")
        << derivedFile("grid", hugeGrid, {.metaLast = true}) << false;
    QTest::newRow("a grid without its location")
        << derivedFile("grid", grid, {.located = false}) << false;
    QTest::newRow("an extent shorter than the sizes")
        << derivedFile("grid", grid, {.claimedLength = 5}) << false;
    QTest::newRow("an extent of length 0: up to the end of 'idat'")
        << derivedFile("grid", grid, {.claimedLength = 0}) << true;
    QTest::newRow("an extent claiming 4 GB")
        << derivedFile("grid", grid, {.claimedLength = 0xffffffff}) << true;
    QTest::newRow("an extent past the end of 'idat'")
        << derivedFile("grid", QByteArray(), {.claimedLength = 8}) << false;
    QTest::newRow("'iloc' claiming 65535 entries")
        << derivedFile("grid", grid, {.ilocCount = 0xffff}) << false;
    // Cut anywhere: whatever is left, nothing outside the bytes is read (the
    // sanitizer watches) and the guard answers.
    const QByteArray whole = derivedFile("grid", hugeGrid);
    for (const qsizetype cut : {qsizetype(8), qsizetype(30), whole.size() - 9, whole.size() - 1})
        QTest::newRow(qPrintable(QStringLiteral("a huge grid cut to %1 bytes").arg(cut)))
            << whole.left(cut) << true;
}

void TestHeifDecoder::boxGuard() {
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QCOMPARE(HeifBoxGuard::derivedCanvasesWithinLimits(file), accepted);
}

QTEST_GUILESS_MAIN(TestHeifDecoder)
#include "tst_HeifDecoder.moc"
