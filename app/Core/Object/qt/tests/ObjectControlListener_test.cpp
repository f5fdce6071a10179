/*
 * Tests the listener that the canvas view calls when a control opens on selected objects, when
 * they change and when the control closes. The fixture binds it to a manager, a recording panel
 * connector and an open note. Some tests select objects on the page and let the view call the
 * listener; others build the view's lists by hand and call it directly, to choose the press type
 * or odd input. Results are read from the panel calls, the event codes, the manager's current
 * objects and the rectangle the page grid remembers.
 */
#include "ObjectControlListener/ObjectControlListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "GuideLineHelper/GuideLineHelper.h"
#include "InsertionTestRig.h"
#include "kavel_test/LogCapture.h"
#include "orvi/List.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviView.h"
#include "orvi/String.h"

namespace {

using namespace insertion_test;
using ControlCore::ObjectControlListener;
using kavel_test::LogCapture;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;
namespace Listener = ControlCore::ObjectListener;

constexpr int kSelectionMode = 4, kTextMode = 3, kViewOnlyMode = 0;

// Records the codes in order of arrival, so a test can compare the whole sequence and notice an
// extra event.
struct Events : Listener::ObjectEventInterface {
    std::vector<int> codes;
    void onObjectEvent(int code, int, void*) override { codes.push_back(code); }
};

// The view's lists of one control, as it hands them to the listener.
struct ControlLists {
    explicit ControlLists(std::initializer_list<Orvi::ObjectBase*> selected) {
        EXPECT_TRUE(objects.Construct());
        EXPECT_TRUE(rects.Construct());
        EXPECT_TRUE(menu.Construct());
        EXPECT_TRUE(styles.Construct());
        for (Orvi::ObjectBase* o : selected) {
            objects.Add(o);
            const Orvi::RectF r = o->GetRect();
            // The cast drops fractions, so a left of 12.7 becomes 12.
            windowRects.push_back(Orvi::Rect{int(r.left), int(r.top), int(r.right), int(r.bottom)});
        }
        // The addresses are taken in a second loop, after windowRects has its final size; a
        // push_back that grew the vector would leave earlier addresses dangling.
        for (Orvi::Rect& r : windowRects) rects.Add(&r);
        styles.Add(&style);
    }
    // These two lists hold addresses of members declared after them, and such members are
    // destroyed first. Emptying the lists here keeps them from holding dead addresses during their
    // own destruction.
    ~ControlLists() {
        rects.RemoveAll();
        styles.RemoveAll();
    }
    bool Create(ObjectControlListener& listener, int pressType) {
        Orvi::PointF point{0, 0};
        return listener.onCreated(&objects, &rects, &menu, &styles, pressType, &point);
    }
    Orvi::ObjectList objects;
    Orvi::List rects, menu, styles;
    std::vector<Orvi::Rect> windowRects;
    int style = 0;
};

class ObjectControlListenerTest : public InsertionTest {
protected:
    void SetUp() override {
        InsertionTest::SetUp();
        // The base SetUp() has registered its own recorder, so this one must be set after it to
        // take its place.
        manager_.setObjectEventInterface(&events_);
        note_.setCanvasMode(kSelectionMode);
        // The listener is bound only once the manager and the note are constructed, and it is
        // given to the note last, when it is ready to be called.
        ASSERT_TRUE(listener_.construct(&manager_, &panels_, &note_));
        note_.setObjectControlListener(&listener_);
    }
    void TearDown() override {
        // The reverse of SetUp(): the note lets go of the listener before it is destructed, and
        // the manager and note it was bound to go last.
        note_.setObjectControlListener(nullptr);
        listener_.destruct();
        InsertionTest::TearDown();
    }

    // Six points run from (x, y) to (x + 30, y + 15). No type is set, so a type found later was
    // given by the listener.
    Orvi::ObjectBase* AddStroke(float x, float y) {
        auto* stroke = new Orvi::ObjectStroke;
        EXPECT_TRUE(stroke->Construct());
        for (int i = 0; i < 6; ++i) stroke->AddPoint({x + 6.0f * i, y + 3.0f * i}, 1, i);
        EXPECT_TRUE(Page()->AppendObject(stroke));
        return stroke;
    }
    // A container of one image part over the rectangle.
    Orvi::ObjectBase* AddContainer(int type, Orvi::RectF rect, bool templateProperty = false) {
        // A negative type leaves the container without a type value. The templateProperty flag can
        // only be given at construction here, which is why it is a parameter and not set by the
        // tests afterwards.
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct(templateProperty));
        Orvi::ObjectBase* part = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
        part->SetRect(rect, true);
        EXPECT_TRUE(container->AppendObject(part));
        if (type >= 0) {
            EXPECT_TRUE(setObjectType(container.get(), type));
        }
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        // The page has the container from here on, so the unique_ptr gives it up instead of
        // deleting it.
        return container.release();
    }
    // Selects the objects on the page and repaints: the canvas view opens its control for them
    // and asks the listener.
    void SelectOnView(std::initializer_list<Orvi::ObjectBase*> objects) {
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : objects) list.Add(o);
        ASSERT_TRUE(Page()->SelectObject(&list));
        manager_.updateNote();
        // The view calls the listener while it repaints, so pending events must run before a test
        // looks at the panel calls.
        QCoreApplication::processEvents();
    }
    int Created() const {
        return static_cast<int>(std::count(events_.codes.begin(), events_.codes.end(),
                                           Listener::kObjectEventControlCreated));
    }

    // Hides the base fixture's member of the same name, which records page limits only.
    Events events_;
    Panels panels_;
    ObjectControlListener listener_;
};

