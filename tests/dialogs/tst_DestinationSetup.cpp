// Setting destinations up in the destination dialog: the folder field that
// takes typed and pasted paths, where the folder dialog starts, the folder
// made after the destination's name, the table of what was added, and the
// keys chosen there, through OK into the stored file and back.

#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "core/SettingsFile.h"
#include "dialogs/DestinationDialog.h"
#include "dialogs/DestinationTableModel.h"
#include "support/PlatformServiceDoubles.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velkar;

namespace {

QString Sep() {
    return QString(QDir::separator());
}

struct Fixture {
    std::shared_ptr<ScriptedFileDialogs> files = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    DestinationDialog dialog{files, messages, [](const QString&) {}};

    template <typename T> T* child(const char* name) {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit* name() { return child<QLineEdit>("nameEdit"); }
    QLineEdit* folder() { return child<QLineEdit>("folderEdit"); }
    QComboBox* keyChoice() { return child<QComboBox>("keyChoice"); }
    QTableView* table() { return child<QTableView>("destinationTable"); }
    void click(const char* b) { QTest::mouseClick(child<QPushButton>(b), Qt::LeftButton); }

    void open(const QList<Destination>& list = {}) {
        dialog.setSourceList(list);
        dialog.setSaveTarget(QString());
        dialog.show();
    }
    // Adds name with the folder typed into the field, and the key picked in
    // the key choice when one is given.
    void add(const QString& n, const QString& f, QChar key = QChar()) {
        name()->setText(n);
        folder()->setText(f);
        if (!key.isNull()) {
            const int k = keyChoice()->findData(QString(key));
            keyChoice()->setCurrentIndex(k);
            emit keyChoice()->activated(k);
        }
        click("addButton");
    }
    // "F flowers /fl/" for each row of the table, as it shows them.
    QStringList rows() {
        QStringList out;
        QAbstractItemModel* m = table()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            out << cells.join(u' ');
        }
        return out;
    }
};

} // namespace

