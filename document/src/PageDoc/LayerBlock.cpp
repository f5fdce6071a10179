// The layer block of the page file: the layer's header with its optional fields, then one record
// per object (type, child count, size, the object's byte form), containers followed by their
// children.
#include "PageDoc/LayerBlock.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ObjectList/ListWalk.h"
#include "PageDoc/LayerDoc.h"
#include "PageDoc/LayerDocImpl.h"
#include "_Common/DocLog.h"
#include "_ObjectFactory/ObjectFactory.h"
#include "orvi/ByteReader.h"
#include "orvi/ByteWriter.h"
#include "orvi/File.h"
#include "orvi/Handle.h"
#include "orvi/ObjectContainer.h"

namespace Orvi {

namespace {

// Turns a layer into bytes of the page file and back. LayerDoc::Load() wraps the open file in a
// LayerBlockFile, and ReadLayerBlock() decodes the header and then takes object after object from
// a BlockReader, which recurses for children. The reader's lost flag carries the outcome through
// that recursion: a null object with lost unset is passed over, while lost ends the load.
// LayerDoc::Save() goes the other way, WriteObject() and WriteContainer() calling each other, and
// builds the block in memory before a single write. Both directions must keep the same field
// order.
constexpr uint8_t kAttributeEventForward = 0x02;
constexpr uint8_t kFieldTransparency = 0x01;
constexpr uint8_t kFieldBgColor = 0x02;
constexpr uint8_t kFieldName = 0x04;
// The layer header's two flag fields (a count of bytes, then the flags).
constexpr uint8_t kLayerAttributeBytes = 1;
constexpr uint8_t kLayerFieldBytes = 1;
// Two u32 (8 bytes), two flag fields of a count byte and one flag byte (4) and the i32 layer id
// (4) make 16. It must change with the widths Save() writes.
constexpr uint32_t kLayerHeaderSize = 16;
// A record stores its child count as a u16, so a larger count could not be written without being
// cut; 65534 is the most accepted.
constexpr int kMaxChildren = 0xFFFE;
// The widest flag field that fits the uint32_t ReadFlags() fills.
constexpr int kLayerMaxFlagSize = 4;
// A record type with a layout of its own, which Skip() steps over: after the body comes a number
// of containers stored without type bytes.
constexpr int kLegacyContainerSet = 5;
// The smallest record: a type byte and a size.
constexpr uint64_t kMinRecordSize = 5;

// A source over the open page file, from its position to its end.
class LayerBlockFile : public LayerBlockSource {
public:
    // Finds the end by seeking there and back, leaving the file where it was. If a step fails m_ok
    // stays false, Remaining() is 0 and a read of one byte or more is refused.
    explicit LayerBlockFile(File* file) : m_file(file) {
        m_pos = file->Tell();
        if (m_pos < 0 || file->Seek(0, SEEK_END) != 0) return;
        const long end = file->Tell();
        if (end < m_pos || file->Seek(m_pos, SEEK_SET) != 0) return;
        m_end = end;
        m_ok = true;
    }
    bool IsOpen() const { return m_ok; }
    bool Read(void* out, size_t size) override {
        if (size > Remaining()) return false;
        if (size && m_file->Read(out, 1, size) != size) return false;
        m_pos += static_cast<long>(size);
        return true;
    }
    bool Skip(uint64_t size) override {
        // Compared as 64 bits before the cast. Remaining() is a difference of two longs, so a size
        // that passes also fits a long.
        if (size > Remaining()) return false;
        if (size && m_file->Seek(static_cast<long>(size), SEEK_CUR) != 0) return false;
        m_pos += static_cast<long>(size);
        return true;
    }
    // For a block opened at position 100 in a file of 350 bytes this starts at 250 and falls with
    // each read or skip.
    uint64_t Remaining() const override {
        return m_ok && m_end > m_pos ? static_cast<uint64_t>(m_end - m_pos) : 0;
    }
    long Position() const override { return m_pos; }

private:
    File* m_file;
    long m_pos = -1;
    long m_end = 0;
    bool m_ok = false;
};

// One read of the block. Objects come back owned; a record that cannot be taken but was read
// whole gives null with lost == false; a reader that lost its place sets lost.
class BlockReader {
public:
    BlockReader(LayerBlockSource& in, unsigned int version, float scale, int rotationDelta,
                int width, int height)
        : in(in),
          version(version),
          scale(scale),
          rotationDelta(rotationDelta),
          width(width),
          height(height) {}

