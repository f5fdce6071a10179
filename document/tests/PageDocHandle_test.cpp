// The page handle: construction, attachment, objects, layers, tags, pictures and properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocAccess.h"
#include "PageDoc/PageDocCommon.h"
#include "PageDoc/PageDocImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_Common/Common.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_ObjectInstanceManager/ObjectInstanceManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "_PageInstanceManager/PageInstanceManager.h"
#include "kavel_test/AllocationFailure.h"
#include "kavel_test/Files.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Error.h"
#include "orvi/HistoryUpdateInfo.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

using namespace Orvi;
using kavel_test::ScratchCacheFolder;
using kavel_test::Str;
using kavel_test::Utf8;

namespace {

// ---------------------------------------------------------------------------------------------
// Thread violations: every test of this program runs with a hook that fails the test on any
// violation; a test that provokes one on purpose counts them instead.

void FailOnViolation(uint32_t owner, uint32_t now) {
    // ADD_FAILURE is not fatal: the hook returns, and the page call that raised it carries on and
    // gives its result as usual. The test is marked failed with both thread ids.
    ADD_FAILURE() << "page used from thread " << now << ", owned by thread " << owner;
}

// googletest runs SetUp before the first test and TearDown after the last, so the strict hook
// covers the whole program. A test that provokes violations swaps it out through CountViolations,
// which puts back whatever hook it found.
class ViolationHookEnvironment : public ::testing::Environment {
public:
    void SetUp() override { Doc::SetPageThreadViolationHook(&FailOnViolation); }
    // Cleared at the end of the run, so that nothing reports into googletest once the tests are
    // over.
    void TearDown() override { Doc::SetPageThreadViolationHook(nullptr); }
};

// Registered while globals are initialized, which is before main can start the tests. googletest
// takes ownership of the environment and deletes it, so this pointer must not be deleted here. The
// variable exists for the sake of its initializer.
[[maybe_unused]] ::testing::Environment* const g_violationHook =
    ::testing::AddGlobalTestEnvironment(new ViolationHookEnvironment);

// Atomic because the hook runs on the thread that makes the page call, while the test reads the
// count on its own thread. It stands at namespace scope because the hook is a plain function with
// no object to keep a count in.
std::atomic<int> g_violations{0};
void CountViolation(uint32_t, uint32_t) {
    ++g_violations;
}

// Swaps the failing hook for the counting one for as long as it lives. The count is shared, so use
// one at a time: making a second would set the first one's count back to zero.
class CountViolations {
public:
    CountViolations() : m_previous(Doc::GetPageThreadViolationHook()) {
        // Reset before the counting hook goes in, so that a count left by an earlier test is not
        // added to this one's.
        g_violations = 0;
        Doc::SetPageThreadViolationHook(&CountViolation);
    }
    // Restores the hook found at construction rather than a fixed one, also when an ASSERT leaves
    // the test early.
    ~CountViolations() { Doc::SetPageThreadViolationHook(m_previous); }
    int Count() const { return g_violations.load(); }

private:
    Doc::ThreadViolationHook m_previous;
};

// ---------------------------------------------------------------------------------------------
// Helpers

// A 2 x 2 opaque bitmap whose first pixel has the colour.
Bitmap* NewFilledBitmap(uint32_t first) {
    // The row stride passed below is 8 bytes, 2 pixels of 4 bytes. The bitmap belongs to the
    // caller and goes back through BitmapFactory::DestroyBitmap, which BitmapPtr does by itself.
    uint32_t pixels[4] = {first, 0xFFFFFFFF, 0xFF00FF00, 0xFF0000FF};
    return BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels), 2, 2, 8,
                                       Bitmap::FORMAT_ARGB32, false);
}

// Bitmaps from the factory are given back to the factory; the default deleter of unique_ptr would
// use plain delete instead.
struct BitmapDeleter {
    void operator()(Bitmap* b) const { BitmapFactory::DestroyBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Bitmap, BitmapDeleter>;

// Holding the bitmap here means that an ASSERT which returns from the test halfway still destroys
// it.
BitmapPtr NewBitmapHolder(uint32_t first) {
    return BitmapPtr(NewFilledBitmap(first));
}

// The caller owns the object until a page takes it. If creation fails the result is null, which
// the tests hand straight to AppendObject; that refuses null, so the failure shows up at the
// append.
ObjectBase* NewImageAt(RectF rect) {
    ObjectBase* object = PageDoc::CreateObject(ObjectBase::TYPE_IMAGE);
    if (object) object->SetRect(rect, false);
    return object;
}

// Needs a constructed page: before Construct the body is null and this would dereference it.
HistoryManager& History(PageDoc& page) {
    return *PageDocAccess::Body(page)->historyManager;
}

// A note's side of attaching pages: a media store in a cache folder and the attach record.
struct NoteStub {
    // Declared first so that it is destroyed last: the record and the store, which work on this
    // folder, are gone before the folder is.
    kavel_test::TempDir dir;
    MediaFileManager store;
    AttachedHandle record;

    // Fills the record by hand with what a page takes from its note. With withStore false no media
    // store is put into the record, for the case where pictures cannot be bound or released.
    explicit NoteStub(bool withStore = true) {
        // This setting belongs to the program and not to the stub. A thumbnail set on a detached
        // page becomes a temporary file in this folder, so a test that needs such files makes its
        // NoteStub before it sets the thumbnail.
        System::SetSDKCacheDirectoryPath(dir.path().c_str());
        record.SetInternalDirectory(Str(dir.path()).get());
        record.noteWidth = 1080;
        // Not a whole number on purpose: a page without a size rounds it up to 1920, so page and
        // note heights then differ, and that difference is what raises the minimum format version
        // to 19.
        record.noteHeight = 1919.2f;
        record.rotation = 90;
        record.orientation = ORIENTATION_LANDSCAPE;
        // The thread that makes the stub goes into the record, and this is the test's own thread.
        // Calls on an attached page from a thread started by a test are then the ones reported.
        record.threadId = Doc::GetCallingThreadId();
        if (withStore) {
            // Made before the store is constructed. The store copies pictures into this folder and
            // cannot take any once it is gone, which one of the thumbnail tests uses to make
            // binding fail.
            std::filesystem::create_directories(MediaFolder());
            EXPECT_TRUE(store.Construct(Str(dir.path()).get()));
            // The record points at the stub's own member, so the stub has to outlive every page
            // attached through it.
            record.mediaFileManager = &store;
        }
    }
    // The record's address as OnAttach expects it. A page makes its own copy of the record, so
    // changing this one after the attach does not reach the page; the store it names is still
    // shared.
    intptr_t Address() const { return record.ToAddress(); }
    // Writes the picture into the stub's folder itself, not into its media folder. Tests can
    // therefore tell by the path whether a page still names this file or the store's copy.
    std::string Png(const std::string& name, uint32_t colour) {
        const BitmapPtr bitmap(NewFilledBitmap(colour));
        const std::string path = dir / name;
        EXPECT_TRUE(BitmapFactory::SaveBitmap(bitmap.get(), Str(path).get(), 100));
        return path;
    }
    std::string MediaFolder() const { return dir / "media"; }
};

// A constructed page attached to a note stub, and its history.
struct AttachedPageTest : ::testing::Test {
    // Declared before the page so that it is destroyed after it: the page's record refers to the
    // store in here.
    NoteStub note;
    PageDoc page;
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so the tests may use
        // Body() without checking it for null.
        ASSERT_TRUE(page.Construct());
        page.OnAttach(note.Address());
        ASSERT_NE(page.GetAttachedHandle(), 0);
    }
    // Runs before the members are destroyed. Detaching drops the page's record, which may by then
    // point at the refusing manager, a member that is destroyed before the page.
    void TearDown() override { page.OnDetach(); }
    PageDocImpl& Body() { return *PageDocAccess::Body(page); }
    HistoryManager& History() { return *Body().historyManager; }
    // Closes the commands recorded so far into one undo step. Tests call it before Undo, since a
    // change is not undone as a step of its own until it is committed. The update info is not
    // looked at.
    bool Commit() {
        HistoryUpdateInfo info;
        return History().CommitHistory(&info);
    }
    // Makes the history of the page (and of its current layer's objects) refuse every command.
    void RefuseHistory() {
        // Page and layer each have a record of their own, and a command goes to the manager its
        // record names, so both are redirected. Other layers keep recording as before. The page's
        // real history stays in the body, and History() still returns that one.
        Body().attachedHandle->historyManager = &refusing;
        Body().currentLayer->GetImpl()->attachedHandle->historyManager = &refusing;
    }
    HistoryManager refusing;  // never constructed: AddCommand fails
};

// ---------------------------------------------------------------------------------------------
// Construction and lifecycle

TEST(PageHandleTest, HandleCannotBeCopiedOrAssigned) {
    // Checked by the compiler: if the handle became copyable the build would stop, not just this
    // test fail.
    static_assert(!std::is_copy_constructible_v<PageDoc>);
    static_assert(!std::is_copy_assignable_v<PageDoc>);
    // The listener bases can be made, copied and assigned and do nothing.
    ObjectIndexMovedEventListener moved;
    // Copying and assigning are written out so that the compiler has to generate both for the
    // listener base. The calls pass null pointers, which is enough for methods that do nothing
    // with them.
    ObjectIndexMovedEventListener movedCopy(moved);
    movedCopy = moved;
    moved.OnObjectIndexMoved(nullptr, nullptr, 1);
    PageSavedEventListener saved;
    PageSavedEventListener savedCopy(saved);
    savedCopy = saved;
    saved.OnPageSaved(nullptr);
    ObjectSelectedEventListener selected;
    selected.OnObjectSelected(nullptr, nullptr, true);
}

// Pins the defaults of a page that was given no size, and checks against a second page that id and
// runtime handle are made anew for each.
TEST(PageHandleTest, NewPageHasOneCurrentLayerAnIdAndAHandle) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    EXPECT_EQ(page.GetWidth(), 0);
    EXPECT_EQ(page.GetHeight(), 0);
    EXPECT_EQ(page.GetLayerCount(), 1);
    // The first layer has id 0, not a generated one. Many layer tests below build on this and add
    // their own layers from 1 upwards.
    EXPECT_EQ(page.GetLayerIdByIndex(0), 0);
    EXPECT_EQ(page.GetCurrentLayerId(), 0);
    ASSERT_NE(page.GetId(), nullptr);
    // The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(page.GetId()->GetLength(), 36);
    EXPECT_GT(page.GetRuntimeHandle(), 0);
    // Two separate flags: a new page counts as changed, while its layer list does not until a
    // layer is added, removed or moved.
    EXPECT_TRUE(page.IsChanged());
    EXPECT_FALSE(page.IsLayerChanged());
    EXPECT_TRUE(page.IsRecording());
    // The getter returns int, so opaque white comes back as -1 and has to be compared after the
    // same conversion.
    EXPECT_EQ(page.GetBackgroundColor(), static_cast<int>(0xFFFFFFFF));
    EXPECT_EQ(page.GetMinFormatVersion(), 19);  // detached
    const RectF none = page.GetDrawnRectOfAllObject();
    // With no objects the union is a rectangle of zeros and not an inverted or infinite one.
    EXPECT_EQ(none.left, 0);
    EXPECT_EQ(none.right, 0);

    PageDoc other;
    ASSERT_TRUE(other.Construct(800, 600));
    EXPECT_EQ(other.GetWidth(), 800);
    EXPECT_NE(Utf8(other.GetId()), Utf8(page.GetId()));
    EXPECT_NE(other.GetRuntimeHandle(), page.GetRuntimeHandle());
}

// Runs each form of Construct on a page that already has a body. Each must stop at E_ALREADY_INIT
// before it changes anything, which is why id, handle, width and layer count are compared with
// their values from before.
TEST(PageHandleTest, SecondConstructOfAnyFormFailsAndKeepsThePage) {
    kavel_test::TempDir dir;
    const BitmapPtr bitmap(NewFilledBitmap(0xFF112233));
    const std::string png = dir / "bg.png";
    // The picture really exists, so the background form has no bad path to fail on and can only be
    // refused for being second.
    ASSERT_TRUE(BitmapFactory::SaveBitmap(bitmap.get(), Str(png).get(), 100));
    PageDoc page;
    ASSERT_TRUE(page.Construct(100, 200));
    const std::string id = Utf8(page.GetId());
    const int handle = page.GetRuntimeHandle();
    const std::vector<std::function<bool()>> forms = {
        [&] { return page.Construct(); },
        [&] { return page.Construct(1, 2); },
        [&] { return page.Construct(0, Str(png).get(), PageDoc::BACKGROUND_IMAGE_MODE_FIT); },
        [&] { return page.Construct(static_cast<const String*>(nullptr), nullptr); },
    };
    for (size_t i = 0; i < forms.size(); ++i) {
        // The code of the last error stays until it is overwritten. Clearing it before each call
        // keeps a code left by the round before from passing the check; the table tests below do
        // the same.
        Error::SetError(0);
        EXPECT_FALSE(forms[i]()) << i;
        EXPECT_EQ(Error::GetError(), Error::E_ALREADY_INIT) << i;
    }
    EXPECT_EQ(Utf8(page.GetId()), id);
    EXPECT_EQ(page.GetRuntimeHandle(), handle);
    EXPECT_EQ(page.GetWidth(), 100);
    EXPECT_EQ(page.GetLayerCount(), 1);
}

