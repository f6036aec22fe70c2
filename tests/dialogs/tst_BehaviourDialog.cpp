/*
 * Drives BehaviourDialog and AboutDialog as a user would, through child widgets found by object
 * name. BehaviourDialog reads [Setting] from its settings file each time it is shown. On OK it
 * writes AsRename, JPEGScale and BurstGap back, emits SetBehaviour and burstGapChosen, and hides;
 * Cancel writes and emits nothing. Fixture replaces the message boxes and the help opener with
 * recorders, so errors and help topics can be counted without any window appearing.
 */
#include "dialogs/AboutDialog.h"
#include "dialogs/BehaviourDialog.h"
#include "support/FileFixtures.h"
#include "support/PlatformServiceDoubles.h"
#include "util/IniFile.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace velkar;

namespace {

// Members are built in declaration order. The message recorder, topic list and help opener
// therefore exist before the dialog receives them, and the signal spies attach only once the
// dialog is built.
struct Fixture {
    explicit Fixture(const QString& settingsFile) : dialog(settingsFile, messages, help) {}

    std::shared_ptr<RecordingMessageBoxes> messages = std::make_shared<RecordingMessageBoxes>();
    QStringList topics;
    // Records every help topic the dialog asks to open instead of showing help.
    BehaviourDialog::HelpOpener help = [this](const QString& a) { topics << a; };
    BehaviourDialog dialog;
    QSignalSpy behaviour{&dialog, &BehaviourDialog::SetBehaviour};
    QSignalSpy burstGapChosen{&dialog, &BehaviourDialog::burstGapChosen};

    // Stops the whole run with qFatal when a control is missing, so a renamed object fails loudly
    // instead of dereferencing null.
    template <typename T> T* child(const char* name) {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QRadioButton* rename() { return child<QRadioButton>("renameOption"); }
    QRadioButton* logOnly() { return child<QRadioButton>("listInExistsOption"); }
    QComboBox* scale() { return child<QComboBox>("scaleBox"); }
    QDoubleSpinBox* burstGap() { return child<QDoubleSpinBox>("burstGapBox"); }
    void click(const char* b) { QTest::mouseClick(child<QPushButton>(b), Qt::LeftButton); }
};

} // namespace

class TestBehaviourDialog : public QObject {
    Q_OBJECT

private slots:
    void defaultsWithoutSettingsFile();
    void showsWhatTheFileHolds();
    void cancelWritesNothing();
    void okAfterMenuScaleChange();
    void scaleOutsideTheList_data();
    void scaleOutsideTheList();
    void burstGap_data();
    void burstGap();
    void okThatCannotWriteHandsNothingOn();
    void help();
    void aboutBox();
};

// With no file the dialog shows the defaults: the rename option and the fifth scale entry, fit to
// the window. Showing must not create the file. OK then creates it with a [Setting] section and
// emits SetBehaviour once with true and 4.
void TestBehaviourDialog::defaultsWithoutSettingsFile() {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    Fixture f(ini);
    f.dialog.show();
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("動作設定ﾀﾞｲｱﾛｸﾞ"));
    QVERIFY(f.dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    QVERIFY(f.rename()->isChecked());
    QVERIFY(!f.logOnly()->isChecked());
    QCOMPARE(f.scale()->count(), 5);
    // The scale is of every kind of picture, not of JPEG alone.
    QCOMPARE(f.dialog.findChild<QLabel*>(QStringLiteral("scaleLabel"))->text(),
             QStringLiteral("画像ｽｹｰﾙ"));
    // Without a settings file the pictures fit the window.
    QCOMPARE(f.scale()->currentText(), QStringLiteral("ウィンドウに合わせる"));
    QCOMPARE(f.scale()->itemText(4), QStringLiteral("ウィンドウに合わせる"));
    QVERIFY(!QFile::exists(ini)); // opening reads only
    f.click("okButton");
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.behaviour.size(), 1);
    QCOMPARE(f.behaviour.at(0), QVariantList({true, 4}));
    const IniFile written(ini);
    QVERIFY(written.hasSection("Setting"));
    QCOMPARE(written.readString("Setting", "AsRename", "?"), QStringLiteral("1"));
    QCOMPARE(written.readString("Setting", "JPEGScale", "?"), QStringLiteral("4"));
}

