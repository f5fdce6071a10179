// The page file reader: the first half when the note opens (header, fixed part, flexible area),
// the layers and objects when they are first needed, and their unloading.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "PageDoc/PageDocImpl.h"
#include "PageDoc/PageFile.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "_Common/NoteNames.h"
#include "_HistoryManager/HistoryManager.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "_PageInstanceManager/LayerInstanceManager.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/BitmapFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/File.h"
#include "orvi/String.h"
#include "orvi/Uuid.h"

namespace Orvi::Doc {

namespace {

// Four bytes fill the uint32_t that GetFlags builds, so a larger count in the file could not be
// held and is refused there.
constexpr int kPageMaxFlagSize = 4;
// The smallest layer record: its header, its id and its object count.
constexpr uint64_t kMinLayerRecord = 20;

// One little-endian value of the source.
template <class T>
bool Get(PageFileSource& in, T* value) {
    // The bytes go through a local buffer, so a failed read leaves *value as it was. Callers that
    // set a default first, such as m->bgWidth = 0, rely on this only until they return the
    // failure.
    uint8_t bytes[sizeof(T)];
    if (!in.Read(bytes, sizeof bytes)) return false;
    ByteReader r(bytes, sizeof bytes);
    if constexpr (sizeof(T) == 1) {
        uint8_t v = 0;
        r.u8(v);
        *value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 2) {
        uint16_t v = 0;
        r.u16(v);
        *value = static_cast<T>(v);
    } else if constexpr (sizeof(T) == 4) {
        uint32_t v = 0;
        r.u32(v);
        // The bits are copied, not converted, so the same branch serves int32_t, uint32_t and
        // float: the file bytes 00 00 80 3F become 0x3F800000, which as a float is 1.0. The 8-byte
        // branch does the same for double and the 64-bit integers.
        std::memcpy(value, &v, 4);
    } else {
        uint64_t v = 0;
        r.u64(v);
        std::memcpy(value, &v, 8);
    }
    return true;
}

// Records E_INVALID_DATA with the text and yields the failure value, so a parser can end with
// "return Bad(...)" in one step.
bool Bad(const char* what) {
    return ORVI_FAIL(kFail, E_INVALID_DATA, "%s", what);
}

// n flag bytes (0 to 4) as a little-endian unsigned value.
bool GetFlags(PageFileSource& in, const char* what, uint32_t* flags) {
    uint8_t size = 0;
    if (!Get(in, &size)) return Bad(what);
    // The count comes from the file and is checked before it is used as the length of a read into
    // the 4-byte array.
    if (size > kPageMaxFlagSize) return ORVI_FAIL(kFail, E_INVALID_DATA);
    uint8_t bytes[kPageMaxFlagSize] = {};
    if (!in.Read(bytes, size)) return Bad(what);
    *flags = 0;
    // The first byte holds the lowest bits: a count of 3 followed by 01 00 02 gives 0x020001,
    // which in the presence bits means a drawn rect (0x1) and a rotation (0x20000). A count of 0
    // gives 0, so no optional field is present.
    for (int i = 0; i < size; ++i) *flags |= uint32_t{bytes[i]} << (8 * i);
    return true;
}

// A string of the file: its count, then its units. Counts above kMaxPageText are refused
// before anything is read for them (kTooLong, the count in *length).
enum TextRead { kTextOk, kTextShort, kTextTooLong };
// The count is in UTF-16 units, not bytes: a count of 36 is followed by 72 bytes. The vector is
// the caller's, so a loop over many strings can reuse its storage.
TextRead GetText(PageFileSource& in, std::vector<uint16_t>* units, int* length) {
    uint16_t count = 0;
    if (!Get(in, &count)) return kTextShort;
    *length = count;
    // Cleared before the length test, so a refused string leaves no units of the previous one
    // behind.
    units->clear();
    if (count > kMaxPageText) return kTextTooLong;
    units->resize(count);
    // Units are read one at a time so that each goes through the little-endian decoding of Get,
    // whatever the byte order of the machine.
    for (uint16_t& unit : *units) {
        if (!Get(in, &unit)) return kTextShort;
    }
    return kTextOk;
}

// Returns null on failure, with the half-made String freed by its unique_ptr. An empty text takes
// the Construct() without arguments, because data() of an empty vector may be null.
std::unique_ptr<String> NewText(const std::vector<uint16_t>& units) {
    std::unique_ptr<String> text(new (std::nothrow) String());
    if (!text) {
        ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        return nullptr;
    }
    const bool made = units.empty() ? text->Construct()
                                    : text->Construct(units.data(), static_cast<int>(units.size()));
    if (!made) return nullptr;
    return text;
}

// A size-prefixed block into bytes; the size is bounded by what the source still holds.
bool GetBlock(PageFileSource& in, std::vector<uint8_t>* bytes, const char* what) {
    uint32_t size = 0;
    if (!Get(in, &size)) return Bad(what);
    // The signed test refuses sizes from 0x80000000 up, so callers may cast the size to int. The
    // second test runs before the resize, so a damaged size cannot ask for more memory than the
    // source has bytes: a size of 5000 with 300 bytes left ends here.
    if (static_cast<int32_t>(size) < 0 || size > in.Remaining()) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "%s - invalid size(%d)", what,
                         static_cast<int32_t>(size));
    }
    // A size that passed the bound can still be too large for the memory at hand, so the failure
    // is turned into an error code here.
    try {
        bytes->resize(size);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
    if (!in.Read(bytes->data(), bytes->size())) return Bad(what);
    return true;
}

// Holds the page's background mutex for a scope.
class BackgroundLock {
public:
    // A null mutex makes the lock and the unlock do nothing, so the scope can be used on a page
    // that has no background mutex.
    explicit BackgroundLock(Mutex* mutex) : m_mutex(mutex) {
        if (m_mutex) m_mutex->Lock();
    }
    ~BackgroundLock() {
        if (m_mutex) m_mutex->Unlock();
    }
    // A copy would unlock the same mutex a second time.
    BackgroundLock(const BackgroundLock&) = delete;
    BackgroundLock& operator=(const BackgroundLock&) = delete;

private:
    Mutex* m_mutex;
};

// A bitmap a caller still holds stays valid until its release.
void DestroyThumbnail(PageDocImpl* m) {
    m->RetireThumbnail();
    m->thumbnailUri.reset();
}

// First lets go of the thumbnail the page had, then takes the one the file names. The old one goes
// even when the file has no thumbnail field, so after a successful load the page shows nothing
// from before.
bool ReadThumbnail(PageDocImpl* m, PageFileSource& in, uint32_t fields, MediaFileManager* store) {
    DestroyThumbnail(m);
    if (m->thumbnailMediaId != -1) {
        if (!store->Release(m->thumbnailMediaId)) {
            ORVI_DOC_LOG("__LoadHeader() - Failed thumbnail - mediaFileManager->Release(%d)",
                         m->thumbnailMediaId);
            return false;
        }
        // Cleared only once the release has succeeded; a failed release ends the load with the id
        // still in place.
        m->thumbnailMediaId = -1;
    }
    if (!(fields & PAGE_FIELD_THUMBNAIL)) return true;
    int32_t id = -1;
    if (!Get(in, &id)) return Bad("__LoadHeader - - Failed to read the thumbnailMediaId");
    // The field can be present and still name nothing: -1 stands for no media, in the file as in
    // the page.
    if (id == -1) return true;
    std::unique_ptr<String> uri(new (std::nothrow) String());
    if (!uri) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!uri->Construct()) {
        ORVI_DOC_LOG("__LoadHeader - M->thumbnailUri Construct() failed");
        return false;
    }
    // A thumbnail the media table no longer holds costs the page its thumbnail only.
    if (!store->GetFilePathById(id, uri.get())) {
        ORVI_DOC_LOG("__LoadHeader - mediaFileManager->GetFilePathById(%d) - failed. Skip...", id);
        return true;
    }
    // Id and URI are set together, after the lookup has succeeded, so the page does not end up
    // with an id that has no path.
    m->thumbnailMediaId = id;
    m->thumbnailUri = std::move(uri);
    return true;
}

