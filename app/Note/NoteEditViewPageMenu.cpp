// The editor's page menu (run at the cursor, its choice handled here, never routed through the
// frames) and the page bookmark dialog with the reload of the note's bookmarks into the page
// thumbnails.

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

#include "Common/KavelDialog.h"
#include "FileInfo/FileInfo.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NoteEditViewListeners.h"
#include "Note/NotePageBoxes.h"
#include "Note/TagDlg.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteRows/NoteRows.h"
#include "PageIndexManager/PageIndexManager.h"
#include "orvi/Log.h"

namespace {

// Runs the page menu and carries out the chosen command, and takes a page bookmark from its dialog
// into the note, the thumbnails and the page tabs. One enable rule serves both the building of the
// menu and the running of a command, so a choice is tested against the note's state after the menu
// has closed. A bookmark goes from the dialog to the bookmark manager, which is then reloaded
// before its colours are handed to the document and the frame. The menu and the bookmark dialog
// spin their own event loops, so the code after them first checks that the view still exists.
constexpr const char* kPageMenuLog = "[APP] ";
// Serves as the id of the notice's text and as its key in m_impl->notices, which keeps the notice
// to one box at a time.
constexpr int kNoticeIndexLimit = 2031;
constexpr int kShowRecordBar = 1205;
// Page-panel modes that show the thumbnails.
constexpr int kPanelStrip = 1;
constexpr int kPanelGrid = 2;

// The text is a translation key, looked up when the menu is built, so the table itself can stay
// constexpr.
struct PageMenuItem {
    int command;
    const char* text;
};

// Menu 609, in its order.
constexpr PageMenuItem kPageMenu[] = {
    {CNoteEditView::ID_PAGE_MENU_PASTE, "Paste"},
    {CNoteEditView::ID_PAGE_MENU_ADD_PAGE, "Add page"},
    {CNoteEditView::ID_PAGE_MENU_DELETE_PAGE, "Delete page"},
    {CNoteEditView::ID_PAGE_MENU_TAGS, "Edit tags"},
    {CNoteEditView::ID_PAGE_MENU_INDEX, "Index page"},
    {CNoteEditView::ID_PAGE_MENU_TEMPLATE, "Add template"},
    {CNoteEditView::ID_PAGE_MENU_BACKGROUND, "Background"},
    {CNoteEditView::ID_PAGE_MENU_GRID, "Show Grid"},
    {CNoteEditView::ID_PAGE_MENU_RECORD, "Record sketching"},
};

// The size is passed along, so a zero byte inside the text does not cut it short.
QString MenuFromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string MenuUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

// Tells whether a command may run now. The helper is fetched before the note is known to be open,
// so a case that uses it must test open first and let && stop the rest.
bool CNoteEditView::IsPageMenuItemEnabled(int command) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    const bool open = IsNoteOpen();
    switch (command) {
        case ID_PAGE_MENU_PASTE:
            // Pasting also waits until no replay is in progress.
            return open && note->getReplayState() == 0 && hasPasteObject();
        case ID_PAGE_MENU_ADD_PAGE:
            return open;
        case ID_PAGE_MENU_INDEX:
            return open && m_impl->pageIndexBox != nullptr;
        case ID_PAGE_MENU_TEMPLATE:
            // A note whose path is reported as having a fixed cover gets no template pages.
            return open && m_impl->templateChooser != nullptr &&
                   !FileInfo::hasFixedCover(MenuUtf8(note->getCurrentNoteFullPath()));
        case ID_PAGE_MENU_RECORD:
        case ID_PAGE_MENU_TAGS:
        case ID_PAGE_MENU_DELETE_PAGE:
            return open;
        case ID_PAGE_MENU_BACKGROUND:
            return open && m_impl->options.backgroundDialog != nullptr;
        case ID_PAGE_MENU_GRID:
            return open && m_impl->options.gridDialog != nullptr &&
                   note->getGuideLineHelper() != nullptr;
        // Unknown commands count as disabled, so OnPageMenuCommand drops them too.
        default:
            return false;
    }
}

