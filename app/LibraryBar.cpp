/*
 * Holds the library pages in one client widget and shows one at a time: tree, note list, tags,
 * time, search results or recycle bin, or an empty-state widget in place of a list. Requests come
 * in as messages through event and OnMessage, and as commands through RunCommand. m_viewType names
 * the current page and decides how nearly all of them are handled. Most page changes run through
 * SwitchView, which refills the page, hides the rest, updates the action bar and restores the
 * selection OnShowView remembered. Copy, cut, paste and delete leave the pane as messages carrying
 * paths.
 */
#include "LibraryBar.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QResizeEvent>
#include <QTimer>

#include "CommandRoute.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "FileManager/FileSearchToolbar.h"
#include "FileManager/LibraryMessages.h"
#include "FileSearch/FileSearch.h"
#include "KavelCaptionButton.h"
#include "LibraryCommandRules.h"
#include "LibraryCoreQt.h"
#include "TagManager/TagManager.h"
#include "orvi/Log.h"

namespace {
constexpr const char* kLogPrefix = "[LIB] ";

// Messages carry a string as its address in an integer, so the sender's string must live until the
// call returns. Zero becomes a null pointer, which is tested before it is read or is handed on as
// null.
const QString* PathArg(intptr_t value) {
    return reinterpret_cast<const QString*>(value);
}

// Gives null for no bar and also for a plain widget without the interface; such a widget is still
// laid out, but gets no titles or button updates.
ILibraryActionBar* ActionBarOf(QWidget* bar) {
    return dynamic_cast<ILibraryActionBar*>(bar);
}

// A page joins the client hidden and stays so until ShowOnly picks it, so setting a view never
// changes what is on screen. Null is accepted, which lets the setters clear a view.
void AdoptView(QWidget* view, QWidget* client) {
    if (view == nullptr) return;
    view->setParent(client);
    view->hide();
}
}  // namespace

CLibraryBar::CLibraryBar(QWidget* parent)
    : CKavelDockablePane(tr("List"), parent), m_client(new QWidget(this)) {
    setWidget(m_client);
    setMinimumWidth(0);
    // The pane's pin at the size of the program's caption pictures.
    SetPinButton(new CKavelCaptionButton);
    connect(this, &QDockWidget::topLevelChanged, this, &CLibraryBar::OnTopLevelChanged);
    // The signal comes only when the floating state changes, so the limits of a docked pane are
    // set once by hand.
    OnTopLevelChanged(false);
}

// Makes the tree once; a second call returns at once. The list pages come from outside through the
// setters, so the tree is the page shown first.
void CLibraryBar::CreateViews() {
    if (m_tree != nullptr) return;
    m_tree = new CLibraryTreeView(m_client);
    m_tree->setObjectName(QStringLiteral("LibraryTreeView59728"));
    m_tree->show();
    m_viewType = kViewTree;
    m_treePage = true;
    LayoutChildren();
}

// Refills the tree, opens its root and ends with the data folder selected, whatever was selected
// before.
void CLibraryBar::RebuildTree() {
    if (m_tree == nullptr) return;
    m_tree->insertFolderTree();
    m_tree->tree()->expand(m_tree->tree()->treeModel()->indexOf(m_tree->libraryRoot()));
    m_tree->selectTreeItem(CLibraryTreeView::DataFolder());
}

// The interface pointer is kept for calls, while its widget becomes a child of the client. The
// setters below work the same way, and each lays the pane out again so that the new page has its
// place before it is first shown.
void CLibraryBar::SetFileListView(ICKVXFileListView* view) {
    m_fileList = view;
    AdoptView(view != nullptr ? view->Widget() : nullptr, m_client);
    LayoutChildren();
}
void CLibraryBar::SetTagView(ICTagView* view) {
    m_tagView = view;
    AdoptView(view != nullptr ? view->Widget() : nullptr, m_client);
    LayoutChildren();
}
void CLibraryBar::SetTimeView(ICTimeView* view) {
    m_timeView = view;
    AdoptView(view != nullptr ? view->Widget() : nullptr, m_client);
    LayoutChildren();
}
void CLibraryBar::SetSearchView(ICFileSearchedListView* view) {
    m_searchView = view;
    AdoptView(view != nullptr ? view->Widget() : nullptr, m_client);
    LayoutChildren();
}
void CLibraryBar::SetRecycleBinView(ICDeletedFileListView* view) {
    m_recycleBin = view;
    AdoptView(view != nullptr ? view->Widget() : nullptr, m_client);
    LayoutChildren();
}

// Folder and Scriblet pages share one empty view, and so do the two search pages. For a type
// without a case the widget is still adopted and hidden, but no member keeps it.
void CLibraryBar::SetEmptyView(int type, QWidget* view) {
    AdoptView(view, m_client);
    switch (type) {
        case kViewFolder:
        case kViewScriblet:
            m_noFile = view;
            break;
        case kViewFavorites:
            m_noFavorite = view;
            break;
        case kViewTags:
            m_noTag = view;
            break;
        case kViewTime:
            m_noTime = view;
            break;
        case kViewSearch:
        case kViewSearchTrash:
            m_noSearch = view;
            break;
        default:
            break;
    }
    LayoutChildren();
}

void CLibraryBar::SetActionBar(QWidget* bar) {
    m_actionBar = bar;
    // SearchBox looks inside m_actionBar, so the new bar must be stored before this line.
    if (CFileSearchToolbar* box = SearchBox()) box->SetFileSearch(m_search);
    if (bar != nullptr) {
        bar->setParent(m_client);
        bar->show();
    }
    LayoutChildren();
}

// ---- Layout and width ---------------------------------------------------------------------------

void CLibraryBar::resizeEvent(QResizeEvent* event) {
    ORVI_LOG(0, kLogPrefix, "OnSize()");
    CKavelDockablePane::resizeEvent(event);
    LayoutChildren();
}