bool ReadBackgroundImage(PageDocImpl* m, PageFileSource& in, uint32_t fields,
                         MediaFileManager* store) {
    // Held until the function returns, so the retired image, the cleared URI and the new id and
    // URI are not seen half changed by another thread that takes this mutex.
    BackgroundLock lock(m->bgImageMutex.get());
    m->RetireBackground();
    m->bgImageUri.reset();
    if (m->bgImageUriMediaId != -1 && store) {
        if (!store->Release(m->bgImageUriMediaId)) {
            return ORVI_FAIL(kFail, E_INVALID_DATA,
                             "__LoadBackgroundImage - mediaFileManager->Release(%d) - failed",
                             m->bgImageUriMediaId);
        }
        m->bgImageUriMediaId = -1;
    }
    if (!(fields & PAGE_FIELD_BACKGROUND_IMAGE)) return true;
    int32_t id = -1;
    // The four bytes are consumed before any decision about the id, because the next field starts
    // right behind them even when the image is skipped.
    if (!Get(in, &id)) {
        return Bad("__LoadBackgroundImage - Failed to read the bgImageUriMediaId");
    }
    if (id == -1) {
        ORVI_DOC_LOG("__LoadBackgroundImage - bgImageUriMediaId is invalid. Skip...");
        return true;
    }
    if (!store) return true;
    std::unique_ptr<String> uri(new (std::nothrow) String());
    if (!uri) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!uri->Construct()) {
        return ORVI_FAIL(kFail, E_INVALID_DATA,
                         "__LoadBackgroundImage - M->bgImageUri->Construct() - failed");
    }
    // An image the media store cannot find leaves the page without a background image, and the
    // load goes on.
    if (!store->GetFilePathById(id, uri.get())) {
        ORVI_DOC_LOG(
            "__LoadBackgroundImage - Fail to get filpath by background image id(%d). Skip...", id);
        return true;
    }
    m->bgImageUriMediaId = id;
    m->bgImageUri = std::move(uri);
    return true;
}

// The list holds plain pointers to String objects the page owns, so they are deleted here before
// RemoveAll empties the list.
bool ClearTags(PageDocImpl* m) {
    for (int i = 0, n = m->tagList.GetCount(); i < n; ++i) {
        delete static_cast<String*>(m->tagList.Get(i));
    }
    if (!m->tagList.RemoveAll()) {
        ORVI_DOC_LOG("__LoadHeader - Failed M->tagList.RemoveAll()");
        return false;
    }
    return true;
}

// The page's old tags go first, whether or not the file has any. A failure part way leaves the
// tags read so far in the list, where the next ClearTags deletes them.
bool ReadTags(PageDocImpl* m, PageFileSource& in, uint32_t fields) {
    if (!ClearTags(m)) return false;
    if (!(fields & PAGE_FIELD_TAGS)) return true;
    uint16_t count = 0;
    if (!Get(in, &count)) return Bad("__LoadHeader - Failed to read the tagCount.");
    // Every tag takes at least its length.
    if (uint64_t{count} * 2 > in.Remaining()) return Bad("__LoadHeader - Failed to read the tag.");
    // One buffer serves all tags; GetText clears it for each.
    std::vector<uint16_t> units;
    for (int i = 0; i < count; ++i) {
        int length = 0;
        const TextRead read = GetText(in, &units, &length);
        if (read == kTextTooLong) {
            return ORVI_FAIL(kFail, E_INVALID_DATA, "__LoadHeader invalid length(%d)", length);
        }
        if (read != kTextOk) return Bad("__LoadHeader - Failed to read the buf of tag.");
        std::unique_ptr<String> tag = NewText(units);
        if (!tag) {
            ORVI_DOC_LOG("__LoadHeader - Failed tag->Construct(buf, %d)",
                         static_cast<int>(units.size()));
            return false;
        }
        // The list gets the raw pointer while the unique_ptr still owns the tag, and release()
        // follows only after Add has succeeded. If Add fails, the tag is freed on return and is
        // not in the list.
        if (!m->tagList.Add(tag.get())) {
            ORVI_DOC_LOG("__LoadHeader - Failed m->tagList.Add(tag)");
            return false;
        }
        tag.release();
    }
    return true;
}

