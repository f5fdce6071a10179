/*
 * Drives ObjectManager's insertion calls against a real page and checks what lands there, where it
 * lands and who owns it afterwards. Objects reach the page either directly through update(), which
 * tells by its result whether the page took them, or through the insert calls for pictures, maps,
 * shapes, videos and web videos, which build the object from a file or bitmap first. The fixture
 * records refusals in events_.limits and picture progress in progress_.percents, and the tests
 * compare both with the object counts. Cases in a loop share one page, so they either clear it or
 * measure against a count taken just before the call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "InsertionTestRig.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/List.h"
#include "orvi/Log.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

namespace {

using namespace insertion_test;
using ControlCore::ObjectManager;
using kavel_test::Str;

// Object filters for Count() and the page's GetObjectList(). They are separate from the
// Orvi::ObjectBase::TYPE_ values used to create objects and from the small integers given to
// setObjectType().
constexpr int kImages = 4, kTextBoxes = 2;

// Adds nothing to the shared rig; it exists so that these tests run under a suite name of their
// own.
class ObjectInsertionTest : public InsertionTest {};

// ---- Admission

TEST_F(ObjectInsertionTest, PageLimitsRefuseTheNextObjectWithItsLimit) {
    // One batch of objects put on the page before the object under test. Several batches can be
    // combined, which is how the cases show which kinds share a limit.
    struct Prefill {
        Orvi::ObjectBase::Type kind;
        int type;
        int count;
    };
    // The table pins three budgets: 50 text boxes, 100 images and containers together, and 30
    // containers of type 23. The last has its own count: 30 of them plus 99 images make 129
    // objects, yet another image is admitted, and a type 23 container still fits after 100 images.
    // 99 images and a type 6 container, however, already use up the 100.
    struct Case {
        const char* what;
        std::vector<Prefill> fill;
        Orvi::ObjectBase::Type kind;
        // A negative value skips setObjectType(), as the stroke case does; the object then keeps
        // whatever type it was created with.
        int type;
        int expectedLimit;  // 0: admitted
    } cases[] = {
        {"the 51st text box",
         {{Orvi::ObjectBase::TYPE_TEXT_BOX, 17, 50}},
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         17,
         50},
        {"the 50th text box",
         {{Orvi::ObjectBase::TYPE_TEXT_BOX, 17, 49}},
         Orvi::ObjectBase::TYPE_TEXT_BOX,
         17,
         0},
        {"the 101st image",
         {{Orvi::ObjectBase::TYPE_IMAGE, 1, 100}},
         Orvi::ObjectBase::TYPE_IMAGE,
         1,
         100},
        {"an image after 99 images and a container",
         {{Orvi::ObjectBase::TYPE_IMAGE, 1, 99}, {Orvi::ObjectBase::TYPE_CONTAINER, 6, 1}},
         Orvi::ObjectBase::TYPE_IMAGE,
         1,
         100},
        {"a container after 100 images",
         {{Orvi::ObjectBase::TYPE_IMAGE, 1, 100}},
         Orvi::ObjectBase::TYPE_CONTAINER,
         6,
         100},
        {"the 31st voice tag",
         {{Orvi::ObjectBase::TYPE_CONTAINER, 23, 30}},
         Orvi::ObjectBase::TYPE_CONTAINER,
         23,
         30},
        {"an image after 30 voice tags and 99 images",
         {{Orvi::ObjectBase::TYPE_CONTAINER, 23, 30}, {Orvi::ObjectBase::TYPE_IMAGE, 1, 99}},
         Orvi::ObjectBase::TYPE_IMAGE,
         1,
         0},
        {"a voice tag after 100 images",
         {{Orvi::ObjectBase::TYPE_IMAGE, 1, 100}},
         Orvi::ObjectBase::TYPE_CONTAINER,
         23,
         0},
        {"a stroke on a full page",
         {{Orvi::ObjectBase::TYPE_IMAGE, 1, 100}, {Orvi::ObjectBase::TYPE_TEXT_BOX, 17, 50}},
         Orvi::ObjectBase::TYPE_STROKE,
         -1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page and the recorded limits outlive a case, so both are reset here. Otherwise the
        // objects of one case would count against the limit of the next.
        ASSERT_TRUE(Page()->RemoveAllObject());
        events_.limits.clear();
        for (const auto& f : c.fill) Fill(f.kind, f.type, f.count);
        // Taken after the filling, so that the difference checked below comes from the one object
        // under test.
        const int before = Page()->GetObjectCount(true);
        std::unique_ptr<Orvi::ObjectBase> object(Orvi::PageDoc::CreateObject(c.kind));
        if (c.type >= 0) setObjectType(object.get(), c.type);
        object->SetRect(Orvi::RectF{100, 100, 200, 200}, true);
        // The result decides ownership. On true the page holds the object and the unique_ptr must
        // let go of it, or it would be deleted twice; on false it still belongs to the caller and
        // the unique_ptr deletes it at the end of the case.
        const bool admitted = manager_.update(object.get(), true);
        EXPECT_EQ(admitted, c.expectedLimit == 0);
        if (admitted) {
            object.release();
            EXPECT_TRUE(events_.limits.empty());
            EXPECT_EQ(Page()->GetObjectCount(true), before + 1);
        } else {
            // A refusal reports its limit exactly once and leaves the page's count as it was.
            // Comparing the whole vector catches a second report as well as a wrong number.
            EXPECT_EQ(events_.limits, std::vector<int>{c.expectedLimit});
            EXPECT_EQ(Page()->GetObjectCount(true), before);
        }
    }
}

// Outside a multi-insertion the select argument does not matter for an image: the first case
// passes false and the image is selected all the same. During a multi-insertion the argument
// decides. A container of type 23 stays unselected even when selection is asked for.
TEST_F(ObjectInsertionTest, AdmittedObjectsAreSelectedUnlessAMultiInsertionAsksNot) {
    struct Case {
        bool multiInsert, select;
        int type;
        bool selected;
    } cases[] = {{false, false, 1, true},
                 {true, false, 1, false},
                 {true, true, 1, true},
                 {false, true, 23, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiInsert << c.select << c.type);
        // Drops the selection left by the previous case. The cast is needed because a bare nullptr
        // does not say which pointer type, and so which overload of SelectObject(), is meant.
        Page()->SelectObject(static_cast<const Orvi::ObjectList*>(nullptr));
        manager_.setMultiInsertStatus(c.multiInsert);
        std::unique_ptr<Orvi::ObjectBase> object(Orvi::PageDoc::CreateObject(
            c.type == 23 ? Orvi::ObjectBase::TYPE_CONTAINER : Orvi::ObjectBase::TYPE_IMAGE));
        setObjectType(object.get(), c.type);
        object->SetRect(Orvi::RectF{10, 10, 90, 90}, true);
        ASSERT_TRUE(manager_.update(object.get(), c.select));
        Orvi::ObjectBase* placed = object.release();
        const Orvi::ObjectList* selected = Page()->GetSelectedObject();
        // The new object has to be the whole selection. Being one of several selected objects
        // would not count, so a selection that piles up over the cases fails too.
        const bool isSelected = selected && selected->GetCount() == 1 && selected->Get(0) == placed;
        EXPECT_EQ(isSelected, c.selected);
    }
    manager_.setMultiInsertStatus(false);
}

// A list whose lowest object ends more than 1920 units below the pan position pans there.
TEST_F(ObjectInsertionTest, APasteEndingFarBelowPansInsteadOfSelecting) {
    // The pan is set and then read back, and the positions below are built on the value read, so
    // the test holds even if the helper adjusts what it was given.
    note_.getCanvasHelper()->setPan(Orvi::PointF{0, 0});
    const float panY = note_.getCanvasHelper()->getPan().y;
    Orvi::ObjectList list;
    ASSERT_TRUE(list.Construct());
    std::unique_ptr<Orvi::ObjectBase> near(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    std::unique_ptr<Orvi::ObjectBase> far(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
    near->SetRect(Orvi::RectF{0, 0, 50, 50}, true);
    // Ends 2100 units below the pan position, past the 1920 threshold, while the near object alone
    // would be within reach. The lowest end in the list is what counts.
    far->SetRect(Orvi::RectF{0, panY + 2000, 50, panY + 2100}, true);
    ASSERT_TRUE(list.Add(near.get()));
    ASSERT_TRUE(list.Add(far.get()));
    EXPECT_TRUE(manager_.update(&list, true));
    // update() returned true for the list, so the page holds both objects and the local owners
    // must give them up before they go out of scope.
    near.release();
    far.release();
    const Orvi::PointF pan = note_.getCanvasHelper()->getPan();
    // The lowest end is brought to 70 percent of the 1920 unit view: with a pan of 0 that is 2100
    // - 1344 = 756.
    EXPECT_FLOAT_EQ(pan.y, panY + 2100 - 0.7f * 1920) << "the view pans";
    const Orvi::ObjectList* selected = Page()->GetSelectedObject();
    EXPECT_TRUE(!selected || selected->GetCount() == 0);

    // A list that ends within reach is selected whole; the refused stay the caller's.
    ASSERT_TRUE(Page()->RemoveAllObject());
    // Leaves room for exactly one more image. Of the three in the next list the first makes 100
    // and the second meets the limit, so update() returns false although part of the list was
    // placed.
    Fill(Orvi::ObjectBase::TYPE_IMAGE, 1, 99);
    Orvi::ObjectList second;
    ASSERT_TRUE(second.Construct());
    std::vector<std::unique_ptr<Orvi::ObjectBase>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.emplace_back(Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
        objects.back()->SetRect(Orvi::RectF{0, 0, 20, 20}, true);
        ASSERT_TRUE(second.Add(objects.back().get()));
    }
    EXPECT_FALSE(manager_.update(&second, true));
    // One report for the whole list, even though two objects stay off the page.
    EXPECT_EQ(events_.limits, std::vector<int>{100});
    EXPECT_EQ(Count(kImages), 100);
    objects[0].release();  // the page took the first; the other two stay ours
}

// ---- Pictures

TEST_F(ObjectInsertionTest, ThreePicturesCascadeWithTheirProgress) {
    const std::string a = Picture("a.png"), b = Picture("b.png"), c = Picture("c.png");
    manager_.insertImage(QStringList{QString::fromStdString(a), QString::fromStdString(b),
                                     QString::fromStdString(c)},
                         kClient, 1);
    // Progress is the share of entries done, cut to a whole number: 1 of 3 gives 33, 2 of 3 gives
    // 66 and the last gives 100.
    EXPECT_EQ(progress_.percents, (std::vector<int>{33, 66, 100}));
    const std::vector<Orvi::ObjectBase*> images = Images();
    ASSERT_EQ(images.size(), 3u);
    // The cascade step is fixed in screen pixels, 33 across and 44 down, whereas object rectangles
    // are in page units. Multiplying a distance by the zoom brings it back to pixels, so the third
    // picture is expected at 66 and 88 from the first.
    const float zoom = ObjectUtil::getCanvasGeometry(&note_).zoom;
    const Orvi::RectF first = images[0]->GetRect();
    for (int i = 0; i < 3; ++i) {
        const Orvi::RectF r = images[static_cast<size_t>(i)]->GetRect();
        EXPECT_NEAR((r.left - first.left) * zoom, 33.0f * i, 0.01f) << i;
        EXPECT_NEAR((r.top - first.top) * zoom, 44.0f * i, 0.01f) << i;
        EXPECT_EQ(getObjectType(images[static_cast<size_t>(i)]), 1);
        EXPECT_EQ(images[static_cast<size_t>(i)]->GetExtraDataInt(
                      ObjectConfigSpec::string(ObjectConfigSpec::BORDER_TYPE)),
                  0);
        EXPECT_TRUE(images[static_cast<size_t>(i)]->IsOutOfCanvasEnabled());
    }
    // The first sits at the centred position of the area.
    const Orvi::Rect area = manager_.getNoteClientRect(kClient);
    // Repeats the placement by hand: the centring uses the size of the resized bitmap, not that of
    // the file, and the result is then converted to page coordinates. The bitmap has to go back
    // through releaseResizedImageFromFilePath() once its size has been used.
    Orvi::Bitmap* bitmap = ObjectUtil::getResizedImageFromFilePath(Str(a).get());
    const Orvi::RectF centred = ObjectUtil::convertAbsolute(
        ObjectUtil::getDefaultCenterRect(area.right, area.bottom, bitmap), &note_);
    ObjectUtil::releaseResizedImageFromFilePath(bitmap);
    EXPECT_NEAR(first.left, centred.left, 0.01f);
    EXPECT_NEAR(first.top, centred.top, 0.01f);
    EXPECT_EQ(kavel_test::Utf8(images[2]->GetExtraDataString(
                  ObjectConfigSpec::string(ObjectConfigSpec::FILE_PATH))),
              c);
}

// A failed entry still uses up its place in the list. The third file keeps the offset of index 2,
// 66 and 88 pixels, which leaves a gap where the second would have been, and progress goes from 33
// straight to 100 because the failure reports nothing.
TEST_F(ObjectInsertionTest, AnUnreadableSecondFileKeepsTheCascadeGoing) {
    const std::string a = Picture("a.png"), c = Picture("c.png");
    const std::string bad = data() + "/missing.png";
    manager_.insertImage(QStringList{QString::fromStdString(a), QString::fromStdString(bad),
                                     QString::fromStdString(c)},
                         kClient, 1);
    EXPECT_EQ(progress_.percents, (std::vector<int>{33, 100}));
    const std::vector<Orvi::ObjectBase*> images = Images();
    ASSERT_EQ(images.size(), 2u);
    const float zoom = ObjectUtil::getCanvasGeometry(&note_).zoom;
    EXPECT_NEAR((images[1]->GetRect().left - images[0]->GetRect().left) * zoom, 66.0f, 0.01f);
    EXPECT_NEAR((images[1]->GetRect().top - images[0]->GetRect().top) * zoom, 88.0f, 0.01f);
}

// Files that do not decode make no object, and the rest of the list still lands.
TEST_F(ObjectInsertionTest, BadFilesInAListOfTwenty) {
    std::vector<std::string> bad;
    bad.push_back(Picture("cut.png", 64, 64));
    Truncate(bad.back(), 60);
    bad.push_back(Picture("cut.jpg", 64, 64));
    Truncate(bad.back(), 100);
    // One pixel wide and 100000 high: an intact file that is turned down for its dimensions.
    bad.push_back(Picture("tall.png", 1, 100000));
    bad.push_back(data() + "/folder.png");
    ASSERT_EQ(mkdir(bad.back().c_str(), 0700), 0);
    bad.push_back(data() + "/fifo.png");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. Code
    // that opened the path without checking its kind would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(bad.back().c_str(), 0600), 0);
    bad.push_back(data() + "/empty.png");
    std::ofstream(bad.back()).close();
    QStringList paths;
    int good = 0;
    for (int i = 0; i < 20; ++i) {
        // Spreads the six bad files over positions 1, 4, 7, 10, 13 and 16. Position 19 also
        // matches i % 3 == 1, but 19 / 3 is 6, past the end of bad, so it gets a good file. That
        // makes 14 good files and a good last entry, which the final check for 100 percent depends
        // on.
        if (i % 3 == 1 && i / 3 < static_cast<int>(bad.size())) {
            paths << QString::fromStdString(bad[static_cast<size_t>(i / 3)]);
        } else {
            paths << QString::fromStdString(Picture("good" + std::to_string(i) + ".png"));
            ++good;
        }
    }
    manager_.insertImage(paths, kClient, 1);
    EXPECT_EQ(Count(kImages), good);
    // One progress report per placed picture; the six failures add none.
    EXPECT_EQ(static_cast<int>(progress_.percents.size()), good);
    EXPECT_EQ(progress_.percents.back(), 100);
}

// The stop set after the first picture: the failed second entry and the third are not reached.
TEST_F(ObjectInsertionTest, AStopIsSeenBeforeTheNextEntry) {
    const std::string a = Picture("a.png"), c = Picture("c.png");
    // Runs from inside insertImage(), when the first picture reports its progress, so the flag is
    // set while the loop is still under way.
    progress_.then = [&](int) { manager_.setMultiInsertForceStop(true); };
    manager_.insertImage(
        QStringList{QString::fromStdString(a), QString::fromStdString(data() + "/none.png"),
                    QString::fromStdString(c)},
        kClient, 1);
    EXPECT_EQ(Count(kImages), 1);
    EXPECT_EQ(progress_.percents, std::vector<int>{33});
}

// The log line of a failed entry is where a stop can land in the middle of that entry.
ObjectManager* g_stopOnFailure = nullptr;
// Both globals are null outside the test that uses them, and the sink checks each before use.
std::vector<std::string>* g_lines = nullptr;
// The log sink gets nothing but the log call's own arguments, so it reaches the manager and the
// line buffer through the globals. It sets the stop flag while the failing entry is still being
// handled, a moment the progress callback cannot reach because failures report no progress.
void StopOnDecodingFailure(const char*, int, const char* text) {
    const std::string line(text);
    if (g_lines) g_lines->push_back(line);
    if (g_stopOnFailure && line.find("[DecodingFail]") != std::string::npos)
        g_stopOnFailure->setMultiInsertForceStop(true);
}

// Unlike the previous test, the missing file is reached here and its failure raises the stop. The
// outcome looks the same, one image and a single 33, but now it is the third entry that must be
// held back.
TEST_F(ObjectInsertionTest, AStopDuringAFailedEntryIsSeenBeforeTheNext) {
    const std::string a = Picture("a.png"), c = Picture("c.png");
    std::vector<std::string> lines;
    g_stopOnFailure = &manager_;
    g_lines = &lines;
    const Orvi::Log::Sink previous = Orvi::Log::SetSink(&StopOnDecodingFailure);
    manager_.insertImage(
        QStringList{QString::fromStdString(a), QString::fromStdString(data() + "/none.png"),
                    QString::fromStdString(c)},
        kClient, 1);
    // The old sink goes back before the globals are cleared and before lines goes out of scope, so
    // later log output cannot reach a dead vector or this test's manager.
    Orvi::Log::SetSink(previous);
    g_stopOnFailure = nullptr;
    g_lines = nullptr;
    EXPECT_EQ(Count(kImages), 1);
    EXPECT_EQ(progress_.percents, std::vector<int>{33});
    // The stop is logged once, so the loop ends at the first entry that sees the flag instead of
    // logging it again for those that follow.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.find("[MultiInsertForceStop]") != std::string::npos;
                            }),
              1);
}

// Two ways for a readable picture to come to nothing: the page is full, which is reported as a
// limit, or the client rectangle has no area. After the refusal getFirstOfCurrentObject() must be
// null and not point to the rejected image.
TEST_F(ObjectInsertionTest, PicturesOnAFullPageAndEmptyAreasMakeNothing) {
    const std::string a = Picture("a.png");
    Fill(Orvi::ObjectBase::TYPE_IMAGE, 1, 100);
    manager_.insertImage(QString::fromStdString(a), kClient, 1);
    EXPECT_EQ(Count(kImages), 100);
    EXPECT_EQ(events_.limits, std::vector<int>{100});
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), nullptr);
    ASSERT_TRUE(Page()->RemoveAllObject());

    // Rectangles with zero, reversed or negative extent place nothing. The huge ones still place a
    // picture, and their size is chosen to expose integer overflow: 2000000000 - (-2000000000)
    // does not fit in 32 bits.
    struct Case {
        Orvi::Rect client;
        bool places;
    } cases[] = {{{0, 0, 0, 0}, false},
                 {{100, 100, 0, 0}, false},
                 {{0, 0, -5, 300}, false},
                 {{0, 0, 1000000000, 1000000000}, true},
                 {{-2000000000, -2000000000, 2000000000, 2000000000}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.right << "x" << c.client.bottom);
        const int before = Count(kImages);
        manager_.insertImage(QString::fromStdString(a), c.client, 1);
        const Orvi::Rect area = manager_.getNoteClientRect(c.client);
        // Whatever rectangle goes in, the area that comes out has no negative right or bottom,
        // even for the client whose right is -5.
        EXPECT_GE(area.right, 0);
        EXPECT_GE(area.bottom, 0);
        EXPECT_EQ(Count(kImages), before + (c.places ? 1 : 0));
        if (c.places) {
            const Orvi::RectF r = Images().back()->GetRect();
            EXPECT_TRUE(std::isfinite(r.left) && std::isfinite(r.bottom));
            // A client far wider than the note must not push the picture past the note's width;
            // the extra 1 allows for rounding.
            EXPECT_LE(r.right, static_cast<float>(manager_.getNoteWidth()) + 1);
        }
    }
}

// ---- Maps

TEST_F(ObjectInsertionTest, AMapCaptureGetsItsCaptionBelow) {
    // One call makes two objects. The image keeps the location text and the given type 5, while
    // the address becomes a text box of type 17 that starts exactly at the image's bottom left
    // corner. The current object is the image, although the caption is made as well.
    const std::string a = Picture("map.png", 80, 60);
    manager_.insertMapImage(QString::fromStdString(a), QStringLiteral("37.5,127.0"), kClient, 5,
                            QStringLiteral("1 Main Street"));
    ASSERT_EQ(Count(kImages), 1);
    ASSERT_EQ(Count(kTextBoxes), 1);
    Orvi::ObjectBase* image = Images()[0];
    Orvi::ObjectBase* caption = Page()->GetObjectList(kTextBoxes)->Get(0);
    EXPECT_EQ(kavel_test::Utf8(
                  image->GetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::GEO))),
              "37.5,127.0");
    EXPECT_EQ(getObjectType(image), 5);
    EXPECT_EQ(getObjectType(caption), 17);
    EXPECT_EQ(caption->GetRect().top, image->GetRect().bottom);
    EXPECT_EQ(caption->GetRect().left, image->GetRect().left);
    EXPECT_GT(caption->GetRect().bottom, caption->GetRect().top);
    EXPECT_EQ(manager_.getFirstOfCurrentObject(), image);
}

// The caption depends on its image: text boxes have a limit of their own with room to spare here,
// yet none is made once the image is refused. The single 100 shows that the refusal is reported
// once.
TEST_F(ObjectInsertionTest, AMapCaptureOnAFullPageLeavesNothing) {
    const std::string a = Picture("map.png", 80, 60);
    Fill(Orvi::ObjectBase::TYPE_IMAGE, 1, 100);
    manager_.insertMapImage(QString::fromStdString(a), QStringLiteral("g"), kClient, 5,
                            QStringLiteral("address"));
    EXPECT_EQ(Count(kImages), 100);
    EXPECT_EQ(Count(kTextBoxes), 0);
    EXPECT_EQ(events_.limits, std::vector<int>{100});
}

// Near the page bottom the caption keeps its top and gets no room below the margin, never less.
TEST_F(ObjectInsertionTest, ACaptionNearThePageBottomGetsAMaximumOfAtLeastZero) {
    const float pageHeight = static_cast<float>(Page()->GetHeight());
    // The expected maximum is the page height less a margin of 100 less the box's top, held at
    // zero. A top 400 above the page bottom leaves 300; 50 above it would give -50 and 10 below it
    // -110, and both become 0.
    struct Case {
        float top;
        float maxHeight;
    } cases[] = {{pageHeight - 400, 300}, {pageHeight - 50, 0}, {pageHeight + 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Orvi::ObjectTextBox box;
        ASSERT_TRUE(box.Construct());
        ASSERT_TRUE(box.SetText(Str("caption").get()));
        // The box starts with no height. fitCaptionHeight() has to find one from the text while
        // leaving the top alone, and takes the width limit from the box itself: 300 - 10 = 290.
        ASSERT_TRUE(box.SetRect(Orvi::RectF{10, c.top, 300, c.top}, true));
        // Font and paragraph settings go in first because the measured height depends on them.
        manager_.applyTextSetting(&box);
        const float height = manager_.fitCaptionHeight(&box);
        EXPECT_GE(height, 0);
        EXPECT_EQ(box.GetRect().top, c.top);
        EXPECT_NEAR(box.GetMaxHeight(), c.maxHeight, 0.01f);
        EXPECT_NEAR(box.GetMaxWidth(), 290, 0.01f);
    }
    // An empty box is measured as one line.
    Orvi::ObjectTextBox empty;
    ASSERT_TRUE(empty.Construct());
    ASSERT_TRUE(empty.SetRect(Orvi::RectF{10, 100, 300, 100}, true));
    manager_.applyTextSetting(&empty);
    EXPECT_GT(manager_.fitCaptionHeight(&empty), 0);
}

// ---- Text setting

TEST_F(ObjectInsertionTest, TheTextSettingFillsOnlyWhatABoxLacks) {
    // A box without spans or paragraphs receives both. The text holds a carriage return and a line
    // feed, which count as two separate breaks, and the three paragraph records share the range 0
    // to 3.
    Orvi::ObjectTextBox box;
    ASSERT_TRUE(box.Construct());
    ASSERT_TRUE(box.SetText(Str(std::string("a\r\nb")).get()));
    manager_.applyTextSetting(&box);
    ASSERT_NE(box.GetSpans(), nullptr);
    EXPECT_GE(box.GetSpans()->GetCount(), 8);
    const Orvi::List* paragraphs = box.GetParagraphs();
    ASSERT_NE(paragraphs, nullptr);
    ASSERT_EQ(paragraphs->GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto* p =
            static_cast<const Orvi::ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        EXPECT_EQ(p->start, 0);
        EXPECT_EQ(p->end, 3) << "two break characters";
    }
    // A box with spans keeps them.
    Orvi::ObjectTextBox styled;
    ASSERT_TRUE(styled.Construct());
    ASSERT_TRUE(styled.SetText(Str("abc").get()));
    // Setting a font size gives the box spans before the text setting is applied. The count is
    // asserted to be above zero, since without spans the box would simply be filled and the
    // comparison below would prove nothing.
    ASSERT_TRUE(styled.SetFontSize(33));
    const int spans = styled.GetSpans() ? styled.GetSpans()->GetCount() : 0;
    ASSERT_GT(spans, 0);
    manager_.applyTextSetting(&styled);
    EXPECT_EQ(styled.GetSpans()->GetCount(), spans);
    EXPECT_FLOAT_EQ(styled.GetFontSize(), 33);
}

// ---- Shapes

TEST_F(ObjectInsertionTest, AShapeIsCentredWhateverTheClientRectangle) {
    // Empty, reversed, huge and ordinary client rectangles must all give the same result, because
    // a shape is placed from the note's own size as a 400 by 400 square in the middle.
    const Orvi::Rect clients[] = {
        {0, 0, 0, 0}, {50, 50, -50, -50}, {0, 0, 1000000000, 1000000000}, {0, 0, 400, 300}};
    const float width = static_cast<float>(manager_.getNoteWidth());
    const float height = static_cast<float>(manager_.getNoteHeight());
    for (const Orvi::Rect& client : clients) {
        // Clears the previous shape so that the count is 1 again and Images()[0] is the one just
        // made.
        ASSERT_TRUE(Page()->RemoveAllObject());
        manager_.insertShapeImage(
            QStringLiteral("preload/shape/panel_shape_icon_01_01_normal.html"), 1, client, 7);
        ASSERT_EQ(Count(kImages), 1);
        Orvi::ObjectBase* shape = Images()[0];
        const Orvi::RectF r = shape->GetRect();
        EXPECT_FLOAT_EQ(r.left, (width - 400) / 2);
        EXPECT_FLOAT_EQ(r.top, (height - 400) / 2);
        EXPECT_FLOAT_EQ(r.right - r.left, 400);
        EXPECT_FLOAT_EQ(r.bottom - r.top, 400);
        EXPECT_EQ(shape->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::SHAPE_TYPE)),
                  2);
        EXPECT_EQ(shape->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::KEEP_RATIO)),
                  1);
        // Stored values follow from the placement and are cut to whole numbers. With a note 1440
        // wide, left would be 520, startX 620, and strokeWeight 1000 * (1440 / 360) = 4000.
        EXPECT_EQ(shape->GetOorDataInt(Str("startX").get()), static_cast<int>(r.left + 100));
        EXPECT_EQ(shape->GetOorDataInt(Str("strokeWeight").get()),
                  static_cast<int>(1000 * (width / 360)));
        EXPECT_EQ(kavel_test::Utf8(shape->GetOorDataString(Str("strokeColor").get())), "#FF000000");
    }
}

TEST_F(ObjectInsertionTest, ANewShapeDrawsAsItsStoredColoursSay) {
    // A closed shape: a square over the whole frame.
    const std::string folder = ObjectUtil::getShapeFolder();
    std::filesystem::create_directories(folder);
    // In this path an omitted number is zero and r is a relative line. It runs from (0,0) to
    // (0,21600), on by (21600,0) to (21600,21600), up to (21600,0), and x closes it, which covers
    // the full coordsize.
    std::ofstream(folder + "/panel_shape_icon_02_02_normal.html", std::ios::binary)
        << "<v:shape coordsize=\"21600,21600\" path=\"m,l,21600r21600,l21600,xe\"></v:shape>";
    manager_.insertShapeImage(QStringLiteral("preload/shape/panel_shape_icon_02_02_normal.html"), 1,
                              kClient, 7);
    ASSERT_EQ(Count(kImages), 1);
    Orvi::ObjectBase* shape = Images()[0];
    EXPECT_EQ(kavel_test::Utf8(shape->GetOorDataString(Str("strokeColor").get())), "#FF000000");
    EXPECT_EQ(kavel_test::Utf8(shape->GetOorDataString(Str("fillColor").get())), "#00000000");
    auto* image = static_cast<Orvi::ObjectImage*>(shape);
    const Orvi::Bitmap* b = image->GetImage();
    ASSERT_NE(b, nullptr);
    const int w = b->GetWidth(), h = b->GetHeight();
    // The interior samples sit at thirds of the bitmap, so it must be large enough for them to
    // stay well away from the outline.
    ASSERT_GT(w, 20);
    ASSERT_GT(h, 20);
    // Rows are found through GetRowBytes() because a row may be longer than width * 4. The bytes
    // are copied with memcpy, since the buffer is a byte array and need not be read as uint32_t
    // directly. Alpha is the top byte of the result.
    const auto pixel = [&](int x, int y) {
        uint32_t value = 0;
        std::memcpy(&value, b->GetBuffer() + static_cast<size_t>(y) * b->GetRowBytes() + x * 4, 4);
        return value;
    };
    // No fill: the inside is clear.
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {w / 3, h / 3}, {2 * w / 3, 2 * h / 3}})
        EXPECT_EQ(pixel(x, y) >> 24, 0u) << x << ", " << y;
    // The outline: the most opaque pixel of the middle row's left half is opaque black.
    uint32_t edge = 0;
    // Looks for the strongest pixel instead of a fixed column, so neither the outline's exact
    // position nor its soft edges matter. One fully opaque pixel has to exist, and its colour must
    // be the black of strokeColor.
    for (int x = 0; x < w / 2; ++x)
        if ((pixel(x, h / 2) >> 24) > (edge >> 24)) edge = pixel(x, h / 2);
    EXPECT_EQ(edge >> 24, 0xFFu);
    EXPECT_EQ(edge & 0x00FFFFFFu, 0u);
    // Pairs with GetImage() above; b must not be used after this.
    image->ReleaseImage();
}

// ---- Video and web video

TEST_F(ObjectInsertionTest, VideosNeedALocalFileAndWebVideosAPlainId) {
    const std::string file = data() + "/clip.mp4";
    // The content is plain text, and the insertion still has to succeed: what is tested is that
    // the path names a regular local file, while the picture comes from the thumbnail.
    std::ofstream(file) << "not really a video";
    const std::string fifo = data() + "/clip.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An opaque black 16 by 9 image at four bytes a pixel, hence the row length of 64 passed
    // below. The same bitmap serves the calls that follow and is destroyed at the end of the test,
    // so the insert calls must leave it with the caller.
    std::vector<uint32_t> pixels(16 * 9, 0xFF000000u);
    Orvi::Bitmap* thumbnail =
        Orvi::BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 9,
                                          64, Orvi::Bitmap::FORMAT_ARGB32, false);
    ASSERT_NE(thumbnail, nullptr);
    struct VideoCase {
        std::string path;
        bool inserted;
    } videos[] = {
        {file, true},  {"file://" + file, false}, {"http://host/v.mp4", false}, {data(), false},
        {fifo, false}, {"/dev/null", false},      {data() + "/no", false},      {"", false}};
    for (const VideoCase& c : videos) {
        SCOPED_TRACE(c.path);
        const int before = Count(kImages);
        manager_.insertVideo(QString::fromStdString(c.path), thumbnail, kClient, 12);
        EXPECT_EQ(Count(kImages), before + (c.inserted ? 1 : 0));
    }
    // The first case was the one that inserted something, so the last image on the page is that
    // video.
    Orvi::ObjectBase* video = Images().back();
    EXPECT_EQ(video->GetResizeOption(), Orvi::ObjectBase::RESIZE_OPTION_KEEP_RATIO);
    EXPECT_FALSE(video->IsRotatable());
    EXPECT_FALSE(video->IsOutOfCanvasEnabled());
    EXPECT_EQ(kavel_test::Utf8(video->GetExtraDataString(
                  ObjectConfigSpec::string(ObjectConfigSpec::VIDEO_PATH))),
              file);
    // A valid file without a thumbnail must be handled without touching the null pointer.
    manager_.insertVideo(QString::fromStdString(file), nullptr, kClient, 12);

    const std::string thumb = Picture("thumb.png", 32, 18);
    // Ids may be up to 64 characters long, so 64 passes and 65 does not. Spaces, slashes, dots in
    // a path and query characters are refused along with the empty id.
    struct IdCase {
        std::string id;
        bool inserted;
    } ids[] = {{"dQw4w9WgXcQ", true},
               {std::string(64, 'a'), true},
               {std::string(65, 'a'), false},
               {"", false},
               {"a b", false},
               {"../x", false},
               {"id?autoplay=1", false}};
    for (const IdCase& c : ids) {
        SCOPED_TRACE(c.id);
        const int before = Count(kImages);
        manager_.insertYoutube(QString::fromStdString(c.id), QString::fromStdString(thumb),
                               thumbnail, kClient, 14);
        EXPECT_EQ(Count(kImages), before + (c.inserted ? 1 : 0));
    }
    // The ids after the 64 character one were refused, so the last image carries that id.
    Orvi::ObjectBase* web = Images().back();
    EXPECT_EQ(kavel_test::Utf8(
                  web->GetOorDataString(ObjectConfigSpec::string(ObjectConfigSpec::YOUTUBE_ID))),
              std::string(64, 'a'));
    EXPECT_EQ(web->GetOorDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TYPE)), 14);
    // A thumbnail that does not decode, or no picture: nothing.
    const int before = Count(kImages);
    manager_.insertYoutube(QStringLiteral("abc"), QString::fromStdString(data() + "/none.png"),
                           thumbnail, kClient, 14);
    manager_.insertYoutube(QStringLiteral("abc"), QString::fromStdString(thumb), nullptr, kClient,
                           14);
    EXPECT_EQ(Count(kImages), before);
    // On a full page the video is refused and deleted (leak checks see it).
    Fill(Orvi::ObjectBase::TYPE_IMAGE, 1, 100 - Count(kImages));
    manager_.insertVideo(QString::fromStdString(file), thumbnail, kClient, 12);
    manager_.insertYoutube(QStringLiteral("abc"), QString::fromStdString(thumb), thumbnail, kClient,
                           14);
    EXPECT_EQ(Count(kImages), 100);
    Orvi::BitmapFactory::DestroyBitmap(thumbnail);
}

}  // namespace
