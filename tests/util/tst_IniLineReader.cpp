/*
 * Checks the strict line reader. isKeyLine accepts a line only when it starts with the key exactly
 * as spelled, followed by '='. lineValue returns everything after the first '=', untrimmed.
 * readIniLineValue searches only the first header spelled exactly as given, takes the first
 * matching key line before the next line starting with '[', and otherwise returns the default.
 * Files go into one temporary directory shared by all tests, and cover CR, LF and CRLF line ends,
 * a UTF-8 byte-order mark, Shift-JIS, a missing path and a directory.
 */
#include "support/FileFixtures.h"
#include "util/IniLineReader.h"
#include "util/TextCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

namespace {

// Shift-JIS bytes of "表" (0x95 0x5C): second byte 0x5C, the same value as "\".
const QByteArray kSjisHyo("\x95\x5C", 2);

} // namespace

class TestIniLineReader : public QObject {
    Q_OBJECT

private:
    // Made once with the test object and checked once by initTestCase, so all rows write into the
    // same directory.
    QTemporaryDir m_dir;

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        test::makeFile(path, bytes);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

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
        // lineValue takes the text after the first '=' whatever the key, so it gives "x" even
        // where isKeyLine refuses the line.
        QTest::newRow("blank before =") << "SendName"
                                        << "SendName =x" << false << "x";
        QTest::newRow("blank before key") << "SendName"
                                          << " SendName=x" << false << "x";
        QTest::newRow("other case") << "SendName"
                                    << "sendname=x" << false << "x";
        // With no '=' in the line, lineValue is empty.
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
        QCOMPARE(isKeyLine(key, line), isKey);
        QCOMPARE(lineValue(line), value);
    }

    void readIniValue_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        const QString def = QStringLiteral("<default>");
        QTest::newRow("crlf") << QByteArray("[Folder]\r\nSendName=a,b\r\n") << "a,b";
        QTest::newRow("lf") << QByteArray("[Setting]\nX=1\n[Folder]\nSendName=a\n") << "a";
        // A bare CR also ends a line.
        QTest::newRow("cr") << QByteArray("[Folder]\rOther=1\rSendName=a\r") << "a";
        QTest::newRow("no final line end") << QByteArray("[Folder]\r\nSendName=last") << "last";
        QTest::newRow("A=B") << QByteArray("[Folder]\r\nSendName=A=B\r\n") << "A=B";
        QTest::newRow("header other case") << QByteArray("[folder]\r\nSendName=a\r\n") << def;
        // A blank after the closing bracket makes the header no longer match.
        QTest::newRow("header with blank") << QByteArray("[Folder] \r\nSendName=a\r\n") << def;
        QTest::newRow("blank before =") << QByteArray("[Folder]\r\nSendName =a\r\n") << def;
        QTest::newRow("key other case") << QByteArray("[Folder]\r\nsendname=a\r\n") << def;
        QTest::newRow("two sections, first wins")
            << QByteArray("[Folder]\r\nX=1\r\n[Folder]\r\nSendName=second\r\n") << def;
        QTest::newRow("first key line wins")
            << QByteArray("[Folder]\r\nSendName=one\r\nSendName=two\r\n") << "one";
        QTest::newRow("other header hides keys")
            << QByteArray("[Folder]\r\n[Setting]\r\nSendName=a\r\n") << def;
        QTest::newRow("any [ line ends the section")
            << QByteArray("[Folder]\r\n[not closed\r\nSendName=a\r\n") << def;
        QTest::newRow("key before header") << QByteArray("SendName=a\r\n[Folder]\r\n") << def;
        QTest::newRow("no section") << QByteArray("SendName=a\r\n") << def;
        QTest::newRow("empty value") << QByteArray("[Folder]\r\nSendName=\r\n") << "";
        QTest::newRow("utf-8") << QByteArray("[Folder]\nSendName=写真,旅行\n") << "写真,旅行";
        QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[Folder]\nSendName=a\n") << "a";
        // A value of 100000 characters comes back whole.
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
        // The folder values also hold real backslashes next to the 0x5C trail bytes.
        const QString folders = QStringLiteral("C:\\表\\,D:\\ソ\\,E:\\予\\");
        const QByteArray bytes =
            encodeShiftJis("[Folder]\r\nSendName=" + names + "\r\nSendFolder=" + folders + "\r\n");
        // Confirms that the encoded text really contains such a trail byte, so the comparisons
        // below exercise it.
        QVERIFY(bytes.contains(kSjisHyo));
        const QString path = writeFile(QStringLiteral("sjis.INI"), bytes);
        QCOMPARE(readIniLineValue(path, "Folder", "SendName", ""), names);
        QCOMPARE(readIniLineValue(path, "Folder", "SendFolder", ""), folders);
    }

    void readIniValueMissing() {
        // A path with nothing at it gives the default.
        QCOMPARE(readIniLineValue(m_dir.filePath("none.INI"), "Folder", "SendName", "d"),
                 QStringLiteral("d"));
        // A directory is no settings file.
        QCOMPARE(readIniLineValue(m_dir.path(), "Folder", "SendName", "d"), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestIniLineReader)
#include "tst_IniLineReader.moc"
