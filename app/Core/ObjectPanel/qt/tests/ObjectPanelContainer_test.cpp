/*
 * Binds container panels to containers with chosen children, then checks rects, child lookup,
 * label text, redraw counts, menu routing and removal from the page. AddContainer builds the item
 * and puts it on the page; a panel is then bound to it, either directly with SetControlObject or
 * by the generator from the current selection. Two counting subclasses override OnObjectChanged,
 * so a test can tell a call that redraws from one that is ignored. Child order matters throughout,
 * because expectations name children by their index in the vector given to AddContainer. Panels
 * from the generator are released and followed by NextTurn, which lets their deferred deletion
 * run.
 */
#include "ObjectPanelContainer/ObjectPanelContainer.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ObjectPanelList/ObjectPanelList.h"
#include "PanelTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelContainer;
using ControlCore::ObjectPanelContainerImageList;
using ObjectPanelTable::PanelClass;

// A container panel of a kind that overrides none of the operations; counts redraws.
class PlainContainer : public ObjectPanelContainer {
public:
    using ObjectPanelContainer::ObjectPanelContainer;
    // Counts first and then forwards, so the panel still behaves as the base class does while the
    // test watches it.
    void OnObjectChanged() override {
        ++changes;
        ObjectPanelContainer::OnObjectChanged();
    }
    int changes = 0;
};

// The same counter over the image-list panel, which unlike PlainContainer looks up an icon and a
// label among the children.
class ImageListCounting : public ObjectPanelContainerImageList {
public:
    using ObjectPanelContainerImageList::ObjectPanelContainerImageList;
    void OnObjectChanged() override {
        ++changes;
        ObjectPanelContainerImageList::OnObjectChanged();
    }
    int changes = 0;
};

// Cue and Picture are both images; a Cue differs only by the extra data string that AddContainer
// sets on it. Stroke stands for a child that is neither icon nor label.
enum class Child { Cue, Picture, Label, Stroke };

class ObjectPanelContainerTest : public PanelTest {
protected:
    // A container of the children in order, typed 6, on the page.
    Orvi::ObjectContainer* AddContainer(const std::vector<Child>& children) {
        // The unique_ptr owns the container while it is being filled. Ownership is given up by the
        // release at the end, once the page has been handed the pointer.
        auto container = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(container->Construct());
        for (Child c : children) {
            // Cue has no branch of its own and falls through to TYPE_IMAGE together with Picture.
            const Orvi::ObjectBase::Type kind = c == Child::Label ? Orvi::ObjectBase::TYPE_TEXT_BOX
                                                : c == Child::Stroke ? Orvi::ObjectBase::TYPE_STROKE
                                                                     : Orvi::ObjectBase::TYPE_IMAGE;
            Orvi::ObjectBase* child = Orvi::PageDoc::CreateObject(kind);
            EXPECT_NE(child, nullptr);
            child->SetRect(Orvi::RectF{10, 10, 40, 30}, true);
            // This string is the one thing that tells a cue from a picture. Without it the icon
            // search would accept the child, and {Cue, Picture, Label} would give index 0 instead
            // of 1.
            if (c == Child::Cue) {
                EXPECT_TRUE(child->SetExtraDataString(kavel_test::Str("iconCue").get(),
                                                      kavel_test::Str("on").get()));
            }
            EXPECT_TRUE(container->AppendObject(child));
        }
        container->SetRect(Orvi::RectF{100, 100, 140, 120}, true);
        // Type 6 is the starting type; a test that needs another one sets it again on the returned
        // container.
        EXPECT_TRUE(setObjectType(container.get(), 6));
        EXPECT_TRUE(Page()->AppendObject(container.get()));
        // The caller gets a plain pointer that it must not delete.
        return container.release();
    }
    // The index is the child's position in the vector passed to AddContainer, since children are
    // appended in that order.
    Orvi::ObjectBase* ChildAt(Orvi::ObjectContainer* c, int i) {
        return c->GetObjectList()->Get(i);
    }
};

