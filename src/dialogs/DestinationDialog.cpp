/*
 * Edits the list of destinations, each a name, a folder and an optional key, on three tab pages:
 * add, change order and delete. edit() stores the caller's list in m_source, and each show the
 * program asks for rebuilds the working list m_work from it. The table model, the order list, the
 * delete choice and the key choice all read m_work, and edits change only m_work. OK writes m_work
 * to the save target when one is given, then copies it to m_source, which edit() hands back to the
 * caller. done() clears m_work on every way out. Looking up the Pictures folder and making folders
 * both run on workers, and a request counter drops folder results that arrive after a newer
 * request or a close.
 */
#include "dialogs/DestinationDialog.h"

#include "core/DestinationFile.h"
#include "core/DestinationKeys.h"
#include "core/JobModel.h"
#include "core/ProgramPaths.h"
#include "dialogs/DestinationTableModel.h"
#include "platform/PlatformServices.h"
#include "util/AsyncTask.h"
#include "util/Errors.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace velkar {

namespace {

// This is the minimum width of the add page's folder field and the fixed width of the delete
// page's field, in pixels; the delete page's path is shortened to fit that width.
constexpr int FolderEditWidth = 233;

// The separator is '/' on Unix-like systems and '\' on Windows; the folders this dialog builds end
// with it.
QChar Separator() {
    return QDir::separator();
}

// The list box of the order page tells the dialog about a mouse press once
// the press has moved the selection, and about each key release.
class OrderListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;
    std::function<void()> onMouseDown;
    std::function<void()> onKeyUp;

protected:
    // The base handler runs first, so currentRow already names the clicked row when the callback
    // reads it.
    void mousePressEvent(QMouseEvent* event) override {
        QListWidget::mousePressEvent(event);
        if (onMouseDown)
            onMouseDown();
    }
    // Releases are used rather than presses, so that an arrow key has already moved the current
    // row when the callback runs.
    void keyReleaseEvent(QKeyEvent* event) override {
        QListWidget::keyReleaseEvent(event);
        if (onKeyUp)
            onKeyUp();
    }
};

} // namespace

