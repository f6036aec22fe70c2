/*
 * Lets the user edit a list of destination names and their folders on three tabbed pages: add,
 * change order and delete. Execute copies the caller's two lists in, and each non-spontaneous show
 * rebuilds a DestinationWorkList from them; every page edits only that working copy, and FillLists
 * rebuilds the combo box and list box from it whenever the page changes. OK writes the working
 * lists to the save target, if there is one, and only then copies them back for Execute to hand to
 * the caller. Cancel, or a failed write followed by cancel, leaves the caller's lists untouched,
 * and done empties the working copy on every close. EditDestinations connects this flow to a
 * JobModel.
 */
#include "dialogs/SENDFOLD.h"

#include "components/Services.h"
#include "core/DestinationFile.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "util/Errors.h"

#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velkar {

namespace {

// The fixed width of both folder edits. ShowFolder shortens a folder to fit the text area inside
// this width, as measured by TextWidthOf.
constexpr int FolderEditWidth = 233;
const QString Ellipsis = QStringLiteral("...");

// The native separator used to split and join paths here. BFolderSelClick converts dialog answers
// to native separators, so the two agree.
QChar Separator() {
    return QDir::separator();
}

// The list box of the order page tells the dialog about a mouse press once
// the press has moved the selection, and about each key release.
class SendNameListBox : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onMouseDown;
    std::function<void()> onKeyUp;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        QListWidget::mousePressEvent(event);
        if (onMouseDown)
            onMouseDown();
    }
    // Arrow keys move the current row on press, so the move buttons are brought up to date on
    // release, once the row has changed.
    void keyReleaseEvent(QKeyEvent* event) override {
        QListWidget::keyReleaseEvent(event);
        if (onKeyUp)
            onKeyUp();
    }
};

// The root part of a path: a drive ("C:\"), a network share prefix or the
// file system root; empty for a relative path.
QString RootPart(const QString& path) {
    // With a backslash separator, "C:\Work\" gives "C:\" and "\\host\share\" gives only the two
    // separators, so FitPathToWidth treats host and share as leading directories it may drop. The
    // two-separator test must come before the one-separator test, or a share prefix would yield a
    // single separator.
    const QChar sep = Separator();
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':') && path.at(2) == sep)
        return path.left(3);
    if (path.startsWith(QString(2, sep)))
        return QString(2, sep);
    if (path.startsWith(sep))
        return QString(sep);
    return QString();
}

} // namespace

// Takes pieces off the end of the path with MbCutLastChar in code page cp. Only a one-byte piece
// equal to separator ends the name, so a longer piece that contains that byte does not. For
// example, "C:\a\bc" gives "bc" and a path with no separator comes back whole. A trailing
// separator gives an empty name, which is why BFolderSelClick chops it off first.
QByteArray LastDirName(const QByteArray& path, char separator, CodePage cp) {
    QByteArray rest = path;
    QByteArray name;
    while (!rest.isEmpty()) {
        const QByteArray ch = MbCutLastChar(rest, cp);
        if (ch.size() == 1 && ch.at(0) == separator)
            break;
        name.prepend(ch);
    }
    return name;
}

// Goes through UTF-8 bytes with SystemCodePage, and narrows the separator to one byte with
// toLatin1.
QString LastDirName(const QString& path) {
    const char sep = char(Separator().toLatin1());
    return QString::fromUtf8(LastDirName(path.toUtf8(), sep, SystemCodePage));
}

// When the whole path is too wide, drops leading directories one at a time and keeps the root. For
// example, "C:\a\b\c\" is tried as "C:\...\b\c\", then as "C:\...\c\", then as "...\c\" without
// the root. If even that is too wide, the result is empty and only the tooltip that ShowFolder
// sets holds the folder.
QString FitPathToWidth(const QString& path, const QFontMetrics& fm, int width) {
    const auto fits = [&](const QString& text) { return fm.horizontalAdvance(text) <= width; };
    if (fits(path))
        return path;
    const QChar sep = Separator();
    const QString root = RootPart(path);
    QString rest = path.mid(root.size());
    // The trailing separator is removed before splitting, so split yields no empty last part; it
    // is put back as tail on every candidate.
    const bool trailing = rest.endsWith(sep);
    if (trailing)
        rest.chop(1);
    const QStringList parts = rest.split(sep);
    const QString tail = trailing ? QString(sep) : QString();
    // Drop leading directories one by one, keeping the root.
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString text = root + Ellipsis + sep + parts.mid(k).join(sep) + tail;
        if (fits(text))
            return text;
    }
    // Then the root as well.
    if (!rest.isEmpty()) {
        const QString text = Ellipsis + sep + parts.constLast() + tail;
        if (fits(text))
            return text;
    }
    return QString();
}

