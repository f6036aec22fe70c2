#pragma once

// What the picture area shows while the next picture is read and decoded,
// in place of an empty area: the picture shown before where it was, and,
// once the wait has lasted longer than a frame, that picture dimmed or the
// new file's embedded thumbnail enlarged to the area, with a loading mark.
// It lies over the picture, takes no clicks and never the keyboard.

#include <QImage>
#include <QRectF>
#include <QWidget>

namespace velkar {

class PictureAreaStandIn : public QWidget {
    Q_OBJECT
public:
    explicit PictureAreaStandIn(QWidget* parent = nullptr);

    // The picture shown before, drawn at placed (in the stand-in's
    // coordinates) as it was; a null image leaves the place empty.
    void showPrevious(const QImage& image, const QRectF& placed);
    // The wait has lasted longer than a frame: the previous picture dims and
    // the loading mark shows.
    void markWaiting();
    // The new file's embedded thumbnail, enlarged to the stand-in's size in
    // its own proportions, in place of the previous picture.
    void showThumbnail(const QImage& thumbnail);
    // Hides the stand-in and lets go of its pictures.
    void clear();

    bool isWaitingMarked() const { return m_marked; }
    bool showsThumbnail() const { return !m_thumbnail.isNull(); }
    const QImage& thumbnail() const { return m_thumbnail; }
    // The text of the loading mark.
    static QString loadingText();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_previous;
    QRectF m_previousPlace;
    QImage m_thumbnail;
    bool m_marked = false;
};

} // namespace velkar