// The arguments are checked before the body is created. A refused Construct therefore leaves the
// page as new, and a later call on the same page can still succeed.
TEST(PageHandleTest, BackgroundFormRefusesBadArgumentsBeforeMakingTheBody) {
    kavel_test::TempDir dir;
    const std::string text = dir / "note.txt";
    kavel_test::WriteFile(text, "not a picture");
    struct Case {
        const char* name;
        // An int and not the enum, so that the table can hold values just outside the accepted
        // modes on either side; the cast happens at the call.
        int mode;
        std::string path;  // "" with null: no path
        bool nullPath;
        uint32_t code;  // 0: no code of the page's own
    } cases[] = {
        {"mode below", -1, "", true, Error::E_INVALID_ARG},
        {"mode above", 4, "", true, Error::E_INVALID_ARG},
        {"empty path", 0, "", false, Error::E_INVALID_ARG},
        {"missing file", 0, dir / "missing.png", false, Error::E_INVALID_ARG},
        {"not a picture", 1, text, false, 0},
    };
    for (const Case& c : cases) {
        PageDoc page;
        // The two mode cases use a null path, which is allowed and means no picture. The mode is
        // then the only argument they can be refused for.
        const std::unique_ptr<String> path = c.nullPath ? nullptr : Str(c.path);
        Error::SetError(0);
        EXPECT_FALSE(
            page.Construct(5, path.get(), static_cast<PageDoc::BackgroundImageMode>(c.mode)))
            << c.name;
        if (c.code != 0) {
            EXPECT_EQ(Error::GetError(), c.code) << c.name;
        }
        // No body at all, and not just an empty one: nothing was made that would have to be taken
        // back.
        EXPECT_EQ(PageDocAccess::Body(page), nullptr) << c.name;
        EXPECT_TRUE(page.Construct()) << c.name;  // still constructible
    }
}

TEST(PageHandleTest, BackgroundFormSetsColourModeAndImage) {
    kavel_test::TempDir dir;
    const BitmapPtr bitmap(NewFilledBitmap(0xFF112233));
    const std::string png = dir / "bg.png";
    ASSERT_TRUE(BitmapFactory::SaveBitmap(bitmap.get(), Str(png).get(), 100));
    PageDoc page;
    ASSERT_TRUE(page.Construct(0x11223344, Str(png).get(), PageDoc::BACKGROUND_IMAGE_MODE_TILE));
    EXPECT_EQ(page.GetBackgroundColor(), 0x11223344);
    EXPECT_EQ(page.GetBackgroundImageMode(), PageDoc::BACKGROUND_IMAGE_MODE_TILE);
    EXPECT_EQ(Utf8(page.GetBackgroundImagePath()), png);
    // A picture given at construction is the page's starting state and does not count as a change
    // of background.
    EXPECT_FALSE(page.IsBackgroundImageChanged());
    // This form fixes the rotation at 0. SetBackgroundImage on a detached page leaves it at -1
    // instead, and the attach then fills in the rotation of the note.
    EXPECT_EQ(PageDocAccess::Body(page)->bgRotation, 0);
    // The size of the picture does not become the size of the page.
    EXPECT_EQ(page.GetWidth(), 0);

    PageDoc plain;
    ASSERT_TRUE(plain.Construct(0, nullptr, PageDoc::BACKGROUND_IMAGE_MODE_CENTER));
    // Without a picture the path is null rather than an empty string, and the background width
    // stays 0.
    EXPECT_EQ(plain.GetBackgroundImagePath(), nullptr);
    EXPECT_EQ(PageDocAccess::Body(plain)->bgRotation, 0);
    EXPECT_EQ(PageDocAccess::Body(plain)->bgWidth, 0);
}

// The URI decides which way this form goes. With a null URI it builds an ordinary page and the
// page argument may be null; with a URI it needs a page to copy, and fails without one.
TEST(PageHandleTest, TemplateFormWithoutUriIgnoresThePageAndNeedsOneWithUri) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(static_cast<const String*>(nullptr), nullptr));
    EXPECT_EQ(page.GetLayerCount(), 1);
    EXPECT_EQ(page.GetTemplateUri(), nullptr);
    EXPECT_GT(page.GetRuntimeHandle(), 0);
    PageDoc copy;
    EXPECT_FALSE(copy.Construct(Str("template://a").get(), nullptr));
}

// Layers come over with their ids and objects are copied, while the id and the runtime handle are
// new. The source keeps its own objects.
TEST(PageHandleTest, TemplateFormCopiesThePageAndKeepsItsOwnId) {
    PageDoc source;
    ASSERT_TRUE(source.Construct(300, 400));
    ASSERT_TRUE(source.AppendLayer(4));
    ASSERT_TRUE(source.AppendObject(NewImageAt({1, 1, 20, 20})));
    PageDoc page;
    ASSERT_TRUE(page.Construct(Str("template://grid").get(), &source));
    EXPECT_EQ(Utf8(page.GetTemplateUri()), "template://grid");
    EXPECT_EQ(page.GetLayerCount(), 2);
    EXPECT_EQ(page.GetLayerIdByIndex(1), 4);
    EXPECT_EQ(page.GetObjectCount(true), 1);
    // Different addresses: the object was copied, so the two pages can change and destroy theirs
    // independently.
    EXPECT_NE(page.GetObject(0), source.GetObject(0));
    EXPECT_NE(Utf8(page.GetId()), Utf8(source.GetId()));
    EXPECT_GT(page.GetRuntimeHandle(), 0);
    // Layers that came from the template are part of the new page's starting state, so the layer
    // list is not marked.
    EXPECT_FALSE(page.IsLayerChanged());
    // Without a width of its own yet the page keeps its size and the content is not scaled.
    EXPECT_EQ(page.GetWidth(), 0);
    EXPECT_EQ(PageDocAccess::Body(page)->loadScale, 1.0f);
    EXPECT_EQ(page.GetObject(0)->GetRect().right, 20);
    // A URI the page file cannot hold is refused.
    PageDoc tooLong;
    // SetTemplateUri refuses the same length of 1025 characters, so neither way in can store a
    // longer URI than the other.
    EXPECT_FALSE(tooLong.Construct(Str(std::string(1025, 'x')).get(), &source));
}

// Both the result and the code are checked, because several failure values are also proper
// answers: 0 is a valid layer index and a valid tag count. For these E_INVALID_STATE is what tells
// a failure from an answer.
TEST(PageHandleTest, EveryQueryBeforeConstructFailsWithInvalidState) {
    PageDoc page;
    struct Case {
        const char* name;
        std::function<bool()> failed;
    } cases[] = {
        {"GetWidth", [&] { return page.GetWidth() == -1; }},
        {"GetHeight", [&] { return page.GetHeight() == -1; }},
        {"GetRuntimeHandle", [&] { return page.GetRuntimeHandle() == -1; }},
        {"GetAppliedRotation", [&] { return page.GetAppliedRotation() == 0; }},
        {"GetAttachedHandle", [&] { return page.GetAttachedHandle() == 0; }},
        {"GetObjectEventListener", [&] { return page.GetObjectEventListener() == nullptr; }},
        {"BindInstance", [&] { return !page.BindInstance(); }},
        {"ReleaseInstance", [&] { return !page.ReleaseInstance(); }},
        {"GetInternalDirectory",
         [&] {
             // The output string is constructed first, so that the call can only fail because of
             // the page and not because of its argument.
             String out;
             out.Construct();
             return !page.GetInternalDirectory(&out);
         }},
        {"AppendObject", [&] { return !page.AppendObject(nullptr); }},
        {"GetObjectList", [&] { return page.GetObjectList() == nullptr; }},
        {"GetObjectIndex", [&] { return page.GetObjectIndex(nullptr) == -1; }},
        {"GetLayerIndex", [&] { return page.GetLayerIndex(0) == 0; }},
        {"GetCurrentLayerId", [&] { return page.GetCurrentLayerId() == -1; }},
        {"AddTag", [&] { return !page.AddTag(Str("a").get()); }},
        {"GetTagCount", [&] { return page.GetTagCount() == 0; }},
        {"SetThumbnail", [&] { return !page.SetThumbnail(nullptr); }},
        {"SetBackgroundColor", [&] { return !page.SetBackgroundColor(1); }},
        {"SetGeoTag", [&] { return !page.SetGeoTag(1, 1); }},
        {"RemoveGeoTag", [&] { return !page.RemoveGeoTag(); }},
        {"GetMinFormatVersion", [&] { return page.GetMinFormatVersion() == -1; }},
        {"SetExtraDataInt", [&] { return !page.SetExtraDataInt(Str("k").get(), 1); }},
        {"GetOrientation", [&] { return page.GetOrientation() == ORIENTATION_PORTRAIT; }},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_TRUE(c.failed()) << c.name;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE) << c.name;
    }
    // Setters without a result do nothing and set no error.
    Error::SetError(0);
    page.OnAttach(0);
    page.OnDetach();
    page.OnClose();
    page.SetObjectEventListener(nullptr);
    page.ClearChangedFlagOfLayer();
    EXPECT_EQ(Error::GetError(), 0u);
}

// The page is on the heap because the registry deletes it when the last hold is given back; a page
// on the stack would be destroyed a second time at the end of the test.
TEST(PageHandleTest, RegistryFindsConstructedPagesAndForgetsDestroyedOnes) {
    auto* page = new PageDoc();
    ASSERT_TRUE(page->Construct());
    const int handle = page->GetRuntimeHandle();
    // Two lookups with different rules: FindPageDoc knows a page by its handle from Construct on,
    // while IsExist also wants somebody to hold it.
    EXPECT_EQ(PageDoc::FindPageDoc(handle), page);
    EXPECT_FALSE(PageDoc::IsExist(page));  // constructed, held by nobody
    ASSERT_TRUE(page->BindInstance());
    EXPECT_TRUE(PageDoc::IsExist(page));
    // The last holder lets go: the registry deletes the page.
    ASSERT_TRUE(page->ReleaseInstance());
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
    // The page is deleted by now. Its old address may serve as a value to look up but must not be
    // read through.
    EXPECT_FALSE(PageDoc::IsExist(page));
    EXPECT_EQ(PageDoc::FindPageDoc(987654321), nullptr);
}

// Holds are counted: two binds need two releases, and only the second deletes the page. A release
// without a hold fails with E_DATA_NOT_FOUND and must not delete, as the first page here lives on
// the stack.
TEST(PageHandleTest, ReleaseInstanceGivesBackOneHoldAndRefusesAPageNobodyHolds) {
    PageDoc unheld;
    ASSERT_TRUE(unheld.Construct());
    Error::SetError(0);
    EXPECT_FALSE(unheld.ReleaseInstance());
    EXPECT_EQ(Error::GetError(), Error::E_DATA_NOT_FOUND);
    EXPECT_FALSE(PageDoc::IsExist(&unheld));

    auto* page = new PageDoc();
    ASSERT_TRUE(page->Construct());
    // Kept aside because the page cannot be asked for its handle after the last release.
    const int handle = page->GetRuntimeHandle();
    ASSERT_TRUE(page->BindInstance());
    ASSERT_TRUE(page->BindInstance());
    ASSERT_TRUE(page->ReleaseInstance());
    EXPECT_EQ(PageDoc::FindPageDoc(handle), page);  // one holder left
    ASSERT_TRUE(page->ReleaseInstance());
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
}

