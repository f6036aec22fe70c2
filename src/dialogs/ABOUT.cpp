/*
 * Shows a small box with the program name in bold, half again the default font size, and the
 * build's version beneath it. A centred OK button, the default button, accepts the dialog when
 * clicked and takes the focus each time the box is shown.
 */
#include "dialogs/ABOUT.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velkar {

// VELKAR_VERSION has to be defined at build time as a string literal, because QStringLiteral
// accepts nothing else.
QString ProgramVersion() {
    return QStringLiteral(VELKAR_VERSION);
}

TFAbout::TFAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FAbout"));
    setWindowTitle(tr("ﾊﾞｰｼﾞｮﾝ情報"));

    LProgramName = new QLabel(QStringLiteral("VELKAR"));
    LProgramName->setObjectName(QStringLiteral("LProgramName"));
    QFont big = LProgramName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    LProgramName->setFont(big);
    LProgramName->setAlignment(Qt::AlignCenter);
    LVersion = new QLabel(tr("Version %1").arg(ProgramVersion()));
    LVersion->setObjectName(QStringLiteral("LVersion"));
    LVersion->setAlignment(Qt::AlignCenter);
    BOK = new QPushButton(tr("OK"));
    BOK->setObjectName(QStringLiteral("BOK"));
    BOK->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LProgramName);
    layout->addWidget(LVersion);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BOK);
    row->addStretch();
    layout->addLayout(row);
    resize(231, 111);

    connect(BOK, &QPushButton::clicked, this, [this] { BOKClick(); });
}

TFAbout::~TFAbout() = default;

// The base handler shows the box first, and only then does OK take the focus; this happens on
// every show, spontaneous or not.
void TFAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    BOK->setFocus();
}

void TFAbout::BOKClick() {
    accept();
}

} // namespace velkar
