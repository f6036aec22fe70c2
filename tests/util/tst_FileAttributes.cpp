/*
 * Tests attributesMatch, which decides from a byte of wanted attribute bits whether a file's
 * attribute word passes. It also tests fileAttributes, which builds such a word for a real path
 * from its mode, its name and its type. Each test gets a fresh temporary tree from init and loses
 * it in cleanup.
 */
#include "support/FileFixtures.h"
#include "util/FileAttributes.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace velkar;
using namespace velkar::test;

class TestFileAttributes : public QObject {
    Q_OBJECT

private:
    TempTree m_tree;

private slots:
    void init() { QVERIFY(m_tree.make()); }
    void cleanup() { m_tree.drop(); }

    void attrMatch_data() {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<uint>("attr");
        QTest::addColumn<bool>("match");
        // With 0x19 wanted, a plain, archive or read-only word matches, and so does hidden
        // together with archive.
        QTest::newRow("0x19 plain") << 0x19 << 0x00u << true;
        QTest::newRow("0x19 archive") << 0x19 << 0x20u << true;
        QTest::newRow("0x19 read-only") << 0x19 << 0x01u << true;
        QTest::newRow("0x19 hidden+archive") << 0x19 << 0x22u << true;
        // Hidden alone, a directory, the 0x08 bit or the unknown 0x80 bit fail 0x19, and 0x80
        // fails 0x10 as well.
        QTest::newRow("0x19 hidden") << 0x19 << 0x02u << false;
        QTest::newRow("0x19 directory") << 0x19 << 0x30u << false;
        QTest::newRow("0x19 volume") << 0x19 << 0x08u << false;
        QTest::newRow("0x19 other bit") << 0x19 << 0x80u << false;
        QTest::newRow("0x10 other bit") << 0x10 << 0x80u << false;
        // Wanted 0 matches no word, neither 0 nor one with every bit set.
        QTest::newRow("0 plain") << 0x00 << 0x00u << false;
        QTest::newRow("0 everything") << 0x00 << 0xFFFFFFFFu << false;
        QTest::newRow("hidden") << 0x02 << 0x02u << true;
        QTest::newRow("system") << 0x04 << 0x04u << true;
        // Even with every wanted bit set, a hidden directory fails.
        QTest::newRow("all bits, hidden dir") << 0xFF << 0x12u << false;
        // Wanting only the high bits 0xE0 behaves like wanting 0, so a plain word fails.
        QTest::newRow("high wanted bits ignored") << 0xE0 << 0x00u << false;
    }
    void attrMatch() {
        QFETCH(int, wanted);
        QFETCH(uint, attr);
        QFETCH(bool, match);
        QCOMPARE(attributesMatch(quint8(wanted), attr), match);
    }

    void attributeWords() {
        makeFile(m_tree.at("plain.jpg"));
        makeFile(m_tree.at("ro.jpg"));
        // Mode 0444 takes away every write bit, which the word reports as ReadOnlyAttribute.
        QVERIFY(::chmod(QFile::encodeName(m_tree.at("ro.jpg")).constData(), 0444) == 0);
        // A name that starts with a dot is hidden, for files and folders alike.
        makeFile(m_tree.at(".hidden.jpg"));
        makeDir(m_tree.at("dir"));
        makeDir(m_tree.at(".hdir"));
        // The fifo has a picture's extension, so its name alone would let it pass as a picture.
        QVERIFY(::mkfifo(QFile::encodeName(m_tree.at("pipe.jpg")).constData(), 0644) == 0);

        bool ok = false;
        // A plain, writable, visible file gives the word 0, and the optional ok reports that the
        // file was read.
        QCOMPARE(fileAttributes(m_tree.at("plain.jpg"), &ok), 0u);
        QVERIFY(ok);
        QCOMPARE(fileAttributes(m_tree.at("ro.jpg")), quint32(ReadOnlyAttribute));
        QCOMPARE(fileAttributes(m_tree.at(".hidden.jpg")), quint32(HiddenAttribute));
        QCOMPARE(fileAttributes(m_tree.at("dir")), quint32(DirectoryAttribute));
        // A trailing slash, "." and ".." all still name a folder and give only the directory bit.
        // A dot at the start of these names does not make them hidden.
        QCOMPARE(fileAttributes(m_tree.at("dir/")), quint32(DirectoryAttribute));
        QCOMPARE(fileAttributes(m_tree.at(".hdir")), quint32(DirectoryAttribute | HiddenAttribute));
        QCOMPARE(fileAttributes(m_tree.at("dir/.")), quint32(DirectoryAttribute));
        QCOMPARE(fileAttributes(m_tree.at("dir/..")), quint32(DirectoryAttribute));
        // A special file is no plain file: a search never opens a pipe.
        QCOMPARE(fileAttributes(m_tree.at("pipe.jpg")), quint32(SystemAttribute));
        // A missing file sets ok to false; the word it returns is not checked.
        fileAttributes(m_tree.at("missing"), &ok);
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "tst_FileAttributes.moc"
