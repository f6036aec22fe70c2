/*
 * Builds the behaviour dialog's widgets by hand, fills them from the settings file each time the
 * program shows it, and on OK writes the two values back before emitting SetBehaviour and closing.
 * FormShow reads and BOKClick writes the same section and keys, each opening the file afresh, so
 * the dialog keeps no copy of the values between showings. The radio pair stands for one bool: the
 * rename button checked means true. The combo's index is the stored scale.
 */
#include "dialogs/SETTING.h"

#include "components/Services.h"
#include "util/Errors.h"
#include "util/IniFile.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velkar {

namespace {

// Shared by FormShow and BOKClick; renaming one changes where earlier saved values are looked for.
const QString SettingSection = QStringLiteral("Setting");
const QString AsRenameKey = QStringLiteral("AsRename");
const QString JpegScaleKey = QStringLiteral("JPEGScale");

} // namespace

// messages and openHelp may be empty: BOKClick and BHelpClick check them before use.
TFSetting::TFSetting(const QString& settingsFile, std::shared_ptr<MessageBoxes> messages,
                     HelpOpener openHelp, QWidget* parent)
    : QDialog(parent), m_settingsFile(settingsFile), m_messages(std::move(messages)),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("FSetting"));
    setWindowTitle(tr("動作設定ﾀﾞｲｱﾛｸﾞ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    GroupBox1 = new QGroupBox(tr("同名ﾌｧｲﾙ処理"));
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    RBChangeFileName = new QRadioButton(tr("ﾌｧｲﾙ名を変更して処理を行う"));
    RBChangeFileName->setObjectName(QStringLiteral("RBChangeFileName"));
    RBChangeFileName->setWhatsThis(
        tr("送り先に同じ名前のﾌｧｲﾙがあるときは、名前の末尾に1文字加えて移動またはコピーします。"));
    RBAddExistFile = new QRadioButton(tr("Exists.txt に追加して処理を行わない"));
    RBAddExistFile->setObjectName(QStringLiteral("RBAddExistFile"));
    RBAddExistFile->setWhatsThis(
        tr("送り先に同じ名前のﾌｧｲﾙがあるときは、EXISTS.TXT に記録して処理しません。"));
    {
        // With GroupBox1 as the layout's parent the two radio buttons become its children, and as
        // siblings they are auto-exclusive.
        auto* box = new QVBoxLayout(GroupBox1);
        box->addWidget(RBChangeFileName);
        box->addWidget(RBAddExistFile);
    }

    Label1 = new QLabel(tr("JPEG 画像ｽｹｰﾙ"));
    Label1->setObjectName(QStringLiteral("Label1"));
    CBJpegScale = new QComboBox;
    CBJpegScale->setObjectName(QStringLiteral("CBJpegScale"));
    // The item order is the stored value: the index of the chosen item is written under JPEGScale,
    // so inserting an item shifts every saved scale.
    CBJpegScale->addItems(
        {tr("フルサイズ"), tr("ハーフサイズ"), tr("1/4 サイズ"), tr("1/8 サイズ")});
    CBJpegScale->setWhatsThis(tr("JPEG 画像を読み込むときの縮小率を選びます。"));
    Label1->setBuddy(CBJpegScale);

    BOK = new QPushButton(tr("OK"));
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setWhatsThis(tr("設定を保存して閉じます。"));
    BCancel = new QPushButton(tr("ｷｬﾝｾﾙ"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    BCancel->setWhatsThis(tr("設定を変更せずに閉じます。"));
    BHelp = new QPushButton(tr("ﾍﾙﾌﾟ"));
    BHelp->setObjectName(QStringLiteral("BHelp"));
    BHelp->setWhatsThis(tr("この画面のﾍﾙﾌﾟを表示します。"));

    // Installed on the dialog, so every widget added below ends up owned by it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(Label1);
    scaleRow->addWidget(CBJpegScale);
    scaleRow->addStretch();
    layout->addLayout(scaleRow);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOK);
    buttons->addWidget(BCancel);
    buttons->addWidget(BHelp);
    layout->addLayout(buttons);
    resize(303, 175);

    // With this as context, the connections end when the dialog is destroyed.
    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
    connect(BCancel, &QPushButton::clicked, this, [this] { BCancelClick(); });
    connect(BHelp, &QPushButton::clicked, this, [this] { BHelpClick(); });
}

TFSetting::~TFSetting() = default;

void TFSetting::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for reloads the file; a spontaneous one from the window system
    // leaves unsaved choices alone.
    if (!event->spontaneous())
        FormShow();
}

void TFSetting::FormShow() {
    const IniFile ini(m_settingsFile);
    // With no stored value the default true selects renaming; exactly one of the two buttons ends
    // up checked.
    const bool asRename = ini.readBool(SettingSection, AsRenameKey, true);
    RBChangeFileName->setChecked(asRename);
    RBAddExistFile->setChecked(!asRename);
    // For example a stored 7 gives index -1, and chosenScale then reports 0.
    const int scale = ini.readInteger(SettingSection, JpegScaleKey, 0);
    // A value the list does not hold leaves it without a selection.
    CBJpegScale->setCurrentIndex(scale >= 0 && scale < CBJpegScale->count() ? scale : -1);
    BOK->setFocus();
}

int TFSetting::chosenScale() const {
    const int index = CBJpegScale->currentIndex();
    // -1 arises when nothing is selected, as after FormShow's out-of-range case.
    return index >= 0 ? index : 0;
}

void TFSetting::BOKClick() {
    const bool asRename = RBChangeFileName->isChecked();
    const int scale = chosenScale();
    // Written first: when the file cannot be written the report says why,
    // the dialog stays open and the main window keeps its values.
    try {
        // A failure in reading, either write or the save lands in the catch below, so a
        // half-written change is never reported as stored.
        IniFile ini(m_settingsFile);
        ini.writeBool(SettingSection, AsRenameKey, asRename);
        ini.writeInteger(SettingSection, JpegScaleKey, scale);
        ini.save();
    } catch (const Error& e) {
        // Without a MessageBoxes the failure passes silently, yet the dialog still stays open.
        if (m_messages)
            m_messages->error(this, e.message());
        return;
    }
    // Emitted only after the save, so the main window gets exactly what the file now holds.
    emit SetBehaviour(asRename, scale);
    accept();
}

void TFSetting::BCancelClick() {
    // Nothing is written and no signal is emitted.
    reject();
}

void TFSetting::BHelpClick() {
    // With no opener the button does nothing.
    if (m_openHelp)
        m_openHelp(QStringLiteral("420"));
}

} // namespace velkar
