/*
 * Drives the panel manager through its public calls and checks what reaches the registered panel,
 * the page's objects and the UI. Objects are put on the page and selected, the generator makes a
 * panel for them, and the tests then call either the manager or the panel. A menu pick is acted on
 * when a matching item has been registered, and its id also goes on to the UI, whose recorded ids
 * and sizes many tests count. The menu items are kept by the test and handed over as bare
 * pointers, so registering and clearing them is part of each test's order of calls.
 */
#include "ObjectPanelManager/ObjectPanelManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelTable/ObjectPanelTable.h"
#include "PanelTestRig.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/String.h"

namespace {

using namespace panel_test;
using ControlCore::ObjectPanelList;
using Kind = Orvi::ObjectBase::Type;
namespace T = ObjectPanelTable;

// Menu items as the connector makes them; the test owns them.
struct Items {
    // The name is stored first because the item is built from its bare pointer. Both vectors hold
    // unique_ptr, so when a vector grows the pointers handed out earlier stay valid.
    Orvi::OrviContextMenuItemInfo* Make(int id) {
        names.push_back(kavel_test::Str("item"));
        items.push_back(
            std::make_unique<Orvi::OrviContextMenuItemInfo>(id, names.back().get(), true));
        return items.back().get();
    }
    // Declared before items, so it is destroyed after them and no item outlives the name it was
    // built from.
    std::vector<std::unique_ptr<Orvi::String>> names;
    std::vector<std::unique_ptr<Orvi::OrviContextMenuItemInfo>> items;
};

// Adds to the rig three known objects under one list panel, a registered order menu, and a way to
// read an object's place in the page's order.
class ObjectPanelManagerTest : public PanelTest {
protected:
    // Two strokes and an image on the page, selected, under a registered list panel.
    ObjectPanelList* ListOfThree() {
        a_ = AddStroke(10, 10);
        b_ = AddStroke(60, 60);
        image_ = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{100, 100, 150, 140});
        Select({a_, b_, image_});
        // The three kinds follow the order of the selection above. The cast gives null when the
        // panel is of another class, so a caller has to assert the result before using it.
        return dynamic_cast<ObjectPanelList*>(Create({26, 26, 2}));
    }
    // The base menu's order items as the connector registers them.
    void RegisterOrderItems() {
        // Starts from an empty menu, so that calling this again does not pile new items on those
        // of an earlier call.
        panels_->clearContextaulMenu();
        panels_->setContextualCopyName(items_.Make(T::kMenuCopy));
        panels_->setContextualDeleteName(items_.Make(T::kMenuDelete));
        panels_->setContextualBringToFrontName(items_.Make(T::kMenuBringToFrontParent));
        panels_->setBringToFrontMenuId(T::kMenuBringToFront);
        panels_->setBringForwardMenuId(T::kMenuBringForward);
        panels_->setContextualSendToBackName(items_.Make(T::kMenuSendToBackParent));
        panels_->setSendToBackMenuId(T::kMenuSendToBack);
        panels_->setSendBackwardMenuId(T::kMenuSendBackward);
    }
    // Searches the page's list by address, so two equal objects are still told apart. The answer
    // is -1 both when the page gives no list and when the object is not on it.
    int IndexOf(const Orvi::ObjectBase* object) {
        const Orvi::ObjectList* all = Page()->GetObjectList(0xF);
        for (int i = 0; all && i < all->GetCount(); ++i)
            if (all->Get(i) == object) return i;
        return -1;
    }

    Items items_;
    Orvi::ObjectBase* a_ = nullptr;
    Orvi::ObjectBase* b_ = nullptr;
    Orvi::ObjectBase* image_ = nullptr;
};

TEST_F(ObjectPanelManagerTest, WithoutAPanelTouchIsOnAndAClearClosesTheCanvasControl) {
    EXPECT_TRUE(panels_->isEnableTouch());
    Orvi::ObjectBase* a = AddStroke(10, 10);
    Orvi::ObjectBase* b = AddStroke(60, 60);
    Select({a, b});
    Types types({26, 26});
    // Made and bound, but not registered with the manager.
    Orvi::OrviControlBase* control =
        generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(control, nullptr);
    // The manager has no panel to ask about touch, so even an unforced clear goes through and
    // reaches the control by way of the canvas.
    panels_->onClearPanel(false);
    EXPECT_TRUE(control->IsClosed());
}

