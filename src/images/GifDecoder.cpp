#include "images/GifDecoder.h"

#include "images/DecodeLimits.h"
#include "images/RowReducer.h"
#include "util/Errors.h"

#include <QCoreApplication>
#include <QRect>

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <gif_lib.h>

namespace velkar {

namespace {

constexpr QRgb White = 0xffffffff;

// The file's bytes as giflib reads them.
struct GifSource {
    const QByteArray* data = nullptr;
    qsizetype at = 0;
};

int readBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* s = static_cast<GifSource*>(gif->UserData);
    const qsizetype n = qBound<qsizetype>(0, s->data->size() - s->at, qsizetype(qMax(count, 0)));
    if (n > 0)
        std::memcpy(out, s->data->constData() + s->at, size_t(n));
    s->at += n;
    return int(n);
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifClose>;

QString reasonOf(int code) {
    if (code == D_GIF_ERR_READ_FAILED)
        return QCoreApplication::translate("velkar::GifDecoder", "GIF data cut short");
    if (code == D_GIF_ERR_NOT_ENOUGH_MEM)
        return QCoreApplication::translate("velkar::GifDecoder", "out of memory");
    const char* text = GifErrorString(code);
    return text ? QString::fromUtf8(text)
                : QCoreApplication::translate("velkar::GifDecoder", "damaged GIF");
}

// Opens the data and checks the screen it announces: false, with the
// reason in *error, when it is no GIF or the screen is beyond the limits.
bool openScreen(GifSource* source, GifFile* gif, QSize* screen, QString* error) {
    int code = D_GIF_SUCCEEDED;
    gif->reset(DGifOpen(source, readBytes, &code));
    if (!*gif) {
        *error = reasonOf(code);
        return false;
    }
    *screen = QSize((*gif)->SWidth, (*gif)->SHeight);
    if (!isWithinDecodeLimits(*screen)) {
        *error = screen->isEmpty()
                     ? QCoreApplication::translate("velkar::GifDecoder", "GIF of no size")
                     : QCoreApplication::translate("velkar::GifDecoder", "picture too large");
        return false;
    }
    return true;
}

// The first frame's descriptor and what it is shown with.
struct Frame {
    int width = 0; // as stored, which may reach past the screen
    int height = 0;
    QRect visible; // on the screen
    bool interlaced = false;
    std::array<QRgb, 256> colours{};
};

// Reads up to the first frame's pixels: the graphics control extension
// before it (its transparent colour) and its descriptor.
bool readFrameHeader(GifFileType* gif, const QSize& screen, Frame* frame, QString* error) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            *error = reasonOf(gif->Error);
            return false;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            *error = QCoreApplication::translate("velkar::GifDecoder", "GIF without a picture");
            return false;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        if (type != EXTENSION_RECORD_TYPE)
            continue;
        int function = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &function, &block) == GIF_ERROR) {
            *error = reasonOf(gif->Error);
            return false;
        }
        GraphicsControlBlock control{};
        if (function == GRAPHICS_EXT_FUNC_CODE && block &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                *error = reasonOf(gif->Error);
                return false;
            }
        }
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        *error = reasonOf(gif->Error);
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    frame->width = desc.Width;
    frame->height = desc.Height;
    // The interlaced rows are held, so the frame's own size is bounded too.
    if (frame->width > 0 && frame->height > 0 &&
        !isWithinDecodeLimits(QSize(frame->width, frame->height))) {
        *error = QCoreApplication::translate("velkar::GifDecoder", "picture too large");
        return false;
    }
    frame->visible =
        QRect(desc.Left, desc.Top, desc.Width, desc.Height) & QRect(QPoint(0, 0), screen);
    frame->interlaced = desc.Interlace;
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) {
        *error = QCoreApplication::translate("velkar::GifDecoder", "GIF without colours");
        return false;
    }
    // An index past the table shows black, as it would in most viewers.
    frame->colours.fill(qRgb(0, 0, 0));
    for (int i = 0; i < qMin(map->ColorCount, 256); ++i)
        frame->colours[size_t(i)] =
            qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256)
        frame->colours[size_t(transparent)] = White;
    return true;
}

// The frame's rows of colour indexes, as far down as the screen shows them,
// in their order on the screen.
class IndexRows {
public:
    IndexRows(GifFileType* gif, const Frame& frame)
        : m_gif(gif), m_width(size_t(frame.width)), m_height(frame.height),
          m_rows(frame.visible.height()), m_interlaced(frame.interlaced), m_line(m_width) {}

