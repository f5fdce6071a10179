#include "MainFrm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "AppFont/AppFont.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
// Widths of the first two status panes; the third takes the rest.
constexpr int kStatusPaneWidths[CMainFrame::kStatusPaneCount - 1] = {400, 144};

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Kavel"));
    setObjectName(QStringLiteral("MainFrame"));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);
    setAcceptDrops(true);

    m_mdiClient = new QMdiArea(this);
    m_mdiClient->setObjectName(QStringLiteral("MDIClient"));
    m_mdiClient->setViewMode(QMdiArea::TabbedView);
    m_mdiClient->setTabsClosable(true);
    m_mdiClient->setTabsMovable(true);
    setCentralWidget(m_mdiClient);

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < kStatusPaneCount; ++i) {
        auto* pane = new QLabel(status);
        pane->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        if (i < kStatusPaneCount - 1) {
            pane->setFixedWidth(kStatusPaneWidths[i]);
            status->addWidget(pane);
        } else {
            status->addWidget(pane, 1);
        }
        m_statusPanes[i] = pane;
    }
}

CMainFrame::~CMainFrame() {
    // The windows' font table goes with the frame; the engine's stays with the notes that use it.
    AppFont::close();
}

void CMainFrame::SetStatusText(const QString& text, int pane) {
    if (QLabel* label = GetStatusPane(pane)) label->setText(text);
}

QLabel* CMainFrame::GetStatusPane(int pane) const {
    return pane >= 0 && pane < kStatusPaneCount ? m_statusPanes[pane] : nullptr;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    ORVI_LOG(1, kLogPrefix, "CMainFrame::closeEvent()");
    m_mdiClient->closeAllSubWindows();
    if (!m_mdiClient->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