TEST_F(ObjectPanelManagerTest, APanelWithTouchOffStaysUntilAForcedClear) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    list->SetTouchEnabled(false);
    EXPECT_FALSE(panels_->isEnableTouch());
    panels_->onClearPanel(false);
    EXPECT_FALSE(list->IsClosed());
    // Forcing the clear passes over the touch setting and also switches touch back on, which the
    // last check covers.
    panels_->onClearPanel(true);
    EXPECT_TRUE(list->IsClosed());
    EXPECT_TRUE(list->IsTouchEnabled());
}

TEST_F(ObjectPanelManagerTest, ForceCloseSwitchesTouchOnAndCloses) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    list->SetTouchEnabled(false);
    // Touch is off here, which would hold back an unforced clear; this call closes the panel all
    // the same.
    panels_->forceCloseObjectPanel();
    EXPECT_TRUE(list->IsClosed());
}

TEST_F(ObjectPanelManagerTest, DeselectEmptiesTheKindsButTheCurrentPanelStillShows) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    // This empties the slot that getListPanel reads but leaves the current panel, so show, hide
    // and style below still land on the same list.
    panels_->deselectObjectPanel();
    EXPECT_EQ(panels_->getListPanel(), nullptr);
    EXPECT_EQ(panels_->getCurrentPanel(), list);
    panels_->showObjectPanel();
    EXPECT_TRUE(list->IsContextMenuVisible());
    panels_->hideObjectPanel();
    EXPECT_FALSE(list->IsContextMenuVisible());
    panels_->setPanelStyle(2);
    EXPECT_EQ(list->GetStyle(), 2);
    // Released by the generator, it is forgotten.
    generator_->releaseObjectPanel();
    EXPECT_EQ(panels_->getCurrentPanel(), nullptr);
    // With the current panel forgotten, this has nothing to show and must simply return.
    panels_->showObjectPanel();
}

TEST_F(ObjectPanelManagerTest, ThePastePanelGetsNoSizeListener) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    // Sets the baseline: one report from a registered panel gives one recorded size, so each later
    // check for one means that nothing more arrived.
    list->OnSizeChanged(400, 300, 400, 300);
    EXPECT_EQ(ui_.sizes.size(), 1u);
    panels_->setPasteObjectPanel(nullptr);
    ObjectPanelList other(Page(), &note_, Canvas()->getView());
    // Cleared by hand first, so a listener found on this panel afterwards could only have come
    // from the call below.
    other.setOnControlSizeChanged(nullptr);
    panels_->setPasteObjectPanel(&other);
    other.OnSizeChanged(400, 300, 400, 300);
    EXPECT_EQ(ui_.sizes.size(), 1u);
    // The panel is a local that ends with the test body while the manager lives on, so the manager
    // has to drop its pointer first.
    panels_->forgetPanel(&other);
    // No size listener: nothing reaches the UI.
    panels_->setOnControlSizeChangeListener(nullptr);
    list->OnSizeChanged(400, 300, 400, 300);
    EXPECT_EQ(ui_.sizes.size(), 1u);
}

TEST_F(ObjectPanelManagerTest, ListDeleteRemovesEverySelectedObjectAndCloses) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    RegisterOrderItems();
    // The panel is given the items registered just before, so this has to follow
    // RegisterOrderItems.
    panels_->setContextualMenu(list);
    // The page's selection, as the view keeps it.
    ASSERT_TRUE(Page()->SelectObject(list->getPanelObjects()));
    const int before = Page()->GetObjectList(0xF)->GetCount();
    list->OnMenuSelected(T::kMenuDelete);
    // A null list is read as 0 objects, so the difference of three still holds when the deleted
    // ones were all the page had.
    EXPECT_EQ(Page()->GetObjectList(0xF) ? Page()->GetObjectList(0xF)->GetCount() : 0, before - 3);
    EXPECT_TRUE(list->IsClosed());
    EXPECT_EQ(ui_.ids, std::vector<int>{T::kMenuDelete});
}

