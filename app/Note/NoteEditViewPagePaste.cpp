// The editor's page deletion and page paste: deleting listed pages (or the whole note), pages
// another editor took, pasting a page payload from this note or from another open note, and
// thumbnail drags dropped on the editor.

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NotePageInfo.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "PageCaptureHelper/PageCaptureHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "PageIndexManager/PageIndexManager.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace {

// Deletes and pastes pages while keeping the note's pages, their page info, the thumbnail entries
// and the bookmarks in step. Deletion asks first, then removes either the listed pages or the
// whole note. A paste goes through DoPastePageIndex, which compares note paths to choose between
// copying from another open editor and copying or moving within this note. A cut between notes
// ends with a message to the source editor, which removes the pages that arrived without asking
// again. Pages are named by id and looked up again as work proceeds, because each insertion or
// removal shifts the indexes.
constexpr const char* kPasteLogPrefix = "[APP] ";
// Messages to the note window and the library bar.
constexpr int kReselectThumbnail = 1335;
constexpr int kRefreshVoicePlayBar = 1392;
constexpr int kPagePanelList = 2;
// The page captured for the library and the thumbnail of a page pasted from another note.
constexpr float kPastedPageScale = 0.35f;

// The texts of the page questions and notices.
QString PastePageText(int id) {
    // The ids listed here take their texts from the translation table and the rest fall through to
    // KavelString. A %d is left in the text for the caller to fill.
    switch (id) {
        case 129:
            return QCoreApplication::translate("Kavel", "%d pages will be deleted.");
        case 2151:
            return QCoreApplication::translate("Kavel", "This note will be deleted.");
        case 2247:
            return QCoreApplication::translate("Kavel", "This page will be deleted.");
        case 59402:
            return QCoreApplication::translate("Kavel", "Delete");
        case 59513:
            return QCoreApplication::translate(
                "Kavel",
                "Cannot paste the copied page. The page orientation does not match this note.");
        case 59586:
            return QCoreApplication::translate("Kavel", "Paste page");
        default:
            return KavelString(id);
    }
}

// A null page gives an empty id, which PastedPageIndexOf answers with -1.
std::string PastedPageIdOf(Orvi::PageDoc* page) {
    return page != nullptr ? ControlCore::CPageDocHelper(page).GetId() : std::string();
}

// Callers take a negative result as "not in this note" and skip the page.
int PastedPageIndexOf(ControlCore::NoteHelper* note, const QString& id) {
    ControlCore::CNoteDocHelper* doc = note->getNoteDocHelper();
    if (doc == nullptr || id.isEmpty()) return -1;
    return doc->GetPageIndexById(id.toStdString());
}

// The editor of the other open note at the path (exact path), or null.
CNoteEditView* OpenEditorOf(const QString& fullPath, const CNoteEditView* except) {
    if (fullPath.isEmpty()) return nullptr;
    // Editors may sit in different top-level windows, so each window's children are searched.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const QList<CNoteEditView*> views = top->findChildren<CNoteEditView*>();
        for (CNoteEditView* view : views) {
            // Whether the note is open is tested before its path is read.
            if (view == except || !view->IsNoteOpen()) continue;
            if (view->GetNoteHelper()->getCurrentNoteFullPath() == fullPath) return view;
        }
    }
    return nullptr;
}

// Waits with the wait cursor for a scope.
class PasteWaitCursor {
public:
    // Override cursors stack in Qt, so these scopes may nest, as when a cut makes the source
    // editor delete pages during a paste. Copying is barred because each restore must match one
    // set.
    PasteWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~PasteWaitCursor() { QApplication::restoreOverrideCursor(); }
    PasteWaitCursor(const PasteWaitCursor&) = delete;
    PasteWaitCursor& operator=(const PasteWaitCursor&) = delete;
};

}  // namespace

