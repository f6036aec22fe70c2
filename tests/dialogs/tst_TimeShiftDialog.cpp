// The correction of a camera's clock as the dialog takes it: the right time
// of the picture on screen, or the difference typed as ±h:mm:ss.

#include "dialogs/TimeShiftDialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace velkar;

// Each test sets a picture's recorded time and the correction already in force, then sets one of
// the dialog's two inputs and compares what shift() returns.
class tst_TimeShiftDialog : public QObject {
    Q_OBJECT

private slots:
    void rightTimeGivesTheDifference_data();
    void rightTimeGivesTheDifference();
    void offsetIsTyped();
};

// recorded is the picture's time, shownShift the correction in force in seconds, typed what goes
// into the right-time edit, and shift the correction in seconds expected back.
void tst_TimeShiftDialog::rightTimeGivesTheDifference_data() {
    QTest::addColumn<QDateTime>("recorded");
    QTest::addColumn<qint64>("shownShift");
    QTest::addColumn<QDateTime>("typed");
    QTest::addColumn<qint64>("shift");

    const QDate day(2024, 5, 3);
    // The dialog reads the wall-clock time and ignores the zone: 15:07:09 typed against 14:07:09
    // recorded gives 3600, whatever the machine's own zone.
    QTest::newRow("local time, an hour behind")
        << QDateTime(day, QTime(14, 7, 9), Qt::LocalTime) << qint64(0)
        << QDateTime(day, QTime(15, 7, 9), Qt::UTC) << qint64(3600);
    // From 23:30:00.250 to 00:15:00 the next day is 45 minutes, 2700 seconds; 2699.75 would mean
    // the 250 ms had been counted.
    QTest::newRow("zoned, over midnight, sub-seconds kept out")
        << QDateTime(day, QTime(23, 30, 0, 250), Qt::OffsetFromUTC, 9 * 3600) << qint64(0)
        << QDateTime(day.addDays(1), QTime(0, 15, 0), Qt::UTC) << qint64(2700);
    // The edit starts at 09:59, 10:00 moved by -60. Typing 09:58 gives 09:58 - 10:00 = -120,
    // measured from the recorded time, not -180 added on top.
    QTest::newRow("a correction in force is shown and replaced")
        << QDateTime(day, QTime(10, 0), Qt::LocalTime) << qint64(-60)
        << QDateTime(day, QTime(9, 58), Qt::UTC) << qint64(-120);
}

void tst_TimeShiftDialog::rightTimeGivesTheDifference() {
    QFETCH(QDateTime, recorded);
    QFETCH(qint64, shownShift);
    QFETCH(QDateTime, typed);
    QFETCH(qint64, shift);
    TimeShiftDialog dialog;
    dialog.setPicture(QStringLiteral("Canon EOS R6"), recorded, shownShift);
    // The edit starts at the time in force: no change, no correction added.
    QCOMPARE(dialog.shift(), std::optional<qint64>(shownShift));
    dialog.rightTimeEdit()->setDateTime(typed);
    QCOMPARE(dialog.shift(), std::optional<qint64>(shift));
}

void tst_TimeShiftDialog::offsetIsTyped() {
    TimeShiftDialog dialog;
    dialog.setPicture(QString(), QDateTime(QDate(2024, 5, 3), QTime(8, 0), Qt::LocalTime), 0);
    dialog.offsetChoice()->setChecked(true);
    QVERIFY(!dialog.rightTimeEdit()->isEnabled());
    // The test finds the OK button by the object name "okButton", so that name must stay.
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    QVERIFY(ok);
    // The offset reads as -(1 h + 30 min) = -5400 s.
    dialog.offsetEdit()->setText(QStringLiteral("-1:30"));
    QCOMPARE(dialog.shift(), std::optional<qint64>(-5400));
    QVERIFY(ok->isEnabled());
    // Text that does not parse gives no shift and disables OK.
    dialog.offsetEdit()->setText(QStringLiteral("soon"));
    QCOMPARE(dialog.shift(), std::nullopt);
    QVERIFY(!ok->isEnabled());
}

QTEST_MAIN(tst_TimeShiftDialog)
#include "tst_TimeShiftDialog.moc"
