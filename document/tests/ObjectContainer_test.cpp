// Containers: children appended, removed and copied with undo (the objects the history names stay
// alive), children deleted elsewhere, the container block of the byte form, the object factory,
// and the geometry that moves, scales, mirrors and turns the children with the container.
#include "orvi/ObjectContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ObjectImage/ObjectImageImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_HistoryManager/HistoryManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"

using namespace Orvi;
using namespace kavel_test;

namespace {

// What a page gives its objects: a history and the attach record with its callbacks.
struct FakePage {
    // The callbacks capture nothing and write to static counters, which all pages share. Two pages
    // alive at once would mix their counts. A null list adds nothing.
    FakePage() {
        EXPECT_TRUE(history.Construct());
        record.historyManager = &history;
        record.historyManagerId = 0;
        record.layerId = 0;
        record.noteWidth = 720;
        record.objectCallbacks->onAddObject = [](PageDoc*, const ObjectList* l, int) {
            added += l ? l->GetCount() : 0;
        };
        record.objectCallbacks->onRemoveObject = [](PageDoc*, const ObjectList* l, int) {
            removed += l ? l->GetCount() : 0;
        };
        // The statics outlive a page, so each new page starts them from zero.
        added = removed = 0;
    }
    // Closes the changes recorded so far into one undo step. It returns false when nothing was
    // recorded, which the refusal test relies on.
    bool Commit() {
        HistoryUpdateInfo info;
        return history.CommitHistory(&info);
    }
    static inline int added = 0;
    static inline int removed = 0;
    // The record points at this history. Members are destroyed in reverse order, so declaring the
    // history first keeps it alive until the record is gone.
    HistoryManager history;
    AttachedHandle record;
};

// An image child with a rect; held by nobody until appended.
ObjectImage* NewChild(RectF rect, float rotation = 0, bool visible = true) {
    // The caller gets a raw pointer. Appending it to a container gives it a holder that will
    // delete it; a test that never appends it has to delete it itself.
    auto* image = new ObjectImage();
    EXPECT_TRUE(image->Construct());
    EXPECT_TRUE(image->SetRect(rect, false));
    EXPECT_TRUE(image->SetRotation(rotation));
    EXPECT_TRUE(image->SetVisibility(visible));
    return image;
}

// Children are appended one by one in the given order, so their indices match the braces at the
// call. The returned container holds them, and destroying it deletes those without another holder.
std::unique_ptr<ObjectContainer> NewContainer(std::vector<ObjectBase*> children = {}) {
    auto container = std::make_unique<ObjectContainer>();
    EXPECT_TRUE(container->Construct());
    for (ObjectBase* child : children) EXPECT_TRUE(container->AppendObject(child));
    return container;
}

bool Near(const RectF& r, float l, float t, float rr, float b, float tolerance = 1e-3f) {
    return std::fabs(r.left - l) < tolerance && std::fabs(r.top - t) < tolerance &&
           std::fabs(r.right - rr) < tolerance && std::fabs(r.bottom - b) < tolerance;
}

::testing::AssertionResult RectIs(const RectF& r, float l, float t, float rr, float b) {
    if (Near(r, l, t, rr, b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect (" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

std::vector<uint8_t> Record(const ObjectContainer& c) {
    const int size = c.GetBinarySize();
    // An empty container adds 12 bytes to the common object record, so a valid size is larger than
    // that.
    EXPECT_GT(size, 12);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    EXPECT_EQ(c.GetBinary(bytes.data()), ObjectBase::FORMAT_VERSION);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Children

TEST(ObjectContainerChildren, AppendAndRemoveWithUndoAndRedo) {
    FakePage page;
    auto container = NewContainer();
    // The container keeps the address of the record until OnDetach. The page is declared first and
    // so outlives the container even if an assertion leaves the test early.
    container->OnAttach(page.record.ToAddress());
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* b = NewChild(RectF{20, 20, 40, 30});
    ObjectList both;
    ASSERT_TRUE(both.Construct());
    ASSERT_TRUE(both.Add(a) && both.Add(b));
    // Both children go in with one call and one commit, so a single Undo further down takes both
    // out again.
    ASSERT_TRUE(container->AppendObject(&both));
    // The union of (0, 0, 10, 10) and (20, 20, 40, 30). The qualified call asks the base class for
    // its rect, which shows that appending has updated it.
    EXPECT_TRUE(RectIs(container->ObjectBase::GetRect(), 0, 0, 40, 30));
    EXPECT_NE(a->GetAttachedHandle(), 0);
    ASSERT_TRUE(page.Commit());
    EXPECT_EQ(FakePage::added, 2);

    ASSERT_TRUE(container->RemoveObject(a));
    EXPECT_EQ(container->GetObjectCount(true), 1);
    EXPECT_TRUE(ObjectInstanceManager::IsExist(a));  // the history holds it
    EXPECT_EQ(a->GetAttachedHandle(), 0);
    ASSERT_TRUE(page.Commit());

    page.history.Undo();
    EXPECT_EQ(container->GetObjectCount(true), 2);
    // Undoing the removal puts the child back at the end: it was at index 0 before and is at index
    // 1 now, behind b.
    EXPECT_EQ(container->GetObject(1), a);
    page.history.Undo();
    EXPECT_EQ(container->GetObjectCount(true), 0);
    EXPECT_GT(FakePage::removed, 1);
    page.history.Redo();
    EXPECT_EQ(container->GetObjectCount(true), 2);
    EXPECT_EQ(container->GetObject(0), a);
    page.history.Redo();
    EXPECT_EQ(container->GetObjectCount(true), 1);
    page.history.Clear();  // the history lets go: the removed child is deleted
    EXPECT_FALSE(ObjectInstanceManager::IsExist(a));
    // After the last Redo b is still a child, so the container's own hold keeps it when the
    // history lets go.
    EXPECT_TRUE(ObjectInstanceManager::IsExist(b));
    container->OnDetach();
}

TEST(ObjectContainerChildren, RefusalsRecordNothing) {
    FakePage page;
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    auto container = NewContainer({a});
    container->OnAttach(page.record.ToAddress());
    EXPECT_FALSE(container->AppendObject(a));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);

    ObjectImage* b = NewChild(RectF{0, 0, 5, 5});
    ObjectList twice;
    ASSERT_TRUE(twice.Construct());
    ASSERT_TRUE(twice.Add(b) && twice.Add(b));
    // A list naming the same object twice is refused as a whole. Not even the first entry is
    // taken, so the count stays at 1 and b still belongs to the test.
    EXPECT_FALSE(container->AppendObject(&twice));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(container->GetObjectCount(true), 1);
    EXPECT_FALSE(container->AppendObject(static_cast<ObjectBase*>(nullptr)));

    // Removing an object that is no child changes nothing and records nothing.
    EXPECT_TRUE(container->RemoveObject(b));
    // A false commit covers everything since the attach: the refused appends as well as the
    // removal that found nothing. The child a was appended before the attach and so left no record
    // either.
    EXPECT_FALSE(page.Commit());
    delete b;
    // An attached object must be detached first.
    ObjectImage* attached = NewChild(RectF{0, 0, 5, 5});
    attached->OnAttach(page.record.ToAddress());
    EXPECT_FALSE(container->AppendObject(attached));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    // Detach before deleting, since the object was attached directly and no container will do it.
    attached->OnDetach();
    delete attached;
    container->OnDetach();
}

TEST(ObjectContainerChildren, ChildrenDeletedElsewhereAreDroppedByWalks) {
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* b = NewChild(RectF{0, 0, 20, 20}, 0, false);
    auto container = NewContainer({a, b});
    ASSERT_TRUE(ObjectInstanceManager::Remove(a));
    // With true the count is the plain length of the list, so the dead entry is still included.
    // This check and the next must come before the walk below, which drops that entry.
    EXPECT_EQ(container->GetObjectCount(true), 2);
    // A dead child is reported as null, not as a stale pointer, so callers have to test the result
    // even for an index within the count.
    EXPECT_EQ(container->GetObject(0), nullptr);
    // Counting only visible children has to look at each one, and that walk removes the entries
    // whose objects are gone. The full count then falls from 2 to 1.
    EXPECT_EQ(container->GetObjectCount(false), 0);  // b is invisible; a is dropped
    EXPECT_EQ(container->GetObjectCount(true), 1);
    EXPECT_EQ(container->GetObjectList()->GetCount(), 1);
    EXPECT_EQ(container->GetObject(5), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
}

TEST(ObjectContainerChildren, DestroyingTheOnlyHolderDeletesTheChildren) {
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* b = NewChild(RectF{0, 0, 10, 10});
    auto inner = std::make_unique<ObjectContainer>();
    ASSERT_TRUE(inner->Construct());
    ASSERT_TRUE(inner->AppendObject(b));
    // release() hands the nested container over as well. From here the outer container alone
    // decides how long a and the inner container live.
    auto container = NewContainer({a, inner.release()});
    ASSERT_TRUE(ObjectInstanceManager::Bind(b));  // a second holder keeps b
    // The deletion runs down the tree: a and the inner container go, and the inner one lets go of
    // b, which survives only through the extra hold.
    container.reset();
    EXPECT_FALSE(ObjectInstanceManager::IsExist(a));
    EXPECT_TRUE(ObjectInstanceManager::IsExist(b));
    // Gives back the hold taken by Bind above.
    ObjectInstanceManager::Release(b, true);
}

TEST(ObjectContainerChildren, TextOnlyAndFlags) {
    auto empty = NewContainer();
    EXPECT_FALSE(empty->IsTextOnly());
    auto* box = static_cast<ObjectTextBox*>(ObjectFactory(ObjectBase::TYPE_TEXT_BOX));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->SetRect(RectF{0, 0, 50, 20}, false));
    ASSERT_TRUE(box->SetLineBorderWidth(6));
    // A container straight from the factory does not spoil the answer beside a text box, although
    // an empty container on its own is not text only.
    auto text = NewContainer({box, ObjectFactory(ObjectBase::TYPE_CONTAINER)});
    EXPECT_TRUE(text->IsTextOnly());
    // The border width of 6 is added on every side: (0, 0, 50, 20) becomes (-6, -6, 56, 26).
    EXPECT_TRUE(RectIs(text->GetDrawnRect(), -6, -6, 56, 26));
    ASSERT_TRUE(text->AppendObject(NewChild(RectF{0, 0, 1, 1})));
    EXPECT_FALSE(text->IsTextOnly());
    auto images = NewContainer({NewChild(RectF{0, 0, 1, 1})});
    EXPECT_FALSE(images->IsTextOnly());
    EXPECT_TRUE(images->IsUngroupable());
    images->ClearChangedFlag();
    EXPECT_FALSE(images->IsChanged());
    EXPECT_TRUE(images->EnableUngrouping(false));
    EXPECT_FALSE(images->IsChanged());  // ungrouping does not mark a change
    EXPECT_TRUE(images->SetInvisibleChildResizingEnabled(false));
    EXPECT_TRUE(images->IsChanged());
    // The child's flag and the container's are both cleared here, so the change reported below can
    // only come from the child's new setting.
    static_cast<ObjectImage*>(images->GetObject(0))->ClearChangedFlag();
    images->ClearChangedFlag();
    ASSERT_TRUE(static_cast<ObjectImage*>(images->GetObject(0))->SetHintTextEnabled(true));
    EXPECT_TRUE(images->IsChanged());  // a changed child counts

    // Without Construct the count is 0 with E_INVALID_STATE, and the minimum width falls back to
    // the general constant.
    ObjectContainer unbuilt;
    EXPECT_EQ(unbuilt.GetObjectCount(true), 0);
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);
    EXPECT_EQ(unbuilt.GetMinWidth(), ObjectBase::OBJECT_MINIMUM_SIZE);
}

// ---------------------------------------------------------------------------------------------
// Copy

TEST(ObjectContainerCopy, ClonesTheChildrenAndLeavesTheSourceAlone) {
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    auto inner = std::make_unique<ObjectContainer>();
    ASSERT_TRUE(inner->Construct());
    ASSERT_TRUE(inner->AppendObject(NewChild(RectF{20, 20, 30, 40})));
    auto source = NewContainer({a, inner.release()});
    // Differs from the default, so that the check on the target shows the flag was really copied.
    ASSERT_TRUE(source->EnableUngrouping(false));
    auto target = NewContainer({NewChild(RectF{5, 5, 6, 6})});
    ObjectBase* old = target->GetObject(0);
    ASSERT_TRUE(target->Copy(source.get()));
    // The target is not attached, so no history holds the replaced child and it is deleted at
    // once.
    EXPECT_FALSE(ObjectInstanceManager::IsExist(old));
    ASSERT_EQ(target->GetObjectCount(true), 2);
    EXPECT_NE(target->GetObject(0), a);
    EXPECT_EQ(target->GetObject(1)->GetType(), ObjectBase::TYPE_CONTAINER);
    // The copy is deep: the nested container is cloned together with its own child.
    EXPECT_EQ(static_cast<ObjectContainer*>(target->GetObject(1))->GetObjectCount(true), 1);
    EXPECT_FALSE(target->IsUngroupable());
    EXPECT_TRUE(RectIs(target->GetRect(), 0, 0, 30, 40));
    EXPECT_EQ(source->GetObject(0), a);

    const std::vector<uint8_t> before = Record(*target);
    // A copy onto itself must not drop the old children first, as they are also the ones to be
    // cloned.
    EXPECT_TRUE(target->Copy(target.get()));  // onto itself: nothing changes
    EXPECT_EQ(Record(*target), before);
    EXPECT_EQ(target->GetObjectCount(true), 2);

    ObjectImage image;
    ASSERT_TRUE(image.Construct());
    // An object of another type is refused before the children are touched.
    EXPECT_FALSE(target->Copy(&image));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(target->GetObjectCount(true), 2);
}

TEST(ObjectContainerCopy, AFailedCloneLeavesTheContainerAsItWas) {
    auto* stroke = new ObjectStroke();
    ASSERT_TRUE(stroke->Construct());
    // The order matters: the stroke is cloned first, so the failure on the image strikes when one
    // clone already exists.
    auto source = NewContainer({stroke, NewChild(RectF{0, 0, 10, 10})});
    ObjectImage* kept = NewChild(RectF{5, 5, 6, 6});
    auto target = NewContainer({kept});
    // The source has the default true. If the failed copy had taken over the flags, the check
    // below would read true.
    ASSERT_TRUE(target->EnableUngrouping(false));
    {
        // The stroke's clone is made, the image's body cannot be.
        FailAllocationOfSize fail(sizeof(ObjectImageImpl));
        // This can only hold if all clones are made before the target's own children and flags are
        // replaced. The block ends right after, so later allocations work again.
        EXPECT_FALSE(target->Copy(source.get()));
    }
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_MEMORY);
    ASSERT_EQ(target->GetObjectCount(true), 1);
    EXPECT_EQ(target->GetObject(0), kept);
    EXPECT_FALSE(target->IsUngroupable());
    EXPECT_TRUE(RectIs(target->GetRect(), 5, 5, 6, 6));
}

TEST(ObjectContainerCopy, UndoBringsBackTheOldChildrenWhichTheHistoryKeptAlive) {
    FakePage page;
    auto target = NewContainer({NewChild(RectF{1, 1, 2, 2})});
    ObjectBase* old = target->GetObject(0);
    // Set before the attach, so it is not part of the undo step. It differs from the source's
    // default, which makes both the copied value and its undo visible.
    ASSERT_TRUE(target->SetInvisibleChildResizingEnabled(false));
    target->OnAttach(page.record.ToAddress());
    auto source = NewContainer({NewChild(RectF{0, 0, 10, 10}), NewChild(RectF{10, 0, 20, 10})});

    ASSERT_TRUE(target->Copy(source.get()));
    ASSERT_TRUE(page.Commit());
    EXPECT_TRUE(ObjectInstanceManager::IsExist(old));  // named by the undo data
    EXPECT_EQ(old->GetAttachedHandle(), 0);
    EXPECT_TRUE(target->IsInvisibleChildResizingEnabled());
    // Remembered because Redo has to bring back this very object, not make a fresh clone.
    ObjectBase* clone = target->GetObject(0);

    page.history.Undo();
    ASSERT_EQ(target->GetObjectCount(true), 1);
    EXPECT_EQ(target->GetObject(0), old);
    EXPECT_FALSE(target->IsInvisibleChildResizingEnabled());
    EXPECT_TRUE(ObjectInstanceManager::IsExist(clone));
    page.history.Redo();
    ASSERT_EQ(target->GetObjectCount(true), 2);
    EXPECT_EQ(target->GetObject(0), clone);
    page.history.Clear();
    // After the Redo the old child was held by the history alone, whereas the clone is a child of
    // the target and stays.
    EXPECT_FALSE(ObjectInstanceManager::IsExist(old));
    EXPECT_TRUE(ObjectInstanceManager::IsExist(clone));
    target->OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Byte form

TEST(ObjectContainerRecord, BlockBytesAndFlagsByVersion) {
    auto container = NewContainer();
    std::vector<uint8_t> bytes = Record(*container);
    // In this block byte 4 is the size of the attribute group and byte 5 holds its flags. A fresh
    // container has only 0x01 set there, for ungrouping allowed.
    const uint8_t fresh[8] = {0, 0, 0, 0, 1, 1, 1, 0};
    ASSERT_EQ(bytes.size(), static_cast<size_t>(container->ObjectBase::GetBinarySize() + 12));
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 8, fresh, 8), 0);
    ASSERT_TRUE(container->SetInvisibleChildResizingEnabled(false));
    bytes = Record(*container);
    // 0x02 is set when resizing of invisible children is off, so a clear bit stands for the
    // default. With ungrouping still allowed the byte is 0x01 | 0x02 = 0x03.
    EXPECT_EQ(bytes[bytes.size() - 3], 0x03);

    struct {
        unsigned version;
        bool ungroupable;
        bool resizing;
    } cases[] = {{13, true, true}, {14, true, false}, {18, true, false}};
    // The same bytes are read under three versions. Version 13 does not heed 0x02 and leaves
    // resizing on; 14 and 18 turn it off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto back = NewContainer();
        ASSERT_TRUE(
            back->ApplyBinary(bytes.data(), c.version, static_cast<int>(bytes.size()), 1, 0, 0, 0));
        EXPECT_EQ(back->IsUngroupable(), c.ungroupable);
        EXPECT_EQ(back->IsInvisibleChildResizingEnabled(), c.resizing);
        // Loading sets the state without marking a change.
        EXPECT_FALSE(back->IsChanged());
    }

    // Version 6 and older: the block first; before version 2 it has no attribute flags.
    const size_t common = bytes.size() - 8;
    // Builds the old order from the new record: the last 8 bytes move to the front and the common
    // part follows.
    std::vector<uint8_t> v6(bytes.end() - 8, bytes.end());
    v6.insert(v6.end(), bytes.begin(), bytes.begin() + static_cast<long>(common));
    auto six = NewContainer();
    ASSERT_TRUE(six->ApplyBinary(v6.data(), 6, static_cast<int>(v6.size()), 1, 0, 0, 0));
    EXPECT_TRUE(six->IsUngroupable());
    // The same block without its two attribute bytes, thus 6 bytes long.
    std::vector<uint8_t> v1 = {0, 0, 0, 0, 1, 0};
    v1.insert(v1.end(), bytes.begin(), bytes.begin() + static_cast<long>(common));
    auto one = NewContainer();
    ASSERT_TRUE(one->ApplyBinary(v1.data(), 1, static_cast<int>(v1.size()), 1, 0, 0, 0));
    // Without flags the answer is false, although a new container starts with true. Applying a
    // record replaces the default instead of keeping it.
    EXPECT_FALSE(one->IsUngroupable());
}

TEST(ObjectContainerRecord, DamagedRecordsAreRefused) {
    auto source = NewContainer();
    const std::vector<uint8_t> bytes = Record(*source);
    auto container = NewContainer();
    // The record carries true, so a refused record that was applied even in part would show in
    // this flag.
    ASSERT_TRUE(container->EnableUngrouping(false));
    // Tries each length from 0 up to one byte short. The same container is reused, so each refusal
    // must leave it fit for the next.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(container->ApplyBinary(bytes.data(), 18, static_cast<int>(n), 1, 0, 0, 0));
        EXPECT_FALSE(container->IsUngroupable());
    }
    std::vector<uint8_t> bad = bytes;
    // Only three bytes follow the size byte in the record, so a group of 5 cannot fit.
    bad[bad.size() - 4] = 5;  // an attribute group of 5 bytes
    EXPECT_FALSE(container->ApplyBinary(bad.data(), 18, static_cast<int>(bad.size()), 1, 0, 0, 0));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_DATA);
}

