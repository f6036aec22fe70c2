#pragma once

// The destination box is where the keys belong while the user sorts: its
// letters, Enter, Delete and Page keys are the sorting itself. The file box
// is only a way to jump to a file: once its list closes, chosen from or
// left with Esc, the keys go back to the destination box, which a click on
// the picture (which never takes the keys) would not otherwise bring about.

#include <QObject>

class QComboBox;

namespace velkar {

class KeyboardHome : public QObject {
    Q_OBJECT
public:
    KeyboardHome(QComboBox* destinationBox, QComboBox* fileBox, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* m_destinationBox;
    QComboBox* m_fileBox;
    QObject* m_fileList;
};

} // namespace velkar