Orvi::Bitmap* CNoteEditView::CapturePageForPrint(Orvi::PageDoc* page, float scale) {
    if (page == nullptr) return nullptr;
    PageCaptureHelper capture;
    {
        // The lock covers handing over the page and is released before the capture starts.
        PenSdkLock lock;
        capture.setPageDoc(page);
    }
    // The capture gives its bitmap to the caller, who frees it through the factory.
    return capture.capturePage(scale);
}

bool CNoteEditView::AskPageQuestion(const QString& text) {
    // An installed confirm object answers in place of the box.
    if (m_impl->confirm != nullptr) return m_impl->confirm->Confirm(this, text);
    CYesNoDialog box;
    box.SetMessage(text);
    // The box is titled "Delete" while it asks.
    box.m_nTitleId = 59402;
    box.Prepare();
    return box.exec() == QDialog::Accepted;
}

// ---- Deleting

intptr_t CNoteEditView::OnNoteDeletePages(int* mode, const QStringList* pageIds) {
    // Returns 0 for a request that is not a page deletion, was declined or failed, and 1 when it
    // was dealt with or there was nothing to do. The whole-note question gives 1 for either
    // answer.
    if (mode == nullptr || *mode != 1 || pageIds == nullptr) return 0;
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr) return 0;
    if (pageIds->isEmpty() || !note->isConstructed()) return 1;
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    StopFindText();
    const int oldCount = note->getTotalPageCount();
    // As many ids as pages means that the note itself goes: 3 ids in a 3-page note ask about the
    // note, 2 ids ask about pages.
    if (pageIds->size() >= oldCount) {
        if (AskPageQuestion(PastePageText(2151))) {
            // The mode is reset to 0 only after the note has been deleted, which lets the caller
            // tell that from a declined question.
            DeleteWholeNote();
            *mode = 0;
        }
        return 1;
    }
    const QString text =
        pageIds->size() == 1
            ? PastePageText(2247)
            : PastePageText(129).replace(QLatin1String("%d"), QString::number(pageIds->size()));
    if (!AskPageQuestion(text)) return 0;
    // Set after the question, so that the box is not answered under a wait cursor.
    PasteWaitCursor wait;
    if (!DeleteListedPages(*pageIds)) return 0;
    note->updateNote(0);
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    const int newCount = note->getTotalPageCount();
    // Ids that the note does not have are skipped, so the count may not have changed at all.
    if (newCount != oldCount) NotifyPageCountChanged(oldCount, newCount);
    ClearPageClipboardIfDeleted(*pageIds);
    return 1;
}

// Removes the listed pages without asking. Ids not found are no failure, while a refused removal
// makes the result false and the remaining pages are still tried. Deleting the first of 2 pages
// makes index 1 current; one page is then left, so the closing check brings the current index back
// to 0.
bool CNoteEditView::DeleteListedPages(const QStringList& pageIds) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) return false;
    ControlCore::PageIndexManager* bookmarks = Listeners().pageIndexManager.get();
    bool all = true;
    for (qsizetype i = pageIds.size(); i-- > 0;) {
        const int index = PastedPageIndexOf(note, pageIds.at(i));
        if (index < 0) continue;
        // The page before it becomes current (the next one for the first page).
        note->setCurrentPage(index > 0 ? index - 1 : 1);
        // The bookmark goes before the page, because after the removal the same index would name
        // the following page.
        if (bookmarks != nullptr) bookmarks->removePageIndex(note->getPageDoc(index), true);
        if (!note->removePage(index)) {
            all = false;
            continue;
        }
        if (bookmarks != nullptr) bookmarks->loadPageIndexInfo();
        // The thumbnail list may be shorter than the note, so a page without an entry is passed
        // over.
        if (index < m_impl->document.GetPageThumbnailCount())
            m_impl->document.DeletePageThumbnail(index);
    }
    // Removing the first page made the page after it current: it is the first page now.
    if (note->getCurrentPageIndex() >= note->getTotalPageCount())
        note->setCurrentPage(note->getTotalPageCount() - 1);
    return all;
}

