// HEIC pictures decoded through libavcodec and converted by libswscale must
// show the colours libheif itself gives the same file (through its own
// HEVC decoder and conversion), whatever colours the file declares, as one
// picture or as a grid of tiles, at full size and reduced.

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

} // namespace

class TestHeifDecoder : public QObject {
    Q_OBJECT
private slots:
    void coloursAsLibheifGives_data();
    void coloursAsLibheifGives();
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

QTEST_GUILESS_MAIN(TestHeifDecoder)
#include "tst_HeifDecoder.moc"