intptr_t CNoteEditView::OnNotePageOptionMenu() {
    ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionMenu()");
    // The paste item depends on the replay state, so the stop request goes out before the items
    // are built.
    SendToChildFrame(UM_NOTE_STOP_REPLAY, 0, 0);
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
    StopHoverTimer();
    HidePageIndexToolTip();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PageOptionMenu"));
    for (const PageMenuItem& item : kPageMenu) {
        QAction* action = menu.addAction(QCoreApplication::translate("Kavel", item.text));
        action->setData(item.command);
        action->setEnabled(IsPageMenuItemEnabled(item.command));
    }
    // The nested event loop of exec can see the view deleted. The pointer then reads null and no
    // member may be used; a dismissed menu gives a null choice instead.
    QPointer<CNoteEditView> alive(this);
    QAction* chosen = menu.exec(QCursor::pos());
    if (alive.isNull() || chosen == nullptr) return 1;
    OnPageMenuCommand(chosen->data().toInt());
    return 1;
}

// The rule is asked again because the greyed states were worked out before the menu was shown, and
// the note may have closed or changed since.
void CNoteEditView::OnPageMenuCommand(int command) {
    if (!IsPageMenuItemEnabled(command)) return;
    switch (command) {
        case ID_PAGE_MENU_PASTE:
            OnNoteEditPasteObject();
            break;
        case ID_PAGE_MENU_ADD_PAGE:
            // The new page goes behind the current one: with page index 2 current, it lands at
            // index 3.
            OnUmAddPage(true, GetNoteHelper()->getCurrentPageIndex());
            break;
        case ID_PAGE_MENU_DELETE_PAGE:
            OnNotePageOptionDeletePage();
            break;
        case ID_PAGE_MENU_BACKGROUND:
            ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionBackground()");
            OnPageOptionBackground();
            break;
        case ID_PAGE_MENU_GRID:
            ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionGrid()");
            OnPageOptionGrid();
            break;
        case ID_PAGE_MENU_INDEX:
            ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionAddIndex()");
            // With false the second argument is ignored and the current page is used.
            OnShowPageIndexDialog(false, 0);
            break;
        case ID_PAGE_MENU_TEMPLATE:
            OnPageOptionTemplate();
            break;
        case ID_PAGE_MENU_TAGS:
            OnNotePageOptionTags();
            break;
        case ID_PAGE_MENU_RECORD:
            ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionSketchRecording()");
            SendToChildFrame(kShowRecordBar, 0, 0);
            break;
        default:
            break;
    }
}

void CNoteEditView::OnNotePageOptionTags() {
    ORVI_LOG(1, kPageMenuLog, "OnNotePageOptionTags()");
    if (!IsNoteOpen()) return;
    CTagDlg dialog(this);
    dialog.DoModal();
}

// Null is allowed: it greys the index item and makes OnShowPageIndexDialog return 0.
void CNoteEditView::SetPageIndexBox(IPageIndexBox* box) {
    m_impl->pageIndexBox = box;
}

