#pragma once

// The X11 back end of the e2e desktop: an Xvfb server of its own with no
// window manager, keys, text and the pointer through xdotool, screenshots
// with ImageMagick's import. The program runs on it with Qt's xcb platform.

#include "support_e2e.h"

namespace velkar::e2e {

class X11Desktop : public Desktop {
public:
    X11Desktop() = default;
    ~X11Desktop() override;

    QString backEnd() const override { return QStringLiteral("x11"); }

    QStringList findWindows(const QString& titlePattern) override;
    QRect windowRect(const QString& window) override;
    // There is no window manager to give the focus: xdotool gives it.
    bool focus(const QString& window) override;
    bool type(const QString& text) override;
    bool pointerTo(const QPoint& point) override;
    bool pointerPress() override;
    bool pointerRelease() override;
    bool screenshot(const QString& path) override;

protected:
    bool startDisplay() override;
    bool displayRunning() const override { return !m_display.isEmpty(); }
    QString displayLogName() const override { return QStringLiteral("xvfb.log"); }
    bool pressKeys(const QStringList& keyNames) override;
    QProcessEnvironment programEnvironment() const override;

private:
    bool xdotool(const QStringList& arguments, QByteArray* out = nullptr);

    QString m_display;
};

} // namespace velkar::e2e
