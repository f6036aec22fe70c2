#pragma once

// The behaviour settings dialog: how move and copy treat a name that exists
// already in the destination folder, the scale at which JPEG pictures are
// decoded, and the largest gap between two frames of a burst. It shows what
// the program's own settings file holds (not what the main window uses at
// the moment) and, on OK, writes the values there and hands them to the
// main window.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velkar {

class MessageBoxes;

class BehaviourDialog : public QDialog {
    Q_OBJECT
public:
    using HelpOpener = std::function<void(const QString& anchor)>;

    // settingsFile: the program's own settings file (never one named on the
    // command line, which is only read at start-up).
    BehaviourDialog(const QString& settingsFile, std::shared_ptr<MessageBoxes> messages,
                    HelpOpener openHelp, QWidget* parent = nullptr);
    ~BehaviourDialog() override;

    QString settingsFile() const { return m_settingsFile; }

    // The scale OK stores and hands on: the selected index, or 0 when the
    // file held a value outside 0 to 4 and nothing was chosen since.
    int chosenScale() const;
    // The burst gap OK stores and hands on, in milliseconds; 0: off.
    qint64 chosenBurstGapMs() const;

    // Handlers, public so that the main window and tests can drive them.
    void prepareToShow();
    void onOkClicked();
    void onCancelClicked();
    void onHelpClicked();

signals:
    // OK: the main window's SetBehaviour with the values just stored.
    void SetBehaviour(bool asRename, int jpegScale);
    // OK: the burst gap just stored, in milliseconds (0: bursts off).
    void burstGapChosen(qint64 gapMs);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_settingsFile;
    std::shared_ptr<MessageBoxes> m_messages;
    HelpOpener m_openHelp;

    QGroupBox* m_sameNameGroup = nullptr;
    QRadioButton* m_renameOption = nullptr;
    QRadioButton* m_listInExistsOption = nullptr;
    QLabel* m_scaleLabel = nullptr;
    QComboBox* m_scaleBox = nullptr;
    QLabel* m_burstGapLabel = nullptr;
    QDoubleSpinBox* m_burstGapBox = nullptr;
    // The gap the file gave when the dialog opened: OK writes the key only
    // when the user changed it, so a hand-written value (or none) stays.
    qint64 m_shownBurstGapMs = 0;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_helpButton = nullptr;
};

} // namespace velkar