DestinationDialog::DestinationDialog(std::shared_ptr<FileDialogs> fileDialogs,
                                     std::shared_ptr<MessageBoxes> messages, HelpOpener openHelp,
                                     QWidget* parent)
    : QDialog(parent), m_fileDialogs(std::move(fileDialogs)), m_messages(std::move(messages)),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("destinationDialog"));
    setWindowTitle(tr("送り先ﾌｫﾙﾀﾞ指定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    // Gives each widget an object name, by which findChild can locate it, and a What's This text
    // when a non-empty one is passed.
    const auto named = [](QWidget* w, const char* name, const QString& help = QString()) {
        w->setObjectName(QLatin1String(name));
        if (!help.isEmpty())
            w->setWhatsThis(help);
    };

    m_pages = new QTabWidget(this);
    named(m_pages, "pages", tr("ページを切り替えて、送り先の追加、順番変更、削除を行います。"));

    // Page "add"
    m_addPage = new QWidget;
    named(m_addPage, "addPage");
    m_nameLabel = new QLabel(tr("送り先登録名"));
    named(m_nameLabel, "nameLabel");
    m_nameEdit = new QLineEdit;
    named(m_nameEdit, "nameEdit",
          tr("追加する送り先の登録名を入力します。空欄のままﾌｫﾙﾀﾞを選ぶと、ﾌｫﾙﾀﾞ名が入ります。"));
    m_nameLabel->setBuddy(m_nameEdit);
    m_folderLabel = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(m_folderLabel, "folderLabel");
    m_folderEdit = new QLineEdit;
    named(m_folderEdit, "folderEdit",
          tr("送り先にするﾌｫﾙﾀﾞです。入力、貼り付け、または[選択...]で指定します。"));
    m_folderEdit->setPlaceholderText(tr("ﾌｫﾙﾀﾞのﾊﾟｽを入力または貼り付け"));
    m_folderEdit->setMinimumWidth(FolderEditWidth);
    m_folderLabel->setBuddy(m_folderEdit);
    {
        // The completer's model lists folders on a thread of its own; the
        // window thread only asks it for what it has found.
        auto* completer = new QCompleter(this);
        auto* folders = new QFileSystemModel(completer);
        // The model lists only folders and drives, without . and .., since a file cannot be a
        // destination.
        folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        // An empty root path starts the model at the top of the file system, so completion works
        // for absolute paths anywhere.
        folders->setRootPath(QString());
        completer->setModel(folders);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        m_folderEdit->setCompleter(completer);
    }
    m_chooseFolderButton = new QPushButton(tr("選択..."));
    named(m_chooseFolderButton, "chooseFolderButton", tr("送り先にするﾌｫﾙﾀﾞを選びます。"));
    m_makeFolderButton = new QPushButton(tr("新しいﾌｫﾙﾀﾞ"));
    named(m_makeFolderButton, "makeFolderButton",
          tr("入力したﾌｫﾙﾀﾞ(空欄ならﾋﾟｸﾁｬﾌｫﾙﾀﾞ)の中に、登録名のﾌｫﾙﾀﾞを作ります。"
             "ﾌｫﾙﾀﾞ名が登録名と同じなら、そのﾌｫﾙﾀﾞを作ります。"));
    m_keyLabel = new QLabel(tr("キー"));
    named(m_keyLabel, "keyLabel");
    m_keyChoice = new QComboBox;
    named(m_keyChoice, "keyChoice",
          tr("この送り先に送るキーです。ほかの送り先のキーを選ぶと、そのキーはこちらに移ります。"));
    m_keyLabel->setBuddy(m_keyChoice);
    m_addButton = new QPushButton(tr("追加"));
    named(m_addButton, "addButton", tr("入力した登録名と選んだﾌｫﾙﾀﾞを送り先に追加します。"));
    // The model is built on m_work, the working list that every page edits; the destructor
    // detaches the view from it.
    m_model = new DestinationTableModel(m_work, this);
    m_table = new QTableView;
    named(m_table, "destinationTable",
          tr("送り先の一覧です。キーの欄に英字を入力すると、キーを変えられます。"));
    m_table->setModel(m_model);
    // The key column gets the editor the model creates for it; the other columns use the default
    // editor.
    m_table->setItemDelegateForColumn(DestinationTableModel::KeyColumn,
                                      DestinationTableModel::createKeyDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a letter typed on a selected key cell start an edit at once, as the
    // table's help text describes.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    m_table->verticalHeader()->hide();
    // Tab leaves the list for the dialog's buttons instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(DestinationTableModel::KeyColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Long names and paths lose their beginning and keep their end, which is the part that tells
    // folders apart.
    m_table->setTextElideMode(Qt::ElideLeft);
    {
        // Added in the order the Tab key follows: name and key, the folder
        // and its buttons, 追加 last before the list, as before.
        auto* grid = new QGridLayout(m_addPage);
        grid->addWidget(m_nameLabel, 0, 0);
        grid->addWidget(m_nameEdit, 0, 1);
        grid->addWidget(m_keyLabel, 0, 2, Qt::AlignRight);
        grid->addWidget(m_keyChoice, 0, 3);
        grid->addWidget(m_folderLabel, 1, 0);
        grid->addWidget(m_folderEdit, 1, 1);
        grid->addWidget(m_makeFolderButton, 1, 2);
        grid->addWidget(m_chooseFolderButton, 1, 3);
        grid->addWidget(m_addButton, 2, 3);
        grid->addWidget(m_table, 3, 0, 1, 4);
        grid->setColumnStretch(1, 1);
        grid->setRowStretch(3, 1);
    }
    m_pages->addTab(m_addPage, tr("追加"));

    // Page "change order"
    m_orderPage = new QWidget;
    named(m_orderPage, "orderPage");
    auto* list = new OrderListWidget;
    m_orderList = list;
    named(m_orderList, "orderList", tr("送り先の一覧です。選んだ送り先を上下のﾎﾞﾀﾝで移動します。"));
    // These callbacks only refresh the Up and Down buttons; the list's contents change only
    // through moveSelectedUp and moveSelectedDown.
    list->onMouseDown = [this] { onOrderListClicked(); };
    list->onKeyUp = [this] { onOrderListKeyReleased(); };
    m_upButton = new QPushButton(tr("上"));
    named(m_upButton, "upButton", tr("選んだ送り先を一つ上へ移動します。"));
    m_downButton = new QPushButton(tr("下"));
    named(m_downButton, "downButton", tr("選んだ送り先を一つ下へ移動します。"));
    {
        auto* row = new QHBoxLayout(m_orderPage);
        row->addWidget(m_orderList);
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(m_upButton);
        buttons->addWidget(m_downButton);
        buttons->addStretch();
        row->addLayout(buttons);
    }
    m_pages->addTab(m_orderPage, tr("順番変更"));

    // Page "delete"
    m_deletePage = new QWidget;
    named(m_deletePage, "deletePage");
    m_deleteNameLabel = new QLabel(tr("送り先登録名"));
    named(m_deleteNameLabel, "deleteNameLabel");
    m_deleteChoice = new QComboBox;
    named(m_deleteChoice, "deleteChoice", tr("削除する送り先を選びます。"));
    m_deleteNameLabel->setBuddy(m_deleteChoice);
    m_deleteFolderLabel = new QLabel(tr("送り先ﾌｫﾙﾀﾞ"));
    named(m_deleteFolderLabel, "deleteFolderLabel");
    m_deleteFolderEdit = new QLineEdit;
    named(m_deleteFolderEdit, "deleteFolderEdit", tr("選んだ送り先のﾌｫﾙﾀﾞを表示します。"));
    m_deleteFolderEdit->setReadOnly(true);
    // The field is read-only and skipped by Tab, but a click can still focus it to select and copy
    // the path.
    m_deleteFolderEdit->setFocusPolicy(Qt::ClickFocus);
    m_deleteFolderEdit->setFixedWidth(FolderEditWidth);
    m_deleteFolderLabel->setBuddy(m_deleteFolderEdit);
    m_deleteButton = new QPushButton(tr("削除"));
    named(m_deleteButton, "deleteButton", tr("選んだ送り先を削除します。確認はありません。"));
    // The Delete button stays disabled until onDeleteChoiceChanged sees a valid pick.
    m_deleteButton->setEnabled(false);
    {
        auto* grid = new QVBoxLayout(m_deletePage);
        grid->addWidget(m_deleteNameLabel);
        grid->addWidget(m_deleteChoice);
        grid->addWidget(m_deleteFolderLabel);
        auto* row = new QHBoxLayout;
        row->addWidget(m_deleteFolderEdit);
        row->addStretch();
        row->addWidget(m_deleteButton);
        grid->addLayout(row);
        grid->addStretch();
    }
    m_pages->addTab(m_deletePage, tr("削除"));

    m_okButton = new QPushButton(tr("OK"));
    named(m_okButton, "okButton", tr("送り先の変更を確定して保存します。"));
    m_cancelButton = new QPushButton(tr("ｷｬﾝｾﾙ"));
    named(m_cancelButton, "cancelButton", tr("送り先の変更を取り消して閉じます。"));
    m_helpButton = new QPushButton(tr("ﾍﾙﾌﾟ"));
    named(m_helpButton, "helpButton", tr("この画面のﾍﾙﾌﾟを表示します。"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    // The buttons keep their own handlers: OK checks and saves the list
    // before it closes.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(m_helpButton, QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    resize(600, 420);

    connect(m_chooseFolderButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(m_makeFolderButton, &QPushButton::clicked, this, [this] { makeFolder(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addDestination(); });
    // Every change to the name proposes a key anew, unless the user has picked one; proposeKey
    // checks that itself.
    connect(m_nameEdit, &QLineEdit::textChanged, this, [this] { proposeKey(); });
    // activated fires only on the user's own choice, not on setCurrentIndex, so keys proposed by
    // the code never set this flag.
    connect(m_keyChoice, &QComboBox::activated, this, [this] { m_keyChosenByUser = true; });
    // A key changed in the table: the choice's captions say who holds which.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { fillKeyChoice(); });
    // The add page or the table may have changed m_work since the other pages were filled, so both
    // lists are rebuilt on each switch.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { onPageChanged(); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { moveSelectedUp(); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { moveSelectedDown(); });
    // activated is used so that the setCurrentIndex(-1) calls in fillLists and deleteSelected do
    // not count as a choice.
    connect(m_deleteChoice, &QComboBox::activated, this, [this] { onDeleteChoiceChanged(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancelClicked(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { onHelpClicked(); });

    // The add page is shown first.
    m_pages->setCurrentIndex(0);

    // The desktop names its Pictures folder in a file of the user's
    // settings: read on a worker, once, long before the first choice.
    runThenCallback(
        this, [] { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); },
        [this](const AsyncResult<QString>& result) {
            // If the lookup fails, the field stays empty and folderDialogStart falls back to the
            // home folder.
            if (result.ok())
                m_picturesFolder = result.value;
        });
}

DestinationDialog::~DestinationDialog() {
    // The table's model reads the work list, which goes before the widgets
    // do: the view must not ask it while the dialog hides on its way out.
    m_table->setModel(nullptr);
}

// Returns true and replaces destinations only when the dialog is accepted; after Cancel or a close
// the caller's list stays as it was. With an empty saveTarget, OK writes no file and only hands
// the list back.
bool DestinationDialog::edit(QList<Destination>& destinations, const QString& saveTarget) {
    setSourceList(destinations);
    setSaveTarget(saveTarget);
    if (exec() != QDialog::Accepted)
        return false;
    destinations = m_source;
    return true;
}

// Computes the width available for text inside the line edit: the style's contents rectangle at
// the edit's current size, less its text margins and the edit's own padding, never below 0.
// Example: a contents rectangle 225 pixels wide with no margins leaves 221.
int DestinationDialog::textWidthOf(const QLineEdit* edit) {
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

void DestinationDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareToShow();
}

// accept, reject, Escape and the title bar's close all end here, so onClosed runs on every way
// out, before the dialog hides.
void DestinationDialog::done(int result) {
    onClosed();
    QDialog::done(result);
}

void DestinationDialog::prepareToShow() {
    // m_work is rebuilt from m_source inside the model's reset, so that the table is reset around
    // the change. Each opening starts again from the caller's list rather than from edits left
    // over from the last opening.
    m_model->reset([this] { m_work = DestinationWorkList(m_source); });
    fillLists();
    // fillLists left no current row; the first one is made current whenever the list has any rows.
    if (m_orderList->count() > 0)
        m_orderList->setCurrentRow(0);
    m_nameEdit->clear();
    m_folderEdit->clear();
    m_deleteFolderEdit->clear();
    m_deleteChoice->setCurrentIndex(-1);
    // A new opening goes back to proposed keys; then the captions are filled before the proposal
    // for the now-empty name picks one of them.
    m_keyChosenByUser = false;
    fillKeyChoice();
    proposeKey();
    m_okButton->setFocus();
}

void DestinationDialog::onClosed() {
    // Emptying m_work drops this opening's edits, and prepareToShow rebuilds it the next time.
    m_model->reset([this] { m_work.clear(); });
    // A folder still being made belongs to this opening only.
    ++m_makeFolderRequest;
    // The button is re-enabled here, because a pending folder callback now returns before doing so
    // itself.
    m_makeFolderButton->setEnabled(true);
}

void DestinationDialog::fillKeyChoice() {
    // The current key is remembered so the same entry is selected again after the items are
    // rebuilt.
    const QChar current = chosenKey();
    const QList<Destination>& list = m_work.destinations();
    m_keyChoice->clear();
    // Index 0 carries empty data, so chosenKey reads it as a null key.
    m_keyChoice->addItem(tr("なし"), QString());
    for (char16_t c = u'a'; c <= u'z'; ++c) {
        const QChar key(c);
        // The caption is the uppercase letter, followed by the name of the first destination
        // holding that key. Example: b held by Trip gives "B (Trip)".
        QString caption = QString(key.toUpper());
        for (const Destination& d : list) {
            if (d.key == key) {
                caption = tr("%1 (%2)").arg(caption, d.name);
                break;
            }
        }
        m_keyChoice->addItem(caption, QString(key));
    }
    // Items 1 to 26 hold a to z, so key c goes back to index 'c' - 'a' + 1 = 3, and a null key
    // goes back to 0.
    m_keyChoice->setCurrentIndex(current.isNull() ? 0 : current.unicode() - u'a' + 1);
}

QChar DestinationDialog::chosenKey() const {
    const QString key = m_keyChoice->currentData().toString();
    // Returns null when "none" is selected or nothing is, since currentData is then empty or
    // invalid.
    return key.isEmpty() ? QChar() : key.at(0);
}

void DestinationDialog::proposeKey() {
    if (m_keyChosenByUser)
        return;
    // The keys already held in m_work are passed so the proposal can avoid them; a null result
    // selects "none".
    const QChar key = automaticKey(m_nameEdit->text(), takenKeys(m_work.destinations()));
    m_keyChoice->setCurrentIndex(key.isNull() ? 0 : key.unicode() - u'a' + 1);
}

void DestinationDialog::fillLists() {
    m_deleteChoice->clear();
    // Both lists follow m_work's order and start with nothing selected, so index k in either one
    // stands for m_work entry k.
    m_deleteChoice->addItems(m_work.names());
    m_deleteChoice->setCurrentIndex(-1);
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    m_orderList->setCurrentRow(-1);
}

void DestinationDialog::showFolder(QLineEdit* edit, const QString& folder) {
    // The field shows the path shortened to fit its text width, while the tooltip keeps the whole
    // path.
    edit->setText(fitPathToWidth(folder, edit->fontMetrics(), textWidthOf(edit)));
    edit->setToolTip(folder);
}

QString DestinationDialog::folderDialogStart() const {
    // Text typed in the folder field takes precedence, then the folder last chosen, made or added.
    const QString typed = folderFromText(m_folderEdit->text());
    if (!typed.isEmpty())
        return typed;
    if (!m_chosenFolder.isEmpty())
        return m_chosenFolder;
    // Where a desktop keeps photographs; the program's working folder means
    // nothing to a user who started it from a menu. Until the worker has
    // read where that is, the home folder.
    return m_picturesFolder.isEmpty() ? QDir::homePath() : m_picturesFolder;
}

void DestinationDialog::setChosenFolder(const QString& folder) {
    m_chosenFolder = folder;
    // Unlike showFolder, the add page's field shows the folder in full.
    m_folderEdit->setText(folder);
    m_folderEdit->setToolTip(folder);
    if (m_nameEdit->text().isEmpty()) {
        // A root has no name of its own: the proposal stays empty.
        if (!QDir(folder).isRoot() && folder != rootPart(folder))
            m_nameEdit->setText(lastFolderName(folder.chopped(1)));
    }
}

void DestinationDialog::chooseFolder() {
    const QString answer =
        m_fileDialogs->existingDirectory(this, tr("送り先ﾌｫﾙﾀﾞ指定"), folderDialogStart());
    // An empty answer means the user cancelled the folder dialog.
    if (answer.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(answer);
    // Example: /home/u/Trip becomes /home/u/Trip/, so every chosen folder ends with the separator.
    if (!folder.endsWith(Separator()))
        folder += Separator();
    setChosenFolder(folder);
}

void DestinationDialog::makeFolder() {
    const QString name = m_nameEdit->text().trimmed();
    // Rejected names are an empty name, . and .., and any name containing a slash or the native
    // separator; none of these names a single new folder inside the parent.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(u'/') || name.contains(Separator())) {
        if (m_messages)
            m_messages->error(this, tr("新しいﾌｫﾙﾀﾞの名前にする送り先登録名を入力してください。"
                                       "「/」は使えません。"));
        m_nameEdit->setFocus();
        return;
    }
    bool relative = false;
    QString parent = folderFromText(m_folderEdit->text(), &relative);
    // A relative path is refused, as in addDestination; the field text is quoted back in the
    // message.
    if (relative) {
        if (m_messages)
            m_messages->error(
                this,
                tr("送り先ﾌｫﾙﾀﾞはﾌﾙﾊﾟｽで入力してください: %1").arg(m_folderEdit->text().trimmed()));
        return;
    }
    if (parent.isEmpty())
        parent = folderDialogStart();
    if (!parent.endsWith(Separator()))
        parent += Separator();
    // A field that names the destination's folder already (typed so, or
    // made a moment ago) is the folder to make, not its parent.
    if (lastFolderName(parent.chopped(1)) == name)
        parent = parent.chopped(name.size() + 1);
    const QString folder = parent + name + Separator();
    // Each request takes a new number, and onClosed and any later request raise it, so the
    // callback can recognise that it is stale.
    const int request = ++m_makeFolderRequest;
    // The button stays disabled until the answer arrives, so a click cannot start a second request
    // while one is pending.
    m_makeFolderButton->setEnabled(false);
    // Made on a worker: the parent may be a sleeping disk or a share.
    runThenCallback(
        this, [path = parent + name] { return velkar::makeFolder(path); },
        [this, request, folder](const AsyncResult<QString>& result) {
            // A stale result comes from before a close or a newer request; it is dropped without a
            // message and without folderMade.
            if (request != m_makeFolderRequest)
                return;
            m_makeFolderButton->setEnabled(true);
            // The system's reason, or empty once the folder is there.
            const QString error = result.ok() ? result.value : QStringLiteral("?");
            const bool ok = error.isEmpty();
            if (ok) {
                setChosenFolder(folder);
            } else if (m_messages) {
                m_messages->error(this, tr("ﾌｫﾙﾀﾞ「%1」を作成できません。\n%2").arg(folder, error));
            }
            // folderMade is emitted for failures too, with ok set to false.
            emit folderMade(folder, ok);
        });
}

void DestinationDialog::addDestination() {
    // The folder in the field, typed, pasted or chosen; an empty field adds
    // the last folder chosen again.
    bool relative = false;
    // The same check for relative paths as in makeFolder, except that focus then returns to the
    // folder field.
    const QString typed = folderFromText(m_folderEdit->text(), &relative);
    if (relative) {
        if (m_messages)
            m_messages->error(
                this,
                tr("送り先ﾌｫﾙﾀﾞはﾌﾙﾊﾟｽで入力してください: %1").arg(m_folderEdit->text().trimmed()));
        m_folderEdit->setFocus();
        return;
    }
    if (!typed.isEmpty())
        m_chosenFolder = typed;
    // The choice's key is passed only when the user picked it; otherwise a null key goes to the
    // model, even while a proposal is shown.
    m_model->add(m_nameEdit->text(), m_chosenFolder, m_keyChosenByUser ? chosenKey() : QChar());
    m_table->scrollToBottom();
    // The flag is cleared before fillKeyChoice and proposeKey, so the next name gets a fresh
    // proposal, and the captions include the row just added.
    m_keyChosenByUser = false;
    m_nameEdit->clear();
    m_folderEdit->clear();
    m_folderEdit->setToolTip(QString());
    fillKeyChoice();
    proposeKey();
}

void DestinationDialog::onPageChanged() {
    fillLists();
}

void DestinationDialog::onOrderListClicked() {
    updateMoveButtons();
}

void DestinationDialog::onOrderListKeyReleased() {
    updateMoveButtons();
}

void DestinationDialog::updateMoveButtons() {
    const int i = m_orderList->currentRow();
    m_upButton->setEnabled(i > 0);
    // Example with 3 rows: row 0 enables only Down, row 1 enables both, and row 2 enables only Up.
    m_downButton->setEnabled(i < m_orderList->count() - 1);
}

void DestinationDialog::moveSelectedUp() {
    const int i = m_orderList->currentRow();
    bool moved = false;
    // m_work moves the entry inside the model's reset. When it reports no move, the list and its
    // selection are left as they were.
    m_model->reset([&] { moved = m_work.moveUp(i); });
    if (!moved)
        return;
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    // The selection follows the moved entry to its new row.
    m_orderList->setCurrentRow(i - 1);
    updateMoveButtons();
}

void DestinationDialog::moveSelectedDown() {
    const int i = m_orderList->currentRow();
    bool moved = false;
    m_model->reset([&] { moved = m_work.moveDown(i); });
    if (!moved)
        return;
    m_orderList->clear();
    m_orderList->addItems(m_work.names());
    m_orderList->setCurrentRow(i + 1);
    updateMoveButtons();
}

void DestinationDialog::onDeleteChoiceChanged() {
    const int k = m_deleteChoice->currentIndex();
    // An index of -1, or one beyond m_work, is ignored and leaves the Delete button as it was.
    if (k < 0 || k >= m_work.count())
        return;
    showFolder(m_deleteFolderEdit, m_work.destinations().at(k).folder);
    m_deleteButton->setEnabled(true);
}

void DestinationDialog::deleteSelected() {
    const int k = m_deleteChoice->currentIndex();
    bool removed = false;
    // With no pick, k is -1; nothing below runs unless remove reports a removal.
    m_model->reset([&] { removed = m_work.remove(k); });
    if (!removed)
        return;
    // The deleted destination's key is free again, so the captions are rebuilt; the delete page
    // then returns to having no pick.
    fillKeyChoice();
    m_deleteChoice->clear();
    m_deleteChoice->addItems(m_work.names());
    m_deleteChoice->setCurrentIndex(-1);
    m_deleteFolderEdit->clear();
    m_deleteFolderEdit->setToolTip(QString());
    m_deleteButton->setEnabled(false);
}

void DestinationDialog::onOkClicked() {
    // The file is written before the lists are handed back: when it cannot
    // be written, the report says why and the dialog stays open with every
    // edit, so nothing is lost and the main window's lists stay consistent
    // with the file.
    if (!m_saveTarget.isEmpty()) {
        try {
            saveDestinationList(m_saveTarget, m_work.destinations());
        } catch (const Error& e) {
            if (m_messages)
                m_messages->error(this, e.message());
            return;
        }
    }
    // edit() copies m_source out once exec has returned Accepted.
    m_source = m_work.destinations();
    accept();
}

void DestinationDialog::onCancelClicked() {
    reject();
}

void DestinationDialog::onHelpClicked() {
    if (m_openHelp)
        m_openHelp(QStringLiteral("410"));
}

bool editDestinations(DestinationDialog& dialog, JobModel& job, const ProgramPaths& paths) {
    // Without the cancel and trash entries, which the user does not edit.
    QList<Destination> destinations = job.destinations().mid(1, job.destinationCount() - 2);
    // On cancel or close the job keeps its list unchanged and false is returned; on OK the edited
    // list goes to setDestinations.
    if (!dialog.edit(destinations, destinationListTarget(job, paths)))
        return false;
    job.setDestinations(destinations);
    return true;
}

} // namespace velkar