// The note and the test each have a hold on the page. RemovePage gives back the note's, the worker
// gives back the other, and the page is deleted on the worker's thread.
TEST(PageHandleTest, AHeldPageOutlivesItsRemovalAndIsReleasedFromAnotherThread) {
    ScratchCacheFolder cache;
    std::filesystem::create_directories(cache.dir() / "app");
    NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(cache.dir() / "app").get(), 300, 400));
    // AppendPage returns a pointer into the note, so the test may not delete it and has to bind
    // the page to keep it beyond its removal.
    PageDoc* page = note.AppendPage(300, 400);
    ASSERT_NE(page, nullptr);
    const int handle = page->GetRuntimeHandle();
    // Taken on the note's thread, as a worker's request does.
    ASSERT_TRUE(page->BindInstance());
    ASSERT_TRUE(note.RemovePage(0));
    // The note let go of its page; the extra hold keeps it whole.
    ASSERT_TRUE(PageDoc::IsExist(page));
    // Reading the width shows that the page is still whole after the note has removed it.
    EXPECT_EQ(page->GetWidth(), 300);
    EXPECT_EQ(note.GetPageCount(), 0);
    // The worker gives the hold back: no thread violation (this program fails on one), and the
    // page is gone.
    bool released = false;
    // The worker writes released through a reference. The join comes before the test reads it, so
    // the write is finished and visible by then.
    std::thread worker([&] { released = page->ReleaseInstance(); });
    worker.join();
    EXPECT_TRUE(released);
    EXPECT_EQ(PageDoc::FindPageDoc(handle), nullptr);
    EXPECT_TRUE(note.Close(true));
}

// An object taken off a page lives on in the undo steps that could bring it back. Dropping those
// steps frees it, so the order of freeing the object and the steps matters here.
TEST(PageHandleTest, TheHistoryOfARemovedObjectGoesWithoutReadingTheObjectAfterwards) {
    ScratchCacheFolder cache;
    std::filesystem::create_directories(cache.dir() / "app");
    NoteDoc note;
    ASSERT_TRUE(note.Construct(Str(cache.dir() / "app").get(), 300, 400));
    PageDoc* page = note.AppendPage(300, 400);
    ASSERT_NE(page, nullptr);
    auto* box = new ObjectTextBox;
    ASSERT_TRUE(box->Construct());
    ASSERT_TRUE(box->SetRect(RectF{10, 10, 60, 40}, false));
    ASSERT_TRUE(page->AppendObject(box));
    // Taken while the box is on the page. The removal lowers the count by one, and dropping the
    // box's history must not lower it a second time.
    const int count = page->GetObjectCount(true);
    ASSERT_TRUE(page->RemoveObject(box));
    // The history held the box's last reference: it goes with its steps (the sanitizer build
    // sees any read after that).
    EXPECT_TRUE(page->RemoveObjectHistory(box));
    EXPECT_EQ(page->GetObjectCount(true), count - 1);
    EXPECT_TRUE(note.Close(true));
}

// A size of 0 means that the page has none yet and takes the note's, rounded to whole numbers. A
// size given at construction is left alone.
TEST(PageHandleTest, AttachFillsSizesFromTheNoteAndKeepsItsOwn) {
    NoteStub note;
    PageDoc sized;
    ASSERT_TRUE(sized.Construct(500, 700));
    sized.OnAttach(note.Address());
    EXPECT_EQ(sized.GetWidth(), 500);
    EXPECT_EQ(sized.GetHeight(), 700);
    sized.OnDetach();

    PageDoc page;
    ASSERT_TRUE(page.Construct());
    ASSERT_TRUE(page.SetBackgroundImage(Str(note.Png("bg.png", 0xFF445566)).get()));
    // -1 marks a rotation not known yet, since a detached page has no note to take it from. The
    // attach below replaces it with the note's 90.
    EXPECT_EQ(PageDocAccess::Body(page)->bgRotation, -1);
    page.OnAttach(note.Address());
    EXPECT_EQ(page.GetWidth(), 1080);
    EXPECT_EQ(page.GetHeight(), 1920);  // 1919.2 rounded up
    EXPECT_EQ(PageDocAccess::Body(page)->bgRotation, 90);
    // The background width is filled in from the size the page has just taken, so the ratio of
    // background to page starts at 1.
    EXPECT_EQ(PageDocAccess::Body(page)->bgWidth, 1080);
    EXPECT_EQ(page.GetAppliedRotation(), 90);
    EXPECT_EQ(page.GetOrientation(), ORIENTATION_LANDSCAPE);
    EXPECT_EQ(page.GetMinFormatVersion(), 19);  // 1920 differs from 1919.2
    // The page's record is its own copy, naming the page.
    EXPECT_NE(page.GetAttachedHandle(), note.Address());
    String directory;
    ASSERT_TRUE(directory.Construct());
    ASSERT_TRUE(page.GetInternalDirectory(&directory));
    EXPECT_EQ(Utf8(&directory), note.dir.path());
    page.OnDetach();
    EXPECT_EQ(page.GetAttachedHandle(), 0);
    // A detached page has no directory to give, so the call returns false, but this is no error
    // and the code stays 0. A page that was never constructed sets E_INVALID_STATE instead.
    Error::SetError(0);
    EXPECT_FALSE(page.GetInternalDirectory(&directory));
    EXPECT_EQ(Error::GetError(), 0u);
}

TEST(PageHandleTest, MinimumFormatVersionIs18WhenTheHeightsAgree) {
    NoteStub note;
    // Set before the attach, because the page copies the record. The page then takes 1920 as well,
    // both heights agree, and 18 is enough.
    note.record.noteHeight = 1920.0f;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    EXPECT_EQ(page.GetMinFormatVersion(), 18);
    page.OnDetach();
}

// A stroke kind that needs a later format version than strokes do (as a newer object kind would).
class PageHandleLaterStroke : public ObjectStroke {
public:
    // Answers from a field, so that the test can raise the requirement while the stroke is on the
    // page.
    int GetMinFormatVersion() const override { return needed; }
    int needed = 18;
};

// What the objects need is asked anew once anything on the page changes (a save keeps the new
// answer), and the note-height part is looked at every time.
TEST_F(AttachedPageTest, MinimumFormatVersionFollowsChangedObjectsAndTheNoteHeight) {
    // Makes the heights equal in the page's own copy of the record, so that the height asks for no
    // more than 18 and the stroke's part can be seen by itself.
    Body().attachedHandle->noteHeight = static_cast<float>(page.GetHeight());
    auto* stroke = new PageHandleLaterStroke();
    const PointF points[2] = {{1, 1}, {5, 5}};
    const float pressures[2] = {0.5f, 0.5f};
    const int32_t times[2] = {0, 8};
    ASSERT_TRUE(stroke->Construct(nullptr, points, pressures, times, 2));
    ASSERT_TRUE(page.AppendObject(stroke));
    // The save clears the changed flag. From here the answer for the objects is the one the save
    // kept, as nothing on the page has changed since.
    ASSERT_TRUE(page.Save());
    ASSERT_FALSE(page.IsChanged());
    EXPECT_EQ(page.GetMinFormatVersion(), 18);
    // Writing to the record does not mark the page changed, and still the answer goes to 19 and
    // back to 18. So the height is compared on each call and not kept with the answer for the
    // objects.
    Body().attachedHandle->noteHeight += 1;
    EXPECT_EQ(page.GetMinFormatVersion(), 19);
    Body().attachedHandle->noteHeight -= 1;
    EXPECT_EQ(page.GetMinFormatVersion(), 18);
    // Raising the field alone is invisible to the page. The added point marks the page changed,
    // and that makes it ask the stroke again and find 25.
    stroke->needed = 25;
    ASSERT_TRUE(stroke->AddPoint(PointF{2, 2}, 0.5f, 16));
    ASSERT_TRUE(page.IsChanged());
    EXPECT_EQ(page.GetMinFormatVersion(), 25);
    ASSERT_TRUE(page.Save());
    ASSERT_FALSE(page.IsChanged());
    // Asked twice after the save, so that the kept answer is seen to stay the same when it is read
    // again.
    EXPECT_EQ(page.GetMinFormatVersion(), 25);
    EXPECT_EQ(page.GetMinFormatVersion(), 25);
}

// An attach with 0 takes away the record but leaves layers and runtime handle alone, so the page
// works on as a detached one.
TEST(PageHandleTest, AttachWithNullDropsTheRecordOnly) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    page.OnAttach(0);
    EXPECT_EQ(page.GetAttachedHandle(), 0);
    EXPECT_EQ(page.GetLayerCount(), 1);
    EXPECT_GT(page.GetRuntimeHandle(), 0);
}

// Without a store there are no picture references to give back. The detach must still reach the
// point where it drops the record and not stop halfway.
TEST(PageHandleTest, DetachWithoutAMediaStoreStillDropsTheRecord) {
    NoteStub note(false);
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    ASSERT_NE(page.GetAttachedHandle(), 0);
    page.OnDetach();
    EXPECT_EQ(page.GetAttachedHandle(), 0);
    // Detached, changes are no longer recorded for undo.
    EXPECT_TRUE(page.AppendLayer(3));
}

// One attach has two pictures to bind. The thumbnail's failure must neither end the attach nor
// keep the background from being bound.
TEST(PageHandleTest, AttachBindsTheBackgroundEvenWhenTheThumbnailFails) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const BitmapPtr thumb(NewFilledBitmap(0xFF010203));
    ASSERT_TRUE(page.SetThumbnail(thumb.get()));
    // The path is copied while the file is there, because the attach may change what the page
    // answers.
    const std::string temporary = Utf8(page.GetThumbnailPath());
    ASSERT_TRUE(kavel_test::Exists(temporary));
    ASSERT_EQ(std::remove(temporary.c_str()), 0);  // the thumbnail can no longer be bound
    ASSERT_TRUE(page.SetBackgroundImage(Str(note.Png("bg.png", 0xFF445566)).get()));

    page.OnAttach(note.Address());
    EXPECT_EQ(page.GetThumbnailPath(), nullptr);
    // The id under which the store keeps the picture; -1 means that the page has nothing bound.
    const int bgId = PageDocAccess::Body(page)->bgImageUriMediaId;
    ASSERT_NE(bgId, -1);
    EXPECT_EQ(note.store.GetReferenceCount(bgId), 1);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the path
    // begins with the media folder. The background now names the store's copy and not the file it
    // was set from.
    EXPECT_EQ(Utf8(page.GetBackgroundImagePath()).rfind(note.MediaFolder(), 0), 0u);
    page.OnDetach();
    // The detach gives back the page's one reference and forgets the id, so a later detach cannot
    // release it again.
    EXPECT_EQ(note.store.GetReferenceCount(bgId), 0);
    EXPECT_EQ(PageDocAccess::Body(page)->bgImageUriMediaId, -1);
}

// Here the temporary file is intact and the store is what fails. The page no longer names the file
// after the attach, so the attach has to delete it or it would stay in the cache folder.
TEST(PageHandleTest, AThumbnailTheStoreCannotTakeLeavesNoTemporaryFile) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const BitmapPtr thumb(NewFilledBitmap(0xFF010203));
    ASSERT_TRUE(page.SetThumbnail(thumb.get()));
    const std::string temporary = Utf8(page.GetThumbnailPath());
    ASSERT_TRUE(kavel_test::Exists(temporary));
    std::filesystem::remove_all(note.MediaFolder());  // the store cannot copy files in
    page.OnAttach(note.Address());
    // The attach as a whole goes through; the page just has no thumbnail afterwards.
    EXPECT_NE(page.GetAttachedHandle(), 0);
    EXPECT_EQ(page.GetThumbnailPath(), nullptr);
    EXPECT_FALSE(kavel_test::Exists(temporary));
    page.OnDetach();
}

// A second attach without a detach in between builds a new history, and the steps of the first are
// gone. The layers must be pointed at the new manager as well, or they would go on recording into
// the old one.
TEST(PageHandleTest, SecondAttachStartsAFreshHistory) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    // Gives the first history a committed step, so that its loss in the second attach can be seen.
    ASSERT_TRUE(page.SetBackgroundColor(0xFF000000));
    HistoryUpdateInfo info;
    ASSERT_TRUE(PageDocAccess::Body(page)->historyManager->CommitHistory(&info));
    ASSERT_TRUE(PageDocAccess::Body(page)->historyManager->IsUndoable());
    page.OnAttach(note.Address());
    EXPECT_FALSE(PageDocAccess::Body(page)->historyManager->IsUndoable());
    // Layers record into the new history.
    EXPECT_EQ(PageDocAccess::Body(page)->currentLayer->GetAttachedHandle()->historyManager,
              PageDocAccess::Body(page)->historyManager.get());
    page.OnDetach();
}