bool ReadTemplateUri(PageDocImpl* m, PageFileSource& in, uint32_t fields) {
    // Reset before the presence test, so a file without the field leaves the page with no
    // template. A field with a count of 0 gives an empty String instead of null.
    m->templateUri.reset();
    if (!(fields & PAGE_FIELD_TEMPLATE_URI)) return true;
    std::vector<uint16_t> units;
    int length = 0;
    const TextRead read = GetText(in, &units, &length);
    if (read == kTextTooLong) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (read != kTextOk) return Bad("__LoadHeader - Failed to read the buf of template");
    m->templateUri = NewText(units);
    if (!m->templateUri) {
        ORVI_DOC_LOG("__LoadHeader - Failed M->templateUri->Construct(buf, %d)",
                     static_cast<int>(units.size()));
        return false;
    }
    return true;
}

// The table of the page's strings (its strokes' pen names). An attach that ran out of memory
// leaves the page without one: it is made here, or the load fails, so that no stroke loads
// without its pen name.
bool EnsureStringTable(PageDocImpl* m, StringIDManager** table) {
    // The table in the attached record comes first, then the page's own, and only when both are
    // missing is a new one made. The record is used without a test: callers have to check that the
    // page is attached.
    AttachedHandle* record = m->attachedHandle.get();
    *table = record->stringIDManager;
    if (!*table) *table = m->stringIDManager.get();
    if (*table) return true;
    if (!m->SetStringIDManager()) return false;
    *table = m->stringIDManager.get();
    // Stored in the record as well, because ReadPageLayersInto hands that record to the OnAttach
    // of each layer it reads.
    record->stringIDManager = *table;
    return true;
}

bool ReadStringTable(PageDocImpl* m, PageFileSource& in, uint32_t fields) {
    // Without the field the table is left as it is, not cleared.
    if (!(fields & PAGE_FIELD_STRING_TABLE)) return true;
    std::vector<uint8_t> bytes;
    if (!GetBlock(in, &bytes, "__LoadHeader - Failed to read the size of stringmanager")) {
        return false;
    }
    StringIDManager* table = nullptr;
    if (!EnsureStringTable(m, &table)) return false;
    // Cleared first so that the strings of an earlier load do not mix with those of the file. The
    // cast to int cannot overflow, since GetBlock refuses sizes above 0x7FFFFFFF.
    if (!table->Clear() || !table->ApplyBinary(bytes.data(), static_cast<int>(bytes.size()))) {
        ORVI_DOC_LOG("__LoadHeader - Failed stringM - stringIDManager->ApplyBinary(buffer)");
        return false;
    }
    return true;
}

bool ReadExtraData(PageDocImpl* m, PageFileSource& in, uint32_t fields) {
    // A bundle is made even when the file has no extra data, so the page has an empty one after a
    // successful load. It is built apart from the page and moved in at the end; a failure leaves
    // the old bundle in place.
    std::unique_ptr<Bundle> bundle(new (std::nothrow) Bundle());
    if (!bundle) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!bundle->Construct()) {
        ORVI_DOC_LOG("__LoadHeader - Failed M->bundle->Construct()");
        return false;
    }
    if (fields & PAGE_FIELD_EXTRA_DATA) {
        std::vector<uint8_t> bytes;
        if (!GetBlock(in, &bytes, "__LoadHeader - Failed to read the size of extra")) return false;
        // A block of size 0 is accepted and means an empty bundle; there is nothing to apply.
        if (!bytes.empty() && !bundle->ApplyBinary(bytes.data(), bytes.size())) {
            ORVI_DOC_LOG("__LoadHeader - Failed bundle - M->bundle->ApplyBinary(buffer)");
            return false;
        }
    }
    m->bundle = std::move(bundle);
    return true;
}

}  // namespace

