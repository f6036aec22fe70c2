/*
 * Checks the ten-number text that maps buttons 0 to 9 onto destination entries. parseNumberText
 * turns the text into numbers and formatNumberText turns them back. Malformed text throws an Error
 * whose message names the fault. readNumberText, together with numberCaption, decides which entry
 * each button names. Only entries from numberedEntryNames, never the trash entry, can be reached
 * by a number.
 */
#include "core/JobModel.h"
#include "core/NumberText.h"
#include "util/Errors.h"

#include <QTest>

using namespace velkar;

namespace {

// The text an empty input stands for: button n goes to entry n.
const QString DefaultText = QStringLiteral("0,1,2,3,4,5,6,7,8,9");

} // namespace

class TestNumberText : public QObject {
    Q_OBJECT

private slots:
    void parsesAndFormats_data();
    void parsesAndFormats();
    void malformedTextIsRefused_data();
    void malformedTextIsRefused();
    void numbersNameTheDestinationsAlone_data();
    void numbersNameTheDestinationsAlone();
};

// Round-tripping normalises the text. Exactly ten items are kept and any extra are dropped.
// Blanks, a line end and quotes around an item are removed, and a plus sign is dropped while a
// minus stays.
void TestNumberText::parsesAndFormats_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty is default") << QString() << DefaultText;
    QTest::newRow("default") << DefaultText << DefaultText;
    QTest::newRow("eleventh ignored") << "9,8,7,6,5,4,3,2,1,0,11"
                                      << "9,8,7,6,5,4,3,2,1,0";
    QTest::newRow("blanks and line end") << " 1, 1,1,1,1,1,1,1,1, 1\r\n"
                                         << "1,1,1,1,1,1,1,1,1,1";
    QTest::newRow("quoted items") << "\"3\",3,3,3,3,3,3,3,3,3"
                                  << "3,3,3,3,3,3,3,3,3,3";
    QTest::newRow("signs") << "+2,-1,0,0,0,0,0,0,0,40"
                           << "2,-1,0,0,0,0,0,0,0,40";
}

void TestNumberText::parsesAndFormats() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(formatNumberText(parseNumberText(text)), expected);
}

// Each bad text must throw. The message has to contain either the position of the first bad item,
// or the item itself in quotes; with three items, for example, the first missing one is the
// fourth.
void TestNumberText::malformedTextIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mentions"); // the bad item or its position
    QTest::newRow("too few") << "0,1,2"
                             << "4 番目";
    QTest::newRow("letter") << "0,1,x,3,4,5,6,7,8,9"
                            << "\"x\"";
    QTest::newRow("empty item") << "0,,2,3,4,5,6,7,8,9"
                                << "2 番目";
    QTest::newRow("decimal point") << "0,1,2,3.5,4,5,6,7,8,9"
                                   << "\"3.5\"";
    QTest::newRow("too large") << "0,1,2,3,4,5,6,7,8,99999999999"
                               << "\"99999999999\"";
    QTest::newRow("hex") << "0x1,1,2,3,4,5,6,7,8,9"
                         << "\"0x1\"";
}

void TestNumberText::malformedTextIsRefused() {
    QFETCH(QString, text);
    QFETCH(QString, mentions);
    try {
        parseNumberText(text);
        // Reached only if parsing returned normally, so a text that should be refused fails the
        // row.
        QFAIL("no error");
    } catch (const Error& e) {
        QVERIFY2(e.message().contains(mentions), qPrintable(e.message()));
    }
}

// An empty name stands for a number with no destination. In the default numbering, buttons 5 to 9
// point past the five numbered entries. In the second row, 5 and -1 reach nothing either, while
// button 9 maps to 1 and so to Cats.
void TestNumberText::numbersNameTheDestinationsAlone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names"); // what buttons 0 to 9 stand for
    const QString none;
    QTest::newRow("default numbering")
        << QString()
        << QStringList{"取り消し", "Cats", "Dogs", "Birds", "Fish", none, none, none, none, none};
    QTest::newRow("number file") << "4,3,2,1,0,5,6,-1,5,1"
                                 << QStringList{"Fish", "Birds", "Dogs", "Cats", "取り消し",
                                                none,   none,    none,   none,   "Cats"};
}

void TestNumberText::numbersNameTheDestinationsAlone() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // Four destinations: the trash entry follows them in the job's list, as
    // entry 5, and still no number reaches it.
    JobModel job;
    job.setDestinations({{"Cats", "/c/"}, {"Dogs", "/d/"}, {"Birds", "/b/"}, {"Fish", "/f/"}});
    QCOMPARE(job.entryNames().at(5), trashEntryName());
    const QStringList numbered = numberedEntryNames(job);
    QCOMPARE(numbered, QStringList({"取り消し", "Cats", "Dogs", "Birds", "Fish"}));
    QStringList shown;
    // readNumberText calls back once per button with its number n and the entry index. The part of
    // the caption after the first " : " is taken as the entry name, and a caption without that
    // separator gives an empty one.
    readNumberText(text, [&](int n, int index) {
        shown << numberCaption(n, index, numbered).section(QStringLiteral(" : "), 1);
    });
    QCOMPARE(shown, names);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_NumberText.moc"
