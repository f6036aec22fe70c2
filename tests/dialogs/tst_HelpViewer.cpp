/*
 * Tests which help document HelpViewer loads, how it jumps to a topic anchor and back to the top,
 * and how the help file name follows from the program path. Each test gives its viewer a path in a
 * fresh temporary directory, so an absent file selects the built-in qrc document and a written
 * file selects the local one.
 */
#include "core/ProgramPaths.h"
#include "dialogs/HelpViewer.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace velkar;

namespace {

// Every anchor name the shown document defines.
QStringList anchorNames(const QTextDocument* doc) {
    // Anchor names live in character formats, so the walk visits every fragment of every block; a
    // name can appear once for each fragment that carries it.
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            names += it.fragment().charFormat().anchorNames();
    }
    return names;
}

} // namespace

class TestHelpViewer : public QObject {
    Q_OBJECT

private slots:
    void builtInHelpHasTheTopics_data();
    void builtInHelpHasTheTopics();
    void fileBesideTheProgramWins();
    void helpFileIsNamedAfterTheProgram();
};

// Each row pairs a topic anchor with heading text that the test then searches for in the built-in
// document.
void TestHelpViewer::builtInHelpHasTheTopics_data() {
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("heading");
    QTest::newRow("destinations") << "410" << QStringLiteral("送り先ﾌｫﾙﾀﾞ指定");
    QTest::newRow("behaviour") << "420" << QStringLiteral("動作設定");
}

void TestHelpViewer::builtInHelpHasTheTopics() {
    QFETCH(QString, anchor);
    QFETCH(QString, heading);
    QTemporaryDir tmp;
    // The temporary directory is empty, so this path names no file.
    HelpViewer viewer(tmp.filePath("velkar.html")); // not there: the built-in file
    QCOMPARE(viewer.documentUrl().scheme(), QStringLiteral("qrc"));
    viewer.showTopic(anchor);
    QVERIFY(viewer.isVisible());
    // The topic is reached by URL fragment, so the browser's source carries the anchor.
    QCOMPARE(viewer.browser()->source().fragment(), anchor);
    const QTextDocument* doc = viewer.browser()->document();
    const QStringList anchors = anchorNames(doc);
    QVERIFY2(anchors.contains(anchor), qPrintable(anchors.join(',')));
    QVERIFY(anchors.contains("contents"));
    // The topic's heading follows its anchor.
    QVERIFY(!doc->find(heading).isNull());
    QVERIFY(doc->toPlainText().contains(QStringLiteral("目次")));
    // The window was scrolled down to the topic.
    QTRY_VERIFY(viewer.browser()->verticalScrollBar()->value() > 0);

    // Going back to the contents clears the fragment and puts the scroll bar at the top.
    viewer.showContents();
    QCOMPARE(viewer.browser()->source().fragment(), QString());
    QCOMPARE(viewer.browser()->verticalScrollBar()->value(), 0);
    viewer.close();
    QVERIFY(!viewer.isVisible());
}

void TestHelpViewer::fileBesideTheProgramWins() {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("velkar.html");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body><p>LOCAL HELP</p><h2><a name=\"420\"></a>Local 420</h2>"
                   "</body></html>");
    }
    HelpViewer viewer(path);
    QVERIFY(viewer.documentUrl().isLocalFile());
    viewer.showTopic("420");
    // The marker text exists only in the written file, which shows that the local file was loaded.
    QVERIFY(viewer.browser()->toPlainText().contains("LOCAL HELP"));
    QVERIFY(anchorNames(viewer.browser()->document()).contains("420"));
    viewer.close();
}

void TestHelpViewer::helpFileIsNamedAfterTheProgram() {
    QTemporaryDir tmp;
    const ProgramPaths paths(tmp.path(), "velkar");
    // The help file is the program path with ".html" appended, here in the temporary directory
    // under the program name "velkar".
    QCOMPARE(HelpViewer::helpFileFor(paths), paths.programPath() + ".html");
}

QTEST_MAIN(TestHelpViewer)
#include "tst_HelpViewer.moc"
