#include "MainFrm.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

#include "AppFont/AppFont.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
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
    SetKeyedWindow(0, status);
    // The relays reach this frame while it lives.
    SetMainFrameWindow(this);
}

CMainFrame::~CMainFrame() {
    if (GetMainFrameWindow() == this) {
        SetMainFrameWindow(nullptr);
    }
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

void CMainFrame::SetKeyedWindow(int key, QObject* window) {
    if (window == nullptr) {
        m_keyedWindows.remove(key);
    } else {
        m_keyedWindows.insert(key, window);
    }
}

QObject* CMainFrame::GetKeyedWindow(int key) const {
    return m_keyedWindows.value(key).data();
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = OnKavelMessage(message);
        return true;
    }
    return QMainWindow::event(event);
}

intptr_t CMainFrame::OnKavelMessage(CKavelMessageEvent& message) {
    switch (message.message) {
        case UM_RELAY_SEND: {
            const auto* record = reinterpret_cast<const CRelayRecord*>(message.wParam);
            if (record == nullptr) {
                return -1;
            }
            return SendKavelMessage(GetKeyedWindow(record->key), record->message, record->wParam,
                                    record->lParam, {}, -1);
        }
        case UM_LIBRARY_SEND: {
            const auto* record = reinterpret_cast<const CLibraryRecord*>(message.wParam);
            if (record == nullptr) {
                return -1;
            }
            return SendKavelMessage(GetKeyedWindow(kLibraryBarKey), record->message, record->wParam,
                                    record->lParam, {}, -1);
        }
        default:
            return 0;
    }
}
