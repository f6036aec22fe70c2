/*
 * Edits three settings in the [Setting] section of the settings file given at construction: how
 * move and copy treat a name already present at the destination, the JPEG decoding scale, and the
 * gap that still counts as a burst. Each show the program asks for reloads the widgets from that
 * file. OK writes the values back, emits SetBehaviour and burstGapChosen, and only then closes.
 * When writing fails, the error is reported and the dialog stays open with the user's choices.
 * Cancel closes without touching the file, and Help passes this dialog's anchor to the injected
 * opener.
 */
#include "dialogs/BehaviourDialog.h"

#include "core/JobModel.h"
#include "core/SettingsFile.h"
#include "platform/PlatformServices.h"
#include "util/Errors.h"
#include "util/IniFile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velkar {

namespace {

// These are the section and key names as they stand in the INI file; prepareToShow reads and
// onOkClicked writes the same names.
const QString SettingSection = QStringLiteral("Setting");
const QString AsRenameKey = QStringLiteral("AsRename");
const QString JpegScaleKey = QStringLiteral("JPEGScale");

} // namespace

BehaviourDialog::BehaviourDialog(const QString& settingsFile,
                                 std::shared_ptr<MessageBoxes> messages, HelpOpener openHelp,
                                 QWidget* parent)
    : QDialog(parent), m_settingsFile(settingsFile), m_messages(std::move(messages)),
      m_openHelp(std::move(openHelp)) {
    setObjectName(QStringLiteral("behaviourDialog"));
    setWindowTitle(tr("動作設定ﾀﾞｲｱﾛｸﾞ"));
    // Shows the title bar's What's This button where the platform offers one, so that the help
    // texts set on the widgets below can be read.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    m_sameNameGroup = new QGroupBox(tr("同名ﾌｧｲﾙ処理"));
    m_sameNameGroup->setObjectName(QStringLiteral("sameNameGroup"));
    m_renameOption = new QRadioButton(tr("ﾌｧｲﾙ名を変更して処理を行う"));
    m_renameOption->setObjectName(QStringLiteral("renameOption"));
    m_renameOption->setWhatsThis(
        tr("送り先に同じ名前のﾌｧｲﾙがあるときは、名前の末尾に1文字加えて移動またはコピーします。"));
    m_listInExistsOption = new QRadioButton(tr("Exists.txt に追加して処理を行わない"));
    m_listInExistsOption->setObjectName(QStringLiteral("listInExistsOption"));
    m_listInExistsOption->setWhatsThis(
        tr("送り先に同じ名前のﾌｧｲﾙがあるときは、EXISTS.TXT に記録して処理しません。"));
    {
        auto* box = new QVBoxLayout(m_sameNameGroup);
        box->addWidget(m_renameOption);
        box->addWidget(m_listInExistsOption);
    }

    m_scaleLabel = new QLabel(tr("画像ｽｹｰﾙ"));
    m_scaleLabel->setObjectName(QStringLiteral("scaleLabel"));
    m_scaleBox = new QComboBox;
    m_scaleBox->setObjectName(QStringLiteral("scaleBox"));
    // The order matters: the stored JPEGScale is the index in this list, from 0 for full size to 4
    // for fitting to the window.
    m_scaleBox->addItems({tr("フルサイズ"), tr("ハーフサイズ"), tr("1/4 サイズ"), tr("1/8 サイズ"),
                          tr("ウィンドウに合わせる")});
    m_scaleBox->setWhatsThis(tr("JPEG 画像を読み込むときの縮小率を選びます。"));
    m_scaleLabel->setBuddy(m_scaleBox);

    m_burstGapLabel = new QLabel(tr("連写とみなす間隔"));
    m_burstGapLabel->setObjectName(QStringLiteral("burstGapLabel"));
    m_burstGapBox = new QDoubleSpinBox;
    m_burstGapBox->setObjectName(QStringLiteral("burstGapBox"));
    m_burstGapBox->setDecimals(1);
    // The box works in seconds with one decimal, while the settings hold milliseconds, so the top
    // of the range is MaxBurstGapMs divided by 1000.
    m_burstGapBox->setRange(0.0, double(MaxBurstGapMs) / 1000);
    m_burstGapBox->setSingleStep(0.5);
    m_burstGapBox->setSuffix(tr(" 秒"));
    // This text appears in place of 0.0, the minimum, which stands for no burst detection.
    m_burstGapBox->setSpecialValueText(tr("連写を調べない"));
    m_burstGapBox->setWhatsThis(tr(
        "同じカメラで撮った写真の撮影日時の差がこの秒数以内なら、続けて撮った連写としてまとめます。"
        "0 にすると連写を調べません。"));
    m_burstGapLabel->setBuddy(m_burstGapBox);

    m_okButton = new QPushButton(tr("OK"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setWhatsThis(tr("設定を保存して閉じます。"));
    m_cancelButton = new QPushButton(tr("ｷｬﾝｾﾙ"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setWhatsThis(tr("設定を変更せずに閉じます。"));
    m_helpButton = new QPushButton(tr("ﾍﾙﾌﾟ"));
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setWhatsThis(tr("この画面のﾍﾙﾌﾟを表示します。"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sameNameGroup);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(m_scaleLabel);
    scaleRow->addWidget(m_scaleBox);
    scaleRow->addStretch();
    layout->addLayout(scaleRow);
    auto* burstGapRow = new QHBoxLayout;
    burstGapRow->addWidget(m_burstGapLabel);
    burstGapRow->addWidget(m_burstGapBox);
    burstGapRow->addStretch();
    layout->addLayout(burstGapRow);
    layout->addStretch();
    // The buttons keep their own handlers: OK saves before it closes.
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancelButton, QDialogButtonBox::RejectRole);
    buttons->addButton(m_helpButton, QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    resize(303, 175);

    connect(m_okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { onCancelClicked(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { onHelpClicked(); });
}

BehaviourDialog::~BehaviourDialog() = default;

void BehaviourDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program asks for reloads the file. A spontaneous one, which comes from the
    // window system, for example when the dialog is restored after being minimised, keeps the
    // user's unsaved edits.
    if (!event->spontaneous())
        prepareToShow();
}

void BehaviourDialog::prepareToShow() {
    const IniFile ini(m_settingsFile);
    // When the key is missing, renaming is the default, and exactly one of the two radio buttons
    // ends up checked.
    const bool asRename = ini.readBool(SettingSection, AsRenameKey, true);
    m_renameOption->setChecked(asRename);
    m_listInExistsOption->setChecked(!asRename);
    const int scale = ini.readInteger(SettingSection, JpegScaleKey, DefaultJpegScale);
    // A value the list does not hold leaves it without a selection.
    m_scaleBox->setCurrentIndex(scale >= 0 && scale < m_scaleBox->count() ? scale : -1);
    // The gap is kept as read, in milliseconds, so that OK can tell whether the user changed it;
    // readBurstGapMs decides what a missing key becomes.
    m_shownBurstGapMs = readBurstGapMs(ini);
    m_burstGapBox->setValue(double(m_shownBurstGapMs) / 1000);
    m_okButton->setFocus();
}

int BehaviourDialog::chosenScale() const {
    const int index = m_scaleBox->currentIndex();
    // An index of -1 can only come from an out-of-range stored value that the user has not
    // replaced since.
    return index >= 0 ? index : 0;
}

qint64 BehaviourDialog::chosenBurstGapMs() const {
    // The value is rounded to whole tenths before scaling, matching the box's single decimal.
    // Example: 2.5 gives 25 tenths, which becomes 2500 ms, and 0.0 gives 0, meaning off.
    return qRound64(m_burstGapBox->value() * 10) * 100;
}

void BehaviourDialog::onOkClicked() {
    const bool asRename = m_renameOption->isChecked();
    const int scale = chosenScale();
    const qint64 burstGapMs = chosenBurstGapMs();
    // Written first: when the file cannot be written the report says why,
    // the dialog stays open and the main window keeps its values.
    try {
        IniFile ini(m_settingsFile);
        ini.writeBool(SettingSection, AsRenameKey, asRename);
        ini.writeInteger(SettingSection, JpegScaleKey, scale);
        // The chosen gap is compared in milliseconds with the gap read at show time; when they are
        // equal the key is left as the file has it.
        if (burstGapMs != m_shownBurstGapMs)
            writeBurstGapMs(ini, burstGapMs);
        // Nothing reaches the disk before save, so any Error thrown by these steps lands in the
        // catch below.
        ini.save();
    } catch (const Error& e) {
        // Without a message service the failure goes unreported, but the early return still keeps
        // the dialog open.
        if (m_messages)
            m_messages->error(this, e.message());
        return;
    }
    // The signals go out only after a successful save, so the main window never receives values
    // the file does not hold; accept comes last.
    emit SetBehaviour(asRename, scale);
    emit burstGapChosen(burstGapMs);
    accept();
}

void BehaviourDialog::onCancelClicked() {
    reject();
}

void BehaviourDialog::onHelpClicked() {
    // Without a help opener the Help button does nothing.
    if (m_openHelp)
        m_openHelp(QStringLiteral("420"));
}

} // namespace velkar
