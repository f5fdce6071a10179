// The attach record: its defaults, copies that own their strings and callback block, and its
// pointer-sized address.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "_AttachedHandle/AttachedHandle.h"
#include "kavel_test/Text.h"
#include "orvi/String.h"

using namespace Orvi;
using kavel_test::Str;
using kavel_test::Utf8;

namespace {

// These three callbacks do nothing and no test here runs them. They exist so that a copied record
// can be checked by comparing function addresses.
void OnAttachedAdd(PageDoc*, const ObjectList*, int) {}
void OnChange(PageDoc*, ObjectBase*, int) {}
bool OnSaved(NoteDocImpl*, bool) {
    return false;
}

// Turns a made-up number into a typed pointer that is compared but never dereferenced. Each field
// gets its own value, 0x1000 to 0x5000, so a copy that swapped two fields would show. It also
// relies on the record merely borrowing these pointers: deleting one in a destructor would crash.
template <class T>
T* FakeHandle(intptr_t value) {
    return reinterpret_cast<T*>(value);
}

TEST(AttachRecordTest, NewRecordHasTheDefaults) {
    AttachedHandle record;
    EXPECT_EQ(record.historyManager, nullptr);
    EXPECT_EQ(record.mediaFileManager, nullptr);
    EXPECT_EQ(record.GetInternalDirectory(), nullptr);
    EXPECT_EQ(record.GetPageId(), nullptr);
    EXPECT_EQ(record.layerId, -1);
    EXPECT_EQ(record.historyManagerId, -1);
    EXPECT_EQ(record.pageWidth, 0);
    // ASSERT rather than EXPECT, because the next two lines dereference the block and a null one
    // would crash the test run.
    ASSERT_NE(record.objectCallbacks, nullptr);
    EXPECT_EQ(record.objectCallbacks->page, nullptr);
    EXPECT_EQ(record.objectCallbacks->onChangeObject, nullptr);
    EXPECT_FALSE(record.readOnly);
}

TEST(AttachRecordTest, CopyOwnsItsStringsAndCallbackBlock) {
    auto note = std::make_unique<AttachedHandle>();
    note->mediaFileManager = FakeHandle<MediaFileManager>(0x1000);
    note->historyManager = FakeHandle<HistoryManager>(0x2000);
    note->stringIDManager = FakeHandle<StringIDManager>(0x3000);
    note->noteBody = FakeHandle<NoteDocImpl>(0x4000);
    note->SetInternalDirectory(Str("/cache/OrviSDK30/KVX_0000000001").get());
    note->SetCacheFolderName(Str("KVX_0000000001").get());
    note->SetPageId(Str("page-1").get());
    note->noteWidth = 1080;
    // 1920.5 has an exact float form, so the copy can be compared with EXPECT_EQ and a field
    // narrowed to int would show up as 1920.
    note->noteHeight = 1920.5f;
    note->orientation = 1;
    note->rotation = 90;
    note->layerId = 3;
    note->historyManagerId = 7;
    note->onPageSaved = OnSaved;
    note->threadId = 42;
    note->readOnly = true;
    note->objectCallbacks->page = FakeHandle<PageDoc>(0x5000);
    note->objectCallbacks->onAddObject = OnAttachedAdd;
    note->objectCallbacks->onChangeObject = OnChange;

    AttachedHandle page;
    page.CopyFrom(*note);
    // The pointer comparisons have to come before the reset, while both records are alive and
    // their addresses must differ if each owns its own data.
    const String* folderBefore = note->GetInternalDirectory();
    EXPECT_NE(page.GetInternalDirectory(), folderBefore);
    EXPECT_NE(page.objectCallbacks.get(), note->objectCallbacks.get());
    note.reset();  // the note's record goes right after the attach

    // From here on the source record is gone, so a string or callback block still shared with it
    // would be read after being freed.
    EXPECT_EQ(Utf8(page.GetInternalDirectory()), "/cache/OrviSDK30/KVX_0000000001");
    EXPECT_EQ(Utf8(page.GetCacheFolderName()), "KVX_0000000001");
    EXPECT_EQ(Utf8(page.GetPageId()), "page-1");
    EXPECT_EQ(page.mediaFileManager, FakeHandle<MediaFileManager>(0x1000));
    EXPECT_EQ(page.historyManager, FakeHandle<HistoryManager>(0x2000));
    EXPECT_EQ(page.stringIDManager, FakeHandle<StringIDManager>(0x3000));
    EXPECT_EQ(page.noteBody, FakeHandle<NoteDocImpl>(0x4000));
    EXPECT_EQ(page.noteWidth, 1080);
    EXPECT_EQ(page.noteHeight, 1920.5f);
    EXPECT_EQ(page.orientation, 1);
    EXPECT_EQ(page.rotation, 90);
    EXPECT_EQ(page.layerId, 3);
    EXPECT_EQ(page.historyManagerId, 7);
    EXPECT_EQ(page.onPageSaved, &OnSaved);
    EXPECT_EQ(page.threadId, 42u);
    EXPECT_TRUE(page.readOnly);
    EXPECT_EQ(page.objectCallbacks->page, FakeHandle<PageDoc>(0x5000));
    EXPECT_EQ(page.objectCallbacks->onAddObject, &OnAttachedAdd);
    // The source never set this callback, so it has to arrive as null beside the two that were
    // set.
    EXPECT_EQ(page.objectCallbacks->onRemoveObject, nullptr);
    EXPECT_EQ(page.objectCallbacks->onChangeObject, &OnChange);
}

TEST(AttachRecordTest, CopyingAgainReplacesAndNullStringsDelete) {
    AttachedHandle first, second, page;
    first.SetInternalDirectory(Str("/a").get());
    first.SetPageId(Str("p").get());
    first.pageWidth = 500;
    page.CopyFrom(first);
    second.SetInternalDirectory(Str("/b").get());  // no page id
    // A copy replaces the whole record and does not merge: the page id "p" becomes null and the
    // width 500 falls back to 0, because the second record has neither.
    page.CopyFrom(second);
    EXPECT_EQ(Utf8(page.GetInternalDirectory()), "/b");
    EXPECT_EQ(page.GetPageId(), nullptr);
    EXPECT_EQ(page.pageWidth, 0);
    page.SetInternalDirectory(nullptr);
    EXPECT_EQ(page.GetInternalDirectory(), nullptr);
    // Copying onto itself must not free the strings before reading them.
    page.CopyFrom(page);  // a copy onto itself changes nothing
    EXPECT_EQ(page.GetPageId(), nullptr);
}

TEST(AttachRecordTest, AddressIsPointerSized) {
    // Checked at compile time. On a 64-bit platform a 32-bit result would lose the upper half of
    // the pointer.
    static_assert(sizeof(decltype(std::declval<AttachedHandle>().ToAddress())) == sizeof(void*));
    AttachedHandle record;
    const intptr_t address = record.ToAddress();
    EXPECT_NE(address, 0);
    // The round trip must give back the very same object, not a copy of it.
    EXPECT_EQ(AttachedHandle::FromAddress(address), &record);
}

}  // namespace
