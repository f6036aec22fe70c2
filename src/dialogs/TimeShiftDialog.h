#pragma once

// The correction of a camera's clock: the user gives the right time of the
// picture on screen, or the difference itself (±h:mm:ss), and every picture
// of its camera is corrected by the same amount. The photos' own bytes are
// never changed: the correction lives in the job.

#include <QDateTime>
#include <QDialog>
#include <optional>

class QDateTimeEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velkar {

class TimeShiftDialog : public QDialog {
    Q_OBJECT
public:
    explicit TimeShiftDialog(QWidget* parent = nullptr);

    // The picture's camera as shown ("Canon EOS R6"), the time its camera
    // recorded (without any correction) and the correction in force.
    void setPicture(const QString& camera, const QDateTime& recorded, qint64 shift);

    // The correction the fields give, in seconds; empty while they give
    // none (an offset that does not parse, or one past a year).
    std::optional<qint64> shift() const;

    // The fields, for tests.
    QRadioButton* offsetChoice() const { return m_offset; }
    QDateTimeEdit* rightTimeEdit() const { return m_rightTimeEdit; }
    QLineEdit* offsetEdit() const { return m_offsetEdit; }

private:
    void updateState();

    QDateTime m_recorded;
    QLabel* m_cameraLabel = nullptr;
    QLabel* m_recordedLabel = nullptr;
    QRadioButton* m_rightTime = nullptr;
    QRadioButton* m_offset = nullptr;
    QDateTimeEdit* m_rightTimeEdit = nullptr;
    QLineEdit* m_offsetEdit = nullptr;
    QLabel* m_resultLabel = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace velkar