TEST_F(ObjectControlListenerTest, ConstructRegistersThePanelAndDestructTakesItBack) {
    EXPECT_EQ(manager_.getPanelUiInterface(), &panels_);
    // TearDown() destructs the listener once more, so a second call has to be harmless.
    listener_.destruct();
    EXPECT_EQ(manager_.getPanelUiInterface(), nullptr);
    // Unbound, a control opens as without a listener and nothing is asked.
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 50, 50});
    ControlLists lists({image});
    EXPECT_TRUE(lists.Create(listener_, 0));
    EXPECT_TRUE(panels_.calls.empty());
    EXPECT_TRUE(events_.codes.empty());
}

TEST_F(ObjectControlListenerTest, StrokesAndImagesOnTheViewGetTheirTypesAndOnePanel) {
    Orvi::ObjectBase* first = AddStroke(100, 100);
    Orvi::ObjectBase* second = AddStroke(300, 100);
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{100, 300, 300, 400});
    Orvi::ObjectBase* list = AddContainer(6, Orvi::RectF{400, 300, 600, 500});
    // Four objects lead to one panel request that lists four types in the order of selection. The
    // two strokes had no type before; 26 is also written to the objects themselves, as
    // getObjectType() shows below.
    SelectOnView({first, second, image, list});
    ASSERT_EQ(panels_.calls.size(), 1u);
    EXPECT_EQ(panels_.calls[0].types, (std::vector<int>{26, 26, 2, 6}));
    EXPECT_EQ(panels_.calls[0].rects.size(), 4u);
    EXPECT_EQ(panels_.calls[0].pressType, 0);
    EXPECT_EQ(getObjectType(first), 26);
    EXPECT_EQ(getObjectType(second), 26);
    ASSERT_NE(manager_.getSelectedObjectList(), nullptr);
    EXPECT_EQ(manager_.getSelectedObjectList()->GetCount(), 4);
    EXPECT_EQ(Created(), 1);
    EXPECT_NE(note_.getControl(), nullptr);
}

TEST_F(ObjectControlListenerTest, ASingleStrokeAndASingleImageOnTheView) {
    Orvi::ObjectBase* stroke = AddStroke(100, 100);
    SelectOnView({stroke});
    ASSERT_EQ(panels_.calls.size(), 1u);
    EXPECT_EQ(panels_.calls[0].types, std::vector<int>{26});
    // Closing the control closes the panel and clears the current objects, so the image selected
    // next starts from an empty selection.
    note_.getView()->CloseControl();
    EXPECT_EQ(panels_.closed, 1);
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), nullptr);

    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 3, Orvi::RectF{100, 300, 300, 400});
    SelectOnView({image});
    ASSERT_EQ(panels_.calls.size(), 2u);
    EXPECT_EQ(panels_.calls[1].types, std::vector<int>{3});
    ASSERT_EQ(panels_.calls[1].rects.size(), 1u);
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), image);
    // The page grid remembers the rectangle it may snap from.
    const Orvi::RectF remembered = note_.getGuideLineHelper()->getOriginalRect();
    EXPECT_FLOAT_EQ(remembered.left, 100);
    EXPECT_FLOAT_EQ(remembered.bottom, 400);
}

TEST_F(ObjectControlListenerTest, AHostileTypeAsksForTheUnsupportedPanel) {
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, -1, Orvi::RectF{0, 0, 50, 50});
    // The value is written straight to the extra data, past setObjectType(), as a file could
    // contain it. Values too large and negative both reach the panel as type 0.
    image->SetExtraDataInt(Str("Type").get(), 1000000);
    ControlLists lists({image});
    EXPECT_TRUE(lists.Create(listener_, 1));
    ASSERT_EQ(panels_.calls.size(), 1u);
    EXPECT_EQ(panels_.calls[0].types, std::vector<int>{0});
    image->SetExtraDataInt(Str("Type").get(), -7);
    EXPECT_TRUE(lists.Create(listener_, 1));
    EXPECT_EQ(panels_.calls.back().types, std::vector<int>{0});
}

