/*
 * Checks the settings-file service through its public calls: sections and keys are found by name
 * in any letter case, only the first matching section is searched, integers are read only from
 * plain decimal text, and writes stay in memory until save(). Each test works on one file in a
 * fresh temporary directory made by init(). The file is written and read back as raw bytes, so
 * line ends, comments and encodings can be compared byte for byte. Several tests hand the saved
 * file to readIniLineValue to check that the strict line reader finds what the service wrote. The
 * failure cases check that refused writes, a full disk and an unreadable path leave what is on
 * disk as it was.
 */
#include "support/FileFixtures.h"
#include "support/FileSizeLimit.h"
#include "util/Errors.h"
#include "util/IniFile.h"
#include "util/IniLineReader.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

class TestIniFile : public QObject {
    Q_OBJECT

private:
    // Held by pointer so init() can replace it before every test function; replacing it destroys
    // the previous QTemporaryDir, which removes its directory and file, so no test sees another's
    // file.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_path;

    void writeRaw(const QByteArray& bytes) { test::makeFile(m_path, bytes); }
    QByteArray readRaw() const { return test::contentOf(m_path); }

private slots:
    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // failedSaveKeepsTheFile expects this to be the only name in the directory after a failed
        // save.
        m_path = m_tmp->filePath("VELKAR.INI");
    }

    // Each row gives the value text, what readInteger returns with default 77, and what readBool
    // returns with default true; for a parsed integer the boolean is whether it is nonzero.
    void readIntegers_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        // Defaults used below: integer 77, boolean as given in the row's name.
        QTest::newRow("0") << QByteArray("0") << 0 << false;
        QTest::newRow("1") << QByteArray("1") << 1 << true;
        QTest::newRow("2") << QByteArray("2") << 2 << true;
        QTest::newRow("-1") << QByteArray("-1") << -1 << true;
        QTest::newRow("leading zeros") << QByteArray("007") << 7 << true;
        QTest::newRow("blanks around") << QByteArray(" 12\t") << 12 << true;
        // "-0" parses to 0, so readBool gives false: the boolean follows the parsed number, not
        // the text.
        QTest::newRow("-0") << QByteArray("-0") << 0 << false;
        QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << true;
        // The literal 2147483648 does not fit in int, so it is written as a long long and cast,
        // which gives the int minimum.
        QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483648LL) << true;
        // Not a decimal integer: the default (77 / the boolean default true).
        QTest::newRow("empty") << QByteArray("") << 77 << true;
        QTest::newRow("word") << QByteArray("yes") << 77 << true;
        QTest::newRow("plus sign") << QByteArray("+5") << 77 << true;
        QTest::newRow("hex") << QByteArray("0x10") << 77 << true;
        QTest::newRow("fraction") << QByteArray("1.5") << 77 << true;
        QTest::newRow("trailing text") << QByteArray("12px") << 77 << true;
        QTest::newRow("minus alone") << QByteArray("-") << 77 << true;
        // One past the int maximum counts as no integer at all, so the default comes back instead
        // of a wrapped number.
        QTest::newRow("overflow") << QByteArray("2147483648") << 77 << true;
    }
    void readIntegers() {
        QFETCH(QByteArray, value);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        writeRaw("[Advanced]\r\nN=" + value + "\r\n");
        const IniFile ini(m_path);
        QCOMPARE(ini.readInteger("Advanced", "N", 77), integer);
        QCOMPARE(ini.readBool("Advanced", "N", true), boolean);
        // For rows that parse to no integer, readBool must also return a default of false, which
        // shows the true in the table came from the default and not from the text.
        if (integer == 77)
            QCOMPARE(ini.readBool("Advanced", "N", false), false);
    }

    // Also shows that blanks around key names and values are trimmed, and that a line starting
    // with ';' is a comment.
    void namesIgnoreCase() {
        writeRaw("; comment\r\n"
                 "Top=1\r\n"
                 "[setting]\r\n"
                 "  asrename = 0 \r\n"
                 ";JPEGScale=3\r\n"
                 "[Advanced]\r\n"
                 "GraphicViewer = /usr/bin/viewer --flag \"x y\" \r\n"
                 "[SETTING]\r\n"
                 "JPEGScale=2\r\n"
                 "[Empty]\r\n");
        const IniFile ini(m_path);
        QVERIFY(ini.readError().isEmpty());
        // Names come back as spelled at their first occurrence; the repeated [SETTING] adds
        // nothing, and [Empty] counts even though it has no keys.
        QCOMPARE(ini.sections(), (QStringList{"setting", "Advanced", "Empty"}));
        QVERIFY(ini.hasSection("Setting"));
        QVERIFY(ini.hasSection("ADVANCED"));
        QVERIFY(!ini.hasSection("Folder"));
        QCOMPARE(ini.readBool("Setting", "AsRename", true), false);
        // The comment is no key, and the second [SETTING] is not searched.
        QCOMPARE(ini.readInteger("Setting", "JPEGScale", 9), 9);
        // Keys before any section belong to none.
        QCOMPARE(ini.readInteger("", "Top", 5), 5);
        // Only the blanks around the value are trimmed; the quotes and inner spaces stay.
        QCOMPARE(ini.readString("advanced", "graphicviewer", "-"),
                 QStringLiteral("/usr/bin/viewer --flag \"x y\""));
        QCOMPARE(ini.readString("Advanced", "Missing", "-"), QStringLiteral("-"));
        QCOMPARE(ini.readString("Nowhere", "GraphicViewer", "-"), QStringLiteral("-"));
    }

    void missingFile() {
        // A file that does not exist is no read error: the service starts empty, and reads see
        // writes at once.
        IniFile ini(m_path);
        QVERIFY(ini.readError().isEmpty());
        QVERIFY(ini.sections().isEmpty());
        QCOMPARE(ini.readBool("Setting", "AsRename", true), true);
        ini.writeBool("Setting", "AsRename", false);
        ini.writeInteger("Setting", "JPEGScale", 3);
        QCOMPARE(ini.readInteger("Setting", "JPEGScale", 0), 3);
        QVERIFY(!QFile::exists(m_path)); // nothing is written before save()
        ini.save();
        // A new file gets CRLF line ends, and each section and key is spelled as the writer gave
        // it, with keys in the order they were written.
        QCOMPARE(readRaw(), QByteArray("[Setting]\r\nAsRename=0\r\nJPEGScale=3\r\n"));
    }

    void untouchedLines() {
        // LF line ends, comments, blank lines, odd lines, a last line
        // without an end: everything not written stays byte for byte.
        const QByteArray before = "; settings\n"
                                  "[Setting]\n"
                                  "AsRename=1\n"
                                  "odd line without equals\n"
                                  "\n"
                                  "[Advanced]\r\n"
                                  "FileMaxWidth = 300 \r\n"
                                  "\n"
                                  "[Other]\n"
                                  "x=1";
        writeRaw(before);
        IniFile ini(m_path);
        // The existing line is rewritten with the caller's spelling of the key, "asrename", and
        // the new value.
        ini.writeBool("setting", "asrename", false); // existing key, other case
        // The new key goes after the section's last non-blank line, here the odd line, and before
        // the blank line that separates sections.
        ini.writeInteger("Setting", "JPEGScale", 2); // new key in existing section
        // The last line "x=1" has no line end, so it gains one before "y=2" is added.
        ini.writeString("Other", "y", "2");          // after a last line without end
        // A new section comes at the end, after one blank line; in this file the added lines end
        // in LF.
        ini.writeString("New", "k", "v");            // new section at the end
        ini.save();
        const QByteArray after = "; settings\n"
                                 "[Setting]\n"
                                 "asrename=0\n"
                                 "odd line without equals\n"
                                 "JPEGScale=2\n"
                                 "\n"
                                 "[Advanced]\r\n"
                                 "FileMaxWidth = 300 \r\n"
                                 "\n"
                                 "[Other]\n"
                                 "x=1\n"
                                 "y=2\n"
                                 "\n"
                                 "[New]\n"
                                 "k=v\n";
        QCOMPARE(readRaw(), after);

        // A second instance reads the saved file, and "FileMaxWidth = 300 " is read as 300 because
        // of the trimming.
        const IniFile again(m_path);
        QCOMPARE(again.readBool("Setting", "AsRename", true), false);
        QCOMPARE(again.readInteger("Setting", "JPEGScale", 0), 2);
        QCOMPARE(again.readInteger("Advanced", "FileMaxWidth", 0), 300);
        QCOMPARE(again.readString("New", "k", ""), QStringLiteral("v"));
    }

    void folderValuesFoundByLineReader() {
        // A hand-made file whose header and keys the line reader would not
        // find: after the service writes them, it does.
        writeRaw("[folder]\r\n"
                 "sendname = old\r\n"
                 "[Setting]\r\n"
                 "AsRename=1\r\n"
                 "[Folder]\r\n"
                 "SendName=stale\r\n");
        // Before the write, the line reader skips the lowercase [folder] and its blank-padded key,
        // and takes "stale" from the second section.
        QCOMPARE(readIniLineValue(m_path, "Folder", "SendName", "-"), QStringLiteral("stale"));
        IniFile ini(m_path);
        // Quotes, commas and non-ASCII text must come back unchanged through both readers.
        ini.writeString("Folder", "SendName", "\"My Photos\",写真");
        ini.writeString("Folder", "SendFolder", "\"/home/u/My Photos/\",/home/u/写真/");
        ini.save();
        QCOMPARE(readIniLineValue(m_path, "Folder", "SendName", "-"),
                 QStringLiteral("\"My Photos\",写真"));
        QCOMPARE(readIniLineValue(m_path, "Folder", "SendFolder", "-"),
                 QStringLiteral("\"/home/u/My Photos/\",/home/u/写真/"));
        // The write went into the first matching section, [folder]. Its header and key line are
        // now spelled exactly as given, so the line reader stops at this first section.
        QVERIFY(readRaw().startsWith("[Folder]\r\nSendName=\"My Photos\","));
        // The section that was not written keeps its bytes.
        QVERIFY(readRaw().contains("[Setting]\r\nAsRename=1\r\n"));
    }

    void shiftJisFile() {
        const QString content = QStringLiteral("[Folder]\r\nSendName=表示,ソフト\r\n"
                                               "[Advanced]\r\nKVXEditor=エディタ\r\n");
        // The file has no byte-order mark, yet its Shift-JIS text is read correctly.
        writeRaw(encodeShiftJis(content));
        IniFile ini(m_path);
        QCOMPARE(ini.readString("Advanced", "KVXEditor", ""), QStringLiteral("エディタ"));
        ini.writeInteger("Setting", "JPEGScale", 1);
        ini.save();
        // Saved in UTF-8, every other line the same text as before.
        QCOMPARE(readRaw(), (content + "\r\n[Setting]\r\nJPEGScale=1\r\n").toUtf8());
        // The line reader also reads the UTF-8 file the save produced.
        QCOMPARE(readIniLineValue(m_path, "Folder", "SendName", ""), QStringLiteral("表示,ソフト"));
    }

    void badNamesChangeNothing() {
        writeRaw("[Setting]\r\nAsRename=1\r\n");
        IniFile ini(m_path);
        // Each refused write throws Error. The refused names and values are: a key with '=', a
        // leading blank or a leading ';', an empty key, a value holding a line break, a section
        // name with ']', and an empty section.
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Setting", "a=b", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Setting", " Key", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Setting", "", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Setting", ";Key", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Setting", "Key", "a\r\n[Evil]"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("Set]ting", "Key", "x"));
        QVERIFY_THROWS_EXCEPTION(Error, ini.writeString("", "Key", "x"));
        ini.save();
        // Save writes the original bytes, so none of the refused calls changed the held content.
        QCOMPARE(readRaw(), QByteArray("[Setting]\r\nAsRename=1\r\n"));
    }

    // What the service writes, it reads back exactly; a value it could not
    // read back so (the reader trims blanks around a value, as hand-edited
    // files need) is refused before anything changes.
    void valuesComeBackAsWritten_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << QStringLiteral("viewer") << false;
        // An empty value is still a present key, so readString returns it and not the "-" default.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks inside") << QStringLiteral("/opt/my viewer/bin  -x") << false;
        QTest::newRow("equals signs inside") << QStringLiteral("viewer --zoom=fit a=b") << false;
        QTest::newRow("leading space") << QStringLiteral(" viewer") << true;
        QTest::newRow("trailing tab") << QStringLiteral("viewer\t") << true;
        // The ideographic space and the no-break space are blanks to the reader's trim just as
        // space and tab are, so values that begin or end with them are refused too.
        QTest::newRow("trailing ideographic space") << QStringLiteral("写真\u3000") << true;
        QTest::newRow("leading no-break space") << QStringLiteral("\u00A0viewer") << true;
    }
    void valuesComeBackAsWritten() {
        QFETCH(QString, value);
        QFETCH(bool, refused);
        const QByteArray before = "[Advanced]\r\nGraphicViewer=old\r\n";
        writeRaw(before);
        IniFile ini(m_path);
        if (refused) {
            try {
                ini.writeString("Advanced", "GraphicViewer", value);
                QFAIL("a value that cannot come back as written was accepted");
            } catch (const Error& e) {
                // The error names the key so the message can point at the setting.
                QVERIFY2(e.message().contains("GraphicViewer"), qPrintable(e.message()));
            }
            // After a refused write, the value held in memory is still the old one.
            QCOMPARE(ini.readString("Advanced", "GraphicViewer", "-"), QStringLiteral("old"));
            ini.save();
            QCOMPARE(readRaw(), before);
            return;
        }
        ini.writeString("Advanced", "GraphicViewer", value);
        QCOMPARE(ini.readString("Advanced", "GraphicViewer", "-"), value);
        ini.save();
        const IniFile again(m_path);
        QCOMPARE(again.readString("Advanced", "GraphicViewer", "-"), value);
    }

    // Only the first byte-order mark says how the file is encoded; a second
    // one is a character of the first line, which hides that line from the
    // service, and a save of something else must not make it visible.
    void secondByteOrderMarkStaysACharacter() {
        const QByteArray bom = "\xEF\xBB\xBF";
        writeRaw(bom + bom + "[Setting]\r\nAsRename=0\r\n");
        IniFile ini(m_path);
        // The second mark sits in front of "[Setting]", so that line is no header and the keys
        // under it belong to no section.
        QVERIFY(!ini.hasSection("Setting"));
        QCOMPARE(ini.readBool("Setting", "AsRename", true), true);
        ini.writeInteger("Other", "X", 1);
        ini.save();
        const IniFile again(m_path);
        // After a save of an unrelated key, the second mark is still in front of the line.
        QVERIFY(!again.hasSection("Setting"));
        QCOMPARE(again.readBool("Setting", "AsRename", true), true);
        QCOMPARE(again.readInteger("Other", "X", 0), 1);
    }

    // The settings file when the disk fills up during a save: the save
    // fails with the file's name and the file keeps every byte.
    void failedSaveKeepsTheFile() {
        const QByteArray before("; settings\r\n[Setting]\r\nAsRename=1\r\nJPEGScale=2\r\n");
        writeRaw(before);
        IniFile ini(m_path);
        ini.writeInteger("Setting", "JPEGScale", 8);
        // With this 10000-character value, the content to save is larger than the 4096-byte limit
        // set next, so the write must fail partway.
        ini.writeString("Advanced", "Viewer", QString(10000, u'v'));

        FileSizeLimit diskFull(4096);
        // Without a working size limit the failure cannot be produced, so the test is skipped.
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        bool threw = false;
        try {
            ini.save();
        } catch (const IOError& e) {
            threw = true;
            QCOMPARE(e.path(), m_path);
        }
        // The limit is lifted before any check, so a failing check cannot leave it in force.
        diskFull.lift();

        QVERIFY(threw);
        QCOMPARE(readRaw(), before);
        // The listing includes hidden files, so a leftover temporary or partial file would show up
        // here.
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"VELKAR.INI"});
    }

    // With a directory at the path, readError is set, reads fall back to their defaults, save
    // throws IOError, and the directory stays.
    void unreadableFileIsNotReplaced() {
        // Something at the path that cannot be read as a file.
        QVERIFY(QDir().mkdir(m_path));
        IniFile ini(m_path);
        QVERIFY(!ini.readError().isEmpty());
        QCOMPARE(ini.readInteger("Setting", "JPEGScale", 4), 4);
        ini.writeInteger("Setting", "JPEGScale", 1);
        QVERIFY_THROWS_EXCEPTION(IOError, ini.save());
        QVERIFY(QFileInfo(m_path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
