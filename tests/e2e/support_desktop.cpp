// The choice between the desktop's two back ends, the one place that knows
// them both.

#include "support_wayland.h"
#include "support_x11.h"

#include <QTest>

namespace velkar::e2e {

std::unique_ptr<Desktop> makeDesktop() {
    if (qEnvironmentVariable("VELKAR_E2E_DESKTOP") == QLatin1String("wayland"))
        return std::make_unique<WaylandDesktop>();
    return std::make_unique<X11Desktop>();
}

std::unique_ptr<Desktop> startDesktop() {
    std::unique_ptr<Desktop> desktop = makeDesktop();
    if (!desktop->start()) {
        const QByteArray why = desktop->lastError().toLocal8Bit();
        if (desktop->displayUnavailable())
            QTest::qSkip(
                ("no " + desktop->backEnd().toLatin1() + " display on this machine: " + why)
                    .constData(),
                __FILE__, __LINE__);
        else
            QTest::qFail(why.constData(), __FILE__, __LINE__);
    }
    return desktop;
}

} // namespace velkar::e2e