// Places hidden pages along with the shown one, so ShowOnly can swap them without a new layout.
// Tree and search pages start below the short band, the others below the taller one.
void CLibraryBar::LayoutChildren() {
    const QRect r = m_client->rect();
    // Without an action bar its band stays empty: the pages start at the top.
    const int treeTop = m_actionBar.isNull() ? 0 : kTreeBandTop;
    const int listTop = m_actionBar.isNull() ? 0 : kListBandTop;
    auto place = [&r](QWidget* w, int top) {
        // A pane lower than the band would give a negative height; it becomes 0 instead.
        if (w != nullptr) w->setGeometry(0, top, r.width(), std::max(0, r.height() - top));
    };
    place(m_tree, treeTop);
    for (QWidget* w :
         {m_fileList ? m_fileList->Widget() : nullptr, m_tagView ? m_tagView->Widget() : nullptr,
          m_timeView ? m_timeView->Widget() : nullptr, m_noFile.data(), m_noFavorite.data(),
          m_noTag.data(), m_noTime.data(), m_recycleBin ? m_recycleBin->Widget() : nullptr})
        place(w, listTop);
    place(m_searchView ? m_searchView->Widget() : nullptr, treeTop);
    place(m_noSearch.data(), treeTop);
    if (!m_actionBar.isNull()) {
        // These are the types whose pages start at kTreeBandTop. The two choices must agree, or
        // the bar would cover the top of a page or leave a gap.
        const bool shortBar =
            m_viewType == kViewTree || m_viewType == kViewSearch || m_viewType == kViewSearchTrash;
        m_actionBar->setGeometry(0, 0, r.width(), shortBar ? kTreeBandTop : kListBandTop);
    }
}

void CLibraryBar::OnTopLevelChanged(bool floating) {
    if (floating) {
        // A floating pane is never narrower than 310 and gives the focus back to its page
        // shortly after it floats.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumWidth(kMinFloatingWidth);
        // The timer belongs to the pane, so nothing runs if the pane is destroyed first. The page
        // is looked up when the timer fires, which gives the focus to the page shown by then.
        QTimer::singleShot(kFloatFocusDelay, this, [this] {
            if (QWidget* view = GetViewWindow(m_viewType)) view->setFocus();
        });
    } else {
        // Docked: the divider cannot make it wider than 500.
        setMinimumWidth(0);
        // The floating branch lifts this limit again, since a maximum left in place would also
        // bind the floating window.
        setMaximumWidth(kMaxDockedWidth);
    }
}

// The pane does not keep the focus for itself but hands it to its page. If GetViewWindow has no
// widget for the type, the focus stays on the pane.
void CLibraryBar::focusInEvent(QFocusEvent* event) {
    CKavelDockablePane::focusInEvent(event);
    m_focusLeft = false;
    if (QWidget* view = GetViewWindow(m_viewType)) view->setFocus();
}

// ---- Views --------------------------------------------------------------------------------------

QWidget* CLibraryBar::GetViewWindow(int kind) const {
    switch (kind) {
        case kViewTree:
            return m_tree;
        case kViewFolder:
            return m_fileList ? m_fileList->Widget() : nullptr;
        case kViewTags:
            return m_tagView ? m_tagView->Widget() : nullptr;
        case kViewTime:
            return m_timeView ? m_timeView->Widget() : nullptr;
        case kViewSearch:
            return m_searchView ? m_searchView->Widget() : nullptr;
        case kViewRecycleBin:
            return m_recycleBin ? m_recycleBin->Widget() : nullptr;
        // Favorites, Scriblet and the trash search have no case of their own and give null like an
        // unknown kind, so callers test the result.
        default:
            return nullptr;
    }
}

// Hides the other pages and empty views before showing the chosen one. Null leaves the client
// blank. The chosen widget is skipped in the loop, because hiding it for a moment would cost it
// the focus.
void CLibraryBar::ShowOnly(QWidget* shown, bool focus) {
    for (QWidget* w :
         {static_cast<QWidget*>(m_tree), m_fileList ? m_fileList->Widget() : nullptr,
          m_tagView ? m_tagView->Widget() : nullptr, m_timeView ? m_timeView->Widget() : nullptr,
          m_searchView ? m_searchView->Widget() : nullptr,
          m_recycleBin ? m_recycleBin->Widget() : nullptr, m_noFile.data(), m_noFavorite.data(),
          m_noTag.data(), m_noTime.data(), m_noSearch.data()})
        if (w != nullptr && w != shown) w->hide();
    if (shown == nullptr) return;
    shown->show();
    if (focus) shown->setFocus();
}