// Removes the note and closes its window without asking; OnNoteDeletePages puts the question
// beforehand, and OnNotePagesMovedAway calls it once the pages are in another note.
void CNoteEditView::DeleteWholeNote() {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr) return;
    {
        // This scope ends before the library is told and the window is closed, so the normal
        // cursor is back by then.
        PasteWaitCursor wait;
        note->removePageAllFromEditPage();
        m_impl->document.ClearAllPageThumbnails();
        // The file and its rows go (a synced note's rows are kept retired for the sync).
        note->removeCurrentNoteDoc();
        // Nothing is left to save when the window closes.
        note->setNoteChanged(false);
    }
    // Sent after the file has been removed, so that a library reload does not find the note again.
    SendToLibraryBar(UM_LIBRARY_FILES_CHANGED, 0, 0);
    // Climbs to the nearest enclosing subwindow; without one, no window is closed.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* child = qobject_cast<QMdiSubWindow*>(w)) {
            child->close();
            break;
        }
    }
}

// The clipboard holds page ids, which lead nowhere once the pages are gone. One deleted page among
// them discards the whole payload.
void CNoteEditView::ClearPageClipboardIfDeleted(const QStringList& pageIds) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    CNotePageInfo payload;
    // Clipboard content that does not load as a page payload is left as it is.
    if (clipboard == nullptr || !payload.LoadFrom(clipboard->mimeData())) return;
    for (const QString& id : payload.GetPageIds()) {
        if (pageIds.contains(id)) {
            clipboard->clear();
            return;
        }
    }
}

void CNoteEditView::ClearPageClipboardOfNote(const QString& fullPath) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    CNotePageInfo payload;
    // An empty path is turned away because it would equal the path of a payload that carries none.
    if (fullPath.isEmpty() || clipboard == nullptr || !payload.LoadFrom(clipboard->mimeData()))
        return;
    if (payload.GetNotePath() == fullPath) clipboard->clear();
}

// Deletes the current page by way of the list deletion, so the questions and the follow-up are
// shared. In a one-page note the single id equals the page count and the question is about the
// whole note.
void CNoteEditView::OnNotePageOptionDeletePage() {
    ORVI_LOG(1, kPasteLogPrefix, "OnNotePageOptionDeletePage()");
    if (!IsNoteOpen()) return;
    Orvi::PageDoc* page = GetNoteHelper()->getCurrentPageDoc();
    if (page == nullptr) {
        ORVI_LOG(1, kPasteLogPrefix,
                 "CNoteEditView::OnNotePageOptionDeletePage() : pPageDoc is NULL");
        return;
    }
    // OnNoteDeletePages accepts no other mode.
    int mode = 1;
    const QStringList ids{QString::fromStdString(PastedPageIdOf(page))};
    OnNoteDeletePages(&mode, &ids);
}

// The source's half of a cut between notes. There is no question, since the pages already exist in
// the other note, and the clipboard is left to the pasting editor.
intptr_t CNoteEditView::OnNotePagesMovedAway(const QStringList* pageIds) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr) return 0;
    if (pageIds == nullptr || pageIds->isEmpty() || !note->isConstructed()) return 1;
    const int oldCount = note->getTotalPageCount();
    // A note that gave away all its pages is deleted, not kept empty.
    if (pageIds->size() >= oldCount) {
        DeleteWholeNote();
        return 1;
    }
    {
        PasteWaitCursor wait;
        // The result is not used: the title and the page count must follow even if one removal was
        // refused.
        DeleteListedPages(*pageIds);
    }
    note->updateNote(0);
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    const int newCount = note->getTotalPageCount();
    if (newCount != oldCount) NotifyPageCountChanged(oldCount, newCount);
    return 1;
}

// ---- Pasting

