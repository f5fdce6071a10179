#include "ToolBar/KavelToolBarPane.h"

#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

}  // namespace

CKavelToolBarPane::CKavelToolBarPane() : CKavelToolBarPane(new CKavelToolBar) {}

CKavelToolBarPane::CKavelToolBarPane(CKavelToolBar* toolBar) : m_toolBar(toolBar) {
    ORVI_LOG(0, kLogPrefix, "CKavelToolBarPane()");
    setObjectName(QStringLiteral("KavelToolBarPane"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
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

void ShowMyMenuButtonOf(QWidget* frame, bool remove) {
    if (frame == nullptr) return;
    auto* pane = frame->findChild<CKavelToolBarPane*>();
    if (pane == nullptr) return;
    CKavelToolBar& toolBar = pane->GetToolBar();
    if (remove) {
        toolBar.removeMyMenu();
    } else {
        toolBar.addMyMenu();
        toolBar.repaint();
    }
}