TEST_F(AttachedPageTest, CallsFromAnotherThreadAreFlaggedAndStillPerformed) {
    // Takes over from the failing hook until the end of the test; without it the calls below would
    // fail the test.
    CountViolations violations;
    uint32_t code = 0;
    bool result = false;
    std::thread other([&] {
        // The code is cleared, and read right after the call, on the worker itself, so that it
        // belongs to this one call.
        Error::SetError(0);
        result = page.SetGeoTag(12.5, 45.0);
        code = Error::GetError();
    });
    other.join();
    // The thread check reports and does not refuse: E_INVALID_STATE is set, the hook is called,
    // and yet the tag is stored and the call returns true. So a true result does not mean that no
    // code was set.
    EXPECT_TRUE(result);
    EXPECT_EQ(code, Error::E_INVALID_STATE);
    EXPECT_EQ(page.GetGeoTagLatitude(), 12.5);
    EXPECT_EQ(violations.Count(), 1);
    // One call, one report (an operation built on another checks once).
    std::thread layer([&] { result = page.AppendLayer(5); });
    layer.join();
    EXPECT_TRUE(result);
    // The layer is really there, behind layer 0, although the call came from the wrong thread.
    EXPECT_EQ(page.GetLayerIndex(5), 1);
    EXPECT_EQ(violations.Count(), 2);
    // Queries that run no check stay silent from anywhere.
    std::thread quiet([&] { page.GetWidth(); });
    quiet.join();
    // Still 2: the width query added nothing to the two reports from SetGeoTag and AppendLayer.
    EXPECT_EQ(violations.Count(), 2);
}

// Writes each event down as text, as kind, number of objects and action, so that a test can
// compare order and content in one go. The list is read during the call and no pointer to it is
// kept.
struct RecordingListener : ObjectEventListener {
    std::vector<std::string> calls;
    void OnAddObject(PageDoc*, const ObjectList* objects, int action) override {
        calls.push_back("add " + std::to_string(objects->GetCount()) + " " +
                        std::to_string(action));
    }
    void OnRemoveObject(PageDoc*, const ObjectList* objects, int action) override {
        calls.push_back("remove " + std::to_string(objects->GetCount()) + " " +
                        std::to_string(action));
    }
    void OnChangeObject(PageDoc*, ObjectBase*, int action) override {
        calls.push_back("change " + std::to_string(action));
    }
};

// Follows one append through commit, undo and redo. The listener hears of the object at the
// commit, and of its removal at the undo.
TEST_F(AttachedPageTest, ObjectListenerHearsCommittedAndUndoneObjects) {
    RecordingListener listener;
    page.SetObjectEventListener(&listener);
    EXPECT_EQ(page.GetObjectEventListener(), &listener);
    ASSERT_TRUE(page.AppendObject(NewImageAt({1, 1, 2, 2})));
    EXPECT_TRUE(listener.calls.empty());  // nothing before the step is committed
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(History().Undo() != nullptr);
    // The append was committed with action 0 and one object; undoing it reports the removal of one
    // object with action 1.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"add 1 0", "remove 1 1"}));
    // The listener is a local and the page outlives it, so it has to be taken off before the test
    // ends. The redo below then adds no third call.
    page.SetObjectEventListener(nullptr);
    ASSERT_TRUE(History().Redo() != nullptr);
    EXPECT_EQ(listener.calls.size(), 2u);
}

// The directory is written in more than one record, as the layers have their own; all of them must
// follow. The pictures are found through the media store by id and so do not depend on it.
TEST_F(AttachedPageTest, ChangingTheInternalDirectoryKeepsThePicturesOfTheStore) {
    const BitmapPtr bitmap(NewFilledBitmap(0xFF102030));
    ASSERT_TRUE(page.SetThumbnail(bitmap.get()));
    const std::string before = Utf8(page.GetThumbnailPath());
    kavel_test::TempDir moved;
    page.ChangeInternalDirectory(Str(moved.path()).get(), Str("cache").get());
    String directory;
    ASSERT_TRUE(directory.Construct());
    ASSERT_TRUE(page.GetInternalDirectory(&directory));
    EXPECT_EQ(Utf8(&directory), moved.path());
    // The layer's copy of the record was updated too, not just the page's.
    EXPECT_EQ(Utf8(Body().currentLayer->GetAttachedHandle()->GetInternalDirectory()), moved.path());
    // The store did not move: the thumbnail still resolves to its file.
    EXPECT_EQ(Utf8(page.GetThumbnailPath()), before);
    // The thumbnail is still bound in the store; the change of directory did not release it.
    EXPECT_NE(Body().thumbnailMediaId, -1);
}

// ---------------------------------------------------------------------------------------------
// Objects

TEST(PageObjectTest, CreateObjectMakesTheFourKindsOnly) {
    // The second argument asks for a template object and is true for type 2 alone. Both values are
    // thus tried, and the flag is seen to reach the object unchanged.
    for (int type = 1; type <= 4; ++type) {
        ObjectBase* object = PageDoc::CreateObject(static_cast<ObjectBase::Type>(type), type == 2);
        ASSERT_NE(object, nullptr) << type;
        EXPECT_EQ(object->GetType(), type);
        EXPECT_EQ(object->GetTemplateProperty(), type == 2);
        delete object;
    }
    // The neighbours of the accepted range 1 to 4, and a negative value. Each gives null with
    // E_INVALID_ARG.
    for (int type : {0, 5, -1}) {
        Error::SetError(0);
        EXPECT_EQ(PageDoc::CreateObject(static_cast<ObjectBase::Type>(type)), nullptr) << type;
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG) << type;
    }
}

// An object can be on one page at a time. Each way of adding it again, by itself, at an index or
// in a list, must see that it is already attached and fail with E_ALREADY_SET.
TEST(PageObjectTest, AnObjectOfAPageIsRefusedByEveryAppend) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(100, 100));
    ObjectBase* object = NewImageAt({1, 1, 10, 10});
    ASSERT_TRUE(page.AppendObject(object));
    // Appending stamps an object with the record clock. A refused append must not do so, so the
    // stamp is compared afterwards.
    const int32_t stamp = object->GetCreateTimeStamp();
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(object));
    struct Case {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"append", [&] { return page.AppendObject(object); }},
        {"insert", [&] { return page.InsertObject(object, 0); }},
        {"append list", [&] { return page.AppendObjectList(&list); }},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET) << c.name;
    }
    EXPECT_EQ(page.GetObjectCount(true), 1);
    EXPECT_EQ(object->GetCreateTimeStamp(), stamp);

    // A container holding an object that has since gone onto a page is refused too.
    auto* group = static_cast<ObjectContainer*>(PageDoc::CreateObject(ObjectBase::TYPE_CONTAINER));
    ASSERT_NE(group, nullptr);
    // The object goes into the group and onto the page. Being in a group is not yet being on a
    // page, so the page still takes it by itself; from then on the group has a member that is
    // attached, and that makes the group unacceptable.
    ObjectBase* inner = NewImageAt({2, 2, 4, 4});
    // An extra hold, so that the object stays alive when the group holding it is deleted below. It
    // is given back after that.
    ASSERT_TRUE(ObjectInstanceManager::Bind(inner));
    ASSERT_TRUE(group->AppendObject(inner));
    ASSERT_TRUE(page.AppendObject(inner));
    Error::SetError(0);
    EXPECT_FALSE(page.AppendObject(group));
    EXPECT_EQ(Error::GetError(), Error::E_ALREADY_SET);
    // The refused group was not attached, so it is still the test's to delete.
    EXPECT_EQ(group->GetAttachedHandle(), 0);
    delete group;
    ObjectInstanceManager::Release(inner, true);
    Error::SetError(0);
    EXPECT_FALSE(page.AppendObject(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// Tests of the clock that stamps objects as they are added. recordTime is the count of ticks,
// recordLastTime the moment of the last advance in microseconds. One tick is 10,000 microseconds,
// or a hundredth of a second.
struct RecordClockTest : ::testing::Test {
    PageDoc page;
    void SetUp() override { ASSERT_TRUE(page.Construct(100, 100)); }
    PageDocImpl& Body() { return *PageDocAccess::Body(page); }
    // The clock as if its last advance were ahead of now: the next advances fall within a tick.
    void Freeze() { Body().recordLastTime = Doc::GetCurrentTimeMicroseconds() + 60'000'000; }
    // A stroke with one point at each of the two times. Its duration is the difference between
    // them, with 10 units to a tick; the page uses it to work out when the stroke began.
    ObjectStroke* Stroke(int32_t firstTime, int32_t lastTime) {
        auto* stroke = static_cast<ObjectStroke*>(PageDoc::CreateObject(ObjectBase::TYPE_STROKE));
        stroke->AddPoint({1, 1}, 1.0f, firstTime);
        stroke->AddPoint({5, 5}, 1.0f, lastTime);
        return stroke;
    }
};

// Even if no tick has passed, each add moves the clock on by one, so stamps stay distinct: from
// 500 they are 501 and 502. They follow the order of the calls, so the object inserted at index 0
// still has the later stamp.
TEST_F(RecordClockTest, ObjectsWithinOneTickGetConsecutiveStamps) {
    Freeze();
    Body().recordTime = 500;
    ObjectBase* a = NewImageAt({1, 1, 2, 2});
    ObjectBase* b = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(page.AppendObject(a));
    ASSERT_TRUE(page.InsertObject(b, 0));
    EXPECT_EQ(a->GetCreateTimeStamp(), 501);
    EXPECT_EQ(b->GetCreateTimeStamp(), 502);
    EXPECT_TRUE(a->IsRecorded());  // the flag stays while recording
}

// A stroke reaches the page when it is finished, but its stamp should tell when it was started, so
// the page takes its duration off the current tick.
TEST_F(RecordClockTest, StrokeIsStampedWithTheTickItBegan) {
    Freeze();
    Body().recordTime = 1000;
    ObjectStroke* stroke = Stroke(2000, 3000);  // 1,000 units: 100 ticks
    ASSERT_TRUE(page.AppendObject(stroke));
    // The append moves the clock from 1000 to 1001, and the 100 ticks of the stroke are
    // subtracted, which gives 901.
    EXPECT_EQ(stroke->GetCreateTimeStamp(), 1001 - 100);
}

TEST_F(RecordClockTest, ElapsedTimeAdvancesTheClockByTicks) {
    Body().recordTime = 10;
    Body().recordLastTime = Doc::GetCurrentTimeMicroseconds() - 5'000'000;  // 5 s: 500 ticks
    ObjectBase* a = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(page.AppendObject(a));
    // 10 and 500 elapsed ticks make at least 510. The upper limit leaves 20 ticks, a fifth of a
    // second, for the time the test itself takes.
    EXPECT_GE(a->GetCreateTimeStamp(), 510);
    EXPECT_LT(a->GetCreateTimeStamp(), 530);
}

// The clock is a 32-bit count. When the next value would not fit, it starts over at 1 instead of
// overflowing into negative stamps.
TEST_F(RecordClockTest, ClockRestartsAtOneWhenItCannotCountFurther) {
    struct Case {
        const char* name;
        int32_t recordTime;
        // 64 bits, because the first case alone is larger than an int32_t. Turned into
        // microseconds below it is multiplied by 10,000 again.
        int64_t pastTicks;
    } cases[] = {
        {"pause over the largest count", 7, int64_t{INT32_MAX} + 10},
        {"sum over the largest count", INT32_MAX - 5, 100},
    };
    for (const Case& c : cases) {
        // Both fields are set anew for each case, as the case before left the clock at 1 with a
        // fresh time.
        Body().recordTime = c.recordTime;
        // In the first case the pause by itself is more ticks than fit. In the second the pause is
        // just 100 ticks, but added to a count 5 short of the largest value it goes over.
        Body().recordLastTime = Doc::GetCurrentTimeMicroseconds() - c.pastTicks * 10000;
        ObjectBase* object = NewImageAt({1, 1, 2, 2});
        ASSERT_TRUE(page.AppendObject(object)) << c.name;
        EXPECT_EQ(object->GetCreateTimeStamp(), 1) << c.name;
        EXPECT_EQ(Body().recordTime, 1) << c.name;
    }
}

// While recording is stopped the clock stands still: objects added then share the current tick,
// and neither of its two fields moves.
TEST_F(RecordClockTest, StoppedRecordingStampsTheSameTickAndClearsTheFlag) {
    Body().recordTime = 42;
    page.StopRecord();
    const int64_t last = Body().recordLastTime;
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    std::vector<ObjectBase*> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(NewImageAt({1, 1, 2, 2}));
        // Set by hand beforehand, so that the flag being off afterwards shows that the append
        // cleared it.
        objects.back()->SetRecorded(true);
        ASSERT_TRUE(list.Add(objects.back()));
    }
    ASSERT_TRUE(page.AppendObjectList(&list));
    for (ObjectBase* object : objects) {
        EXPECT_EQ(object->GetCreateTimeStamp(), 42);
        EXPECT_FALSE(object->IsRecorded());
    }
    EXPECT_EQ(Body().recordTime, 42);
    EXPECT_EQ(Body().recordLastTime, last);
    EXPECT_FALSE(page.HasRecordedObject());
    page.StartRecord();
    EXPECT_TRUE(page.IsRecording());
    // Starting again does not advance the clock by itself; the next object added does that.
    EXPECT_EQ(Body().recordTime, 42);
}

// A list counts as one event. The clock goes from 7 to 8 once, and the three objects share the
// stamp 8 instead of getting 8, 9 and 10.
TEST_F(RecordClockTest, ListAppendAdvancesTheClockOnce) {
    Freeze();
    Body().recordTime = 7;
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    std::vector<ObjectBase*> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(NewImageAt({1, 1, 2, 2}));
        ASSERT_TRUE(list.Add(objects.back()));
    }
    ASSERT_TRUE(page.AppendObjectList(&list));
    for (ObjectBase* object : objects) EXPECT_EQ(object->GetCreateTimeStamp(), 8);
    EXPECT_EQ(page.GetObjectCount(true), 3);
    ObjectList empty;
    ASSERT_TRUE(empty.Construct());
    // An empty list is refused, not accepted as nothing to do.
    EXPECT_FALSE(page.AppendObjectList(&empty));
}

