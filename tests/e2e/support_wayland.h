#pragma once

// The real program as a native client of a private Wayland compositor: sway
// with its headless back end (no screen, no input devices, software
// rendering), keys typed through the virtual-keyboard protocol with wtype,
// a pointer moved and pressed through the virtual-pointer protocol,
// screenshots with grim, windows found and focused through swaymsg. The
// program gets no X display and no QT_QPA_PLATFORM, as on a Wayland desktop.
//
// sway will not run as root; started by root, it runs as the user nobody in
// a runtime folder of its own, and the programs, still root, connect to its
// socket by path.

#include "support_e2e.h"

#include <QJsonObject>
#include <QRect>

namespace velkar::e2e {

class WaylandDesktop : public Workspace {
public:
    WaylandDesktop();
    ~WaylandDesktop() override;

    // Starts the compositor; false (with lastError()) when it does not come
    // up. compositorUnavailable() then tells whether sway itself could not
    // start on this machine, rather than a tool of the test missing.
    bool start();
    bool compositorUnavailable() const { return m_compositorUnavailable; }

    // The id of a window whose title matches the pattern, waiting for it
    // to appear; empty when none did in time.
    QString waitForWindow(const QString& titlePattern, int timeoutMs = 30000);
    // Windows whose title matches the pattern, now.
    QStringList findWindows(const QString& titlePattern);
    // The compositor's record of the window: "shell" (xdg_shell for a native
    // client), "rect" on the screen, "app_id", "focused" and more.
    QJsonObject window(const QString& id);
    QRect windowRect(const QString& id);
    // The window with the keyboard focus; empty when none has it.
    QString focusedWindow();

    // Gives the window the focus, then types the keys, one name each in
    // xdotool's style ("b", "Return", "ctrl+s", "alt+f").
    bool keys(const QString& window, const QStringList& keyNames);
    bool focus(const QString& window);
    // Types text into whatever has the focus.
    bool type(const QString& text);
    // Moves the pointer to a point of the screen, and presses or releases
    // its left button there.
    bool pointerTo(const QPoint& point);
    bool pointerPress();
    bool pointerRelease();

    // A fresh xdg-activation token from the compositor, as a launcher gets
    // one for the program it starts; empty when there is none.
    QString activationToken(const QString& appId);

    // Writes the screen to a PNG file.
    bool screenshot(const QString& path);
    // After a failed test: prints what the programs and the compositor wrote
    // to their error output and keeps a picture of the screen in the current
    // folder.
    void reportFailure(const QString& tag);

protected:
    QProcessEnvironment programEnvironment() const override;

private:
    // The environment of the test's own tools (swaymsg, wtype, grim).
    QProcessEnvironment toolEnvironment() const;
    bool run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr);
    bool swaymsg(const QStringList& arguments, QByteArray* out = nullptr);
    QList<QJsonObject> windows();
    bool unavailable(const QString& message);
    // Sends one command to the pointer and waits until the compositor has
    // it; the pointer is made with the first command.
    bool pointer(const QByteArray& command);

    QTemporaryDir m_compositorFolder;
    QString m_socket;    // the compositor's Wayland socket, by path
    QString m_ipcSocket; // its swaymsg socket
    bool m_compositorUnavailable = false;
    std::unique_ptr<QProcess> m_compositor;
    // A virtual keyboard that stays for the whole test: with none, the seat
    // has no keyboard, and a program would take its keyboard only when the
    // first typed key has come and gone.
    std::unique_ptr<QProcess> m_keyboard;
    std::unique_ptr<QProcess> m_pointer;
};

} // namespace velkar::e2e
