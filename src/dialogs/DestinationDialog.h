#pragma once

// The destination folder dialog: the user adds, reorders and deletes
// destinations on a private copy of the job's destination list. OK hands
// the copy back and stores them ([Folder] of the settings file, or of the
// destination file beside the job's data file); Cancel throws them away.

#include "core/Destination.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;

namespace velkar {

class FileDialogs;
class JobModel;
class MessageBoxes;
class ProgramPaths;

// The last component of a directory path given without its trailing
// separator. Works character by character from the end, so that a
// double-byte character whose second byte equals the separator stays whole.
// A path without a separator is a name as a whole.
QString lastFolderName(const QString& path);

// A folder path shortened to fit width pixels in the font of fm: the root
// (or drive), "..." in place of the leading directories, and as many of the
// last directories as fit. When even the root does not fit it is dropped as
// well; at worst the result is empty. A path that fits is returned as it is.
QString fitPathToWidth(const QString& path, const QFontMetrics& fm, int width);

// The list the dialog edits. A move or delete with an index out of range does
// nothing.
class DestinationWorkList {
public:
    DestinationWorkList() = default;
    explicit DestinationWorkList(const QList<Destination>& destinations)
        : m_destinations(destinations) {}

    const QList<Destination>& destinations() const { return m_destinations; }
    // The names as the lists show them, and the folders, in order.
    QStringList names() const;
    QStringList folders() const;
    int count() const { return int(m_destinations.size()); }

    void add(const QString& name, const QString& folder);
    // Exchange entries i and i - 1 (i + 1); false when i has no neighbour there.
    bool moveUp(int i);
    bool moveDown(int i);
    bool remove(int i);
    void clear();

private:
    QList<Destination> m_destinations;
};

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
    // The folder the next Add appends: the last one chosen in this run.
    QString chosenFolder() const { return m_chosenFolder; }

    // Handlers, public so that the main window and tests can drive them as
    // the controls do.
    void prepareToShow();
    void onClosed();
    void chooseFolder();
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

private:
    void updateMoveButtons();
    void fillLists();
    void showFolder(QLineEdit* edit, const QString& folder);

    std::shared_ptr<FileDialogs> m_fileDialogs;
    std::shared_ptr<MessageBoxes> m_messages;
    HelpOpener m_openHelp;

    QList<Destination> m_source; // the list the dialog edits, as the job holds it
    QString m_saveTarget;
    DestinationWorkList m_work;
    QString m_chosenFolder; // the folder dialog's last answer, kept across openings

    QTabWidget* m_pages = nullptr;
    QWidget* m_addPage = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLineEdit* m_folderEdit = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QPushButton* m_addButton = nullptr;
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