// "D:/Notes/a.kvx" gives "D:/Notes". A path without a slash gives an empty string, and so does
// "/a". Only forward slashes count as separators.
QString CLibraryBar::ParentFolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The frame writes its answer into the local string through the address, so the message has to be
// handled before the call returns. Left unanswered, the path stays empty.
QString CLibraryBar::FrameLibraryPath() const {
    QString path;
    SendMessageToMainFrame(UM_GET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
    return path;
}

void CLibraryBar::SetFrameLibraryPath(const QString& path) {
    SendMessageToMainFrame(UM_SET_SELECTED_NOTE_PATH, 0, reinterpret_cast<intptr_t>(&path));
}

// Makes a page current: refill, show, action bar, layout, selection, in that order. Only the
// folder and favorites pages use the path. m_previousViewType is not set here; callers that want a
// way back set it first.
void CLibraryBar::SwitchView(int type, const QString& path) {
    // Set before anything else, because LayoutChildren and RestoreSelection below read the new
    // type from the member.
    m_viewType = type;
    ShowStatusBarSummary(QString(), 0, 0, 4);
    const bool focus = m_focusAfterSwitch;
    const QString data = CLibraryTreeView::DataFolder();
    const QString scriblet = CLibraryTreeView::ScribletFolder();
    switch (type) {
        case kViewTree:
            if (m_tree != nullptr) {
                // Painting is held back so that the three refreshes appear as one change.
                setUpdatesEnabled(false);
                m_tree->refreshLibary();
                m_tree->refreshFavorite();
                m_tree->refreshDeletede();
                setUpdatesEnabled(true);
            }
            ShowOnly(m_tree, focus);
            m_treePage = true;
            break;
        case kViewFolder: {
            QString folder;
            const QFileInfo info(path);
            // An empty path lists the current folder again and a folder is listed itself. Anything
            // else, a note or a path that no longer exists, leads to its parent:
            // "D:/Data/Work/a.kvx" lists "D:/Data/Work".
            if (path.isEmpty())
                folder = m_fileList ? m_fileList->GetFolder() : QString();
            else if (info.isDir())
                folder = path;
            else
                folder = ParentFolderOf(path);
            if (m_fileList == nullptr) {
                ShowOnly(nullptr, false);
                break;
            }
            m_fileList->ReceiveFileInfo(folder, 0);
            // The count is meaningful only after ReceiveFileInfo has filled the list. The empty
            // view is told the folder too, since it stands in for the list there.
            if (m_fileList->GetItemCount() == 0 && !m_noFile.isNull()) {
                if (auto* empty = dynamic_cast<INoFileView*>(m_noFile.data()))
                    empty->ReceiveNoFile(m_fileList->GetFolder());
                ShowOnly(m_noFile, false);
            } else
                ShowOnly(m_fileList->Widget(), focus);
            break;
        }
        case kViewFavorites: {
            // Unlike the folder page, only an existing file is replaced by its parent; any other
            // path, an empty one included, is passed on as it is.
            const QString folder = QFileInfo(path).isFile() ? ParentFolderOf(path) : path;
            if (m_fileList == nullptr) {
                ShowOnly(nullptr, false);
                break;
            }
            m_fileList->ReceiveFileInfo(folder, 3);
            ShowOnly(m_fileList->GetItemCount() == 0 && !m_noFavorite.isNull()
                         ? m_noFavorite.data()
                         : m_fileList->Widget(),
                     focus);
            break;
        }
        case kViewTags:
            if (m_tagView != nullptr) m_tagView->RedrawList(data, 6, tr("Tags"));
            // Both conditions must hold to show the list: at least one tag in use and a tag view.
            // Otherwise the empty view is shown, and if that is null as well the client is blank.
            ShowOnly(TagManager::getLibraryTagUseCount() >= 1 && m_tagView ? m_tagView->Widget()
                                                                           : m_noTag.data(),
                     focus);
            break;
        case kViewTime:
            if (m_timeView != nullptr) m_timeView->RedrawList(data, 10, tr("Time"));
            ShowOnly(
                getMonthCount(data) >= 1 && m_timeView ? m_timeView->Widget() : m_noTime.data(),
                focus);
            break;
        case kViewSearch:
        case kViewSearchTrash:
            // m_noResults goes first, so a search without hits shows its empty view and the result
            // list is not refilled.
            if (m_noResults) {
                ShowOnly(m_noSearch, !m_noSearch.isNull());
            } else if (m_searchView != nullptr) {
                m_searchView->ReceiveFileInfo(m_search, 1);
                ShowOnly(m_searchView->Widget(), false);
            } else {
                ShowOnly(nullptr, false);
            }
            break;
        case kViewRecycleBin:
            if (m_recycleBin != nullptr) m_recycleBin->RedrawList();
            ShowOnly(m_recycleBin ? m_recycleBin->Widget() : nullptr, focus);
            break;
        case kViewScriblet:
            if (m_fileList == nullptr) {
                ShowOnly(nullptr, false);
                break;
            }
            // The Scriblet page lists its own fixed folder and ignores the path.
            m_fileList->ReceiveFileInfo(scriblet, 19);
            if (m_fileList->GetItemCount() == 0)
                if (auto* empty = dynamic_cast<INoFileView*>(m_noFile.data()))
                    empty->ReceiveNoFile(scriblet);
            ShowOnly(m_fileList->GetItemCount() == 0 && !m_noFile.isNull() ? m_noFile.data()
                                                                           : m_fileList->Widget(),
                     focus);
            break;
        default:
            break;
    }
    OnMessage(UM_LIB_UPDATE_QUICK_BAR, 0, 0);
    if (ILibraryActionBar* bar = ActionBarOf(m_actionBar.data())) {
        bar->SetListMode(m_treePage);
        // Tags, time and search types are not stored in the bar, so the stored type stays that of
        // the last tree, folder, favorites, recycle bin or Scriblet page.
        if (type == kViewTree || type == kViewFolder || type == kViewFavorites ||
            type == kViewRecycleBin || type == kViewScriblet)
            bar->SetStoredViewType(type);
        // The folder and Scriblet pages are left out here, as their title is set when
        // UM_LIB_LIST_FOLDER_SHOWN arrives.
        if (type == kViewFavorites || type == kViewTags || type == kViewTime ||
            type == kViewRecycleBin)
            bar->SetViewTitle(QString(), type);
        bar->UpdateButtons(type);
        bar->AdjustHeight(type);
    }
    // Runs after the bar has adjusted to the type, so that bar and pages end up in the bands of
    // the new page.
    LayoutChildren();
    RestoreSelection();
    // A request to focus the new page is good for one switch only.
    m_focusAfterSwitch = false;
}

// Must run while m_viewType still names the page being left, because that decides which view is
// asked. Tags, time and search pages leave m_remembered untouched.
void CLibraryBar::RememberSelection() {
    switch (m_viewType) {
        case kViewTree:
            if (m_tree != nullptr) m_remembered = m_tree->getSelectedPath();
            break;
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            if (m_fileList != nullptr) {
                const QString first = m_fileList->GetFirstSelectedPath();
                // Only a selected file is remembered. With a folder row or nothing selected, the
                // listed folder itself is taken, so the tree can select that folder afterwards.
                m_remembered =
                    !first.isEmpty() && QFileInfo(first).isFile() ? first : m_fileList->GetFolder();
            }
            break;
        case kViewRecycleBin:
            if (m_recycleBin != nullptr) m_remembered = m_recycleBin->GetSelectedPath();
            break;
        default:
            break;
    }
}

// Selects the remembered path on the page that has just been shown. Nothing is selected on tags,
// time and search pages.
void CLibraryBar::RestoreSelection() {
    switch (m_viewType) {
        case kViewTree:
            if (m_tree != nullptr && !m_remembered.isEmpty()) {
                // The page left behind decides the branch of the tree: a favorite is looked for
                // among the favorites and a trashed item among the deleted ones, not in the
                // library folders.
                if (m_previousViewType == kViewFolder || m_previousViewType == kViewScriblet)
                    m_tree->selectTreeItem(m_remembered);
                else if (m_previousViewType == kViewFavorites)
                    m_tree->selectFavoriteItem(m_remembered);
                else if (m_previousViewType == kViewRecycleBin)
                    m_tree->selectDeletedItem(m_remembered);
            }
            break;
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            if (m_fileList != nullptr) m_fileList->selectItemByPath(m_remembered);
            break;
        case kViewRecycleBin:
            if (m_recycleBin != nullptr) m_recycleBin->selectItemByPath(m_remembered);
            break;
        default:
            break;
    }
    // Cleared on every page, used or not, so that an old path cannot be selected at a later
    // switch.
    m_remembered.clear();
}

// Handles both a request for a given page (lParam 0) and the toggle between tree and list (lParam
// not 0). For the toggle wParamType is ignored, and the page follows from the bar's mode and the
// tree's selection.
intptr_t CLibraryBar::OnShowView(intptr_t lParam, int wParamType) {
    QString path = FrameLibraryPath();
    // Taken before the label edit ends and before SwitchView changes the type and refreshes the
    // views the selection is read from.
    RememberSelection();
    if (m_viewType == kViewTree && m_tree != nullptr && m_tree->IsEditingLabel())
        m_tree->EndLabelEdit(false);
    // m_previousViewType still names the page before the shown one here, so this test must come
    // before the next line. If that was the folder page and the shown one is not the search, the
    // remembered selection replaces the frame's path.
    if (m_previousViewType == kViewFolder && m_viewType != kViewSearch) path = m_remembered;
    m_previousViewType = m_viewType;
    int type = wParamType;
    // The toggle flips the bar's flag before it asks.
    if (lParam != 0)
        if (ILibraryActionBar* bar = ActionBarOf(m_actionBar.data()))
            m_treePage = bar->IsListMode();
    if (lParam == 0) {
        // Tags, time and search leave m_treePage as it is, and the tree type does not set it
        // either; the bar is later given this flag as its list mode.
        if (type == kViewFolder || type == kViewFavorites || type == kViewRecycleBin ||
            type == kViewScriblet)
            m_treePage = false;
    } else if (m_treePage) {
        type = kViewTree;
    } else {
        // The kind of the selected node picks the list: 4 opens the favorites, 17 the recycle bin
        // and 19 the Scriblet page. Without a tree the kind is 0, which leads to the folder page.
        switch (m_tree != nullptr ? m_tree->getSelectedKind() : 0) {
            case 3:
            case 4:
            case 5:
                type = kViewFavorites;
                break;
            case 16:
            case 17:
            case 18:
                type = kViewRecycleBin;
                break;
            case 19:
            case 20:
                type = kViewScriblet;
                break;
            default:
                type = kViewFolder;
                break;
        }
        m_treePage = false;
    }
    SwitchView(type, path);
    return 0;
}

// Goes back only if the page to leave is the one shown; a late request for another page just
// returns the focus. A nonzero back names the page to show, and 0 means the one shown before.
intptr_t CLibraryBar::OnLeaveView(int left, int back) {
    if (left == m_viewType) {
        // The page left for returns to the folder the search looked in (the folder page lists
        // it again, not the last folder it listed before the search).
        QString folder;
        if (m_search != nullptr) {
            std::string searched;
            bool favorites = false;
            // Without a search the folder stays empty, and the folder page then lists its current
            // folder again.
            m_search->getSearchFolder(searched, favorites);
            folder = LibraryCoreQt::fromUtf8(searched);
        }
        SwitchView(back != 0 ? back : m_previousViewType, folder);
    } else if (QWidget* view = GetViewWindow(m_viewType)) {
        view->setFocus();
    }
    return 0;
}

// Passes a change of kind 1 or 2 on to the note list if the path belongs there. True means the
// list was updated; false means the path is none of its business or only the Scriblet row was
// touched.
bool CLibraryBar::ListRule(int kind, const QString& path) {
    const QString scriblet = CLibraryTreeView::ScribletFolder();
    // A change of the Scriblet folder itself turns the current page into the Scriblet page. This
    // comes first because the tests below read m_viewType.
    if (kind == 2 && path == scriblet) {
        m_viewType = kViewScriblet;
        if (m_tree != nullptr) m_tree->selectTreeItem(path);
    }
    if (m_fileList == nullptr) return false;
    const bool scribletNote = !path.isEmpty() && IsScribletNote(path);
    if (m_viewType == kViewScriblet) {
        if (!scribletNote) return false;
    } else if (scribletNote) {
        // Outside its own page a Scriblet note has no row. If the list shows the data folder, the
        // Scriblet folder's row is updated with kind 2 instead.
        if (m_fileList->GetFolder() == CLibraryTreeView::DataFolder() &&
            !m_fileList->Widget()->isHidden())
            m_fileList->UpdateChangedItem(scriblet, 2);
        return false;
    } else {
        // A favorite may lie anywhere, so on the favorites page it passes whatever folder is
        // listed. Any other path must be at or below that folder.
        const bool favourite = m_viewType == kViewFavorites && FileInfo::isFavorite(path);
        if (!favourite && !PathIsAtOrBelow(path, m_fileList->GetFolder())) return false;
    }
    if (kind == 1) {
        // An arriving first item has to replace the empty view, so the list is brought back before
        // its row is added. isHidden is used because it stays false when only the pane around the
        // view is hidden.
        const bool emptyShown = (!m_noFile.isNull() && !m_noFile->isHidden()) ||
                                (!m_noFavorite.isNull() && !m_noFavorite->isHidden());
        if (emptyShown) ShowOnly(m_fileList->Widget(), false);
    }
    m_fileList->UpdateChangedItem(path, kind);
    return true;
}

// Updates the shown page in place where it can and returns false. True asks the caller to rebuild
// the page with SwitchView. m_viewType may change on the way, so callers that need the old type
// save it first.
bool CLibraryBar::ApplyFileChange(int kind, const QString& path) {
    switch (m_viewType) {
        case kViewTree:
            if (kind == 1) {
                if (m_tree != nullptr) m_tree->addItemForPath(path);
                return false;
            }
            // Kind 2 concerns only the favorites branch of the tree; the other nodes stay as they
            // are.
            if (kind == 2) {
                if (m_tree != nullptr) m_tree->refreshFavorite();
                return false;
            }
            return true;
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            if (kind == 1 || kind == 2) {
                ListRule(kind, path);
                return false;
            }
            // Kind 4 moves to the given folder: the tree follows it, and the Scriblet page becomes
            // the folder page unless the path is the Scriblet folder. The result is still true, so
            // the caller lists the folder.
            if (kind == 4) {
                m_treePage = false;
                if (!path.isEmpty() && m_tree != nullptr) m_tree->selectTreeItem(path);
                if (m_viewType == kViewScriblet && path != CLibraryTreeView::ScribletFolder())
                    m_viewType = kViewFolder;
            }
            return true;
        case kViewTags:
            if (m_tagView != nullptr) {
                // The view's own folder, type and filter are handed back to it, so it reloads
                // without losing what the user had narrowed it to.
                m_tagView->RedrawList(m_tagView->GetFolder(), m_tagView->GetViewType(),
                                      m_tagView->GetFilter());
                ShowOnly(
                    hasFolderTags(m_tagView->GetFolder()) ? m_tagView->Widget() : m_noTag.data(),
                    false);
            }
            return false;
        case kViewTime:
            if (m_timeView != nullptr) {
                m_timeView->RedrawList(m_timeView->GetFolder(), m_timeView->GetViewType(),
                                       m_timeView->GetFilter());
                ShowOnly(getMonthCount(m_timeView->GetFolder()) >= 1 ? m_timeView->Widget()
                                                                     : m_noTime.data(),
                         false);
            }
            return false;
        case kViewSearch:
        case kViewSearchTrash:
            // The same search again over the changed library.
            OnSearchStop(false);
            OnSearchStart(nullptr);
            return false;
        default:
            return true;
    }
}

// Tries an update in place first and switches the page only if that is not enough. On the Scriblet
// page, kind 4 with "D:/Data/Work" changes m_viewType to the folder page, and the switch below
// then lists "D:/Data/Work".
intptr_t CLibraryBar::OnFileChanged(int kind, const QString& path) {
    QString target = path;
    // Saved first, because ApplyFileChange may change m_viewType, and the test for kind 3 is about
    // the page as it was.
    const int type = m_viewType;
    const bool again = ApplyFileChange(kind, path);
    if (kind == 3 && (type == kViewFolder || type == kViewFavorites || type == kViewScriblet) &&
        m_fileList)
        target = m_fileList->GetFolder();
    // Uses the member, not the saved type, so that a change of page made by ApplyFileChange takes
    // effect.
    if (again) SwitchView(m_viewType, target);
    return 0;
}

intptr_t CLibraryBar::OnFolderListChanged(const QString* path) {
    QString target;
    if (m_viewType == kViewRecycleBin && m_recycleBin != nullptr) m_recycleBin->RedrawList();
    // The parent is looked up before the switch below refreshes the tree, as the item may be gone
    // afterwards.
    if (m_viewType == kViewTree && path != nullptr && m_tree != nullptr)
        target = m_tree->getParentPathOf(*path);
    if (ApplyFileChange(0, QString())) SwitchView(m_viewType, QString());
    // The node is opened only if the parent could be selected; otherwise currentIndex would still
    // be some other item.
    if (!target.isEmpty() && m_tree != nullptr && m_tree->selectTreeItem(target))
        m_tree->tree()->expand(m_tree->tree()->currentIndex());
    return 0;
}

// Shows the tags or times of one folder, while SwitchView shows those of the whole data folder. It
// does not pass through SwitchView, so m_previousViewType, m_remembered and m_focusAfterSwitch
// stay as they were.
void CLibraryBar::ShowTagsOrTime(bool tags, const QString& folder) {
    ShowStatusBarSummary(QString(), 0, 0, 4);
    if (tags) {
        if (m_tagView != nullptr) m_tagView->RedrawList(folder, 7, tr("Tags"));
        ShowOnly(hasFolderTags(folder) && m_tagView ? m_tagView->Widget() : m_noTag.data(), false);
        m_viewType = kViewTags;
    } else {
        if (m_timeView != nullptr) m_timeView->RedrawList(folder, 11, tr("Time"));
        ShowOnly(getMonthCount(folder) >= 1 && m_timeView ? m_timeView->Widget() : m_noTime.data(),
                 false);
        m_viewType = kViewTime;
    }
    if (ILibraryActionBar* bar = ActionBarOf(m_actionBar.data())) {
        bar->SetViewTitle(QString(), m_viewType);
        bar->UpdateButtons(m_viewType);
        bar->AdjustHeight(m_viewType);
    }
    LayoutChildren();
}

// Refreshes the page for the new note, tells the frame its path and then asks for it to be opened.
// Folder "D:/Data" and name "Plan" give "D:/Data/Plan.kvx".
intptr_t CLibraryBar::OnOpenNew(const QString& name, const QString& folder, bool scriblet) {
    // An open label edit is ended before the refresh below can rebuild the tree under it.
    if (m_tree != nullptr && m_tree->IsEditingLabel()) m_tree->EndLabelEdit(true);
    // An empty path makes the folder page list its current folder again, so making a Scriblet does
    // not move the user to another folder. Tags and time pages are left alone for ordinary notes.
    if (scriblet)
        OnFileChanged(0, QString());
    else if (m_viewType != kViewTags && m_viewType != kViewTime)
        OnFileChanged(0, folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".kvx");
    SetFrameLibraryPath(path);
    RequestOpenNote(path, 0, 0, 1, 0);
    return 1;
}

// The meaning of w and l depends on the message: numbers, flags, or addresses of the sender's
// variables into which answers are written. The zero tests on address arguments must stay ahead of
// the reads. An unknown message answers 0.
intptr_t CLibraryBar::OnMessage(int message, intptr_t w, intptr_t l) {
    switch (message) {
        case UM_LIB_FOLDER_LIST_CHANGED:
            return OnFolderListChanged(PathArg(l));
        case UM_LIB_SHOW_VIEW:
            return OnShowView(l, static_cast<int>(w));
        case UM_LIB_LEAVE_VIEW:
            return OnLeaveView(static_cast<int>(w), static_cast<int>(l));
        case UM_LIB_FILE_CHANGED:
            return OnFileChanged(static_cast<int>(w), l != 0 ? *PathArg(l) : QString());
        case UM_LIB_LIST_FOLDER_SHOWN: {
            if (m_viewType != kViewFolder && m_viewType != kViewScriblet) return 0;
            ILibraryActionBar* bar = ActionBarOf(m_actionBar.data());
            // The title changes only in list mode and only if a path came along; the answer is 1
            // either way.
            if (bar != nullptr && !m_treePage && w != 0) bar->SetViewTitle(*PathArg(w), 6);
            return 1;
        }
        case UM_LIB_GET_TREE_SELECTION:
            if (l == 0) return 0;
            *reinterpret_cast<QString*>(l) =
                m_tree != nullptr ? m_tree->getSelectedPath() : QString();
            return 1;
        case UM_LIB_GET_SELECTED_PATHS: {
            auto* list = reinterpret_cast<QStringList*>(l);
            if (list == nullptr) return 1;
            QStringList paths;
            if (m_viewType == kViewFolder || m_viewType == kViewFavorites ||
                m_viewType == kViewScriblet) {
                if (m_fileList == nullptr) return 1;
                // The Scriblet folder is added by hand when it is the first selected item, in
                // addition to whatever the copy list holds.
                if (m_fileList->GetFirstSelectedPath() == CLibraryTreeView::ScribletFolder())
                    list->append(CLibraryTreeView::ScribletFolder());
                paths = m_fileList->GetAllCopyList();
            } else if (m_viewType == kViewSearch) {
                if (m_searchView == nullptr) return 1;
                paths = m_searchView->GetAllCopyList();
            } else {
                return 0;
            }
            // Paths that have gone from the disk since the list was filled are left out. The
            // caller's list is appended to, not emptied first.
            for (const QString& p : paths)
                if (QFileInfo::exists(p)) list->append(p);
            return 1;
        }
        case UM_LIB_GET_DROP_PATH: {
            const auto* row = reinterpret_cast<const int*>(w);
            auto* out = reinterpret_cast<QString*>(l);
            if (row == nullptr || out == nullptr) return 1;
            // Row -1 means a drop beside the rows and gives the listed folder itself; row 2 gives
            // the path of that item. On pages without a case the caller's string keeps its value.
            if ((m_viewType == kViewFolder || m_viewType == kViewFavorites) &&
                m_fileList != nullptr)
                *out = *row == -1 ? m_fileList->GetFolder() : m_fileList->GetItemPath(*row);
            else if (m_viewType == kViewSearch && m_searchView != nullptr)
                *out = m_searchView->GetItemPath(*row);
            return 1;
        }
        case UM_LIB_GET_TREE_ITEM_FOLDER: {
            auto* const* node = reinterpret_cast<CFolderTreeModel::Node* const*>(w);
            auto* out = reinterpret_cast<QString*>(l);
            if (node == nullptr || *node == nullptr || out == nullptr) return 1;
            const int kind = (*node)->kind;
            // Favorites and deleted nodes do not pass, so the caller's string stays untouched and
            // shows that the item is no folder to use.
            if (kind == kKindLibraryRoot || kind == kKindFolder || kind == kKindScriblet)
                *out = CLibraryTreeView::getItemPath(*node);
            return 1;
        }
        case UM_LIB_SET_PASTE_READY:
            m_pasteReady = w != 0;
            return 0;
        case UM_LIB_GET_PASTE_READY:
            return m_pasteReady ? 1 : 0;
        case UM_LIB_VIEW_BY_TAGS:
        case UM_LIB_VIEW_BY_TIME:
            if (w == 0) return 0;
            ShowTagsOrTime(message == UM_LIB_VIEW_BY_TAGS, *PathArg(w));
            return 0;
        case UM_LIB_SELECT_PATH: {
            const QString path = l != 0 ? *PathArg(l) : QString();
            if (m_viewType == kViewTree && m_tree != nullptr) {
                if (!path.isEmpty()) m_tree->selectTreeItem(path);
            } else if (m_viewType == kViewFolder && m_fileList != nullptr) {
                m_fileList->selectItemByPath(path);
            } else if (m_viewType == kViewTags || m_viewType == kViewTime) {
                // Tags and time pages cannot select by path here and only take the focus.
                if (QWidget* view = GetViewWindow(m_viewType)) view->setFocus();
            } else if (m_viewType == kViewSearch && m_searchView != nullptr) {
                m_searchView->selectItemByPath(path);
            }
            return 1;
        }
        case UM_LIB_FOCUS_LEFT:
            // Stays set until focusInEvent clears it when the pane gets the focus back.
            m_focusLeft = true;
            return 1;
        case UM_LIB_SHOW_FOLDER: {
            if (l == 0) return 1;
            const QString& path = *PathArg(l);
            // Only the step between the data folder and the Scriblet folder needs another page
            // type; other folders are left to the list.
            if (path == CLibraryTreeView::DataFolder() && m_viewType == kViewScriblet)
                SwitchView(kViewFolder, path);
            else if (path == CLibraryTreeView::ScribletFolder() && m_viewType == kViewFolder)
                SwitchView(kViewScriblet, path);
            return 1;
        }
        case UM_LIB_SHOW_LIBRARY_LIST: {
            const QString path = FrameLibraryPath();
            // Stored before the switch, so that leaving the list later can return to the present
            // page.
            m_previousViewType = m_viewType;
            SwitchView(kViewFolder, path);
            return 1;
        }
        case UM_LIB_FOCUS_AFTER_SWITCH:
            // Takes effect at the next SwitchView, which also clears it, so it has to be sent
            // before the request for the page.
            m_focusAfterSwitch = w != 0;
            return 1;
        case UM_LIB_GET_SELECTED_FOLDER:
            if (l == 0) return 0;
            *reinterpret_cast<QString*>(l) = m_tree != nullptr ? m_tree->getSelectedFolderPath()
                                                               : CLibraryTreeView::DataFolder();
            return 1;
        case UM_LIB_OPEN_NEW_NOTE:
            if (w == 0 || l == 0) return 1;
            return OnOpenNew(*PathArg(w), *PathArg(l), false);
        case UM_LIB_OPEN_NEW_SCRIBLET:
            if (w == 0) return 1;
            return OnOpenNew(*PathArg(w), CLibraryTreeView::ScribletFolder(), true);
        case UM_LIB_GET_EDIT_MODE:
            return m_tree != nullptr ? m_tree->GetEditMode() : 0;
        case UM_LIB_SET_EDIT_MODE:
            if (m_tree != nullptr) m_tree->SetEditMode(static_cast<int>(w));
            return 0;
        case UM_LIB_GET_TREE_KIND:
            if (l != 0)
                *reinterpret_cast<int*>(l) = m_tree != nullptr ? m_tree->getSelectedKind() : 0;
            return 1;
        case UM_LIB_RESET_TITLE:
            setWindowTitle(tr("List"));
            return 0;
        case UM_LIB_UPDATE_QUICK_BAR:
            UpdateQuickBar();
            return 0;
        case UM_LIB_SEARCH_START:
            return OnSearchStart(PathArg(l));
        case UM_LIB_SEARCH_STOP:
            return OnSearchStop(l != 0);
        case UM_LIB_SEARCH_DONE:
            return OnSearchDone();
        case UM_LIB_SEARCH_TARGETS: {
            auto* block = reinterpret_cast<int*>(l);
            if (block == nullptr) return 0;
            for (size_t i = 0; i < m_targets.size(); ++i) {
                // With w 1 the caller's numbers are read into m_targets; any other w copies the
                // flags out. The array needs at least m_targets.size() elements. On reading, every
                // nonzero number counts as set: 1, 0, 5 become true, false, true.
                if (w == 1)
                    m_targets[i] = block[i] != 0;
                else
                    block[i] = m_targets[i] ? 1 : 0;
            }
            return 0;
        }
        case UM_LIB_FOCUS_SEARCH:
            // A pinned pane comes out first, so that the box it focuses can be seen.
            if (IsAutoHideMode() && !IsSlidIn()) SlideIn();
            if (!m_actionBar.isNull()) m_actionBar->setFocus();
            return 0;
        case UM_LIB_CLEAR_SEARCH:
            if (CFileSearchToolbar* box = SearchBox())
                box->ClearText();
            else if (!m_actionBar.isNull())
                for (QLineEdit* edit : m_actionBar->findChildren<QLineEdit*>()) edit->clear();
            // The relay would bring the stop back here: it is made at once.
            OnSearchStop(false);
            return 0;
        default:
            return 0;
    }
}

// The answer is written into the event object, where the sender can read it once delivery returns;
// a message event therefore never reaches the base class.
bool CLibraryBar::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        message.result = OnMessage(message.message, message.wParam, message.lParam);
        return true;
    }
    return CKavelDockablePane::event(event);
}

