#pragma once

// Plays a video, or a Live Photo's motion, in place of its poster in the
// picture area, with its sound, through Qt Multimedia. The console's play
// key starts and pauses it, the arrows seek while it plays, and anything
// else the user does to move on stops it at once: sorting never waits for a
// clip to end. A clip the platform cannot play leaves the poster on screen
// and says why.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class QVideoWidget;

namespace velkar {

class PictureArea;
struct JobEntry;

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    // Made a child of area, over whose visible part the clip shows.
    explicit VideoPlayer(PictureArea* area);
    ~VideoPlayer() override;

    // The clip that plays for entry: the file itself when it is a video,
    // else a motion clip travelling with it (a Live Photo's MOV); empty
    // when there is none.
    static QString clipOf(const JobEntry& entry);

    // A clip is on screen, playing or paused.
    bool isActive() const { return !m_clip.isEmpty(); }
    bool isPlaying() const;
    const QString& clip() const { return m_clip; }

    // Plays clip from its start, or, when it is the clip on screen, pauses
    // or resumes it.
    void toggle(const QString& clip);
    // Moves the playing clip by ms (back when negative), within the clip.
    void seek(qint64 ms);
    // Stops the clip and shows the poster again; nothing when none plays.
    void stop();

    // The player, made at the first clip; null before.
    QMediaPlayer* player() const { return m_player; }

signals:
    // The clip could not be played; message says why.
    void failed(const QString& message);
    // A clip came on screen or left it.
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensurePlayer();
    void placeVideo();

    // The area's viewport, kept from the start: the area may be half
    // destroyed when its viewport's last events come.
    PictureArea* m_area;
    QWidget* m_viewport;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<QVideoWidget> m_video;
    QVideoSink* m_frames = nullptr;
    // The clip as its poster shows it: the turn its frames take, clockwise,
    // and its shape upright with its pixels' aspect.
    int m_rotation = 0;
    QSize m_displaySize;
    QString m_clip;
    // The clip is being checked on a worker; the player has not seen it.
    bool m_opening = false;
    // Space came again while it was checked: it starts paused.
    bool m_startPaused = false;
};

} // namespace velkar
