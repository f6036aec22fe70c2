#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("[Folder]\r\n") << "[Folder]\r\n";
        QTest::newRow("utf-8") << QByteArray("\xE5\x86\x99\xE7\x9C\x9F") << "写真";
        // Shift-JIS, with 0x5C as a second byte ("表") and half-width kana.
        QTest::newRow("shift-jis") << QByteArray("\x95\x5C\x8E\xA6\\\xBA\xDD") << "表示\\ｺﾝ";
        // The Windows variant of the table: NEC special characters and
        // 0x8160 as the full-width tilde.
        QTest::newRow("cp932 extras") << QByteArray("\x87\x40\x81\x60") << "①～";
        QTest::newRow("utf-8 bom dropped") << QByteArray("\xEF\xBB\xBFx") << "x";
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }

    void encode() {
        const QString text = QStringLiteral("取り消し,表示\\ｺﾝ①");
        QCOMPARE(encodeText(text), text.toUtf8());
        const QByteArray sjis = encodeShiftJis(text);
        QVERIFY(sjis != text.toUtf8());
        QVERIFY(sjis.startsWith("\x8E\xE6")); // 取
        QCOMPARE(decodeText(sjis), text);
    }

    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("ends");
        QTest::newRow("empty") << "" << QStringList() << QStringList();
        QTest::newRow("no end") << "a" << QStringList{"a"} << QStringList{""};
        QTest::newRow("final lf") << "a\n" << QStringList{"a"} << QStringList{"\n"};
        QTest::newRow("mixed") << "a\r\nb\rc\nd" << QStringList{"a", "b", "c", "d"}
                               << QStringList{"\r\n", "\r", "\n", ""};
        QTest::newRow("empty lines")
            << "\n\r\n\r" << QStringList{"", "", ""} << QStringList{"\n", "\r\n", "\r"};
        QTest::newRow("cr cr lf") << "a\r\r\nb" << QStringList{"a", "", "b"}
                                  << QStringList{"\r", "\r\n", ""};
        QTest::newRow("lf cr") << "a\n\rb" << QStringList{"a", "", "b"}
                               << QStringList{"\n", "\r", ""};
    }
    void splitLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ends);
        QStringList gotEnds{"stale"};
        QCOMPARE(splitLines(text, &gotEnds), lines);
        QCOMPARE(gotEnds, ends);
        QCOMPARE(splitLines(text), lines);
    }

    void files() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("t.txt");

        writeFileAtomic(path, "first");
        writeFileAtomic(path, encodeShiftJis("二番目"));
        QCOMPARE(readTextFile(path), QStringLiteral("二番目"));
        // Only the file itself: the temporary file was renamed into place.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});

        const QString missingDir = dir.filePath("no/t.txt");
        try {
            writeFileAtomic(missingDir, "x");
            QFAIL("no error for a missing folder");
        } catch (const IOError& e) {
            QCOMPARE(e.path(), missingDir);
            QVERIFY(!e.systemMessage().isEmpty());
            QVERIFY(e.message().contains(missingDir));
        }
        try {
            readTextFile(dir.filePath("missing.txt"));
            QFAIL("no error for a missing file");
        } catch (const IOError& e) {
            QCOMPARE(e.path(), dir.filePath("missing.txt"));
            QVERIFY(!e.systemMessage().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_TextCodec.moc"
