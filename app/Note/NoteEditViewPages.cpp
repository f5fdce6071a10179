// The editor's pages: moving between them, adding one, the page limit, the page indicator's
// text and the thumbnails of new and copied pages.

#include <QImage>
#include <QString>
#include <utility>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kNoticePageLimit = 59549;
// Page-panel mode 1: the thumbnail strip.
constexpr int kPagePanelStrip = 1;

}  // namespace

void CNoteEditView::OnBnClickedButtonMovePrev() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedButtonMovePrev()");
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const int current = note->getCurrentPageIndex();
    if (current <= 0) return;
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    RefreshChangedPageThumbnail();
    if (note->setCurrentPage(current - 1)) note->updateNote(0);
    StopFindText();
}

void CNoteEditView::OnBnClickedButtonMoveNext() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedButtonMoveNext()");
    if (!IsNoteOpen()) return;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const int current = note->getCurrentPageIndex();
    if (current >= note->getTotalPageCount() - 1) {
        OnUmAddPage(true, current);
        return;
    }
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    RefreshChangedPageThumbnail();
    if (note->setCurrentPage(current + 1)) note->updateNote(0);
    StopFindText();
}

intptr_t CNoteEditView::OnBnClickedButtonPageIndicator() {
    ORVI_LOG(1, kLogPrefix, "OnBnClickedButtonPageIndicator()");
    return SendToChildFrame(UM_NOTE_PAGE_PANEL_MODE, kPagePanelStrip, 1);
}

intptr_t CNoteEditView::OnUmSetPage(int index, bool reload) {
    ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnUmSetPage() : pageIndex = %d", index);
    if (IsNoteOpen()) {
        ControlCore::NoteHelper* note = GetNoteHelper();
        // The count itself passes: the switch then fails and nothing else happens.
        if (index < 0 || index > note->getTotalPageCount()) return -1;
        SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
        RefreshChangedPageThumbnail();
        if (index != note->getCurrentPageIndex() || reload) {
            if (note->setCurrentPage(index)) note->updateNote(0);
        }
    }
    StopFindText();
    return 1;
}

bool CNoteEditView::ToastMaximumPage(int kind, int pagesToAdd) {
    if (!IsNoteOpen()) return false;
    // Pages moved within the note never grow it.
    if (kind == 2 || kind == 3) return false;
    const long long count = GetNoteHelper()->getTotalPageCount();
    const long long limit = kMaxPageCount + (pagesToAdd > 0 ? 1 : 0);
    if (count + (pagesToAdd > 0 ? pagesToAdd : 0) < limit) return false;
    ShowNotice(kNoticePageLimit, KavelString(59549));
    return true;
}

intptr_t CNoteEditView::OnUmAddPage(bool after, int index) {
    if (!IsNoteOpen()) return 1;
    ControlCore::NoteHelper* note = GetNoteHelper();
    const int oldCount = note->getTotalPageCount();
    // After the page at index, else at the end; an index outside the pages appends.
    int position = oldCount;
    if (after && index >= 0 && index < oldCount) position = index + 1;
    SendToChildFrame(UM_NOTE_CLOSE_OBJECT_PANEL, 0, 0);
    SendToChildFrame(UM_NOTE_STOP_RECORDING, 0, 0);
    StopFindText();
    RefreshChangedPageThumbnail();
    if (ToastMaximumPage(0, 0)) return 0;
    // A refused add changes nothing: no page is made current and no thumbnail entry is added.
    const int added = AddPageOfChosenTemplate(position);
    if (added < 0) return 1;
    if (added == 0) {
        ORVI_LOG(1, kLogPrefix, "CNoteEditView::OnUmAddPage() : no page was added");
        return 0;
    }
    note->setNoteChanged(true);
    m_impl->document.SetTitle(note->getCurrentNoteFileName() + QStringLiteral("*"));
    if (note->setCurrentPage(position)) note->updateNote(0);
    InsertCurrentPageThumbnail();
    const int newCount = note->getTotalPageCount();
    if (newCount != oldCount) NotifyPageCountChanged(oldCount, newCount);
    return 1;
}

bool CNoteEditView::InsertCurrentPageThumbnail() {
    if (!IsNoteOpen()) return false;
    ControlCore::NoteHelper* note = GetNoteHelper();
    Orvi::Bitmap* capture = note->captureCurrentPage(0.25f);
    QImage small;
    if (capture != nullptr) {
        small = MakeSmallThumbnail(capture, note->isLandscapeTemplateCurrentNote());
        Orvi::BitmapFactory::DestroyBitmap(capture);
    }
    // The entry goes in even without a picture, so that the list keeps one entry per page.
    m_impl->document.InsertPageThumbnailImage(std::move(small), note->getCurrentPageIndex());
    return capture != nullptr;
}

bool CNoteEditView::CopyPageThumbnail(int from, int to) {
    QImage picture = m_impl->document.GetPageThumbnailImage(from);
    if (picture.isNull()) return false;
    // A copy at its own size, not shared with the source entry.
    picture.detach();
    m_impl->document.InsertPageThumbnailImage(std::move(picture), to);
    return true;
}

void CNoteEditView::NotifyPageCountChanged(int oldCount, int newCount) {
    SendToChildFrame(UM_NOTE_PAGE_COUNT_CHANGED, oldCount, newCount);
}

QString CNoteEditView::PageIndicatorText(const QString& format, int pageNumber, int pageCount) {
    static const QString kPage = QStringLiteral("%1d");
    static const QString kCount = QStringLiteral("%2d");
    // The placeholders are replaced as text, never handed to a formatter; each names its
    // number, so either order of the two gives the same numbers.
    QString text = format;
    if (!text.contains(kPage) || !text.contains(kCount)) text = QStringLiteral("%1d / %2d");
    // A number holds no "%", so the second replacement never meets the first one's text.
    text.replace(kPage, QString::number(pageNumber));
    text.replace(kCount, QString::number(pageCount));
    return text;
}