// Even with a container bound, the base class answers with fixed values: -1 for the border kinds,
// stroke limits and mask sizes, 0 for the stroke and border values and the crop edges, and null
// for text and bitmaps.
TEST_F(ObjectPanelContainerTest, APlainContainerPanelAnswersTheDefaults) {
    PlainContainer panel(Page(), &note_);
    panel.SetControlObject(AddContainer({Child::Picture}));
    const Orvi::RectF crop = panel.getCropRect();
    EXPECT_EQ(crop.left, 0);
    EXPECT_EQ(crop.top, 0);
    EXPECT_EQ(crop.right, 0);
    EXPECT_EQ(crop.bottom, 0);
    EXPECT_EQ(panel.getImageBorder(), -1);
    EXPECT_EQ(panel.getBorderType(), -1);
    EXPECT_EQ(panel.getStrokeMinSize(), -1);
    EXPECT_EQ(panel.getStrokeMaxSize(), -1);
    EXPECT_EQ(panel.getStrokeSize(), 0);
    EXPECT_EQ(panel.getStrokeColor(), 0);
    EXPECT_EQ(panel.getBorderWidth(), 0);
    EXPECT_EQ(panel.getBorderColor(), 0);
    EXPECT_EQ(panel.getText(), nullptr);
    EXPECT_EQ(panel.getObjectBitmap(), nullptr);
    EXPECT_EQ(panel.getSketchEffect(nullptr, 1, 1), nullptr);
    EXPECT_EQ(panel.getObjectMaskSizeWidth(), -1);
    EXPECT_EQ(panel.getObjectMaskSizeHeight(), -1);
    // The setters of a kind that supports none change nothing and redraw nothing.
    panel.setStrokeSize(40, 1);
    panel.setStrokeColor(-1);
    panel.setBorderWidth(10, 1);
    panel.setBorderColor(-1);
    panel.setCropRect(1, 2, 3, 4);
    panel.setSketchEffect(3, 2);
    panel.setBorderNone();
    panel.setImageList(nullptr, nullptr);
    panel.changeImage(nullptr, 0);
    // The counter has been running since construction, so zero also shows that SetControlObject
    // does not pass through OnObjectChanged.
    EXPECT_EQ(panel.changes, 0);
    // refresh redraws all the same.
    panel.refresh();
    EXPECT_EQ(panel.changes, 1);
}

TEST_F(ObjectPanelContainerTest, TheContainerIsResizedAboutItsCentreAndNoSizesAreRefused) {
    Orvi::ObjectContainer* container = AddContainer({Child::Picture, Child::Label});
    PlainContainer panel(Page(), &note_);
    panel.setRect(60, 40);  // nothing bound: nothing
    EXPECT_EQ(panel.changes, 0);
    panel.SetControlObject(container);
    EXPECT_EQ(panel.getContainerObject(), container);
    // The container's rect is its children's: 10, 10, 40, 30.
    const Orvi::RectF before = container->GetRect();
    // The centre comes from the rect read back from the container, so the expectations below hold
    // wherever the container was placed.
    const float cx = (before.left + before.right) / 2, cy = (before.top + before.bottom) / 2;
    panel.setRect(60, 40);
    const Orvi::RectF r = container->GetRect();
    // Half of 60 by 40 is 30 and 20, so the edges lie that far from the old centre on both sides.
    EXPECT_FLOAT_EQ(r.left, cx - 30);
    EXPECT_FLOAT_EQ(r.top, cy - 20);
    EXPECT_FLOAT_EQ(r.right, cx + 30);
    EXPECT_FLOAT_EQ(r.bottom, cy + 20);
    EXPECT_EQ(panel.changes, 1);
    // NaN needs a case of its own because every ordered comparison with it is false: a check
    // written as "w <= 0" would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (auto [w, h] :
         std::vector<std::pair<float, float>>{{0, 10}, {10, 0}, {-5, 10}, {nan, 10}, {10, inf}}) {
        panel.setRect(w, h);
        // The right edge alone is enough to notice an accepted size: {10, 0} would move it to cx +
        // 5 and {-5, 10} to cx - 2.5, while a NaN edge compares equal to nothing.
        EXPECT_FLOAT_EQ(container->GetRect().right, cx + 30) << w << " " << h;
    }
    // Still the one redraw from the 60 by 40 call, so a refused size returns before
    // OnObjectChanged.
    EXPECT_EQ(panel.changes, 1);
}