// The optional fields carry no lengths of a common form, so the place of each follows from those
// before it. The reads must stay in bit order and a field that is present must be consumed even
// when its value is not used; one skipped read would shift everything after it.
bool ReadPageHeader(PageDocImpl* m, PageFileSource& in, int width, unsigned int formatVersion,
                    const std::u16string* expectedId) {
    if (!m) return ORVI_FAIL(kFail, E_INVALID_STATE);
    const AttachedHandle* record = m->attachedHandle.get();
    if (!record) {
        return ORVI_FAIL(kFail, E_INVALID_STATE,
                         "__LoadHeader - This page is not attached to the note");
    }
    MediaFileManager* store = record->mediaFileManager;
    if (!store) return ORVI_FAIL(kFail, E_INVALID_STATE, "__LoadHeader - media manager is NULL");
    ORVI_DOC_LOG(">>> __LoadHeader() Start");
    // Quarter turns count as landscape: 90, 270 and -90 leave a remainder when divided by 180,
    // while 0 and 180 do not.
    const int noteRotation = record->rotation;
    const bool landscape = noteRotation % 180 != 0;
    // The source may arrive at any position, so the parse does not depend on what was read from it
    // before.
    if (!in.SeekTo(0)) return Bad("__LoadHeader - Failed to read the page size.");

    // The header is two 4-byte offsets and two counted flag fields: 4 + 4 + (1 + 1) + (1 + 3) = 14
    // bytes, as kPageHeaderSize says. The page size is read here only to move past it;
    // ReadPageLayersInto reads it again and uses it as the offset of the layers.
    uint32_t pageSize = 0;
    uint32_t flexibleAt = 0;
    if (!Get(in, &pageSize)) return Bad("__LoadHeader - Failed to read the page size.");
    if (!Get(in, &flexibleAt)) return Bad("__LoadHeader - Failed to read the offset of flexible.");
    uint32_t pageFlags = 0;
    uint32_t fields = 0;
    if (!GetFlags(in, "__LoadHeader - Failed to read the offset of flexible.", &pageFlags) ||
        !GetFlags(in, "__LoadHeader - Failed to read the fieldCheckFlag.", &fields)) {
        return false;
    }
    m->textOnly = (pageFlags & PAGE_FLAG_TEXT_ONLY) != 0;
    m->hasRecordedObject = (pageFlags & PAGE_FLAG_RECORDED_OBJECT) != 0;

    // Kept apart from m->width, which is changed below by the swap and the fit to the note; the
    // load scale needs the width the file was saved with.
    int32_t loadWidth = 0;
    if (!Get(in, &loadWidth)) return Bad("__LoadHeader - Failed to read the loadWidth.");
    m->width = loadWidth;
    std::vector<uint16_t> units;
    int idLength = 0;
    const TextRead idRead = GetText(in, &units, &idLength);
    if (idRead == kTextTooLong) return ORVI_FAIL(kFail, E_INVALID_DATA);
    if (idRead != kTextOk) return Bad("__LoadHeader - Failed to read the buf_uuid.");
    const std::u16string id(units.begin(), units.end());
    // The id names the page's file: only the file's own name in the form the library gives.
    if (expectedId && (id != *expectedId || !IsUuidText(id))) {
        return Bad("__LoadHeader - the page id does not name this file");
    }
    // An id of no units still needs a valid pointer for Set, and data() of an empty vector may be
    // null.
    static const uint16_t kNoUnit = 0;
    const bool idSet =
        m->uuid->Set(units.empty() ? &kNoUnit : units.data(), static_cast<int>(units.size()));
    if (!idSet) {
        ORVI_DOC_LOG("__LoadHeader - Failed m->uuid->Set(buf_uuid,length)");
        return false;
    }
    if (!Get(in, &m->lastEditedTime)) {
        return Bad("__LoadHeader - Failed to read the lastEditedTime.");
    }
    // Files of version 0 or 1 have no version field of their own, so the note's version is taken
    // and nothing is read. In later ones a page that differs from its note is only logged; the
    // page's own version is kept and later decides how its layers are read.
    if (formatVersion <= 1) {
        m->formatVersion = static_cast<int32_t>(formatVersion);
    } else {
        uint32_t pageVersion = 0;
        if (!Get(in, &pageVersion)) return Bad("__LoadHeader - Failed to read the formatVersion.");
        if (pageVersion != formatVersion) {
            ORVI_DOC_LOG("__LoadHeader - KVX format version missmatched. note %d, page %d",
                         static_cast<int>(formatVersion), static_cast<int>(pageVersion));
        }
        m->formatVersion = static_cast<int32_t>(pageVersion);
    }
    // The offset in the header decides where the flexible area starts, not the end of the fixed
    // part read above. Bytes between the two are passed over, and the seek is spared when there
    // are none.
    if (static_cast<uint64_t>(in.Position()) != flexibleAt && !in.SeekTo(flexibleAt)) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "__LoadHeader - Failed fseek(file, %d, SEEK_SET)",
                         static_cast<int>(flexibleAt));
    }

    // The flexible area, field by field in bit order.
    m->drawnRectOfAllObject = RectF{};
    if (fields & PAGE_FIELD_DRAWN_RECT) {
        RectF& r = m->drawnRectOfAllObject;
        if (!Get(in, &r.left) || !Get(in, &r.top) || !Get(in, &r.right) || !Get(in, &r.bottom)) {
            return Bad("__LoadHeader - Failed to read the drawn rect of all object.");
        }
    }
    // Takes the values of fields that are read only to get past them.
    int32_t dropped = 0;
    // The bytes of this field are taken only when the note's version is below 6. From 6 on, a set
    // bit consumes nothing, and the test uses the note's version, not the page's.
    if ((fields & PAGE_FIELD_LIMIT_HEIGHT) && formatVersion < 6 && !Get(in, &dropped)) {
        return Bad("__LoadHeader - Failed to read the limitHeight.");
    }
    m->recordTime = 0;
    if ((fields & PAGE_FIELD_RECORD_CLOCK) && !Get(in, &m->recordTime)) {
        return Bad("__LoadHeader - Failed to read the recordLastTime.");
    }
    // The || chain stops at the first failure and fixes the order: tags 0x8, template 0x10, string
    // table 0x20, thumbnail 0x40, background image 0x80.
    if (!ReadTags(m, in, fields) || !ReadTemplateUri(m, in, fields) ||
        !ReadStringTable(m, in, fields) || !ReadThumbnail(m, in, fields, store) ||
        !ReadBackgroundImage(m, in, fields, store)) {
        return false;
    }
    if ((fields & PAGE_FIELD_OLD_BACKGROUND_MODE) && !Get(in, &dropped)) {
        return Bad("__LoadHeader - - Failed to read the bgImageMode");
    }
    m->bgImageMode = 0;
    if ((fields & PAGE_FIELD_BACKGROUND_MODE) && !Get(in, &m->bgImageMode)) {
        return Bad("__LoadHeader - - Failed to read the bgImageMode");
    }
    m->bgColor = -1;
    if ((fields & PAGE_FIELD_BACKGROUND_COLOR) && !Get(in, &m->bgColor)) {
        return Bad("__LoadHeader - Failed to read the bgColor");
    }
    if ((fields & PAGE_FIELD_OLD_BACKGROUND_VALUE) && !Get(in, &dropped)) {
        return Bad("__LoadHeader - Failed to read the bg internal");
    }
    m->latitude = 0.0;
    m->longitude = 0.0;
    if (fields & PAGE_FIELD_GEO_TAG) {
        if (!Get(in, &m->latitude)) return Bad("__LoadHeader - Failed to read the latitude");
        if (!Get(in, &m->longitude)) return Bad("__LoadHeader - Failed to read the longitude");
        // A stored position implies a state of 1, but the state field further down, when present,
        // replaces it.
        m->geoTagState = 1;
    }
    // Comes after the position and before the background width, as its bit 0x2000 lies between
    // 0x1000 and 0x4000.
    if (!ReadExtraData(m, in, fields)) return false;
    m->bgWidth = 0;
    if ((fields & PAGE_FIELD_BACKGROUND_WIDTH) && !Get(in, &m->bgWidth)) {
        return Bad("__LoadHeader - Failed to read the bgWidth");
    }
    if (fields & PAGE_FIELD_OLD_VALUE) (void)Get(in, &dropped);  // a short read is no error
    m->rotation = 0;
    if ((fields & PAGE_FIELD_ROTATION) && !Get(in, &m->rotation)) {
        return Bad("__LoadHeader - Failed to read the laodRotation");
    }
    // A note turns in quarter turns within one revolution; any other value is no rotation a
    // page was saved at, and the turn to the note's rotation could not be taken from it.
    if (m->rotation % 90 != 0 || m->rotation <= -360 || m->rotation >= 360) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "__LoadHeader - invalid rotation %d",
                         static_cast<int>(m->rotation));
    }
    // The objects in the file still stand at the page's saved rotation. ReadPageLayersInto turns
    // them to the note's and sets this flag again.
    if (m->rotation != noteRotation) m->followNoteRotation = false;
    m->bgRotation = 0;
    if ((fields & PAGE_FIELD_BACKGROUND_ROTATION) && !Get(in, &m->bgRotation)) {
        return Bad("__LoadHeader - Failed to read the bgRotation");
    }
    m->minFormatVersion = kDefaultMinFormatVersion;
    if ((fields & PAGE_FIELD_MIN_FORMAT_VERSION) && !Get(in, &m->minFormatVersion)) {
        return Bad("__LoadHeader - Failed to read the bgRotation");
    }
    // Remembered because the fit below treats the two cases differently: a height from the file is
    // scaled with the width, and without one the height the page already had is used unscaled.
    const bool hasHeight = (fields & PAGE_FIELD_HEIGHT) != 0;
    if (hasHeight && !Get(in, &m->height))
        return Bad("__LoadHeader - Failed to read the newHeight");
    if ((fields & PAGE_FIELD_GEO_TAG_STATE) && !Get(in, &m->geoTagState)) {
        return Bad("__LoadHeader - Failed to read the Geo tag state");
    }

    // The size the page takes in this note.
    if (landscape) std::swap(m->width, m->height);
    if (m->width != 0 && width != 0) {
        // With a page 1440 wide and a note width of 720 the ratio is 0.5, so a stored height of
        // 2000 is passed on as 1000. GetMaxWidthHeight has the last word on both numbers. A width
        // of 0 on either side skips the fit, which also keeps the division valid.
        const float ratio = static_cast<float>(width) / static_cast<float>(m->width);
        const double h = hasHeight ? static_cast<double>(static_cast<float>(m->height) * ratio)
                                   : static_cast<double>(m->height);
        int w = 0;
        int newHeight = 0;
        GetMaxWidthHeight(width, h, &w, &newHeight);
        m->width = w;
        m->height = newHeight;
    }
    // A file without a usable width gives no scale (never a division by 0).
    const int scaled = landscape ? m->height : m->width;
    // After a swap the edge that was the file's width is the height, so that edge is compared with
    // loadWidth. A file 1000 by 2000 in a landscape note of width 1000 becomes 2000 by 1000, then
    // 1000 by 500 when GetMaxWidthHeight keeps the fitted size, and the scale is 500 / 1000 = 0.5.
    m->loadScale = loadWidth > 0 && scaled > 0
                       ? static_cast<float>(scaled) / static_cast<float>(loadWidth)
                       : 1.0f;
    // The rect was read in the file's coordinates and has to match the fitted page. The same scale
    // is given to ReadLayerBlock later, so summary and objects agree.
    if (m->loadScale != 1.0f) {
        RectF& r = m->drawnRectOfAllObject;
        r.left *= m->loadScale;
        r.top *= m->loadScale;
        r.right *= m->loadScale;
        r.bottom *= m->loadScale;
    }
    ORVI_DOC_LOG("<<< __LoadHeader() End");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layers

