/*
 * Tests byte-string and text helpers on Shift-JIS and UTF-8 data: deciding which bytes start a
 * character, trimming blanks, grouping thousands, zero padding, taking base names, cutting and
 * copying whole characters, and reading one key from one section of a settings file. Many cases
 * use Shift-JIS characters whose second byte equals the backslash, so a helper passes only if it
 * steps over whole characters. Settings fixtures are written by writeFile into one temporary
 * folder that lives as long as the test object.
 */
#include "util/TextCodec.h"
#include "util/NumberFormatting.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

namespace {

// Shift-JIS bytes of "表" (0x95 0x5C) and "ソ" (0x83 0x5C): second byte 0x5C,
// the same value as "\".
const QByteArray kSjisHyo("\x95\x5C", 2);
const QByteArray kSjisSo("\x83\x5C", 2);
// UTF-8 bytes of "表" (3 bytes), "é" (2 bytes) and "😀" (4 bytes).
const QByteArray kUtf8Hyo("\xE8\xA1\xA8", 3);
const QByteArray kUtf8E("\xC3\xA9", 2);
const QByteArray kUtf8Smile("\xF0\x9F\x98\x80", 4);

} // namespace

Q_DECLARE_METATYPE(velkar::CodePage)

class TestStru3 : public QObject {
    Q_OBJECT

private:
    // One folder serves every slot. A fixture written under a name already used, such as
    // settings.INI in each readIniValue row, replaces the earlier one.
    QTemporaryDir m_dir;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // WriteOnly truncates, so an earlier, longer fixture leaves no trailing bytes. A short
        // write is fatal because every later check would read the wrong content.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void leadBytes() {
        // Shift-JIS lead byte ranges, checked at their edges.
        for (int b : {0x81, 0x9F, 0xE0, 0xFC})
            QVERIFY2(isLeadByte(char(b), CodePage::ShiftJis), qPrintable(QString::number(b, 16)));
        // These lie outside the lead ranges 0x81 to 0x9F and 0xE0 to 0xFC. The values from 0xA0 to
        // 0xDF are single-byte half-width kana.
        for (int b : {0x00, 0x5C, 0x80, 0xA0, 0xDF, 0xFD, 0xFF})
            QVERIFY2(!isLeadByte(char(b), CodePage::ShiftJis), qPrintable(QString::number(b, 16)));
        // UTF-8 lead bytes: 0xC2..0xF4; continuation bytes and C0/C1/F5+ are not.
        for (int b : {0xC2, 0xDF, 0xE0, 0xEF, 0xF0, 0xF4})
            QVERIFY2(isLeadByte(char(b)), qPrintable(QString::number(b, 16)));
        // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 upward would lie beyond
        // U+10FFFF. Called without a code page, isLeadByte applies the UTF-8 rule.
        for (int b : {0x41, 0x80, 0xBF, 0xC0, 0xC1, 0xF5, 0xFF})
            QVERIFY2(!isLeadByte(char(b)), qPrintable(QString::number(b, 16)));
    }

    void trims_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QByteArray>("both");
        // Blanks are ASCII space and tab only. In every row the result of trimBlanks equals
        // trimming the left side and then the right side.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("only blanks")
            << QByteArray(" \t \t") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("both ends") << QByteArray("\t a b \t") << QByteArray("a b \t")
                                   << QByteArray("\t a b") << QByteArray("a b");
        // Other control characters and the full-width space stay.
        QTest::newRow("cr lf stay") << QByteArray("\r a\n") << QByteArray("\r a\n")
                                    << QByteArray("\r a\n") << QByteArray("\r a\n");
        const QByteArray wide("\xE3\x80\x80"); // U+3000 in UTF-8
        QTest::newRow("full-width space") << wide + " x " + wide << wide + " x " + wide
                                          << wide + " x " + wide << wide + " x " + wide;
        const QByteArray sjisWide("\x81\x40"); // U+3000 in Shift-JIS
        // Only the outer ASCII spaces go. Trimming stops at the byte 0x81, so the two bytes of the
        // full-width space stay together.
        QTest::newRow("sjis full-width") << " " + sjisWide + " " << sjisWide + " "
                                         << " " + sjisWide << sjisWide;
    }
    void trims() {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QByteArray, both);
        QCOMPARE(trimLeftBlanks(in), left);
        QCOMPARE(trimRightBlanks(in), right);
        QCOMPARE(trimBlanks(in), both);
    }

    void insertCommas_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("0") << QByteArray("0") << QByteArray("0");
        QTest::newRow("123") << QByteArray("123") << QByteArray("123");
        QTest::newRow("999") << QByteArray("999") << QByteArray("999");
        QTest::newRow("1000") << QByteArray("1000") << QByteArray("1,000");
        QTest::newRow("5242880") << QByteArray("5242880") << QByteArray("5,242,880");
        QTest::newRow("123456") << QByteArray("123456") << QByteArray("123,456");
        // A leading minus is not grouped with the digits: "-123" stays as it is, and "-1000"
        // becomes "-1,000".
        QTest::newRow("-123") << QByteArray("-123") << QByteArray("-123");
        QTest::newRow("-1000") << QByteArray("-1000") << QByteArray("-1,000");
        QTest::newRow("-204800") << QByteArray("-204800") << QByteArray("-204,800");
        // Only the text after the last space is grouped and returned, so a string ending in a
        // space leaves nothing to group and gives an empty result.
        QTest::newRow("after last space") << QByteArray("size 12 40960") << QByteArray("40,960");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("ends in space") << QByteArray("1234 ") << QByteArray();
        // Bytes are not examined: letters are grouped like digits.
        QTest::newRow("letters") << QByteArray("abcdefg") << QByteArray("a,bcd,efg");
    }
    void insertCommas() {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        // The byte-array overload and the QString overload must agree on each row, with the
        // comparison made through Latin-1.
        QCOMPARE(groupThousands(in), out);
        QCOMPARE(groupThousands(QString::fromLatin1(in)), QString::fromLatin1(out));
    }

    void zeroPad_data() {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("7,2") << QByteArray("7") << 2 << QByteArray("07");
        // Blanks are trimmed before padding, so " \t7 " pads just as "7" does.
        QTest::newRow("blanks around") << QByteArray(" \t7 ") << 2 << QByteArray("07");
        // The sign stays in front and zeros go between it and the digits. The width counts the
        // sign, so "-5" at width 3 becomes "-05", and "-" alone becomes "-00".
        QTest::newRow("-5,3") << QByteArray("-5") << 3 << QByteArray("-05");
        QTest::newRow("+5,3") << QByteArray("+5") << 3 << QByteArray("+05");
        QTest::newRow("never cut") << QByteArray("123") << 2 << QByteArray("123");
        // Empty or all-blank input pads to nothing but zeros.
        QTest::newRow("empty") << QByteArray() << 2 << QByteArray("00");
        QTest::newRow("three spaces") << QByteArray("   ") << 2 << QByteArray("00");
        QTest::newRow("-0,1") << QByteArray("-0") << 1 << QByteArray("-0");
        // A width of 0 or below only trims the blanks.
        QTest::newRow("width 0") << QByteArray(" 42 ") << 0 << QByteArray("42");
        QTest::newRow("negative width") << QByteArray("42") << -3 << QByteArray("42");
        QTest::newRow("sign alone") << QByteArray("-") << 3 << QByteArray("-00");
    }
    void zeroPad() {
        QFETCH(QByteArray, in);
        QFETCH(int, width);
        QFETCH(QByteArray, out);
        QCOMPARE(zeroPadded(in, width), out);
        QCOMPARE(zeroPadded(QString::fromLatin1(in), width), QString::fromLatin1(out));
    }

    void extractBaseName_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        // The folder and only the last extension are dropped: "photo.sort.KVX" keeps "photo.sort",
        // and a dot in a folder name is ignored.
        QTest::newRow("two dots") << "/home/u/photo.sort.KVX"
                                  << "photo.sort";
        QTest::newRow("no dot") << "/home/u/README"
                                << "README";
        QTest::newRow("dot in folder only") << "/home/u.v/list"
                                            << "list";
        QTest::newRow("bare name") << "data.KVX"
                                   << "data";
        // A path ending in a separator has an empty base name.
        QTest::newRow("folder only") << "/home/u/"
                                     << "";
        QTest::newRow("japanese") << "/写真/表示.KVX"
                                  << "表示";
