#pragma once

// What the voice memos need of the open note they serve: its document, its pages and current
// page, and the note's change mark and refresh. The open-note handle implements it; the voice
// memo control holds it without owning it.

namespace Orvi {
class PageDoc;
}  // namespace Orvi

namespace ControlCore {

class CNoteDocHelper;

class VoiceMemoNoteAccess {
public:
    virtual ~VoiceMemoNoteAccess() = default;
    // The note's document wrapper; null when there is none.
    virtual CNoteDocHelper* getNoteDocHelper() = 0;
    // Whether the wrapper holds an opened document.
    virtual bool isConstructed() = 0;
    virtual int getTotalPageCount() = 0;
    // The page at the index (loaded when needed); null when it cannot be had.
    virtual Orvi::PageDoc* getPageDoc(int index) = 0;
    virtual Orvi::PageDoc* getCurrentPageDoc() = 0;
    virtual void setNoteChanged(bool changed) = 0;
    // Redraws the open note (pageTurnEffect 0: none).
    virtual void updateNote(int pageTurnEffect) = 0;
    // Closes the object panel shown for the note, if any.
    virtual void closeObjectPanel() = 0;
};

}  // namespace ControlCore
