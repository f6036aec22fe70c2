#include "platform/WaylandActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace velkar {

namespace {

// The version of the protocol this code speaks.
constexpr int kProtocolVersion = 1;

} // namespace

WaylandActivation::WaylandActivation()
    : QWaylandClientExtensionTemplate<WaylandActivation>(kProtocolVersion) {}

WaylandActivation::~WaylandActivation() {
    if (isInitialized())
        destroy();
}

bool WaylandActivation::activate(const QString& token, QWindow* window) {
    if (token.isEmpty() || window == nullptr || !isActive() || !isInitialized())
        return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr)
        return false;
    // The surface exists while the window is shown; a hidden window has
    // nothing the compositor could activate.
    auto* surface =
        static_cast<struct ::wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (surface == nullptr)
        return false;
    xdg_activation_v1::activate(token, surface);
    return true;
}

} // namespace velkar
