/*
 * Drives ObjectManager on a real page to check stacking moves, hit tests, selection, playback
 * requests, cropping and pasting. The fixture sets zoom 1 and no pan before each test, so page
 * units and view pixels agree and expected numbers can be read straight off the object rectangles.
 * Objects added to the page belong to it, while objects prepared for a paste belong to the test
 * until the page accepts them. Outcomes are read from the page's object list and selection, from
 * recording listeners and from the number of refreshes found in the captured log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "InsertionTestRig.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "kavel_test/LogCapture.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/String.h"

namespace {

using namespace insertion_test;
using ControlCore::ObjectManager;
using kavel_test::LogCapture;
using kavel_test::Str;
using Kind = Orvi::ObjectBase::Type;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What the editor's play listeners and panel connector are asked.
struct Players : ControlCore::ObjectListener::OnPlayVideo,
                 ControlCore::ObjectListener::OnPlayYoutube {
    struct Play {
        QString text;
        int x, y, w, h;
    };
    // Kept apart, so that a test can also check that the other player was not asked.
    std::vector<Play> videos, webVideos;
    void onPlayVideo(const QString& path, int x, int y, int w, int h) override {
        videos.push_back({path, x, y, w, h});
    }
    void onPlayYoutube(const QString& id, int x, int y, int w, int h) override {
        webVideos.push_back({id, x, y, w, h});
    }
};

class ObjectSelectionTest : public InsertionTest {
protected:
    void SetUp() override {
        InsertionTest::SetUp();
        // One view pixel per page unit from the page's top-left, so that page edges are exact
        // view positions.
        note_.setZoom(0, 0, 1.0f);
        note_.setPan(Orvi::PointF{0, 0});
        // Stops the test when the note did not take the ratio, because the page numbers used as
        // view positions all rest on it.
        ASSERT_FLOAT_EQ(note_.getZoomRatio(), 1.0f);
    }

    Orvi::ObjectTextBox* AddText(Orvi::RectF rect, const char* text) {
        auto* box = static_cast<Orvi::ObjectTextBox*>(Add(Kind::TYPE_TEXT_BOX, 17, rect));
        box->SetText(Str(text).get());
        return box;
    }
    // A voice tag of one part over the rectangle (a container is as large as its parts).
    Orvi::ObjectBase* AddTag(Orvi::RectF rect) {
        // Held by a unique_ptr while it is being built. Once the page has been given the raw
        // pointer, release hands over ownership so that the tag is not deleted here as well.
        auto tag = std::make_unique<Orvi::ObjectContainer>();
        EXPECT_TRUE(tag->Construct());
        auto* part = Orvi::PageDoc::CreateObject(Kind::TYPE_IMAGE);
        part->SetRect(rect, true);
        EXPECT_TRUE(tag->AppendObject(part));
        EXPECT_TRUE(setObjectType(tag.get(), 23));
        EXPECT_TRUE(Page()->AppendObject(tag.get()));
        return tag.release();
    }
    // The view position of a page point.
    Orvi::PointF View(float x, float y) {
        return ObjectUtil::convertRelativePoint(Orvi::PointF{x, y}, true, &note_);
    }
    // Page order runs from the bottom object to the topmost one. A page without a list gives an
    // empty vector.
    std::vector<Orvi::ObjectBase*> Order() {
        std::vector<Orvi::ObjectBase*> out;
        const Orvi::ObjectList* list = Page()->GetObjectList();
        for (int i = 0; list && i < list->GetCount(); ++i) out.push_back(list->Get(i));
        return out;
    }
    // Counts the log lines that a note refresh writes, so a reworded message would break the
    // expected numbers. A test starts its LogCapture right before the call it measures.
    static size_t Refreshes() { return LogCapture::Count("[CORE] updateNote()"); }
    struct Selection {
        explicit Selection(std::initializer_list<Orvi::ObjectBase*> objects) {
            EXPECT_TRUE(list.Construct());
            for (Orvi::ObjectBase* o : objects) EXPECT_TRUE(list.Add(o));
        }
        Orvi::ObjectList list;
    };
};

// ---- Order

TEST_F(ObjectSelectionTest, OrderMovesTable) {
    using Move = void (ObjectManager::*)(Orvi::ObjectList*);
    // The moves to back and to front go through the list in order and stop at the first object
    // that is already there. {2, 3} to the back gives 2,0,1,3 and then 3,2,0,1, so the last one
    // listed ends up lowest. With {0, 2}, object 0 is at the bottom already, so 2 is never
    // reached.
    struct Case {
        const char* what;
        Move move;
        std::vector<int> listed;  // indexes into the page of four, in list order
        // One step forward for {2, 1} lifts 2 over 3 (0,1,3,2) and then 1 over 3 (0,3,1,2). One
        // step backward for the same list must start with the lower object: 1 under 0 (1,0,2,3),
        // then 2 under 0 (1,2,0,3). Taken in list order, 2 and 1 would get in each other's way. A
        // listed object never passes another listed one that is stuck at the end.
        std::vector<int> after;   // the page's order afterwards, by first index
        // The moves to back and to front refresh only when something has moved. The single steps
        // refresh once even when every listed object stays put, as with {3, 2} forward.
        size_t refreshes;
    } cases[] = {
        {"to back: the first is already at the bottom",
         &ObjectManager::sendToBack,
         {0, 2},
         {0, 1, 2, 3},
         0},
        {"to back: two in list order", &ObjectManager::sendToBack, {2, 3}, {3, 2, 0, 1}, 1},
        {"to back: a stop after a move still shows it",
         &ObjectManager::sendToBack,
         {2, 2},
         {2, 0, 1, 3},
         1},
        {"to front: the first is already at the top",
         &ObjectManager::bringToFront,
         {3, 0},
         {0, 1, 2, 3},
         0},
        {"to front: a stop after a move still shows it",
         &ObjectManager::bringToFront,
         {1, 1},
         {0, 2, 3, 1},
         1},
        {"forward: two adjacent keep their order",
         &ObjectManager::bringForawrd,
         {2, 1},
         {0, 3, 1, 2},
         1},
        {"forward: the top one and the one below stay",
         &ObjectManager::bringForawrd,
         {3, 2},
         {0, 1, 2, 3},
         1},
        {"forward: the top one stays, one further down moves",
         &ObjectManager::bringForawrd,
         {3, 1},
         {0, 2, 1, 3},
         1},
        {"backward: two adjacent keep their order",
         &ObjectManager::sendBackward,
         {2, 1},
         {1, 2, 0, 3},
         1},
        {"backward: the bottom one and the one above stay",
         &ObjectManager::sendBackward,
         {1, 0},
         {0, 1, 2, 3},
         1},
        {"backward: listed twice moves once",
         &ObjectManager::sendBackward,
         {3, 3},
         {0, 1, 3, 2},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs exactly four objects, so that indexes 0 to 3 are also their places from
        // the bottom up.
        Page()->RemoveAllObject();
        std::vector<Orvi::ObjectBase*> objects;
        for (int i = 0; i < 4; ++i)
            objects.push_back(
                Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{10.0f * i, 10, 10.0f * i + 50, 60}));
        Orvi::ObjectList list;
        ASSERT_TRUE(list.Construct());
        for (int i : c.listed) list.Add(objects[static_cast<size_t>(i)]);
        // Started after the objects are added, so that only refreshes caused by the move are
        // counted.
        LogCapture log(1);
        (manager_.*c.move)(&list);
        std::vector<Orvi::ObjectBase*> expected;
        for (int i : c.after) expected.push_back(objects[static_cast<size_t>(i)]);
        EXPECT_EQ(Order(), expected);
        EXPECT_EQ(Refreshes(), c.refreshes);
    }
}

TEST_F(ObjectSelectionTest, OrderMovesOfNothingDoNothing) {
    Orvi::ObjectBase* only = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 10, 10});
    Orvi::ObjectList empty;
    ASSERT_TRUE(empty.Construct());
    LogCapture log(1);
    for (auto move : {&ObjectManager::sendToBack, &ObjectManager::bringToFront,
                      &ObjectManager::sendBackward, &ObjectManager::bringForawrd}) {
        (manager_.*move)(nullptr);
        (manager_.*move)(&empty);
    }
    // A null or empty list ends the single steps before their refresh, which they otherwise do
    // even when nothing moves.
    EXPECT_EQ(Refreshes(), 0u);
    EXPECT_EQ(Order(), std::vector<Orvi::ObjectBase*>{only});
}

// ---- Hit tests and selection

TEST_F(ObjectSelectionTest, SelectFirstSelectsTheTopmostObject) {
    // On an empty page the call must simply select nothing.
    manager_.selectFirstObjectInCurrentPageDoc();
    EXPECT_EQ(Page()->GetSelectedObjectCount(), 0);
    Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 50, 50});
    Orvi::ObjectBase* top = Add(Kind::TYPE_TEXT_BOX, 17, Orvi::RectF{100, 100, 150, 150});
    // The topmost object is the last in page order, here the text box added second.
    manager_.selectFirstObjectInCurrentPageDoc();
    const Orvi::ObjectList* selected = Page()->GetSelectedObject();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->GetCount(), 1);
    EXPECT_EQ(selected->Get(0), top);
    // Despite its name this call changes the selection: it selects every object on the page, here
    // both.
    manager_.getObjectListInCurrentPageDoc();
    EXPECT_EQ(Page()->GetSelectedObjectCount(), 2);
    EXPECT_EQ(manager_.getObjectCount(), 2);
}

TEST_F(ObjectSelectionTest, HitTestsFindTheTopmostOfTheirTypes) {
    // All the objects share one rectangle, so only their type and stacking decide which one a hit
    // test returns.
    const Orvi::RectF area{100, 100, 300, 300};
    Orvi::ObjectBase* video = Add(Kind::TYPE_IMAGE, 12, area);
    Orvi::ObjectBase* webVideo = Add(Kind::TYPE_IMAGE, 14, area);
    Add(Kind::TYPE_IMAGE, 2, area);  // a plain image on top is passed over
    Orvi::ObjectTextBox* box = AddText(area, "note text");
    Orvi::ObjectBase* tag = AddTag(area);
    tag->SetExtraDataString(Str("filePath").get(), Str("../outside/memo.m4a").get());
    // Stored as an integer but handed out as text, which is why the check below compares with
    // "4521".
    tag->SetExtraDataInt(Str("time").get(), 4521);

    const Orvi::PointF in = View(200, 200), out = View(500, 500);
    // Types 12 and 14 both count as videos, and the one added later lies on top. The image, text
    // box and tag above them are passed over.
    EXPECT_EQ(manager_.isSelectedVideo(in.x, in.y), webVideo);
    EXPECT_EQ(manager_.isSelectedVideo(out.x, out.y), nullptr);
    EXPECT_EQ(manager_.isSelectedTextBox(in.x, in.y), box);
    // Asserted before use, because a miss gives a null text, as the point outside shows. The box
    // is found although the tag lies over it.
    ASSERT_NE(manager_.getTextBoxTextAt(in.x, in.y), nullptr);
    EXPECT_EQ(manager_.getTextBoxTextAt(in.x, in.y)->CompareTo("note text"), 0);
    EXPECT_EQ(manager_.getTextBoxTextAt(out.x, out.y), nullptr);
    EXPECT_TRUE(manager_.isFindTextObject(in.x, in.y));
    EXPECT_FALSE(manager_.isFindTextObject(out.x, out.y));
    EXPECT_TRUE(manager_.isFindObject(in.x, in.y));
    EXPECT_FALSE(manager_.isFindObject(out.x, out.y));

    // The tag's path is handed out as stored; what may play is the voice memos' decision.
    Orvi::String path, time;
    ASSERT_TRUE(manager_.isSelectedVoiceTag(in.x, in.y, &path, &time));
    EXPECT_EQ(path.CompareTo("../outside/memo.m4a"), 0);
    EXPECT_EQ(time.CompareTo("4521"), 0);
    QString qPath, qTime;
    EXPECT_TRUE(manager_.isSelectedVoiceTag(in.x, in.y, &qPath, &qTime));
    EXPECT_EQ(qPath, QStringLiteral("../outside/memo.m4a"));
    EXPECT_FALSE(manager_.isSelectedVoiceTag(out.x, out.y, &qPath, &qTime));

    // getObject finds the first in page order.
    Add(Kind::TYPE_IMAGE, 12, Orvi::RectF{0, 0, 5, 5});
    EXPECT_EQ(manager_.getObject(12), video);
    // A type that no object on the page has gives null.
    EXPECT_EQ(manager_.getObject(31), nullptr);
}

TEST_F(ObjectSelectionTest, HitTestsOnAnEmptyPageFindNothing) {
    const Orvi::PointF p = View(10, 10);
    Orvi::String path, time;
    EXPECT_EQ(manager_.isSelectedVideo(p.x, p.y), nullptr);
    EXPECT_FALSE(manager_.isSelectedVoiceTag(p.x, p.y, &path, &time));
    EXPECT_EQ(manager_.isSelectedTextBox(p.x, p.y), nullptr);
    EXPECT_FALSE(manager_.isFindObject(p.x, p.y));
    EXPECT_FALSE(manager_.isMoreButtonDown(p.x, p.y));
    EXPECT_EQ(manager_.getObject(17), nullptr);
    // A manager without a note answers the same.
    ObjectManager unbound;
    EXPECT_FALSE(unbound.isFindObject(p.x, p.y));
    EXPECT_EQ(unbound.getObjectCount(), 0);
}

TEST_F(ObjectSelectionTest, MoreButtonOfOverflowingBoxes) {
    // Far too much text for the small boxes below, so those without a text of their own overflow.
    const std::string longText(400, 'w');
    struct Case {
        const char* what;
        // The button is a square of 40 units in the bottom-right corner. For the box 100,100 to
        // 400,160 it covers x from 360 to 400 and y from 120 to 160. The left and top edges are
        // outside it, so x = 360 misses and 380,150 hits. A box must be more than 40 units wide
        // and high to have a button at all.
        Orvi::RectF box;
        // Null stands for the long, overflowing text.
        const char* text;
        Orvi::PointF point;  // page units
        bool hit;
    } cases[] = {
        {"inside the square of an overflowing box",
         {100, 100, 400, 160},
         nullptr,
         {380, 150},
         true},
        {"on the square's left edge", {100, 100, 400, 160}, nullptr, {360, 150}, false},
        {"on the square's top edge", {100, 100, 400, 160}, nullptr, {380, 120}, false},
        {"left of the square", {100, 100, 400, 160}, nullptr, {300, 150}, false},
        {"a box 40 wide has no button", {100, 100, 140, 160}, nullptr, {130, 150}, false},
        {"a box 40 high has no button", {100, 100, 400, 140}, nullptr, {380, 130}, false},
        {"a box whose text fits", {100, 100, 400, 400}, "short", {380, 380}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page()->RemoveAllObject();
        AddText(c.box, c.text ? c.text : longText.c_str());
        const Orvi::PointF p = View(c.point.x, c.point.y);
        EXPECT_EQ(manager_.isMoreButtonDown(p.x, p.y), c.hit);
    }
}

TEST_F(ObjectSelectionTest, SelectTextFromHypertextOpensAnEditableSelection) {
    note_.setCanvasMode(4);
    Orvi::ObjectTextBox* box = AddText(Orvi::RectF{100, 100, 500, 300}, "find the needle here");
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 10, 10});
    // Absent text, an object that is no text box, an empty search text and a null object are all
    // refused, and none of them may leave a selection behind.
    EXPECT_FALSE(manager_.selectTextFromHypertext(box, Str("absent").get()));
    EXPECT_FALSE(manager_.selectTextFromHypertext(image, Str("needle").get()));
    EXPECT_FALSE(manager_.selectTextFromHypertext(box, Str("").get()));
    EXPECT_FALSE(manager_.selectTextFromHypertext(nullptr, Str("needle").get()));
    EXPECT_EQ(Page()->GetSelectedObjectCount(), 0);

    ASSERT_TRUE(manager_.selectTextFromHypertext(box, QStringLiteral("needle")));
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), box);
    // The cast gives null for any other kind of control, so this also checks that a text box
    // control was opened.
    auto* control = dynamic_cast<Orvi::OrviControlTextBox*>(manager_.getCurrentControl());
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsEditable());
    EXPECT_EQ(control->GetControlObject(), box);
}

TEST_F(ObjectSelectionTest, RemoveObjectAndTheSelection) {
    Orvi::ObjectBase* first = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 10, 10});
    Orvi::ObjectBase* second = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{20, 0, 30, 10});
    // A bystander that must survive: the count goes from 3 to 2 and then to 1.
    Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{40, 0, 50, 10});
    manager_.removeObject(first);
    EXPECT_EQ(manager_.getObjectCount(), 2);
    ASSERT_TRUE(Page()->SelectObject(second));
    manager_.removeSelectedObject();
    EXPECT_EQ(manager_.getObjectCount(), 1);
    // GetObjectIndex answers -1 for an object that is not on the page, which shows that the
    // selected object went and not the bystander.
    EXPECT_EQ(Page()->GetObjectIndex(second), -1);
}

// ---- Media

TEST_F(ObjectSelectionTest, PlayRequestsCarryOnlyCheckedPathsAndIds) {
    Players players;
    manager_.setOnPlayVideo(&players);
    manager_.setOnPlayYoutube(&players);
    const std::string local = data() + "/clip.mp4";
    std::ofstream(local) << "not really a video";
    const std::string fifo = data() + "/clip.fifo";
    // Opening a FIFO for reading waits until somebody writes to it, so a path check that simply
    // opened the file would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The path climbs out of the data directory, yet it is still expected to play: what counts is
    // the kind of file, not where it lies.
    const std::string outside = data() + "/../elsewhere.mp4";
    std::ofstream(outside) << "the user's own video";

    struct Case {
        const char* what;
        int type;
        const char* key;
        std::string value;
        // Puts the value into the run-time data and leaves the extra data without it, so the
        // lookup has to fall back from one to the other.
        bool runtimeOnly;
        bool plays;
    } cases[] = {
        {"a local video file", 12, "VideoPath", local, false, true},
        {"a video file outside the note", 13, "VideoPath", outside, false, true},
        {"a video path only in run-time data", 12, "VideoPath", local, true, true},
        {"a web address", 12, "VideoPath", "http://example.com/a.mp4", false, false},
        {"a file address", 12, "VideoPath", "file://" + local, false, false},
        {"a FIFO", 12, "VideoPath", fifo, false, false},
        {"a device", 12, "VideoPath", "/dev/zero", false, false},
        // A moved or deleted file goes on to the player's host, which names it to the user.
        {"a missing file", 12, "VideoPath", data() + "/gone.mp4", false, true},
        {"a web-video id", 14, "YoutubeID", "dQw4w9WgXcQ", false, true},
        {"a web-video id only in run-time data", 14, "YoutubeID", "a-b_C9", true, true},
        {"an id with a query", 14, "YoutubeID", "abc&autoplay=1", false, false},
        {"an id of 65 characters", 14, "YoutubeID", std::string(65, 'a'), false, false},
        {"an empty id", 14, "YoutubeID", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder lives through all the cases, so requests from the previous one are dropped
        // first.
        players.videos.clear();
        players.webVideos.clear();
        Orvi::ObjectBase* object = Add(Kind::TYPE_IMAGE, c.type, Orvi::RectF{100, 200, 400, 380});
        if (c.runtimeOnly)
            object->SetOorDataString(Str(c.key).get(), Str(c.value).get());
        else
            object->SetExtraDataString(Str(c.key).get(), Str(c.value).get());
        manager_.openMediaObject(object);
        // The object becomes the current one even when its path or id is refused.
        EXPECT_EQ(manager_.getFirstOfCurrentObject(), object);
        const auto& played = c.type == 14 ? players.webVideos : players.videos;
        const auto& other = c.type == 14 ? players.videos : players.webVideos;
        EXPECT_TRUE(other.empty());
        // Asserted, as the lines below read the first request.
        ASSERT_EQ(played.size(), c.plays ? 1u : 0u);
        if (!c.plays) continue;
        EXPECT_EQ(played[0].text, QString::fromStdString(c.value));
        // The object's rectangle in the view: one pixel per unit, the canvas wider than the
        // window, so not moved.
        EXPECT_EQ(played[0].x, 100);
        EXPECT_EQ(played[0].y, 200);
        // Width and height are passed, not the far corner: 400 - 100 = 300 and 380 - 200 = 180.
        EXPECT_EQ(played[0].w, 300);
        EXPECT_EQ(played[0].h, 180);
    }
}

TEST_F(ObjectSelectionTest, MediaTapShowsTheMatchingPanel) {
    Panels panels;
    manager_.setOnPanelListener(&panels);
    struct Case {
        int type;
        // The type list the panel is asked for. Type 13 shares the panel of type 12, type 14 has
        // its own, and the others open none.
        std::vector<int> panel;
    } cases[] = {{12, {12}}, {13, {12}}, {14, {14}}, {2, {}}, {0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        panels.calls.clear();
        Orvi::ObjectBase* object = Add(Kind::TYPE_IMAGE, c.type, Orvi::RectF{0, 0, 50, 50});
        manager_.openMediaObject(object);
        if (c.panel.empty()) {
            EXPECT_TRUE(panels.calls.empty());
            continue;
        }
        ASSERT_EQ(panels.calls.size(), 1u);
        EXPECT_EQ(panels.calls[0].types, c.panel);
        // A tap on media passes no rectangles and press type 0; the crop menu further down passes
        // one rectangle and press type 1.
        EXPECT_TRUE(panels.calls[0].rects.empty());
        EXPECT_EQ(panels.calls[0].pressType, 0);
    }
    manager_.openMediaObject(nullptr);
    // The recorder is a local and is gone before the fixture's manager, so the manager must not
    // keep its address.
    manager_.setOnPanelListener(nullptr);
}

TEST_F(ObjectSelectionTest, ObjectRectInTheViewIsCentredAsTheViewCentresTheCanvas) {
    // The half unit in the right edge makes the width 200.5, which shows whether a result was cut
    // to whole pixels.
    Orvi::ObjectBase* object = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{100, 200, 300.5f, 260});
    // Without a current object the rectangle comes back with a right edge of 0.
    EXPECT_EQ(manager_.getResizeObjectRectInCanvas().right, 0.0f);
    manager_.setCurrentObject(object);
    const Orvi::RectF wide = manager_.getResizeObjectRectInCanvas();
    EXPECT_FLOAT_EQ(wide.left, 100);
    EXPECT_FLOAT_EQ(wide.right, 300.5f);
    // Zoomed out until the canvas is narrower than the window: moved right by half the gap,
    // keeping a whole width.
    const float zoom = 0.25f;
    note_.setZoom(0, 0, zoom);
    note_.setPan(Orvi::PointF{0, 0});
    ASSERT_FLOAT_EQ(note_.getZoomRatio(), zoom);
    const float canvasWidth = note_.getWidth() * zoom;
    // The shift applies only to a canvas narrower than the window, so the test makes sure that
    // this is the case.
    ASSERT_LT(canvasWidth, note_.getWindowWidth());
    const Orvi::RectF narrow = manager_.getResizeObjectRectInCanvas();
    const float gap = (note_.getWindowWidth() - canvasWidth) / 2;
    EXPECT_FLOAT_EQ(narrow.left, 100 * zoom + gap);
    // 200.5 * 0.25 is 50.125, cut to 50. The left edge is 100 * 0.25 = 25 plus the gap.
    EXPECT_FLOAT_EQ(narrow.right - narrow.left, std::trunc(200.5f * zoom));
}

// ---- Crop

TEST_F(ObjectSelectionTest, CropModeKeepsTheStoredObjectThroughANullOne) {
    Panels panels;
    manager_.setOnPanelListener(&panels);
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 100, 100});
    EXPECT_FALSE(manager_.isCropMode());
    manager_.setCropObject(image);
    // Null is ignored and does not end the crop; completeCrop does that below.
    manager_.setCropObject(nullptr);
    EXPECT_TRUE(manager_.isCropMode());
    EXPECT_EQ(manager_.getCropObject(), image);

    const Orvi::RectF crop{10, 20, 30, 40};
    manager_.setCropRect(&crop);
    // A null rectangle leaves the stored one in place, in the same way as a null object.
    manager_.setCropRect(nullptr);
    ASSERT_NE(manager_.getCropRect(), nullptr);
    EXPECT_FLOAT_EQ(manager_.getCropRect()->bottom, 40);
    manager_.setCropStateFirst(true);
    EXPECT_TRUE(manager_.isCropStateFirst());

    manager_.showCropMenu();
    ASSERT_EQ(panels.calls.size(), 1u);
    // The menu is asked for as type 28 and receives the stored crop rectangle as its only
    // rectangle.
    EXPECT_EQ(panels.calls[0].types, std::vector<int>{28});
    ASSERT_EQ(panels.calls[0].rects.size(), 1u);
    EXPECT_FLOAT_EQ(panels.calls[0].rects[0].left, 10);
    EXPECT_EQ(panels.calls[0].pressType, 1);

    // Completing leaves crop mode and selects the object that was being cropped.
    manager_.completeCrop();
    EXPECT_FALSE(manager_.isCropMode());
    const Orvi::ObjectList* selected = Page()->GetSelectedObject();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->GetCount(), 1);
    EXPECT_EQ(selected->Get(0), image);
    manager_.setOnPanelListener(nullptr);
}

// ---- Paste

// Objects made for a paste, owned by the test until the page takes them.
struct Clipboard {
    Clipboard() { EXPECT_TRUE(list.Construct()); }
    // Deletes only what the page did not take. Deleting an accepted object would leave the page
    // with a dangling pointer, and skipping a refused one would leak it.
    ~Clipboard() {
        for (int i = 0; i < list.GetCount(); ++i)
            if (!onPage(list.Get(i))) delete list.Get(i);
    }
    Orvi::ObjectBase* Add(Kind kind, int type, Orvi::RectF rect) {
        Orvi::ObjectBase* object = Orvi::PageDoc::CreateObject(kind);
        EXPECT_NE(object, nullptr);
        if (type >= 0) setObjectType(object, type);
        object->SetRect(rect, true);
        list.Add(object);
        return object;
    }
    // Has to be set before a Clipboard with objects in it is destroyed, because calling an empty
    // std::function throws.
    std::function<bool(Orvi::ObjectBase*)> onPage;
    Orvi::ObjectList list;
};

TEST_F(ObjectSelectionTest, PastedObjectsKeepTheirDistanceCentredOnTheVisibleArea) {
    Clipboard clip;
    clip.onPage = [this](Orvi::ObjectBase* o) { return Page()->GetObjectIndex(o) >= 0; };
    Orvi::ObjectBase* a = clip.Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 100, 80});
    Orvi::ObjectBase* b = clip.Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{150, 0, 250, 80});
    const Orvi::Rect client{0, 0, 400, 300};
    // The pair spans 0 to 250 by 0 to 80, so its middle is 125,40. Moving that to 200,150 shifts
    // both by 75,110: the first lands at 75 to 175, the second at 225 to 325, and the gap of 50
    // stays.
    manager_.pasteObject(client, &clip.list);
    ASSERT_EQ(manager_.getObjectCount(), 2);
    const Orvi::RectF ra = a->GetRect(), rb = b->GetRect();
    EXPECT_FLOAT_EQ(rb.left - ra.right, 50);
    EXPECT_FLOAT_EQ(rb.top, ra.top);
    // The group's middle on the middle of the visible area (one unit per pixel, no pan).
    EXPECT_FLOAT_EQ((ra.left + rb.right) / 2, 200);
    EXPECT_FLOAT_EQ((ra.top + ra.bottom) / 2, 150);
    EXPECT_FLOAT_EQ(ra.right - ra.left, 100);
    const Orvi::List* rects = manager_.getPasteRectList();
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(rects->GetCount(), 2);
    // The paste list holds whole-number rectangles in the order of the pasted objects, with the
    // left edge cut to an int.
    EXPECT_EQ(static_cast<Orvi::Rect*>(rects->Get(1))->left, static_cast<int>(rb.left));
    // Pasted and selected.
    EXPECT_EQ(Page()->GetSelectedObjectCount(), 2);
}

TEST_F(ObjectSelectionTest, APastedShapeGetsItsEndsInsetByTheLineMargin) {
    Clipboard clip;
    clip.onPage = [this](Orvi::ObjectBase* o) { return Page()->GetObjectIndex(o) >= 0; };
    // The box is 400 by 300, the size of the visible area, so the paste moves it to 0,0. Its ends
    // lie 100 units inside the edges: 600,700 is near the bottom left and 800,600 near the top
    // right, as y grows downwards.
    Orvi::ObjectBase* line = clip.Add(Kind::TYPE_IMAGE, 7, Orvi::RectF{500, 500, 900, 800});
    // Drawn from the bottom-left to the top-right.
    line->SetOorDataInt(Str("startX").get(), 600);
    line->SetOorDataInt(Str("startY").get(), 700);
    line->SetOorDataInt(Str("endX").get(), 800);
    line->SetOorDataInt(Str("endY").get(), 600);
    manager_.pasteObject(Orvi::Rect{0, 0, 400, 300}, &clip.list);
    ASSERT_EQ(Page()->GetObjectIndex(line), 0);
    const Orvi::RectF r = line->GetRect();
    EXPECT_FLOAT_EQ(r.left, 200 - 200);
    EXPECT_FLOAT_EQ(r.top, 150 - 150);
    const auto extra = [&](const char* key) { return line->GetExtraDataInt(Str(key).get()); };
    const auto runtime = [&](const char* key) { return line->GetOorDataInt(Str(key).get()); };
    // The stored ends ignore the line's direction: the start is always the top-left corner moved
    // in by 100 and the end the bottom-right one, here 100,100 and 300,200.
    EXPECT_EQ(extra("startX"), static_cast<int>(r.left) + 100);
    EXPECT_EQ(extra("startY"), static_cast<int>(r.top) + 100);
    EXPECT_EQ(extra("endX"), static_cast<int>(r.right) - 100);
    EXPECT_EQ(extra("endY"), static_cast<int>(r.bottom) - 100);
    // The ends the renderer draws follow the paste, in the line's own direction.
    EXPECT_EQ(runtime("startX"), static_cast<int>(r.left) + 100);
    // This line rises, so the start takes its y from the bottom edge, 300 - 100 = 200, and the end
    // takes its y from the top, 0 + 100 = 100. Using the stored ends instead would flip the line
    // when it is drawn.
    EXPECT_EQ(runtime("startY"), static_cast<int>(r.bottom) - 100);
    EXPECT_EQ(runtime("endX"), static_cast<int>(r.right) - 100);
    EXPECT_EQ(runtime("endY"), static_cast<int>(r.top) + 100);
}

TEST_F(ObjectSelectionTest, UnusableRectanglesAreLeftOutOfAPaste) {
    const float big = 3e9f;
    // Pasting turns edges into ints, and in C++ converting a float that does not fit an int is
    // undefined. 3e9 is above the largest int of 2147483647. In the last case both edges fit, but
    // the side between them is 4e9 long.
    struct Case {
        const char* what;
        Orvi::RectF rect;
    } cases[] = {
        {"a NaN edge", {kNaN, 0, 10, 10}},
        {"an infinite edge", {0, 0, std::numeric_limits<float>::infinity(), 10}},
        {"an edge beyond the int range", {0, 0, 10, big}},
        {"a side beyond the int range", {-2e9f, 0, 2e9f, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Page()->RemoveAllObject();
        Clipboard clip;
        clip.onPage = [this](Orvi::ObjectBase* o) { return Page()->GetObjectIndex(o) >= 0; };
        // Centred alone, this one lands at (400 - 40) / 2 = 180. If the bad rectangle still
        // counted towards the group, the position would differ.
        Orvi::ObjectBase* good = clip.Add(Kind::TYPE_IMAGE, 2, Orvi::RectF{0, 0, 40, 40});
        Orvi::ObjectBase* bad = clip.Add(Kind::TYPE_IMAGE, 2, c.rect);
        manager_.pasteObject(Orvi::Rect{0, 0, 400, 300}, &clip.list);
        EXPECT_GE(Page()->GetObjectIndex(good), 0);
        EXPECT_EQ(Page()->GetObjectIndex(bad), -1);
        // The one object left is centred alone.
        EXPECT_FLOAT_EQ(good->GetRect().left, 180);
        ASSERT_NE(manager_.getPasteRectList(), nullptr);
        // The rectangle list leaves out the refused object too, so it matches what was really
        // pasted.
        EXPECT_EQ(manager_.getPasteRectList()->GetCount(), 1);
    }
    // A null list is accepted and does nothing.
    manager_.pasteObject(Orvi::Rect{0, 0, 400, 300}, nullptr);
}

TEST_F(ObjectSelectionTest, APasteOverThePageLimitAppendsOnlyTheAdmitted) {
    // With 49 text boxes on the page and a limit of 50, only one of the three pasted boxes still
    // fits.
    Fill(Kind::TYPE_TEXT_BOX, 17, 49);
    Clipboard clip;
    clip.onPage = [this](Orvi::ObjectBase* o) { return Page()->GetObjectIndex(o) >= 0; };
    for (int i = 0; i < 3; ++i)
        clip.Add(Kind::TYPE_TEXT_BOX, 17, Orvi::RectF{10.0f * i, 0, 10.0f * i + 5, 5});
    manager_.pasteObject(Orvi::Rect{0, 0, 400, 300}, &clip.list);
    EXPECT_EQ(Count(2), 50);
    // The limit is reported once for the whole paste, although two boxes were refused.
    EXPECT_EQ(events_.limits, std::vector<int>{50});
}

// ---- Round trip through the object clipboard

TEST_F(ObjectSelectionTest, BackupRestoreAndPasteKeepAMixedSelection) {
    auto* stroke = new Orvi::ObjectStroke;
    ASSERT_TRUE(stroke->Construct());
    for (int i = 0; i < 6; ++i) stroke->AddPoint({100.0f + 8 * i, 100.0f + 5 * i}, 1, i);
    ASSERT_TRUE(setObjectType(stroke, 26));
    ASSERT_TRUE(Page()->AppendObject(stroke));
    Orvi::ObjectTextBox* box = AddText(Orvi::RectF{200, 150, 420, 210}, "clipboard text");
    Orvi::ObjectBase* image = Add(Kind::TYPE_IMAGE, 3, Orvi::RectF{300, 400, 500, 520});
    image->SetExtraDataString(Str("FilePath").get(), Str("clip art").get());
    image->SetExtraDataInt(Str("BorderType").get(), 2);
    Orvi::ObjectBase* shape = Add(Kind::TYPE_IMAGE, 7, Orvi::RectF{120, 300, 520, 700});
    shape->SetExtraDataInt(Str("ShapeType").get(), 1);
    // The restored list comes back in this order, so the index tells the kind: 0 is the stroke, 1
    // the text box, 2 the image and 3 the shape. The casts and extra-data checks below depend on
    // it.
    const std::vector<Orvi::ObjectBase*> originals{stroke, box, image, shape};

    Orvi::ObjectList selection;
    ASSERT_TRUE(selection.Construct());
    for (Orvi::ObjectBase* o : originals) selection.Add(o);
    const std::string backup = data() + "/clipboard.kvx";
    Orvi::NoteDoc* doc = note_.getNoteDocHelper();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->BackupObjectList(&selection, Str(backup).get()));
    const Orvi::ObjectList* restored = doc->RestoreObjectList(Str(backup).get());
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(restored->GetCount(), 4);
    Orvi::ObjectList pasted;
    // pasteObject takes a list it may change, while the restored one is const, so the test passes
    // a list of its own built from it.
    ASSERT_TRUE(pasted.Construct(restored));

    manager_.pasteObject(Orvi::Rect{0, 0, 400, 300}, &pasted);
    // The four originals are still there, and the four pasted objects come on top of them at index
    // 4 and above.
    ASSERT_EQ(manager_.getObjectCount(), 8);
    // The group as a whole moves to the middle of the visible area, so positions are compared
    // relative to the stroke, the first of each set, and not directly.
    const Orvi::RectF firstBefore = originals[0]->GetRect(), firstAfter = pasted.Get(0)->GetRect();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Orvi::ObjectBase* before = originals[static_cast<size_t>(i)];
        Orvi::ObjectBase* after = pasted.Get(i);
        EXPECT_GE(Page()->GetObjectIndex(after), 4);
        EXPECT_EQ(after->GetType(), before->GetType());
        EXPECT_EQ(getObjectType(after), getObjectType(before));
        const Orvi::RectF b = before->GetRect(), a = after->GetRect();
        EXPECT_NEAR(a.right - a.left, b.right - b.left, 1.0f);
        EXPECT_NEAR(a.bottom - a.top, b.bottom - b.top, 1.0f);
        // Where each lies from the first, within the rounding of whole units.
        EXPECT_NEAR(a.left - firstAfter.left, b.left - firstBefore.left, 1.0f);
        EXPECT_NEAR(a.top - firstAfter.top, b.top - firstBefore.top, 1.0f);
    }
    const auto* pastedBox = static_cast<Orvi::ObjectTextBox*>(pasted.Get(1));
    ASSERT_NE(pastedBox->GetText(), nullptr);
    EXPECT_EQ(pastedBox->GetText()->CompareTo("clipboard text"), 0);
    ASSERT_NE(pasted.Get(2)->GetExtraDataString(Str("FilePath").get()), nullptr);
    EXPECT_EQ(pasted.Get(2)->GetExtraDataString(Str("FilePath").get())->CompareTo("clip art"), 0);
    EXPECT_EQ(pasted.Get(2)->GetExtraDataInt(Str("BorderType").get()), 2);
    EXPECT_EQ(pasted.Get(3)->GetExtraDataInt(Str("ShapeType").get()), 1);
    // The restored shape gets its ends on pasting, moved in by the same 100 units as a shape made
    // in memory; the test itself set no startX on the original.
    EXPECT_EQ(pasted.Get(3)->GetExtraDataInt(Str("startX").get()),
              static_cast<int>(pasted.Get(3)->GetRect().left) + 100);
    pasted.RemoveAll();
}

}  // namespace