// ---- ILibraryBar --------------------------------------------------------------------------------

bool CLibraryBar::IsTreeActive() const {
    return m_viewType == kViewTree;
}
bool CLibraryBar::IsCommandEnabled(int id) const {
    return LibraryCommandRules::Enabled(CommandState(), id) != 0;
}

// Menu and toolbar ids of one command share a branch. Whether the command is enabled is checked
// again only for printing; the other branches rely on their own tests for an empty selection.
void CLibraryBar::RunCommand(int id) {
    ORVI_LOG(0, kLogPrefix, "CheckLibarySelectedItem()");
    switch (id) {
        case ID_EDIT_DELETE:
        case ID_TB_DELETE:
            DeleteSelection();
            break;
        case ID_EDIT_CUT:
        case ID_TB_CUT:
            CutSelection();
            break;
        case ID_EDIT_COPY:
        case ID_TB_COPY:
            CopySelection();
            break;
        case ID_EDIT_PASTE:
        case ID_TB_PASTE:
            PasteIntoSelection();
            break;
        case ID_FILE_PRINT:
        case ID_TB_PRINT:
            PrintSelection();
            break;
        case ID_EDIT_FIND:
            OnMessage(UM_LIB_FOCUS_SEARCH, 0, 0);
            break;
        case ID_EDIT_SELECT_ALL:
            SelectAllItems();
            break;
        default:
            break;
    }
}