#ifndef Q_OS_WIN
        // Only the platform separator splits a path here.
        QTest::newRow("backslash is a character") << "/a/b\\c.txt"
                                                  << "b\\c";
#endif
    }
    void extractBaseName() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(fileBaseName(path), base);
    }

    void mbShiftJis() {
        // Two double-byte characters, both ending in 0x5C, and one single byte.
        const QByteArray s = kSjisHyo + kSjisSo + "A";
        // Under Shift-JIS, "表", "ソ" and "A" are three characters in five bytes. copyChars counts
        // positions from 1, so index 2 with count 1 picks out the two bytes of "ソ".
        QCOMPARE(charCount(s, CodePage::ShiftJis), 3);
        QCOMPARE(copyChars(s, 2, 1, CodePage::ShiftJis), kSjisSo);
        QCOMPARE(copyChars(s, 1, 2, CodePage::ShiftJis), kSjisHyo + kSjisSo);
        // A count past the end stops at the last character: index 3 with count 5 gives just "A".
        QCOMPARE(copyChars(s, 3, 5, CodePage::ShiftJis), QByteArray("A"));

        // A path ending in a double-byte character whose second byte is
        // 0x5C: the last character is the whole character, never a "\".
        QByteArray path = "C:\\" + kSjisHyo;
        // cutLastChar returns the character it removes and shortens path in place. This first call
        // takes both bytes 0x95 0x5C, and only the next call takes the real backslash.
        QCOMPARE(cutLastChar(path, CodePage::ShiftJis), kSjisHyo);
        QCOMPARE(path, QByteArray("C:\\"));
        QCOMPARE(cutLastChar(path, CodePage::ShiftJis), QByteArray("\\"));
        QCOMPARE(path, QByteArray("C:"));

        QByteArray t = kSjisSo + "\\x";
        // From the front, the two bytes of "ソ" come off together, which leaves the backslash as
        // the first character.
        QCOMPARE(cutFirstChar(t, CodePage::ShiftJis), kSjisSo);
        QCOMPARE(t, QByteArray("\\x"));

        // A lead byte at the very end is a character on its own.
        QByteArray lone = QByteArray("a") + char(0x95);
        // A final 0x95 with no second byte counts as one character, so "a" followed by it makes
        // two.
        QCOMPARE(charCount(lone, CodePage::ShiftJis), 2);
        QCOMPARE(cutLastChar(lone, CodePage::ShiftJis), QByteArray(1, char(0x95)));
        QCOMPARE(lone, QByteArray("a"));

        // The same bytes under the UTF-8 rule are four single bytes.
        QCOMPARE(charCount(kSjisHyo + kSjisSo, CodePage::Utf8), 4);
    }

    void mbUtf8() {
        const QByteArray s = kUtf8Hyo + kUtf8E + "/" + kUtf8Smile;
        // Without a code page the UTF-8 rule applies: sequences of 3, 2, 1 and 4 bytes make four
        // characters.
        QCOMPARE(charCount(s), 4);
        QCOMPARE(copyChars(s, 2, 1), kUtf8E);
        QCOMPARE(copyChars(s, 2, 2), kUtf8E + "/");
        QByteArray t = s;
        QCOMPARE(cutLastChar(t), kUtf8Smile);
        QCOMPARE(cutLastChar(t), QByteArray("/"));
        QCOMPARE(cutFirstChar(t), kUtf8Hyo);
        QCOMPARE(t, kUtf8E);

        // A sequence cut short by the end of the string is cut as far as it
        // goes; a broken sequence never swallows the ASCII byte after it.
        QByteArray truncated = QByteArray("a") + kUtf8Hyo.left(2);
        // Two of the three bytes of "表" after "a" still count as one character and are cut off
        // together.
        QCOMPARE(charCount(truncated), 2);
        QCOMPARE(cutLastChar(truncated), kUtf8Hyo.left(2));
        QCOMPARE(truncated, QByteArray("a"));
        QByteArray broken = QByteArray("\xE8/x", 3);
        // 0xE8 announces a three-byte sequence, but '/' is not a continuation byte. The sequence
        // therefore ends at 0xE8, and the string counts as three characters.
        QCOMPARE(charCount(broken), 3);
        QCOMPARE(cutFirstChar(broken), QByteArray("\xE8", 1));
        QCOMPARE(broken, QByteArray("/x"));
    }

    void mbCopyBounds_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("out");
        const QByteArray s = kUtf8Hyo + "bc";
        // Positions start at 1, and lower indexes are treated as 1, so both index 0 and index -4
        // begin at "表".
        QTest::newRow("index 0 starts at 1") << 0 << 2 << kUtf8Hyo + "b";
        QTest::newRow("negative index") << -4 << 1 << kUtf8Hyo;
        QTest::newRow("count 0") << 1 << 0 << QByteArray();
        QTest::newRow("negative count") << 1 << -1 << QByteArray();
        // A count of 0 or below, or an index past the last of the three characters, gives an empty
        // result.
        QTest::newRow("past the end") << 4 << 1 << QByteArray();
        QTest::newRow("count past the end") << 2 << 10 << QByteArray("bc");
    }
    void mbCopyBounds() {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QByteArray, out);
        QCOMPARE(copyChars(kUtf8Hyo + "bc", index, count), out);
    }

    // Every helper accepts an empty string: cutting returns empty and leaves e empty, and nothing
    // is counted or copied.
    void mbEmpty() {
        QByteArray e;
        QCOMPARE(cutFirstChar(e), QByteArray());
        QCOMPARE(cutLastChar(e), QByteArray());
        QVERIFY(e.isEmpty());
        QCOMPARE(charCount(e), 0);
        QCOMPARE(copyChars(e, 1, 1), QByteArray());
    }

    void keyLines_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("isKey");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << "SendName"
                               << "SendName=a,b" << true << "a,b";
        QTest::newRow("value keeps =") << "SendName"
                                       << "SendName=A=B" << true << "A=B";
        QTest::newRow("value not trimmed") << "K"
                                           << "K= v " << true << " v ";
        // isKeyLine needs the key exactly, in the same letter case, at the very start of the line
        // with '=' directly after it. A blank after '=' is allowed.
        QTest::newRow("blank before =") << "SendName"
                                        << "SendName =x" << false << "x";
        QTest::newRow("blank before key") << "SendName"
                                          << " SendName=x" << false << "x";
        QTest::newRow("other case") << "SendName"
                                    << "sendname=x" << false << "x";
        QTest::newRow("no =") << "SendName"
                              << "SendName" << false << "";
        QTest::newRow("empty value") << "K"
                                     << "K=" << true << "";
    }
    void keyLines() {
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(bool, isKey);
        QFETCH(QString, value);
        // lineValue does not look at the key. It returns everything after the first '=' untrimmed,
        // or an empty string when the line has no '='.
        QCOMPARE(isKeyLine(key, line), isKey);
        QCOMPARE(lineValue(line), value);
    }

    void readIniValue_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        const QString def = QStringLiteral("<default>");
        // Line ends may be CR LF, LF or CR. The header must be exactly "[Folder]", with no other
        // letter case and no trailing blank.
        QTest::newRow("crlf") << QByteArray("[Folder]\r\nSendName=a,b\r\n") << "a,b";
        QTest::newRow("lf") << QByteArray("[Setting]\nX=1\n[Folder]\nSendName=a\n") << "a";
        QTest::newRow("cr") << QByteArray("[Folder]\rOther=1\rSendName=a\r") << "a";
        QTest::newRow("no final line end") << QByteArray("[Folder]\r\nSendName=last") << "last";
        QTest::newRow("A=B") << QByteArray("[Folder]\r\nSendName=A=B\r\n") << "A=B";
        QTest::newRow("header other case") << QByteArray("[folder]\r\nSendName=a\r\n") << def;
        QTest::newRow("header with blank") << QByteArray("[Folder] \r\nSendName=a\r\n") << def;
        QTest::newRow("blank before =") << QByteArray("[Folder]\r\nSendName =a\r\n") << def;
        QTest::newRow("key other case") << QByteArray("[Folder]\r\nsendname=a\r\n") << def;
        // Only the first [Folder] section is searched, so the key in a second one is not found and
        // the default comes back.
        QTest::newRow("two sections, first wins")
            << QByteArray("[Folder]\r\nX=1\r\n[Folder]\r\nSendName=second\r\n") << def;
        QTest::newRow("first key line wins")
            << QByteArray("[Folder]\r\nSendName=one\r\nSendName=two\r\n") << "one";
        QTest::newRow("other header hides keys")
            << QByteArray("[Folder]\r\n[Setting]\r\nSendName=a\r\n") << def;
        // Any line that starts with '[' ends the section, whether it is closed or not.
        QTest::newRow("any [ line ends the section")
            << QByteArray("[Folder]\r\n[not closed\r\nSendName=a\r\n") << def;
        QTest::newRow("key before header") << QByteArray("SendName=a\r\n[Folder]\r\n") << def;
        QTest::newRow("no section") << QByteArray("SendName=a\r\n") << def;
        QTest::newRow("empty value") << QByteArray("[Folder]\r\nSendName=\r\n") << "";
        QTest::newRow("utf-8") << QByteArray("[Folder]\nSendName=写真,旅行\n") << "写真,旅行";
        // A UTF-8 byte-order mark before the header does not stop the header from matching.
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[Folder]\nSendName=a\n") << "a";
        // A 100000-byte value must come back whole.
        QTest::newRow("long value")
            << "[Folder]\n" + QByteArray("SendName=") + QByteArray(100000, 'x') + "\n"
            << QString(100000, QLatin1Char('x'));
    }
    void readIniValue() {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = writeFile(QStringLiteral("settings.INI"), content);
        QCOMPARE(readIniLineValue(path, "Folder", "SendName", "<default>"), expected);
    }

    void readIniValueShiftJis() {
        // A settings file from a Japanese Windows system: Shift-JIS, with
        // names whose second byte is 0x5C.
        const QString names = QStringLiteral("表示,ソフト,予定");
        const QString folders = QStringLiteral("C:\\表\\,D:\\ソ\\,E:\\予\\");
        const QByteArray bytes =
            encodeShiftJis("[Folder]\r\nSendName=" + names + "\r\nSendFolder=" + folders + "\r\n");
        // This check makes sure the encoded fixture really contains a character whose second byte
        // is 0x5C.
        QVERIFY(bytes.contains(kSjisHyo));
        const QString path = writeFile(QStringLiteral("sjis.INI"), bytes);
        QCOMPARE(readIniLineValue(path, "Folder", "SendName", ""), names);
        // Each backslash in the folder list follows a character whose second byte is 0x5C, and the
        // value must still equal the text before encoding.
        QCOMPARE(readIniLineValue(path, "Folder", "SendFolder", ""), folders);
    }

    void readIniValueMissing() {
        // A missing file and a directory both give the default instead of throwing.
        QCOMPARE(readIniLineValue(m_dir.filePath("none.INI"), "Folder", "SendName", "d"),
                 QStringLiteral("d"));
        // A directory is no settings file.
        QCOMPARE(readIniLineValue(m_dir.path(), "Folder", "SendName", "d"), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestStru3)
#include "tst_stru3.moc"