    // Builds the value from its lowest byte up, so the result does not depend on the machine's
    // byte order: 34 12 read as uint16_t gives 0x1234, and four FF bytes read as int32_t give -1.
    // When the read fails the target keeps its value.
    template <class T>
    bool Get(T* value) {
        uint8_t bytes[sizeof(T)];
        if (!in.Read(bytes, sizeof(T))) return false;
        uint64_t acc = 0;
        for (size_t i = 0; i < sizeof(T); ++i) acc |= uint64_t{bytes[i]} << (8 * i);
        *value = static_cast<T>(acc);
        return true;
    }

    // Tells a type the reader has no object for, which may be passed over, from one whose creation
    // failed, which must end the load.
    static bool IsKnownType(int type) {
        return type == ObjectBase::TYPE_STROKE || type == ObjectBase::TYPE_TEXT_BOX ||
               type == ObjectBase::TYPE_IMAGE || type == ObjectBase::TYPE_CONTAINER;
    }

    // Ends the read: an allocation failed, and skipping the record would load the page without
    // its object (a later save would then drop it from the file).
    void OutOfMemory() {
        lost = true;
        ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }

    // Marks the reader's place as unknown, after which no further record can be found. A message
    // is logged only for the first loss, so callers that fail while unwinding do not bury the
    // cause.
    bool Lose(const char* what) {
        if (!lost) ORVI_DOC_LOG("%s", what);
        lost = true;
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    }

    // A record's type and child count (version 7 and later carry the count).
    bool RecordHead(uint8_t* type, int* count) {
        // Stays 0 for version 6 and earlier, whose containers get their count from LegacyCount()
        // after the body.
        uint16_t c = 0;
        if (!Get(type)) return Lose("Load - Failed to read the type of object.");
        if (version > 6 && !Get(&c)) return Lose("Load - Failed to read the objectCount.");
        *count = c;
        return true;
    }