void CLibraryBar::SetOpenNoteChecks(std::function<bool(const QString&)> note,
                                    std::function<bool(const QString&)> folder) {
    m_openNote = std::move(note);
    m_openFolder = std::move(folder);
    // The tree receives the checks only if CreateViews has already run. The stored copies are read
    // by CommandState at each question.
    if (m_tree != nullptr) {
        m_tree->SetOpenNoteCheck(m_openNote);
        m_tree->SetOpenFolderCheck(m_openFolder);
    }
}

// ---- Command enabling ---------------------------------------------------------------------------

bool CLibraryBar::PaneHidden() const {
    // isVisible is also false while a parent window is hidden or minimized out of view by hiding,
    // so a pane that is merely not on screen counts as hidden too.
    return !isVisible();
}

// The kind of the tree's selected node; -1 without a tree.
int CLibraryBar::TreeKind() const {
    return m_tree != nullptr && m_tree->libraryRoot() != nullptr ? m_tree->getSelectedKind() : -1;
}

bool CLibraryBar::SearchOutsideTrash() const {
    // Without a search there is nothing in the trash to protect, so the answer is true. An empty
    // search folder also counts as outside.
    if (m_search == nullptr) return true;
    std::string folder;
    bool favorites = false;
    m_search->getSearchFolder(folder, favorites);
    return LibraryCoreQt::fromUtf8(folder) != CLibraryTreeView::TrashFolder();
}

