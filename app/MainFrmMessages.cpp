// The main frame's side of the program's messages: relays to keyed windows, the library's paths,
// open requests, status and progress reports, the tag and tool panes and the tab groups.

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "AppPaths/AppPaths.h"
#include "Application.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "MainFrm.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// A message word carries either a number or an address, and the word itself does not say which. T
// must therefore be the type the sender took the address of, because this cast checks nothing. A
// zero word turns into a null pointer, which callers test for before use.
template <typename T>
T* Pointer(intptr_t word) {
    return reinterpret_cast<T*>(word);
}

// Copies into the sender's string; 0 for a null one.
intptr_t CopyOut(intptr_t word, const QString& value) {
    auto* target = Pointer<QString>(word);
    if (target == nullptr) return 0;
    *target = value;
    return 1;
}

// The opposite direction to CopyOut: value takes a copy of the sender's string, so that string
// need not outlive the call. A null word leaves value as it was and gives 0.
intptr_t CopyIn(intptr_t word, QString& value) {
    const auto* source = Pointer<const QString>(word);
    if (source == nullptr) return 0;
    value = *source;
    return 1;
}

}  // namespace

// Dispatches on the message number. What the two words hold, and what the answer means, differs
// from case to case: a count, a flag, an address or a yes/no. Unknown messages answer 0, the same
// value several handled cases give, so a sender cannot read 0 as "not handled".
intptr_t CMainFrame::OnKavelMessage(CKavelMessageEvent& message) {
    const intptr_t w = message.wParam;
    const intptr_t l = message.lParam;
    switch (message.message) {
        case UM_RELAY_SEND: {
            // A sent relay reads its record through the sender's pointer, which works because the
            // sender waits for the answer. A null record answers -1, unlike the posted variant
            // below, which answers 0 when its payload is of another type.
            const auto* record = Pointer<const CRelayRecord>(w);
            if (record == nullptr) return -1;
            ORVI_LOG(2, kLogPrefix, "SendMessageEtcWnd()  Wnd = %d, msg = %d", record->key,
                     record->message);
            return SendKavelMessage(GetKeyedWindow(record->key), record->message, record->wParam,
                                    record->lParam, {}, -1);
        }
        case UM_RELAY_POST: {
            // The record is the event's own value and goes with it whether or not a window
            // takes the message.
            if (!message.payload.canConvert<CRelayRecord>()) return 0;
            const auto record = message.payload.value<CRelayRecord>();
            ORVI_LOG(2, kLogPrefix, "PostMessageEtcWnd()  Wnd = %d, msg = %d", record.key,
                     record.message);
            // The answer tells whether the message could be posted, not what the target window
            // later makes of it.
            return PostKavelMessage(GetKeyedWindow(record.key), record.message, record.wParam,
                                    record.lParam)
                       ? 1
                       : 0;
        }
        case UM_LIBRARY_SEND: {
            // Same path as the keyed relay, but the target is fixed to the library bar, so this
            // record has no key field to fill.
            const auto* record = Pointer<const CLibraryRecord>(w);
            if (record == nullptr) return -1;
            ORVI_LOG(2, kLogPrefix, "OnSendMessage2LibraryBar() ");
            return SendKavelMessage(GetKeyedWindow(kLibraryBarKey), record->message, record->wParam,
                                    record->lParam, {}, -1);
        }
        case UM_LIBRARY_POST: {
            if (!message.payload.canConvert<CLibraryRecord>()) return 0;
            const auto record = message.payload.value<CLibraryRecord>();
            ORVI_LOG(2, kLogPrefix, "OnPostMessage2LibraryBar()");
            return PostKavelMessage(GetKeyedWindow(kLibraryBarKey), record.message, record.wParam,
                                    record.lParam)
                       ? 1
                       : 0;
        }
        case UM_GET_FILE_LIST_VIEW: {
            if (m_libraryBar.isNull()) return 0;
            // Views 0 and 1 both stand for the library bar itself; any other number is passed to
            // the bar to look up. The answer is a widget's address as an integer, or 0 when there
            // is no bar or no such view.
            if (w == 0 || w == 1) return reinterpret_cast<intptr_t>(m_libraryBar.data());
            auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
            QWidget* view =
                library != nullptr ? library->GetViewWindow(static_cast<int>(w)) : nullptr;
            return reinterpret_cast<intptr_t>(view);
        }
        case UM_GET_LIBRARY_VIEW_TYPE: {
            // The bar is held as a widget, so its interface is reached by a dynamic cast. With no
            // bar, or one without the interface, the type reads as 0.
            auto* library = dynamic_cast<ILibraryBar*>(m_libraryBar.data());
            return library != nullptr ? library->GetViewType() : 0;
        }
        case UM_OPEN_NOTE_REQUEST: {
            if (!message.payload.canConvert<COpenNoteRequest>()) return 0;
            const auto request = message.payload.value<COpenNoteRequest>();
            // The sender gets 0 whether or not the note opened; the result is used just for the
            // follow-up below.
            const int opened = m_factory->OpenNote(request.path, request.pageIndex, request.addPage,
                                                   request.discard);
            // With l at 1, a successful open is followed by a message to the editor view. It takes
            // two hops: the child that is active after the open is asked for its view, then that
            // view is told. Either one missing ends the follow-up quietly.
            if (opened == 1 && l == 1) {
                if (QMdiSubWindow* child = GetActiveChild()) {
                    QWidget* view =
                        WidgetFromAnswer(SendKavelMessage(child, UM_GET_EDITOR_VIEW, 0, 0, {}, 0));
                    if (view != nullptr) SendKavelMessage(view, UM_ACTIVE_VIEW_AFTER_OPEN, 0, 0);
                }
            }
            return 0;
        }
        case UM_SHOW_STATUS_PROGRESS:
            ShowStatusProgress(true, static_cast<int>(w));
            return 0;
        case UM_LIBRARY_CHANGED:
            // The change is not acted on here; it is left to the timer, started with 1500.
            StartTimer(kLibraryChangeTimer, 1500);
            return 0;
        case UM_GET_SELECTED_NOTE_PATH:
            // For both remembered paths, reading and writing alike, the string's address travels
            // in l and w is unused.
            return CopyOut(l, m_selectedNotePath);
        case UM_SET_SELECTED_NOTE_PATH:
            return CopyIn(l, m_selectedNotePath);
        case UM_GET_DROP_TARGET_PATH:
            return CopyOut(l, m_dropTargetPath);
        case UM_SET_DROP_TARGET_PATH:
            return CopyIn(l, m_dropTargetPath);
        case UM_CHECK_DATA_FOLDER: {
            // A plain file of that name fails this test just as a missing folder does.
            if (QFileInfo(QString::fromStdString(getDataFolder())).isDir()) return 1;
            OpenNoticeBox(QStringLiteral("Kavel"),
                          tr("Failed to find Kavel data folder.\nThe application will exit.\n"
                             "Restart Kavel."),
                          QString(), QString());
            // OpenNoticeBox returns while the box is still on screen, so the sender gets this 0
            // before the user has answered.
            return 0;
        }
        case UM_RELOAD_TAG_BAR:
            if (auto* tags = dynamic_cast<ITagBar*>(m_tagBar.data())) tags->ReloadTags();
            return 0;
        case UM_STATUS_SUMMARY: {
            const auto* record = Pointer<const CStatusSummaryRecord>(w);
            if (record == nullptr) return 0;
            ShowStatusSummary(record->text, record->countN, record->countM, record->kind);
            return 1;
        }
        case UM_SEARCH_PROGRESS:
            OnSearchProgress(static_cast<int>(l));
            return 0;
        case UM_SHOW_PAGE_PREVIEW: {
            const auto* path = Pointer<const QString>(w);
            const auto* rect = Pointer<const QRect>(l);
            // The rectangle is required, the path optional: without a path the preview shows the
            // note selected before. With one, the selection itself changes too, so a later
            // UM_GET_SELECTED_NOTE_PATH gives the new path.
            if (rect == nullptr) return 0;
            if (path != nullptr) m_selectedNotePath = *path;
            m_pagePreviewRect = *rect;
            // The old preview goes before the new one is made, so two are not on screen together.
            // If the factory gives none, the answer is still 1.
            delete m_pagePreview.data();
            if (QWidget* preview = m_factory->CreatePagePreview(*this, m_selectedNotePath, *rect)) {
                m_pagePreview = preview;
                preview->show();
            }
            return 1;
        }
        case UM_CREATE_TAG_BAR:
            // One missing bar is enough to run the creation, which fills in what is absent. It
            // returns early without an active note or a visible status bar, so the layout is
            // recalculated here in any case.
            if (m_tagBar.isNull() || m_zoomBar.isNull()) CreateNoteTagInStatusBar();
            RecalcStatusBarTools();
            return 1;
        case UM_SET_SORT_TYPE:
            m_sortType = static_cast<int>(w);
            return 0;
        case UM_GET_SORT_TYPE:
            return m_sortType;
        case UM_SET_SORT_ORDER:
            m_sortOrder = static_cast<int>(w);
            return 0;
        case UM_GET_SORT_ORDER:
            return m_sortOrder;
        case UM_SYNC_NOTICE:
            OnSyncNotice(static_cast<int>(w), static_cast<int>(l));
            return 0;
        case UM_SHOW_TOOL_PANE: {
            // Hiding needs w at 0 alone; showing needs l and m_toolPaneWanted both nonzero. With w
            // = 1 and l = 0 the pane stays as it is, shown or hidden.
            QDockWidget* pane = m_toolPane.data();
            if (pane == nullptr) return 1;
            if (w == 0) {
                pane->hide();
            } else if (l != 0 && m_toolPaneWanted != 0) {
                pane->show();
                SendKavelMessage(pane, UM_REFRESH_TOOL_PANE, 0, 0);
            }
            return 1;
        }
        case UM_ENSURE_TOOL_PANE:
            // The pane is made on the first request and docked on the right; later requests reuse
            // it. If the factory gives none, the messages below are skipped and the next request
            // tries again.
            if (m_toolPane.isNull()) {
                if (QDockWidget* pane = m_factory->CreateToolPane(*this)) {
                    m_toolPane = pane;
                    addDockWidget(Qt::RightDockWidgetArea, pane);
                }
            }
            if (!m_toolPane.isNull()) {
                SendKavelMessage(m_toolPane.data(), UM_REFRESH_TOOL_PANE, 0, 0);
                // The pane shows the form of the activated note's mode.
                SendKavelMessage(m_toolPane.data(), UM_ENSURE_TOOL_PANE, 0, 0);
            }
            return 1;
        case UM_NOTE_PATH_CHANGED: {
            const auto* oldPath = Pointer<const QString>(w);
            const auto* newPath = Pointer<const QString>(l);
            if (oldPath != nullptr && newPath != nullptr) OnNotePathChanged(*oldPath, *newPath);
            return 0;
        }
        case UM_SIGN_IN:
            return SignIn(static_cast<int>(w));
        case UM_SIGN_OUT_QUIET:
            return SignOutQuiet();
        case UM_SYNC_NOW:
            return SyncNow();
        case UM_STOP_SYNC:
            return StopSyncWithWait();
        case UM_SWITCH_ACCOUNT:
            return SwitchAccount(static_cast<int>(w));
        case UM_OPEN_PROGRESS:
            OnOpenProgress(static_cast<int>(w), static_cast<int>(l), false);
            return 0;
        case UM_SAVE_PROGRESS:
            OnOpenProgress(static_cast<int>(w), static_cast<int>(l), true);
            return 0;
        // The contents rectangle leaves out the bar's frame margins, so this height can be smaller
        // than the one in the rectangle that UM_GET_STATUS_BAR_RECT gives.
        case UM_GET_STATUS_BAR_HEIGHT:
            return statusBar()->contentsRect().height();
        case UM_GET_STATUS_BAR_RECT: {
            auto* rect = Pointer<QRect>(w);
            if (rect == nullptr) return 0;
            // geometry() is relative to the frame, so just its size is used; the origin is mapped
            // separately and the sender receives screen coordinates.
            const QRect bar = statusBar()->geometry();
            *rect = QRect(statusBar()->mapToGlobal(QPoint(0, 0)), bar.size());
            return 1;
        }
        case UM_RUN_VIEW_COMMAND:
            // The frame's own handler: the note window that asks is on the route itself.
            OnCommand(static_cast<int>(w));
            return 1;
        case UM_UPDATE_VIEW_COMMAND: {
            auto* ui = Pointer<CCmdUI>(w);
            if (ui != nullptr) OnUpdateCommand(*ui);
            return 1;
        }
        case UM_MOVE_TABS: {
            if (w == 1) {
                // Side by side: the active note leaves a group of several tabs for a new group
                // beside it.
                QMdiArea* active = GetMdiClient();
                QMdiSubWindow* current = GetActiveChild();
                // A group with a single tab is left alone, as moving that tab away would leave the
                // group empty.
                if (active == nullptr || current == nullptr || active->subWindowList().size() < 2)
                    return 1;
                m_tabMoveInProgress = 1;
                // The target index is one past the last group, which asks for a new one: with two
                // groups, at 0 and 1, it is 2.
                MoveTabToGroup(current, static_cast<int>(m_tabGroups.size()));
                m_tabMoveInProgress = 0;
                return 1;
            }
            // Every tab of the other groups joins the active group.
            QMdiArea* active = GetMdiClient();
            QMdiSubWindow* current = GetActiveChild();
            // The loop walks a copy of the group list, so it does not depend on m_tabGroups
            // staying unchanged while groups are retired.
            for (QMdiArea* group : std::vector<QMdiArea*>(m_tabGroups)) {
                if (group == active) continue;
                for (QMdiSubWindow* sub : group->subWindowList()) {
                    // The window leaves its old area before it joins the active one. Removing it
                    // does not delete it, but a widget given a new parent is hidden, hence the
                    // show() after the move.
                    group->removeSubWindow(sub);
                    active->addSubWindow(sub);
                    sub->show();
                }
                // The emptied group goes, as a group a move leaves without tabs does: kept, it
                // stayed on screen as an empty pane and the next side by side took it for a split
                // still in place.
                RetireTabGroup(group);
            }
            // Adding and showing windows can change the activation, so the note that was active
            // before the merge gets it back at the end.
            if (current != nullptr) active->setActiveSubWindow(current);
            m_tabMoveInProgress = 0;
            return 1;
        }
        case UM_ENSURE_PAGE_EDITOR:
            // The helper is made once and kept; a factory that gave none is asked again next time.
            if (!m_editPageHelper) m_editPageHelper = m_factory->CreateEditPageHelper(*this);
            return 1;
        case UM_CLOSE_PAGE_PREVIEW:
            // Deleting a null pointer does nothing, so closing with no preview open also answers
            // 1.
            delete m_pagePreview.data();
            return 1;
        case UM_FORWARD_TO_CHILD:
            if (QMdiSubWindow* child = GetActiveChild())
                SendKavelMessage(child, UM_FORWARD_TO_CHILD, 0, 0);
            return 1;
        case UM_IS_TAG_EDIT_ACTIVE: {
            auto* tags = dynamic_cast<ITagBar*>(m_tagBar.data());
            return tags != nullptr && tags->IsEditActive() ? 1 : 0;
        }
        case UM_SYNC_PROGRESS:
            ShowSyncTitle(static_cast<int>(w));
            return 0;
        case UM_SET_ACTIVE_TITLE: {
            const auto* title = Pointer<const QString>(w);
            QMdiSubWindow* child = GetActiveChild();
            if (title != nullptr && child != nullptr) child->setWindowTitle(*title);
            return 1;
        }
        case UM_REFRESH_TOOL_PANE:
            SendKavelMessage(m_toolPane.data(), UM_REFRESH_TOOL_PANE, 0, 0);
            return 1;
        case UM_FORWARD_TO_ZOOM_BAR:
            SendKavelMessage(m_zoomBar.data(), UM_ZOOM_BAR_LAYOUT, 0, 0);
            return 0;
        case UM_SET_DRAGGED_PATHS: {
            m_draggedPaths.clear();
            if (const auto* paths = Pointer<const QStringList>(l)) {
                // Prepending reverses the order: paths A, B, C are stored as C, B, A, and
                // OnDropDraggedPaths opens them in that stored order. A null list just empties the
                // store.
                for (const QString& path : *paths) m_draggedPaths.prepend(path);
            }
            return 1;
        }
        case UM_DROP_DRAGGED_PATHS:
            // With l at 1 the point is measured from the library's side and is shifted before the
            // hit test.
            if (const auto* point = Pointer<const QPoint>(w)) OnDropDraggedPaths(*point, l == 1);
            return 1;
        case UM_LIBRARY_NOTIFY:
            SendToLibraryWindow(UM_LIBRARY_NOTIFY_ITEM, 0, l);
            return 1;
        // Answers 1 when a docked side window takes much of the width. Hidden and floating windows
        // take no room and do not count. The widths are tested one by one, not added: a library of
        // 499 beside a pane of 215 gives 0, while a library of 500 alone gives 1.
        case UM_IS_WORK_AREA_NARROW: {
            const bool libraryDocked =
                !m_libraryBar.isNull() && m_libraryBar->isVisible() && !m_libraryBar->isFloating();
            const bool paneDocked =
                !m_toolPane.isNull() && m_toolPane->isVisible() && !m_toolPane->isFloating();
            if (!libraryDocked && !paneDocked) return 0;
            const bool wideLibrary = libraryDocked && m_libraryBar->contentsRect().width() >= 500;
            const bool widePane = paneDocked && m_toolPane->contentsRect().width() > 215;
            return wideLibrary || widePane ? 1 : 0;
        }
        case UM_ENABLE_TAG_BAR:
            // The two bars are treated differently: the tag bar is shown or hidden, the zoom bar
            // stays in place and has its controls switched. Any w other than 1 means off.
            if (QWidget* tagBar = m_tagBar.data()) tagBar->setVisible(w == 1);
            if (auto* zoom = dynamic_cast<IZoomBar*>(m_zoomBar.data()))
                zoom->EnableControls(w == 1);
            return 0;
        case UM_TOOL_PANE_TITLE:
            // Both titles are touched just while their window is docked; a floating one keeps the
            // title it has.
            if (!m_toolPane.isNull() && !m_toolPane->isFloating())
                m_toolPane->setWindowTitle(QStringLiteral("Toolbox"));
            if (!m_libraryBar.isNull() && !m_libraryBar->isFloating())
                SendToLibraryWindow(UM_LIBRARY_DOCKED_TITLE, 0, 0);
            return 0;
        case UM_STOP_NOTE_ACTIVITY:
            // The active note alone is told to stop recording; other open notes get no message.
            if (QMdiSubWindow* child = GetActiveChild())
                SendKavelMessage(child, UM_STOP_RECORDING, 0, 0);
            return 0;
        case UM_IS_PAGE_PREVIEW_VISIBLE:
            return !m_pagePreview.isNull() && m_pagePreview->isVisible() ? 1 : 0;
        case BM_APPLICATION_SET_FOREGROUND:
            BringToForeground();
            return 0;
        default:
            return 0;
    }
}

