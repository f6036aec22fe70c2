// What an install leaves on a system: the desktop entry and the metainfo
// pass the desktop's own validators, an install into a temporary prefix
// holds every file in its place, the file type names ".KVX" files, and the
// installed program answers --version without a display. The desktop entry
// offers the program for every picture kind it gathers, for folders and for
// its data files.

#include "support/ToolRun.h"
#include "util/PictureKind.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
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
    void desktopEntryOffersEveryKindOpened_data();
    void desktopEntryOffersEveryKindOpened();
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
    // The installed file types join the desktop's own for the MIME look-ups
    // below, as they do on a system the package is installed on. The
    // database is read at its first use, which comes after this.
    const QString share = QDir(m_prefix.path()).filePath(QStringLiteral("share"));
    const ToolRun update =
        run(QStringLiteral("update-mime-database"), {QDir(share).filePath(QStringLiteral("mime"))});
    QVERIFY2(update.finished && update.exitCode == 0, update.output.constData());
    const QByteArray system = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS",
            QFile::encodeName(share) + ':' +
                (system.isEmpty() ? QByteArray("/usr/local/share:/usr/share") : system));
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

void TestInstallation::desktopEntryOffersEveryKindOpened_data() {
    QTest::addColumn<QString>("name");
    // The videos the program opens, a Live Photo's movie among them.
    QStringList extensions = velkar::allPictureExtensions();
    for (const char* video : {"MP4", "MOV", "M4V", "3GP", "MTS", "M2TS", "AVI", "MKV", "WEBM"}) {
        if (!extensions.contains(QLatin1String(video)))
            extensions << QString::fromLatin1(video);
    }
    for (const QString& extension : std::as_const(extensions)) {
        const QString name = QStringLiteral("x.") + extension.toLower();
        QTest::newRow(qPrintable(name)) << name;
    }
    QTest::newRow("data file") << QStringLiteral("job.kvx");
    QTest::newRow("folder") << QString();
}

void TestInstallation::desktopEntryOffersEveryKindOpened() {
    QFETCH(QString, name);
    const QMimeDatabase mimeTypes;
    const QMimeType type = name.isEmpty()
                               ? mimeTypes.mimeTypeForFile(m_prefix.path())
                               : mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QVERIFY2(!type.isDefault(), qPrintable(name + QStringLiteral(" has no file type")));
    // The entry may name the type by any of its names: the desktop resolves
    // aliases ("image/heic" for "image/heif") itself.
    QFile entry(QDir(m_prefix.path())
                    .filePath(QStringLiteral("share/applications/org.velkar.Velkar.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList offered;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("MimeType="))
            offered = QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    QStringList names = type.aliases();
    names << type.name();
    const bool found = std::any_of(names.cbegin(), names.cend(),
                                   [&](const QString& n) { return offered.contains(n); });
    QVERIFY2(found, qPrintable(type.name() + QStringLiteral(" is not in ") + offered.join(u' ')));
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
