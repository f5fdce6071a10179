// The pages of an open note: the current page and its binding to the canvas view, adding,
// removing and clearing pages, backgrounds, capture, undo and redo, recording and the page values
// the program keeps in page extra data.

#include <QString>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "NoteHelper/NoteHelperImpl.h"
#include "NoteRows/NoteRows.h"
#include "PageDocHelper/PageDocHelper.h"
#include "StringConversions/StringConversions.h"
#include "TemplatePageInit/TemplatePageInit.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"

namespace ControlCore {

namespace {
constexpr const char* kPagesTag = "[CORE] ";

// The editor's background modes in the document's order.
constexpr int kBackgroundModes[] = {0, 2, 1, 3};
}  // namespace

// Looks the index up again from the id of the canvas's current page, because adding or removing
// other pages shifts it. The stored index is refreshed on the way, so this getter also writes to
// the body. The result is -1 without a body or a current page; with a body but no document the
// stored index is returned.
int NoteHelper::getCurrentPageIndex() {
    if (!onOwnerThread("getCurrentPageIndex") || !m_body) return -1;
    NoteHelperImpl& b = *m_body;
    if (b.noteDoc) {
        Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
        b.currentPageIndex = page ? b.noteDoc->GetPageIndexById(CPageDocHelper(page).GetId()) : -1;
    }
    ORVI_LOG(1, kPagesTag, "getCurrentPageIndex() %d", b.currentPageIndex);
    return b.currentPageIndex;
}

// Gives -1, not 0, when there is no open document, so a caller can tell that from a note without
// pages.
int NoteHelper::getTotalPageCount() {
    ORVI_LOG(1, kPagesTag, "getTotalPageCount()");
    if (!onOwnerThread("getTotalPageCount")) return -1;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "getTotalPageCount() : noteDocHelper is NULL ! ");
        return -1;
    }
    return m_body->noteDoc->GetPageCount();
}

// Accepts 0 up to the page count less one: with 3 pages, index 2 gives the last page and 3 gives
// null. Both ends are checked here before the document is asked.
Orvi::PageDoc* NoteHelper::getPageDoc(int index) {
    ORVI_LOG(1, kPagesTag, "getPageDoc()");
    if (!onOwnerThread("getPageDoc")) return nullptr;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "getPageDoc() : noteDocHelper is NULL ! ");
        return nullptr;
    }
    if (index >= m_body->noteDoc->GetPageCount()) {
        ORVI_LOG(1, kPagesTag, "getPageDoc() : The index is greater than the number of pages ! ");
        return nullptr;
    }
    if (index < 0) return nullptr;
    return m_body->noteDoc->GetPage(index);
}

// Gives -1 when the canvas has no current page.
int NoteHelper::getCurrentPageWidth() {
    if (!onOwnerThread("getCurrentPageWidth")) return -1;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    return page ? CPageDocHelper(page).GetWidth() : -1;
}

int NoteHelper::getCurrentPageHeight() {
    if (!onOwnerThread("getCurrentPageHeight")) return -1;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    return page ? CPageDocHelper(page).GetHeight() : -1;
}

// ---- Current page and its binding