// Walks one page through its object operations. The order after the inserts is b, a, c; the checks
// below depend on it.
TEST(PageObjectTest, InsertRemoveDetachAndLookups) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(100, 100));
    ObjectBase* a = NewImageAt({1, 1, 2, 2});
    ObjectBase* b = NewImageAt({1, 1, 2, 2});
    ObjectBase* c = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(page.AppendObject(a));
    ASSERT_TRUE(page.InsertObject(b, 0));
    ASSERT_TRUE(page.InsertObject(c, 2));  // at the count: appends
    Error::SetError(0);
    ObjectBase* d = NewImageAt({1, 1, 2, 2});
    // The page holds three objects, so index 3 would still append and 4 is the first that is out
    // of range.
    EXPECT_FALSE(page.InsertObject(d, 4));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    // After the refusal the object has no page, so the test still owns it and deletes it.
    EXPECT_EQ(d->GetAttachedHandle(), 0);
    delete d;
    EXPECT_EQ(page.GetObject(0), b);
    EXPECT_EQ(page.GetObject(1), a);
    EXPECT_EQ(page.GetObjectIndex(c), 2);
    EXPECT_EQ(page.GetObjectByRuntimeHandle(a->GetRuntimeHandle()), a);
    Error::SetError(0);
    EXPECT_EQ(page.GetObject(3), nullptr);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);

    // The argument of GetObjectCount says whether hidden objects count: three with them, two
    // without.
    c->SetVisibility(false);
    EXPECT_EQ(page.GetObjectCount(true), 3);
    EXPECT_EQ(page.GetObjectCount(false), 2);

    // Detached, the object is the caller's again and can come back.
    ASSERT_TRUE(page.DetachObject(a));
    EXPECT_EQ(a->GetAttachedHandle(), 0);
    // With a gone the order is b, c. Appending it again puts it at the end, at index 2, and not
    // back in its old place.
    EXPECT_EQ(page.GetObjectIndex(a), -1);
    ASSERT_TRUE(page.AppendObject(a));
    EXPECT_EQ(page.GetObjectIndex(a), 2);

    // Removing an object of another page changes nothing.
    PageDoc other;
    ASSERT_TRUE(other.Construct(10, 10));
    ObjectBase* foreign = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(other.AppendObject(foreign));
    // The two calls treat a stranger differently. RemoveObject has nothing to do and returns true;
    // DetachObject would have to hand the object over to the caller, so it returns false.
    EXPECT_TRUE(page.RemoveObject(foreign));
    EXPECT_EQ(other.GetObjectIndex(foreign), 0);
    EXPECT_FALSE(page.DetachObject(foreign));

    ASSERT_TRUE(page.RemoveObject(b));
    EXPECT_EQ(page.GetObjectCount(true), 2);
    ASSERT_TRUE(page.RemoveAllObject());
    EXPECT_EQ(page.GetObjectCount(true), 0);
}

// An object counts as a template object by the flag given at its creation. It is still an ordinary
// object of the page and is removed like any other.
TEST(PageObjectTest, TemplateObjectsAreListedApart) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(100, 100));
    ObjectBase* background = PageDoc::CreateObject(ObjectBase::TYPE_IMAGE, true);
    ObjectBase* plain = PageDoc::CreateObject(ObjectBase::TYPE_IMAGE);
    ASSERT_TRUE(page.AppendObject(background));
    ASSERT_TRUE(page.AppendObject(plain));
    const ObjectList* templates = page.GetTemplateObjectList();
    ASSERT_NE(templates, nullptr);
    ASSERT_EQ(templates->GetCount(), 1);
    EXPECT_EQ(templates->Get(0), background);
    ASSERT_TRUE(page.RemoveObject(background));
    // The list is asked for again after the removal, so that it is gathered from the present
    // objects.
    EXPECT_EQ(page.GetTemplateObjectList()->GetCount(), 0);
}

// A temporary thumbnail belongs to the page that made it. The file goes when a new thumbnail
// replaces it, and with the page if it was never attached.
TEST(PageImageTest, DestroyingADetachedPageDeletesItsTemporaryThumbnail) {
    NoteStub note;
    std::string temporary;
    {
        // The inner block destroys the page while the stub's folder is still there. Otherwise the
        // file would vanish with the folder and prove nothing about the page.
        PageDoc page;
        ASSERT_TRUE(page.Construct());
        const BitmapPtr bitmap(NewFilledBitmap(0xFF102030));
        ASSERT_TRUE(page.SetThumbnail(bitmap.get()));
        temporary = Utf8(page.GetThumbnailPath());
        ASSERT_TRUE(kavel_test::Exists(temporary));
        // A new thumbnail replaces the temporary file of the old one.
        ASSERT_TRUE(page.SetThumbnail(NewBitmapHolder(0xFF405060).get()));
        EXPECT_FALSE(kavel_test::Exists(temporary));
        temporary = Utf8(page.GetThumbnailPath());
        ASSERT_TRUE(kavel_test::Exists(temporary));
    }
    EXPECT_FALSE(kavel_test::Exists(temporary));
}

// Each form of GetObjectList fills the same list and returns it. A result is good until the next
// call, so whoever needs it longer has to copy it.
TEST(PageObjectTest, FiltersShareOneResultList) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(100, 100));
    ObjectBase* image = NewImageAt({1, 1, 2, 2});
    ObjectBase* stroke = PageDoc::CreateObject(ObjectBase::TYPE_STROKE);
    ObjectBase* tagged = NewImageAt({1, 1, 2, 2});
    ObjectBase* nullValue = NewImageAt({1, 1, 2, 2});
    const auto key = Str("kind");
    // This object has a text and a number under the same key. The kinds of extra data are kept
    // apart, so setting the one does not replace the other and each search finds it by its own
    // kind.
    ASSERT_TRUE(tagged->SetExtraDataString(key.get(), Str("map").get()));
    ASSERT_TRUE(tagged->SetExtraDataInt(key.get(), 7));
    // The key is there and its value is null. Searching for null finds this object, but not those
    // that have no such key at all.
    ASSERT_TRUE(nullValue->SetExtraDataString(key.get(), nullptr));
    for (ObjectBase* object : {image, stroke, tagged, nullValue}) {
        ASSERT_TRUE(page.AppendObject(object));
    }
    const ObjectList* images = page.GetObjectList(PageDoc::FIND_TYPE_IMAGE);
    ASSERT_NE(images, nullptr);
    // The plain image, the tagged one and the one with the null value are all images.
    EXPECT_EQ(images->GetCount(), 3);
    const ObjectList* strokes = page.GetObjectList(PageDoc::FIND_TYPE_STROKE);
    // The same address as the list of images, which by now holds the strokes instead.
    EXPECT_EQ(strokes, images);
    ASSERT_EQ(strokes->GetCount(), 1);
    EXPECT_EQ(strokes->Get(0), stroke);
    EXPECT_EQ(page.GetObjectList(PageDoc::FIND_TYPE_ALL)->GetCount(), 4);

    const ObjectList* byInt = page.GetObjectList(PageDoc::FIND_TYPE_ALL, key.get(), 7);
    ASSERT_EQ(byInt->GetCount(), 1);
    EXPECT_EQ(byInt->Get(0), tagged);
    const ObjectList* byText =
        page.GetObjectList(PageDoc::FIND_TYPE_IMAGE, key.get(), Str("map").get());
    ASSERT_EQ(byText->GetCount(), 1);
    EXPECT_EQ(byText->Get(0), tagged);
    const ObjectList* byNull =
        page.GetObjectList(PageDoc::FIND_TYPE_ALL, key.get(), static_cast<const String*>(nullptr));
    ASSERT_EQ(byNull->GetCount(), 1);
    EXPECT_EQ(byNull->Get(0), nullValue);
    EXPECT_EQ(page.GetObjectList()->GetCount(), 4);
}

// When the history refuses the command, the append has to be taken back in full. The same object
// is tried three ways in a row: if one refusal left it attached or listed, the checks after it
// would show that.
TEST_F(AttachedPageTest, RefusedAppendsLeaveTheObjectWithTheCaller) {
    RefuseHistory();
    ObjectBase* object = NewImageAt({1, 1, 2, 2});
    EXPECT_FALSE(page.AppendObject(object));
    EXPECT_EQ(object->GetAttachedHandle(), 0);
    EXPECT_EQ(page.GetObjectCount(true), 0);
    EXPECT_FALSE(page.InsertObject(object, 0));
    EXPECT_EQ(page.GetObjectCount(true), 0);
    ObjectList list;
    ASSERT_TRUE(list.Construct());
    ASSERT_TRUE(list.Add(object));
    EXPECT_FALSE(page.AppendObjectList(&list));
    EXPECT_EQ(page.GetObjectCount(true), 0);
    // Had the page kept a hold on the object, this would free it twice.
    delete object;  // the caller's, and only the caller's
}

