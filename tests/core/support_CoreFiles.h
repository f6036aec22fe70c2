#pragma once

// Small helpers shared by the core tests: fixture files written byte for
// byte, and a status sink that keeps every message shown.

#include "core/StatusSink.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>

namespace velkar::test {

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline void Touch(const QString& path) {
    WriteBytes(path, QByteArray());
}

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Every text the message panel was given, in order.
class RecordingStatusSink : public MemoryStatusSink {
public:
    void setPanelText(Panel panel, const QString& text) override {
        if (panel == Panel::Message)
            messages.append(text);
        MemoryStatusSink::setPanelText(panel, text);
    }
    QStringList messages;
};

// Permissions do not stop the superuser, so tests of unreadable files skip.
inline bool RunningAsSuperuser() {
    QTemporaryFile probe;
    if (!probe.open())
        return false;
    probe.setPermissions(QFileDevice::Permissions());
    QFile again(probe.fileName());
    return again.open(QIODevice::ReadOnly);
}

} // namespace velkar::test
