#pragma once

// One picture of the compare view or the burst survey: a caption above (its
// role or place, the file's name, its assignment) and a picture area of its
// own that zooms and decodes as the single view does. The pane that has the
// keys wears a frame in the highlight colour.

#include <QFrame>
#include <QString>

class QLabel;

namespace velkar {

class PictureArea;

class ComparisonPane : public QFrame {
    Q_OBJECT
public:
    explicit ComparisonPane(QWidget* parent = nullptr);

    PictureArea* area() const { return m_area; }
    // The job row and path shown, -1 and empty for none.
    int row() const { return m_row; }
    const QString& path() const { return m_path; }
    void setFile(int row, const QString& path);

    void setCaption(const QString& text);
    QString caption() const;

    void setHasKeys(bool on);
    bool hasKeys() const { return m_hasKeys; }
    // What the picture area last said for the status bar's picture panel
    // (name, size, scale).
    const QString& pictureText() const { return m_pictureText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_caption;
    PictureArea* m_area;
    int m_row = -1;
    QString m_path;
    bool m_hasKeys = false;
    QString m_pictureText;
};

} // namespace velkar