// Adds or edits the bookmark of one page. Returns 0 when the dialog could not be offered,
// including at the bookmark limit, and 1 once it has run, even if it was cancelled.
intptr_t CNoteEditView::OnShowPageIndexDialog(bool given, int pageIndex) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return 0;
    ControlCore::PageIndexManager* manager = Listeners().pageIndexManager.get();
    if (manager == nullptr || m_impl->pageIndexBox == nullptr) return 0;
    const int index = given ? pageIndex : note->getCurrentPageIndex();
    SendToChildFrame(UM_NOTE_STOP_REPLAY, 0, 0);
    QString title = MenuFromUtf8(manager->getPageIndexTitle(index));
    QString colour = MenuFromUtf8(manager->getPageIndexColor(index));
    bool editMode = false;
    // A title or a colour alone is enough to treat the page as already bookmarked.
    if (!title.isEmpty() || !colour.isEmpty()) {
        if (manager->getPageIndexCount() != 0) {
            editMode = true;
        } else {
            // Bookmark data the note does not list is stale: every page's goes.
            const int count = note->getTotalPageCount();
            for (int i = 0; i < count; ++i) manager->removePageIndex(note->getPageDoc(i), true);
            title.clear();
            colour.clear();
        }
    }
    // There can be as many bookmarks as there are colours. With 8 colours and 8 bookmarks a new
    // one is refused, while an existing one can still be edited because editing adds none.
    if (!editMode && manager->getPageIndexIdsCount() >= manager->getPageIndexColorCount()) {
        QString text = KavelString(kNoticeIndexLimit);
        text.replace(QLatin1String("%d"), QString::number(manager->getPageIndexColorCount()));
        QPointer<COneButtonDialog>& box = m_impl->notices[kNoticeIndexLimit];
        // A closed box deletes itself and leaves the pointer null, a visible one is left standing,
        // and a hidden leftover is deleted before a new one takes its slot.
        if (box.isNull() || !box->isVisible()) {
            delete box.data();
            box = new COneButtonDialog(window());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->SetTitle(KavelString(57344));
            box->SetMessage(text);
            box->m_strButtonText = KavelString(59448);
            box->open();
        }
        return 0;
    }
    QString chosenTitle;
    QString chosenColour;
    QPointer<CNoteEditView> alive(this);
    m_impl->pageIndexBox->SetPage(index);
    const bool ok =
        m_impl->pageIndexBox->Run(this, editMode, title, colour, &chosenTitle, &chosenColour);
    // The note may have closed while the dialog ran, and then the choice is dropped.
    if (alive.isNull() || !IsNoteOpen()) return 1;
    if (!ok) {
        setFocus();
        return 1;
    }
    // The last argument is true for a new bookmark and false for an edited one.
    manager->setPageIndex(index, MenuUtf8(chosenTitle), MenuUtf8(chosenColour), !editMode);
    LoadPageIndexInfo();
    // The tabs are drawn over the page when its screen is made: made anew, the changed tab shows
    // at once (a repaint alone would show the old screen until the next page turn).
    note->updateScreen();
    note->invalidateCanvas();
    note->setNoteChanged(true);
    // Built from the file name each time, so repeated changes never pile up asterisks.
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    return 1;
}

void CNoteEditView::LoadPageIndexInfo() {
    // UI thread only: a reload never waits on another, and a nested one must not deadlock.
    ControlCore::PageIndexManager* manager = Listeners().pageIndexManager.get();
    if (manager == nullptr) return;
    manager->loadPageIndexInfo();
    SetPageIndexObjectData();
}

// Hands the manager's loaded bookmark colours to the thumbnails. The two lists are matched by
// position, so with 3 ids and 2 colours the third bookmark is skipped.
void CNoteEditView::SetPageIndexObjectData() {
    ControlCore::PageIndexManager* manager = Listeners().pageIndexManager.get();
    if (manager == nullptr || !IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    std::vector<std::string> ids;
    std::vector<std::string> colours;
    manager->getPageIndexIds(ids);
    manager->getPageIndexColors(colours);
    const int viewMode = m_impl->document.GetViewMode();
    for (size_t i = 0; i < ids.size(); ++i) {
        // Tested on each round because messages go to the frame inside the loop.
        if (!IsNoteOpen()) return;
        const int pageIndex = note->getNoteDocHelper()->GetPageIndexById(ids[i]);
        if (i >= colours.size() || colours[i].empty()) continue;
        const int number = NoteRows::pageIndexColorFromText(colours[i]);
        const int entries = m_impl->document.GetPageThumbnailCount();
        // The thumbnail list can be empty or shorter than the note, so the index is checked
        // against it and not against the page count.
        if (entries > 0 && pageIndex >= 0 && pageIndex < entries)
            m_impl->document.SetPageThumbnailValue(pageIndex, number);
        // The frame is told only in the two thumbnail modes; an id that yields a negative index
        // refreshes the current page's entry instead.
        if (viewMode == kPanelStrip || viewMode == kPanelGrid)
            SendToChildFrame(UM_NOTE_PAGE_THUMBNAIL_CHANGED,
                             pageIndex >= 0 ? pageIndex : note->getCurrentPageIndex(), 0);
    }
    if (IsNoteOpen()) note->updateScreenFrameBuffer();
}