bool NoteHelper::setCurrentPage(int index) {
    ORVI_LOG(1, kPagesTag, "setCurrentPage()");
    // First half of a page change: this picks the page, and updateNote() then shows it in the
    // view. Between the two, shownPage still names the old page.
    if (!onOwnerThread("setCurrentPage") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    if (index < 0 || index >= b.noteDoc->GetPageCount()) {
        ORVI_LOG(1, kPagesTag, "setCurrentPage() : The index is out of range ! ");
        return false;
    }
    // In mode 1 the page being left has its row saved if it was edited. The first page of a new
    // note is saved even when untouched. This must happen before currentPageIndex is overwritten,
    // as that is the index of the page being left.
    if (b.noteMode == 1 && b.currentPageIndex >= 0) {
        Orvi::PageDoc* leaving = CanvasHelper::getCurrentPageDoc();
        const bool edited = leaving && CPageDocHelper(leaving).IsChanged();
        if (edited || (b.newlyCreated && b.currentPageIndex == 0)) savePageInfo(b.currentPageIndex);
    }
    b.currentPageIndex = index;
    // Tells updateNote() that the view still has to be given this page.
    b.pagePending = true;
    CanvasHelper::setCurrentPageDoc(b.noteDoc->GetPage(index));
    return true;
}

// Second half of a page change. With a page pending, the view is bound to it and the update
// listener is told; without one the view is just updated, and the turn effect is not used.
void NoteHelper::updateNote(int pageTurnEffect) {
    ORVI_LOG(1, kPagesTag, "updateNote()");
    if (!onOwnerThread("updateNote") || !m_body) return;
    NoteHelperImpl& b = *m_body;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page || !b.noteDoc) {
        ORVI_LOG(1, kPagesTag, "updateNote() : pageDocHelper is NULL ! ");
        return;
    }
    if (!b.pagePending) {
        if (Orvi::OrviView* view = getView()) view->Update();
        return;
    }
    {
        // The lock covers the binding and ends with this block, so the listener below is called
        // without it held.
        PenSdkLock lock;
        CanvasHelper::setPageDoc(pageTurnEffect, b.currentPageIndex);
        b.shownPage = page;
        // The history listener is registered on each page as it is bound, so that commits, undo
        // and redo on the new page are reported.
        page->SetHistoryEventListener(b.historyListener.get());
        b.pagePending = false;
    }
    if (b.updateListener)
        b.updateListener->onChangedPage(b.currentPageIndex,
                                        stdStringToCString(CPageDocHelper(page).GetId()));
}

// Binds the current page to the view whether or not a change is pending, with 0 for the turn
// effect. Afterwards nothing is pending, so an updateNote() that follows just updates the view.
void NoteHelper::updateCurrentPageDoc() {
    ORVI_LOG(1, kPagesTag, "updateCurrentPageDoc()");
    if (!onOwnerThread("updateCurrentPageDoc") || !m_body) return;
    NoteHelperImpl& b = *m_body;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page || !b.noteDoc) {
        ORVI_LOG(1, kPagesTag, "updateCurrentPageDoc() : pageDocHelper is NULL ! ");
        return;
    }
    CanvasHelper::setPageDoc(0, b.currentPageIndex);
    b.shownPage = page;
    page->SetHistoryEventListener(b.historyListener.get());
    b.pagePending = false;
    if (b.updateListener)
        b.updateListener->onChangedPage(b.currentPageIndex,
                                        stdStringToCString(CPageDocHelper(page).GetId()));
}

// ---- Adding, removing and clearing pages

bool NoteHelper::addPage() {
    ORVI_LOG(1, kPagesTag, "addPage()");
    if (!onOwnerThread("addPage")) return false;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "addPage() : noteDocHelper is NULL ! ");
        return false;
    }
    // The index one past the last page appends: a note with 3 pages gets its new page at index 3.
    return addPage(m_body->noteDoc->GetPageCount());
}

// Works out the template path from the note's own template address and leaves the insertion to the
// overload that takes a path. A note that names no template uses the blank template's path.
bool NoteHelper::addPage(int index) {
    ORVI_LOG(1, kPagesTag, "addPage(index)");
    if (!onOwnerThread("addPage")) return false;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "addPage(index) : noteDocHelper is NULL ! ");
        return false;
    }
    const std::string uri = m_body->noteDoc->GetTemplateUri();
    std::string path = kBlankTemplatePath;
    if (!uri.empty()) {
        std::string local;
        if (mobileTemplateUriToLocal(uri, local)) {
            // The local prefix goes only when the mapped path begins with it.
            const std::string prefix = kLocalTemplatePrefix;
            path =
                local.compare(0, prefix.size(), prefix) == 0 ? local.substr(prefix.size()) : local;
        } else {
            // An address that names no template path: the page comes in blank.
            ORVI_LOG(0, kPagesTag, "addPage(index) : the note's template address is refused");
            // An empty path makes the next overload skip the template lookup and insert a plain
            // page.
            path.clear();
        }
    }
    return addPage(index, stdStringToCString(path));
}

