#include "app/VideoPlayer.h"

#include "app/PictureArea.h"
#include "core/JobEntry.h"
#include "images/VideoPoster.h"
#include "util/AsyncTask.h"
#include "util/Errors.h"
#include "util/PictureKind.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace velkar {

namespace {

bool isClip(const QString& path) {
    return pictureRoleOf(path) == PictureRole::Video;
}

} // namespace

VideoPlayer::VideoPlayer(PictureArea* area)
    : QObject(area), m_area(area), m_viewport(area->viewport()) {
    m_viewport->installEventFilter(this);
}

void VideoPlayer::ensurePlayer() {
    if (m_player)
        return;
    // Made at the first clip rather than with the window: Qt Multimedia
    // loads its back end and looks for sound devices, which a start and a
    // sort of photos alone never need. The clip shows on a screen that lies
    // over the area's visible part in the area's own colour, a sibling of
    // the viewport rather than its child, and is made after this object:
    // the area deletes the player (which lets go of the widget) before the
    // screen.
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_screen = new QWidget(m_area);
    m_screen->setObjectName(QStringLiteral("videoScreen"));
    m_screen->setBackgroundRole(QPalette::Window);
    m_screen->setAutoFillBackground(true);
    // The keys stay with the console: a click on the clip is a click on the
    // picture.
    m_screen->setFocusPolicy(Qt::NoFocus);
    m_screen->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_screen->hide();
    m_video = new QVideoWidget(m_screen);
    m_video->setObjectName(QStringLiteral("videoView"));
    m_video->setFocusPolicy(Qt::NoFocus);
    m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_player->setAudioOutput(m_audio);
    // A phone stores a portrait clip sideways with the turn in its display
    // matrix, which Qt 6.4's FFmpeg back end does not pass on: the frames
    // go through a sink of ours that gives them the turn the poster takes,
    // and the widget draws them turned.
    m_frames = new QVideoSink(this);
    m_player->setVideoSink(m_frames);
    connect(m_frames, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!m_video)
            return;
        QVideoFrame turned = frame;
        if (turned.rotationAngle() == QVideoFrame::Rotation0)
            turned.setRotationAngle(QVideoFrame::RotationAngle(m_rotation));
        m_video->videoSink()->setVideoFrame(turned);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                if (!isActive())
                    return;
                const QString name = QFileInfo(m_clip).fileName();
                stop();
                emit failed(text.isEmpty() ? tr("%1 は再生できません").arg(name)
                                           : tr("%1 は再生できません: %2").arg(name, text));
            });
    // At its end the clip stays on its last frame until the user moves on.
}

VideoPlayer::~VideoPlayer() = default;

QString VideoPlayer::clipOf(const JobEntry& entry) {
    if (isClip(entry.file))
        return entry.file;
    for (const QString& companion : entry.companions) {
        if (isClip(companion))
            return companion;
    }
    return QString();
}

bool VideoPlayer::isPlaying() const {
    return isActive() && !m_opening && m_player &&
           m_player->playbackState() == QMediaPlayer::PlayingState;
}

void VideoPlayer::toggle(const QString& clip) {
    if (clip.isEmpty())
        return;
    if (clip == m_clip) {
        if (m_opening || !m_player)
            m_startPaused = !m_startPaused;
        else if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
        return;
    }
    m_startPaused = false;
    stop();
    m_clip = clip;
    m_opening = true;
    emit activeChanged(true);
    // The clip is read on a worker before the player sees it: a file the
    // player's back end cannot open must never reach it (Qt 6.4's FFmpeg
    // back end dereferences a null context on one), and the reader says
    // clearly why it cannot be shown; it gives the turn and the shape the
    // frames take. Its first frame comes from the disk cache when the poster
    // was just shown.
    runThenCallback(
        this, [clip] { return VideoPoster::read(clip).facts(); },
        [this, clip](const AsyncResult<VideoFacts>& result) {
            if (clip != m_clip || !m_opening)
                return; // stopped or replaced meanwhile
            m_opening = false;
            QString why;
            try {
                const VideoFacts facts = result.get();
                m_rotation = facts.rotation;
                m_displaySize = facts.size;
            } catch (const Error& e) {
                why = e.message();
            }
            if (!why.isEmpty()) {
                const QString name = QFileInfo(clip).fileName();
                stop();
                emit failed(tr("%1 は再生できません: %2").arg(name, why));
                return;
            }
            // The player opens the file on its own threads: the window goes on.
            ensurePlayer();
            placeVideo();
            m_screen->show();
            m_screen->raise();
            m_player->setSource(QUrl::fromLocalFile(clip));
            if (!m_startPaused)
                m_player->play();
        });
}

void VideoPlayer::seek(qint64 ms) {
    if (!isActive() || m_opening || !m_player)
        return;
    const qint64 duration = m_player->duration();
    qint64 to = m_player->position() + ms;
    if (duration > 0)
        to = qMin(to, duration - 1);
    m_player->setPosition(qMax<qint64>(0, to));
}

void VideoPlayer::stop() {
    if (!isActive())
        return;
    m_clip.clear();
    m_opening = false;
    m_rotation = 0;
    m_displaySize = QSize();
    if (m_player) {
        m_player->stop();
        // Nothing stays open: a run may move the file next.
        m_player->setSource(QUrl());
    }
    if (m_screen)
        m_screen->hide();
    emit activeChanged(false);
}

bool VideoPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeVideo();
    return QObject::eventFilter(watched, event);
}

void VideoPlayer::placeVideo() {
    if (!m_screen || !m_video)
        return;
    // Fitted by its shape as the poster is, pixels widened where the file
    // says they are wide: Qt 6.4's FFmpeg back end gives the frames with
    // square pixels, so a camcorder's 1440 x 1080 clip would otherwise play
    // squeezed. With no clip read, the widget fills the screen.
    m_screen->setGeometry(m_viewport->geometry());
    const QRect screen = m_screen->rect();
    if (m_displaySize.isEmpty()) {
        m_video->setAspectRatioMode(Qt::KeepAspectRatio);
        m_video->setGeometry(screen);
        return;
    }
    QRect fitted(QPoint(), m_displaySize.scaled(screen.size(), Qt::KeepAspectRatio));
    fitted.moveCenter(screen.center());
    m_video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m_video->setGeometry(fitted);
}

} // namespace velkar
