#pragma once

// What the memory benchmarks share. Each case runs in a child process of the
// benchmark, since a process's peak memory only grows: the child loads one
// picture and prints one line (reportCase), and the parent prints a row of
// the table for it (runCases).

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace velkar::bench {

// The process's peak resident memory so far.
inline long peakKilobytes() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: file bytes, result, peak before and after the load (kB),
// seconds, for the parent.
inline void reportCase(const QString& path, const QString& result, long before, double seconds) {
    std::printf("%lld|%s|%ld|%ld|%.2f\n", QFileInfo(path).size(), qPrintable(result), before,
                peakKilobytes(), seconds);
}

// In the parent: runs case i for i below count as this program with
// childArguments(i), and prints the table, names nameWidth wide and results
// resultWidth wide.
inline void runCases(size_t count, const std::function<const char*(size_t)>& name,
                     const std::function<QStringList(size_t)>& childArguments, int nameWidth,
                     int resultWidth) {
    std::printf("%-*s %9s  %-*s %9s %9s %7s\n", nameWidth, "case", "bytes", resultWidth, "result",
                "before MB", "peak MB", "seconds");
    for (size_t i = 0; i < count; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), childArguments(i));
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::printf("%-*s failed to run\n", nameWidth, name(i));
            continue;
        }
        const QStringList f =
            QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed().split(QLatin1Char('|'));
        if (f.size() != 5)
            continue;
        std::printf("%-*s %9s  %-*s %9.1f %9.1f %7s\n", nameWidth, name(i), qPrintable(f[0]),
                    resultWidth, qPrintable(f[1]), f[2].toDouble() * 1024 / 1e6,
                    f[3].toDouble() * 1024 / 1e6, qPrintable(f[4]));
    }
}

} // namespace velkar::bench