// Carries a changed path into everything that refers to the open note: the application's list of
// open notes first, then the document's own record, folder, name and path. When no document is
// open under the old path, nothing is touched, the list included.
void CMainFrame::OnNotePathChanged(const QString& oldPath, const QString& newPath) {
    INoteDocument* document = m_factory->FindOpenDocument(oldPath);
    if (document == nullptr) return;
    if (auto* app = qobject_cast<CApplicationApp*>(QCoreApplication::instance())) {
        const qsizetype at = app->m_openNotes.indexOf(oldPath);
        // Replaced in place, so the note keeps its position in the list.
        if (at >= 0) app->m_openNotes[at] = newPath;
    }
    document->SetRecordPath(newPath);
    // Splits at the last slash: "Work/Trip" gives folder "Work" and name "Trip". Without a slash
    // the folder is empty and the whole path serves as the name.
    const qsizetype slash = newPath.lastIndexOf(QLatin1Char('/'));
    document->SetOpenedNotePath(slash >= 0 ? newPath.left(slash) : QString(),
                                slash >= 0 ? newPath.mid(slash + 1) : newPath, newPath);
    document->SetPathName(newPath);
}

// Opens the stored paths if the point falls on the work area, which is the frame's rectangle less
// the toolbar's height and the width of a docked, visible library. The stored list is not cleared
// here.
void CMainFrame::OnDropDraggedPaths(const QPoint& point, bool libraryRelative) {
    // An empty QRect has its left edge at 0 and its right at -1, so without a central widget no
    // point can pass the test below.
    QRect area = centralWidget() != nullptr ? rect() : QRect();
    QPoint at = point;
    if (!m_toolBarPane.isNull()) area.setTop(area.top() + m_toolBarPane->height());
    if (!m_libraryBar.isNull() && m_libraryBar->isVisible() && !m_libraryBar->isFloating()) {
        const int width = m_libraryBar->contentsRect().width();
        area.setLeft(area.left() + width);
        // The point and the area must use the same origin. With a library 300 wide, a
        // library-relative x of 50 becomes 350, to the right of the area's left edge at 300.
        if (libraryRelative) at.setX(at.x() + width);
    }
    // QRect's right() and bottom() are the last pixel inside, so 1 is added to get the true edge.
    // For an area from 0 that is 800 wide, right() is 799 and x from 1 to 799 is accepted.
    const bool inside = at.x() > area.left() && at.x() < area.right() + 1 && at.y() > area.top() &&
                        at.y() < area.bottom() + 1;
    if (!inside || m_draggedPaths.isEmpty()) return;
    // Cleaned so that a trailing or doubled slash does not spoil the comparison with
    // absolutePath() below.
    const QString scriblet = QDir::cleanPath(QString::fromStdString(getScribletFolder()));
    // A copy: an open may change the list.
    const QStringList paths = m_draggedPaths;
    for (const QString& path : paths) {
        m_factory->OpenNote(path, 0, 0, 0);
        // The test comes after the open: a note lying directly in this folder is still opened, but
        // the paths after it are not. Notes in its subfolders do not end the loop.
        if (QFileInfo(path).absolutePath() == scriblet) break;
    }
}
