// The English interface of the real program: chosen with the settings
// file's Language key under the C locale the tests run in, it shows English
// captions, and what it writes is the same as the Japanese program writes.

#include "support_e2e.h"

#include <QFileInfo>
#include <QTest>

using velkar::e2e::crlfLines;
using velkar::e2e::Desktop;
using velkar::e2e::readFile;
using velkar::e2e::waitUntil;

class TestEnglish : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesWhatTheJapaneseProgramSaves_data();
    void savesWhatTheJapaneseProgramSaves();

private:
    std::unique_ptr<Desktop> d;
};

void TestEnglish::init() {
    d = velkar::e2e::startDesktop();
}

void TestEnglish::cleanup() {
    if (QTest::currentTestFailed())
        d->reportFailure(QString::fromLatin1(QTest::currentTestFunction()));
    d.reset();
}

void TestEnglish::savesWhatTheJapaneseProgramSaves_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("saveDialog");
    QTest::newRow("English") << QByteArray("en") << QStringLiteral("^Save Data File$");
    QTest::newRow("Japanese") << QByteArray("ja") << QStringLiteral("^ﾃﾞｰﾀﾌｧｲﾙを保存$");
}

void TestEnglish::savesWhatTheJapaneseProgramSaves() {
    QFETCH(QByteArray, language);
    QFETCH(QString, saveDialog);
    const QString keep = d->makeFolder(QStringLiteral("sorted/keep"));
    d->writeSettings({QStringLiteral("keep")}, {keep},
                     "[Advanced]\r\nLanguage=" + language + "\r\n");
    const QString p1 = d->writeJpeg(QStringLiteral("in/p1.jpg"), Qt::red);
    const QString p2 = d->writeJpeg(QStringLiteral("in/p2.jpg"), Qt::green);

    d->startVelkar({p1, p2});
    const QString window = d->waitForWindow(QStringLiteral("^VELKAR$"));
    QVERIFY2(!window.isEmpty(), qPrintable(d->lastError()));

    // A key that comes while the window gathers the names is refused: the
    // window shows the first picture, p1 in red, once the gather is done.
    const auto isRed = [](const QColor& c) {
        return c.red() > 100 && c.green() < 60 && c.blue() < 60;
    };
    QVERIFY2(d->waitForPixels(window, isRed), qPrintable(d->lastError()));
    // k gives the first picture its destination; the save dialog's caption
    // is in the chosen language.
    QVERIFY2(d->keys(window, {QStringLiteral("k"), QStringLiteral("ctrl+s")}),
             qPrintable(d->lastError()));
    const QString dialog = d->waitForWindow(saveDialog);
    QVERIFY2(!dialog.isEmpty(), qPrintable(d->lastError()));
    const QString saved = d->work(QStringLiteral("job.KVX"));
    QVERIFY2(d->keys(dialog, {QStringLiteral("ctrl+a")}), qPrintable(d->lastError()));
    QVERIFY2(d->type(saved), qPrintable(d->lastError()));
    QVERIFY2(d->keys(dialog, {QStringLiteral("Return")}), qPrintable(d->lastError()));

    // The same bytes in either language.
    const QByteArray expected =
        crlfLines({QStringLiteral("CurrentPosition=1"),
                   velkar::e2e::quoted(p1) + QLatin1Char(',') + velkar::e2e::quoted(keep), p2});
    waitUntil([&] { return readFile(saved) == expected; });
    QCOMPARE(readFile(saved), expected);
    QVERIFY2(!d->waitForWindow(QStringLiteral("^job\\.KVX - VELKAR$")).isEmpty(),
             qPrintable(d->lastError()));
}

QTEST_GUILESS_MAIN(TestEnglish)
#include "tst_english.moc"
