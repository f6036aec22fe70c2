/*
 * Lets the user correct a camera's clock either by typing the right time of the picture or by
 * typing an offset, and turns either into seconds. setPicture loads the recorded time and the
 * correction in force; updateState runs on each change of choice or field, enables the edit
 * belonging to the checked choice, recomputes shift() and enables OK only when it yields a value.
 * Times are handled as zone-less values marked UTC, so their difference is plain arithmetic.
 */
#include "dialogs/TimeShiftDialog.h"

#include "core/TimeShift.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velkar {

namespace {

// Shared by the recorded label and the edit, to the second.
const QString DateTimeFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");

// The time as the camera's clock showed it, without its zone: the edit
// shows and takes wall-clock times, and the correction is the difference
// between two of them, whatever zone (or none) the camera recorded.
QDateTime wallClock(const QDateTime& time) {
    // For example 10:00 recorded with a zone nine hours ahead becomes 10:00 UTC, so no zone
    // conversion enters secsTo.
    return QDateTime(time.date(), time.time(), Qt::UTC);
}

} // namespace

TimeShiftDialog::TimeShiftDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("撮影時刻の補正"));
    m_cameraLabel = new QLabel;
    m_cameraLabel->setObjectName(QStringLiteral("cameraLabel"));
    m_recordedLabel = new QLabel;
    m_recordedLabel->setObjectName(QStringLiteral("recordedLabel"));
    m_rightTime = new QRadioButton(tr("この写真の正しい時刻(&T):"));
    m_rightTime->setObjectName(QStringLiteral("rightTimeChoice"));
    m_offset = new QRadioButton(tr("ずらす時間 ±h:mm:ss(&O):"));
    m_offset->setObjectName(QStringLiteral("offsetChoice"));
    m_rightTimeEdit = new QDateTimeEdit;
    m_rightTimeEdit->setObjectName(QStringLiteral("rightTimeEdit"));
    m_rightTimeEdit->setDisplayFormat(DateTimeFormat);
    // Matches wallClock, so shift() compares two UTC values.
    m_rightTimeEdit->setTimeSpec(Qt::UTC);
    m_offsetEdit = new QLineEdit;
    m_offsetEdit->setObjectName(QStringLiteral("offsetEdit"));
    m_offsetEdit->setPlaceholderText(QStringLiteral("+1:00:00"));
    m_resultLabel = new QLabel;
    m_resultLabel->setObjectName(QStringLiteral("resultLabel"));

    auto* form = new QFormLayout;
    form->addRow(tr("カメラ:"), m_cameraLabel);
    form->addRow(tr("記録された時刻:"), m_recordedLabel);
    auto* choices = new QGridLayout;
    choices->addWidget(m_rightTime, 0, 0);
    choices->addWidget(m_rightTimeEdit, 0, 1);
    choices->addWidget(m_offset, 1, 0);
    choices->addWidget(m_offsetEdit, 1, 1);
    auto* note = new QLabel(
        tr("このカメラのすべての写真の時刻を同じだけずらします。写真のファイルは変更しません。"));
    note->setWordWrap(true);
    // The program's own captions, as every dialog of it has, in the
    // window's language.
    m_buttons = new QDialogButtonBox;
    m_okButton = m_buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_buttons->addButton(tr("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(choices);
    layout->addWidget(m_resultLabel);
    layout->addWidget(note);
    layout->addWidget(m_buttons);

    // Checked before the connections below, so it triggers nothing; the explicit call that follows
    // sets the first state, with OK disabled as no time is recorded yet.
    m_rightTime->setChecked(true);
    connect(m_rightTime, &QRadioButton::toggled, this, &TimeShiftDialog::updateState);
    connect(m_rightTimeEdit, &QDateTimeEdit::dateTimeChanged, this, &TimeShiftDialog::updateState);
    connect(m_offsetEdit, &QLineEdit::textChanged, this, &TimeShiftDialog::updateState);
    updateState();
}

void TimeShiftDialog::setPicture(const QString& camera, const QDateTime& recorded, qint64 shift) {
    m_recorded = recorded;
    m_cameraLabel->setText(camera.isEmpty() ? tr("(記録なし)") : camera);
    m_recordedLabel->setText(recorded.toString(DateTimeFormat));
    // The edit starts at the corrected time: recorded 12:00:00 with a shift of 3600 shows
    // 13:00:00.
    m_rightTimeEdit->setDateTime(wallClock(recorded).addSecs(shift));
    m_offsetEdit->setText(timeShiftText(shift));
    // Resets a choice of offset left from an earlier picture.
    m_rightTime->setChecked(true);
    m_rightTimeEdit->setFocus();
    // The setters above may already have run updateState through their signals; this call covers
    // fields whose value did not change.
    updateState();
}

std::optional<qint64> TimeShiftDialog::shift() const {
    // parseTimeShift's result is passed on unchanged, empty when the text does not parse.
    if (m_offset->isChecked())
        return parseTimeShift(m_offsetEdit->text());
    // Before setPicture there is no recorded time to measure from.
    if (!m_recorded.isValid())
        return std::nullopt;
    // Whole seconds: the sub-seconds of a burst stay as recorded.
    const QDateTime recorded = wallClock(m_recorded.addMSecs(-m_recorded.time().msec()));
    const qint64 seconds = recorded.secsTo(m_rightTimeEdit->dateTime());
    // The same bound, MaxTimeShift, applies both ways.
    if (seconds < -MaxTimeShift || seconds > MaxTimeShift)
        return std::nullopt;
    return seconds;
}

void TimeShiftDialog::updateState() {
    m_rightTimeEdit->setEnabled(m_rightTime->isChecked());
    m_offsetEdit->setEnabled(m_offset->isChecked());
    const std::optional<qint64> seconds = shift();
    // OK can be pressed only when shift() has a value.
    m_okButton->setEnabled(seconds.has_value());
    m_resultLabel->setText(seconds ? tr("補正: %1").arg(timeShiftText(*seconds))
                                   : tr("補正: 時刻の形が正しくありません (例: +1:00:00)"));
}

} // namespace velkar
