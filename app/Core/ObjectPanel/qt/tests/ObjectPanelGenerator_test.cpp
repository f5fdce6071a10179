/*
 * Asks the generator for panels from lists of types and checks which panel comes back, what it is
 * bound to and how the previous one goes away. A request first releases the current panel: it is
 * closed and taken off the canvas at once, but its deletion waits for the event loop, which
 * pendingDeletions makes visible and NextTurn lets happen. A pointer to a released panel may
 * therefore be read until NextTurn, not after it. The main function at the end sets up Qt and runs
 * the tests.
 */
#include "ObjectPanelGenerator/ObjectPanelGenerator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <climits>
#include <string>
#include <vector>

#include "ObjectPanelList/ObjectPanelList.h"
#include "PanelTestRig.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelList;
using ControlCore::ObjectPanelListUnsupportedObject;
using ObjectPanelTable::PanelClass;
using Kind = Orvi::ObjectBase::Type;

// Adds nothing to PanelTest; it gives these tests a suite name of their own.
class ObjectPanelGeneratorTest : public PanelTest {};

TEST_F(ObjectPanelGeneratorTest, TypeListsGetTheirPanels) {
    Orvi::ObjectBase* stroke = AddStroke(10, 10);
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{100, 100, 150, 140});
    Orvi::ObjectBase* typed24 = Add(Kind::TYPE_IMAGE, 24, Orvi::RectF{200, 100, 250, 140});
    // The types are what the request claims and need not match the selected objects: {26, 26} is
    // asked for with a stroke and an image typed 2.
    struct Case {
        std::vector<int> types;
        std::vector<Orvi::ObjectBase*> selection;
        PanelClass panelClass;
        int style;
    };
    // The number of types decides first: two entries give a list panel whatever they are, even {0,
    // 0}. A single entry is judged by its value, so {0} gives the unsupported panel although two
    // objects are selected, and an empty list gives none.
    const std::vector<Case> cases = {
        {{26, 26}, {stroke, image}, PanelClass::List, 0},
        {{0, 0}, {stroke, image}, PanelClass::List, 0},
        {{4, 22}, {stroke, image}, PanelClass::List, 0},
        {{0}, {image, stroke}, PanelClass::ListUnsupportedObject, 2},
        // An image typed 24 is no stroke: the unsupported panel takes it.
        {{24}, {typed24}, PanelClass::ListUnsupportedObject, 2},
        {{4}, {image}, PanelClass::None, 0},
        {{15}, {image}, PanelClass::None, 0},
        {{22}, {image}, PanelClass::None, 0},
        {{-1}, {image}, PanelClass::None, 0},
        {{34}, {image}, PanelClass::None, 0},
        {{INT_MAX}, {image}, PanelClass::None, 0},
        {{}, {image}, PanelClass::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        // A panel from before, released by every request.
        Select({stroke, image});
        Orvi::OrviControlBase* before = Create({26, 2});
        ASSERT_NE(before, nullptr);
        // The checks after the request mean something only if this panel was on the canvas before
        // it.
        ASSERT_EQ(Canvas()->getControl(), before);

        Orvi::ObjectList selection;
        ASSERT_TRUE(selection.Construct());
        for (Orvi::ObjectBase* o : c.selection) selection.Add(o);
        manager_.setCurrentObject(&selection);
        Types types({});
        // All values go in before any address is taken, because a growing vector may move its
        // elements and leave the list with dangling pointers.
        for (int t : c.types) types.values.push_back(t);
        types.list.RemoveAll();
        for (int& v : types.values) types.list.Add(&v);
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);

        EXPECT_TRUE(before->IsClosed());
        EXPECT_NE(Canvas()->getControl(), before);
        // The earlier panel is already closed but still waits to be deleted. This holds for the
        // rows that yield no panel too, so a request that fails does not bring the old panel back.
        EXPECT_EQ(generator_->pendingDeletions(), 1);
        if (c.panelClass == PanelClass::None) {
            EXPECT_EQ(panel, nullptr);
            EXPECT_EQ(generator_->getCurrentPanel(), nullptr);
        } else {
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(generator_->getCurrentPanelClass(), c.panelClass);
            EXPECT_EQ(panel->GetStyle(), c.style);
            EXPECT_EQ(Canvas()->getControl(), panel);
            auto* list = dynamic_cast<ObjectPanelList*>(panel);
            ASSERT_NE(list, nullptr);
            // The unsupported panel also passes the cast to ObjectPanelList, so this second cast
            // is what tells the two apart.
            EXPECT_EQ(c.panelClass == PanelClass::ListUnsupportedObject,
                      dynamic_cast<ObjectPanelListUnsupportedObject*>(panel) != nullptr);
            // The whole selection, in order.
            ASSERT_EQ(list->getPanelObjects()->GetCount(), static_cast<int>(c.selection.size()));
            for (size_t i = 0; i < c.selection.size(); ++i)
                EXPECT_EQ(list->getPanelObjects()->Get(static_cast<int>(i)), c.selection[i]);
        }
        // In the rows without a panel this is a release with nothing current, which must do no
        // harm.
        generator_->releaseObjectPanel();
        NextTurn();
        EXPECT_EQ(generator_->pendingDeletions(), 0);
    }
}

