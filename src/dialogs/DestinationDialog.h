#pragma once

// The destination folder dialog: the user adds, reorders and deletes
// destinations on a private copy of the job's destination list, and chooses
// each one's key. OK hands the copy back and stores them ([Folder] and
// [DestinationKeys] of the settings file, or of the destination file beside
// the job's data file); Cancel throws them away.
//
// The add page takes a folder typed or pasted into its field (completed from
// the folders on disk, listed by the completer's own thread), chosen in the
// folder dialog, or made there and then, named after the destination; the
// table below shows every destination with its key and folder as it is
// added, and a key is changed by typing a letter into its cell.

#include "core/Destination.h"
#include "dialogs/DestinationFolderText.h"
#include "dialogs/DestinationWorkList.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace velkar {

class DestinationTableModel;
class FileDialogs;
class JobModel;
class MessageBoxes;
class ProgramPaths;

class DestinationDialog : public QDialog {
    Q_OBJECT
public:
    using HelpOpener = std::function<void(const QString& anchor)>;

    DestinationDialog(std::shared_ptr<FileDialogs> fileDialogs,
                      std::shared_ptr<MessageBoxes> messages, HelpOpener openHelp,
                      QWidget* parent = nullptr);
    ~DestinationDialog() override;

    // Hand-over from the main window: its destinations (without the cancel
    // entry) and the file OK writes them to. Call before showing the dialog;
    // prepareToShow copies the list into the work list.
    void setSourceList(const QList<Destination>& destinations) { m_source = destinations; }
    void setSaveTarget(const QString& iniPath) { m_saveTarget = iniPath; }

    // After OK: the edited list. Before the first OK: the source list.
    const QList<Destination>& result() const { return m_source; }

    // Shows the dialog modally on destinations; on OK they are replaced by
    // the edited list (already written to saveTarget) and the result is
    // true. On cancel they stay as they were.
    bool edit(QList<Destination>& destinations, const QString& saveTarget);

    // The work list while the dialog is open (empty when it is closed).
    const DestinationWorkList& workList() const { return m_work; }
    // The folder the next Add appends when the folder field is empty: the
    // last one chosen or added.
    QString chosenFolder() const { return m_chosenFolder; }
    // Where the folder dialog starts: the folder in the field, else the last
    // one chosen, else the user's Pictures folder (the home folder until a
    // worker has read which that is).
    QString folderDialogStart() const;

    // Handlers, public so that the main window and tests can drive them as
    // the controls do.
    void prepareToShow();
    void onClosed();
    void chooseFolder();
    // Makes a folder named after the destination inside the folder the
    // dialog would start in, on a worker; when it is made (or was there), the
    // folder field names it. Errors are reported in a message box.
    void makeFolder();
    void addDestination();
    void onPageChanged();
    void onOrderListClicked();
    void onOrderListKeyReleased();
    void moveSelectedUp();
    void moveSelectedDown();
    void onDeleteChoiceChanged();
    void deleteSelected();
    void onOkClicked();
    void onCancelClicked();
    void onHelpClicked();

    // Width in pixels available for text inside a read-only folder edit.
    static int textWidthOf(const QLineEdit* edit);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

signals:
    // A folder asked for with makeFolder was made, or could not be (for
    // tests and anyone who waits on the worker).
    void folderMade(const QString& folder, bool ok);

private:
    void updateMoveButtons();
    void fillLists();
    void showFolder(QLineEdit* edit, const QString& folder);
    void setChosenFolder(const QString& folder);
    // The key proposed for the destination being added, and the key
    // choice's captions ("F (flowers)" for a key that is held).
    void proposeKey();
    void fillKeyChoice();
    QChar chosenKey() const;

    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<MessageBoxes> m_messages;
    HelpOpener m_openHelp;

    QList<Destination> m_source; // the list the dialog edits, as the job holds it
    QString m_saveTarget;
    DestinationWorkList m_work;
    QString m_chosenFolder;         // the folder dialog's last answer, kept across openings
    QString m_picturesFolder;       // the user's Pictures folder, once a worker has read it
    bool m_keyChosenByUser = false; // the key choice was set by hand since the last add
    int m_makeFolderRequest = 0;    // the newest folder being made; older answers are dropped
    DestinationTableModel* m_model = nullptr;

    QTabWidget* m_pages = nullptr;
    QWidget* m_addPage = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QPushButton* m_makeFolderButton = nullptr;
    QLabel* m_keyLabel = nullptr;
    QComboBox* m_keyChoice = nullptr;
    QPushButton* m_addButton = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_orderPage = nullptr;
    QListWidget* m_orderList = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QWidget* m_deletePage = nullptr;
    QLabel* m_deleteNameLabel = nullptr;
    QComboBox* m_deleteChoice = nullptr;
    QLabel* m_deleteFolderLabel = nullptr;
    QLineEdit* m_deleteFolderEdit = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_helpButton = nullptr;
};

// The main window's destination command around the dialog: hands the job's
// destinations (without the cancel entry) to the dialog, and on OK puts the
// edited list back into the job (cancel entry in front). The file written on
// OK is the job's destination file, or the program's settings file when the
// job has no data file. Returns true on OK.
bool editDestinations(DestinationDialog& dialog, JobModel& job, const ProgramPaths& paths);

} // namespace velkar