bool CLibraryBar::SearchResultsShown() const {
    // Tests the widget's own hidden flag, so the answer stays true while the pane around it is
    // hidden.
    return m_searchView != nullptr && !m_searchView->Widget()->isHidden();
}

bool CLibraryBar::EmptyStateShown() const {
    // The empty views of the tags and time pages are not counted here.
    for (const QPointer<QWidget>& view : {m_noFile, m_noFavorite, m_noSearch})
        if (!view.isNull() && !view->isHidden()) return true;
    return false;
}

namespace {
bool IsListPage(int type) {
    return type == kViewFolder || type == kViewFavorites || type == kViewScriblet;
}
}  // namespace

// What the rules read, taken now: nothing is kept between two questions.
LibraryCommandState CLibraryBar::CommandState() const {
    // Fields of a view that is not set keep their defaults, so the rules must look at hasList,
    // hasSearch and hasBin before they trust the paths and row counts.
    LibraryCommandState s;
    s.viewType = m_viewType;
    s.paneHidden = PaneHidden();
    s.nodeKind = TreeKind();
    if (m_tree != nullptr) {
        s.nodePath = m_tree->getSelectedPath();
        s.treeCanCut = m_tree->canCutSelected();
        s.treeCanDelete = m_tree->canDeleteSelected();
        s.treeCanPaste = m_tree->canPasteIntoSelected();
    }
    if (m_fileList != nullptr) {
        s.hasList = true;
        s.listPaths = m_fileList->GetAllCopyList();
        s.listFirst = m_fileList->GetFirstSelectedPath();
        s.listRows = m_fileList->GetItemCount();
    }
    if (m_searchView != nullptr) {
        s.hasSearch = true;
        s.searchShown = SearchResultsShown();
        s.searchOutsideTrash = SearchOutsideTrash();
        s.searchPaths = m_searchView->GetAllCopyList();
    }
    if (m_recycleBin != nullptr) {
        s.hasBin = true;
        s.binPaths = m_recycleBin->GetCopyList();
        s.binRows = m_recycleBin->GetItemCount();
    }
    s.pasteReady = m_pasteReady;
    // An unset function counts as no; calling an empty std::function would throw.
    s.newIsScriblet = m_newIsScriblet && m_newIsScriblet();
    s.emptyStateShown = EmptyStateShown();
    s.printer = static_cast<bool>(m_print);
    s.noteIsOpen = m_openNote;
    s.folderHoldsOpen = m_openFolder;
    return s;
}

