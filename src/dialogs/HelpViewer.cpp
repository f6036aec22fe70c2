#include "dialogs/HelpViewer.h"

#include "core/ProgramPaths.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

// The resource lives in a static library: its registration must be pulled in
// by name, and the macro only works outside a namespace.
static void initHelpResource() {
    Q_INIT_RESOURCE(help);
}

namespace velkar {

HelpViewer::HelpViewer(const QString& helpFile, QWidget* parent)
    : QWidget(parent, Qt::Window), m_helpFile(helpFile) {
    initHelpResource();
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("VELKAR ﾍﾙﾌﾟ"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(520, 440);
}

HelpViewer::~HelpViewer() = default;

QString HelpViewer::helpFileFor(const ProgramPaths& paths) {
    return paths.programPath() + QStringLiteral(".html");
}

QString HelpViewer::embeddedHelpFile() {
    return QStringLiteral(":/help/velkar.html");
}

QUrl HelpViewer::documentUrl() const {
    if (!m_helpFile.isEmpty() && QFileInfo(m_helpFile).isFile())
        return QUrl::fromLocalFile(QFileInfo(m_helpFile).absoluteFilePath());
    return QUrl(QStringLiteral("qrc") + embeddedHelpFile());
}

void HelpViewer::showTopic(const QString& anchor) {
    QUrl url = documentUrl();
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    // Loading the same document again only scrolls to the anchor.
    m_browser->setSource(url);
    if (!anchor.isEmpty())
        m_browser->scrollToAnchor(anchor);
    else
        m_browser->moveCursor(QTextCursor::Start);
    show();
    raise();
    activateWindow();
}

} // namespace velkar
