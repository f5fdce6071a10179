#pragma once

// The fixture of the tests that open a real note in an editor and work through the object panel
// connector of its view.

#include <string>

#include "EditorTestRig.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "orvi/PageDoc.h"

namespace object_test {

class ConnectorNoteTest : public editor_test::EditorTest {
protected:
    // Opens the note with the pages (as Open does) and finds its view's connector; false when
    // the note does not open or the view has no connector.
    bool OpenNote(const std::string& name, int pages = 2) {
        view_ = Open(name, pages);
        if (!view_) return false;
        note_ = view_->GetNoteHelper();
        connector_ = CObjectPanelConnector::ForView(view_);
        return note_ != nullptr && connector_ != nullptr;
    }
    Orvi::PageDoc* Page() const { return note_->getCurrentPageDoc(); }

    editor_test::TestEditView* view_ = nullptr;
    ControlCore::NoteHelper* note_ = nullptr;
    CObjectPanelConnector* connector_ = nullptr;
};

}  // namespace object_test