// The same rule for removals: the object is back on the page, at its old index, alive and
// attached, when the history refuses the command.
TEST_F(AttachedPageTest, RefusedRemovalsLeaveTheObjectsOnThePage) {
    std::vector<ObjectBase*> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(NewImageAt({1, 1, 2, 2}));
        ASSERT_TRUE(page.AppendObject(objects.back()));
    }
    ASSERT_TRUE(Commit());
    // Gives RemoveSelectedObject something to remove. The selection is made before the history
    // starts refusing.
    ASSERT_TRUE(Body().currentLayer->SelectObject(objects[1]));
    RefuseHistory();
    struct Case {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"remove", [&] { return page.RemoveObject(objects[1]); }},
        {"detach", [&] { return page.DetachObject(objects[2]); }},
        {"remove selected", [&] { return page.RemoveSelectedObject(); }},
        {"remove all", [&] { return page.RemoveAllObject(); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.name;
        // Fatal, since the cases share one page and the loop below reads all three objects by
        // index. A case that lost one would make the rest meaningless.
        ASSERT_EQ(page.GetObjectCount(true), 3) << c.name;
        for (size_t i = 0; i < objects.size(); ++i) {
            EXPECT_EQ(page.GetObject(static_cast<int>(i)), objects[i]) << c.name;
            // Still alive and attached: reading it is safe under AddressSanitizer.
            EXPECT_NE(objects[i]->GetAttachedHandle(), 0) << c.name;
            EXPECT_EQ(objects[i]->GetRect().right, 2) << c.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Layers

TEST(PageLayerTest, AddingLayersChecksIndexBeforeId) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    // InsertLayer takes the id first and the index second. The case with both wrong reports
    // E_OUT_OF_RANGE and so shows that the index is looked at before the id.
    struct Case {
        const char* name;
        std::function<bool()> call;
        uint32_t code;
    } cases[] = {
        {"append negative id", [&] { return page.AppendLayer(-1); }, Error::E_INVALID_ARG},
        {"append existing id", [&] { return page.AppendLayer(0); }, Error::E_ALREADY_SET},
        {"insert past the end", [&] { return page.InsertLayer(5, 2); }, Error::E_OUT_OF_RANGE},
        {"insert before the start", [&] { return page.InsertLayer(5, -1); }, Error::E_OUT_OF_RANGE},
        {"index checked first", [&] { return page.InsertLayer(-1, -1); }, Error::E_OUT_OF_RANGE},
        {"only layer", [&] { return page.RemoveLayer(0); }, Error::E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(Error::GetError(), c.code) << c.name;
        EXPECT_EQ(page.GetLayerCount(), 1) << c.name;
    }
    // Refused calls do not mark the layer list; the insert below is the first that does.
    EXPECT_FALSE(page.IsLayerChanged());
    ASSERT_TRUE(page.InsertLayer(5, 1));  // at the count: appends
    EXPECT_EQ(page.GetLayerIdByIndex(1), 5);
    EXPECT_TRUE(page.IsLayerChanged());
    EXPECT_TRUE(page.RemoveLayer(99));  // no such layer: nothing to do
    EXPECT_EQ(page.GetLayerCount(), 2);
    Error::SetError(0);
    // Index 2 is one past the last of two layers. It gives -1 with a code, as does a page without
    // a body, but the code differs.
    EXPECT_EQ(page.GetLayerIdByIndex(2), -1);
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(page.GetLayerIndex(42), -1);
}

// A page needs a current layer at all times. When it is removed, the layer that moves into its
// index takes over, or the one before it if there is none.
TEST(PageLayerTest, RemovingTheCurrentLayerMovesToTheNextOrThePrevious) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    ASSERT_TRUE(page.AppendLayer(1));
    ASSERT_TRUE(page.AppendLayer(2));
    ASSERT_TRUE(page.SetCurrentLayer(1));
    // Layers 0, 1, 2 become 0, 2. Layer 2 now stands at index 1, where the removed one was, and
    // becomes current.
    ASSERT_TRUE(page.RemoveLayer(1));
    EXPECT_EQ(page.GetCurrentLayerId(), 2);
    ASSERT_TRUE(page.RemoveLayer(2));  // the last one: the one before it
    EXPECT_EQ(page.GetCurrentLayerId(), 0);
    Error::SetError(0);
    EXPECT_FALSE(page.SetCurrentLayer(7));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// A step that goes too far is shortened to what fits. A step other than 0 that shrinks to nothing
// is refused, while a step of 0 asked for as such succeeds and does nothing.
TEST(PageLayerTest, MovesAreClampedAndRefusedAtTheEnds) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    for (int id : {1, 2, 3}) ASSERT_TRUE(page.AppendLayer(id));
    // Layer 1 stands at index 1, so -5 is cut to -1 and the order becomes 1, 0, 2, 3.
    ASSERT_TRUE(page.MoveLayerIndex(1, -5));
    EXPECT_EQ(page.GetLayerIdByIndex(0), 1);
    EXPECT_EQ(page.GetLayerIdByIndex(1), 0);
    Error::SetError(0);
    EXPECT_FALSE(page.MoveLayerIndex(1, -1));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_FALSE(page.MoveLayerIndex(3, 1));
    EXPECT_TRUE(page.MoveLayerIndex(3, 0));
    Error::SetError(0);
    EXPECT_FALSE(page.MoveLayerIndex(9, 1));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// Moving a layer may need memory for the list. If there is none, the layer must stay where it was
// and not fall out of the list between being taken out and put back.
TEST(PageLayerTest, MoveThatCannotGrowTheListKeepsTheLayer) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    for (int id : {1, 2}) ASSERT_TRUE(page.AppendLayer(id));
    PageDocImpl& body = *PageDocAccess::Body(page);
    auto* first = static_cast<LayerDoc*>(body.layerList.Get(0));
    // Both directions: 2 moves the layer at index 0 to the end, -2 moves the one at index 2 to the
    // front.
    for (int wanted : {2, -2}) {
        auto* moving = static_cast<LayerDoc*>(body.layerList.Get(wanted > 0 ? 0 : 2));
        int step = wanted;
        // Starts as true, so that a false afterwards can only come from the call.
        bool moved = true;
        {
            // Allocations fail until the end of this inner block. It holds nothing but the move,
            // as the checks of googletest need memory themselves.
            kavel_test::FailAllocations fail;
            moved = body.MoveLayerIndex(moving, &step);
        }
        EXPECT_FALSE(moved) << wanted;
        // The step is passed in and out: the body writes back how far the layer really went, which
        // after a failure is 0.
        EXPECT_EQ(step, 0) << wanted;
        EXPECT_EQ(body.layerList.GetCount(), 3) << wanted;
        EXPECT_EQ(body.layerList.Get(0), first) << wanted;
    }
    // With memory the same move goes through.
    int step = 2;
    // The order 0, 1, 2 becomes 1, 2, 0.
    ASSERT_TRUE(body.MoveLayerIndex(first, &step));
    EXPECT_EQ(page.GetLayerIdByIndex(2), 0);
    EXPECT_EQ(page.GetLayerIdByIndex(0), 1);
}

// The layer-changed flag stands for the list of layers, meaning which there are and in what order.
// Names, event forwarding and choosing the current layer leave it alone.
TEST(PageLayerTest, NamesAndFlagsDoNotMarkTheLayerList) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    ASSERT_TRUE(page.SetLayerName(0, Str("ink").get()));
    EXPECT_EQ(Utf8(page.GetLayerName(0)), "ink");
    ASSERT_TRUE(page.SetLayerEventForwardEnabled(0, false));
    EXPECT_FALSE(page.IsLayerEventForwardEnabled(0));
    ASSERT_TRUE(page.SetCurrentLayer(0));
    EXPECT_FALSE(page.IsLayerChanged());
    Error::SetError(0);
    EXPECT_FALSE(page.SetLayerName(3, Str("x").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    // A null name takes the name away, and the getter then returns null and not an empty string.
    ASSERT_TRUE(page.SetLayerName(0, nullptr));
    EXPECT_EQ(page.GetLayerName(0), nullptr);
}

// The layer is already the current one. Setting it again is still not a no-op, as it drops the
// selection of that layer.
TEST(PageLayerTest, SettingTheCurrentLayerClearsItsSelection) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    ObjectBase* object = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(page.AppendObject(object));
    LayerDoc* layer = PageDocAccess::Body(page)->currentLayer;
    ASSERT_TRUE(layer->SelectObject(object));
    ASSERT_TRUE(page.SetCurrentLayer(0));
    EXPECT_EQ(layer->GetSelectedObjectCount(), 0);
}

// Takes adding, moving and removing layers through undo and redo, and checks each time that the
// layer comes back at its old index.
TEST_F(AttachedPageTest, LayerChangesAreUndoneAndRedone) {
    ASSERT_TRUE(page.AppendLayer(7));
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(page.SetCurrentLayer(7));
    const LayerDoc* seven = Body().currentLayer;
    // Cleared after the commit, so that the flag found below can only have been set by the undo.
    page.ClearChangedFlagOfLayer();
    ASSERT_NE(History().Undo(), nullptr);
    EXPECT_EQ(page.GetLayerCount(), 1);
    // The undo took away the current layer, so the page had to fall back to layer 0.
    EXPECT_EQ(page.GetCurrentLayerId(), 0);
    EXPECT_TRUE(page.IsLayerChanged());
    // The undone layer is off the page but still alive, because the history needs it for the redo.
    // The cast is there because IsExist takes a pointer to a non-const layer.
    EXPECT_TRUE(LayerInstanceManager::IsExist(const_cast<LayerDoc*>(seven)));
    ASSERT_NE(History().Redo(), nullptr);
    EXPECT_EQ(page.GetLayerIdByIndex(1), 7);

    for (int id : {1, 2}) ASSERT_TRUE(page.AppendLayer(id));
    ASSERT_TRUE(Commit());
    // Layers 0, 7, 1, 2: 1 moves to the front and back again by undo.
    ASSERT_TRUE(page.MoveLayerIndex(1, -5));
    ASSERT_TRUE(Commit());
    EXPECT_EQ(page.GetLayerIndex(1), 0);
    ASSERT_NE(History().Undo(), nullptr);
    // The request of -5 was carried out as -2, from index 2 to 0. Undo goes back by what was done
    // and not by what was asked for, so the layer is at index 2 again.
    EXPECT_EQ(page.GetLayerIndex(1), 2);

    ASSERT_TRUE(page.RemoveLayer(2));
    ASSERT_TRUE(Commit());
    ASSERT_NE(History().Undo(), nullptr);
    EXPECT_EQ(page.GetLayerIndex(2), 3);
}

// Layer changes are also taken back in full when the history refuses them. Layer 1 is made current
// and given an object first, so that a refused removal has the index, the current layer and the
// content to restore.
TEST_F(AttachedPageTest, RefusedLayerChangesLeaveTheListAsItWas) {
    for (int id : {1, 2}) ASSERT_TRUE(page.AppendLayer(id));
    ASSERT_TRUE(Commit());
    ASSERT_TRUE(page.SetCurrentLayer(1));
    LayerDoc* one = Body().currentLayer;
    ObjectBase* object = NewImageAt({1, 1, 2, 2});
    ASSERT_TRUE(page.AppendObject(object));
    ASSERT_TRUE(Commit());
    // Only the page's record is redirected, since adding, removing and moving layers are commands
    // of the page.
    Body().attachedHandle->historyManager = &refusing;

    EXPECT_FALSE(page.RemoveLayer(1));
    EXPECT_EQ(page.GetLayerIndex(1), 1);
    EXPECT_EQ(page.GetCurrentLayerId(), 1);
    // The very same layer object is back, not a new one with the same id, so pointers taken before
    // the call still hold.
    EXPECT_EQ(Body().currentLayer, one);
    EXPECT_TRUE(LayerInstanceManager::IsExist(one));
    EXPECT_EQ(one->GetObject(0), object);  // its objects came back with it

    EXPECT_FALSE(page.AppendLayer(9));
    EXPECT_FALSE(page.InsertLayer(9, 0));
    EXPECT_EQ(page.GetLayerIndex(9), -1);
    EXPECT_EQ(page.GetLayerCount(), 3);

    EXPECT_FALSE(page.MoveLayerIndex(2, -2));
    EXPECT_EQ(page.GetLayerIndex(2), 2);
    Body().attachedHandle->historyManager = Body().historyManager.get();
}

// ---------------------------------------------------------------------------------------------
// Tags and content queries

TEST(PageTagTest, TagsKeepRepeatsAndRemoveTheFirstExactMatch) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    for (const char* tag : {"work", "home", "work"}) ASSERT_TRUE(page.AddTag(Str(tag).get()));
    ASSERT_EQ(page.GetTagCount(), 3);
    // Constructing the page and adding tags have set the flag, so it is cleared by hand to see
    // what the next calls do to it.
    PageDocAccess::Body(page)->changed = false;
    // Removing a tag that is not there succeeds but changes nothing, so the page is not marked.
    EXPECT_TRUE(page.RemoveTag(Str("Work").get()));  // case counts
    EXPECT_TRUE(page.RemoveTag(Str("none").get()));
    EXPECT_FALSE(page.IsChanged());
    EXPECT_EQ(page.GetTagCount(), 3);
    EXPECT_TRUE(page.RemoveTag(Str("work").get()));
    EXPECT_EQ(page.GetTagCount(), 2);
    EXPECT_TRUE(page.IsChanged());

    String tags[4];
    // Filled with a marker and longer than the list of tags, so that a write beyond what was asked
    // for or beyond what exists would show.
    for (String& s : tags) ASSERT_TRUE(s.Construct("untouched"));
    ASSERT_TRUE(page.GetTag(tags, 1));
    // The tags were work, home, work. The first work was removed, so home comes first and the
    // later work is still there.
    EXPECT_EQ(Utf8(tags[0]), "home");
    EXPECT_EQ(Utf8(tags[1]), "untouched");
    // The count is an upper limit: 4 are asked for, 2 exist, and the strings after these stay
    // untouched.
    ASSERT_TRUE(page.GetTag(tags, 4));
    EXPECT_EQ(Utf8(tags[1]), "work");
    EXPECT_EQ(Utf8(tags[2]), "untouched");
    EXPECT_TRUE(page.GetTag(tags, 0));
    Error::SetError(0);
    EXPECT_FALSE(page.AddTag(nullptr));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
}

// Tries the longest accepted length and one character more, both for tags and for the template
// URI. A refused value leaves the stored one as it was.
TEST(PageTagTest, TagsAndTemplateUrisThePageFileCannotHoldAreRefused) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const std::string longest(PageDoc::kMaxTagLength, 't');
    EXPECT_TRUE(page.AddTag(Str(longest).get()));
    Error::SetError(0);
    EXPECT_FALSE(page.AddTag(Str(longest + "t").get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(page.GetTagCount(), 1);

    EXPECT_TRUE(page.SetTemplateUri(Str(std::string(PageDoc::kMaxTemplateUriLength, 'u')).get()));
    Error::SetError(0);
    EXPECT_FALSE(page.SetTemplateUri(Str(std::string(1025, 'v')).get()));
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    EXPECT_EQ(page.GetTemplateUri()->GetLength(), PageDoc::kMaxTemplateUriLength);
    EXPECT_TRUE(page.SetTemplateUri(nullptr));
    EXPECT_EQ(page.GetTemplateUri(), nullptr);
}

// Repeated tags count one by one, so a single tag is enough to reach the limit.
TEST(PageTagTest, TagCountStopsAtTheLargestTheFileHolds) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const auto tag = Str("t");
    // Starts at 1 and so adds one tag less than the limit; the line below adds the last that is
    // accepted.
    for (int i = 1; i < PageDoc::kMaxTagCount; ++i) ASSERT_TRUE(page.AddTag(tag.get()));
    ASSERT_TRUE(page.AddTag(tag.get()));
    EXPECT_EQ(page.GetTagCount(), PageDoc::kMaxTagCount);
    Error::SetError(0);
    EXPECT_FALSE(page.AddTag(tag.get()));
    EXPECT_EQ(Error::GetError(), Error::E_OUT_OF_RANGE);
    EXPECT_EQ(page.GetTagCount(), PageDoc::kMaxTagCount);
}

// Covers the two queries about the content of all layers: whether it is nothing but text, and
// whether there are recorded objects. Each has one way to answer from the objects and another for
// when these are not in memory.
TEST(PageTagTest, TextOnlyAndRecordedObjects) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    EXPECT_FALSE(page.IsTextOnly());  // no objects at all
    ASSERT_TRUE(page.AppendLayer(1));
    ASSERT_TRUE(page.SetCurrentLayer(1));
    ASSERT_TRUE(page.AppendObject(PageDoc::CreateObject(ObjectBase::TYPE_TEXT_BOX)));
    EXPECT_TRUE(page.IsTextOnly());  // an empty layer and a layer of text
    // The page was recording when the text box was added, so the box has the flag and a stamp
    // above 0.
    EXPECT_TRUE(page.HasRecordedObject());
    ObjectBase* stroke = PageDoc::CreateObject(ObjectBase::TYPE_STROKE);
    ASSERT_TRUE(page.AppendObject(stroke));
    EXPECT_FALSE(page.IsTextOnly());
    ASSERT_TRUE(page.ClearRecordedObject());
    EXPECT_FALSE(page.HasRecordedObject());
    // A stamp of 0 never counts as recorded.
    ASSERT_TRUE(stroke->SetRecorded(true));
    ASSERT_TRUE(stroke->SetCreateTimeStamp(0));
    EXPECT_FALSE(page.HasRecordedObject());
    // While the objects are not in memory the answers come from the page file.
    PageDocAccess::Body(page)->objectLoaded = false;
    // The opposite of what the objects in memory would give, as there is a stroke on the page. A
    // true answer therefore has to come from this field.
    PageDocAccess::Body(page)->textOnly = true;
    PageDocAccess::Body(page)->hasRecordedObject = true;
    EXPECT_TRUE(page.IsTextOnly());
    EXPECT_TRUE(page.HasRecordedObject());
    // Nothing can be selected while the objects are not loaded, so this succeeds with nothing to
    // do. Removing a given object is refused instead, as the page cannot tell whether it has it.
    EXPECT_TRUE(page.RemoveSelectedObject());
    Error::SetError(0);
    EXPECT_FALSE(page.RemoveObject(stroke));
    EXPECT_EQ(Error::GetError(), Error::E_INSTANCE_NOT_LOADED);
    EXPECT_EQ(page.GetObjectIndex(stroke), -1);
    PageDocAccess::Body(page)->objectLoaded = true;
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST(PageImageTest, DetachedThumbnailIsATemporaryFileUntilAttached) {
    // Made before the page sets its thumbnail, because the stub also sets the cache folder in
    // which the temporary file is created.
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    PageDocAccess::Body(page)->changed = false;
    EXPECT_TRUE(page.SetThumbnail(nullptr));  // nothing to remove
    EXPECT_FALSE(page.IsChanged());
    const BitmapPtr bitmap(NewFilledBitmap(0xFF102030));
    ASSERT_TRUE(page.SetThumbnail(bitmap.get()));
    EXPECT_TRUE(page.IsChanged());
    const std::string temporary = Utf8(page.GetThumbnailPath());
    EXPECT_EQ(temporary.rfind(note.dir.path() + "/", 0), 0u);
    EXPECT_TRUE(kavel_test::Exists(temporary));
    page.OnAttach(note.Address());
    // The attach has taken the picture into the store and deleted the temporary file, so there is
    // one copy and not two.
    EXPECT_FALSE(kavel_test::Exists(temporary));
    const std::string stored = Utf8(page.GetThumbnailPath());
    EXPECT_EQ(stored.rfind(note.MediaFolder(), 0), 0u);
    EXPECT_EQ(note.store.GetReferenceCount(PageDocAccess::Body(page)->thumbnailMediaId), 1);
    // The page owns the decoded bitmap. Each GetThumbnail that gives one is paired with a
    // ReleaseThumbnail, and the bitmap must not be destroyed by the caller.
    const Bitmap* decoded = page.GetThumbnail();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetWidth(), 2);
    page.ReleaseThumbnail();
    page.OnDetach();
}

