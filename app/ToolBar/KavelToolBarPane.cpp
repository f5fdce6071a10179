/*
 * Holds the toolbar widget in a dock pane and wires its buttons to the frame's command route.
 * Create has to succeed before the toolbar becomes the pane's widget. AttachRoute then hands over
 * the target and refreshes the buttons, once at the end and again on each change of a connected
 * action. Row rebuilds and button lookups pass straight through to the toolbar.
 */
#include "ToolBar/KavelToolBarPane.h"

#include <QAction>

#include "ToolBar/MyMenuButton.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

CKavelToolBarPane::CKavelToolBarPane() : CKavelToolBarPane(new CKavelToolBar) {}

CKavelToolBarPane::CKavelToolBarPane(CKavelToolBar* toolBar) : m_toolBar(toolBar) {
    ORVI_LOG(0, kLogPrefix, "CKavelToolBarPane()");
    setObjectName(QStringLiteral("KavelToolBarPane"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty widget replaces the dock widget's own title bar, which Qt would otherwise draw.
    setTitleBarWidget(new QWidget(this));
}

CKavelToolBarPane::~CKavelToolBarPane() {
    ORVI_LOG(0, kLogPrefix, "~CKavelToolBarPane()");
    // The toolbar is the pane's widget once created; before that it is the pane's alone.
    if (m_toolBar->parent() == nullptr) delete m_toolBar;
}

bool CKavelToolBarPane::Create(const QString& caption, QWidget* parent) {
    setParent(parent);
    setWindowTitle(caption);
    if (!m_toolBar->Create(this)) return false;
    setWidget(m_toolBar);
    return true;
}

void CKavelToolBarPane::AttachRoute(IToolBarCommandTarget* route,
                                    const std::function<QAction*(int id)>& actionOf) {
    m_route = route;
    m_toolBar->SetCommandTarget(route);
    // A null route still reaches the toolbar, clearing its target, but connects no actions and
    // asks for no button states.
    if (route == nullptr) return;
    std::vector<int> ids = {CKavelToolBar::kNewCommand,  CKavelToolBar::kNewArrowCommand,
                            CKavelToolBar::kSaveCommand, CKavelToolBar::kSaveAllCommand,
                            CKavelToolBar::kSyncCommand, CKavelToolBar::kMoreCommand};
    for (int command : MyMenuCatalogue::kCommand)
        if (command != 0) ids.push_back(command);
    for (int id : ids) {
        // Both an empty actionOf and an id without an action are skipped here.
        if (QAction* action = actionOf ? actionOf(id) : nullptr)
            connect(action, &QAction::changed, m_toolBar,
                    [this] { m_toolBar->OnUpdateCmdUI(m_route); });
    }
    m_toolBar->OnUpdateCmdUI(route);
}

void CKavelToolBarPane::ShowMyMenuRow(bool remove) {
    if (remove) {
        m_toolBar->removeMyMenu();
    } else {
        m_toolBar->addMyMenu();
        m_toolBar->repaint();
    }
}

QWidget* CKavelToolBarPane::FindButton(int id) const {
    return m_toolBar->FindButton(id);
}