    // Reads what must come before the first row: all four passes of an
    // interlaced frame. Throws bad_alloc.
    bool start(QString* error) {
        if (!m_interlaced || m_rows == 0)
            return true;
        m_whole.resize(m_width * size_t(m_rows));
        static constexpr int First[] = {0, 4, 2, 1};
        static constexpr int Step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = First[pass]; y < m_height; y += Step[pass]) {
                // Rows below the screen are read and dropped.
                GifByteType* into = y < m_rows ? &m_whole[m_width * size_t(y)] : m_line.data();
                if (!readLine(into, error))
                    return false;
            }
        return true;
    }

    // The indexes of frame row y, the rows asked for top to bottom.
    const GifByteType* row(int y, QString* error) {
        if (m_interlaced)
            return &m_whole[m_width * size_t(y)];
        return readLine(m_line.data(), error) ? m_line.data() : nullptr;
    }

private:
    bool readLine(GifByteType* into, QString* error) {
        if (DGifGetLine(m_gif, into, int(m_width)) == GIF_ERROR) {
            *error = reasonOf(m_gif->Error);
            return false;
        }
        return true;
    }

    GifFileType* m_gif;
    size_t m_width;
    int m_height;
    int m_rows;
    bool m_interlaced;
    std::vector<GifByteType> m_line;
    std::vector<GifByteType> m_whole;
};

// The screen's rows top to bottom, each handed to take: white where the
// frame does not cover it. Throws bad_alloc.
template <typename Take>
bool composeRows(GifFileType* gif, const QSize& screen, const Frame& frame, Take take,
                 QString* error) {
    IndexRows indexes(gif, frame);
    if (!indexes.start(error))
        return false;
    const std::vector<QRgb> white(size_t(screen.width()), White);
    std::vector<QRgb> row(white);
    for (int y = 0; y < screen.height(); ++y) {
        if (y < frame.visible.top() || y > frame.visible.bottom()) {
            take(y, reinterpret_cast<const uchar*>(white.data()));
            continue;
        }
        const GifByteType* from = indexes.row(y - frame.visible.top(), error);
        if (!from)
            return false;
        QRgb* to = row.data() + frame.visible.left();
        for (int x = 0; x < frame.visible.width(); ++x)
            to[x] = frame.colours[from[x]];
        take(y, reinterpret_cast<const uchar*>(row.data()));
    }
    return true;
}

} // namespace

QSize GifDecoder::readSize(const QByteArray& data) {
    GifSource source{&data};
    GifFile gif;
    QSize screen;
    QString error;
    if (!openScreen(&source, &gif, &screen, &error))
        throw Error(error);
    return screen;
}

bool GifDecoder::decode(const QByteArray& data, const QSize& target, QImage* image,
                        QString* error) {
    *image = QImage();
    try {
        GifSource source{&data};
        GifFile gif;
        QSize screen;
        Frame frame;
        if (!openScreen(&source, &gif, &screen, error) ||
            !readFrameHeader(gif.get(), screen, &frame, error))
            return false;
        const bool reduced = target.isValid() && !target.isEmpty() &&
                             target.width() <= screen.width() &&
                             target.height() <= screen.height() && target != screen;
        // At full size three bytes a pixel, as a JPEG photo decodes: the
        // file's bytes stay held beside the picture, and a GIF of the
        // largest size, stored with little compression, would otherwise
        // take more than the 300 MB the program aims to show it in.
        QImage out(reduced ? target : screen,
                   reduced ? QImage::Format_RGB32 : QImage::Format_RGB888);
        if (out.isNull())
            throw std::bad_alloc();
        bool ok = false;
        if (reduced) {
            RowReducer reducer(screen, target, [&out](int y) { return out.scanLine(y); });
            ok = composeRows(
                gif.get(), screen, frame, [&reducer](int, const uchar* row) { reducer.add(row); },
                error);
        } else {
            const int width = screen.width();
            ok = composeRows(
                gif.get(), screen, frame,
                [&out, width](int y, const uchar* row) {
                    const auto* from = reinterpret_cast<const QRgb*>(row);
                    uchar* to = out.scanLine(y);
                    for (int x = 0; x < width; ++x, to += 3) {
                        to[0] = uchar(qRed(from[x]));
                        to[1] = uchar(qGreen(from[x]));
                        to[2] = uchar(qBlue(from[x]));
                    }
                },
                error);
        }
        if (!ok)
            return false;
        *image = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        *error = QCoreApplication::translate("velkar::GifDecoder", "out of memory");
        return false;
    }
}

} // namespace velkar
