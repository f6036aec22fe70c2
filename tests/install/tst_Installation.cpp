// What an install leaves on a system: the desktop entry and the metainfo
// pass the desktop's own validators, an install into a temporary prefix
// holds every file in its place, the file type names ".KVX" files, and the
// installed program answers --version without a display.

#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kToolTimeoutMs = 120000;

using velkar::test::ToolRun;

ToolRun run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return velkar::test::runTool(program, arguments, kToolTimeoutMs, environment);
}

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void desktopFilesValidate_data();
    void desktopFilesValidate();
    void installHoldsEveryFile_data();
    void installHoldsEveryFile();
    void installedFileTypeNamesDataFiles();
    void installedProgramPrintsVersionWithoutDisplay();

private:
    QTemporaryDir m_prefix;
};

void TestInstallation::initTestCase() {
    QVERIFY(m_prefix.isValid());
    const ToolRun install = run(QStringLiteral(VELKAR_CMAKE_COMMAND),
                                {QStringLiteral("--install"), QStringLiteral(VELKAR_BUILD_DIR),
                                 QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.finished && install.exitCode == 0, install.output.constData());
}

void TestInstallation::desktopFilesValidate_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                   << QStringList{QStringLiteral(VELKAR_DESKTOP_ENTRY)};
    QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                              << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                             QStringLiteral(VELKAR_METAINFO)};
}

void TestInstallation::desktopFilesValidate() {
    QFETCH(QString, tool);
    QFETCH(QStringList, arguments);
    const ToolRun check = run(tool, arguments);
    QVERIFY2(check.finished, qPrintable(tool + QStringLiteral(" did not run")));
    QVERIFY2(check.exitCode == 0, check.output.constData());
    // desktop-file-validate reports hints and warnings with exit code 0.
    QVERIFY2(!check.output.contains("warning:") && !check.output.contains("error:"),
             check.output.constData());
}

void TestInstallation::installHoldsEveryFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::newRow("program") << QStringLiteral("bin/velkar") << true;
    QTest::newRow("help") << QStringLiteral("share/doc/velkar/velkar.html") << false;
    QTest::newRow("English help") << QStringLiteral("share/doc/velkar/velkar_en.html") << false;
    QTest::newRow("desktop entry")
        << QStringLiteral("share/applications/org.velkar.Velkar.desktop") << false;
    QTest::newRow("icon") << QStringLiteral(
                                 "share/icons/hicolor/scalable/apps/org.velkar.Velkar.svg")
                          << false;
    QTest::newRow("metainfo") << QStringLiteral("share/metainfo/org.velkar.Velkar.metainfo.xml")
                              << false;
    QTest::newRow("file type") << QStringLiteral("share/mime/packages/org.velkar.Velkar.xml")
                               << false;
}

void TestInstallation::installHoldsEveryFile() {
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(QDir(m_prefix.path()).filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    QCOMPARE(file.isExecutable(), executable);
}

void TestInstallation::installedFileTypeNamesDataFiles() {
    // The desktop's own tool compiles the installed entry; its glob list
    // then maps the data file's extension to our type.
    const QString mimeFolder = QDir(m_prefix.path()).filePath(QStringLiteral("share/mime"));
    const ToolRun update = run(QStringLiteral("update-mime-database"), {mimeFolder});
    QVERIFY2(update.finished && update.exitCode == 0, update.output.constData());
    QVERIFY2(!update.output.contains("Error") && !update.output.contains("Warning"),
             update.output.constData());
    QFile globs(QDir(mimeFolder).filePath(QStringLiteral("globs2")));
    QVERIFY(globs.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = globs.readAll().split('\n');
    QVERIFY(lines.contains(QByteArray("50:application/x-velkar-job:*.kvx")));
}

void TestInstallation::installedProgramPrintsVersionWithoutDisplay() {
    // Without a display a window could not open: the answer must come first.
    const ToolRun version =
        run(QDir(m_prefix.path()).filePath(QStringLiteral("bin/velkar")),
            {QStringLiteral("--version")}, velkar::test::environmentWithoutDisplay());
    QVERIFY(version.finished);
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.output, QByteArray(VELKAR_VERSION_TEXT "\n"));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_Installation.moc"
