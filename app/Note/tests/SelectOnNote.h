#pragma once

// Putting objects on a real note's page and selecting them on its view the way the selection tool
// does, for the tests that open a note and work on its objects' panels and menus.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"

namespace note_test {

// A new object of the kind and object type with the rectangle, appended to the page.
inline Orvi::ObjectBase* AddToPage(Orvi::PageDoc* page, Orvi::ObjectBase::Type kind, int type,
                                   const Orvi::RectF& rect) {
    Orvi::ObjectBase* o = Orvi::PageDoc::CreateObject(kind);
    EXPECT_TRUE(setObjectType(o, type));
    o->SetRect(rect, true);
    EXPECT_TRUE(page->AppendObject(o));
    return o;
}

// Selects the objects on the note's current page: an open object control closes first (as a tap
// beside it would), the canvas goes into selection mode, the page selects the objects and the
// view is updated, so the object layer asks the note's connector for their panel. Fails when the
// page refuses the selection. `beforeEvents` runs after the update, before the posted events are
// handled (a test can drop some of them there).
inline ::testing::AssertionResult SelectOnNote(ControlCore::NoteHelper* note,
                                               const std::vector<Orvi::ObjectBase*>& objects,
                                               const std::function<void()>& beforeEvents = {}) {
    Orvi::ObjectList list;
    if (!list.Construct()) return ::testing::AssertionFailure() << "no object list";
    for (Orvi::ObjectBase* o : objects) list.Add(o);
    ControlCore::CanvasHelper* canvas = note->getCanvasHelper();
    if (Orvi::OrviControlBase* open = canvas->getControl(); open && !open->IsClosed())
        open->Close();
    canvas->setCanvasMode(4);
    if (!note->getCurrentPageDoc()->SelectObject(&list))
        return ::testing::AssertionFailure() << "the page refused the selection";
    note->updateCanvasView();
    if (beforeEvents) beforeEvents();
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
}

}  // namespace note_test