TEST_F(ObjectPanelGeneratorTest, PressTypeOneHidesTheMenu) {
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    Select({a, b});
    Orvi::OrviControlBase* shown = Create({26, 26}, 0);
    ASSERT_NE(shown, nullptr);
    // Showing the menu on the first panel proves that the flag can be turned on, so the false read
    // from the second one carries weight.
    shown->SetContextMenuVisible(true);
    ASSERT_TRUE(shown->IsContextMenuVisible());
    // The only difference from the first request is the press type, 1 instead of 0. This call also
    // releases the first panel, so `shown` is not used again.
    Orvi::OrviControlBase* hidden = Create({26, 26}, 1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsContextMenuVisible());
}

TEST_F(ObjectPanelGeneratorTest, APanelWithTouchOffIsStillClosedAndUnboundWhenReleased) {
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    Select({a, b});
    Orvi::OrviControlBase* panel = Create({26, 26});
    ASSERT_NE(panel, nullptr);
    panel->SetTouchEnabled(false);
    // The panel refuses a close of its own while its touch is off.
    panel->Close();
    EXPECT_FALSE(panel->IsClosed());
    // The release must succeed where Close was refused, otherwise the canvas and the manager would
    // keep pointers to a panel about to be deleted.
    generator_->releaseObjectPanel();
    // Read before NextTurn, while the panel object still exists.
    EXPECT_TRUE(panel->IsClosed());
    EXPECT_EQ(Canvas()->getControl(), nullptr);
    // The manager no longer names it.
    EXPECT_EQ(panels_->getCurrentPanel(), nullptr);
    EXPECT_EQ(panels_->getListPanel(), nullptr);
    NextTurn();
    EXPECT_EQ(generator_->pendingDeletions(), 0);
    // A paint after the deletion finds no control.
    manager_.updateNote();
    // Runs the paint that updateNote asked for; a control left on the canvas would be used here
    // after its deletion.
    QCoreApplication::processEvents();
}

TEST_F(ObjectPanelGeneratorTest, APanelReleasedInsideItsOwnMenuCallLivesUntilTheCallReturns) {
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    Select({a, b});
    Orvi::OrviControlBase* panel = Create({26, 26});
    ASSERT_NE(panel, nullptr);
    // The UI asks for another panel while the first one's menu choice runs.
    int released = 0;
    // The hook runs inside the menu call below, not later from the event loop, so its captures are
    // still alive and `released` can be checked right after that call.
    ui_.then = [&](int) {
        Select({a, b});
        // Create releases the current panel, the one whose OnMenuSelected is still on the stack.
        // Counting only a non-null result shows that the hook ran once and that the new panel was
        // made.
        if (Create({26, 26})) ++released;
    };
    panel->OnMenuSelected(59400);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(ui_.ids, std::vector<int>{59400});
    // The first panel is the one pending. Had it been deleted on release, the rest of its own menu
    // call would have run on a destroyed object.
    EXPECT_EQ(generator_->pendingDeletions(), 1);
    NextTurn();
    EXPECT_EQ(generator_->pendingDeletions(), 0);
}

