#pragma once

// The behaviour settings dialog: how move and copy treat a name that exists
// already in the destination folder, and the scale at which JPEG pictures
// are decoded. It shows what the program's own settings file holds (not what
// the main window uses at the moment) and, on OK, writes both values there
// and hands them to the main window.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velkar {

class MessageBoxes;

class TFSetting : public QDialog {
    Q_OBJECT
public:
    using HelpOpener = std::function<void(const QString& anchor)>;

    // settingsFile: the program's own settings file (never one named on the
    // command line, which is only read at start-up).
    TFSetting(const QString& settingsFile, std::shared_ptr<MessageBoxes> messages,
              HelpOpener openHelp, QWidget* parent = nullptr);
    ~TFSetting() override;

    QString settingsFile() const { return m_settingsFile; }

    // The scale OK stores and hands on: the selected index, or 0 when the
    // file held a value outside 0 to 3 and nothing was chosen since.
    int chosenScale() const;

    // Handlers, public so that the main window and tests can drive them.
    void FormShow();
    void BOKClick();
    void BCancelClick();
    void BHelpClick();

signals:
    // OK: the main window's SetBehaviour with the values just stored.
    void SetBehaviour(bool asRename, int jpegScale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_settingsFile;
    std::shared_ptr<MessageBoxes> m_messages;
    HelpOpener m_openHelp;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RBChangeFileName = nullptr;
    QRadioButton* RBAddExistFile = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* CBJpegScale = nullptr;
    QPushButton* BOK = nullptr;
    QPushButton* BCancel = nullptr;
    QPushButton* BHelp = nullptr;
};

} // namespace velkar