intptr_t CNoteEditView::OnUmPastePage(const CNotePageInfo* payload, int position) {
    ORVI_LOG(1, kPasteLogPrefix, "CNoteEditView::OnUmPastePage()");
    if (payload == nullptr) return 1;
    // Lives to the end of the method, so it covers the thumbnail refresh as well as the paste.
    PasteWaitCursor wait;
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    StopFindText();
    RefreshChangedPageThumbnail();
    DoPastePageIndex(*payload, position);
    return 1;
}

intptr_t CNoteEditView::OnUmThumbnailDragDropPaste(const CNotePageInfo* payload) {
    ORVI_LOG(1, kPasteLogPrefix, "CNoteEditView::OnUmThumbnailDragDropPaste()");
    if (payload == nullptr || !IsNoteOpen()) return 1;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const QString own = note->getCurrentNoteFileName();
    const QString theirs = payload->GetNoteFileName();
    // Only a drop whose file name differs from this note's pastes pages; a missing name on either
    // side counts as the same note.
    if (!own.isEmpty() && !theirs.isEmpty() && own != theirs) {
        const int oldCount = note->getTotalPageCount();
        {
            PasteWaitCursor wait;
            // Pages of another note always add to this one.
            if (ToastMaximumPage(0, payload->GetPageCount())) return 0;
            // The pages go in at the current page's index, in front of it: with index 2 current, a
            // single dropped page becomes index 2.
            DoPastePageIndex(*payload, note->getCurrentPageIndex());
        }
        SendToChildFrame(UM_NOTE_PAGE_PANEL_MODE, kPagePanelList, 1);
        NotifyPageCountChanged(oldCount, note->getTotalPageCount());
    } else {
        // Nothing is pasted here; the thumbnail selection goes back to the page being edited.
        SendToChildFrame(kReselectThumbnail, 1, note->getCurrentPageIndex());
    }
    return 1;
}

int CNoteEditView::DoPastePageIndex(const CNotePageInfo& payload, int position) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    if (note == nullptr || !note->isConstructed()) {
        ORVI_LOG(1, kPasteLogPrefix,
                 "CNoteEditView::DoPastePageIndex() : m_noteHelper->isInitialized() is falsed");
        return 0;
    }
    // A paste within the note reuses the source's stored thumbnail, so that picture must be up to
    // date before it is copied.
    RefreshChangedPageThumbnail();
    const int oldCount = note->getTotalPageCount();
    // The position is the index the first pasted page takes. In a 5-page note, 0 puts it in front
    // and 5 appends it.
    if (position >= 0 && position <= oldCount) {
        const QString own = note->getCurrentNoteFullPath();
        const QString theirs = payload.GetNotePath();
        int pasted = 0;
        // If either path is empty, the payload is treated as coming from this note.
        if (!own.isEmpty() && !theirs.isEmpty() && own != theirs) {
            pasted = PasteFromOtherNote(payload, position);
            // A paste from another note can bring voice memos along, which the play bar has to
            // pick up.
            SendToChildFrame(kRefreshVoicePlayBar, 0, 0);
        } else {
            pasted = PasteWithinNote(payload, position);
        }
        // A paste that did nothing leaves the current page, the clipboard and the title untouched.
        if (pasted == 0) return 0;
        // A move to the end needs the step back: in a 5-page note, page index 1 moved to position
        // 5 leaves 5 pages again, so index 5 is past the end and the moved page is shown at 4.
        const int shown = position < note->getTotalPageCount() ? position : position - 1;
        if (note->setCurrentPage(shown)) note->updateNote(0);
    }
    // A cut or a drag can be used once, since its pages have changed place; a copy stays on the
    // clipboard for further pastes.
    if (payload.GetKind() == CNotePageInfo::kCut || payload.GetKind() == CNotePageInfo::kDrag) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
    }
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    // Sent even with two equal numbers, as after a move within the note.
    SendToChildFrame(UM_NOTE_PAGE_COUNT_CHANGED, oldCount, note->getTotalPageCount());
    return 1;
}

