#pragma once

// The mark that the picture shown is a video's poster: a play triangle and
// the clip's length on a dark plate in the bottom left corner, readable on
// any frame, and a reminder that Space plays it. It takes no clicks and
// never the keyboard.

#include <QString>
#include <QWidget>

namespace velkar {

class PictureAreaVideoMark : public QWidget {
    Q_OBJECT
public:
    explicit PictureAreaVideoMark(QWidget* parent = nullptr);

    // Shows the mark with the clip's length ("0:12"; empty when unknown).
    void showFor(const QString& duration);
    const QString& duration() const { return m_duration; }
    // Keeps the plate in its corner, within the parent.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_duration;
};

} // namespace velkar