namespace {

// Detaches and lets go of every layer of the page.
bool DropLayers(PageDocImpl* m, const char* who) {
    for (int i = 0, n = m->layerList.GetCount(); i < n; ++i) {
        auto* layer = static_cast<LayerDoc*>(m->layerList.Get(i));
        if (!layer) {
            ORVI_DOC_LOG("%s - M->layerList.Get(%d)", who, i);
            return false;
        }
        // Detaching comes before the release, since the layer may be gone once the registry has
        // let go of it.
        layer->OnDetach();
        if (!LayerInstanceManager::Release(layer)) {
            ORVI_DOC_LOG("%s - LayerInstanceManager::Release(%p)", who, static_cast<void*>(layer));
            return false;
        }
    }
    // The current layer is one of those just released, so the pointer must not outlive them.
    m->currentLayer = nullptr;
    if (!m->layerList.RemoveAll()) {
        ORVI_DOC_LOG("%s - layerList.RemoveAll()", who);
        return false;
    }
    return true;
}

// Adding or reading a layer can leave its changed flag set, so the loads call this once the layers
// are in their final state.
void ClearLayerFlags(PageDocImpl* m) {
    for (int i = 0, n = m->layerList.GetCount(); i < n; ++i) {
        if (auto* layer = static_cast<LayerDoc*>(m->layerList.Get(i))) layer->ClearChangedFlag();
    }
}

}  // namespace

namespace {

// Deletes a layer read from the file that the page does not keep. Its objects took no media
// count of their own (the store's table counts what the file holds), so they are let go without
// releasing any.
struct DropReadLayer {
    // Serves the early returns of the loop in ReadPageLayersInto: a layer that is not yet both
    // listed and registered is deleted on the way out.
    void operator()(LayerDoc* layer) const {
        layer->SetUnloading();
        delete layer;
    }
};

// Lets go of the layers a failed read put in the page and gives the page back the one empty
// placeholder layer its header load left: a failed read releases only what it took.
bool ForgetReadLayers(PageDocImpl* m) {
    m->currentLayer = nullptr;
    // Takes the front layer until none is left. Each one leaves the list before the registry
    // removes it, so the list does not hold a pointer to a removed layer.
    while (m->layerList.GetCount() > 0) {
        auto* layer = static_cast<LayerDoc*>(m->layerList.Get(0));
        if (!layer || !m->layerList.Remove(0)) return false;
        layer->SetUnloading();
        LayerInstanceManager::Remove(layer);
    }
    return AddPlaceholderLayer(m, "LoadObject");
}

// Declared ahead because ReadPageLayers wraps it and stands before its definition.
bool ReadPageLayersInto(PageDocImpl* m, PageFileSource& in);

}  // namespace