class TestDestinationSetup : public QObject {
    Q_OBJECT

private slots:
    void folderFieldTakesTypedPaths_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString s = Sep();
        QTest::newRow("plain path") << "/pics/sea"
                                    << "/pics/sea/";
        QTest::newRow("trailing separator kept once") << "/pics/sea/"
                                                      << "/pics/sea/";
        QTest::newRow("blanks around") << "  /pics/sea  "
                                       << "/pics/sea/";
        QTest::newRow("quoted") << "\"/pics/my sea\""
                                << "/pics/my sea/";
        QTest::newRow("file URL from a file manager") << "file:///pics/my%20sea"
                                                      << "/pics/my sea/";
        QTest::newRow("home") << "~/Pictures" << QDir::homePath() + "/Pictures/";
        QTest::newRow("cleaned") << "/pics//a/../sea"
                                 << "/pics/sea/";
        QTest::newRow("Japanese") << QStringLiteral("/写真/海") << QStringLiteral("/写真/海/");
    }
    void folderFieldTakesTypedPaths() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f;
        f.open();
        QVERIFY(!f.folder()->isReadOnly());
        f.name()->setText("sea");
        // Typed key by key, as a user does; what a keyboard has no key for
        // comes as an input method commits it.
        f.folder()->setFocus();
        bool ascii = true;
        for (QChar c : typed)
            ascii = ascii && c.unicode() < 128;
        if (ascii) {
            QTest::keyClicks(f.folder(), typed);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(f.folder(), &commit);
        }
        QCOMPARE(f.folder()->text(), typed);
        f.click("addButton");
        QCOMPARE(f.dialog.workList().folders(), QStringList{QDir::toNativeSeparators(stored)});
        QVERIFY(f.messages->errors().isEmpty());
        QCOMPARE(f.folder()->text(), QString());
    }

    void folderFieldTakesAPaste() {
        Fixture f;
        f.open();
        QApplication::clipboard()->setText(QStringLiteral("/pasted/folder"));
        f.folder()->setFocus();
        QTest::keyClick(f.folder(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.folder()->text(), QStringLiteral("/pasted/folder"));
        f.name()->setText("p");
        f.click("addButton");
        QCOMPARE(f.dialog.workList().folders(), QStringList{"/pasted/folder/"});
    }

    void relativeFolderIsRefused() {
        Fixture f;
        f.open();
        f.add("x", "photos/x");
        QCOMPARE(f.dialog.workList().count(), 0);
        QCOMPARE(f.messages->errors().size(), 1);
        QVERIFY(f.messages->errors().first().contains("photos/x"));
        // Kept for correcting.
        QCOMPARE(f.folder()->text(), QStringLiteral("photos/x"));
    }

    void folderDialogStart() {
        Fixture f;
        f.open();
        // Nothing chosen yet: the user's Pictures folder, never the program's
        // working folder.
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QVERIFY(!pictures.isEmpty());
        QTRY_COMPARE(f.dialog.folderDialogStart(), pictures);
        f.files->setNextCancel();
        f.click("chooseFolderButton");
        QCOMPARE(f.files->lastRequest().directory, pictures);
        QVERIFY(f.files->lastRequest().directory != QDir::currentPath());
        // A folder typed into the field: there.
        f.folder()->setText("/typed/here");
        f.files->setNextFileName("/chosen/one");
        f.click("chooseFolderButton");
        QCOMPARE(f.files->lastRequest().directory, QStringLiteral("/typed/here/"));
        QCOMPARE(f.folder()->text(), QStringLiteral("/chosen/one/"));
        QCOMPARE(f.name()->text(), QStringLiteral("one"));
        // Then the last one chosen, also at the next opening.
        f.click("addButton");
        f.click("cancelButton");
        f.open();
        f.files->setNextCancel();
        f.click("chooseFolderButton");
        QCOMPARE(f.files->lastRequest().directory, QStringLiteral("/chosen/one/"));
    }

    void newFolderNamedAfterTheDestination() {
        QTemporaryDir tmp;
        Fixture f;
        f.open();
        QSignalSpy made(&f.dialog, &DestinationDialog::folderMade);
        f.name()->setText(QStringLiteral("海"));
        f.folder()->setText(tmp.path());
        f.click("makeFolderButton");
        QTRY_COMPARE(made.size(), 1);
        const QString folder = QDir::toNativeSeparators(tmp.filePath(QStringLiteral("海"))) + Sep();
        QCOMPARE(made.at(0).at(0).toString(), folder);
        QVERIFY(made.at(0).at(1).toBool());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(f.folder()->text(), folder);
        QVERIFY(f.messages->errors().isEmpty());
        // Made once more: it is there already, and that is as good.
        f.click("makeFolderButton");
        QTRY_COMPARE(made.size(), 2);
        QVERIFY(made.at(1).at(1).toBool());
        f.click("addButton");
        QCOMPARE(f.dialog.workList().folders(), QStringList{folder});
    }

    void newFolderErrorsAreShown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("inside"); // relative to a temporary folder
        QTest::addColumn<bool>("worker");    // the error comes from the disk
        QTest::newRow("no name") << ""
                                 << "." << false;
        QTest::newRow("separator in the name") << "a/b"
                                               << "." << false;
        QTest::newRow("a file in the way") << "taken"
                                           << "." << true;
        QTest::newRow("parent missing") << "x"
                                        << "missing" << true;
    }
    void newFolderErrorsAreShown() {
        QFETCH(QString, name);
        QFETCH(QString, inside);
        QFETCH(bool, worker);
        QTemporaryDir tmp;
        {
            QFile file(tmp.filePath("taken"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        Fixture f;
        f.open();
        QSignalSpy made(&f.dialog, &DestinationDialog::folderMade);
        f.name()->setText(name);
        f.folder()->setText(QDir::cleanPath(tmp.filePath(inside)));
        f.click("makeFolderButton");
        if (worker) {
            QTRY_COMPARE(made.size(), 1);
            QVERIFY(!made.at(0).at(1).toBool());
        }
        QCOMPARE(f.messages->errors().size(), 1);
        if (worker)
            QVERIFY2(f.messages->errors().first().contains(name),
                     qPrintable(f.messages->errors().first()));
        QVERIFY(f.child<QPushButton>("makeFolderButton")->isEnabled());
        QCOMPARE(f.folder()->text(), QDir::cleanPath(tmp.filePath(inside)));
    }

    // What was added shows in the table at once, with its key and folder.
    void tableShowsWhatIsAdded() {
        Fixture f;
        f.open({Destination{"sea", "/sea/", u's'}});
        QCOMPARE(f.rows(), QStringList{"S sea /sea/"});
        QVERIFY(f.table()->isVisible());
        f.add("flowers", "/fl");
        QCOMPARE(f.rows(), (QStringList{"S sea /sea/", "F flowers /fl/"}));
        f.add("forest", "/fo");
        QCOMPARE(f.rows(), (QStringList{"S sea /sea/", "F flowers /fl/", "O forest /fo/"}));
        // The key proposed for the next name, and who holds which letter.
        f.name()->setText("fjord");
        QCOMPARE(f.keyChoice()->currentData().toString(), QStringLiteral("j"));
        QCOMPARE(f.keyChoice()->itemText(f.keyChoice()->findData(QStringLiteral("f"))),
                 QStringLiteral("F (flowers)"));
    }

    void keysChosenInTheDialog() {
        Fixture f;
        f.open();
        f.add("flowers", "/fl");
        // Chosen when added: forest takes f, flowers gets its next letter.
        f.add("forest", "/fo", u'f');
        QCOMPARE(f.rows(), (QStringList{"L flowers /fl/", "F forest /fo/"}));
        // Typed into the table: flowers and forest change places.
        QAbstractItemModel* m = f.table()->model();
        f.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
        const QModelIndex flowersKey = m->index(0, DestinationTableModel::KeyColumn);
        f.table()->setFocus();
        f.table()->setCurrentIndex(flowersKey);
        QTest::keyClick(f.table(), Qt::Key_F);
        auto* editor = f.table()->findChild<QLineEdit*>("keyEditor");
        QVERIFY(editor);
        // The view commits the edit once the key has been handled.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(f.rows(), (QStringList{"F flowers /fl/", "L forest /fo/"}));
        // Digits stay with the number palette; an empty key takes it away.
        QVERIFY(!m->setData(flowersKey, QStringLiteral("3")));
        QVERIFY(m->setData(m->index(1, DestinationTableModel::KeyColumn), QString()));
        QCOMPARE(f.rows(), (QStringList{"F flowers /fl/", " forest /fo/"}));
    }

    // Keys chosen in the dialog are written by OK and read back with the
    // destinations, as the next start reads the settings file.
    void chosenKeysSurviveOkAndReopening() {
        QTemporaryDir tmp;
        const ProgramPaths paths(tmp.path(), "velkar");
        JobModel job;
        Fixture f;
        QTimer::singleShot(0, &f.dialog, [&] {
            f.add("flowers", "/fl");
            f.add("forest", "/fo", u'f');
            f.add(QStringLiteral("花"), "/ha");
            f.click("okButton");
        });
        QVERIFY(editDestinations(f.dialog, job, paths));
        const QList<Destination> expected{Destination{"flowers", "/fl/", u'l'},
                                          Destination{"forest", "/fo/", u'f'},
                                          Destination{QStringLiteral("花"), "/ha/", u'a'}};
        QCOMPARE(job.destinations().mid(1, 3), expected);
        JobModel reopened;
        loadSettings(reopened, paths.settingsFile());
        QCOMPARE(reopened.destinations().mid(1, 3), expected);
        // The dialog opens on them again.
        QTimer::singleShot(0, &f.dialog, [&] {
            QCOMPARE(f.rows(),
                     (QStringList{"L flowers /fl/", "F forest /fo/", QStringLiteral("A 花 /ha/")}));
            f.click("cancelButton");
        });
        QVERIFY(!editDestinations(f.dialog, reopened, paths));
    }
};

QTEST_MAIN(TestDestinationSetup)
#include "tst_DestinationSetup.moc"