TEST_F(ObjectControlListenerTest, ATextBoxByCanvasModeAndPressType) {
    Orvi::ObjectBase* box = Add(Kind::TYPE_TEXT_BOX, 17, Orvi::RectF{100, 100, 400, 200});
    struct Case {
        int mode, pressType;
        bool panel;
    } cases[] = {
        {kTextMode, 0, false},     {kTextMode, 1, false},     {kTextMode, 2, true},
        {kTextMode, 7, false},     {kSelectionMode, 0, true}, {kSelectionMode, 1, true},
        {kSelectionMode, 2, true},
    };
    // The panel connector refuses, so that its answer tells a panel request from none.
    panels_.answer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " press " << c.pressType);
        panels_.calls.clear();
        note_.setCanvasMode(static_cast<unsigned>(c.mode));
        ControlLists lists({box});
        // The listener returns the panel's answer when it asks and true when it does not. Text
        // mode with press type 2 therefore gives false and one call, and with press type 0 true
        // and no call.
        EXPECT_EQ(lists.Create(listener_, c.pressType), !c.panel);
        ASSERT_EQ(panels_.calls.size(), c.panel ? 1u : 0u);
        if (c.panel) {
            EXPECT_EQ(panels_.calls[0].types, std::vector<int>{17});
            EXPECT_EQ(panels_.calls[0].pressType, c.pressType);
        }
        // The box becomes the current object in either case, even when the panel refuses.
        EXPECT_EQ(manager_.getFirstOfCurrentObject(), box);
    }
}

TEST_F(ObjectControlListenerTest, NoPanelDuringAMultiInsertion) {
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 50, 50});
    Orvi::ObjectBase* stroke = AddStroke(100, 100);
    // While the status is set the controls still open and report their creation; only the panel
    // request is left out, for one object as for several.
    manager_.setMultiInsertStatus(true);
    ControlLists one({image}), two({image, stroke});
    EXPECT_TRUE(one.Create(listener_, 1));
    EXPECT_TRUE(two.Create(listener_, 0));
    EXPECT_TRUE(panels_.calls.empty());
    EXPECT_EQ(Created(), 2);
    manager_.setMultiInsertStatus(false);
}

TEST_F(ObjectControlListenerTest, ViewOnlyModeRefusesEveryControl) {
    note_.setCanvasMode(kViewOnlyMode);
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 50, 50});
    Orvi::ObjectBase* stroke = AddStroke(100, 100);
    {
        ControlLists one({image}), two({image, stroke});
        EXPECT_FALSE(one.Create(listener_, 1));
        EXPECT_FALSE(two.Create(listener_, 0));
    }
    SelectOnView({image});
    EXPECT_EQ(note_.getControl(), nullptr);
    EXPECT_TRUE(panels_.calls.empty());
    // The created event is sent even for a refused control: two from the direct calls and at least
    // one from the view. The count is a lower bound, since the view may ask again at another
    // repaint.
    EXPECT_GE(Created(), 3);
    ControlLists none({});
    note_.setCanvasMode(kSelectionMode);
    // Selection mode is set first, so the refusal comes from the null object list and not from the
    // mode.
    EXPECT_FALSE(listener_.onCreated(nullptr, &none.rects, &none.menu, &none.styles, 0, nullptr));
}

