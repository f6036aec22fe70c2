#pragma once

// The shooting information over the top left corner of the picture: a
// label and a value on each line, white on a dark translucent plate, so
// that it reads on light and dark pictures alike. It takes no clicks and
// never the keyboard: sorting goes on under it.

#include "app/ShootingInfoText.h"

#include <QWidget>

namespace velkar {

class PictureAreaShootingInfo : public QWidget {
    Q_OBJECT
public:
    explicit PictureAreaShootingInfo(QWidget* parent = nullptr);

    // The rows shown; the plate is sized to them.
    void setRows(const QList<ShootingInfoRow>& rows);
    const QList<ShootingInfoRow>& rows() const { return m_rows; }
    // Keeps the plate in its corner, within the parent.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ShootingInfoRow> m_rows;
    int m_labelWidth = 0;
    QSize m_size;
};

} // namespace velkar