// Inserts a page from the given template, or a plain one if the template cannot be used, so a bad
// template does not stop the page from being added. Nothing here makes the new page the current
// one; that takes setCurrentPage() and updateNote().
bool NoteHelper::addPage(int index, const QString& templatePath) {
    ORVI_LOG(1, kPagesTag, "addPage(index, szTemplateUri)");
    if (!onOwnerThread("addPage")) return false;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "addPage(index, szTemplateUri) : noteDocHelper is NULL ! ");
        return false;
    }
    NoteHelperImpl& b = *m_body;
    // The page count itself is allowed, since it means the end: with 3 pages, 0 to 3 are accepted
    // and 4 is refused.
    if (index < 0 || index > b.noteDoc->GetPageCount()) return false;

    const std::string local = cstringToAnsi(templatePath);
    Orvi::PageDoc* page = nullptr;
    if (!local.empty()) {
        std::string absolute;
        // Turns the short path into the absolute path of an installed template. The short form is
        // still needed afterwards to work out the address stored on the page.
        if (!resolveTemplatePath(local, absolute)) {
            ORVI_LOG(0, kPagesTag, "addPage() : no installed template note there; a blank page");
        } else if ((page = b.noteDoc->InsertTemplatePage(index, absolute)) != nullptr) {
            CPageDocHelper helper(page);
            std::string uri;
            // The page remembers its template's address, which clearAllCurrentPage() reads later
            // to bring the page back to that template.
            if (localTemplatePathToUri(local, uri)) helper.SetTemplateUri(uri);
            CTemplatePageInit().templateObjectInitialize(page, uri, b.newlyCreated);
            // Cleared after the template's objects are set up, so that undo cannot take them away
            // from the new page.
            helper.ClearHistory();
        } else {
            ORVI_LOG(0, kPagesTag, "addPage() : the template did not open as a note; a blank page");
        }
    }
    // Reached with no page when the path was empty, did not resolve or did not open as a note.
    if (!page) page = b.noteDoc->InsertPage(index);
    if (!page) return false;
    b.changed = true;

    // Stores the page's time at insertion, which gives comparePageLastEditedTimeValue() something
    // to compare with.
    setPageLastEditedTimeValue(page);
    page->StopRecord();
    closeSettingView();
    // The library row is added once the document really has a page at this index.
    addPageInfo(index);
    return true;
}

// Moves the view to a neighbouring page and then removes the one it left. When just one page is
// left there is no neighbour, so the whole matter goes to removeCurrentNoteDoc() and the result is
// false.
bool NoteHelper::removeCurrentPage() {
    ORVI_LOG(1, kPagesTag, "removeCurrentPage()");
    if (!onOwnerThread("removeCurrentPage") || !m_body || !m_body->noteDoc) return false;
    const int count = m_body->noteDoc->GetPageCount();
    if (count == 1) {
        removeCurrentNoteDoc();
        ORVI_LOG(1, kPagesTag, "removeCurrentPage() : nTotalPage equal ! ");
        return false;
    }
    const int index = getCurrentPageIndex();
    if (index < 0) return false;
    // The following page is chosen, or the one before when the last page goes. With 3 pages,
    // removing index 1 moves to 2 and removing index 2 moves to 1.
    const int next = index == count - 1 && index != 0 ? index - 1 : index + 1;
    // Switching and binding come before the removal, so that removePage() finds a page that is
    // neither shown nor current. The page moved to may then have a lower index: after index 1 of 3
    // is removed, the page that was 2 is 1, and removePage() refreshes the stored index.
    setCurrentPage(next);
    updateNote(0);
    removePage(index);
    return true;
}

// Removes the page from the document, then its library row, and then puts the current page right.
// If the removed page was current, the replacement is left pending and updateNote() has to be
// called to show it.
bool NoteHelper::removePage(int index) {
    ORVI_LOG(1, kPagesTag, "removePage()");
    if (!onOwnerThread("removePage") || !m_body || !m_body->noteDoc) return false;
    NoteHelperImpl& b = *m_body;
    if (index < 0 || index >= b.noteDoc->GetPageCount()) {
        ORVI_LOG(1, kPagesTag, "removePage() : Index was out of range. ! ");
        return false;
    }
    Orvi::PageDoc* removed = b.noteDoc->GetPage(index);
    // The view and the canvas let go of the page before the document frees it.
    if (removed == b.shownPage) {
        detachPageDoc();
        b.shownPage = nullptr;
    }
    // Compared before the removal, while the pointer still stands for a live page.
    const bool wasCurrent = removed == CanvasHelper::getCurrentPageDoc();
    if (!b.noteDoc->RemovePage(index)) {
        // The page is still there: its rows stay as they are.
        ORVI_LOG(0, kPagesTag, "removePage() : the document did not remove page %d", index);
        return false;
    }
    // Follows a successful removal, so that the rows keep matching the document's pages.
    removePageInfo(index);
    b.changed = true;

    const int count = b.noteDoc->GetPageCount();
    // A note is not left without pages here. The fresh page comes from addPage(), so it follows
    // the note's template, and it is then made current at index 0.
    if (count == 0) {
        CanvasHelper::setCurrentPageDoc(nullptr);
        b.currentPageIndex = -1;
        addPage();
        b.currentPageIndex = 0;
        CanvasHelper::setCurrentPageDoc(b.noteDoc->GetPage(0));
        b.pagePending = true;
    } else if (wasCurrent) {
        // The page that moved into the gap becomes current, or the new last page when the end was
        // removed. Removing index 0 of 3 gives min(0, 1) = 0; removing index 2 of 3 gives min(2,
        // 1) = 1.
        b.currentPageIndex = std::min(index, count - 1);
        CanvasHelper::setCurrentPageDoc(b.noteDoc->GetPage(b.currentPageIndex));
        b.pagePending = true;
    } else {
        // Called for its side effect: removing an earlier page moves the current one down, and
        // this stores its new index.
        getCurrentPageIndex();
    }
    return true;
}