bool AddPlaceholderLayer(PageDocImpl* m, const char* who) {
    std::unique_ptr<LayerDoc> placeholder(new (std::nothrow) LayerDoc());
    if (!placeholder) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (!placeholder->Construct(0)) {
        ORVI_DOC_LOG("%s - layer->Construct(0)", who);
        return false;
    }
    // The layer stays owned by the unique_ptr until it is in the list, so a failed append deletes
    // it and leaves the current layer unchanged.
    if (!m->AppendLayer(placeholder.get())) {
        ORVI_DOC_LOG("%s - AppendLayer(%p)", who, static_cast<void*>(placeholder.get()));
        return false;
    }
    m->currentLayer = placeholder.release();
    // The id has to follow currentLayer whenever that changes; 0 is the id the placeholder was
    // made with.
    m->currentLayerId = 0;
    return true;
}

// Wraps the actual read so that each way it can fail ends in the same state: the placeholder
// layer, and the changed flags as they were on entry.
bool ReadPageLayers(PageDocImpl* m, PageFileSource& in) {
    if (!m || !m->attachedHandle) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // Taken before the read, because dropping layers and appending the placeholder can mark the
    // page as changed.
    const bool changed = m->changed;
    const bool layerChanged = m->layerChanged;
    if (ReadPageLayersInto(m, in)) return true;
    LastErrorKeeper keep;
    if (!ForgetReadLayers(m)) ORVI_DOC_LOG("LoadObject - the layers read could not be let go");
    // Nothing of the page changed: a save keeps its file as it is.
    m->changed = changed;
    m->layerChanged = layerChanged;
    ClearLayerFlags(m);
    return false;
}

namespace {

bool ReadPageLayersInto(PageDocImpl* m, PageFileSource& in) {
    uint32_t pageSize = 0;
    // The first four bytes of the file are the length of its first half, and so the offset at
    // which the layers begin.
    if (!in.SeekTo(0) || !Get(in, &pageSize))
        return Bad("LoadObject - Failed to read the pageSize");
    if (!in.SeekTo(pageSize)) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "LoadObject - Faile to jump to layer area(%d)",
                         static_cast<int>(pageSize));
    }
    int16_t layerCount = 0;
    int16_t currentIndex = 0;
    // The count is signed in the file, so negative values are refused before the multiplication.
    // Three layers need at least 3 * 20 = 60 bytes; a count that cannot fit in the rest of the
    // file fails before the page's layers are dropped or new ones made.
    if (!Get(in, &layerCount) || layerCount < 0 ||
        static_cast<uint64_t>(layerCount) * kMinLayerRecord > in.Remaining()) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "LoadObject - Failed to read the layerCount[%d]",
                         layerCount);
    }
    if (!Get(in, &currentIndex)) return Bad("LoadObject - Failed to read the currentLayerIndex");
    StringIDManager* table = nullptr;
    // Must come before the loop: the layers are attached with the record this fills in, and
    // strokes look up their pen names in the table.
    if (!EnsureStringTable(m, &table)) return false;
    // Up to here the page still has the layers it came with, normally the placeholder from the
    // header load. They go now to make room for those of the file.
    if (!DropLayers(m, "LoadObject")) return false;

    // The turn given to the objects is the note's rotation minus the page's: a note at 0 and a
    // page at 90 give -90, and a note at 270 with a page at -270 gives 540, reduced to 180. The
    // subtraction is done in 64 bits so that it cannot overflow.
    const AttachedHandle* record = m->attachedHandle.get();
    // Both rotations lie within one revolution; the turn between them is taken within one too.
    const int rotationDelta =
        static_cast<int>((int64_t{record->rotation} - int64_t{m->rotation}) % 360);
    for (int i = 0; i < layerCount; ++i) {
        std::unique_ptr<LayerDoc, DropReadLayer> layer(new (std::nothrow) LayerDoc());
        if (!layer) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
        if (!layer->Construct(0)) {
            ORVI_DOC_LOG("LoadObject - layer->Construct(0)");
            return false;
        }
        // The outcome of OnAttach is read from the last error, so the old code is cleared first;
        // otherwise an earlier out-of-memory failure would be taken for one of this layer.
        Error::SetError(0);
        layer->OnAttach(record);
        if (Error::GetError() == Error::E_OUT_OF_MEMORY) {
            ORVI_DOC_LOG("LoadObject - layer->OnAttach() ran out of memory");
            return false;
        }
        // Layers follow one another in the file, and each read goes on where the one before
        // stopped. The page's own version, scale and turn are passed, so the objects come out in
        // the page's present size and rotation.
        if (!ReadLayerBlock(layer->GetImpl(), in, static_cast<unsigned>(m->formatVersion),
                            m->loadScale, rotationDelta, m->width, m->height)) {
            ORVI_DOC_LOG("LoadObject - layer->Load()");
            return false;
        }
        // Reading fills the layer and may mark it as changed, though it equals what the file
        // holds.
        layer->ClearChangedFlag();
        if (!m->layerList.Add(layer.get())) {
            ORVI_DOC_LOG("LoadObject - layerList.Add(%p)", static_cast<void*>(layer.get()));
            return false;
        }
        // The layer is listed, then registered, and only then released from the unique_ptr. If
        // registering fails, it is taken out of the list again, because the unique_ptr deletes it
        // on return and the list would keep a dangling pointer.
        if (!LayerInstanceManager::Bind(layer.get())) {
            m->layerList.Remove(static_cast<void*>(layer.get()));
            return false;
        }
        layer.release();
    }
    // The objects have been turned by rotationDelta, so the page stands at the note's rotation
    // again.
    m->followNoteRotation = true;
    // A current layer the file does not hold makes the file malformed.
    LayerDoc* current = currentIndex >= 0 && currentIndex < m->layerList.GetCount()
                            ? static_cast<LayerDoc*>(m->layerList.Get(currentIndex))
                            : nullptr;
    // A file with no layers also ends here, since no index fits an empty list. The layers already
    // read are let go by ReadPageLayers.
    if (!current) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "LoadObject - M->layerList.Get(currentLayerIndex)");
    }
    m->currentLayer = current;
    m->currentLayerId = current->GetId();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading and unloading

