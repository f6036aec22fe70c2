// The Debian package: CPack makes it from this build, its control data
// declares the runtime libraries, it holds exactly the installed files under
// /usr, and the program unpacked from it answers --version.

#include "support/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Five minutes (300000 ms), enough for CPack to build the whole package; every tool run in this
// file shares it.
constexpr int kToolTimeoutMs = 300000;

using velkar::test::ToolRun;

// Without a display a window could not open: the answer must come first.
ToolRun run(const QString& program, const QStringList& arguments) {
    // Each run passes the shared timeout and the environment from environmentWithoutDisplay, so
    // the unpacked program must print its version without ever opening a window.
    return velkar::test::runTool(program, arguments, kToolTimeoutMs,
                                 velkar::test::environmentWithoutDisplay());
}

} // namespace

// initTestCase builds and unpacks the package once; every later slot reads m_package and m_root,
// so all of them depend on it having passed.
class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void controlDataDeclaresTheRuntime_data();
    void controlDataDeclaresTheRuntime();
    void holdsExactlyTheInstalledFiles();
    void unpackedProgramPrintsVersion();

private:
    // Returns the trimmed output of dpkg-deb --field for one control field, without looking at
    // finished or exitCode, so a failed query is simply compared as the text it printed.
    QString field(const QString& name) const;

    // Holds the built .deb and the unpacked tree under "root"; QTemporaryDir deletes both when the
    // test object goes away.
    QTemporaryDir m_work;
    QString m_package;
    QString m_root;
};

void TestPackage::initTestCase() {
    QVERIFY(m_work.isValid());
    // CPack builds only the DEB generator from the build tree's CPackConfig.cmake and writes its
    // output into the temporary directory.
    const ToolRun cpack =
        run(QStringLiteral(VELKAR_CPACK_COMMAND),
            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
             QStringLiteral(VELKAR_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"),
             m_work.path()});
    QVERIFY2(cpack.finished && cpack.exitCode == 0, cpack.output.constData());
    // Exactly one .deb must come out, so the package the later tests inspect is never a matter of
    // choice.
    const QStringList debs = QDir(m_work.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    // The name must start with velkar_<version>_; with version 1.2.0 that is velkar_1.2.0_. The
    // part after it, usually the architecture, is not checked.
    QVERIFY2(debs.first().startsWith(QStringLiteral("velkar_" VELKAR_PACKAGE_VERSION "_")),
             qPrintable(debs.first()));
    m_package = QDir(m_work.path()).filePath(debs.first());

    m_root = m_work.filePath(QStringLiteral("root"));
    // dpkg-deb -x only unpacks the data archive into root; nothing is installed and no maintainer
    // script runs.
    const ToolRun extract =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_root});
    QVERIFY2(extract.finished && extract.exitCode == 0, extract.output.constData());
}

QString TestPackage::field(const QString& name) const {
    return QString::fromUtf8(
               run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, name}).output)
        .trimmed();
}

// Each row names a control field and a package that must appear in it. The Wayland rows exist only
// when VELKAR_WAYLAND_ACTIVATION is defined.
void TestPackage::controlDataDeclaresTheRuntime_data() {
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("dependency");
    for (const char* package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6",
                                "qt6-qpa-plugins", "libjpeg62-turbo", "qt6-translations-l10n",
                                "libavformat59", "libqt6multimedia6", "libqt6multimediawidgets6"})
        QTest::newRow(package) << QStringLiteral("Depends") << QString::fromLatin1(package);
#ifdef VELKAR_WAYLAND_ACTIVATION
    // The program links Qt's Wayland client library, and the private
    // interface it calls holds for the Qt release it was built with.
    for (const char* package : {"libqt6waylandclient6", "libwayland-client0", "qt6-base-abi"})
        QTest::newRow(package) << QStringLiteral("Depends") << QString::fromLatin1(package);
#endif
    // The native window on a Wayland desktop; XWayland serves without it.
    QTest::newRow("qt6-wayland") << QStringLiteral("Recommends") << QStringLiteral("qt6-wayland");
    // The Japanese font the window prefers.
    QTest::newRow("fonts-noto-cjk")
        << QStringLiteral("Recommends") << QStringLiteral("fonts-noto-cjk");
}

void TestPackage::controlDataDeclaresTheRuntime() {
    QFETCH(QString, relation);
    QFETCH(QString, dependency);
    // Package and Version are checked on every row, so a wrong package identity fails every row.
    QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("velkar"));
    QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(VELKAR_PACKAGE_VERSION));
    // Entries are split on ", " and cut to their first word: "libqt6core6 (>= 6.4)" gives
    // "libqt6core6", and an alternative "a | b" gives only "a".
    const QStringList depends = field(relation).split(QStringLiteral(", "));
    QStringList names;
    for (const QString& entry : depends)
        names << entry.section(QLatin1Char(' '), 0, 0);
    QVERIFY2(names.contains(dependency), qPrintable(depends.join(QStringLiteral(", "))));
}

void TestPackage::holdsExactlyTheInstalledFiles() {
    QStringList files;
    // Only regular files are collected, recursively; directories do not take part in the
    // comparison.
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_root).relativeFilePath(it.next());
    // Relative paths are sorted so that iteration order does not matter; the expected list is
    // written already sorted. Any extra or missing file fails the comparison.
    files.sort();
    const QStringList expected{
        QStringLiteral("usr/bin/velkar"),
        QStringLiteral("usr/share/applications/org.velkar.Velkar.desktop"),
        QStringLiteral("usr/share/doc/velkar/velkar.html"),
        QStringLiteral("usr/share/doc/velkar/velkar_en.html"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/org.velkar.Velkar.svg"),
        QStringLiteral("usr/share/metainfo/org.velkar.Velkar.metainfo.xml"),
        QStringLiteral("usr/share/mime/packages/org.velkar.Velkar.xml"),
    };
    QCOMPARE(files, expected);
    QVERIFY(QFileInfo(QDir(m_root).filePath(QStringLiteral("usr/bin/velkar"))).isExecutable());
}

void TestPackage::unpackedProgramPrintsVersion() {
    // Runs the binary from the unpacked package, not the one in the build tree.
    const ToolRun version =
        run(QDir(m_root).filePath(QStringLiteral("usr/bin/velkar")), {QStringLiteral("--version")});
    QVERIFY(version.finished);
    QCOMPARE(version.exitCode, 0);
    // The whole output must match exactly: with version 1.2.0 it is "VELKAR 1.2.0\n", trailing
    // newline included.
    QCOMPARE(version.output, QByteArray("VELKAR " VELKAR_PACKAGE_VERSION "\n"));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_Package.moc"