// Copies pages straight from the document of another open editor, so position counts in this note
// while the payload's ids belong to the other.
int CNoteEditView::PasteFromOtherNote(const CNotePageInfo& payload, int position) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    // A cut from another note adds its pages here like a copy.
    if (ToastMaximumPage(0, payload.GetPageCount())) return 0;
    CNoteEditView* source = OpenEditorOf(payload.GetNotePath(), this);
    if (source == nullptr) return 1;
    ControlCore::NoteHelper* from = source->GetNoteHelper();
    // Landscape and portrait pages are not mixed; on a mismatch a notice is shown and nothing is
    // copied.
    if (from->isLandscapeTemplateCurrentNote() != note->isLandscapeTemplateCurrentNote()) {
        ShowNotice(59513, PastePageText(59513));
        return 0;
    }
    ControlCore::CNoteDocHelper* target = note->getNoteDocHelper();
    ControlCore::CNoteDocHelper* origin = from->getNoteDocHelper();
    if (target == nullptr || origin == nullptr) return 0;
    // Holds the ids the pages have in the source note, not those of the copies, because the source
    // is asked to delete by them.
    QStringList pastedIds;
    int missing = 0;
    for (const QString& id : payload.GetPageIds()) {
        if (note->getTotalPageCount() >= kMaxPageCount) break;
        const int sourceIndex = PastedPageIndexOf(from, id);
        Orvi::PageDoc* page = sourceIndex >= 0 ? origin->GetPage(sourceIndex) : nullptr;
        if (page == nullptr) {
            // A page that has left the source since it was copied is counted for the log and does
            // not stop the others.
            ++missing;
            continue;
        }
        // The position moves on only after a successful copy, so payload order is kept without
        // gaps: 3 pages pasted at 2 land at 2, 3 and 4.
        Orvi::PageDoc* copy = target->CopyPage(page, position);
        if (copy == nullptr) continue;
        pastedIds.push_back(id);
        if (Orvi::Bitmap* capture = CapturePageForPrint(copy, kPastedPageScale)) {
            note->addPageInfo(position, capture);
            m_impl->document.InsertPageThumbnailImage(
                MakeSmallThumbnail(capture, note->isLandscapeTemplateCurrentNote()), position);
            // Freed last, after both the page info and the small thumbnail have been made from it.
            Orvi::BitmapFactory::DestroyBitmap(capture);
        } else {
            // Without a picture the page still gets its info and an empty thumbnail, so later
            // indexes keep matching the pages.
            note->addPageInfo(position);
            m_impl->document.InsertPageThumbnailImage(QImage(), position);
        }
        ++position;
    }
    if (missing > 0)
        ORVI_LOG(1, kPasteLogPrefix, "PasteFromOtherNote() : %d pages missing", missing);
    if (pastedIds.size() < payload.GetPageCount() - missing)
        ORVI_LOG(1, kPasteLogPrefix, "PasteFromOtherNote() : the page limit stopped the paste");
    // Done once for the whole paste, and only if at least one page arrived.
    if (!pastedIds.isEmpty()) CopyVoiceMemo(origin);
    // The source loses only the pages that arrived here.
    if (payload.GetKind() == CNotePageInfo::kCut && !pastedIds.isEmpty()) {
        const QPointer<CNoteEditView> alive(source);
        // The message carries the address of a local list, so it must be handled before this
        // method returns. The source may delete its note and close in response, and neither it nor
        // its documents are used afterwards.
        SendKavelMessage(alive.data(), UM_NOTE_PAGES_MOVED_AWAY,
                         reinterpret_cast<intptr_t>(&pastedIds), 0, {}, 0);
    }
    return 1;
}