namespace {

// The page id a page file's name stands for: "<id>.page".
bool IdOfFileName(const std::string& path, std::u16string* id) {
    // sizeof counts the terminating null, so the suffix length is sizeof kSuffix - 1, which is 5.
    static constexpr char kSuffix[] = ".page";
    const std::string name = FileNameOf(path);
    // With <= a file named just ".page" is refused too, so the id is not empty on success.
    if (name.size() <= sizeof kSuffix - 1 ||
        name.compare(name.size() - (sizeof kSuffix - 1), std::string::npos, kSuffix) != 0) {
        return false;
    }
    // Each byte becomes one UTF-16 unit. That is exact for ASCII, which is all a UUID needs; the
    // caller tests the result with IsUuidText before using it.
    id->assign(name.begin(), name.end() - (sizeof kSuffix - 1));
    return true;
}

// Parses the first half of the file at path (of source, when given); false (with the parser's
// code) when it cannot be opened or read.
bool ParseHeaderFile(PageDocImpl* m, const std::string& path, int width, unsigned int formatVersion,
                     const std::u16string& expectedId, PageFileSource* source = nullptr,
                     int folderFd = -1) {
    // With a source given, no file is opened; the path has then served only to supply the expected
    // id.
    if (source) return ReadPageHeader(m, *source, width, formatVersion, &expectedId);
    PageFileReader in;
    // A folder descriptor of 0 or more opens the bare file name relative to that folder; -1 means
    // the whole path is walked.
    if (folderFd >= 0 ? !in.OpenAt(folderFd, FileNameOf(path), path, "LoadHeader")
                      : !in.Open(path, "LoadHeader"))
        return false;
    return ReadPageHeader(m, in, width, formatVersion, &expectedId);
}

}  // namespace

namespace {

// The shared body of the three public header loads, which differ in where the bytes come from: a
// path, a folder descriptor or a source. It can throw std::bad_alloc from its strings and vectors,
// so it is called only through the wrappers that catch it.
bool LoadHeaderUnguarded(PageDocImpl* m, const String* pathText, int width,
                         unsigned int formatVersion, bool newId, bool recoverCache,
                         PageFileSource* source = nullptr, int folderFd = -1) {
    if (!m) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // A second header load is an error, unlike a second object load, which simply succeeds.
    if (m->headerLoaded) {
        return ORVI_FAIL(kFail, E_ALREADY_INIT, "LoadHeader - This page header is loaded already");
    }
    AttachedHandle* record = m->attachedHandle.get();
    if (!record || !record->mediaFileManager) {
        return ORVI_FAIL(kFail, E_INVALID_STATE,
                         "LoadHeader - This page is not attached to the note");
    }
    // A page whose attach was cut short by lack of memory may lack parts the parse relies on, so
    // it is refused before anything is read.
    if (m->attachOutOfMemory) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY,
                         "LoadHeader - the page's attach ran out of memory");
    }
    std::string path;
    const uint32_t pathCode = Orvi::ToUtf8(pathText, path);
    if (pathCode == Error::E_OUT_OF_MEMORY) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    if (pathCode != 0 || path.empty()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::u16string expectedId;
    // The name is checked before the file is opened, and the id taken from it is then compared
    // with the id inside the file. A page file copied under another page's name therefore does not
    // load.
    if (!IdOfFileName(path, &expectedId) || !IsUuidText(expectedId)) {
        return ORVI_FAIL(kFail, E_INVALID_DATA, "LoadHeader - [%s] names no page",
                         LogString(pathText));
    }
    const int32_t thumbnailId = m->thumbnailMediaId;
    const int32_t backgroundId = m->bgImageUriMediaId;
    if (!ParseHeaderFile(m, path, width, formatVersion, expectedId, source, folderFd)) {
        ORVI_DOC_LOG("LoadHeader - Fail to load page.");
        // Bytes from a source have no backup beside them, so recovery is tried only for a load
        // from a file.
        if (!recoverCache || source) {
            ORVI_DOC_LOG("LoadHeader - flagRecoverCache is false");
            return false;
        }
        // A missing or broken page file whose backup reads is replaced by the backup.
        ORVI_DOC_LOG("LoadHeader - Try to load backup file.");
        const std::string backup = path + ".bak";
        // Opened only to report a missing backup with its errno; the parse below opens the file
        // again through its own reader.
        File probe;
        if (!probe.Construct(backup.c_str(), "rb")) {
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadHeader - Fail to open [%s], errno = %d", LogPath(backup.c_str()),
                             errno);
        }
        // Ids the broken file named were never bound; they are not released.
        m->thumbnailMediaId = thumbnailId;
        m->bgImageUriMediaId = backgroundId;
        // The backup is held to the id in the page's own file name, so a backup of some other page
        // is not accepted.
        if (!ParseHeaderFile(m, backup, width, formatVersion, expectedId)) {
            ORVI_DOC_LOG("LoadHeader - Fail to load page header.");
            return false;
        }
        // The rename comes after the backup has parsed, so an unreadable backup does not displace
        // the page's file.
        if (std::rename(backup.c_str(), path.c_str()) != 0) {
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                             "LoadHeader - Fail to recover [%s]. errno = [%d]",
                             LogPath(backup.c_str()), errno);
        }
        ORVI_DOC_LOG("=== [%s] is recovered ===", LogPath(path.c_str()));
    }
    if (newId) {
        std::string folder;
        if (ToUtf8(record->GetInternalDirectory(), folder) != 0 || folder.empty()) {
            return ORVI_FAIL(kFail, E_INVALID_STATE, "LoadHeader - no internal directory");
        }
        std::string oldId;
        // The old name has to be built before Generate writes the new id into the same String. It
        // matches the file on disk because the parse has just compared this id with the file name.
        ToUtf8(m->uuid.get(), oldId);
        const std::string oldName = folder + "/" + oldId + ".page";
        Uuid::Generate(m->uuid.get());
        std::string id;
        ToUtf8(m->uuid.get(), id);
        const std::string newName = folder + "/" + id + ".page";
        if (File::Rename(oldName.c_str(), newName.c_str()) != 0) {
            ORVI_DOC_LOG("LoadHeader - rename - Fail");
            ORVI_DOC_LOG("LoadHeader - old - %s", LogPath(oldName.c_str()));
            return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN, "LoadHeader - new - %s",
                             LogPath(newName.c_str()));
        }
    }
    // One empty placeholder layer until the objects are loaded.
    if (!DropLayers(m, "LoadHeader") || !AddPlaceholderLayer(m, "LoadHeader")) return false;
    // These are set after the placeholder has been added, since appending a layer can mark the
    // page as changed. headerLoaded becomes true only here, so a load that failed earlier can be
    // tried again.
    m->changed = false;
    ClearLayerFlags(m);
    m->objectLoaded = false;
    m->headerLoaded = true;
    m->layerChanged = false;
    m->unloadedLayerIds.clear();
    m->unloadedLayerIdsKnown = false;
    return true;
}

