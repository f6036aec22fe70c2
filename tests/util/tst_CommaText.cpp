/*
 * Table-driven tests of the comma text form. They check what toCommaText writes and when it adds
 * quotes, how fromCommaText splits on commas and blanks and copes with malformed input, and that
 * reading back what was written gives the same list. They also check that appendQuotedUtf8 adds
 * the same bytes as quotedField encoded in UTF-8.
 */
#include "util/CommaText.h"

#include <QTest>

using namespace velkar;

class TestCommaText : public QObject {
    Q_OBJECT

private slots:
    void write_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        // An empty list writes nothing, while one empty item writes two quotes, so the two read
        // back as different lists.
        QTest::newRow("empty list") << QStringList() << "";
        QTest::newRow("one empty item") << QStringList{""} << "\"\"";
        QTest::newRow("plain") << QStringList{"a", "b"} << "a,b";
        // A blank, a comma, a quote, a tab or a control character makes the item quoted, and a
        // quote inside it is doubled.
        QTest::newRow("space") << QStringList{"a b", "c"} << "\"a b\",c";
        QTest::newRow("comma") << QStringList{"a,b"} << "\"a,b\"";
        QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
        QTest::newRow("tab") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("control 1")
            << QStringList{QString(QChar(1))} << QString("\"") + QChar(1) + "\"";
        // An empty item in the middle or at the start needs no quotes, since the commas on both
        // sides mark it.
        QTest::newRow("empty in the middle") << QStringList{"a", "", "b"} << "a,,b";
        QTest::newRow("empty first") << QStringList{"", "a"} << ",a";
        // A bare empty last item would read back one item short.
        QTest::newRow("empty last") << QStringList{"a", ""} << "a,\"\"";
        // Letters beyond ASCII and the full-width space do not cause quotes; only the ASCII blanks
        // and the characters above do.
        QTest::newRow("japanese, no quotes") << QStringList{"写真", "旅行"} << "写真,旅行";
        QTest::newRow("full-width space, no quotes") << QStringList{"写　真"} << "写　真";
        QTest::newRow("folders") << QStringList{"/home/u/My Photos/", "/tmp/"}
                                 << "\"/home/u/My Photos/\",/tmp/";
    }
    void write() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(toCommaText(items), text);
    }

    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << "" << QStringList();
        // Blanks alone, line ends included, read as no items at all.
        QTest::newRow("only blanks") << " \t\r\n" << QStringList();
        QTest::newRow("two quotes") << "\"\"" << QStringList{""};
        QTest::newRow("plain") << "a,b" << QStringList{"a", "b"};
        QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
        // A trailing comma adds no empty item, while a lone comma gives one; this is why the
        // writer quotes an empty last item.
        QTest::newRow("trailing comma") << "a,b," << QStringList{"a", "b"};
        QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
        QTest::newRow("lone comma") << "," << QStringList{""};
        // An unquoted blank splits items as a comma does, so a folder with a space in its name
        // must be quoted when written.
        QTest::newRow("blank splits") << "my folder" << QStringList{"my", "folder"};
        QTest::newRow("blanks around commas") << "  a ,\t b  " << QStringList{"a", "b"};
        QTest::newRow("quoted") << "\"a b\",c" << QStringList{"a b", "c"};
        QTest::newRow("doubled quotes") << "\"x\"\"y\"" << QStringList{"x\"y"};
        // An unclosed quote runs to the end of the text and keeps the commas and blanks it meets.
        QTest::newRow("unterminated") << "a,\"b, c" << QStringList{"a", "b, c"};
        // Text straight after a closing quote starts a new item. A quote inside a bare item is
        // kept as an ordinary character.
        QTest::newRow("text after quote") << "\"a\"b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("quote inside bare item") << "a\"b" << QStringList{"a\"b"};
        // Control characters 1 to 31 outside quotes are passed over like blanks.
        QTest::newRow("control chars skipped")
            << QString(QChar(1)) + "a" + QChar(31) + "," + QChar(2) + "b" << QStringList{"a", "b"};
        // Character 0 splits nothing and stays inside its item.
        QTest::newRow("char 0 is no blank")
            << QString("a") + QChar(0) + "b" << QStringList{QString("a") + QChar(0) + "b"};
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(fromCommaText(text), items);
    }

    void roundTrip_data() {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty") << QStringList();
        QTest::newRow("one empty") << QStringList{""};
        QTest::newRow("two empty") << QStringList{"", ""};
        QTest::newRow("empty last") << QStringList{"a", "b", ""};
        // This row covers leading and trailing blanks, lone and doubled quotes, commas, tabs, an
        // empty item, Japanese and backslashes. Every one must come back unchanged after a write
        // and a read.
        QTest::newRow("mixed") << QStringList{
            " lead", "trail ", "\"", "\"\"", ",", "a,b", "x\ty", "", "写真", "\\\\server\\share\\"};
        QTest::newRow("quote at both ends") << QStringList{"\"quoted\"", "'"};
        // Characters 31 and 127 and character 0 must survive the round trip, even though the
        // reader skips or keeps such characters when they are bare.
        QTest::newRow("control chars") << QStringList{QString(QChar(31)), QString(QChar(127))};
        QTest::newRow("char 0") << QStringList{QString(QChar(0)), "a"};
    }
    void roundTrip() {
        QFETCH(QStringList, items);
        QCOMPARE(fromCommaText(toCommaText(items)), items);
    }

    // The logs' and journals' form: the same quoting in UTF-8, after what
    // the line already holds. Plain ASCII takes a shorter way than the
    // rest; both must give the same bytes as the quoted field encoded.
    void quotedUtf8_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("empty") << "";
        QTest::newRow("plain ASCII") << "/home/u/Photos/IMG_0001.JPG";
        QTest::newRow("quote doubled") << "say \"hi\"";
        QTest::newRow("quote only") << "\"";
        QTest::newRow("accented") << "/home/u/Été/photo.jpg";
        QTest::newRow("japanese") << "/写真/旅行.jpg";
        QTest::newRow("japanese and a quote") << "写\"真";
        QTest::newRow("control and delete stay as they are")
            << QString("a") + QChar(1) + QChar(0x7f);
        // Long enough for the narrowing's vector loop and its tail: a
        // character that is not plain ASCII must be seen in either part.
        const QString longPath = QStringLiteral("/home/user/Pictures/2026/holiday/IMG_0001.JPG");
        QTest::newRow("long plain ASCII") << longPath;
        // Index 7 lies near the start of the path, so the accented letter falls among the first
        // characters that are narrowed.
        QTest::newRow("long, accent in the vector part") << QString(longPath).replace(7, 1, u'é');
        QTest::newRow("long, Japanese last") << longPath + QStringLiteral("写");
        QTest::newRow("long, quote last") << longPath + QLatin1Char('"');
        // Ā is U+0100, the first character that does not fit in one Latin-1 byte.
        QTest::newRow("long, character above U+00FF first") << QStringLiteral("Ā") + longPath;
    }
    void quotedUtf8() {
        QFETCH(QString, item);
        // The line starts with "x,", which must stay in front of the appended field.
        QByteArray line("x,");
        appendQuotedUtf8(line, item);
        // The expected bytes are the quoted field built as a QString and then encoded in UTF-8.
        QCOMPARE(line, "x," + quotedField(item).toUtf8());
    }
};

QTEST_GUILESS_MAIN(TestCommaText)
#include "tst_CommaText.moc"