// Empties the document completely and, unlike removePage(), puts no fresh page in and leaves the
// library rows alone.
void NoteHelper::removePageAllFromEditPage() {
    ORVI_LOG(1, kPagesTag, "removePageAllFromEditPage()");
    if (!onOwnerThread("removePageAllFromEditPage") || !m_body || !m_body->noteDoc) return;
    NoteHelperImpl& b = *m_body;
    // The view and the canvas give up their page before the loop below frees it.
    detachPageDoc();
    b.shownPage = nullptr;
    CanvasHelper::setCurrentPageDoc(nullptr);
    // The first page is removed as many times as there were pages at the start, because the rest
    // move down after each removal.
    for (int n = b.noteDoc->GetPageCount(); n > 0; --n) b.noteDoc->RemovePage(0);
    b.pagePending = true;
}

// Brings the current page back to its template, or to a page without one when it names no usable
// template.
void NoteHelper::clearAllCurrentPage() {
    ORVI_LOG(1, kPagesTag, "clearAllCurrentPage()");
    if (!onOwnerThread("clearAllCurrentPage") || !m_body) return;
    NoteHelperImpl& b = *m_body;
    if (!b.noteDoc) {
        ORVI_LOG(1, kPagesTag, "clearAllCurrentPage() : noteDocHelper is NULL ! ");
        return;
    }
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page) return;
    // The document reverts pages by index, so the page's place is looked up from its id, not taken
    // from the stored index.
    const int index = b.noteDoc->GetPageIndexById(CPageDocHelper(page).GetId());
    if (index < 0) return;
    const std::string uri = CPageDocHelper(page).GetTemplateUri();
    std::string absolute;
    std::string local;
    // Both paths stay empty unless the address names a .kvx file that resolves. The absolute path
    // is for the document, the local one for setting up the template's objects afterwards.
    if (!uri.empty() && uri.find(".kvx") != std::string::npos) {
        if (resolveTemplateUri(uri, absolute))
            mobileTemplateUriToLocal(uri, local);
        else
            ORVI_LOG(0, kPagesTag, "clearAllCurrentPage() : the page's template is refused");
    }
    // A second attempt is made when the first one failed with a template path. If the path was
    // already empty, trying again would be the same call.
    if (!b.noteDoc->RevertToTemplatePage(index, absolute) && !absolute.empty()) {
        // The file there is no template note: the page is cleared without it.
        ORVI_LOG(0, kPagesTag, "clearAllCurrentPage() : the template did not open as a note");
        local.clear();
        b.noteDoc->RevertToTemplatePage(index, std::string());
    }
    if (!local.empty()) {
        // The page is fetched again by index, so the code does not depend on the pointer taken
        // before the revert. With no local path there are no template objects to set up, and this
        // is skipped.
        if (Orvi::PageDoc* reverted = b.noteDoc->GetPage(index))
            CTemplatePageInit().templateObjectInitialize(reverted, local, b.newlyCreated);
    }
}

// ---- Backgrounds

