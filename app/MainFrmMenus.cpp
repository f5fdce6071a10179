// The main frame's menu commands and their update rules: the library's commands while no note
// has them, the View toggles, the Tools entries, sign-in and sign-out, the toolbar's New and My
// menu popups.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "ApplicationDoc.h"
#include "ChildFrm.h"
#include "Common/CheckPasswordDlg.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Common/NoteOptions.h"
#include "Common/SelectButton.h"
#include "FileManager/DownloadsTab.h"
#include "FileManager/EditCover.h"
#include "FileManager/SelectCover.h"
#include "KavelDockablePane.h"
#include "MainFrm.h"
#include "Option/OptionTab.h"
#include "ProgramOptionHost.h"
#include "ToolBar/KavelToolBarPane.h"
#include "ToolBar/MyMenu.h"
#include "ToolBar/MyMenuCatalogue.h"
#include "WindowsDialog.h"
#include "orvi/Log.h"

namespace {

// Fills the frame's command table with handlers and update rules, and builds the two toolbar
// popups. A click in a popup goes back through OnCmdMsg, so it walks the same route as a menu
// entry and an open note can answer it before the frame does. Update rules run in the idle pass
// and write the state of the frame's actions, which the My menu popup then mirrors. When
// m_frameDialogs is set it stands in for several of the dialogs, so a handler that opens one has
// to test it first. The toolbar, the panes and the options may be absent, and the code checks them
// before use.
constexpr const char* kMenusLogPrefix = "[APP] ";
// The My menu entries' background picture.
constexpr unsigned kMyMenuEntryBackground = 1965;
// Also the menu bar height that must be exceeded before popup entries get icons, see
// BuildMyMenuPopup.
constexpr int kMenuBitmapSide = 18;
constexpr int kLibraryFindMessage = 1395;
constexpr int kToolPaneShowMessage = 1202;

// The entry's 18 x 18 picture: the background, then the icon, over opaque black.
QIcon MyMenuEntryIcon(unsigned icon) {
    // A new QImage holds uninitialised pixels, so the canvas is filled with full transparency
    // before anything is drawn on it.
    QImage canvas(kMenuBitmapSide, kMenuBitmapSide, QImage::Format_ARGB32);
    canvas.fill(QColor(255, 255, 255, 0));
    {
        // The inner block ends this painter before the canvas is itself drawn into the second
        // image.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect square(0, 0, kMenuBitmapSide, kMenuBitmapSide);
        const QImage background = LoadPngResourceImage(kMyMenuEntryBackground);
        // A picture that fails to load is skipped. If both are missing the canvas stays
        // transparent and the icon comes out as a plain black square.
        if (!background.isNull()) painter.drawImage(square, background);
        const QImage picture = LoadPngResourceImage(icon);
        if (!picture.isNull()) painter.drawImage(square, picture);
    }
    // RGB32 carries no alpha, so blending happens here: a half-transparent white pixel over the
    // black fill becomes mid grey. Without the fill it would blend with whatever the memory held.
    QImage opaque(canvas.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    // The temporary painter is gone at the end of this statement, so the image is finished when
    // the next line converts it.
    QPainter(&opaque).drawImage(0, 0, canvas);
    return QIcon(QPixmap::fromImage(opaque));
}

// Commands the import/export window runs through the frame's dialogs; the note-file import is
// the window's own.
bool IsImportExportCommand(int id) {
    switch (id) {
        case ID_FILE_IMPORT_GOOGLE:
        case ID_FILE_EXPORT_IMAGES:
        case ID_FILE_EXPORT_GOOGLE:
        case ID_TB_EXPORT:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Turns the stored list, whose items are catalogue indices as text, into popup entries from
// firstHidden to the end. Order and duplicates are kept, and index 0 means a separator with
// command 0. With the list "3", "0", "x", "5" and firstHidden 1, the result is a separator and
// then entry 5, provided the catalogue reaches that far. A negative firstHidden counts as 0, and
// one past the end gives an empty result.
std::vector<MyMenuPopupEntry> MyMenuPopupEntries(const QStringList& list, int firstHidden) {
    std::vector<MyMenuPopupEntry> entries;
    for (int position = std::max(firstHidden, 0); position < list.size(); ++position) {
        bool ok = false;
        const int index = list.at(position).toInt(&ok);
        // This check guards the kCommand lookup below and also the kIcon lookup in
        // BuildMyMenuPopup, which uses the index without testing it again.
        if (!ok || index < 0 || index >= MyMenuCatalogue::kEntryCount) continue;
        MyMenuPopupEntry entry;
        entry.index = index;
        entry.separator = index == 0;
        entry.command = entry.separator ? 0 : MyMenuCatalogue::kCommand[index];
        entries.push_back(entry);
    }
    return entries;
}

// True for every id outside IsImportExportCommand. For those inside it, something must be there to
// run the command: either m_frameDialogs or a window that implements IImportExport. Update rules
// combine this with their own condition, so an entry is not offered when its handler would find
// nobody to call.
bool CMainFrame::ImportExportReachable(int id) const {
    return !IsImportExportCommand(id) || m_frameDialogs != nullptr ||
           dynamic_cast<IImportExport*>(m_importExport.data()) != nullptr;
}

// Null when the pane is missing or is of another class. The toolbar belongs to the pane, so
// callers test the pointer, use it at once and do not delete it.
CKavelToolBar* CMainFrame::GetMainToolBar() const {
    auto* pane = qobject_cast<CKavelToolBarPane*>(m_toolBarPane.data());
    return pane != nullptr ? &pane->GetToolBar() : nullptr;
}

// Builds a fresh popup on each call, so it reflects the current list and the buttons hidden at
// that moment. The menu deletes itself when closed, so a caller must not keep the pointer. Without
// options the result is an empty menu, not null.
QMenu* CMainFrame::BuildMyMenuPopup(QWidget* parent) {
    ORVI_LOG(1, kMenusLogPrefix, "OnMyMenuSubItem() ");
    CKavelToolBar* toolBar = GetMainToolBar();
    const CNoteOptions* options = NoteOptions();
    auto* menu = new QMenu(parent != nullptr ? parent : this);
    menu->setObjectName(QStringLiteral("MyMenuPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (options == nullptr) return menu;
    // Without a toolbar no button shows any entry, so the popup starts at 0 and offers the whole
    // list.
    const int firstHidden = toolBar != nullptr ? toolBar->GetFirstHiddenItem() : 0;
    // The height must be greater than the picture's side: a bar 24 pixels high gives icons, one of
    // exactly 18 gives none.
    const bool pictures = menuBar()->height() > kMenuBitmapSide;
    for (const MyMenuPopupEntry& entry : MyMenuPopupEntries(options->m_myMenuList, firstHidden)) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        const QString name = toolBar != nullptr ? toolBar->GetMyMenuItemName(entry.index)
                                                : CommandText(entry.command);
        QAction* action = menu->addAction(name);
        action->setData(entry.command);
        if (pictures) action->setIcon(MyMenuEntryIcon(MyMenuCatalogue::kIcon[entry.index]));
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCmdMsg(command); });
        // An entry is enabled as its command is (the row's button of the same command is): the
        // idle update keeps the frame's action of the command, and the entry follows it while
        // the pop-up shows.
        if (QAction* state = GetCommandAction(command)) {
            action->setEnabled(state->isEnabled());
            // The popup entry is the context object, so Qt drops the connection when the closed
            // menu deletes it. The captured pointer is therefore not used after the entry is gone,
            // although the frame's own action lives on.
            connect(state, &QAction::changed, action,
                    [action, state] { action->setEnabled(state->isEnabled()); });
        }
    }
    return menu;
}

QMenu* CMainFrame::BuildNewPopup(QWidget* parent) {
    auto* menu = new QMenu(parent != nullptr ? parent : this);
    menu->setObjectName(QStringLiteral("NewPopup"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    // Kind 1 is also the fallback when the application object is of another class, which leaves
    // the note entry checked.
    const int lastKind = app != nullptr ? app->m_newNoteKind : 1;
    for (const auto& [command, text] :
         {std::pair{int(ID_TB_NEW_KIND_NOTE), KavelString(3374)},
          std::pair{int(ID_TB_NEW_KIND_SCRIBLET), KavelString(59587)}}) {
        QAction* action = menu->addAction(text);
        action->setData(command);
        action->setCheckable(true);
        // Exactly one entry is checked. For kind 1 the note entry compares true with true; for
        // kind 2 it compares true with false and stays clear, while the scriblet entry compares
        // false with false and is checked. Any kind other than 1 thus counts as the scriblet.
        action->setChecked((command == ID_TB_NEW_KIND_NOTE) == (lastKind == 1));
        connect(action, &QAction::triggered, this, [this, command] { OnCmdMsg(command); });
    }
    return menu;
}

// Mode 0 changes the cover, mode 1 changes the template, and any other value opens the wizard. The
// store flag matters to the dialog in mode 1 only, where it is passed on as 1 or 0.
void CMainFrame::RunSelectCover(int mode, bool store) {
    // The new-note wizard, unless a test records the request.
    if (m_frameDialogs) {
        m_frameDialogs->RunSelectCover(mode, store);
        return;
    }
    auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
    CSelectCover dialog(app != nullptr ? &app->GetTemplateCatalogue() : nullptr, this);
    if (mode == 0)
        dialog.SetChangeCoverMode();
    else if (mode == 1)
        dialog.SetChangeTemplateMode(store ? 1 : 0, 0);
    else
        dialog.SetWizardMode();
    dialog.DoModal();
}

void CMainFrame::OnEditCover() {
    ORVI_LOG(1, kMenusLogPrefix, "OnEditCover()");
    // A local copy keeps the prompt and the editor on the same note, even if the selection changes
    // while a dialog is open.
    const QString path = m_selectedNotePath;
    if (path.isEmpty()) return;
    // The edit-cover dialog, unless a test records the request.
    auto runEditor = [this](const QString& note, const QString& password) {
        if (m_frameDialogs) {
            m_frameDialogs->RunCoverEditor(note, password);
            return;
        }
        EditCover dialog(note, this);
        dialog.SetPassword(password);
        dialog.DoModal();
    };
    // A note that is not locked goes straight to the editor with an empty password.
    if (!IsLockedNote(path)) {
        runEditor(path, QString());
        return;
    }
    const QString title = QFileInfo(path).completeBaseName();
    // Each pass asks once. IDOK opens the editor with the password just entered, kWrongPassword
    // asks again, and every other result, such as a cancelled prompt, leaves without editing.
    for (;;) {
        ORVI_LOG(1, kMenusLogPrefix, "Check Password()");
        QString password;
        int result = 0;
        // When m_passwordPrompt is set it replaces the dialog and fills the password through its
        // last argument. Its result must use the same codes, because the tests below do not tell
        // the two sources apart.
        if (m_passwordPrompt) {
            result = m_passwordPrompt(path, title, password);
        } else {
            CCheckPasswordDlg prompt;
            prompt.SetFilePath(path);
            prompt.SetTile(title);
            result = prompt.DoModal();
            password = prompt.GetPassword();
        }
        if (result == IDOK) {
            runEditor(path, password);
            return;
        }
        if (result != CCheckPasswordDlg::kWrongPassword) return;
    }
}

// The menu's corner goes to the button's lower left corner in global coordinates: a button 30
// pixels high at (200, 50) opens it at (200, 80). Without a button the frame's own top left corner
// is used. popup() returns at once, so the menu must outlive this call, which is why the builders
// allocate it on the heap and let it delete itself on close.
void CMainFrame::TrackPopupBelow(QMenu* menu, QWidget* button) {
    const QPoint at = button != nullptr ? button->mapToGlobal(QPoint(0, button->height()))
                                        : mapToGlobal(QPoint(0, 0));
    menu->popup(at);
}

// Tells whether a target ahead of the frame in the route has a handler for the command. The walk
// has to stop at the frame, since the frame registers handlers for many of the same ids and would
// otherwise find itself. Without an active note the frame comes first and the answer is false. The
// route may hold null entries, which are skipped.
bool CMainFrame::ActiveChildHandles(int id) {
    const std::vector<CCommandTarget*> route = CommandRoute();
    for (CCommandTarget* target : route) {
        if (target == this) break;
        if (target != nullptr && target->HasCommandHandler(id)) return true;
    }
    return false;
}

// The widget of a pane that takes the keyboard focus: the pane itself when it takes it, else its
// first shown list or tree, else its first shown control that takes it.
static QWidget* FocusTargetOf(QWidget* pane) {
    if (pane == nullptr || !pane->isVisible()) return nullptr;
    // Qt's StrongFocus and WheelFocus include the TabFocus bit, so this test accepts them too; a
    // widget with ClickFocus alone does not pass.
    if (pane->focusPolicy() & Qt::TabFocus) return pane;
    QWidget* first = nullptr;
    for (QWidget* child : pane->findChildren<QWidget*>()) {
        if (!child->isVisible() || !child->isEnabled() || !(child->focusPolicy() & Qt::TabFocus))
            continue;
        // A list or tree wins at once, even when another control was found before it. That control
        // is only remembered as the fallback.
        if (qobject_cast<QAbstractItemView*>(child) != nullptr) return child;
        if (first == nullptr) first = child;
    }
    return first;
}

void CMainFrame::MoveFocusToPane(int step) {
    std::vector<QWidget*> panes;
    if (!m_libraryBar.isNull()) panes.push_back(m_libraryBar->widget());
    if (QMdiSubWindow* child = GetActiveChild()) {
        auto* target = dynamic_cast<CCommandTarget*>(child);
        if (target == nullptr) target = dynamic_cast<CCommandTarget*>(child->widget());
        // The view can be null or no widget, in which case a null pointer is stored. FocusTargetOf
        // answers null for it, and the filter below drops it.
        if (target != nullptr) panes.push_back(dynamic_cast<QWidget*>(target->GetRouteView()));
    }
    if (!m_toolPane.isNull()) panes.push_back(m_toolPane->widget());
    std::vector<QWidget*> shown;
    for (QWidget* pane : panes) {
        if (FocusTargetOf(pane) != nullptr) shown.push_back(pane);
    }
    if (shown.empty()) return;
    const int count = static_cast<int>(shown.size());
    QWidget* focus = QApplication::focusWidget();
    // Stays -1 when the focus is outside the listed panes, for instance in the toolbar or when no
    // widget has it.
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (focus != nullptr && (focus == shown[i] || shown[i]->isAncestorOf(focus))) current = i;
    }
    // Wraps around at both ends. With three panes, forward from 2 gives (2 + 1 + 3) % 3 = 0 and
    // backward from 0 gives (0 - 1 + 3) % 3 = 2. Adding count matters because -1 % 3 is -1 in C++,
    // an invalid index. With no current pane, forward starts at the first and backward at the
    // last.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count;
    QWidget* target = FocusTargetOf(shown[next]);
    // A floating pane is a window of its own: it takes the activation with the focus.
    if (target->window() != QApplication::activeWindow()) target->window()->activateWindow();
    target->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

// Called from RegisterCommands. The handlers capture the frame and run much later, so they look up
// the active note, the panes and the options on each call instead of keeping pointers to them.
void CMainFrame::RegisterMenuCommands() {
    // The library's Edit cover (note list, search results, folder tree): the selected note.
    OnCommandId(ID_EDIT_COVER, [this](int) { OnEditCover(); });
    // F6 and Shift+F6: the next and the previous pane of the window, in the order library pane,
    // the active note's view, the Toolbox.
    OnCommandId(ID_NEXT_PANE, [this](int) { MoveFocusToPane(1); });
    OnCommandId(ID_PREV_PANE, [this](int) { MoveFocusToPane(-1); });
    // Note commands: the note's window handles them; the frame's empty handlers keep them
    // enabled while a note is open, and the rule below disables them without one.
    const int noteCommands[] = {ID_FILE_PRINT_PREVIEW, ID_FILE_SAVE_NOTE,    ID_FILE_SEND_TO,
                                ID_VIEW_ZOOM_TO,       ID_VIEW_NORMAL,       ID_VIEW_FIT_WINDOW,
                                ID_VIEW_FIT_WIDTH,     ID_VIEW_SIDE_BY_SIDE, ID_ADD_PAGE_ASK,
                                ID_ADD_PAGE_BLANK,     ID_ADD_PAGE_TEMPLATE};
    for (int id : noteCommands) OnCommandId(id, [](int) {});
    for (int id : noteCommands) {
        OnUpdateId(id, [this](CCmdUI& ui) {
            if (!IsNoteOpen()) ui.Enable(false);
        });
    }
    OnUpdateId(ID_TB_SEND_TO, [this](CCmdUI& ui) {
        if (!IsNoteOpen()) ui.Enable(false);
    });
    // These four are set in both directions, while the rules above only disable and leave the
    // answer as it came when a note is open.
    for (int id :
         {int(ID_FILE_SAVE_NOTE_AS), int(ID_TB_SAVE), int(ID_TB_SAVE_AS), int(ID_TB_SAVE_ALL)})
        OnUpdateId(id, [this](CCmdUI& ui) { ui.Enable(IsNoteOpen()); });

    // The library's commands: the frame answers those the note window does not handle.
    for (int id :
         {ID_TB_NEW, ID_TB_NEW_TEMPLATE, ID_TB_NEW_FOLDER, ID_TB_IMPORT, ID_FILE_NEW_NOTE,
          ID_FILE_NEW_NOTE_TEMPLATE, ID_FILE_NEW_SCRIBLET, ID_FILE_NEW_FOLDER, ID_FILE_IMPORT_KAVEL,
          ID_FILE_IMPORT_GOOGLE, ID_TB_NEW_KIND_SCRIBLET, ID_TB_NEW_KIND_NOTE})
        OnUpdateId(id, [this](CCmdUI& ui) {
            // Returning without touching ui leaves the state to the note's side, which would
            // otherwise be overwritten by the library's answer.
            if (ActiveChildHandles(ui.m_nID)) return;
            // The two note-file imports need the window itself, because their handler calls
            // nothing else. For the other ids m_frameDialogs is enough.
            const bool reachable =
                (ui.m_nID == ID_FILE_IMPORT_KAVEL || ui.m_nID == ID_TB_IMPORT)
                    ? dynamic_cast<IImportExport*>(m_importExport.data()) != nullptr
                    : ImportExportReachable(ui.m_nID);
            ui.Enable(IsLibraryCommandEnabled(ui.m_nID) && reachable);
        });
    for (int id : {ID_EDIT_UNDO, ID_EDIT_REDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                   ID_EDIT_DELETE, ID_EDIT_SELECT_ALL, ID_EDIT_FIND_NEXT, ID_EDIT_REPLACE,
                   ID_TB_UNDO, ID_TB_REDO, ID_TB_CUT, ID_TB_COPY, ID_TB_PASTE, ID_TB_DELETE})
        OnUpdateId(id, [this](CCmdUI& ui) {
            // With no handler on the note's side, the library must both have the focus and allow
            // the command. Copy is thus disabled while the focus is elsewhere, even if the library
            // has something selected.
            if (!ActiveChildHandles(ui.m_nID))
                ui.Enable(IsLibraryFocused(0) && IsLibraryCommandEnabled(ui.m_nID));
        });
    for (int id :
         {ID_FILE_PRINT, ID_FILE_EXPORT_IMAGES, ID_FILE_EXPORT_GOOGLE, ID_TB_EXPORT, ID_TB_PRINT})
        OnUpdateId(id, [this](CCmdUI& ui) {
            if (ActiveChildHandles(ui.m_nID)) return;
            const bool active = GetActiveChild() != nullptr;
            const bool reachable = ImportExportReachable(ui.m_nID);
            // With an active note the command needs only to be reachable, wherever the focus is.
            // With no note and the focus outside the library, active is false and the command is
            // disabled. The library is asked only when no note is active and it has the focus.
            if (active || !IsLibraryFocused(0)) {
                ui.Enable(active && reachable);
            } else {
                ui.Enable(IsLibraryCommandEnabled(ui.m_nID) && reachable);
            }
        });
    // Import and export run in the import/export window, after the active note is quieted.
    for (int id : {ID_FILE_IMPORT_KAVEL, ID_TB_IMPORT})
        OnCommandId(id, [this](int) {
            NotifyActiveChild();
            if (auto* importer = dynamic_cast<IImportExport*>(m_importExport.data()))
                importer->ImportKavelfiles(QString(), 1);
        });
    // A test's recording dialogs, else the import/export window.
    OnCommandId(ID_FILE_IMPORT_GOOGLE, [this](int) {
        NotifyActiveChild();
        if (m_frameDialogs) {
            m_frameDialogs->ImportGoogleDocs();
        } else if (auto* window = dynamic_cast<IImportExport*>(m_importExport.data())) {
            window->ImportGoogledocs();
        }
    });
    for (int id : {ID_FILE_EXPORT_IMAGES, ID_TB_EXPORT})
        OnCommandId(id, [this](int) {
            NotifyActiveChild();
            auto* child = dynamic_cast<CChildFrame*>(GetActiveChild());
            // The path stays empty when there is no active note window or it has no document, and
            // the export is then called with the empty path.
            const QString path = child != nullptr && child->GetDocument() != nullptr
                                     ? child->GetDocument()->GetNotePath()
                                     : QString();
            if (m_frameDialogs) {
                m_frameDialogs->ExportKavelFilesToImage(path, 3);
            } else if (auto* window = dynamic_cast<IImportExport*>(m_importExport.data())) {
                window->ExportKavelfilesToImage(path, 3);
            }
        });
    OnCommandId(ID_FILE_EXPORT_GOOGLE, [this](int) {
        NotifyActiveChild();
        if (m_frameDialogs) {
            m_frameDialogs->ExportGoogleDocs();
        } else if (auto* window = dynamic_cast<IImportExport*>(m_importExport.data())) {
            window->ExportGoogleDocs();
        }
    });
    // Both ids are passed on as ID_FILE_PRINT, so the library has a single print command to deal
    // with.
    for (int id : {ID_FILE_PRINT, ID_TB_PRINT})
        OnCommandId(id, [this](int) { RunLibraryCommand(ID_FILE_PRINT); });
    // Maps each id to the one the library understands, so ID_TB_CUT from the toolbar runs as
    // ID_EDIT_CUT.
    const std::pair<int, int> editing[] = {{ID_EDIT_CUT, ID_EDIT_CUT},
                                           {ID_EDIT_COPY, ID_EDIT_COPY},
                                           {ID_EDIT_PASTE, ID_EDIT_PASTE},
                                           {ID_EDIT_DELETE, ID_EDIT_DELETE},
                                           {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL},
                                           {ID_TB_CUT, ID_EDIT_CUT},
                                           {ID_TB_COPY, ID_EDIT_COPY},
                                           {ID_TB_PASTE, ID_EDIT_PASTE},
                                           {ID_TB_DELETE, ID_EDIT_DELETE}};
    for (const auto& [id, libraryId] : editing) {
        // A plain copy for the lambda, since structured bindings cannot be captured before C++20.
        const int command = libraryId;
        OnCommandId(id, [this, command](int) {
            // While a note is open the library acts only if its tree is active. Otherwise a Delete
            // meant for the note could reach the selection in the library.
            if (GetActiveChild() == nullptr || IsLibraryTreeActive()) RunLibraryCommand(command);
        });
    }
    for (int id : {ID_FILE_NEW_FOLDER, ID_TB_NEW_FOLDER})
        OnCommandId(id, [this](int) { NewFolder(); });
    OnCommandId(ID_EDIT_FIND, [this](int) {
        NotifyActiveChild();
        SendToLibraryWindow(kLibraryFindMessage, intptr_t{0}, intptr_t{0});
    });
    OnUpdateId(ID_EDIT_FIND, [this](CCmdUI& ui) { ui.Enable(IsLibraryShownOrPinned()); });

    // View.
    OnCommandId(ID_VIEW_LEFT_PANEL, [this](int) {
        if (QDockWidget* library = m_libraryBar.data()) {
            // Shown and pinned count alike, matching the check mark set by the update rule below,
            // so the command always flips what the menu displays.
            if (IsLibraryShownOrPinned()) {
                // A pinned bar is docked again first, so that it is hidden at its side.
                auto* pane = qobject_cast<CKavelDockablePane*>(library);
                if (pane != nullptr && pane->IsAutoHideMode()) pane->SetAutoHideMode(false);
                library->hide();
            } else {
                library->show();
                // raise() brings the bar forward when it is tabbed with other docks, which show()
                // alone does not ensure.
                library->raise();
                library->activateWindow();
            }
        }
        NotifyActiveChild();
    });
    OnUpdateId(ID_VIEW_LEFT_PANEL, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(IsLibraryShownOrPinned() ? 1 : 0);
    });
    OnCommandId(ID_VIEW_EDITING_TOOLBARS, [this](int) {
        QDockWidget* pane = m_toolPane.data();
        if (!IsNoteOpen() || pane == nullptr) return;
        // The toggle works on the stored wish, not on the pane's visibility, and the check mark
        // shows that wish too. The guard above keeps the wish unchanged while no note is open or
        // the pane is missing.
        m_toolPaneWanted = m_toolPaneWanted != 0 ? 0 : 1;
        if (m_toolPaneWanted != 0) {
            pane->show();
            SendKavelMessage(pane, kToolPaneShowMessage, 0, 0);
        } else {
            pane->hide();
        }
    });
    OnUpdateId(ID_VIEW_EDITING_TOOLBARS, [this](CCmdUI& ui) {
        if (m_toolPane.isNull()) {
            // Unchanged while there is no pane: the default answer.
            return;
        }
        auto* child = dynamic_cast<CChildFrame*>(GetActiveChild());
        // View mode 2 disables the entry, but the check mark is still set from m_toolPaneWanted.
        const bool thumbnailsOnly = child != nullptr && child->GetDocument() != nullptr &&
                                    child->GetDocument()->Record().viewMode == 2;
        ui.Enable(IsNoteOpen() && !thumbnailsOnly);
        ui.SetCheck(m_toolPaneWanted);
    });
    // With a note the note window answers the thumbnail panel itself.
    OnUpdateId(ID_VIEW_THUMBNAIL_PANEL, [](CCmdUI& ui) { ui.Enable(false); });

    // The windows dialog over the note windows of every tab group.
    OnCommandId(ID_WINDOW_MANAGER, [this](int) {
        CWindowsDialog dialog(*this);
        dialog.exec();
    });

    // Tools.
    OnCommandId(ID_TOOLS_OPTIONS, [this](int) {
        ORVI_LOG(1, kMenusLogPrefix, "OnToolsOptions() ");
        // Stopped before the options open, so this timer does not fire while they are being
        // changed.
        KillTimer(kAutoSyncTimer);
        NotifyActiveChild();
        // The options dialog, unless a test records the request.
        if (m_frameDialogs) {
            m_frameDialogs->RunOptions();
            return;
        }
        // The host is declared before the dialog that holds its address, so it is destroyed after
        // it. Swapping the two lines would reverse that.
        CProgramOptionHost host(this);
        COptionTab dialog(&host, this);
        dialog.DoModal();
    });
    OnUpdateId(ID_TOOLS_OPTIONS, [](CCmdUI& ui) { ui.Enable(true); });
    // The wizard and the downloads dialog come with the cover and download windows.
    OnCommandId(ID_TOOLS_COVERS, [this](int) {
        ORVI_LOG(1, kMenusLogPrefix, "OnToolsCovers() ");
        NotifyActiveChild();
        RunSelectCover(0, false);
    });
    OnCommandId(ID_TOOLS_TEMPLATES, [this](int) {
        ORVI_LOG(1, kMenusLogPrefix, "OnToolsTemplates() ");
        NotifyActiveChild();
        RunSelectCover(1, true);
    });
    OnCommandId(ID_TOOLS_DOWNLOAD_BACKGROUNDS, [this](int) {
        ORVI_LOG(1, kMenusLogPrefix, "OnToolsDownloadsBackgroundimages() ");
        NotifyActiveChild();
        if (m_frameDialogs == nullptr) {
            // The program's downloads dialog over the application's package lists.
            auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance());
            if (app == nullptr) return;
            QSettings settings;
            RunBackgroundDownloads(this, app->m_backgroundPackages, getDownloadFolder(),
                                   bkdownload::ReadLimits(settings));
            return;
        }
        if (m_frameDialogs->IsOnline()) {
            m_frameDialogs->RunDownloads();
        } else {
            OpenNoticeBox(QCoreApplication::translate("Kavel", "Network Error"),
                          QCoreApplication::translate(
                              "Kavel", "No network connection. Connect to network and try again."),
                          QString(), KavelString(59448));
        }
    });
    // The wizard and the downloads dialog are always there.
    for (int id : {ID_TOOLS_COVERS, ID_TOOLS_TEMPLATES, ID_TOOLS_DOWNLOAD_BACKGROUNDS})
        OnUpdateId(id, [](CCmdUI& ui) { ui.Enable(true); });
    OnCommandId(ID_TOOLS_MY_MENU, [this](int) {
        ORVI_LOG(1, kMenusLogPrefix, "OnToolsMymenu() ");
        NotifyActiveChild();
        CMyMenu dialog(this);
        dialog.DoModal();
    });

    // Sign in and out.
    const std::pair<int, int> signIns[] = {{ID_SIGN_IN_CLOUD, 1}, {ID_SIGN_IN_EVERNOTE, 2}};
    for (const auto& [id, type] : signIns) {
        const int syncType = type;
        OnCommandId(id, [this, syncType](int) {
            const CNoteOptions* options = NoteOptions();
            // Sign-in is accepted only while no sync type is set. The update rule below removes
            // the entries in the other case, and this test covers a command that arrives by
            // another way.
            if (options == nullptr || options->m_values.syncType != 0) return;
            SendKavelMessage(this, UM_SIGN_IN, syncType, 0);
            RestartAutoSyncTimer();
        });
        OnUpdateId(id, [](CCmdUI& ui) {
            const CNoteOptions* options = NoteOptions();
            if (options == nullptr || options->m_values.syncType == 0) {
                ui.Enable(options == nullptr || !options->m_values.signInStatus);
            } else {
                ui.Remove();
            }
        });
    }
    OnUpdateId(ID_SIGN_OUT, [](CCmdUI& ui) {
        const CNoteOptions* options = NoteOptions();
        const int type = options != nullptr ? options->m_values.syncType : 0;
        // Type is 0 when the options are null, so inside this branch the pointer is known to be
        // valid. With type 1 or 2 this entry takes the place of the two sign-in entries, which are
        // removed then.
        if (type == 1 || type == 2) {
            ui.Enable(options->m_values.signInStatus);
        } else {
            ui.Remove();
        }
    });
    OnCommandId(ID_SIGN_OUT, [this](int) {
        const CNoteOptions* options = NoteOptions();
        if (options == nullptr) return;
        // The type is read before any message is sent, so the renewed sign-in at the end uses the
        // former type even if signing out changes the options.
        const int type = options->m_values.syncType;
        if ((type != 1 && type != 2) || !options->m_values.signInStatus) return;
        // A refusal returns before the first message, leaving the account and its state as they
        // were.
        if (m_frameDialogs ? !m_frameDialogs->ConfirmSyncedNotesDeletion()
                           : !ConfirmSignOut(type, options->m_values.accountId))
            return;
        // The order counts: sign out, switch the account, then offer the sign-in. The last step
        // runs only if a driver reports the type online, and the timer restarts only when the
        // sign-in answers with a nonzero value.
        SendKavelMessage(this, UM_SIGN_OUT_QUIET, 0, 0);
        SendKavelMessage(this, UM_SWITCH_ACCOUNT, 0, 0);
        // The sign-in of the same type is offered again when online.
        if (m_syncDrivers != nullptr && m_syncDrivers->IsOnline(type) &&
            SendKavelMessage(this, UM_SIGN_IN, type, 0) != 0)
            RestartAutoSyncTimer();
    });

    // Sync.
    for (int id : {ID_TOOLS_SYNC, ID_TB_SYNC}) {
        OnCommandId(id, [this](int command) {
            // One handler serves both ids, and only the menu entry notifies the active note; the
            // toolbar button does not.
            if (command == ID_TOOLS_SYNC) NotifyActiveChild();
            ORVI_LOG(1, kMenusLogPrefix, "OnMyMenuSync() ");
            const CNoteOptions* options = NoteOptions();
            // A sync already running for a signed-in user ends in a notice. The return comes
            // before KillTimer, so the timer is left as it was.
            if (options != nullptr && options->m_values.signInStatus && options->m_syncRunning) {
                OpenNoticeBox(KavelString(128),
                              QCoreApplication::translate("Kavel", "Synchronisation in progress"),
                              QString(), KavelString(59441));
                return;
            }
            // The timer is stopped first, so that a scheduled sync does not fire on top of the one
            // requested here.
            KillTimer(kAutoSyncTimer);
            SendKavelMessage(this, UM_SYNC_NOW, 0, 0);
        });
    }

    // Toolbar popups.
    OnCommandId(ID_TB_NEW_DROPDOWN, [this](int) {
        CKavelToolBar* toolBar = GetMainToolBar();
        TrackPopupBelow(BuildNewPopup(),
                        toolBar != nullptr ? toolBar->GetNewArrowButton() : nullptr);
    });
    OnCommandId(ID_TB_MY_MENU_MORE, [this](int) {
        CKavelToolBar* toolBar = GetMainToolBar();
        TrackPopupBelow(BuildMyMenuPopup(),
                        toolBar != nullptr ? toolBar->GetMoreButton() : nullptr);
    });
}