// For example, names ["A","B"] with folders ["x"] become folders ["x",""], so index i pairs
// names[i] with folders[i] in every later operation.
DestinationWorkList::DestinationWorkList(const QStringList& names, const QStringList& folders)
    : m_names(names), m_folders(folders) {
    // The two lists always have the same length; a short one is padded so
    // that no name and no folder is lost.
    while (m_folders.size() < m_names.size())
        m_folders.append(QString());
    while (m_names.size() < m_folders.size())
        m_names.append(QString());
}

void DestinationWorkList::add(const QString& name, const QString& folder) {
    m_names.append(name);
    m_folders.append(folder);
}

// Returns false and changes nothing for the first row or an index out of range. Both lists are
// swapped together, so each name keeps its folder.
bool DestinationWorkList::moveUp(int i) {
    if (i <= 0 || i >= count())
        return false;
    m_names.swapItemsAt(i, i - 1);
    m_folders.swapItemsAt(i, i - 1);
    return true;
}

// Returns false for the last row, for -1 and for an empty list, where count() - 1 is -1.
bool DestinationWorkList::moveDown(int i) {
    if (i < 0 || i >= count() - 1)
        return false;
    m_names.swapItemsAt(i, i + 1);
    m_folders.swapItemsAt(i, i + 1);
    return true;
}

// Removes the name and its folder at the same index; out of range returns false and leaves both
// lists as they were.
bool DestinationWorkList::remove(int i) {
    if (i < 0 || i >= count())
        return false;
    m_names.removeAt(i);
    m_folders.removeAt(i);
    return true;
}

void DestinationWorkList::clear() {
    m_names.clear();
    m_folders.clear();
}