void TestBehaviourDialog::showsWhatTheFileHolds() {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    // Lowercase section and keys are still read, and AsRename=0 selects the other option.
    test::makeFile(ini, "[setting]\r\nasrename=0\r\njpegscale=3\r\n");
    Fixture f(ini);
    f.dialog.show();
    QVERIFY(f.logOnly()->isChecked());
    QCOMPARE(f.scale()->currentIndex(), 3);
    QCOMPARE(f.scale()->currentText(), QStringLiteral("1/8 サイズ"));
    f.click("cancelButton");
    // Each opening reads the file again.
    test::makeFile(ini, "[Setting]\r\nAsRename=-1\r\nJPEGScale=1\r\n");
    // The file changed while the dialog was hidden. This second show() must pick up the new
    // values, with -1 counting as true.
    f.dialog.show();
    QVERIFY(f.rename()->isChecked());
    QCOMPARE(f.scale()->currentIndex(), 1);
}

void TestBehaviourDialog::cancelWritesNothing() {
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    const QByteArray before = "[Setting]\r\nAsRename=1\r\nJPEGScale=0\r\n";
    test::makeFile(ini, before);
    Fixture f(ini);
    // exec() blocks in its own event loop. The zero-delay timer runs inside that loop to change
    // the controls and press Cancel, which ends exec with Rejected.
    QTimer::singleShot(0, &f.dialog, [&] {
        f.logOnly()->setChecked(true);
        f.scale()->setCurrentIndex(2);
        f.click("cancelButton");
    });
    QCOMPARE(f.dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(test::contentOf(ini), before);
    QVERIFY(f.behaviour.isEmpty());
}

void TestBehaviourDialog::okAfterMenuScaleChange() {
    // The main window runs at scale 3 from its menu; the file still holds 1.
    // The dialog shows the file's value and OK stores and hands on its own.
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    test::makeFile(ini,
                   "[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n\r\n[Setting]\r\nAsRename=1\r\n"
                   "JPEGScale=1\r\n\r\n[Advanced]\r\nAutoSave=1\r\n");
    Fixture f(ini);
    f.dialog.show();
    QCOMPARE(f.scale()->currentIndex(), 1);
    f.logOnly()->setChecked(true);
    f.scale()->setCurrentIndex(2);
    f.click("okButton");
    QCOMPARE(f.behaviour.size(), 1);
    QCOMPARE(f.behaviour.at(0), QVariantList({false, 2}));
    // OK rewrites only the two values in place. The [Folder] and [Advanced] sections and the blank
    // lines between sections stay as they were.
    QCOMPARE(
        test::contentOf(ini),
        QByteArray("[Folder]\r\nSendName=A\r\nSendFolder=/a/\r\n\r\n[Setting]\r\nAsRename=0\r\n"
                   "JPEGScale=2\r\n\r\n[Advanced]\r\nAutoSave=1\r\n"));
}

// Stored integers outside the five entries, 0 to 4, select nothing, shown as index -1, and OK then
// stores and hands on 0. loadSettings keeps the low 8 bits, but here 257 is simply out of range.
// Text that is no number gives the default, 4.
void TestBehaviourDialog::scaleOutsideTheList_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("okStores");
    QTest::newRow("7") << "7" << -1 << 0;
    QTest::newRow("-1") << "-1" << -1 << 0;
    QTest::newRow("257") << "257" << -1 << 0;
    QTest::newRow("not a number: the default, fit") << "two" << 4 << 4;
    QTest::newRow("in range") << "3" << 3 << 3;
    QTest::newRow("fit to the window") << "4" << 4 << 4;
    QTest::newRow("5") << "5" << -1 << 0;
}

void TestBehaviourDialog::scaleOutsideTheList() {
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QFETCH(int, okStores);
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    test::makeFile(ini, "[Setting]\r\nJPEGScale=" + stored.toLatin1() + "\r\n");
    Fixture f(ini);
    f.dialog.show();
    QCOMPARE(f.scale()->currentIndex(), shown);
    f.click("okButton");
    QCOMPARE(f.behaviour.size(), 1);
    QCOMPARE(f.behaviour.at(0).at(1).toInt(), okStores);
    QCOMPARE(IniFile(ini).readInteger("Setting", "JPEGScale", -99), okStores);
}