// This and the Can methods below take a fresh state for each call, so the answer fits the
// selection at that moment, at the price of collecting the path lists again.
int CLibraryBar::CanNewItem() const {
    return LibraryCommandRules::CanNewItem(CommandState());
}
int CLibraryBar::CanNewNote() const {
    return LibraryCommandRules::CanNewNote(CommandState());
}
int CLibraryBar::CanNewScriblet() const {
    return LibraryCommandRules::CanNewScriblet(CommandState());
}
int CLibraryBar::CanNewFolder() const {
    return LibraryCommandRules::CanNewFolder(CommandState());
}
int CLibraryBar::CanImport() const {
    return LibraryCommandRules::CanImport(CommandState());
}
int CLibraryBar::CanCopy() const {
    return LibraryCommandRules::CanCopy(CommandState());
}
int CLibraryBar::CanCut() const {
    return LibraryCommandRules::CanCut(CommandState());
}
int CLibraryBar::CanDelete() const {
    return LibraryCommandRules::CanDelete(CommandState());
}
int CLibraryBar::CanPaste() const {
    return LibraryCommandRules::CanPaste(CommandState());
}
int CLibraryBar::CanExport() const {
    return LibraryCommandRules::CanExport(CommandState());
}
int CLibraryBar::CanSelectAll() const {
    return LibraryCommandRules::CanSelectAll(CommandState());
}
int CLibraryBar::CanPrint() const {
    return LibraryCommandRules::CanPrint(CommandState());
}

