#pragma once

// WaylandActivation: hands an activation token to the Wayland compositor
// for one of our windows, through the xdg-activation protocol.
//
// On Wayland a window takes the focus only with a token from the
// compositor. Qt 6.4 has no public call that gives a window a token: its
// shell integration only presents one it finds in XDG_ACTIVATION_TOKEN, and
// removes it from the environment, which other threads may be reading that
// moment. This object binds the compositor's xdg_activation_v1 global
// itself and presents the token for the window's surface, leaving the
// environment alone.
//
// Made only on the Wayland platform, and early: the global is bound once
// the event loop runs. A compositor without xdg-activation leaves it
// inactive, and activate() then does nothing.

#include <QtWaylandClient/QWaylandClientExtensionTemplate>

#include "qwayland-xdg-activation-v1.h"

class QWindow;

namespace velkar {

class WaylandActivation : public QWaylandClientExtensionTemplate<WaylandActivation>,
                          public QtWayland::xdg_activation_v1 {
public:
    WaylandActivation();
    ~WaylandActivation() override;

    WaylandActivation(const WaylandActivation&) = delete;
    WaylandActivation& operator=(const WaylandActivation&) = delete;

    // Asks the compositor to activate the window with the token. False when
    // nothing was asked: no token, the compositor has no xdg-activation (or
    // has not announced it yet), or the window has no surface (not shown).
    // The request leaves when the event loop next waits.
    bool activate(const QString& token, QWindow* window);
};

} // namespace velkar