TEST_F(ObjectPanelGeneratorTest, DestroyingTheGeneratorReleasesItsPanel) {
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    Select({a, b});
    Orvi::OrviControlBase* panel = Create({26, 26});
    ASSERT_NE(panel, nullptr);
    // Destroying the generator must do the unbinding of releaseObjectPanel as well, since the
    // canvas and the manager live on and would otherwise name a panel without an owner.
    generator_.reset();
    EXPECT_EQ(Canvas()->getControl(), nullptr);
    EXPECT_EQ(panels_->getCurrentPanel(), nullptr);
    // Turns the event loop with the generator gone, so anything the release left queued has to
    // work without it.
    NextTurn();
}

TEST_F(ObjectPanelGeneratorTest, ABuiltEntryWithoutASelectionIsNeitherGivenObjectsNorBound) {
    // A factory for a single Type over a list panel, so that the one-object path runs.
    generator_->setFactory(9, [](const ControlCore::ObjectPanelGenerator::Context& c) {
        // The context carries the page, note and canvas window that the panel's constructor needs.
        return new ObjectPanelList(c.pageDoc, c.note, c.canvasWindow);
    });
    // The cast gives the null a pointer type, so that the call picks the form taking an object
    // list.
    manager_.setCurrentObject(static_cast<const Orvi::ObjectList*>(nullptr));
    Types types({0});
    Orvi::OrviControlBase* none =
        generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(Canvas()->getControl(), none);
    // With no object at all the unsupported panel is bound with an empty list; a fake Type with
    // a factory but no selected object is not bound.
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 9, Orvi::RectF{10, 10, 50, 50});
    (void)image;
    Types nine({9});
    manager_.setCurrentObject(static_cast<const Orvi::ObjectList*>(nullptr));
    Orvi::OrviControlBase* unbound =
        generator_->onCreatePanel(&nine.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(unbound, nullptr);
    // The panel is built and returned, yet the canvas is empty: the new one was not bound, and the
    // panel from the first request was released on the way.
    EXPECT_EQ(Canvas()->getControl(), nullptr);
}

TEST_F(ObjectPanelGeneratorTest, TwoThousandObjectsGetOneListPanel) {
    Fill(Kind::TYPE_IMAGE, 2, 2000);
    Orvi::ObjectList all;
    ASSERT_TRUE(all.Construct());
    const Orvi::ObjectList* page = Page()->GetObjectList(4);
    // Checks the size of the page list before its contents are copied into the selection.
    ASSERT_EQ(page->GetCount(), 2000);
    all.Add(page);
    manager_.setCurrentObject(&all);
    std::vector<int> values(2000, 2);
    Orvi::List types;
    ASSERT_TRUE(types.Construct());
    // The list stores addresses of the vector's elements, so the vector is created at its full
    // size and must not grow while the list is in use.
    for (int& v : values) types.Add(&v);
    Orvi::OrviControlBase* panel =
        generator_->onCreatePanel(&types, nullptr, 0, panels_.get(), &manager_);
    // Emptied before the checks, so the panel's 2000 objects are counted without the type list to
    // lean on.
    types.RemoveAll();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dynamic_cast<ObjectPanelList*>(panel)->getPanelObjects()->GetCount(), 2000);
    // Paints once with the whole selection bound.
    manager_.updateNote();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable when the application object is built, so it has to be set before
    // that. A value already given in the environment is kept; otherwise the offscreen platform
    // lets the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the first test creates a widget or turns the event loop, and stays alive
    // until RUN_ALL_TESTS has returned.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
