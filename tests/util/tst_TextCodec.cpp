#include "support/FileSizeLimit.h"
#include "util/Errors.h"
#include "util/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velkar;
using namespace velkar::test;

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

    // Whatever the text, decoding what was encoded gives it back: also a
    // text that begins with U+FEFF, which a reader would otherwise take for
    // the byte-order mark and drop.
    void encodeDecodeRoundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("japanese") << QStringLiteral("[Folder]\r\nSendName=写真\r\n");
        QTest::newRow("begins with U+FEFF") << QStringLiteral("\uFEFF[Setting]\r\n");
        QTest::newRow("U+FEFF twice") << QStringLiteral("\uFEFF\uFEFFx");
        QTest::newRow("U+FEFF later") << QStringLiteral("x\uFEFF");
    }
    void encodeDecodeRoundTrip() {
        QFETCH(QString, text);
        QCOMPARE(decodeText(encodeText(text)), text);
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
        QCOMPARE(velkar::splitLines(text, &gotEnds), lines);
        QCOMPARE(gotEnds, ends);
        QCOMPARE(velkar::splitLines(text), lines);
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

    // A full disk in the middle of the write: the old file stays as it was
    // and the error is reported, whether the content fits the write buffer
    // (the failure shows only when the buffer is flushed) or not.
    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("content within the write buffer") << 10000;
        QTest::newRow("content beyond the write buffer") << 100000;
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        writeFileAtomic(path, "old content");

        FileSizeLimit diskFull(4096);
        if (!diskFull.active())
            QSKIP("needs a file size limit");
        bool threw = false;
        try {
            writeFileAtomic(path, QByteArray(size, 'n'));
        } catch (const IOError& e) {
            threw = true;
            QCOMPARE(e.path(), path);
            QVERIFY(!e.systemMessage().isEmpty());
        }
        diskFull.lift();

        QVERIFY(threw);
        QCOMPARE(readTextFile(path), QStringLiteral("old content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
    }

    // A write that fails for want of room names the file and gives the
    // system's reason, and the previous file stays whole. A small text goes
    // through Qt's write buffer, a large one straight to the system: both
    // ways the reason used to be lost, and the small one was even committed
    // cut short.
    void fullDiskKeepsTheOldFileAndSaysWhy_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("small text") << 6000;
        QTest::newRow("large text") << 100000;
    }
    void fullDiskKeepsTheOldFileAndSaysWhy() {
        QFETCH(int, size);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("t.txt");
        writeFileAtomic(path, "before");
        {
            FileSizeLimit diskFull(4096);
            if (!diskFull.active())
                QSKIP("needs a file size limit");
            try {
                writeFileAtomic(path, QByteArray(size, 'x'));
                QFAIL("no error for a write past the limit");
            } catch (const IOError& e) {
                QCOMPARE(e.path(), path);
                QCOMPARE(e.systemMessage(), FileSizeLimit::reason());
            }
        }
        QCOMPARE(readTextFile(path), QStringLiteral("before"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
    }

    void beforeSwitchRunsBetweenWriteAndRename() {
        QTemporaryDir dir;
        const QString path = dir.filePath("t.txt");
        writeFileAtomic(path, "old");

        // It sees the old file still in place.
        QString seen;
        writeFileAtomic(path, "new", [&] { seen = readTextFile(path); });
        QCOMPARE(seen, QStringLiteral("old"));
        QCOMPARE(readTextFile(path), QStringLiteral("new"));

        // An exception from it cancels the write.
        QVERIFY_THROWS_EXCEPTION(
            IOError, writeFileAtomic(path, "newer", [&] { throw IOError(path, "refused"); }));
        QCOMPARE(readTextFile(path), QStringLiteral("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"t.txt"});
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_TextCodec.moc"