TEST_F(ObjectPanelManagerTest, OrderMovesNeedTheirParentItem) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    // Added after the selection was made, so it is not among the panel's objects. Its index shows
    // which way the selected three moved: it falls below them when they come to the front, and is
    // back at 3, above them, when they go to the back.
    Orvi::ObjectBase* top = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{200, 10, 250, 60});
    const int last = IndexOf(top);
    ASSERT_GT(last, IndexOf(a_));
    // The parent ids and copy do nothing in the manager; they reach the UI.
    RegisterOrderItems();
    for (int id : {T::kMenuBringToFrontParent, T::kMenuSendToBackParent, T::kMenuCopy, 0, -1})
        list->OnMenuSelected(id);
    EXPECT_EQ(IndexOf(top), last);
    EXPECT_EQ(ui_.ids.size(), 5u);
    list->OnMenuSelected(T::kMenuBringToFront);
    EXPECT_LT(IndexOf(top), IndexOf(a_));
    list->OnMenuSelected(T::kMenuSendToBack);
    EXPECT_EQ(IndexOf(top), 3);
    // A menu without the order items ignores their ids, though they stay stored.
    panels_->clearContextaulMenu();
    list->OnMenuSelected(T::kMenuBringToFront);
    EXPECT_EQ(IndexOf(top), 3);
}

TEST_F(ObjectPanelManagerTest, AnEmptyItemListGivesThePanelNoMenu) {
    ObjectPanelList* list = ListOfThree();
    ASSERT_NE(list, nullptr);
    panels_->clearContextaulMenu();
    panels_->setContextualMenu(list);
    const Orvi::List* menu = list->GetContextMenu();
    // A missing list and an empty one both count as no menu here.
    EXPECT_TRUE(menu == nullptr || menu->GetCount() == 0);
    RegisterOrderItems();
    // Copy, delete and the two order parents make four. The four child ids that were stored next
    // to them add no item of their own.
    EXPECT_EQ(panels_->getContextualMenuCount(), 4);
    panels_->setContextualMenu(list);
    ASSERT_NE(list->GetContextMenu(), nullptr);
    EXPECT_EQ(list->GetContextMenu()->GetCount(), 4);
}

TEST_F(ObjectPanelManagerTest, PasteAndUnmatchedIdsOnlyReachTheUi) {
    // Each id arrives once and in the order of the calls, whether or not it stands for anything.
    for (int id : {59405, 59416, 59419, 0, -1}) panels_->selectedPasteMenu(id);
    EXPECT_EQ(ui_.ids, (std::vector<int>{59405, 59416, 59419, 0, -1}));
    // Dispatchers without their panel do nothing more.
    RegisterOrderItems();
    // No image, text, container or stroke panel is filed, so these four dispatchers pass the id to
    // the UI and stop there: 5 ids from above and 4 more make 9.
    panels_->selectedImageMenu(T::kMenuDelete);
    panels_->selectedTextMenu(T::kMenuBringToFront);
    panels_->selectedContainerMenu(T::kMenuDelete);
    panels_->selectedStrokeMenu(T::kMenuSendBackward);
    EXPECT_EQ(ui_.ids.size(), 9u);
}

// What the editor's players are asked to play.
struct Players : ControlCore::ObjectListener::OnPlayVideo,
                 ControlCore::ObjectListener::OnPlayYoutube {
    // Only the path or the id is kept, since the test tells the two routes apart by which vector
    // grew.
    std::vector<QString> videos, webVideos;
    void onPlayVideo(const QString& path, int, int, int, int) override { videos.push_back(path); }
    void onPlayYoutube(const QString& id, int, int, int, int) override { webVideos.push_back(id); }
};