// Each widget gets its object name and, where given, its what's-this help through named. The
// working copy stays empty until the first show.
TFSendFolder::TFSendFolder(std::shared_ptr<FileDialogs> fileDialogs,
                           std::shared_ptr<MessageBoxes> messages, HelpOpener openHelp,
                           QWidget* parent)
    : QDialog(parent), m_fileDialogs(std::move(fileDialogs)), m_messages(std::move(messages)),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("FSendFolder"));
    setWindowTitle(tr("送り先ﾌｫﾙﾀﾞ指定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    const auto named = [](QWidget* w, const char* name, const QString& help = QString()) {
        w->setObjectName(QLatin1String(name));
        if (!help.isEmpty())
            w->setWhatsThis(help);
    };

    PageControl = new QTabWidget(this);
    named(PageControl, "PageControl",
          tr("ページを切り替えて、送り先の追加、順番変更、削除を行います。"));

    // Page "add"
    TSAdd = new QWidget;
    named(TSAdd, "TSAdd");
    Label1 = new QLabel(tr("送り先登録名"));
    named(Label1, "Label1");
    ESendName = new QLineEdit;
    named(ESendName, "ESendName",
          tr("追加する送り先の登録名を入力します。空欄のままﾌｫﾙﾀﾞを選ぶと、ﾌｫﾙﾀﾞ名が入ります。"));
    Label1->setBuddy(ESendName);
    Label2 = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(Label2, "Label2");
    ESendFolder = new QLineEdit;
    named(ESendFolder, "ESendFolder", tr("選択した送り先ﾌｫﾙﾀﾞを表示します。"));
    // Read-only, so only BFolderSelClick fills it. Click focus keeps it out of the tab order while
    // still letting the user select its text.
    ESendFolder->setReadOnly(true);
    ESendFolder->setFocusPolicy(Qt::ClickFocus);
    ESendFolder->setFixedWidth(FolderEditWidth);
    BFolderSel = new QPushButton(tr("選択..."));
    named(BFolderSel, "BFolderSel", tr("送り先にするﾌｫﾙﾀﾞを選びます。"));
    BAdd = new QPushButton(tr("追加"));
    named(BAdd, "BAdd", tr("入力した登録名と選んだﾌｫﾙﾀﾞを送り先に追加します。"));
    {
        auto* grid = new QVBoxLayout(TSAdd);
        grid->addWidget(Label1);
        grid->addWidget(ESendName);
        grid->addWidget(Label2);
        auto* row = new QHBoxLayout;
        row->addWidget(ESendFolder);
        row->addWidget(BFolderSel);
        row->addStretch();
        grid->addLayout(row);
        auto* addRow = new QHBoxLayout;
        addRow->addStretch();
        addRow->addWidget(BAdd);
        grid->addLayout(addRow);
        grid->addStretch();
    }
    PageControl->addTab(TSAdd, tr("追加"));

    // Page "change order"
    TSChangeOrder = new QWidget;
    named(TSChangeOrder, "TSChangeOrder");
    auto* list = new SendNameListBox;
    LBSendName = list;
    named(LBSendName, "LBSendName", tr("送り先の一覧です。選んだ送り先を上下のﾎﾞﾀﾝで移動します。"));
    list->onMouseDown = [this] { LBSendNameMouseDown(); };
    list->onKeyUp = [this] { LBSendNameKeyUp(); };
    BUp = new QPushButton(tr("上"));
    named(BUp, "BUp", tr("選んだ送り先を一つ上へ移動します。"));
    BDown = new QPushButton(tr("下"));
    named(BDown, "BDown", tr("選んだ送り先を一つ下へ移動します。"));
    {
        auto* row = new QHBoxLayout(TSChangeOrder);
        row->addWidget(LBSendName);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(BUp);
        buttons->addWidget(BDown);
        buttons->addStretch();
        row->addLayout(buttons);
    }
    PageControl->addTab(TSChangeOrder, tr("順番変更"));

    // Page "delete"
    TSDelete = new QWidget;
    named(TSDelete, "TSDelete");
    Label3 = new QLabel(tr("送り先登録名"));
    named(Label3, "Label3");
    CBSendName = new QComboBox;
    named(CBSendName, "CBSendName", tr("削除する送り先を選びます。"));
    Label3->setBuddy(CBSendName);
    Label4 = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(Label4, "Label4");
    ESendFolder1 = new QLineEdit;
    named(ESendFolder1, "ESendFolder1", tr("選んだ送り先のﾌｫﾙﾀﾞを表示します。"));
    ESendFolder1->setReadOnly(true);
    ESendFolder1->setFocusPolicy(Qt::ClickFocus);
    ESendFolder1->setFixedWidth(FolderEditWidth);
    Label4->setBuddy(ESendFolder1);
    BDelete = new QPushButton(tr("削除"));
    named(BDelete, "BDelete", tr("選んだ送り先を削除します。確認はありません。"));
    // Stays disabled until CBSendNameChange accepts a choice, and BDeleteClick disables it again
    // after each removal.
    BDelete->setEnabled(false);
    {
        auto* grid = new QVBoxLayout(TSDelete);
        grid->addWidget(Label3);
        grid->addWidget(CBSendName);
        grid->addWidget(Label4);
        auto* row = new QHBoxLayout;
        row->addWidget(ESendFolder1);
        row->addStretch();
        row->addWidget(BDelete);
        grid->addLayout(row);
        grid->addStretch();
    }
    PageControl->addTab(TSDelete, tr("削除"));

    BOK = new QPushButton(tr("OK"));
    named(BOK, "BOK", tr("送り先の変更を確定して保存します。"));
    BCancel = new QPushButton(tr("ｷｬﾝｾﾙ"));
    named(BCancel, "BCancel", tr("送り先の変更を取り消して閉じます。"));
    BHelp = new QPushButton(tr("ﾍﾙﾌﾟ"));
    named(BHelp, "BHelp", tr("この画面のﾍﾙﾌﾟを表示します。"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);
    layout->addLayout(buttons);
    resize(381, 191);

    connect(BFolderSel, &QPushButton::clicked, this, [this] { BFolderSelClick(); });
    connect(BAdd, &QPushButton::clicked, this, [this] { BAddClick(); });
    // Switching pages refills both lists from the working copy, so an addition or deletion shows
    // on the other pages; this also clears the selection in both lists.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(BUp, &QPushButton::clicked, this, [this] { BUpClick(); });
    connect(BDown, &QPushButton::clicked, this, [this] { BDownClick(); });
    // activated fires only on a user choice, not on the clears and refills that FillLists and
    // BDeleteClick perform.
    connect(CBSendName, &QComboBox::activated, this, [this] { CBSendNameChange(); });
    connect(BDelete, &QPushButton::clicked, this, [this] { BDeleteClick(); });
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(BCancel, &QPushButton::clicked, this, [this] { BCancelClick(); });
    connect(BHelp, &QPushButton::clicked, this, [this] { BHelpClick(); });

    PageControl->setCurrentIndex(0);
}

TFSendFolder::~TFSendFolder() = default;

void TFSendFolder::setSourceLists(const QStringList& names, const QStringList& folders) {
    m_sourceNames = names;
    m_sourceFolders = folders;
}

// The caller's lists are replaced only when the dialog is accepted, and BOKClick has already
// written them to saveTarget when that is not empty. On cancel they keep their values and the
// result is false.
bool TFSendFolder::Execute(QStringList& names, QStringList& folders, const QString& saveTarget) {
    setSourceLists(names, folders);
    setSaveTarget(saveTarget);
    if (exec() != QDialog::Accepted)
        return false;
    names = m_sourceNames;
    folders = m_sourceFolders;
    return true;
}

// Asks the style for the edit's contents rectangle with its frame, then subtracts the text margins
// and the four pixels the line edit keeps around its text; the result is never below 0.
int TFSendFolder::TextWidthOf(const QLineEdit* edit) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // The line edit keeps two pixels free on each side of its text.
    return qMax(0, contents.width() - margins.left() - margins.right() - 4);
}