// The first template object in the closed list decides. If it is marked as a guide line or a
// visual cue the screen is updated, once however many are marked; later template objects are not
// considered, and objects without the template property are passed over.
TEST_F(ObjectControlListenerTest, ClosingATemplateGuideLineUpdatesTheScreenOnce) {
    Orvi::ObjectBase* plain = AddContainer(-1, Orvi::RectF{0, 0, 50, 50}, true);
    Orvi::ObjectBase* guide = AddContainer(-1, Orvi::RectF{0, 100, 50, 150}, true);
    guide->SetExtraDataInt(Str("isGuideLine").get(), 1);
    Orvi::ObjectBase* cue = AddContainer(-1, Orvi::RectF{0, 200, 50, 250}, true);
    cue->SetExtraDataInt(Str("isVisualCue").get(), 1);
    Orvi::ObjectBase* notTemplate = AddContainer(-1, Orvi::RectF{0, 300, 50, 350});
    notTemplate->SetExtraDataInt(Str("isGuideLine").get(), 1);
    struct Case {
        const char* what;
        std::vector<Orvi::ObjectBase*> closed;
        size_t updates;
    } cases[] = {
        {"a guide line and a visual cue", {guide, cue}, 1},
        {"a visual cue", {cue}, 1},
        {"a guide line marked without the template property", {notTemplate, guide}, 1},
        {"the first template object is no guide line", {plain, guide}, 0},
        {"no template object", {notTemplate}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (Orvi::ObjectBase* o : c.closed) list.Add(o);
        manager_.setCurrentObject(&list);
        // Cleared for the case at hand, so that finding it set afterwards shows onClosed() did it.
        manager_.setCloseObject(false);
        events_.codes.clear();
        const int closedBefore = panels_.closed;
        // The update is seen only through its trace line at verbosity 1, so the capture must exist
        // before onClosed() runs. A new one for each case goes with expected counts that are per
        // case.
        LogCapture log(1);
        // The panel connector notes the number of current objects at the moment it is closed,
        // which tells whether the manager was cleared before or after.
        panels_.watched = &manager_;
        listener_.onClosed(&list);
        panels_.watched = nullptr;
        EXPECT_EQ(LogCapture::Count("onClosed() : updateScreen"), c.updates);
        EXPECT_EQ(panels_.closed, closedBefore + 1);
        // The windows that refresh as the panel closes find no current object: a closed empty
        // text box is gone by then.
        EXPECT_EQ(panels_.currentAtClose, 0);
        EXPECT_TRUE(manager_.isCloseObject());
        EXPECT_EQ(manager_.getFirstOfCurrentObject(), nullptr);
        EXPECT_EQ(events_.codes, std::vector<int>{Listener::kObjectEventControlClosed});
    }
    // A null list only clears the current objects.
    manager_.setCurrentObject(plain);
    events_.codes.clear();
    // No closed event goes out here, unlike with a list.
    listener_.onClosed(nullptr);
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), nullptr);
    EXPECT_TRUE(events_.codes.empty());
}

TEST_F(ObjectControlListenerTest, MovesSnapToTheGridButAnImageListKeepsTheRememberedRect) {
    ControlCore::GuideLineHelper* grid = note_.getGuideLineHelper();
    ASSERT_NE(grid, nullptr);
    grid->setCoordinateSize(40);
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{13, 17, 113, 117});
    {
        ControlLists lists({image});
        lists.Create(listener_, 0);
    }
    // The new position is off the 40 grid on purpose. After the change left and top are multiples
    // of 40, the width is still 100, and the grid remembers 55, the left from before the snap.
    image->SetRect(Orvi::RectF{55, 61, 155, 161}, false);
    Orvi::ObjectList moved;
    ASSERT_TRUE(moved.Construct());
    moved.Add(image);
    listener_.OnObjectChanged(&moved);
    Orvi::RectF r = image->GetRect();
    EXPECT_FLOAT_EQ(std::fmod(r.left, 40.0f), 0);
    EXPECT_FLOAT_EQ(std::fmod(r.top, 40.0f), 0);
    EXPECT_FLOAT_EQ(r.right - r.left, 100);
    EXPECT_FLOAT_EQ(grid->getOriginalRect().left, 55);

    Orvi::ObjectBase* imageList = AddContainer(6, Orvi::RectF{213, 217, 313, 317});
    {
        ControlLists lists({imageList});
        lists.Create(listener_, 0);
    }
    // Taken after the control has opened, so the comparison covers the change alone.
    const Orvi::RectF before = grid->getOriginalRect();
    imageList->SetRect(Orvi::RectF{255, 261, 355, 361}, false);
    Orvi::ObjectList changed;
    ASSERT_TRUE(changed.Construct());
    changed.Add(imageList);
    listener_.OnObjectChanged(&changed);
    EXPECT_FLOAT_EQ(grid->getOriginalRect().left, before.left);
    EXPECT_FLOAT_EQ(grid->getOriginalRect().top, before.top);
    // 255 is no multiple of 40, so the image list was not snapped either.
    EXPECT_FLOAT_EQ(imageList->GetRect().left, 255);

    // Without a grid nothing snaps or is remembered.
    grid->setCoordinateSize(0);
    // 57 differs from both the snapped and the remembered left, so a snap or a new remembered
    // rectangle would show.
    image->SetRect(Orvi::RectF{57, 61, 157, 161}, false);
    listener_.OnObjectChanged(&moved);
    EXPECT_FLOAT_EQ(image->GetRect().left, 57);
    EXPECT_FLOAT_EQ(grid->getOriginalRect().left, before.left);
}

TEST_F(ObjectControlListenerTest, ReleaseTypeListTakesNull) {
    ObjectControlListener::releaseTypeList(nullptr);
    auto* list = new Orvi::List;
    ASSERT_TRUE(list->Construct());
    // The list and its ints are allocated with new and not deleted here, since the call takes them
    // over. There is nothing to compare afterwards; the test passes if both calls return.
    list->Add(new int(3));
    list->Add(new int(26));
    ObjectControlListener::releaseTypeList(list);
}

}  // namespace