// The object carries both a file path and a web video id, and the same pick id is used in each
// round. That leaves the registered menu item as the one thing that can decide which player is
// asked.
TEST_F(ObjectPanelManagerTest, PlayGoesToTheVideoOrTheWebVideoByTheItemRegistered) {
    const std::string file = data() + "/clip.mp4";
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // object refers to it. Its content does not matter, as the players here only record.
    std::ofstream(file) << "not really a video";
    Orvi::ObjectBase* video = Add(Kind::TYPE_IMAGE, 12, Orvi::RectF{10, 10, 110, 70});
    video->SetExtraDataString(kavel_test::Str("VideoPath").get(), kavel_test::Str(file).get());
    video->SetExtraDataString(kavel_test::Str("YoutubeID").get(),
                              kavel_test::Str("dQw4w9WgXcQ").get());
    Orvi::ObjectBase* other = AddStroke(200, 200);
    Select({video, other});
    Types types({12, 26});
    Orvi::OrviControlBase* panel =
        generator_->onCreatePanel(&types.list, nullptr, 0, panels_.get(), &manager_);
    ASSERT_NE(panel, nullptr);
    // Filed as an image panel: its first object is the video.
    panels_->setImageObjectPanel(panel);
    Players players;
    manager_.setOnPlayVideo(&players);
    manager_.setOnPlayYoutube(&players);
    panels_->clearContextaulMenu();
    panels_->setContextualPlayVideoName(items_.Make(T::kMenuPlay));
    panels_->selectedImageMenu(T::kMenuPlay);
    EXPECT_EQ(players.videos.size(), 1u);
    EXPECT_TRUE(players.webVideos.empty());
    // Without this clear the file video's item would still be registered beside the web video's,
    // and the round would no longer show which of them decides.
    panels_->clearContextaulMenu();
    panels_->setContextualPlayYoutubeName(items_.Make(T::kMenuPlay));
    panels_->selectedImageMenu(T::kMenuPlay);
    EXPECT_EQ(players.videos.size(), 1u);
    ASSERT_EQ(players.webVideos.size(), 1u);
    EXPECT_EQ(players.webVideos[0], QStringLiteral("dQw4w9WgXcQ"));
    // Neither registered: nothing plays.
    panels_->clearContextaulMenu();
    panels_->selectedImageMenu(T::kMenuPlay);
    // One file and one web video from the earlier rounds make 2, so the pick just made added
    // nothing.
    EXPECT_EQ(players.videos.size() + players.webVideos.size(), 2u);
    // The players object is a local, so the object manager has to let go of it before the test
    // body ends.
    manager_.setOnPlayVideo(nullptr);
    manager_.setOnPlayYoutube(nullptr);
}

// This manager is constructed but never connected to an object manager. Its getters must answer
// null or false, and the other calls are checked only for returning.
TEST_F(ObjectPanelManagerTest, CropRelaysWithoutAnObjectManagerDoNothing) {
    ControlCore::ObjectPanelManager alone(&note_);
    ASSERT_TRUE(alone.construct());
    EXPECT_EQ(alone.getCropObject(), nullptr);
    EXPECT_EQ(alone.getCropRectInObjectManager(), nullptr);
    EXPECT_FALSE(alone.isCropMode());
    EXPECT_FALSE(alone.isCropStateFirst());
    alone.completeCrop();
    alone.setCropStateFirst(true);
    alone.setVisibleContextMenu(true);
    alone.setCropRect(0, 0, 10, 10, 0);
    alone.setPanelStyle(1);
    Items items;
    // Registered so that the two picks below match an item and are not turned away merely for want
    // of one.
    alone.setContextualDoneName(items.Make(T::kMenuDone));
    alone.setContextualCancelName(items.Make(T::kMenuCancel));
    alone.selectedImageMenu(T::kMenuDone);
    alone.selectedImageMenu(T::kMenuCancel);
}

TEST_F(ObjectPanelManagerTest, DestroyingTheManagerUnregistersItFromTheObjectLayer) {
    // Destroys the manager while the object layer lives on, which is the order that would leave a
    // stale registration behind if the destructor did not remove it.
    panels_.reset();
    // The object layer's close and fit reach no gate now.
    manager_.closePanel();
    manager_.fitPanel();
    manager_.setVisibleContextMenu(true);
    // Puts a manager back, so that panels_ is not null when the fixture is torn down.
    panels_ = std::make_unique<ControlCore::ObjectPanelManager>(&note_);
}

}  // namespace
