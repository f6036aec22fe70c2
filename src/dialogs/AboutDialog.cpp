/*
 * Shows a small box with the program name in bold, half again the default font size, and the
 * build's version beneath it. Below them a centred button box holds the OK button. Clicking OK
 * accepts the dialog through onOkClicked, and OK takes the focus on every show.
 */
#include "dialogs/AboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velkar {

// VELKAR_VERSION has to be defined at build time as a string literal, because QStringLiteral
// accepts nothing else.
QString programVersion() {
    return QStringLiteral(VELKAR_VERSION);
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));

    m_programNameLabel = new QLabel(QStringLiteral("VELKAR"));
    m_programNameLabel->setObjectName(QStringLiteral("programNameLabel"));
    QFont big = m_programNameLabel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_programNameLabel->setFont(big);
    m_programNameLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel = new QLabel(tr("Version %1").arg(programVersion()));
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_okButton = new QPushButton(tr("OK"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_programNameLabel);
    layout->addWidget(m_versionLabel);
    auto* buttons = new QDialogButtonBox;
    buttons->setCenterButtons(true);
    // The button box's own accepted signal is left unconnected; the clicked connection below is
    // what accepts the dialog.
    buttons->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    resize(231, 111);

    connect(m_okButton, &QPushButton::clicked, this, [this] { onOkClicked(); });
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus is set after the base handler has shown the dialog.
    m_okButton->setFocus();
}

void AboutDialog::onOkClicked() {
    accept();
}

} // namespace velkar