int NoteHelper::getBackgroundImageMode(unsigned int editorMode) {
    // The table is indexed by the editor's mode: 0 and 3 map to themselves, 1 gives 2 and 2 gives
    // 1. A mode of 4 or more gives 0. The parameter is unsigned, so a negative number passed in
    // becomes a large one and gives 0 too.
    ORVI_LOG(1, kPagesTag, "mode: %u", editorMode);
    return editorMode < std::size(kBackgroundModes) ? kBackgroundModes[editorMode] : 0;
}

// Changes the canvas's current page alone; setAllPageBackgroundImage() goes through the whole
// note.
void NoteHelper::setBackgroundImage(const QString& imagePath, unsigned int editorMode) {
    ORVI_LOG(1, kPagesTag, "setBackgroundImage()");
    if (!onOwnerThread("setBackgroundImage")) return;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page) return;
    CPageDocHelper helper(page);
    helper.SetBackgroundImage(cstringToAnsi(imagePath));
    helper.SetBackgroundImageMode(getBackgroundImageMode(editorMode));
}

// Carries on after a page that fails, so one bad page does not keep the others from changing. The
// result is true when every page took both the image and the mode, which also holds for a note
// with no pages.
bool NoteHelper::setAllPageBackgroundImage(const QString& imagePath, unsigned int editorMode) {
    ORVI_LOG(1, kPagesTag, "setAllPageBackgroundImage()");
    if (!onOwnerThread("setAllPageBackgroundImage") || !m_body || !m_body->noteDoc) return false;
    const std::string path = cstringToAnsi(imagePath);
    const int mode = getBackgroundImageMode(editorMode);
    bool all = true;
    for (int i = 0, n = m_body->noteDoc->GetPageCount(); i < n; ++i) {
        Orvi::PageDoc* page = m_body->noteDoc->GetPage(i);
        if (!page) {
            all = false;
            continue;
        }
        CPageDocHelper helper(page);
        // Image and mode are set by separate statements so that the mode is tried even when the
        // image was refused.
        const bool image = helper.SetBackgroundImage(path);
        const bool set = helper.SetBackgroundImageMode(mode);
        if (!image || !set) {
            ORVI_LOG(0, kPagesTag, "setAllPageBackgroundImage() : page %d kept its background", i);
            all = false;
        }
    }
    return all;
}

int NoteHelper::getChangeBackgroundAllPageValue() {
    ORVI_LOG(1, kPagesTag, "getChangeBackgroundAllPageValue()");
    if (!onOwnerThread("getChangeBackgroundAllPageValue")) return 0;
    if (!m_body || !m_body->noteDoc) {
        ORVI_LOG(1, kPagesTag, "getChangeBackgroundAllPageValue() : noteDocHelper is NULL ! ");
        return 0;
    }
    const int value = m_body->noteDoc->GetExtraDataInt(kChangeBackgroundAllPageKey);
    // Narrows the stored number to two answers: -1 stays -1, and any other value, such as 7, gives
    // 0.
    return value == -1 ? -1 : 0;
}

// ---- Capture, history and recording

Orvi::Bitmap* NoteHelper::captureCurrentPage(float scale) {
    ORVI_LOG(1, kPagesTag, "captureCurrentPage()");
    if (!onOwnerThread("captureCurrentPage") || !m_body) return nullptr;
    // Checks the index last stored in the body and does not look it up again.
    if (m_body->currentPageIndex < 0) {
        ORVI_LOG(1, kPagesTag, "captureCurrentPage() : The index is out of range ! ");
        return nullptr;
    }
    Orvi::OrviView* view = getView();
    if (!view) return nullptr;
    // Held until the function returns, so it covers the whole capture.
    PenSdkLock lock;
    return view->CapturePage(scale);
}

bool NoteHelper::isUndoable() {
    if (!onOwnerThread("isUndoable")) return false;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    return page && CPageDocHelper(page).IsUndoable();
}

bool NoteHelper::isRedoable() {
    if (!onOwnerThread("isRedoable")) return false;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    return page && CPageDocHelper(page).IsRedoable();
}

// The page document performs the undo and returns the list of what changed; the view needs that
// list to bring its picture in line. Both are checked first, so a page is not undone when there is
// no view to show it.
void NoteHelper::undo() {
    ORVI_LOG(1, kPagesTag, "undo()");
    if (!onOwnerThread("undo")) return;
    Orvi::OrviView* view = getView();
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!view || !page) return;
    // The view takes the changes as its own list; the page's stays untouched.
    Orvi::List changes;
    if (!changes.Construct(CPageDocHelper(page).Undo())) return;
    view->UpdateUndo(&changes);
}