void TestBehaviourDialog::burstGap_data() {
    QTest::addColumn<QByteArray>("stored"); // the key's value; none when null
    QTest::addColumn<QString>("shown");     // the field's text
    QTest::addColumn<double>("chosen");     // what the user sets; -1: untouched
    QTest::addColumn<qint64>("handedOn");
    QTest::addColumn<QString>("written"); // the key after OK; "-" for none
    QTest::newRow("no key: 2 seconds, and the file stays without one")
        << QByteArray() << "2.0 秒" << -1.0 << qint64(2000) << "-";
    QTest::newRow("tenths shown and kept as written")
        << QByteArray("0.25") << "0.3 秒" << -1.0 << qint64(300) << "0.25";
    QTest::newRow("a changed gap is written")
        << QByteArray("2") << "2.0 秒" << 1.5 << qint64(1500) << "1.5";
    QTest::newRow("0: bursts off, said in words")
        << QByteArray("0") << "連写を調べない" << -1.0 << qint64(0) << "0";
    QTest::newRow("turned off") << QByteArray() << "2.0 秒" << 0.0 << qint64(0) << "0";
    QTest::newRow("a spoilt value shows the default and stays until changed")
        << QByteArray("two") << "2.0 秒" << -1.0 << qint64(2000) << "two";
    QTest::newRow("a spoilt value changed")
        << QByteArray("two") << "2.0 秒" << 4.0 << qint64(4000) << "4";
}

void TestBehaviourDialog::burstGap() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(double, chosen);
    QFETCH(qint64, handedOn);
    QFETCH(QString, written);
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("velkar.INI");
    test::makeFile(ini, "[Setting]\r\nAsRename=1\r\n" +
                            (stored.isNull() ? QByteArray() : "BurstGap=" + stored + "\r\n"));
    Fixture f(ini);
    // The C locale fixes the decimal point in the field's text, whatever the machine's locale is.
    f.burstGap()->setLocale(QLocale::c());
    f.dialog.show();
    QCOMPARE(f.burstGap()->text(), shown);
    if (chosen >= 0)
        f.burstGap()->setValue(chosen);
    f.click("okButton");
    QCOMPARE(f.burstGapChosen.size(), 1);
    QCOMPARE(f.burstGapChosen.at(0).at(0).toLongLong(), handedOn);
    QCOMPARE(f.behaviour.size(), 1);
    QCOMPARE(IniFile(ini).readString("Setting", "BurstGap", "-"), written);
}

// The settings path lies in folders that do not exist, so the write fails. OK must then report one
// error, emit neither signal and leave the dialog open for Cancel to close.
void TestBehaviourDialog::okThatCannotWriteHandsNothingOn() {
    QTemporaryDir tmp;
    Fixture f(tmp.filePath("no/such/folder/velkar.INI"));
    f.dialog.show();
    f.click("okButton");
    QCOMPARE(f.messages->errors().size(), 1);
    QVERIFY(f.behaviour.isEmpty());
    QVERIFY(f.burstGapChosen.isEmpty());
    QVERIFY(f.dialog.isVisible());
    f.click("cancelButton");
    QVERIFY(!f.dialog.isVisible());
}

void TestBehaviourDialog::help() {
    QTemporaryDir tmp;
    Fixture f(tmp.filePath("velkar.INI"));
    f.dialog.show();
    f.click("helpButton");
    // The help button asks for one fixed topic and leaves the dialog open. Every control named
    // below must carry What's This text.
    QCOMPARE(f.topics, QStringList{"420"});
    QVERIFY(f.dialog.isVisible());
    for (const char* name : {"renameOption", "listInExistsOption", "scaleBox", "burstGapBox",
                             "okButton", "cancelButton", "helpButton"})
        QVERIFY2(!f.child<QWidget>(name)->whatsThis().isEmpty(), name);
}

void TestBehaviourDialog::aboutBox() {
    AboutDialog about;
    QCOMPARE(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QStringList shown;
    // As in cancelWritesNothing, the timer runs inside exec, here to read the labels and press OK,
    // which returns Accepted.
    QTimer::singleShot(0, &about, [&] {
        for (const QLabel* l : about.findChildren<QLabel*>())
            shown << l->text();
        QTest::mouseClick(about.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    const QString all = shown.join(' ');
    // The joined label texts must include the program name and the VELKAR_VERSION string.
    QVERIFY2(all.contains("VELKAR") && all.contains(QStringLiteral(VELKAR_VERSION)),
             qPrintable(all));
}

// QTEST_MAIN here, unlike the GUI-less main of the core tests, gives the widgets the application
// object they need.
QTEST_MAIN(TestBehaviourDialog)
#include "tst_BehaviourDialog.moc"