// The icon is a picture that is no check-box cue, the label a text box; the order of the
// children decides.
TEST_F(ObjectPanelContainerTest, TheImageListFindsItsIconAndLabel) {
    struct Case {
        std::vector<Child> children;
        int icon, label;  // child index, -1 for none
    };
    // In {Label, Cue, Picture} the label is taken at 0, the cue at 1 is passed over and the
    // picture at 2 becomes the icon. In the last row the first picture and first label win, and
    // the later pair at 2 and 3 is ignored.
    const std::vector<Case> cases = {
        {{Child::Cue, Child::Picture, Child::Label}, 1, 2},
        {{Child::Label, Child::Cue, Child::Picture}, 2, 0},
        {{Child::Cue, Child::Cue, Child::Cue}, -1, -1},
        {{Child::Stroke, Child::Cue}, -1, -1},
        {{}, -1, -1},
        {{Child::Picture}, 0, -1},
        // Stops once both are known.
        {{Child::Picture, Child::Label, Child::Picture, Child::Label}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.icon) + "/" + testing::PrintToString(c.label));
        // Containers from earlier rows stay on the page; they do not disturb this one, because the
        // lookup works on the bound container's own children.
        Orvi::ObjectContainer* container = AddContainer(c.children);
        ImageListCounting panel(Page(), &note_);
        panel.SetControlObject(container);
        EXPECT_EQ(panel.getIconImage(), c.icon < 0 ? nullptr : ChildAt(container, c.icon));
        EXPECT_EQ(panel.getLabelText(), c.label < 0 ? nullptr : ChildAt(container, c.label));
        // Whatever was found, replacing redraws and does not crash.
        const int before = panel.changes;
        panel.setImageList(nullptr, kavel_test::Str("new label").get());
        // Exactly one redraw per call, even for the empty container, where there is neither an
        // icon nor a label to change.
        EXPECT_EQ(panel.changes, before + 1);
    }
}

// A large item: every picture a cue, the label last.
constexpr int kLarge = 2000;
TEST_F(ObjectPanelContainerTest, ALargeItemOfCuesGetsOnlyItsLabel) {
    // There are 1999 cues, which puts the label at index 1999. The search has to pass every cue
    // before it reaches the label, and must not settle for one as the icon.
    std::vector<Child> children(kLarge - 1, Child::Cue);
    children.push_back(Child::Label);
    Orvi::ObjectContainer* container = AddContainer(children);
    // An assertion that stops the test, since the index used for the label below is only right if
    // all children were appended.
    ASSERT_EQ(container->GetObjectCount(true), kLarge);
    ImageListCounting panel(Page(), &note_);
    panel.SetControlObject(container);
    EXPECT_EQ(panel.getIconImage(), nullptr);
    EXPECT_EQ(panel.getLabelText(), ChildAt(container, kLarge - 1));
    panel.setImageList(nullptr, kavel_test::Str("x").get());
    EXPECT_EQ(panel.changes, 1);
}

TEST_F(ObjectPanelContainerTest, ANullIconChangesOnlyTheLabel) {
    Orvi::ObjectContainer* container = AddContainer({Child::Cue, Child::Picture, Child::Label});
    ImageListCounting panel(Page(), &note_);
    panel.SetControlObject(container);
    // The static casts rely on the order given above: index 1 is an image and index 2 a text box.
    auto* label = static_cast<Orvi::ObjectTextBox*>(ChildAt(container, 2));
    auto* icon = static_cast<Orvi::ObjectImage*>(ChildAt(container, 1));
    const Orvi::RectF iconRect = icon->GetRect();
    panel.setImageList(nullptr, kavel_test::Str("Groceries").get());
    // Must stop the test on null, because the next line dereferences the text.
    ASSERT_NE(label->GetText(), nullptr);
    EXPECT_EQ(label->GetText()->CompareTo("Groceries"), 0);
    EXPECT_EQ(icon->GetRect().right, iconRect.right);
    EXPECT_EQ(panel.changes, 1);
    // A null label leaves the text.
    panel.setImageList(nullptr, nullptr);
    EXPECT_EQ(label->GetText()->CompareTo("Groceries"), 0);
    // Two null arguments change neither child but still count as a replacement, so the redraw
    // happens again.
    EXPECT_EQ(panel.changes, 2);
}

TEST_F(ObjectPanelContainerTest, MenuPicksGoToTheContainerDispatcher) {
    PlainContainer panel(Page(), &note_);
    panel.SetControlObject(AddContainer({Child::Picture}));
    PanelRecorder recorder;
    // Picked before a dispatcher is set: the call must cope with having none, and the id is not
    // kept for later, as the recorder ends up with 59402 alone.
    panel.OnMenuSelected(59400);
    panel.setOnMenuSelected(&recorder);
    panel.OnMenuSelected(59402);
    EXPECT_EQ(recorder.container, std::vector<int>{59402});
    // The pick must arrive by the container route only, with nothing recorded on the others.
    EXPECT_EQ(recorder.othersThan(recorder.container), 0u);
}

