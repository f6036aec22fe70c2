#pragma once

// The destination box is where the keys belong while the user sorts: its
// letters, Enter, Delete and Page keys are the sorting itself. The file box
// is only a way to jump to a file: once its list closes, chosen from or
// left with Esc, the keys go back to the destination box, which a click on
// the picture (which never takes the keys) would not otherwise bring about.
//
// The destination box shows that it has the keys: its face tinted with the
// highlight colour while it has the focus, plain while the keys are
// elsewhere (the file box, a list, a dialog, another window).

#include <QObject>

class QComboBox;

namespace velkar {

class KeyboardHome : public QObject {
    Q_OBJECT
public:
    KeyboardHome(QComboBox* destinationBox, QComboBox* fileBox, QObject* parent = nullptr);

    // The destination box's property that is true while it shows the mark.
    static constexpr const char* FocusMarkProperty = "showsKeys";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFocusMark(bool on);

    QComboBox* m_destinationBox;
    QComboBox* m_fileBox;
    QObject* m_fileList;
};

} // namespace velkar