// ---------------------------------------------------------------------------------------------
// Factory

TEST(ObjectContainerFactory, MakesEachKindAndRefusesOthers) {
    for (int type : {1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        ObjectBase* object = ObjectFactory(type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetType(), type);
        // The object has a handle from the moment it is made, but IsExist answers true only once
        // somebody holds it. That is why the test deletes it directly.
        EXPECT_NE(ObjectInstanceManager::FindObjectHandle(object), -1);
        EXPECT_FALSE(ObjectInstanceManager::IsExist(object));  // nobody holds it yet
        delete object;
    }
    // The values next to the valid range 1 to 4 on both sides, and a negative one.
    for (int type : {0, 5, -1}) {
        EXPECT_EQ(ObjectFactory(type), nullptr);
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

TEST(ObjectContainerGeometry, SnapToQuadrant) {
    // Each quadrant takes in its lower bound, so 45 already goes to 90 and 315 to 0. Other angles
    // are first brought into one turn: -100 is 260 and gives 270, -500 is 220 and gives 180, 725
    // is 5 and gives 0.
    const struct {
        float in;
        float out;
    } cases[] = {{44.9f, 0},  {45, 90},  {314.9f, 270}, {315, 0},    {-30, 0},
                 {-100, 270}, {-360, 0}, {-400, 0},     {-500, 180}, {725, 0}};
    for (const auto& c : cases) EXPECT_EQ(ObjectContainer::SnapToQuadrant(c.in), c.out) << c.in;
    // An angle that is not finite gives -1, which is no quadrant; callers must check for it before
    // using the result.
    EXPECT_EQ(ObjectContainer::SnapToQuadrant(NAN), -1);
    EXPECT_EQ(ObjectContainer::SnapToQuadrant(INFINITY), -1);
}

TEST(ObjectContainerGeometry, ResizeScalesChildrenAlongTheirOwnTurn) {
    ObjectImage* plain = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* turned = NewChild(RectF{20, 0, 30, 10}, 90);
    auto container = NewContainer({plain, turned});
    EXPECT_TRUE(RectIs(container->GetRect(), 0, 0, 30, 10));
    // The width doubles from 30 to 60 and the height stays. The centre of the turned child moves
    // from (25, 5) to (50, 5). Its extent along x grows to 20, which is its own height, so its
    // unrotated rect is 10 wide and 20 high: (45, -5, 55, 15).
    ASSERT_TRUE(container->SetRect(RectF{0, 0, 60, 10}, false));
    EXPECT_TRUE(RectIs(plain->GetRect(), 0, 0, 20, 10));
    // A child turned by a quarter has its height along the container's width.
    EXPECT_TRUE(RectIs(turned->GetRect(), 45, -5, 55, 15));
    EXPECT_TRUE(RectIs(container->ObjectBase::GetRect(), 0, 0, 60, 10));

    // The same rect, and an internal rect from outside, change nothing.
    const RectF now = plain->GetRect();
    ASSERT_TRUE(container->SetRect(container->GetRect(), false));
    ASSERT_TRUE(container->SetRect(RectF{0, 0, 5, 5}, true));
    EXPECT_TRUE(RectIs(plain->GetRect(), now.left, now.top, now.right, now.bottom));
    // A width of zero is an error, while a right edge left of the left one is accepted and means a
    // mirror, as the next test shows.
    EXPECT_FALSE(container->SetRect(RectF{3, 0, 3, 10}, false));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

TEST(ObjectContainerGeometry, MirrorHandsChildrenReversedRects) {
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* b = NewChild(RectF{30, 0, 40, 10});
    auto container = NewContainer({a, b});
    // Left and right are swapped, so x becomes 40 - x: the span 0 to 10 turns into 40 to 30,
    // stored in order as 30 to 40.
    ASSERT_TRUE(container->SetRect(RectF{40, 0, 0, 10}, false));
    EXPECT_TRUE(RectIs(a->GetRect(), 30, 0, 40, 10));
    EXPECT_TRUE(RectIs(b->GetRect(), 0, 0, 10, 10));
    // Each child mirrored itself: its byte form carries the horizontal flip.
    const int size = a->GetBinarySize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    ASSERT_GT(a->GetBinary(bytes.data()), 0);
    uint32_t base = 0;
    // The record starts with the length of the common part in 4 bytes. The image's own block
    // follows it, hence the offset 4 + base, and the flip flag is in byte 5 of that block.
    std::memcpy(&base, bytes.data(), 4);
    EXPECT_EQ(bytes[4 + base + 5] & 0x04, 0x04);
}

TEST(ObjectContainerGeometry, InvisibleChildrenMoveWithoutScalingWhenAsked) {
    ObjectImage* shown = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* hidden = NewChild(RectF{2, 2, 6, 6}, 0, false);
    auto container = NewContainer({shown, hidden});
    ASSERT_TRUE(container->SetInvisibleChildResizingEnabled(false));
    // The container grows from 10 to 20 on each side and moves by (100, 50). The hidden child only
    // moves, from (2, 2) to (102, 52), and stays 4 wide; scaled, it would be (104, 54, 112, 62).
    ASSERT_TRUE(container->SetRect(RectF{100, 50, 120, 70}, false));
    EXPECT_TRUE(RectIs(shown->GetRect(), 100, 50, 120, 70));
    EXPECT_TRUE(RectIs(hidden->GetRect(), 102, 52, 106, 56));
    ASSERT_TRUE(container->SetInvisibleChildResizingEnabled(true));
    // Now only the width doubles. The hidden child scales with it: its offset of 2 becomes 4 and
    // its width of 4 becomes 8, while its vertical extent stays.
    ASSERT_TRUE(container->SetRect(RectF{100, 50, 140, 70}, false));
    EXPECT_TRUE(RectIs(hidden->GetRect(), 104, 52, 112, 56));
}

TEST(ObjectContainerGeometry, AContainerOfInvisibleChildrenKeepsTheirSizes) {
    ObjectImage* a = NewChild(RectF{10, 10, 20, 20}, 0, false);
    ObjectImage* b = NewChild(RectF{30, 10, 50, 30}, 0, false);
    auto container = NewContainer({a, b});
    // Invisible children do not count towards this rect, so it is all zero and cannot serve as the
    // base for scaling.
    EXPECT_TRUE(RectIs(container->GetRect(), 0, 0, 0, 0));
    // The scale comes from the union of the invisible children, (10, 10, 50, 30), so 40 by 20
    // becomes 80 by 40, a factor of 2. For b the left edge is 10 + (30 - 10) * 2 = 50.
    ASSERT_TRUE(container->SetRect(RectF{10, 10, 90, 50}, false));
    EXPECT_GT(a->GetRect().right - a->GetRect().left, 0);
    EXPECT_GT(b->GetRect().bottom - b->GetRect().top, 0);
    EXPECT_TRUE(RectIs(a->GetRect(), 10, 10, 30, 30));
    EXPECT_TRUE(RectIs(b->GetRect(), 50, 10, 90, 50));
}

TEST(ObjectContainerGeometry, RotationTurnsChildrenAboutTheCentre) {
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    ObjectImage* b = NewChild(RectF{30, 0, 40, 10});
    auto container = NewContainer({a, b});
    ASSERT_TRUE(container->SetRotation(90));
    EXPECT_EQ(a->GetRotation(), 90);
    EXPECT_EQ(b->GetRotation(), 90);
    // The centres (5, 5) and (35, 5) turn a quarter about (20, 5).
    const RectF ra = a->GetRect();
    const RectF rb = b->GetRect();
    EXPECT_NEAR((ra.left + ra.right) / 2, 20, 1e-3);
    // The absolute value leaves the direction of the turn open: the centre of a lies 15 above or
    // below y = 5. The sum checked below then places b on the opposite side.
    EXPECT_NEAR(std::fabs((ra.top + ra.bottom) / 2 - 5), 15, 1e-3);
    EXPECT_NEAR((rb.left + rb.right) / 2, 20, 1e-3);
    EXPECT_NEAR((ra.top + ra.bottom) / 2 + (rb.top + rb.bottom) / 2, 10, 1e-3);
    // The container's rect in its own frame keeps its size.
    const RectF r = container->GetRect();
    // The size stays 40 by 10, not the 10 by 40 that the turned children cover on the page.
    EXPECT_NEAR(r.right - r.left, 40, 1e-3);
    EXPECT_NEAR(r.bottom - r.top, 10, 1e-3);
}

TEST(ObjectContainerGeometry, DrawnRectMarginFollowsTheStrokesPen) {
    // The pen name alone changes the margin here, as both strokes have the same points and pen
    // size. The points span (10, 10, 30, 20), so a margin of 9 gives (1, 1, 39, 29) and one of 14
    // gives (-4, -4, 44, 34).
    const struct {
        const char* pen;
        float margin;
    } cases[] = {{"pen.ink", 9}, {"com.velmora.mobile.sdk.pen.pen.preload.Marker", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        auto* stroke = new ObjectStroke();
        const PointF points[2] = {{10, 10}, {30, 20}};
        const float pressures[2] = {1, 1};
        const int32_t times[2] = {0, 1};
        ASSERT_TRUE(stroke->Construct(Str(c.pen).get(), points, pressures, times, 2));
        ASSERT_TRUE(stroke->SetPenSize(10));
        auto container = NewContainer({stroke});
        const RectF drawn = container->GetDrawnRect();
        EXPECT_TRUE(RectIs(drawn, 10 - c.margin, 10 - c.margin, 30 + c.margin, 20 + c.margin));
    }
}

TEST(ObjectContainerGeometry, ResizeOfAnAttachedContainerUndoes) {
    FakePage page;
    ObjectImage* a = NewChild(RectF{0, 0, 10, 10});
    auto container = NewContainer({a});
    // The child was appended before the attach, so the commit below holds the resize alone.
    container->OnAttach(page.record.ToAddress());
    ASSERT_TRUE(container->SetRect(RectF{0, 0, 20, 20}, false));
    ASSERT_TRUE(page.Commit());
    EXPECT_TRUE(RectIs(a->GetRect(), 0, 0, 20, 20));
    // One Undo has to restore the child and the container together, since a resize changes both
    // rects. Otherwise the container would no longer enclose its child.
    page.history.Undo();
    EXPECT_TRUE(RectIs(a->GetRect(), 0, 0, 10, 10));
    EXPECT_TRUE(RectIs(container->GetRect(), 0, 0, 10, 10));
    page.history.Redo();
    EXPECT_TRUE(RectIs(a->GetRect(), 0, 0, 20, 20));
    container->OnDetach();
}

}  // namespace
