#pragma once

// The destination box is where the keys belong while the user sorts: its
// letters, Enter, Delete and Page keys are the sorting itself. The file box
// is only a way to jump to a file: once its list closes, chosen from or
// left with Esc, the keys go back to the destination box, which a click on
// the picture (which never takes the keys) would not otherwise bring about.
//
// The destination box shows that it has the keys: a glow of the highlight
// colour around it while it has the focus, gone while the keys are
// elsewhere (the file box, a list, a dialog, another window).

#include <QObject>

class QComboBox;
class QGraphicsEffect;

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
    QGraphicsEffect* m_focusMark;
};

} // namespace velkar
