/*
 * Table-driven checks of two string helpers. groupThousands keeps only the text after the last
 * space and puts a comma before each group of three characters counted from the right, leaving a
 * leading minus out of the count. zeroPadded trims blanks, then pads with zeros after any sign up
 * to the width, and never shortens longer text.
 */
#include "util/NumberFormatting.h"

#include <QTest>

using namespace velkar;

class TestNumberFormatting : public QObject {
    Q_OBJECT

private slots:
    void groupThousands_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("123") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("999") << QStringLiteral("999") << QStringLiteral("999");
        QTest::newRow("1000") << QStringLiteral("1000") << QStringLiteral("1,000");
        QTest::newRow("5242880") << QStringLiteral("5242880") << QStringLiteral("5,242,880");
        QTest::newRow("123456") << QStringLiteral("123456") << QStringLiteral("123,456");
        QTest::newRow("-123") << QStringLiteral("-123") << QStringLiteral("-123");
        QTest::newRow("-1000") << QStringLiteral("-1000") << QStringLiteral("-1,000");
        QTest::newRow("-204800") << QStringLiteral("-204800") << QStringLiteral("-204,800");
        // Only "40960" after the last space is kept; the words before it are dropped.
        QTest::newRow("after last space")
            << QStringLiteral("size 12 40960") << QStringLiteral("40,960");
        QTest::newRow("empty") << QString() << QString();
        // The trailing space leaves nothing after it, so the result is empty.
        QTest::newRow("ends in space") << QStringLiteral("1234 ") << QString();
        // Characters are not examined: letters are grouped like digits.
        QTest::newRow("letters") << QStringLiteral("abcdefg") << QStringLiteral("a,bcd,efg");
    }
    void groupThousands() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(velkar::groupThousands(in), out);
    }

    void zeroPadded_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("out");
        QTest::newRow("7,2") << QStringLiteral("7") << 2 << QStringLiteral("07");
        QTest::newRow("blanks around") << QStringLiteral(" \t7 ") << 2 << QStringLiteral("07");
        // The sign counts toward the width: "-5" at width 3 becomes "-05".
        QTest::newRow("-5,3") << QStringLiteral("-5") << 3 << QStringLiteral("-05");
        QTest::newRow("+5,3") << QStringLiteral("+5") << 3 << QStringLiteral("+05");
        QTest::newRow("never cut") << QStringLiteral("123") << 2 << QStringLiteral("123");
        // Empty or all-blank input still pads, giving "00" at width 2.
        QTest::newRow("empty") << QString() << 2 << QStringLiteral("00");
        QTest::newRow("three spaces") << QStringLiteral("   ") << 2 << QStringLiteral("00");
        QTest::newRow("-0,1") << QStringLiteral("-0") << 1 << QStringLiteral("-0");
        QTest::newRow("width 0") << QStringLiteral(" 42 ") << 0 << QStringLiteral("42");
        // A width of zero or below only trims the blanks.
        QTest::newRow("negative width") << QStringLiteral("42") << -3 << QStringLiteral("42");
        QTest::newRow("sign alone") << QStringLiteral("-") << 3 << QStringLiteral("-00");
    }
    void zeroPadded() {
        QFETCH(QString, in);
        QFETCH(int, width);
        QFETCH(QString, out);
        QCOMPARE(velkar::zeroPadded(in, width), out);
    }
};

QTEST_GUILESS_MAIN(TestNumberFormatting)
#include "tst_NumberFormatting.moc"