bool LoadObjectsUnguarded(PageDocImpl* m, bool pageChanged) {
    if (!m) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // Callers may ask for the objects without first testing whether they are there; a repeated
    // call costs nothing and keeps the layers as they are.
    if (m->objectLoaded) {
        ORVI_DOC_LOG("LoadObject - This page is loaded already");
        return true;
    }
    const AttachedHandle* record = m->attachedHandle.get();
    if (!record || !record->mediaFileManager) {
        return ORVI_FAIL(kFail, E_INVALID_STATE,
                         "LoadObject - This page is not attached to the note - %p",
                         static_cast<const void*>(record));
    }
    if (m->attachOutOfMemory) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY,
                         "LoadObject - the page's attach ran out of memory");
    }
    // The path is built from the page's current id, so it follows a new id given during the header
    // load.
    std::string path;
    if (!PageFilePath(m, &path)) return false;
    // A page file the note has not taken out of its archive yet is taken out now.
    if (record->fillPageFile && !record->fillPageFile(record->noteBody, path)) return false;
    PageFileReader in;
    if (!in.Open(path, "LoadObject")) return false;
    if (!ReadPageLayers(m, in)) return false;
    // With pageChanged true the flags stay as the read left them, so an edit made while the
    // objects were not loaded is not taken back here.
    if (!pageChanged) {
        m->changed = false;
        ClearLayerFlags(m);
    }
    // Set only after the whole read has succeeded. After a failure it stays false and the next
    // call reads the file again.
    m->objectLoaded = true;
    m->knownObjectsMinFormatVersion = -1;
    m->layerChanged = false;
    return true;
}

}  // namespace

// The loads run out of memory as failures: a string or list the standard library cannot grow
// ends the load with E_OUT_OF_MEMORY instead of leaving the library as an exception.
bool LoadHeaderFromFile(PageDocImpl* m, const String* pathText, int width,
                        unsigned int formatVersion, bool newId, bool recoverCache) {
    try {
        return LoadHeaderUnguarded(m, pathText, width, formatVersion, newId, recoverCache);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

bool LoadHeaderInFolder(PageDocImpl* m, int folderFd, const String* path, int width,
                        unsigned int formatVersion) {
    try {
        // No new id and no recovery: a page that does not parse here fails without a look at its
        // backup. The null source makes the folder descriptor count.
        return LoadHeaderUnguarded(m, path, width, formatVersion, false, false, nullptr, folderFd);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

bool LoadHeaderFromSource(PageDocImpl* m, const String* path, PageFileSource& source, int width,
                          unsigned int formatVersion) {
    try {
        // The source is borrowed for the length of the call and no pointer to it is kept in the
        // page by this code. The path still has to name a page, because the expected id comes from
        // it.
        return LoadHeaderUnguarded(m, path, width, formatVersion, false, false, &source);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

bool LoadObjectsFromFile(PageDocImpl* m, bool pageChanged) {
    try {
        return LoadObjectsUnguarded(m, pageChanged);
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    }
}

bool DropObjects(PageDocImpl* m) {
    if (!m) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // The history is emptied while the layers and their objects still exist.
    if (m->historyManager) m->historyManager->ClearAll();
    // Each layer leaves the list before it is removed, so a failure never leaves a layer the
    // registry has deleted in the list.
    m->currentLayer = nullptr;
    while (m->layerList.GetCount() > 0) {
        auto* layer = static_cast<LayerDoc*>(m->layerList.Get(0));
        if (!layer || !m->layerList.Remove(0)) {
            ORVI_DOC_LOG("UnloadObject - M->layerList.Get(%d)", 0);
            return false;
        }
        // Must come before Remove, after which the layer can no longer be touched. It marks the
        // objects as being unloaded, not deleted by an edit.
        layer->SetUnloading();
        if (!LayerInstanceManager::Remove(layer)) {
            ORVI_DOC_LOG("UnloadObject - LayerInstanceManager::Remove(%p)",
                         static_cast<void*>(layer));
            return false;
        }
    }
    m->currentLayer = nullptr;
    m->changed = false;
    // headerLoaded stays true, so the page still answers from its summary and LoadObjectsFromFile
    // can read the layers again. Unlike after a header load, the list is left empty, with no
    // placeholder and no current layer.
    m->objectLoaded = false;
    return true;
}

}  // namespace Orvi::Doc
