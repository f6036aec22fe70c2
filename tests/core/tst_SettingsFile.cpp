/*
 * Checks loadSettings, which reads an INI settings file into a JobModel's destination lists,
 * Settings and Options. It also checks the burst-gap reader and writer beside it. Most cases go
 * through loaded(), which writes the file into a temporary directory and loads it over a JobModel
 * holding defaults. init and cleanup give every test a fresh directory, so a file from one case
 * never reaches the next. The tests pin down the rules for missing files, absent or present
 * sections, letter case, number parsing and out-of-range values.
 */
#include "core/Bursts.h"
#include "core/JobModel.h"
#include "core/SettingsFile.h"
#include "support/FileFixtures.h"
#include "support/RecordingStatusSink.h"
#include "support/Unprivileged.h"
#include "util/IniFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace velkar;
using namespace velkar::test;

class TestSettingsFile : public QObject {
    Q_OBJECT

private:
    // Created in init and reset in cleanup, which removes the directory together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString iniPath() const { return m_dir->filePath(QStringLiteral("velkar.INI")); }
    // Keeps the last loaded model alive, so the reference loaded() returns stays valid until the
    // next call replaces it.
    std::unique_ptr<JobModel> m_loaded;

    const JobModel& loaded(const QByteArray& content) {
        makeFile(iniPath(), content);
        m_loaded = std::make_unique<JobModel>();
        // Starting from defaults lets a row see which keys fall back when the file leaves them
        // out.
        m_loaded->setDefaults();
        loadSettings(*m_loaded, iniPath());
        return *m_loaded;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // One file sets every key, to check that each key lands in its field. SendNameCount sets
    // destinationBoxRows, FileMaxWidth sets fileBoxMaxWidth and KVXEditor sets dataEditor.
    void everyKeyReachesItsPlace() {
        const JobModel& job = loaded("[Folder]\r\n"
                                     "SendName=Cats,\"Dogs and more\"\r\n"
                                     "SendFolder=/s/cats/,/s/dogs/\r\n"
                                     "[Setting]\r\n"
                                     "AsRename=0\r\n"
                                     "JPEGScale=3\r\n"
                                     "[Advanced]\r\n"
                                     "FileMaxWidth=450\r\n"
                                     "SendNameCount=12\r\n"
                                     "FileCount=20\r\n"
                                     "GraphicViewer=/usr/bin/viewer --full\r\n"
                                     "ScaleByte1=1000\r\n"
                                     "ScaleByte2=2000\r\n"
                                     "ScaleByte3=3000\r\n"
                                     "AdvancedMenu=1\r\n"
                                     "StatusBar=0\r\n"
                                     "AutoSave=1\r\n"
                                     "RecursiveSearch=1\r\n"
                                     "AddFile=1\r\n"
                                     "KVXEditor=/usr/bin/editor\r\n"
                                     "JPEGLoadSpeed=1\r\n"
                                     "JPEGGrayScale=1\r\n"
                                     "AutoScale=1\r\n"
                                     "NumberSend=1\r\n");
        // The entry list wraps the destinations between the cancel entry and the trash entry, and
        // the quoted name loses its quotes.
        QCOMPARE(job.entryNames(),
                 (QStringList{cancelEntryName(), "Cats", "Dogs and more", trashEntryName()}));
        // The cancel entry has an empty folder, and the trash entry holds trashAssignment() in
        // place of a folder.
        QCOMPARE(job.entryFolders(), (QStringList{"", "/s/cats/", "/s/dogs/", trashAssignment()}));
        const Settings& s = job.settings;
        QCOMPARE(s.asRename, false);
        QCOMPARE(s.jpegScale, quint8(3));
        QCOMPARE(s.fileBoxMaxWidth, 450);
        QCOMPARE(s.destinationBoxRows, 12);
        QCOMPARE(s.fileCount, 20);
        // The viewer command keeps its argument after the space as part of one string.
        QCOMPARE(s.graphicViewer, QStringLiteral("/usr/bin/viewer --full"));
        QCOMPARE(s.scaleByte1, 1000);
        QCOMPARE(s.scaleByte2, 2000);
        QCOMPARE(s.scaleByte3, 3000);
        QCOMPARE(s.dataEditor, QStringLiteral("/usr/bin/editor"));
        const Options& o = job.options;
        QVERIFY(o.advancedMenu);
        QVERIFY(!o.statusBar);
        QVERIFY(o.autoSave);
        QVERIFY(o.recursiveSearch);
        QVERIFY(o.addFile);
        QVERIFY(o.jpegSpeed);
        QVERIFY(o.jpegGrayScale);
        QVERIFY(o.autoScale);
        QVERIFY(o.numberSend);
    }

    // Start-up must complete whatever the settings file is.
    void noUsableFileGivesDefaults_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << "missing";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("unreadable file") << "unreadable";
    }
    // The rows cover a missing path, a folder at the path, and a file with write permission only.
    // All three must leave the defaults.
    void noUsableFileGivesDefaults() {
        QFETCH(QString, kind);
        // Denying read permission needs conditions the Unprivileged fixture checks. Where it
        // reports it cannot meet them, the row is skipped with its reason rather than failed.
        const Unprivileged user(m_dir->path(), kind == QLatin1String("unreadable"));
        if (!user.ok())
            QSKIP(qPrintable(user.why()));
        if (kind == QLatin1String("folder")) {
            QDir().mkpath(iniPath());
        } else if (kind == QLatin1String("unreadable")) {
            makeFile(iniPath(), "[Folder]\r\nSendName=A\r\n[Setting]\r\nAsRename=0\r\n");
            // Write-only for the owner, so the file exists but cannot be read.
            QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::WriteOwner));
        }
        JobModel job;
        job.setDefaults();
        // A destination set beforehand must be gone after the load. This proves the lists are
        // replaced even when no file could be read.
        job.setDestinations({QStringLiteral("Old")}, {QStringLiteral("/old/")});
        loadSettings(job, iniPath());
        // Only the cancel and trash entries remain.
        QCOMPARE(job.entryNames(), (QStringList{cancelEntryName(), trashEntryName()}));
        QCOMPARE(job.entryFolders(), (QStringList{QString(), trashAssignment()}));
        QVERIFY(job.settings.asRename);
        QCOMPARE(job.settings.destinationBoxRows, 10);
        QVERIFY(job.options.statusBar);
    }

    // A destination file usually holds [Folder] only: the settings in force
    // then stay, while a present section sets its missing keys to defaults.
    void absentSectionKeepsValuesPresentSectionTakesDefaults() {
        // First load: the file has only [Folder], so the values set by hand below must survive it.
        makeFile(iniPath(), "[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n");
        JobModel job;
        job.settings.asRename = false;
        job.settings.jpegScale = 2;
        job.settings.fileCount = 25;
        job.options.numberSend = true;
        loadSettings(job, iniPath());
        QCOMPARE(job.destinationNames(), QStringList{"A"});
        QVERIFY(!job.settings.asRename);
        QCOMPARE(job.settings.jpegScale, quint8(2));
        QCOMPARE(job.settings.fileCount, 25);
        QVERIFY(job.options.numberSend);

        // Second load: both sections are present but sparse, so every key they omit returns to its
        // default, such as fileCount 10 and numberSend off.
        makeFile(iniPath(), "[Setting]\r\nJPEGScale=1\r\n[Advanced]\r\nStatusBar=0\r\n");
        loadSettings(job, iniPath());
        QVERIFY(job.settings.asRename); // missing key, present section: default
        QCOMPARE(job.settings.jpegScale, quint8(1));
        QCOMPARE(job.settings.fileCount, 10);
        QVERIFY(!job.options.numberSend);
        QVERIFY(!job.options.statusBar);
        // The [Folder] lists are always replaced: none here, so only the
        // built-in entries.
        QCOMPARE(job.destinationCount(), 2);

        // A file that names no scale fits the pictures to the window.
        makeFile(iniPath(), "[Setting]\r\nAsRename=0\r\n");
        loadSettings(job, iniPath());
        QCOMPARE(job.settings.jpegScale, DefaultJpegScale);
        // A fresh JobModel starts with the same scale, so a file without JPEGScale and no file at
        // all agree.
        QCOMPARE(JobModel().settings.jpegScale, DefaultJpegScale);
    }

    // Any integer other than 0 reads as true, including 2 and -1. Text that is no integer, or an
    // empty value, leaves the default in place. The two keys have different defaults, so both
    // outcomes show.
    void booleans_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("asRename");   // default true
        QTest::addColumn<bool>("numberSend"); // default false
        QTest::newRow("0") << QByteArray("0") << false << false;
        QTest::newRow("1") << QByteArray("1") << true << true;
        QTest::newRow("2") << QByteArray("2") << true << true;
        QTest::newRow("-1") << QByteArray("-1") << true << true;
        QTest::newRow("not a number keeps the default") << QByteArray("yes") << true << false;
        QTest::newRow("empty keeps the default") << QByteArray("") << true << false;
    }
    void booleans() {
        QFETCH(QByteArray, value);
        QFETCH(bool, asRename);
        QFETCH(bool, numberSend);
        const JobModel& job = loaded("[Setting]\r\nAsRename=" + value +
                                     "\r\n[Advanced]\r\nNumberSend=" + value + "\r\n");
        QCOMPARE(job.settings.asRename, asRename);
        QCOMPARE(job.options.numberSend, numberSend);
    }

    // JPEGScale is stored in a byte: 258 is 256 + 2 and keeps 2, and -1 becomes 255, while the int
    // width keeps both values as written. Only plain decimal counts, so hex, words and fractions
    // leave both defaults.
    void integers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("jpegScale");       // default 4 (fit), low 8 bits kept
        QTest::addColumn<int>("fileBoxMaxWidth"); // default 300
        QTest::newRow("plain") << QByteArray("2") << 2 << 2;
        QTest::newRow("fit to the window") << QByteArray("4") << 4 << 4;
        QTest::newRow("above a byte keeps the low 8 bits") << QByteArray("258") << 2 << 258;
        QTest::newRow("negative") << QByteArray("-1") << 255 << -1;
        QTest::newRow("hexadecimal is not decimal") << QByteArray("0x10") << 4 << 300;
        QTest::newRow("words are not decimal") << QByteArray("two") << 4 << 300;
        QTest::newRow("fraction is not decimal") << QByteArray("1.5") << 4 << 300;
    }
    void integers() {
        QFETCH(QByteArray, value);
        QFETCH(int, jpegScale);
        QFETCH(int, fileBoxMaxWidth);
        const JobModel& job = loaded("[Setting]\r\nJPEGScale=" + value +
                                     "\r\n[Advanced]\r\nFileMaxWidth=" + value + "\r\n");
        QCOMPARE(int(job.settings.jpegScale), jpegScale);
        QCOMPARE(job.settings.fileBoxMaxWidth, fileBoxMaxWidth);
    }

    // The result lists kinds in the order the code passes over them, not the order written: "bmp,
    // Jpeg, JPG" gives JPG, JPEG, BMP. VIDEO expands to the nine video kinds shown. A missing key,
    // or a list with no known kind, gives allPictureExtensions().
    void pictureKinds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a list, in the order of the passes, letter case ignored")
            << QByteArray("[Advanced]\r\nPictureKinds=bmp, Jpeg,JPG\r\n")
            << QStringList{"JPG", "JPEG", "BMP"};
        QTest::newRow("VIDEO names every video kind")
            << QByteArray("[Advanced]\r\nPictureKinds=jpg,Video\r\n")
            << QStringList{"JPG", "MP4", "MOV", "M4V", "3GP", "MTS", "M2TS", "AVI", "MKV", "WEBM"};
        QTest::newRow("no key: every kind")
            << QByteArray("[Advanced]\r\nAddFile=1\r\n") << allPictureExtensions();
        QTest::newRow("no known kind: every kind")
            << QByteArray("[Advanced]\r\nPictureKinds=txt,mp3\r\n") << allPictureExtensions();
    }
    void pictureKinds() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QCOMPARE(loaded(content).settings.pictureExtensions, expected);
    }

    // SendNameCount=0 asks for a row count derived from the list: 5 with three destinations and 2
    // with none. Any other count is kept as written, and without [Advanced] the count is the
    // default, 10.
    void destinationDropDownCount_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("expected");
        const QByteArray three = "[Folder]\r\nSendName=A,B,C\r\nSendFolder=/a/,/b/,/c/\r\n";
        QTest::newRow("0 with three destinations: entries plus one")
            << three + "[Advanced]\r\nSendNameCount=0\r\n"
            << 5;
        QTest::newRow("0 with none: cancel entry plus one")
            << QByteArray("[Advanced]\r\nSendNameCount=0\r\n") << 2;
        QTest::newRow("a count is kept") << three + "[Advanced]\r\nSendNameCount=7\r\n" << 7;
        QTest::newRow("no [Advanced]: default") << three << 10;
    }
    void destinationDropDownCount() {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        QCOMPARE(loaded(content).settings.destinationBoxRows, expected);
    }

    // The destination lists are found only under [Folder] and SendName=
    // spelled exactly; the other sections ignore letter case.
    void letterCaseOfHeadersAndKeys_data() {
        // The names show which destinations were found, and asRename shows whether [Setting] was
        // read. Its default is true, so false means the key was found.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("asRename");
        QTest::newRow("exact") << QByteArray(
                                      "[Folder]\r\nSendName=A\r\n[Setting]\r\nAsRename=0\r\n")
                               << QStringList{"A"} << false;
        // Lowercase [folder] hides the names, yet lowercase [setting] with asrename still sets
        // asRename to false.
        QTest::newRow("[folder] is not found, [setting] is")
            << QByteArray("[folder]\r\nSendName=A\r\n[setting]\r\nasrename=0\r\n") << QStringList{}
            << false;
        QTest::newRow("blank before = is not a key line")
            << QByteArray("[Folder]\r\nSendName =A\r\n") << QStringList{} << true;
        QTest::newRow("another header hides later key lines")
            << QByteArray("[Folder]\r\n[Other]\r\nSendName=A\r\n") << QStringList{} << true;
        QTest::newRow("value after the first =")
            << QByteArray("[Folder]\r\nSendName=A=B\r\n") << QStringList{"A=B"} << true;
        // The second [Folder] is never read, so its SendName gives no destinations.
        QTest::newRow("only the first [Folder] is searched")
            << QByteArray("[Folder]\r\nX=1\r\n[Folder]\r\nSendName=A\r\n") << QStringList{} << true;
    }
    void letterCaseOfHeadersAndKeys() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        QFETCH(bool, asRename);
        const JobModel& job = loaded(content);
        QCOMPARE(job.destinationNames(), names);
        QCOMPARE(job.settings.asRename, asRename);
    }

    // [Setting] BurstGap, in seconds to a tenth; anything a hand could
    // have spoiled gives the default rather than bursts of a surprising
    // size (or none at all).
    void burstGap_data() {
        // MaxBurstGapMs is the value for 60 seconds. 1.25 is rounded to the tenth, 1.3, giving
        // 1300, and " 0.5 " gives 500 once trimmed. Every refused form, from a decimal comma to a
        // value past 60, gives DefaultBurstGapMs.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("whole seconds") << QByteArray("[Setting]\r\nBurstGap=3\r\n") << qint64(3000);
        QTest::newRow("a tenth, blanks and letter case passed over")
            << QByteArray("[setting]\r\nburstgap= 0.5 \r\n") << qint64(500);
        QTest::newRow("0 turns bursts off")
            << QByteArray("[Setting]\r\nBurstGap=0\r\n") << qint64(0);
        QTest::newRow("more decimals: to the tenth")
            << QByteArray("[Setting]\r\nBurstGap=1.25\r\n") << qint64(1300);
        QTest::newRow("the largest") << QByteArray("[Setting]\r\nBurstGap=60\r\n") << MaxBurstGapMs;
        QTest::newRow("no key") << QByteArray("[Setting]\r\nAsRename=1\r\n") << DefaultBurstGapMs;
        QTest::newRow("no file") << QByteArray() << DefaultBurstGapMs;
        QTest::newRow("empty") << QByteArray("[Setting]\r\nBurstGap=\r\n") << DefaultBurstGapMs;
        QTest::newRow("negative") << QByteArray("[Setting]\r\nBurstGap=-1\r\n")
                                  << DefaultBurstGapMs;
        QTest::newRow("a decimal comma")
            << QByteArray("[Setting]\r\nBurstGap=1,5\r\n") << DefaultBurstGapMs;
        QTest::newRow("a unit") << QByteArray("[Setting]\r\nBurstGap=2s\r\n") << DefaultBurstGapMs;
        QTest::newRow("past the largest")
            << QByteArray("[Setting]\r\nBurstGap=60.1\r\n") << DefaultBurstGapMs;
        QTest::newRow("far past the largest")
            << QByteArray("[Setting]\r\nBurstGap=99999999999\r\n") << DefaultBurstGapMs;
        QTest::newRow("in another section")
            << QByteArray("[Advanced]\r\nBurstGap=5\r\n") << DefaultBurstGapMs;
    }
    void burstGap() {
        QFETCH(QByteArray, content);
        QFETCH(qint64, expected);
        // A null content, as in the no-file row, writes nothing, so readBurstGapMs reads a path
        // that does not exist.
        if (!content.isNull())
            makeFile(iniPath(), content);
        QCOMPARE(readBurstGapMs(iniPath()), expected);
    }

    // What the dialog writes reads back as the same gap, in the form a
    // person editing the file expects.
    void burstGapWrittenReadsBack_data() {
        // Whole seconds are written without a decimal, other gaps with one digit after the point,
        // and 0 as plain "0".
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole seconds") << qint64(2000) << "2";
        QTest::newRow("tenths") << qint64(1500) << "1.5";
        QTest::newRow("below a second") << qint64(300) << "0.3";
        QTest::newRow("off") << qint64(0) << "0";
        QTest::newRow("the largest") << MaxBurstGapMs << "60";
    }
    void burstGapWrittenReadsBack() {
        QFETCH(qint64, gapMs);
        QFETCH(QString, text);
        {
            // The writer lives in its own block, so it is gone before the file is opened again for
            // reading. save() is what puts the value on disk.
            IniFile ini(iniPath());
            writeBurstGapMs(ini, gapMs);
            ini.save();
        }
        const IniFile ini(iniPath());
        QCOMPARE(ini.readString("Setting", "BurstGap", "?"), text);
        // The IniFile overload of readBurstGapMs must return exactly the gap that was written.
        QCOMPARE(readBurstGapMs(ini), gapMs);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_SettingsFile.moc"
