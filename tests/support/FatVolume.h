#pragma once

// A small FAT file system, made in an image file and mounted through a loop
// device, for tests of a file system that folds letter case. Making and
// mounting it needs mkfs.vfat (dosfstools) and the right to mount (root)
// and a kernel with FAT; mount() says why when it cannot, so that the test
// can skip with that reason. Unmounted when the object goes.

#include "support/ToolRun.h"

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

namespace velkar::test {

class FatVolume {
public:
    FatVolume() = default;
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;
    ~FatVolume() {
        if (m_mounted)
            runTool(QStringLiteral("umount"), {m_mountPoint}, kToolTimeoutMs);
    }

    // Makes and mounts the volume; on failure, why holds the reason.
    bool mount(QString& why) {
        // A user's PATH often leaves out the system folders that hold it.
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(
                QStringLiteral("mkfs.vfat"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (mkfs.isEmpty()) {
            why = QStringLiteral("mkfs.vfat is not installed (dosfstools)");
            return false;
        }
        if (::geteuid() != 0) {
            why = QStringLiteral("mounting a FAT image needs root");
            return false;
        }
        if (!m_dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString image = m_dir.filePath(QStringLiteral("fat.img"));
        m_mountPoint = m_dir.filePath(QStringLiteral("volume"));
        QDir().mkpath(m_mountPoint);
        const ToolRun made =
            runTool(mkfs, {QStringLiteral("-C"), image, QStringLiteral("2048")}, kToolTimeoutMs);
        if (!made.finished || made.exitCode != 0) {
            why = QStringLiteral("mkfs.vfat failed: ") + QString::fromLocal8Bit(made.output);
            return false;
        }
        const ToolRun mounted =
            runTool(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                     QStringLiteral("loop"), image, m_mountPoint},
                    kToolTimeoutMs);
        if (!mounted.finished || mounted.exitCode != 0) {
            why = QStringLiteral("the system refused to mount a FAT image: ") +
                  QString::fromLocal8Bit(mounted.output).trimmed();
            return false;
        }
        m_mounted = true;
        return true;
    }

    // The mounted volume's folder, with a trailing separator.
    QString path() const { return m_mountPoint + QLatin1Char('/'); }

private:
    static constexpr int kToolTimeoutMs = 60000;
    QTemporaryDir m_dir;
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace velkar::test