// Copies pages inside the note, or moves them by inserting copies first and then removing the
// originals. Returns 0 when there is nothing to do or the page limit refuses it.
int CNoteEditView::PasteWithinNote(const CNotePageInfo& payload, int position) {
    ControlCore::NoteHelper* note = GetNoteHelper();
    ControlCore::CNoteDocHelper* doc = note->getNoteDocHelper();
    if (doc == nullptr || payload.GetPageCount() == 0) return 0;
    const int kind = payload.GetKind();
    // A cut and a drag are treated alike: both take the page from its old place.
    const bool move = kind == CNotePageInfo::kCut || kind == CNotePageInfo::kDrag;
    // The kind is passed so that the limit check can let moves through, as they do not enlarge the
    // note.
    if (ToastMaximumPage(kind, payload.GetPageCount())) return 0;
    if (move && payload.GetPageCount() == 1) {
        // Page 3 dropped at position 3 or 4 would end up at index 3 again once the original is
        // taken out.
        const int index = PastedPageIndexOf(note, payload.GetPageIdAt(0));
        // Dropped before or after itself, the page stays where it is.
        if (position == index || position == index + 1) return 0;
    }
    // Moving as many pages as the note has would leave no other page to place them against.
    if (move && payload.GetPageCount() >= note->getTotalPageCount()) return 0;
    // The listed pages, in payload order; ids the note no longer has are skipped.
    std::vector<Orvi::PageDoc*> pages;
    for (const QString& id : payload.GetPageIds()) {
        const int index = PastedPageIndexOf(note, id);
        // The page objects are collected before anything is inserted, because the indexes change
        // during the copying.
        if (index >= 0) pages.push_back(doc->GetPage(index));
    }
    ControlCore::PageIndexManager* bookmarks = Listeners().pageIndexManager.get();
    for (Orvi::PageDoc* page : pages) {
        if (note->getTotalPageCount() >= kMaxPageCount) break;
        // Looked up anew for each page: with pages 1 and 3 going to position 0, the first copy
        // pushes page 3 to index 4.
        const int sourceIndex = doc->GetPageIndexById(PastedPageIdOf(page));
        std::string title;
        std::string colour;
        // Read before the copy goes in, while sourceIndex still names the source. For a plain copy
        // both texts stay empty and no bookmark is set.
        if (move && bookmarks != nullptr) {
            title = bookmarks->getPageIndexTitle(sourceIndex);
            colour = bookmarks->getPageIndexColor(sourceIndex);
        }
        // The picture is also taken before the insertion, which may shift the source's entry.
        const QImage thumbnail = m_impl->document.GetPageThumbnailImage(sourceIndex);
        const bool listed = sourceIndex < m_impl->document.GetPageThumbnailCount();
        Orvi::PageDoc* copy = doc->CopyPage(page, position);
        if (copy == nullptr) continue;
        note->copyPageInfo(sourceIndex, position);
        if (bookmarks != nullptr) {
            // The copy carries the source's bookmark; a moved page keeps it, a copy does not.
            bookmarks->removePageIndex(copy, true);
            if (move && !title.empty() && !colour.empty())
                bookmarks->setPageIndex(position, title, colour, true);
            // Reloaded within the loop so that the next page's bookmark is looked up against the
            // new page order.
            bookmarks->loadPageIndexInfo();
        }
        // A source without a thumbnail entry gives its copy none either.
        if (listed) m_impl->document.InsertPageThumbnailImage(thumbnail, position);
        ++position;
    }
    if (move) {
        for (Orvi::PageDoc* page : pages) {
            // The copies and earlier removals have shifted the originals, so each is found again
            // by its id.
            const int index = doc->GetPageIndexById(PastedPageIdOf(page));
            if (index < 0) continue;
            note->setCurrentPage(index > 0 ? index - 1 : 1);
            // Must come before the removal, while the page object is still part of the note.
            if (bookmarks != nullptr) bookmarks->removePageIndex(page, true);
            // A page that could not be removed keeps its thumbnail entry.
            if (!note->removePage(index)) continue;
            if (index < m_impl->document.GetPageThumbnailCount())
                m_impl->document.DeletePageThumbnail(index);
        }
        // One reload is enough here, as this pass reads no bookmarks by index.
        if (bookmarks != nullptr) bookmarks->loadPageIndexInfo();
    }
    return 1;
}