TEST_F(ObjectPanelContainerTest, TheGeneratorMakesTheImageListPanel) {
    for (int type : {6, 29}) {
        SCOPED_TRACE(type);
        Orvi::ObjectContainer* container = AddContainer({Child::Cue, Child::Picture, Child::Label});
        // Replaces the type 6 set by AddContainer, so that the object and the requested type agree
        // when the loop reaches 29.
        ASSERT_TRUE(setObjectType(container, type));
        Select({container});
        Types types({type});
        Orvi::OrviControlBase* panel =
            generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(generator_->getCurrentPanelClass(), PanelClass::ContainerImageList);
        // The reported panel class is only an enum value; the cast confirms that the object built
        // is really of that class.
        auto* imageList = dynamic_cast<ObjectPanelContainerImageList*>(panel);
        ASSERT_NE(imageList, nullptr);
        EXPECT_EQ(panel->GetStyle(), 2);
        EXPECT_EQ(imageList->getIconImage(), ChildAt(container, 1));
        EXPECT_EQ(imageList->getLabelText(), ChildAt(container, 2));
        generator_->releaseObjectPanel();
        // Lets the released panel be deleted before the next type asks for a new one.
        NextTurn();
    }
}

// A single object of a kind without a panel of its own: its picks go where a multi-selection's
// go.
TEST_F(ObjectPanelContainerTest, ATypeZeroObjectsPickReachesTheListDispatcher) {
    Orvi::ObjectBase* image = Add(Orvi::ObjectBase::TYPE_IMAGE, 0, Orvi::RectF{10, 10, 50, 50});
    Select({image});
    Types types({0});
    Orvi::OrviControlBase* panel =
        generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(dynamic_cast<ControlCore::ObjectPanelListUnsupportedObject*>(panel), nullptr);
    PanelRecorder recorder;
    // The dispatcher is set through the binding interface, which is reached by a dynamic cast
    // because the generator returns a control pointer.
    dynamic_cast<ControlCore::ObjectPanelBinding*>(panel)->setOnMenuSelected(&recorder);
    panel->OnMenuSelected(59401);
    EXPECT_EQ(recorder.list, std::vector<int>{59401});
    EXPECT_EQ(recorder.othersThan(recorder.list), 0u);
}

// Compares addresses and never dereferences the object, so it can be asked about one that has
// already left the page. A null list counts as not found.
bool OnPage(Orvi::PageDoc* page, const Orvi::ObjectBase* object) {
    const Orvi::ObjectList* all = page->GetObjectList(0xF);
    for (int i = 0; all && i < all->GetCount(); ++i)
        if (all->Get(i) == object) return true;
    return false;
}

// A check list's delete: the container panel's item leaves the page and its panel closes; with
// another panel active, or none, nothing goes.
TEST_F(ObjectPanelContainerTest, RemovingTheCheckBoxTakesTheContainerPanelsItemOnly) {
    Orvi::ObjectContainer* box = AddContainer({Child::Picture, Child::Label});
    Orvi::ObjectContainer* other = AddContainer({Child::Picture});
    // No panel has been created yet, so there is no item to take.
    panels_->removeCheckBoxObject();
    EXPECT_TRUE(OnPage(Page(), box));
    // A list panel is no container panel.
    Select({box, other});
    panels_->removeCheckBoxObject();
    EXPECT_TRUE(OnPage(Page(), box));
    EXPECT_TRUE(OnPage(Page(), other));
    generator_->releaseObjectPanel();
    NextTurn();

    Orvi::ObjectList list;
    ASSERT_TRUE(list.Construct());
    list.Add(box);
    manager_.setCurrentObject(&list);
    Types types({6});
    Orvi::OrviControlBase* panel =
        generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(panel, nullptr);
    // Makes this the manager's container panel; removeCheckBoxObject then acts on the item bound
    // to it, which is why box goes and other stays.
    panels_->setContainerObjectPanel(panel);
    // Makes sure that the closed state checked below is the result of the removal.
    ASSERT_FALSE(panel->IsClosed());
    panels_->removeCheckBoxObject();
    EXPECT_FALSE(OnPage(Page(), box));
    EXPECT_TRUE(OnPage(Page(), other));
    // Reading the panel here is valid because closing does not delete it; deletion comes after the
    // release and the next turn of the event loop.
    EXPECT_TRUE(panel->IsClosed());
    generator_->releaseObjectPanel();
    NextTurn();
}

}  // namespace