    // Takes a record's size and bytes into the shared buffer. The size is held against what is
    // left before anything is allocated, so a size of -1, or of 5000 with 200 bytes left, fails
    // without a request for memory.
    bool Body(int32_t* size) {
        if (!Get(size) || *size < 0 || static_cast<uint64_t>(*size) > in.Remaining()) {
            return Lose("__ReadDefaultObject - Failed to read the objectSize.");
        }
        try {
            buffer.resize(static_cast<size_t>(*size));
        } catch (const std::bad_alloc&) {
            lost = true;
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        if (!in.Read(buffer.data(), buffer.size())) {
            return Lose("__ReadDefaultObject - Failed to read the buffer of object.");
        }
        return true;
    }

    // Reads a record that is a body and nothing more. Once Body() has succeeded the source stands
    // behind the record, so a null answer from then on still lets the caller go on with the next
    // one.
    std::unique_ptr<ObjectBase> ReadDefault(int type) {
        int32_t size = 0;
        if (!Body(&size)) return nullptr;
        // The error code is read after ApplyBinary() below; one left by an earlier, passed-over
        // record must not be taken for this object's.
        Error::SetError(0);
        // Only a type without a kind of object is passed over; a kind that could not be made
        // (memory) fails the block rather than leave its object out of the page.
        std::unique_ptr<ObjectBase> object(IsKnownType(type) ? Doc::MakeObject(type, false)
                                                             : nullptr);
        if (!object) {
            ORVI_DOC_LOG("__ReadDefaultObject - ObjectFactory(%d) - Failed", type);
            if (IsKnownType(type)) OutOfMemory();
            return nullptr;
        }
        // A container is applied without rotation. Its children come through this method
        // themselves and get the full delta there.
        const int delta = type == ObjectBase::TYPE_CONTAINER ? 0 : rotationDelta;
        bool applied;
        // A thrown bad_alloc becomes the same error code an object reports by itself, so one test
        // below serves both.
        try {
            applied =
                object->ApplyBinary(buffer.data(), version, size, scale, delta, width, height);
        } catch (const std::bad_alloc&) {
            applied = ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        if (!applied) {
            ORVI_DOC_LOG("__ReadDefaultObject - Failed to ApplyBinary ");
            // A record whose bytes do not make an object is passed over; one that ran out of
            // memory fails the block.
            if (Error::GetError() == Error::E_OUT_OF_MEMORY) OutOfMemory();
            return nullptr;
        }
        return object;
    }

    // Child counts of old records come as a u32 behind the body.
    bool LegacyCount(int* count) {
        // The count is compared unsigned before it becomes an int. With 100 bytes left at most 20
        // records of 5 bytes can follow, so 21 is refused.
        uint32_t c = 0;
        if (!Get(&c) || c > in.Remaining() / kMinRecordSize) {
            return Lose("__ReadObjectContainer - Failed to read the objectCount.");
        }
        *count = static_cast<int>(c);
        return true;
    }

    // Bounds the loops over children by the data at hand: 23 bytes left allow 4 records. A
    // negative count turns into a huge unsigned number and is refused as well.
    bool CountFits(int count) {
        if (static_cast<uint64_t>(count) > in.Remaining() / kMinRecordSize) {
            return Lose("Load - the object count exceeds the block.");
        }
        return true;
    }

    // Reads the container's own body, then its count if the version keeps it there, then the
    // children through ReadRecord(), one level deeper. The result owns its children; on a loss
    // those read so far are destroyed.
    std::unique_ptr<ObjectBase> ReadContainer(int count, int depth) {
        // The nesting comes from the file, so this is what bounds the recursion. It is tested
        // before the body is read.
        if (depth > Doc::kMaxContainerDepth) {
            Lose("__ReadObjectContainer - containers nest too deep.");
            return nullptr;
        }
        std::unique_ptr<ObjectBase> made = ReadDefault(ObjectBase::TYPE_CONTAINER);
        // Null alone does not end the read. If the body was read but made no container, the child
        // records still have to be consumed, since the next sibling starts behind them.
        if (lost) return nullptr;
        if (version <= 6 && !LegacyCount(&count)) return nullptr;
        if (!CountFits(count)) return nullptr;
        auto* container = static_cast<ObjectContainer*>(made.get());
        // The children are read first and handed over together, so the container fits its rect
        // once. Children past the most a container holds are dropped; their records were read.
        std::vector<std::unique_ptr<ObjectBase>> children;
        for (int i = 0; i < count; ++i) {
            ORVI_DOC_LOG("__ReadObjectContainer - Start to Load Object [%ld]", in.Position());
            std::unique_ptr<ObjectBase> child = ReadRecord(depth + 1);
            if (lost) return nullptr;
            // A child without a container to go to is destroyed here, after its bytes have been
            // taken from the source.
            if (!child || !container || children.size() >= static_cast<size_t>(kMaxChildren)) {
                continue;
            }
            try {
                children.push_back(std::move(child));
            } catch (const std::bad_alloc&) {
                lost = true;
                ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
                return nullptr;
            }
        }
        // Covers both a container stored without children and a body that made no container, where
        // null goes back with lost unset.
        if (!container || children.empty()) return made;
        ObjectList list;
        bool listed = list.Construct();
        // The list only borrows the pointers; the vector keeps ownership until the append has
        // succeeded.
        for (size_t i = 0; listed && i < children.size(); ++i) listed = list.Add(children[i].get());
        if (!listed || !container->AppendObject(&list)) {
            // A container that cannot take its children fails the block with the append's error.
            ORVI_DOC_LOG("__ReadObjectContainer - AppendObject failed.");
            lost = true;
            return nullptr;
        }
        for (auto& child : children) child.release();  // the container holds them now
        return made;
    }

    std::unique_ptr<ObjectBase> ReadRecord(int depth) {
        uint8_t type = 0;
        int count = 0;
        if (!RecordHead(&type, &count)) return nullptr;
        // The count of such a record is read but not followed: WriteObject() stores 1 there, and
        // taking that for a child would swallow the next sibling.
        if (type <= ObjectBase::TYPE_IMAGE) return ReadDefault(type);
        if (type == ObjectBase::TYPE_CONTAINER) return ReadContainer(count, depth);
        Skip(type, count, depth);
        return nullptr;
    }

    // Steps over a record the reader does not take, children included.
    void Skip(int type, int count, int depth) {
        if (depth > Doc::kMaxContainerDepth) {
            Lose("__SkipDefaultObject - records nest too deep.");
            return;
        }
        int32_t size = 0;
        // Steps over the body without loading it, so a large record of an unusable type costs no
        // memory. The source refuses a step past its end.
        if (!Get(&size) || size < 0 || !in.Skip(static_cast<uint64_t>(size))) {
            Lose("__SkipDefaultObject - Failed to read the objectSize.");
            return;
        }
        // Each container in the set has its own body and count, so they are stepped over one by
        // one.
        if (type == kLegacyContainerSet) {
            int sets = 0;
            if (!LegacyCount(&sets)) return;
            for (int i = 0; i < sets && !lost; ++i) SkipContainer(depth + 1);
            return;
        }
        // Other records of these versions keep the count 0 from RecordHead(), so the loop below
        // does not run for them.
        if (type == ObjectBase::TYPE_CONTAINER && version <= 6 && !LegacyCount(&count)) return;
        if (!CountFits(count)) return;
        // Skip() returns nothing; a failure in a deeper call shows only in lost and has to stop
        // the loop here.
        for (int i = 0; i < count && !lost; ++i) {
            uint8_t childType = 0;
            int childCount = 0;
            if (!RecordHead(&childType, &childCount)) return;
            Skip(childType, childCount, depth + 1);
        }
    }

    // A container record without its type byte (the legacy container set).
    void SkipContainer(int depth) { Skip(ObjectBase::TYPE_CONTAINER, 0, depth); }

    // Held by reference: the source must outlive the reader.
    LayerBlockSource& in;
    unsigned int version;
    float scale;
    int rotationDelta;
    int width;
    int height;
    // Reused from body to body, so its content is good only until the next Body() call.
    std::vector<uint8_t> buffer;
    // Set once and not cleared again. It has to be tested after a record is read, because a null
    // object alone does not say whether the place was kept.
    bool lost = false;
};

// Reads a count byte and that many flag bytes, lowest first. A count of 0 is valid and gives no
// flags. For the layer's fields, 01 05 gives 0x05: a transparency and a name follow, no background
// colour.
bool ReadFlags(BlockReader& r, uint32_t* flags, const char* sizeMessage, const char* valueMessage) {
    uint8_t size = 0;
    *flags = 0;
    if (!r.Get(&size)) return r.Lose(sizeMessage);
    if (size > kLayerMaxFlagSize) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    uint8_t bytes[kLayerMaxFlagSize] = {};
    // The array starts zeroed and holds four bytes, which is why the size is tested before this
    // read.
    if (!r.in.Read(bytes, size)) return r.Lose(valueMessage);
    for (int i = 0; i < size; ++i) *flags |= uint32_t{bytes[i]} << (8 * i);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool WriteObject(const ObjectBase* object, std::vector<uint8_t>& out, std::vector<uint8_t>& buffer);

// Appends everything of a record behind its type byte, which WriteObject() has already put out.
// Count, size and bytes must stay in the order RecordHead() and Body() take them.
bool WriteRecord(const ObjectBase* object, std::vector<uint8_t>& out, std::vector<uint8_t>& buffer,
                 uint16_t count) {
    ByteWriter w(out);
    w.u16(count);
    const int size = object->GetBinarySize();
    if (size < 0) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    // Cleared for each object, so a byte GetBinary() does not fill is written as 0 and not as a
    // leftover of the previous object.
    buffer.assign(static_cast<size_t>(size), 0);
    w.i32(size);
    if (object->GetBinary(buffer.data()) <= 0) return false;  // 0 and -1 are failures
    w.bytes(buffer.data(), buffer.size());
    return true;
}

// Writes the container's record first and its children behind it, the order in which
// ReadContainer() looks for them.
bool WriteContainer(const ObjectContainer* container, std::vector<uint8_t>& out,
                    std::vector<uint8_t>& buffer) {
    const int n = container->GetObjectCount(true);
    if (n > kMaxChildren || n < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA,
                         "__WriteObjectContainer - error object count [%d]", n);
    }
    if (!WriteRecord(container, out, buffer, static_cast<uint16_t>(n))) return false;
    const ObjectList* children = container->GetObjectList();
    // The count is already in the block. If it differed from the number of records that follow,
    // the reader would take siblings for children or children for siblings.
    if (!children || children->GetCount() != n) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    return Doc::VisitItems(*children, [&](const ObjectBase* child) {
        return child && WriteObject(child, out, buffer);
    });
}

bool WriteObject(const ObjectBase* object, std::vector<uint8_t>& out,
                 std::vector<uint8_t>& buffer) {
    out.push_back(static_cast<uint8_t>(object->GetType()));
    if (object->GetType() == ObjectBase::TYPE_CONTAINER) {
        return WriteContainer(static_cast<const ObjectContainer*>(object), out, buffer);
    }
    return WriteRecord(object, out, buffer, 1);
}

}  // namespace

bool LayerBlockBytes::Read(void* out, size_t size) {
    // Written as a subtraction because m_pos + size could wrap. With 10 bytes and m_pos at 7, a
    // read of 4 exceeds the 3 left and moves nothing.
    if (size > m_size - m_pos) return false;
    // memcpy() must not be given null pointers even for no bytes, and a source made from null has
    // no data.
    if (size) std::memcpy(out, m_data + m_pos, size);
    m_pos += size;
    return true;
}

bool LayerBlockBytes::Skip(uint64_t size) {
    // Compared before the cast, so a 64-bit size is not cut down to one that seems to fit.
    if (size > m_size - m_pos) return false;
    m_pos += static_cast<size_t>(size);
    return true;
}

namespace Doc {

// Fields go into the body as they are read and objects as they are made, so after a false answer
// the layer may hold part of the block.
bool ReadLayerBlock(LayerDocImpl* body, LayerBlockSource& in, unsigned int formatVersion,
                    float scale, int rotationDelta, int width, int height) {
    BlockReader r(in, formatVersion, scale, rotationDelta, width, height);
    uint32_t sizeOfLayer = 0;
    uint32_t offsetOfFlexibleArea = 0;
    if (!r.Get(&sizeOfLayer)) return r.Lose("Load - Failed to read the sizeOfLayer.");
    if (!r.Get(&offsetOfFlexibleArea)) {
        return r.Lose("Load - Failed to read the offsetOfFlexibleArea.");
    }
    uint32_t attributes = 0;
    uint32_t fields = 0;
    if (!ReadFlags(r, &attributes, "Load - Failed to read the offset of flexible.",
                   "Load - Failed to read the offset of flexible.") ||
        !ReadFlags(r, &fields, "Load - Failed to read the fieldCheckFlagSize.",
                   "Load - Failed to read the fieldCheckFlag.")) {
        return false;
    }
    body->eventForwardEnabled = (attributes & kAttributeEventForward) != 0;
    int32_t layerId = 0;
    if (!r.Get(&layerId)) return r.Lose("Load - Failed to read the layerId.");
    body->layerId = layerId;
    // 255, like -1 for the background colour below, is the value Save() leaves out, so a missing
    // field gives back what was saved.
    uint8_t transparency = 255;
    if ((fields & kFieldTransparency) && !r.Get(&transparency)) {
        return r.Lose("Load - Failed to read the transparency.");
    }
    body->transparency = transparency;
    int32_t bgColor = -1;
    if ((fields & kFieldBgColor) && !r.Get(&bgColor)) {
        return r.Lose("Load - Failed to read the bgColor.");
    }
    body->bgColor = bgColor;
    if (fields & kFieldName) {
        uint16_t length = 0;
        if (!r.Get(&length)) return r.Lose("Load - Failed to read the length of name.");
        // Tested before the units are allocated and read.
        if (length > LayerDoc::kMaxNameLength) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
        std::vector<uint16_t> units;
        try {
            units.resize(length);
        } catch (const std::bad_alloc&) {
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        for (uint16_t& unit : units) {
            if (!r.Get(&unit)) return r.Lose("Load - Failed to read the buffer of name.");
        }
        if (!body->layerName) {
            std::unique_ptr<String> name(new (std::nothrow) String());
            if (!name) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
            if (!name->Construct(units.data(), length)) {
                ORVI_DOC_LOG("Load - M->layerName->Construct(buf,%d) - Failed", length);
                return false;
            }
            body->layerName = std::move(name);
        } else if (!body->layerName->Set(units.data(), length)) {
            ORVI_DOC_LOG("Load - M->layerName->Set(buf,%d) - Failed", length);
            return false;
        }
    }
    uint32_t objectCount = 0;
    // A count with the top bit set, such as 0xFFFFFFFF, would be -1 as an int and is refused
    // before CountFits() sees it.
    if (!r.Get(&objectCount) || static_cast<int32_t>(objectCount) < 0 ||
        !r.CountFits(static_cast<int>(objectCount))) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Load - Failed to read the objectCount[%d].",
                         static_cast<int>(objectCount));
    }
    ORVI_DOC_LOG("Load - numberOfObject = %d", static_cast<int>(objectCount));
    for (uint32_t i = 0; i < objectCount; ++i) {
        std::unique_ptr<ObjectBase> object = r.ReadRecord(0);
        if (r.lost) return false;
        if (!object) continue;
        bool appended;
        // An object passed over earlier may have left an error behind; the test after the append
        // must see only what this append reports.
        Error::SetError(0);
        try {
            appended = body->AppendObject(object.get());
        } catch (const std::bad_alloc&) {
            // Attaching the object (its pictures, a container's members) ran out of memory.
            appended = ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
        // An attach that ran out of memory answers nothing but leaves the object without what
        // it could not copy or bind (a picture, a pen name): the load fails instead.
        if (appended && Error::GetError() == Error::E_OUT_OF_MEMORY) appended = false;
        if (!appended) {
            ORVI_DOC_LOG("Load - M->objectList.Add(%p) - Failed", static_cast<void*>(object.get()));
            // An append whose hold failed took the object off the list again; one still listed
            // is held by the layer, which lets it go with itself.
            if (body->objectList.GetIndex(object.get()) >= 0) object.release();
            return false;
        }
        // The layer holds the object through its own reference now.
        object.release();
    }
    return true;
}

}  // namespace Doc

// Encodes the whole block before touching the file, so an object that cannot be written leaves the
// file as it was. The optional fields are gathered first because their size goes into the header.
bool LayerDoc::Save(File* file) {
    ORVI_DOC_LOG(">>> Save Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    if (!file) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Save - file is NULL.");
    }
    const long start = file->Tell();
    if (start < 0) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Save - ftell(fp)");
    }
    std::vector<uint8_t> flexible;
    std::vector<uint8_t> block;
    std::vector<uint8_t> buffer;
    try {
        ByteWriter f(flexible);
        uint8_t fields = 0;
        // Only values that differ from the reader's defaults are stored. The fields carry no tags,
        // so their order here has to be the order ReadLayerBlock() takes them in.
        if (m_impl->transparency != 255) {
            fields |= kFieldTransparency;
            f.u8(m_impl->transparency);
        }
        if (m_impl->bgColor != -1) {
            fields |= kFieldBgColor;
            f.i32(m_impl->bgColor);
        }
        // The flag follows the presence of a String, not its length: an empty name is written as a
        // length of 0.
        if (const String* name = m_impl->layerName.get()) {
            fields |= kFieldName;
            const int length = name->GetLength();
            f.u16(static_cast<uint16_t>(length));
            const auto* units = reinterpret_cast<const uint16_t*>(name->GetPointer());
            for (int i = 0; i < length; ++i) f.u16(units[i]);
        }
        ByteWriter w(block);
        // Counts the header and the optional fields but not the objects: with a transparency (1)
        // and a background colour (4) it is 21.
        w.u32(kLayerHeaderSize + static_cast<uint32_t>(flexible.size()));
        // A position in the file, not in the block: a layer starting at 100 stores 116.
        w.u32(static_cast<uint32_t>(start) + kLayerHeaderSize);
        w.flags(m_impl->eventForwardEnabled ? kAttributeEventForward : 0, kLayerAttributeBytes);
        w.flags(fields, kLayerFieldBytes);
        w.i32(m_impl->layerId);
        w.bytes(flexible.data(), flexible.size());
        const int count = m_impl->objectList.GetCount();
        w.u32(static_cast<uint32_t>(count));
        ORVI_DOC_LOG("Number of Object = %d", count);
        if (!Doc::VisitItems(m_impl->objectList, [&](const ObjectBase* object) {
                return WriteObject(object, block, buffer);
            })) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    if (file->Write(block.data(), 1, block.size()) != block.size()) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Save - fseek(fp, %ld, SEEK_SET)3", start);
    }
    // Reached only when the whole block was written, so a failed save leaves the layer marked as
    // changed.
    m_impl->changed = false;
    ORVI_DOC_LOG("<<< Save End : %p", static_cast<void*>(this));
    return true;
}

// The block is read from the file's current position, which the caller must have set to the start
// of the layer.
bool LayerDoc::Load(File* file, unsigned int formatVersion, float scale, int rotationDelta,
                    int width, int height) {
    ORVI_DOC_LOG(">>> Load Start : %p", static_cast<void*>(this));
    ORVI_BODY_OR(false, Doc::kFail);
    if (!file) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_DATA, "Load - file is NULL.");
    }
    LayerBlockFile in(file);
    if (!in.IsOpen()) return ORVI_FAIL(Doc::kFail, E_INVALID_DATA);
    if (!Doc::ReadLayerBlock(m_impl.get(), in, formatVersion, scale, rotationDelta, width,
                             height)) {
        return false;
    }
    // Appending the loaded objects marked the layer as changed, though it matches the file.
    ClearChangedFlag();
    ORVI_DOC_LOG("<<< Load End : %p", static_cast<void*>(this));
    return true;
}

}  // namespace Orvi