void TFSendFolder::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each exec shows the dialog programmatically, so every run starts from a fresh working copy;
    // a spontaneous show, such as a restore by the window system, keeps the edits in progress.
    if (!event->spontaneous())
        FormShow();
}

// Accept, reject and Escape all pass through done, so the working copy is emptied however the
// dialog closes.
void TFSendFolder::done(int result) {
    FormClose();
    QDialog::done(result);
}

// FillLists leaves no row selected, so row 0 is chosen afterwards when the list is not empty.
void TFSendFolder::FormShow() {
    m_work = DestinationWorkList(m_sourceNames, m_sourceFolders);
    FillLists();
    if (LBSendName->count() > 0)
        LBSendName->setCurrentRow(0);
    ESendName->clear();
    ESendFolder->clear();
    ESendFolder1->clear();
    CBSendName->setCurrentIndex(-1);
    BOK->setFocus();
}

void TFSendFolder::FormClose() {
    m_work.clear();
}

void TFSendFolder::FillLists() {
    CBSendName->clear();
    CBSendName->addItems(m_work.names());
    CBSendName->setCurrentIndex(-1);
    LBSendName->clear();
    LBSendName->addItems(m_work.names());
    LBSendName->setCurrentRow(-1);
}

void TFSendFolder::ShowFolder(QLineEdit* edit, const QString& folder) {
    edit->setText(FitPathToWidth(folder, edit->fontMetrics(), TextWidthOf(edit)));
    edit->setToolTip(folder);
}

