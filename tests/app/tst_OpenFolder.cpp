// File > Open folder: a folder from the folder dialog gathered as a drop of
// it is, with or without its subfolders as the dialog's check box says, and
// the check box as the user last left it.

#include "support_window.h"

#include "core/SubfoldersChoice.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace velkar;
using velkar::test::WindowFixture;

class TestOpenFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gathersTheFolder_data();
    void gathersTheFolder();
    void checkBoxIsRemembered();
    void cancelChangesNothing();
};

void TestOpenFolder::gathersTheFolder_data() {
    QTest::addColumn<bool>("subfolders");
    QTest::addColumn<QByteArray>("advanced");
    QTest::addColumn<QStringList>("files");

    const QStringList top{"IMG_1.jpg", "IMG_2.jpg"};
    const QStringList all{"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg", "IMG_4.jpg"};
    QTest::newRow("without subfolders") << false << QByteArray() << top;
    QTest::newRow("with subfolders") << true << QByteArray() << all;
    // The check box decides, whatever the drop's recursive option says.
    QTest::newRow("without subfolders, recursive option on")
        << false << QByteArray("[Advanced]\r\nRecursiveSearch=1\r\n") << top;
    QTest::newRow("with subfolders, recursive option off")
        << true << QByteArray("[Advanced]\r\nRecursiveSearch=0\r\n") << all;
}

void TestOpenFolder::gathersTheFolder() {
    QFETCH(bool, subfolders);
    QFETCH(QByteArray, advanced);
    QFETCH(QStringList, files);
    WindowFixture f;
    f.settings({}, {}, advanced);
    // A phone's folder: pictures at the top, more in a subfolder, and files
    // that a drop leaves out as well.
    f.write("DCIM/IMG_2.jpg", "x");
    f.write("DCIM/IMG_1.jpg", "x");
    f.write("DCIM/notes.txt", "x");
    f.write("DCIM/Camera/IMG_3.jpg", "x");
    f.write("DCIM/Camera/deeper/IMG_4.jpg", "x");
    MainWindow& w = f.start();
    f.dialogs->setNextFolder(QDir::toNativeSeparators(f.path("DCIM")), subfolders);
    f.action("actionOpenFolder")->trigger();
    QVERIFY(f.waitUntilIdle());
    QStringList names;
    for (const QString& file : w.job().files())
        names << QFileInfo(file).fileName();
    QCOMPARE(names, files);
    QCOMPARE(w.job().currentIndex(), 0);
    QCOMPARE(f.dialogs->folderRequests().size(), 1);
    QVERIFY(!f.dialogs->folderRequests().constFirst().title.isEmpty());
    QVERIFY(f.messages->errors().isEmpty());
}

void TestOpenFolder::checkBoxIsRemembered() {
    WindowFixture f;
    f.settings({"x"}, {"/x/"});
    const QString settings = f.path("velkar.INI");
    f.write("in/a.jpg", "x");
    {
        f.start();
        // Subfolders are taken until the user says otherwise.
        f.dialogs->setNextFolder(f.path("in"), false);
        f.action("actionOpenFolder")->trigger();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.dialogs->folderRequests().at(0).subfolders, true);
        QTRY_VERIFY(!readSubfoldersChoice(settings));
        // The same window opens the dialog as it was left.
        f.dialogs->setNextFolder(f.path("in"), false);
        f.action("actionOpenFolder")->trigger();
        QVERIFY(f.waitUntilIdle());
        QCOMPARE(f.dialogs->folderRequests().at(1).subfolders, false);
        // It opens where the last folder was chosen; the first time, in the
        // user's pictures.
        QCOMPARE(f.dialogs->folderRequests().at(0).folder,
                 QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
        QCOMPARE(f.dialogs->folderRequests().at(1).folder, f.path("in"));
        f.window.reset();
    }
    // So does the next start; the destinations stay as they were.
    f.start();
    f.dialogs->setNextCancel();
    f.action("actionOpenFolder")->trigger();
    QCOMPARE(f.dialogs->folderRequests().at(2).subfolders, false);
    QCOMPARE(f.window->job().destinationNames(), QStringList{"x"});
}

void TestOpenFolder::cancelChangesNothing() {
    WindowFixture f;
    MainWindow& w = f.start();
    f.dialogs->setNextFileNames({f.bmp("a.bmp")});
    f.action("actionSelectFiles")->trigger();
    QVERIFY(f.waitUntilIdle());
    f.action("actionOpenFolder")->trigger(); // nothing scripted: cancelled
    QVERIFY(f.waitUntilIdle());
    QCOMPARE(w.job().fileCount(), 1);
    QVERIFY(f.messages->questions().isEmpty());
}

QTEST_MAIN(TestOpenFolder)
#include "tst_OpenFolder.moc"
