#pragma once

// The widget inside the picture area's scroll area that draws the picture as
// it is, pixel for pixel at the zoom's enlargement; reading and decoding
// happen elsewhere. Where the picture has no pixels yet (a zoomed picture's
// part still decoding) the backdrop, the whole picture as shown before,
// stands in for it, stretched; where there is neither, the canvas is white.

#include <QImage>
#include <QWidget>

namespace velkar {

class Picture;

class PictureCanvas : public QWidget {
public:
    explicit PictureCanvas(QWidget* parent = nullptr) : QWidget(parent) {}

    // What to draw; the picture and the backdrop must outlive the canvas.
    void setContent(const Picture* picture, const QImage* backdrop) {
        m_picture = picture;
        m_backdrop = backdrop;
    }
    // How many times the picture is enlarged (the zoom's, or 1).
    void setEnlargement(int enlargement) { m_enlargement = enlargement; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Picture* m_picture = nullptr;
    const QImage* m_backdrop = nullptr;
    int m_enlargement = 1;
};

} // namespace velkar