// Starts in the last folder chosen; an empty answer means the user cancelled and changes nothing.
// The answer is made native and given a trailing separator, so "C:/Work" becomes "C:\Work\" on a
// backslash platform.
void TFSendFolder::BFolderSelClick() {
    const QString answer =
        m_fileDialogs->existingDirectory(this, tr("送り先ﾌｫﾙﾀﾞ指定"), m_chosenFolder);
    if (answer.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(answer);
    if (!folder.endsWith(Separator()))
        folder += Separator();
    m_chosenFolder = folder;
    ShowFolder(ESendFolder, folder);
    if (ESendName->text().isEmpty()) {
        // A root has no name of its own: the proposal stays empty.
        if (!QDir(folder).isRoot() && folder != RootPart(folder))
            ESendName->setText(LastDirName(folder.chopped(1)));
    }
}

// Appends the name and folder exactly as entered. m_chosenFolder is kept, so the next folder
// dialog starts there and a later add without a new choice reuses it.
void TFSendFolder::BAddClick() {
    m_work.add(ESendName->text(), m_chosenFolder);
    ESendName->clear();
    ESendFolder->clear();
    ESendFolder->setToolTip(QString());
}

void TFSendFolder::PageControlChange() {
    FillLists();
}

void TFSendFolder::LBSendNameMouseDown() {
    UpdateMoveButtons();
}

void TFSendFolder::LBSendNameKeyUp() {
    UpdateMoveButtons();
}

// Up is enabled for any row after the first and Down for any row before the last; for example,
// with three rows, row 2 enables only Up.
void TFSendFolder::UpdateMoveButtons() {
    const int i = LBSendName->currentRow();
    BUp->setEnabled(i > 0);
    BDown->setEnabled(i < LBSendName->count() - 1);
}

// The list box is rebuilt from the working copy, and the moved entry stays selected at its new
// row, so repeated clicks keep moving the same entry.
void TFSendFolder::BUpClick() {
    const int i = LBSendName->currentRow();
    if (!m_work.moveUp(i))
        return;
    LBSendName->clear();
    LBSendName->addItems(m_work.names());
    LBSendName->setCurrentRow(i - 1);
    UpdateMoveButtons();
}

void TFSendFolder::BDownClick() {
    const int i = LBSendName->currentRow();
    if (!m_work.moveDown(i))
        return;
    LBSendName->clear();
    LBSendName->addItems(m_work.names());
    LBSendName->setCurrentRow(i + 1);
    UpdateMoveButtons();
}

// The combo box is filled from m_work.names() in order, so its index is also the index into the
// working folders.
void TFSendFolder::CBSendNameChange() {
    const int k = CBSendName->currentIndex();
    if (k < 0 || k >= m_work.count())
        return;
    ShowFolder(ESendFolder1, m_work.folders().at(k));
    BDelete->setEnabled(true);
}

// After a removal nothing is selected and the folder edit is emptied, so a second click cannot
// delete another entry by accident.
void TFSendFolder::BDeleteClick() {
    const int k = CBSendName->currentIndex();
    if (!m_work.remove(k))
        return;
    CBSendName->clear();
    CBSendName->addItems(m_work.names());
    CBSendName->setCurrentIndex(-1);
    ESendFolder1->clear();
    ESendFolder1->setToolTip(QString());
    BDelete->setEnabled(false);
}

void TFSendFolder::BOKClick() {
    // The file is written before the lists are handed back: when it cannot
    // be written, the report says why and the dialog stays open with every
    // edit, so nothing is lost and the main window's lists stay consistent
    // with the file.
    if (!m_saveTarget.isEmpty()) {
        try {
            SaveDestinationList(m_saveTarget, m_work.names(), m_work.folders());
        } catch (const Error& e) {
            if (m_messages)
                m_messages->error(this, e.message());
            return;
        }
    }
    // Reached only after a successful write, or when there is no save target; Execute copies these
    // lists back to the caller.
    m_sourceNames = m_work.names();
    m_sourceFolders = m_work.folders();
    accept();
}

void TFSendFolder::BCancelClick() {
    reject();
}

void TFSendFolder::BHelpClick() {
    // Does nothing when no help opener was supplied.
    if (m_openHelp)
        m_openHelp(QStringLiteral("410"));
}

// Returns false with the job unchanged when the dialog is cancelled. On OK the destination file
// has already been written by BOKClick, when DestinationListTarget gives a non-empty path, before
// the job takes the new lists.
bool EditDestinations(TFSendFolder& dialog, JobModel& job, const ProgramPaths& paths) {
    QStringList names = job.destinationNames();
    QStringList folders = job.destinationFolders();
    if (!dialog.Execute(names, folders, DestinationListTarget(job, paths)))
        return false;
    job.setDestinations(names, folders);
    return true;
}

} // namespace velkar
