#include "images/JpegDecoder.h"

#include "images/JpegProgress.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace velkar {

namespace {

// Everything below, down to runJob, is plain data and plain functions: the
// frames that longjmp may cut short must own nothing.

struct ErrorManager {
    jpeg_error_mgr pub; // first, so that cinfo->err points at the whole
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages: neither printed nor acted on.
void emitMessage(j_common_ptr, int) {}
void outputMessage(j_common_ptr) {}

struct DecodeJob;

struct ProgressManager {
    jpeg_progress_mgr pub; // first, so that cinfo->progress points at the whole
    DecodeJob* job;
};

// Gives the rows the decoder writes into: width x height pixels of the
// given number of bytes each; null when there is no memory for them.
using AllocateRows = unsigned char* (*)(void* context, int width, int height, int components,
                                        std::ptrdiff_t* stride);

struct DecodeJob {
    // in
    const unsigned char* data;
    unsigned long size;
    int scaleNum;
    int scaleDenom;
    bool speed;
    bool grayScale;
    bool headerOnly;
    JpegProgress* progress;
    AllocateRows allocate;
    void* allocateContext;
    // A region of the output (at the scale asked for) to decode in place of
    // the whole, when regionWidth > 0: libjpeg crops and skips the rest, and
    // the rows it gives pass through scratch, which holds ScratchRows rows of
    // scratchStride bytes.
    int regionX;
    int regionY;
    int regionWidth;
    int regionHeight;
    unsigned char* scratch;
    std::ptrdiff_t scratchStride;
    // libjpeg state
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    ProgressManager progressManager;
    // out
    int imageWidth;
    int imageHeight;
    int outputWidth;
    int outputHeight;
    int outputComponents;
    bool grayAfterwards; // gray asked of a CMYK file, which libjpeg cannot convert
    unsigned char* pixels;
    std::ptrdiff_t stride;
    int rowsDone;
    int messageCode;
};

// Rows handed to libjpeg at once, for the whole picture and through the
// scratch rows of a region.
constexpr unsigned ScratchRows = 16;

// An iMCU at full scale: at most 8 pixels a block times 4 (the largest
// sampling factor) on each side. libjpeg widens a crop to the left by up to
// this much, to the edge of an iMCU column.
constexpr int MaxImcuSide = 32;

// A region is decoded with this much more on every side. libjpeg's smooth
// upsampling of the colour treats the edges of its crop, and the first row
// after a skip, like the edges of the picture; a margin of a whole iMCU
// keeps them outside the region, so that its pixels are exactly those of the
// whole picture.
constexpr int RegionMargin = MaxImcuSide;

// What a region's scratch row holds beside the region itself.
constexpr int ScratchWidening = 2 * RegionMargin + MaxImcuSide;

// The bytes of the picture's rows, as allocateImage makes them.
qint64 rowBytes(int width, int height, int components) {
    return (qint64(width) * 8 * components + 31) / 32 * 4 * height;
}

// One bit for each block of each component is the least a complete file
// spends on it (a block's first scan codes at least its DC difference); the
// rarely used arithmetic coding, which can do with less, is not counted on.
bool couldHoldEveryBlock(j_decompress_ptr cinfo, unsigned long fileSize, int bitsPerBlock = 1) {
    qint64 blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks +=
            qint64(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks;
    return blocks * bitsPerBlock <= qint64(fileSize) * 8;
}

void allocateRows(DecodeJob* job) {
    job->pixels = job->allocate(job->allocateContext, job->outputWidth, job->outputHeight,
                                job->outputComponents, &job->stride);
    if (!job->pixels)
        ERREXIT1(&job->cinfo, JERR_OUT_OF_MEMORY, 0);
}

void progressMonitor(j_common_ptr cinfo) {
    DecodeJob* job = reinterpret_cast<ProgressManager*>(cinfo->progress)->job;
    if (job->progress && job->progress->cancelled()) {
        // Nobody waits for this picture any more: leave through the error exit.
        cinfo->err->msg_code = AbandonedMessageCode;
        cinfo->err->error_exit(cinfo);
    }
    // Every scan passes over the whole picture again.
    if (job->cinfo.input_scan_number > MaxJpegScans)
        ERREXIT(cinfo, JERR_BAD_PROGRESSION);
    // The first call comes after libjpeg has taken its own memory and before
    // it reads any picture data: the rows are made only for a decoding that
    // will go ahead.
    if (!job->pixels)
        allocateRows(job);
    if (job->progress) {
        const jpeg_progress_mgr& p = job->progressManager.pub;
        job->progress->monitor(p.pass_counter, p.pass_limit, p.completed_passes, p.total_passes);
    }
}

bool isCmyk(J_COLOR_SPACE space) {
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Adobe CMYK, stored inverted (255 = no ink), as nearly every CMYK JPEG is;
// converted in place to 0xAARRGGBB words of the same row.
void cmykRowsToRgb32(JSAMPARRAY rows, unsigned count, int width) {
    for (unsigned r = 0; r < count; ++r) {
        unsigned char* p = rows[r];
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned c = p[0], m = p[1], y = p[2], k = p[3];
            const quint32 red = c * k / 255, green = m * k / 255, blue = y * k / 255;
            const quint32 word = 0xff000000u | (red << 16) | (green << 8) | blue;
            std::memcpy(p, &word, sizeof word);
        }
    }
}

// The rows of the region, after jpeg_start_decompress: libjpeg decodes only
// the iMCU columns the region touches (its crop starts at the edge of one,
// to the left of the region) and passes over the rows above it without
// making them; what it gives is copied from the scratch rows.
void decodeRegionRows(DecodeJob* job) {
    jpeg_decompress_struct* const cinfo = &job->cinfo;
    const int fullWidth = int(cinfo->output_width);
    const int left = std::max(job->regionX - RegionMargin, 0);
    const int right = std::min(job->regionX + job->regionWidth + RegionMargin, fullWidth);
    JDIMENSION cropX = JDIMENSION(left);
    JDIMENSION cropWidth = JDIMENSION(right - left);
    jpeg_crop_scanline(cinfo, &cropX, &cropWidth);
    // Only widened to the left, and never past what the scratch rows hold.
    const int widened = job->regionX - int(cropX);
    if (widened < 0 || widened + job->regionWidth > int(cinfo->output_width) ||
        int(cinfo->output_width) > job->regionWidth + ScratchWidening)
        ERREXIT(cinfo, JERR_BAD_CROP_SPEC);
    const std::ptrdiff_t skipBytes = std::ptrdiff_t(widened) * job->outputComponents;
    const int top = std::max(job->regionY - RegionMargin, 0);
    if (top > 0)
        jpeg_skip_scanlines(cinfo, JDIMENSION(top));
    const unsigned end = unsigned(job->regionY + job->regionHeight);
    while (cinfo->output_scanline < end) {
        JSAMPROW rows[ScratchRows];
        const unsigned first = cinfo->output_scanline;
        const unsigned count = std::min<unsigned>(ScratchRows, end - first);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = job->scratch + job->scratchStride * std::ptrdiff_t(i);
        const unsigned got = jpeg_read_scanlines(cinfo, rows, count);
        if (job->outputComponents == 4)
            cmykRowsToRgb32(rows, got, int(cinfo->output_width));
        for (unsigned i = 0; i < got; ++i) {
            const int y = int(first + i) - job->regionY;
            if (y < 0)
                continue; // the margin above the region
            std::memcpy(job->pixels + job->stride * std::ptrdiff_t(y), rows[i] + skipBytes,
                        size_t(job->regionWidth) * size_t(job->outputComponents));
        }
        job->rowsDone = std::max(int(cinfo->output_scanline) - job->regionY, 0);
        if (got == 0)
            break; // a memory source never suspends; this only guards the loop
    }
}

// The only function that calls setjmp; libjpeg's errors land here and become
// job->messageCode.
bool runJob(DecodeJob* job) {
    jpeg_decompress_struct* const cinfo = &job->cinfo;
    cinfo->err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->err.pub.emit_message = emitMessage;
    job->err.pub.output_message = outputMessage;
    if (setjmp(job->err.jump)) {
        job->messageCode = job->err.pub.msg_code;
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, job->data, job->size);
    jpeg_read_header(cinfo, TRUE);
    job->imageWidth = int(cinfo->image_width);
    job->imageHeight = int(cinfo->image_height);
    if (qint64(cinfo->image_width) * cinfo->image_height > MaxPicturePixels)
        ERREXIT1(cinfo, JERR_IMAGE_TOO_BIG, unsigned(MaxPicturePixels));

    cinfo->scale_num = unsigned(job->scaleNum);
    cinfo->scale_denom = unsigned(job->scaleDenom);
    if (job->speed) {
        cinfo->dct_method = JDCT_IFAST;
        cinfo->two_pass_quantize = FALSE;
        cinfo->dither_mode = JDITHER_ORDERED;
    }
    if (job->grayScale) {
        if (isCmyk(cinfo->jpeg_color_space))
            job->grayAfterwards = true;
        else
            cinfo->out_color_space = JCS_GRAYSCALE;
    }
    jpeg_calc_output_dimensions(cinfo);
    job->outputWidth = int(cinfo->output_width);
    job->outputHeight = int(cinfo->output_height);
    job->outputComponents = cinfo->out_color_components;
    if (job->outputComponents != 1 && job->outputComponents != 3 && job->outputComponents != 4)
        ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
    if (job->regionWidth > 0) {
        // The region is given in output pixels; what lies outside the
        // picture is not decoded, and a region that misses it is an error.
        const int left = std::max(job->regionX, 0);
        const int top = std::max(job->regionY, 0);
        const int right = std::min(job->regionX + job->regionWidth, job->outputWidth);
        const int bottom = std::min(job->regionY + job->regionHeight, job->outputHeight);
        if (left >= right || top >= bottom)
            ERREXIT(cinfo, JERR_BAD_CROP_SPEC);
        job->regionX = left;
        job->regionY = top;
        job->regionWidth = right - left;
        job->regionHeight = bottom - top;
        // The rows made, and the budget below, are those of the region.
        job->outputWidth = job->regionWidth;
        job->outputHeight = job->regionHeight;
    }
    if (job->headerOnly) {
        jpeg_destroy_decompress(cinfo);
        return true;
    }

    // A file of several scans (a progressive one) is held whole by libjpeg,
    // as coefficients, before any row comes out: a header that announces a
    // huge picture in a few hundred bytes would cost gigabytes.
    if (jpeg_has_multiple_scans(cinfo) && !couldHoldEveryBlock(cinfo, job->size))
        ERREXIT(cinfo, JERR_INPUT_EOF);
    // The coefficients and the rows of the picture are held together; the
    // rows are made afterwards, so libjpeg gets what they leave of the
    // budget, and refuses (JERR_NO_BACKING_STORE) when that is not enough.
    // A single-scan picture needs only a few rows of libjpeg, whatever the
    // limit: its own rows are bounded by MaxPicturePixels, and past the
    // budget by the size of the file.
    const qint64 picture = rowBytes(job->outputWidth, job->outputHeight, job->outputComponents);
    // A single-scan file costs only its rows, but a truncated or forged one
    // of a few hundred bytes still makes them all: a large picture must be
    // backed by a file that could plausibly hold it.
    if (!jpeg_has_multiple_scans(cinfo) && picture > MaxMultiScanDecodeBytes &&
        !couldHoldEveryBlock(cinfo, job->size, MinBitsPerBlockOfLargePicture))
        ERREXIT(cinfo, JERR_INPUT_EOF);
    cinfo->mem->max_memory_to_use = long(std::max<qint64>(MaxMultiScanDecodeBytes - picture, 1));
    job->progressManager.pub.progress_monitor = progressMonitor;
    job->progressManager.job = job;
    cinfo->progress = &job->progressManager.pub;
    jpeg_start_decompress(cinfo);
    if (!job->pixels)
        allocateRows(job);
    if (job->regionWidth > 0) {
        decodeRegionRows(job);
        jpeg_destroy_decompress(cinfo);
        return true;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW rows[16];
        const unsigned first = cinfo->output_scanline;
        const unsigned count = std::min<unsigned>(16, cinfo->output_height - first);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = job->pixels + job->stride * std::ptrdiff_t(first + i);
        const unsigned got = jpeg_read_scanlines(cinfo, rows, count);
        if (job->outputComponents == 4)
            cmykRowsToRgb32(rows, got, job->outputWidth);
        job->rowsDone = int(cinfo->output_scanline);
        if (got == 0)
            break; // a memory source never suspends; this only guards the loop
    }
    // The picture is complete; what follows the last scan is not read.
    jpeg_destroy_decompress(cinfo);
    return true;
}

unsigned char* allocateImage(void* context, int width, int height, int components,
                             std::ptrdiff_t* stride) {
    auto* image = static_cast<QImage*>(context);
    const QImage::Format format = components == 1   ? QImage::Format_Grayscale8
                                  : components == 3 ? QImage::Format_RGB888
                                                    : QImage::Format_RGB32;
    try {
        *image = QImage(width, height, format);
    } catch (...) {
        *image = QImage();
    }
    if (image->isNull())
        return nullptr;
    *stride = image->bytesPerLine();
    return image->bits();
}

void prepareJob(DecodeJob* job, const QByteArray& data, const JpegSettings& settings) {
    job->data = reinterpret_cast<const unsigned char*>(data.constData());
    job->size = static_cast<unsigned long>(data.size());
    job->scaleNum = 1;
    job->scaleDenom = 1 << std::min<int>(settings.scale, 3);
    if (settings.scaleEighths >= 1 && settings.scaleEighths <= 8) {
        job->scaleNum = settings.scaleEighths;
        job->scaleDenom = 8;
    }
    job->speed = settings.speed;
    job->grayScale = settings.grayScale;
}

} // namespace

JpegResult JpegDecoder::readHeader(const QByteArray& data, const JpegSettings& settings,
                                   JpegHeader* header) {
    DecodeJob job{};
    prepareJob(&job, data, settings);
    job.headerOnly = true;
    if (!runJob(&job))
        return {false, job.messageCode};
    header->imageSize = QSize(job.imageWidth, job.imageHeight);
    header->outputSize = QSize(job.outputWidth, job.outputHeight);
    return {};
}

JpegResult JpegDecoder::decode(const QByteArray& data, const JpegSettings& settings,
                               JpegProgress* progress, QImage* image) {
    return decodeRegion(data, settings, QRect(), progress, image);
}

JpegResult JpegDecoder::decodeRegion(const QByteArray& data, const JpegSettings& settings,
                                     const QRect& region, JpegProgress* progress, QImage* image) {
    *image = QImage();
    DecodeJob job{};
    prepareJob(&job, data, settings);
    job.progress = progress;
    job.allocate = allocateImage;
    job.allocateContext = image;
    // Owned here, outside the frames libjpeg's error exit may cut short.
    QByteArray scratch;
    if (region.isValid()) {
        job.regionX = region.x();
        job.regionY = region.y();
        job.regionWidth = region.width();
        job.regionHeight = region.height();
        job.scratchStride = (std::ptrdiff_t(region.width()) + ScratchWidening) * 4;
        try {
            scratch.resize(qsizetype(job.scratchStride) * ScratchRows);
        } catch (...) {
            return {false, JERR_OUT_OF_MEMORY};
        }
        job.scratch = reinterpret_cast<unsigned char*>(scratch.data());
    }
    const bool ok = runJob(&job);
    if (!image->isNull() && job.rowsDone < image->height()) {
        // Rows libjpeg did not reach: white, so nothing stale shows.
        for (int y = job.rowsDone; y < image->height(); ++y)
            std::memset(image->scanLine(y), 0xff, size_t(image->bytesPerLine()));
    }
    if (job.grayAfterwards && !image->isNull())
        *image = image->convertToFormat(QImage::Format_Grayscale8);
    if (!ok)
        return {false, job.messageCode};
    return {};
}

} // namespace velkar