// The picture is decoded once and shared: two gets return the same bitmap, and it goes with the
// second release.
TEST(PageImageTest, ThumbnailReferencesAreCounted) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const BitmapPtr bitmap(NewFilledBitmap(0xFF102030));
    ASSERT_TRUE(page.SetThumbnail(bitmap.get()));
    const Bitmap* first = page.GetThumbnail();
    const Bitmap* second = page.GetThumbnail();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The bitmap passed in is the one the page itself handed out and still holds, so it must not
    // be freed as the old thumbnail on the way.
    EXPECT_TRUE(page.SetThumbnail(first));  // the same picture: nothing written
    page.ReleaseThumbnail();
    EXPECT_EQ(PageDocAccess::Body(page)->thumbnail, first);
    page.ReleaseThumbnail();
    EXPECT_EQ(PageDocAccess::Body(page)->thumbnail, nullptr);
    page.ReleaseThumbnail();  // nothing left: nothing happens
    // A release too many leaves the count at 0 and does not take it below, which would upset the
    // next get.
    EXPECT_EQ(PageDocAccess::Body(page)->thumbnailRefCount, 0);
}

// A replaced picture stays readable for a caller that still holds it (AddressSanitizer reports
// a read of a freed bitmap), and goes once released.
TEST(PageImageTest, HeldPicturesSurviveTheirReplacement) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    const BitmapPtr red(NewFilledBitmap(0xFFFF0000));
    const BitmapPtr blue(NewFilledBitmap(0xFF0000FF));

    ASSERT_TRUE(page.SetThumbnail(red.get()));
    // Remembered so that the store can be asked about the old picture after the page has moved on
    // to the new one.
    const int firstId = PageDocAccess::Body(page)->thumbnailMediaId;
    const Bitmap* oldThumb = page.GetThumbnail();
    ASSERT_NE(oldThumb, nullptr);
    ASSERT_TRUE(page.SetThumbnail(blue.get()));
    EXPECT_EQ(note.store.GetReferenceCount(firstId), 0);  // the new one bound, the old released
    EXPECT_EQ(oldThumb->GetWidth(), 2);
    EXPECT_NE(oldThumb->GetPixel(0, 0), 0);
    const Bitmap* newThumb = page.GetThumbnail();
    ASSERT_NE(newThumb, nullptr);
    EXPECT_NE(newThumb, oldThumb);
    // One release for each of the two gets, though they returned different bitmaps.
    page.ReleaseThumbnail();
    page.ReleaseThumbnail();

    ASSERT_TRUE(page.SetBackgroundImage(Str(note.Png("bg1.png", 0xFF00FF00)).get()));
    const Bitmap* oldBackground = page.GetBackgroundImage();
    ASSERT_NE(oldBackground, nullptr);
    ASSERT_TRUE(page.SetVolatileBackgroundImage(red.get()));
    EXPECT_EQ(oldBackground->GetHeight(), 2);
    const Bitmap* volatileBackground = page.GetBackgroundImage();
    ASSERT_NE(volatileBackground, nullptr);
    ASSERT_TRUE(page.SetBackgroundImage(Str(note.Png("bg2.png", 0xFF00FFFF)).get()));
    // Both earlier backgrounds are now replaced and both are still held, so both must be readable.
    EXPECT_EQ(volatileBackground->GetWidth(), 2);
    EXPECT_EQ(oldBackground->GetWidth(), 2);
    page.ReleaseBackgroundImage();
    page.ReleaseBackgroundImage();
    // Replaced backgrounds that somebody holds wait in this list. Two were fetched, so the second
    // release empties it.
    EXPECT_TRUE(PageDocAccess::Body(page)->retiredBackgrounds.empty());

    const std::string shot = note.Png("shot.png", 0xFF123456);
    ASSERT_TRUE(page.SetLastEditedPageImage(Str(shot).get()));
    const Bitmap* oldShot = page.GetLastEditedPageImage();
    ASSERT_NE(oldShot, nullptr);
    EXPECT_TRUE(page.ReleaseLastEditedPageImage());
    // The picture was fetched once, so a second release finds nothing and says so with false.
    // ReleaseThumbnail has no result and would ignore it.
    EXPECT_FALSE(page.ReleaseLastEditedPageImage());
    page.OnDetach();
}

// Covers which paths are refused, and how a picture is turned by the difference between its own
// rotation and that of the note.
TEST(PageImageTest, BackgroundImageIsCheckedAndRotatedToTheNote) {
    NoteStub note;
    const std::string text = note.dir / "a.txt";
    kavel_test::WriteFile(text, "text");
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    struct Case {
        const char* name;
        std::string path;
        uint32_t code;
    } cases[] = {
        {"empty", "", Error::E_INVALID_ARG},
        {"missing", note.dir / "none.png", Error::E_INVALID_ARG},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_FALSE(page.SetBackgroundImage(Str(c.path).get())) << c.name;
        EXPECT_EQ(Error::GetError(), c.code) << c.name;
    }
    // This file exists, so it gets past the check of the path and fails because it is not a
    // picture. Just the failure is checked here, not the code.
    EXPECT_FALSE(page.SetBackgroundImage(Str(text).get()));
    EXPECT_EQ(page.GetBackgroundImagePath(), nullptr);
    EXPECT_TRUE(page.SetBackgroundImage(nullptr));  // nothing to remove, nothing recorded
    EXPECT_FALSE(History(page).IsUndoable());

    // A 4 x 2 picture set at rotation 0 on a note at 90 comes back turned.
    uint32_t pixels[8] = {};
    for (uint32_t& p : pixels) p = 0xFF808080;
    // Twice as wide as high, so that a quarter turn shows in the size. The stride is 16 bytes, 4
    // pixels of 4 bytes.
    const BitmapPtr wide(BitmapFactory::CreateBitmap(reinterpret_cast<const uint8_t*>(pixels), 4, 2,
                                                     16, Bitmap::FORMAT_ARGB32, false));
    const std::string path = note.dir / "wide.png";
    ASSERT_TRUE(BitmapFactory::SaveBitmap(wide.get(), Str(path).get(), 100));
    ASSERT_TRUE(page.SetBackgroundImage(Str(path).get()));
    // Set by hand after the picture, since the page is attached to a note at 90. The difference is
    // then a quarter turn and 4 x 2 comes back as 2 x 4.
    PageDocAccess::Body(page)->bgRotation = 0;
    const Bitmap* turned = page.GetBackgroundImage();
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetWidth(), 2);
    EXPECT_EQ(turned->GetHeight(), 4);
    // Released so that the next request is not answered with the picture already decoded and
    // turned.
    page.ReleaseBackgroundImage();
    PageDocAccess::Body(page)->bgRotation = 450;  // 360 apart from the note: as decoded
    // A clone belongs to the caller, who destroys it. It is not counted by the page and needs no
    // ReleaseBackgroundImage.
    Bitmap* clone = page.GetCloneBackgroundImage();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetWidth(), 4);
    BitmapFactory::DestroyBitmap(clone);
    page.OnDetach();
}