// ---- Commands on the selection ------------------------------------------------------------------

void CLibraryBar::SendPaths(int message, intptr_t wParam, const QStringList& paths) {
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, message, wParam,
                             reinterpret_cast<intptr_t>(&paths));
}

// Copy (1156) and cut (1158) send the shown page's selection the same way; a cut marks it.
void CLibraryBar::SendSelectionToClipboard(int message, bool cut) {
    switch (m_viewType) {
        case kViewTree:
            if (m_tree != nullptr && !m_tree->getSelectedPath().isEmpty())
                SendPaths(message, message, {m_tree->getSelectedPath()});
            break;
        case kViewFolder:
        case kViewFavorites:
            if (m_fileList == nullptr || m_fileList->GetAllCopyList().isEmpty()) break;
            SendPaths(message, message, m_fileList->GetAllCopyList());
            // Runs after the paths are sent, and with false for a copy, so one call serves both
            // commands.
            m_fileList->MarkSelectionCut(cut);
            break;
        case kViewSearch:
            if (m_searchView == nullptr || m_searchView->GetAllCopyList().isEmpty()) break;
            SendPaths(message, message, m_searchView->GetAllCopyList());
            m_searchView->MarkSelectionCut(cut);
            break;
        default:
            break;
    }
}

void CLibraryBar::CopySelection() {
    SendSelectionToClipboard(1156, false);
}

void CLibraryBar::CutSelection() {
    SendSelectionToClipboard(1158, true);
}

void CLibraryBar::PasteIntoSelection() {
    QString target;
    switch (m_viewType) {
        case kViewTree:
            if (m_tree != nullptr) target = m_tree->getSelectedPath();
            break;
        case kViewFolder:
            if (m_fileList == nullptr) return;
            target = m_fileList->GetFirstSelectedPath();
            // With nothing selected the paste goes into the listed folder itself.
            if (target.isEmpty()) target = m_fileList->GetFolder();
            break;
        case kViewSearch:
            if (m_searchView == nullptr) return;
            // value(0) gives an empty string for an empty list, and the test after the switch then
            // ends the paste. Indexing the list directly would not allow for that.
            target = m_searchView->GetAllCopyList().value(0);
            break;
        default:
            return;
    }
    if (target.isEmpty()) return;
    SendMessageToFrameWindow(LibraryMsg::kFileOperationsKey, LibraryMsg::kPasteEvent, 0,
                             reinterpret_cast<intptr_t>(&target));
}

// Picks the message by where the items are: 1155 for items still in the library, 1159 for those
// already in the trash. An empty selection sends nothing.
void CLibraryBar::DeleteSelection() {
    constexpr int kToBin = 1155, kForGood = 1159;
    switch (m_viewType) {
        case kViewTree: {
            if (m_tree == nullptr || m_tree->getSelectedPath().isEmpty()) break;
            // Deleted nodes and library nodes share one tree, so the node's kind decides: a
            // deleted folder sends 1159, an ordinary folder 1155.
            const int k = TreeKind();
            const bool trashed = k == kKindDeletedNote || k == kKindDeletedFolder;
            SendPaths(trashed ? kForGood : kToBin, 0, {m_tree->getSelectedPath()});
            break;
        }
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            if (m_fileList != nullptr && !m_fileList->GetAllCopyList().isEmpty())
                SendPaths(kToBin, 0, m_fileList->GetAllCopyList());
            break;
        case kViewSearch:
        case kViewSearchTrash:
            if (m_searchView != nullptr && !m_searchView->GetAllCopyList().isEmpty())
                SendPaths(m_viewType == kViewSearch ? kToBin : kForGood, 0,
                          m_searchView->GetAllCopyList());
            break;
        case kViewRecycleBin:
            if (m_recycleBin != nullptr && !m_recycleBin->GetCopyList().isEmpty())
                SendPaths(kForGood, 0, m_recycleBin->GetCopyList());
            break;
        default:
            break;
    }
}

void CLibraryBar::SelectAllItems() {
    if (IsListPage(m_viewType) && m_fileList != nullptr) m_fileList->SelectAll();
    if ((m_viewType == kViewSearch || m_viewType == kViewSearchTrash) && m_searchView != nullptr)
        m_searchView->SelectAll();
    if (m_viewType == kViewRecycleBin && m_recycleBin != nullptr) m_recycleBin->SelectAll();
}

void CLibraryBar::PrintSelection() {
    // The branches below use their view without testing it. They count on CanPrint answering 0
    // when the current page has no view or nothing to print.
    if (!m_print || CanPrint() == 0) return;
    switch (m_viewType) {
        case kViewTree:
            m_print(m_viewType, {m_tree->getSelectedPath()});
            break;
        case kViewFolder:
        case kViewFavorites:
        case kViewScriblet:
            m_print(m_viewType, m_fileList->GetAllCopyList());
            break;
        case kViewSearch:
            m_print(m_viewType, m_searchView->GetAllCopyList());
            break;
        default:
            break;
    }
}

int CLibraryBar::GetFlag() const {
    return 0;
}
// Names the folder of the note list even while another page is shown.
QString CLibraryBar::GetFolder() const {
    return m_fileList != nullptr ? m_fileList->GetFolder() : QString();
}
void CLibraryBar::SetStopFlag(int flag) {
    m_stopFlag = flag;
}
int CLibraryBar::GetStopFlag() const {
    return m_stopFlag;
}
QString CLibraryBar::GetItemPath(int index) const {
    return m_fileList != nullptr ? m_fileList->GetItemPath(index) : QString();
}
QWidget* CLibraryBar::GetSearchBox() const {
    return SearchBox();
}

CFileSearchToolbar* CLibraryBar::SearchBox() const {
    // Looked up at each call, so a replaced or destroyed action bar leaves no stale pointer
    // behind.
    return m_actionBar.isNull() ? nullptr : m_actionBar->findChild<CFileSearchToolbar*>();
}
int CLibraryBar::GetViewType() const {
    return m_viewType;
}
// Returns 0 after handing the request to the note list, the tree's own answer on the tree page,
// and -1 on pages where no folder can be made.
int CLibraryBar::NewFolder() {
    // The note list makes its folder in the folder it lists; the tree in its selected folder.
    if (m_viewType == kViewFolder && m_fileList != nullptr) {
        m_fileList->NewFolder();
        return 0;
    }
    if (m_viewType != kViewTree || m_tree == nullptr) return -1;
    return m_tree->OnNewFolder();
}
