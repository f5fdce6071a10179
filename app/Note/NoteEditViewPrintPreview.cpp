// The print-preview command: the print preview over this editor's note, its pages drawn as they
// are printed and its choice of pages kept in the document for the editor's print.

#include <QImage>
#include <QStringList>
#include <memory>

#include "Note/NoteEditDocument.h"
#include "Note/NoteEditView.h"
#include "Note/NoteEditViewImpl.h"
#include "Note/NotePrintPreview.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"

namespace {

// The grid's pictures are drawn at a quarter of the page's size, then fitted into their tiles.
constexpr float kGridCaptureScale = 0.25f;

}  // namespace

std::unique_ptr<INotePrintPreviewNote> CNoteEditView::MakePrintPreviewNote() {
    class EditorNote : public INotePrintPreviewNote {
    public:
        explicit EditorNote(CNoteEditView* view) : m_view(view) {}
        bool HasNote() const override { return m_view->IsNoteOpen(); }
        int GetPageCount() const override {
            return HasNote() ? m_view->GetNoteHelper()->getTotalPageCount() : 0;
        }
        int GetOrientation() const override {
            if (!HasNote()) return 0;
            ControlCore::CNoteDocHelper* doc = m_view->GetNoteHelper()->getNoteDocHelper();
            return doc != nullptr ? doc->GetOrientation() : 0;
        }
        PrintPreviewPages GetPages() const override {
            // The grid shows each page as it is now, drawn from the note: the document's
            // thumbnails lag behind the editing (the current page's is renewed only later) and
            // the pages the loader has not reached yet have none.
            PrintPreviewPages pages;
            pages.pageCount = GetPageCount();
            pages.thumbnailCount = pages.pageCount;
            pages.loadedCount = pages.pageCount;
            pages.orientation = GetOrientation();
            pages.thumbnail = [view = m_view](int index) {
                return view->CapturePagePicture(index, kGridCaptureScale);
            };
            return pages;
        }
        QImage CapturePage(int index, float scale) override {
            return m_view->CapturePageForPrint(index, scale);
        }
        bool SetPrintPageList(const QStringList& list) override {
            m_view->m_impl->document.SetPrintPageList(list);
            return true;
        }
        void ClearPrintPageList() override { m_view->m_impl->document.ClearPrintPageList(); }
        void Print() override { m_view->OnFilePrint(); }

    private:
        CNoteEditView* m_view;
    };
    return std::make_unique<EditorNote>(this);
}

void CNoteEditView::OpenPrintPreview() {
    if (!IsNoteOpen()) return;
    std::unique_ptr<INotePrintPreviewNote> note = MakePrintPreviewNote();
    CNotePrintPreview dialog(note.get(), window());
    dialog.DoModal();
}
