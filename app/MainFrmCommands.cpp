// The main frame's command route: the QActions of the command ids, menu 128 with accelerator
// table 128, the route a command walks and the state update whenever the event queue empties.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>

#include "Common/KavelMessage.h"
#include "KavelMenuBar.h"
#include "KavelVisualManager.h"
#include "MainFrm.h"
#include "orvi/Log.h"
#include "orvi/LogQuiet.h"

namespace {

constexpr int kPopup = -1;
constexpr int kEndPopup = -2;

}  // namespace

QAction* CMainFrame::GetCommandAction(int id) {
    if (id <= 0) return nullptr;
    if (QAction* action = m_actions.value(id, nullptr)) return action;
    auto* action = new QAction(CommandText(id), this);
    action->setObjectName(QStringLiteral("Command%1").arg(id));
    action->setData(id);
    // Shortcuts work anywhere in the frame; a focused window that takes the key first (an edit
    // box and its editing keys) keeps it.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    m_actions.insert(id, action);
    return action;
}

std::vector<CCommandTarget*> CMainFrame::CommandRoute() {
    std::vector<CCommandTarget*> route;
    if (QMdiSubWindow* child = GetActiveChild()) {
        auto* target = dynamic_cast<CCommandTarget*>(child);
        if (target == nullptr) target = dynamic_cast<CCommandTarget*>(child->widget());
        if (target != nullptr) {
            route.push_back(target->GetRouteView());
            // The Toolbox's undo and redo bar answers the toolbar's undo and redo first.
            route.push_back(dynamic_cast<CCommandTarget*>(m_toolPane.data()));
            route.push_back(target);
        }
    }
    route.push_back(this);
    route.push_back(dynamic_cast<CCommandTarget*>(QCoreApplication::instance()));
    return route;
}

bool CMainFrame::OnCmdMsg(int id) {
    return RouteCommand(CommandRoute(), id);
}

void CMainFrame::UpdateCommandStates() {
    if (m_updatingCommands) return;
    m_updatingCommands = true;
    // Asked whenever the event queue empties: its routine lines would fill a diagnosing log.
    Orvi::Log::Quiet quiet;
    const std::vector<CCommandTarget*> route = CommandRoute();
    // A copy: an update handler may make actions.
    const QList<QAction*> actions = m_actions.values();
    for (QAction* action : actions) {
        CCmdUI ui(action->data().toInt());
        RouteUpdate(route, ui);
        action->setVisible(!ui.m_removed);
        action->setEnabled(ui.m_enabled);
        if (ui.m_checkChanged) {
            action->setCheckable(true);
            action->setChecked(ui.m_checked);
        }
    }
    UpdateSharedKeys();
    m_updatingCommands = false;
}

void CMainFrame::UpdateSharedKeys() {
    const QKeySequence key(Qt::CTRL | Qt::Key_I);
    const bool library = GetActiveChild() == nullptr || IsLibraryFocused(0);
    QAction* import = GetCommandAction(ID_FILE_IMPORT_KAVEL);
    QAction* italic = GetCommandAction(ID_TEXT_ITALIC);
    QAction* owner = library ? import : italic;
    QAction* other = library ? italic : import;
    // Never both at once: a key two actions share runs neither.
    if (!other->shortcut().isEmpty()) other->setShortcut(QKeySequence());
    if (owner->shortcut() != key) owner->setShortcut(key);
}

void CMainFrame::OnIdle() {
    UpdateCommandStates();
}

void CMainFrame::CreateMenus() {
    setMenuBar(new CKavelMenuBar(this));
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));
    // The menus use the UI font at 16 pixels.
    QFont font = QApplication::font();
    font.setPixelSize(16);
    bar->setFont(font);
    std::vector<QMenu*> open;
    for (const KavelMenuEntry& entry : MainMenuEntries()) {
        if (entry.id == kPopup) {
            const QString title = QCoreApplication::translate("KavelMenu", entry.text);
            QMenu* menu = open.empty() ? bar->addMenu(title) : open.back()->addMenu(title);
            open.push_back(menu);
        } else if (entry.id == kEndPopup) {
            if (!open.empty()) open.pop_back();
        } else if (!open.empty()) {
            if (entry.id == 0) {
                open.back()->addSeparator();
            } else {
                open.back()->addAction(GetCommandAction(entry.id));
            }
        }
    }
    // Accelerator table 128: the keys of each command; every listed command has its action.
    for (const KavelAccelerator& accelerator : MainAccelerators()) {
        QAction* action = GetCommandAction(accelerator.id);
        action->setShortcuts(accelerator.keys);
        // Accelerators of commands outside the menus still need the frame to own them.
        addAction(action);
    }
    // Ctrl+I's two commands: the frame owns both, the key goes to one of them.
    addAction(GetCommandAction(ID_FILE_IMPORT_KAVEL));
    UpdateSharedKeys();
    // Toolbar and My menu commands exist before their buttons, so that the state update covers
    // them from the start.
    for (int id = ID_TB_NEW; id <= ID_TB_MY_MENU_MORE; ++id) GetCommandAction(id);
    for (int id : {ID_TB_SAVE_ALL, ID_TB_NEW_DROPDOWN, ID_TB_NEW_KIND_SCRIBLET, ID_TB_NEW_KIND_NOTE,
                   ID_TAB_CLOSE, ID_REMOVED_ENTRY_FIRST, ID_REMOVED_ENTRY_SECOND})
        GetCommandAction(id);
    auto* looks = new QActionGroup(this);
    for (int id = ID_VIEW_APPLOOK_FIRST; id <= ID_VIEW_APPLOOK_LAST; ++id)
        looks->addAction(GetCommandAction(id));
}

void CMainFrame::RegisterCommands() {
    // Commands of the frame itself; the note windows, the library and the application carry
    // the rest.
    OnUpdateRange(ID_REMOVED_ENTRY_FIRST, ID_REMOVED_ENTRY_SECOND, [](CCmdUI& ui) { ui.Remove(); });
    RegisterMenuCommands();
    OnCommandId(ID_VIEW_STATUS_BAR, [this](int) {
        NotifyActiveChild();
        QStatusBar* status = statusBar();
        if (status->isVisible()) {
            status->hide();
            CloseStatusBarTools();
        } else {
            status->show();
            if (GetActiveChild() != nullptr) CreateNoteTagInStatusBar();
        }
    });
    OnUpdateId(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(statusBar()->isVisible() ? 1 : 0);
    });
    OnCommandRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, [this](int id) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_applicationLook = id;
        ApplyApplicationLook(id);
        update();
        QSettings().setValue(QStringLiteral("ApplicationLook"), id);
        QApplication::restoreOverrideCursor();
    });
    OnUpdateRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetRadio(ui.m_nID == m_applicationLook);
    });
    OnCommandId(ID_TAB_CLOSE, [this](int) {
        if (QMdiSubWindow* child = GetActiveChild()) {
            QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        }
    });
}