// Goes through changes between a bitmap set directly, no picture and a picture file, and checks
// after each undo that both the content and the kind of the background are back.
TEST(PageImageTest, BackgroundChangesAreUndone) {
    NoteStub note;
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    page.OnAttach(note.Address());
    HistoryManager& history = History(page);
    HistoryUpdateInfo info;
    const BitmapPtr red(NewFilledBitmap(0xFFFF0000));
    ASSERT_TRUE(page.SetVolatileBackgroundImage(red.get()));
    ASSERT_TRUE(history.CommitHistory(&info));
    ASSERT_TRUE(page.SetBackgroundImage(nullptr));
    ASSERT_TRUE(history.CommitHistory(&info));
    EXPECT_FALSE(PageDocAccess::Body(page)->volatileBackground);
    ASSERT_NE(history.Undo(), nullptr);
    // The same pixels come back as a volatile background.
    EXPECT_TRUE(PageDocAccess::Body(page)->volatileBackground);
    const Bitmap* back = page.GetBackgroundImage();
    ASSERT_NE(back, nullptr);
    // Compared by colour and not by address: what counts is that the same picture is shown again.
    EXPECT_EQ(back->GetPixel(0, 0), red->GetPixel(0, 0));
    page.ReleaseBackgroundImage();
    EXPECT_NE(PageDocAccess::Body(page)->bgImage, nullptr);  // a volatile bitmap is never released

    const std::string path = note.Png("file.png", 0xFF00FF00);
    ASSERT_TRUE(page.SetBackgroundImage(Str(path).get()));
    ASSERT_TRUE(history.CommitHistory(&info));
    // Read before the undo, which takes the file's picture off the page and gives its reference in
    // the store back.
    const int id = PageDocAccess::Body(page)->bgImageUriMediaId;
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_TRUE(PageDocAccess::Body(page)->volatileBackground);
    EXPECT_EQ(note.store.GetReferenceCount(id), 0);
    ASSERT_NE(history.Redo(), nullptr);
    // The redo has bound the picture again, so the path leads into the media folder and not to the
    // file it first came from.
    EXPECT_EQ(Utf8(page.GetBackgroundImagePath()).rfind(note.MediaFolder(), 0), 0u);

    // Mode and colour are each set twice to the same value and committed together, so one undo
    // brings back both defaults.
    ASSERT_TRUE(page.SetBackgroundImageMode(PageDoc::BACKGROUND_IMAGE_MODE_TILE));
    ASSERT_TRUE(page.SetBackgroundImageMode(PageDoc::BACKGROUND_IMAGE_MODE_TILE));
    ASSERT_TRUE(page.SetBackgroundColor(0xFF000000));
    ASSERT_TRUE(page.SetBackgroundColor(0xFF000000));
    ASSERT_TRUE(history.CommitHistory(&info));
    ASSERT_NE(history.Undo(), nullptr);
    EXPECT_EQ(page.GetBackgroundImageMode(), PageDoc::BACKGROUND_IMAGE_MODE_CENTER);
    EXPECT_EQ(page.GetBackgroundColor(), static_cast<int>(0xFFFFFFFF));
    for (int mode : {-1, 4}) {
        Error::SetError(0);
        EXPECT_FALSE(page.SetBackgroundImageMode(static_cast<PageDoc::BackgroundImageMode>(mode)));
        EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
    }
    page.OnDetach();
}

// A refused change puts back what was there, here a bitmap with no file behind it. That one cannot
// be read again from a path, so it has to be kept until the history has accepted the change.
TEST_F(AttachedPageTest, RefusedBackgroundChangesAreTakenBack) {
    const BitmapPtr red(NewFilledBitmap(0xFFFF0000));
    ASSERT_TRUE(page.SetVolatileBackgroundImage(red.get()));
    ASSERT_TRUE(Commit());
    Body().attachedHandle->historyManager = &refusing;
    EXPECT_FALSE(page.SetBackgroundImage(Str(note.Png("x.png", 0xFF00FF00)).get()));
    EXPECT_TRUE(Body().volatileBackground);
    EXPECT_EQ(page.GetBackgroundImagePath(), nullptr);
    EXPECT_FALSE(page.SetBackgroundColor(0xFF000000));
    EXPECT_EQ(page.GetBackgroundColor(), static_cast<int>(0xFFFFFFFF));
    EXPECT_FALSE(page.SetBackgroundImageMode(PageDoc::BACKGROUND_IMAGE_MODE_FIT));
    EXPECT_EQ(page.GetBackgroundImageMode(), PageDoc::BACKGROUND_IMAGE_MODE_CENTER);
    // Gives the page its working history back before the fixture detaches it.
    Body().attachedHandle->historyManager = Body().historyManager.get();
}

TEST(PageImageTest, RatioAndLastEditedPageImage) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(540, 960));
    // No background width is known yet, so the ratio is 1 and nothing is divided by zero.
    EXPECT_EQ(page.GetBackgroundRatio(), 1.0f);
    PageDocAccess::Body(page)->bgWidth = 1080;
    // Page width over background width: 540 / 1080 is 0.5.
    EXPECT_EQ(page.GetBackgroundRatio(), 0.5f);

    const long long before = Doc::GetCurrentTimeMicroseconds();
    // Null and the empty string are not the same here. Null clears the path and sets the time to
    // now, while the empty string below sets the time to 0.
    ASSERT_TRUE(page.SetLastEditedPageImage(nullptr));
    EXPECT_GE(page.GetLastEditedPageImageTime(), before);
    EXPECT_EQ(page.GetLastEditedPageImagePath(), nullptr);
    ASSERT_TRUE(page.SetLastEditedPageImage(Str("").get()));
    EXPECT_EQ(page.GetLastEditedPageImageTime(), 0);
    // The path is stored without a look at the file. That it cannot be read shows when the picture
    // is asked for, and then the result is null.
    ASSERT_TRUE(page.SetLastEditedPageImage(Str("/nowhere/shot.png").get()));
    EXPECT_EQ(Utf8(page.GetLastEditedPageImagePath()), "/nowhere/shot.png");
    EXPECT_FALSE(page.ReleaseLastEditedPageImage());    // nothing decoded
    EXPECT_EQ(page.GetLastEditedPageImage(), nullptr);  // the file cannot be read
    ASSERT_TRUE(page.SetLastEditedPageImageTime(12345));
    EXPECT_EQ(page.GetLastEditedPageImageTime(), 12345);
}

// ---------------------------------------------------------------------------------------------
// Properties

TEST(PagePropertyTest, GeoTagRangeAndStates) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    // Any ordering comparison with NaN is false, so a check for being below the lowest or above
    // the highest value would let it through. It is tried for each coordinate.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double latitude;
        double longitude;
        bool accepted;
    } cases[] = {
        {90, 180, true},    {-90, -180, true}, {90.5, 0, false},
        {0, -180.5, false}, {nan, 0, false},   {0, nan, false},
    };
    for (const Case& c : cases) {
        Error::SetError(0);
        EXPECT_EQ(page.SetGeoTag(c.latitude, c.longitude), c.accepted)
            << c.latitude << "," << c.longitude;
        if (!c.accepted) {
            EXPECT_EQ(Error::GetError(), Error::E_INVALID_ARG);
        }
    }
    // The last accepted pair was -90 and -180; the refused ones after it did not overwrite it.
    EXPECT_EQ(page.GetGeoTagLatitude(), -90);
    EXPECT_EQ(page.GetGeoTagState(), PageDoc::GEO_TAG_STATE_SET);
    EXPECT_TRUE(page.RemoveGeoTag());
    // Removed is a state of its own, different from set. The coordinates go back to 0, so they
    // cannot tell whether there is a tag; the state does.
    EXPECT_EQ(page.GetGeoTagState(), PageDoc::GEO_TAG_STATE_REMOVED);
    EXPECT_EQ(page.GetGeoTagLongitude(), 0);
    Error::SetError(0);
    EXPECT_FALSE(page.RemoveGeoTag());
    EXPECT_EQ(Error::GetError(), Error::E_INVALID_STATE);

    PageDoc fresh;
    ASSERT_TRUE(fresh.Construct());
    PageDocAccess::Body(fresh)->changed = false;
    // The coordinates equal those of a page without a tag, so the page must not conclude from
    // equal numbers that nothing changes.
    ASSERT_TRUE(fresh.SetGeoTag(0, 0));  // a tag at (0, 0)
    EXPECT_EQ(fresh.GetGeoTagState(), PageDoc::GEO_TAG_STATE_SET);
    EXPECT_TRUE(fresh.IsChanged());
    PageDocAccess::Body(fresh)->changed = false;
    ASSERT_TRUE(fresh.SetGeoTag(0, 0));
    // Now the tag is set and the same, so setting it again does not mark the page.
    EXPECT_FALSE(fresh.IsChanged());
}

// The hidden image is larger than the other two together. If it were counted, the union would
// reach to its edges and the comparisons would fail.
TEST(PagePropertyTest, DrawnRectIsTheUnionOfVisibleObjects) {
    PageDoc page;
    ASSERT_TRUE(page.Construct(400, 400));
    ObjectBase* a = NewImageAt({10, 20, 110, 220});
    ObjectBase* b = NewImageAt({50, 5, 300, 100});
    ObjectBase* hidden = NewImageAt({1, 1, 390, 390});
    hidden->SetVisibility(false);
    for (ObjectBase* object : {a, b, hidden}) ASSERT_TRUE(page.AppendObject(object));
    const RectF all = page.GetDrawnRectOfAllObject();
    // The expected edges come from the drawn rectangles and not from the ones set above, since
    // what is drawn need not end exactly at the set rectangle.
    const RectF ab = a->GetDrawnRect();
    const RectF bb = b->GetDrawnRect();
    EXPECT_EQ(all.left, std::min(ab.left, bb.left));
    EXPECT_EQ(all.top, std::min(ab.top, bb.top));
    EXPECT_EQ(all.right, std::max(ab.right, bb.right));
    EXPECT_EQ(all.bottom, std::max(ab.bottom, bb.bottom));
}

// All cases use one key. Each kind of value has its own place for it, so text, number and bytes
// stand side by side and can be removed one by one.
TEST(PagePropertyTest, ExtraDataMarksThePageChanged) {
    PageDoc page;
    ASSERT_TRUE(page.Construct());
    const auto key = Str("PAGE_INDEX_COLOR");
    struct Case {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"string", [&] { return page.SetExtraDataString(key.get(), Str("red").get()); }},
        {"int", [&] { return page.SetExtraDataInt(key.get(), 3); }},
        {"bytes",
         [&] {
             const unsigned char bytes[3] = {1, 2, 3};
             return page.SetExtraDataByteArray(key.get(), bytes, 3);
         }},
        {"remove missing", [&] { return page.RemoveExtraDataStringArray(key.get()); }},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a mark left by the one before does not count. Removing a
        // value that is not there also marks the page, unlike RemoveTag with an unknown tag.
        PageDocAccess::Body(page)->changed = false;
        EXPECT_TRUE(c.call()) << c.name;
        EXPECT_TRUE(page.IsChanged()) << c.name;
    }
    EXPECT_EQ(Utf8(page.GetExtraDataString(key.get())), "red");
    EXPECT_EQ(page.GetExtraDataInt(key.get()), 3);
    EXPECT_EQ(page.GetExtraDataByteArrayCount(key.get()), 3);
    EXPECT_TRUE(page.HasExtraDataInt(key.get()));
    EXPECT_FALSE(page.HasExtraDataInt(Str("other").get()));
    EXPECT_TRUE(page.RemoveExtraDataInt(key.get()));
    EXPECT_FALSE(page.HasExtraDataInt(key.get()));
    // Removing the number has left the text under the same key in place.
    EXPECT_TRUE(page.HasExtraDataString(key.get()));
}

TEST_F(AttachedPageTest, TimesFollowTheHistory) {
    // A page that has not been edited or saved gives the same time for both.
    const long long created = page.GetLastEditedTime();
    EXPECT_EQ(page.GetLastSavedTime(), created);
    // Lets the clock move on, so that the time of the change below is really later and not equal.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(page.SetBackgroundColor(0xFF000000));
    EXPECT_GT(page.GetLastEditedTime(), created);
    // Written by hand in place of a save. The saved time comes from this field and does not follow
    // the edit above.
    Body().lastSavedTime = 77;
    EXPECT_EQ(page.GetLastSavedTime(), 77);
}

}  // namespace