// Mirror of undo(): the page redoes, and the view is given the changes through UpdateRedo().
void NoteHelper::redo() {
    ORVI_LOG(1, kPagesTag, "redo()");
    if (!onOwnerThread("redo")) return;
    Orvi::OrviView* view = getView();
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!view || !page) return;
    // The view takes the changes as its own list; the page's stays untouched.
    Orvi::List changes;
    if (!changes.Construct(CPageDocHelper(page).Redo())) return;
    view->UpdateRedo(&changes);
}

void NoteHelper::startRecord() {
    if (!onOwnerThread("startRecord")) return;
    if (Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc()) page->StartRecord();
}

void NoteHelper::stopRecord() {
    if (!onOwnerThread("stopRecord")) return;
    if (Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc()) page->StopRecord();
}

void NoteHelper::clearRecordedObject() {
    if (!onOwnerThread("clearRecordedObject")) return;
    if (Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc())
        CPageDocHelper(page).ClearRecordedObject();
}

bool NoteHelper::isRecording() {
    if (!onOwnerThread("isRecording")) return false;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    return page && CPageDocHelper(page).IsRecording();
}

// A missing view and a refused thread both give 0, so 0 alone does not prove that a view answered.
int NoteHelper::getReplayState() {
    if (!onOwnerThread("getReplayState")) return 0;
    Orvi::OrviView* view = getView();
    return view ? view->GetReplayState() : 0;
}

// Fills the caller's vector with the current page's tags. The count may be null if it is not
// wanted; the vector may not.
bool NoteHelper::getTagCurrentPage(std::vector<std::string>* tags, int* count) {
    ORVI_LOG(1, kPagesTag, "getTagCurrentPage()");
    if (!onOwnerThread("getTagCurrentPage")) return false;
    if (!tags) {
        ORVI_LOG(1, kPagesTag, "getTagCurrentPage() : arTag is NULL ! ");
        return false;
    }
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page) return false;
    CPageDocHelper helper(page);
    const int n = helper.GetTagCount();
    // Written before the tags are read, so the caller gets the count even if reading the tags then
    // fails.
    if (count) *count = n;
    return helper.GetTag(*tags, n);
}

// ---- Page values

void NoteHelper::setPageLastEditedTimeValue(Orvi::PageDoc* page) {
    // Copies the page's own last-edited time into its extra data as decimal text. That copy stays
    // put while the page's time moves on, and this is what makes the later comparison possible.
    if (!onOwnerThread("setPageLastEditedTimeValue") || !page) return;
    CPageDocHelper helper(page);
    helper.SetExtraDataString(kPageLastEditedTimeKey, std::to_string(helper.GetLastEditedTime()));
}

QString NoteHelper::getPageLastEditedTimeValue() {
    if (!onOwnerThread("getPageLastEditedTimeValue")) return QString();
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page) return QString();
    return stdStringToCString(CPageDocHelper(page).GetExtraDataString(kPageLastEditedTimeKey));
}

// True when the stored copy still equals the page's time: a stored "1500" matches a time of 1500
// and not 1501. A page without a stored value gives false, the same as one whose time has moved
// on.
bool NoteHelper::comparePageLastEditedTimeValue() {
    if (!onOwnerThread("comparePageLastEditedTimeValue")) return false;
    Orvi::PageDoc* page = CanvasHelper::getCurrentPageDoc();
    if (!page) return false;
    CPageDocHelper helper(page);
    const std::string stored = helper.GetExtraDataString(kPageLastEditedTimeKey);
    return !stored.empty() && stored == std::to_string(helper.GetLastEditedTime());
}

// Reads the colour stored as text on the page at this index, which need not be the current one.
// Without an open note or such a page the result is 0.
int NoteHelper::getPageIndexColor(int index) {
    if (!onOwnerThread("getPageIndexColor") || !m_body || !m_body->noteDoc) return 0;
    if (index < 0 || index >= m_body->noteDoc->GetPageCount()) return 0;
    Orvi::PageDoc* page = m_body->noteDoc->GetPage(index);
    if (!page) return 0;
    return NoteRows::pageIndexColorFromText(
        CPageDocHelper(page).GetExtraDataString(kPageIndexColorKey));
}

}  // namespace ControlCore
