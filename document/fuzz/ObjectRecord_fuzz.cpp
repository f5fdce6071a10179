// Object records from a page file: the first two bytes choose the format version, the page turn
// and the kind (bit 3 of the second byte: a stroke, bit 4: a text box, bit 5: an image, bit 6: a
// container, the last two made by the object factory), the rest is a record ([u32 common block
// size][common block][kind block]). A record that is refused leaves the object as it was; one
// that is taken writes a block that reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "orvi/Error.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"

namespace {

// The common part alone; the kinds add their blocks as they come.
class RecordObject : public Orvi::ObjectBase {
public:
    bool Construct() { return ObjectBase::Construct(TYPE_IMAGE); }
};

std::vector<uint8_t> Block(const Orvi::ObjectBase& o) {
    const int size = o.GetBinarySize();
    if (size < 30) std::abort();
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (o.GetBinary(out.data()) != Orvi::ObjectBase::FORMAT_VERSION) std::abort();
    return out;
}

std::vector<uint8_t> Record(const Orvi::ObjectStroke& s) {
    const int size = s.GetBinarySize();
    if (size < 16) std::abort();
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (s.GetBinary(out.data()) < Orvi::ObjectBase::FORMAT_VERSION) std::abort();
    return out;
}

// A stroke record: refused ones leave the stroke as it was; a taken one writes a record that
// reads back with the same points.
void FuzzStroke(const uint8_t* data, size_t size, unsigned version, int turn) {
    Orvi::ObjectStroke stroke;
    if (!stroke.Construct()) std::abort();
    const std::vector<uint8_t> before = Record(stroke);
    if (!stroke.ApplyBinary(data, version, static_cast<int>(size), 1.0f, turn, 800, 600)) {
        if (Orvi::Error::GetError() != Orvi::Error::E_INVALID_DATA) std::abort();
        if (Record(stroke) != before) std::abort();
        return;
    }
    const std::vector<uint8_t> written = Record(stroke);
    Orvi::ObjectStroke again;
    if (!again.Construct() ||
        !again.ApplyBinary(written.data(), 24, static_cast<int>(written.size()), 1.0f, 0, 800,
                           600) ||
        again.GetPointCount() != stroke.GetPointCount())
        std::abort();
}

std::vector<uint8_t> Record(const Orvi::ObjectTextBox& t) {
    const int size = t.GetBinarySize();
    if (size < 28) std::abort();
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (t.GetBinary(out.data()) < Orvi::ObjectBase::FORMAT_VERSION) std::abort();
    return out;
}

// A text box record: refused ones leave the box as it was; a taken one writes a record that
// reads back to the same bytes.
void FuzzTextBox(const uint8_t* data, size_t size, unsigned version, int turn) {
    Orvi::ObjectTextBox box;
    if (!box.Construct()) std::abort();
    const std::vector<uint8_t> before = Record(box);
    if (!box.ApplyBinary(data, version, static_cast<int>(size), 1.0f, turn, 800, 600)) {
        if (Orvi::Error::GetError() != Orvi::Error::E_INVALID_DATA) std::abort();
        if (Record(box) != before) std::abort();
        return;
    }
    const std::vector<uint8_t> written = Record(box);
    Orvi::ObjectTextBox again;
    if (!again.Construct() ||
        !again.ApplyBinary(written.data(), 24, static_cast<int>(written.size()), 1.0f, 0, 800, 600))
        std::abort();
    if (Record(again) != written) std::abort();
    // Editing what was read stays within the record's counts.
    again.ParseHyperText();
    if (again.GetBinarySize() < 0) std::abort();
}

// A record of a kind the object factory makes: refused ones leave the object as it was; a taken
// one writes a record that reads back to the same bytes.
void FuzzFactoryKind(int type, const uint8_t* data, size_t size, unsigned version, int turn) {
    std::unique_ptr<Orvi::ObjectBase> object(Orvi::ObjectFactory(type));
    if (!object || object->GetType() != type) std::abort();
    const std::vector<uint8_t> before = Block(*object);
    if (!object->ApplyBinary(data, version, static_cast<int>(size), 1.0f, turn, 800, 600)) {
        if (Orvi::Error::GetError() != Orvi::Error::E_INVALID_DATA) std::abort();
        if (Block(*object) != before) std::abort();
        return;
    }
    const std::vector<uint8_t> written = Block(*object);
    std::unique_ptr<Orvi::ObjectBase> again(Orvi::ObjectFactory(type));
    if (!again || !again->ApplyBinary(written.data(), Orvi::ObjectBase::FORMAT_VERSION,
                                      static_cast<int>(written.size()), 1.0f, 0, 800, 600))
        std::abort();
    if (Block(*again) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6 || size > (1u << 20)) return 0;
    const unsigned version = data[0] % 20;
    static const int kTurns[] = {0, 90, 180, 270, -90, -180, -270, 45};
    const int turn = kTurns[data[1] % 8];
    const bool stroke = (data[1] & 0x08) != 0;
    data += 2;
    size -= 2;
    if (stroke) {
        FuzzStroke(data, size, data[-2] % 26, turn);
        return 0;
    }
    if (data[-1] & 0x10) {
        FuzzTextBox(data, size, data[-2] % 26, turn);
        return 0;
    }
    if (data[-1] & 0x60) {
        const int type =
            (data[-1] & 0x20) ? Orvi::ObjectBase::TYPE_IMAGE : Orvi::ObjectBase::TYPE_CONTAINER;
        FuzzFactoryKind(type, data, size, data[-2] % 20, turn);
        return 0;
    }
    uint32_t blockSize = 0;
    std::memcpy(&blockSize, data, 4);
    if (blockSize > size - 4) return 0;
    const uint8_t* block = data + 4;

    RecordObject object;
    if (!object.Construct()) std::abort();
    const std::vector<uint8_t> before = Block(object);
    if (!object.ApplyBinary(block, version, static_cast<int>(blockSize), 1.0f, turn, 800, 600)) {
        if (Orvi::Error::GetError() != Orvi::Error::E_INVALID_DATA) std::abort();
        if (Block(object) != before) std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = Block(object);
    RecordObject again;
    if (!again.Construct() ||
        !again.ApplyBinary(written.data(), Orvi::ObjectBase::FORMAT_VERSION,
                           static_cast<int>(written.size()), 1.0f, 0, 800, 600))
        std::abort();
    if (Block(again) != written) std::abort();
    return 0;
}
