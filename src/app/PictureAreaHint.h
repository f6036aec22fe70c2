#pragma once

// What the empty picture area says to a new user: where the pictures come
// from (a drop, or the open-files command with its shortcut as the command
// has it now) and that destinations are to be added, with a button that asks
// for the destination dialog. Its button never takes the keyboard.

#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

namespace velkar {

class PictureAreaHint : public QWidget {
    Q_OBJECT
public:
    explicit PictureAreaHint(QWidget* parent = nullptr);

    // The command that opens pictures, whose name and shortcut the hint
    // names; followed when either changes.
    void setOpenAction(QAction* action);
    // The hint's text as shown (rich text).
    QString text() const;
    // Centres the hint in the given area, as wide as it reads well.
    void placeIn(const QRect& area);

signals:
    void destinationsRequested();

private:
    void updateText();

    QLabel* m_label;
    QPushButton* m_button;
    QPointer<QAction> m_open;
};

} // namespace velkar
