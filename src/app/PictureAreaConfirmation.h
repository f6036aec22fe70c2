#pragma once

// The short note over the picture that says what a key did to the file that
// was current ("→ 花 (flowers)"): shown for a moment, then gone by itself.
// It takes no clicks and never the keyboard, so the next key goes on to the
// sorting console at once.

#include <QStaticText>
#include <QTimer>
#include <QWidget>

namespace velkar {

class JobModel;

class PictureAreaConfirmation : public QWidget {
    Q_OBJECT
public:
    // How long a note stays.
    static constexpr int ShownMs = 1500;

    explicit PictureAreaConfirmation(QWidget* parent = nullptr);

    // Shows text at the bottom of the parent, in the middle, for ShownMs
    // (again from now when a note is already shown).
    void showText(const QString& text);
    // Keeps the note at the bottom of the parent after a resize.
    void place();
    QString text() const { return m_text.text(); }

    // What giving destination destIndex of job to a file says: an arrow and
    // the destination's name, its folder's name in brackets when that
    // differs; the trash and the cancel entry (no assignment) their own.
    static QString textFor(const JobModel& job, int destIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Drawn by hand, not by a style sheet: the note shows at every key,
    // and its paint must cost next to nothing beside the picture's.
    QStaticText m_text;
    QSize m_size;
    QTimer m_hide;
};

} // namespace velkar
