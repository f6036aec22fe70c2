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

class WaylandDesktop : public Desktop {
public:
    WaylandDesktop() = default;
    ~WaylandDesktop() override;

    QString backEnd() const override { return QStringLiteral("wayland"); }
    // sway itself could not start on this machine.
    bool displayUnavailable() const override { return m_compositorUnavailable; }

    QStringList findWindows(const QString& titlePattern) override;
    QRect windowRect(const QString& window) override;
    // The compositor's record of the window: "shell" (xdg_shell for a native
    // client), "rect" on the screen, "app_id", "focused" and more.
    QJsonObject window(const QString& id);
    // The window with the keyboard focus; empty when none has it.
    QString focusedWindow();

    bool focus(const QString& window) override;
    bool type(const QString& text) override;
    bool pointerTo(const QPoint& point) override;
    bool pointerPress() override;
    bool pointerRelease() override;

    // A fresh xdg-activation token from the compositor, as a launcher gets
    // one for the program it starts; empty when there is none.
    QString activationToken(const QString& appId);

    bool screenshot(const QString& path) override;

protected:
    bool startDisplay() override;
    bool displayRunning() const override { return !m_socket.isEmpty(); }
    QString displayLogName() const override { return QStringLiteral("sway.log"); }
    bool pressKeys(const QStringList& keyNames) override;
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
    QProcess* m_pointer = nullptr; // the virtual pointer, made when first used
};

} // namespace velkar::e2e
