#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#include "orvi/Geometry.h"

namespace Orvi {

class ObjectBase;
class String;

// One data word of a history command. Numbers, floats and flags sit in its low 32 bits; pointers
// take the whole word, so none is ever truncated. A default word is 0 (a null pointer).
class HistoryWord {
public:
    constexpr HistoryWord() = default;

    static HistoryWord Int(int32_t value) {
        HistoryWord w;
        w.SetInt(value);
        return w;
    }
    static HistoryWord Float(float value) {
        HistoryWord w;
        w.SetFloat(value);
        return w;
    }
    static HistoryWord Ptr(const void* pointer) {
        HistoryWord w;
        w.SetPtr(pointer);
        return w;
    }

    void SetInt(int32_t value) { m_bits = static_cast<uint32_t>(value); }
    void SetFloat(float value) { m_bits = std::bit_cast<uint32_t>(value); }
    void SetPtr(const void* pointer) { m_bits = reinterpret_cast<uintptr_t>(pointer); }
    // Byte i (0 to 3) of the low 32 bits.
    void SetByte(int i, uint8_t value) {
        const uintptr_t shift = 8u * static_cast<uintptr_t>(i);
        m_bits = (m_bits & ~(uintptr_t{0xFF} << shift)) | (uintptr_t{value} << shift);
    }

    int32_t AsInt() const { return static_cast<int32_t>(static_cast<uint32_t>(m_bits)); }
    float AsFloat() const { return std::bit_cast<float>(static_cast<uint32_t>(m_bits)); }
    uint8_t Byte(int i) const { return static_cast<uint8_t>(m_bits >> (8 * i)); }
    template <class T>
    T* AsPtr() const {
        return reinterpret_cast<T*>(m_bits);
    }
    bool IsZero() const { return m_bits == 0; }

private:
    uintptr_t m_bits = 0;
};

// The nine data words of one side (undo or redo) of a command, laid out per command type.
struct HistoryData {
    HistoryWord w[9];

    // Four consecutive float words from first: a rectangle.
    RectF GetRect(int first) const {
        return RectF{w[first].AsFloat(), w[first + 1].AsFloat(), w[first + 2].AsFloat(),
                     w[first + 3].AsFloat()};
    }
    void SetRect(int first, const RectF& r) {
        w[first].SetFloat(r.left);
        w[first + 1].SetFloat(r.top);
        w[first + 2].SetFloat(r.right);
        w[first + 3].SetFloat(r.bottom);
    }
};

// What a command changes; its callback receives the stored command's target by address.
struct HistoryTarget {
    void* object = nullptr;          // the object, layer or page
    void* objectBody = nullptr;      // its body
    const String* pageId = nullptr;  // borrowed from the page
    int32_t layerId = 0;
    int32_t historyManagerId = 0;
    int32_t runtimeHandle = 0;  // text-edit merging compares it
    int32_t userId = 0;         // the multi-view operations select commands by it
};

// The action a command's callback is called with.
enum HistoryAction : int32_t {
    HISTORY_ACTION_COMMIT = 0,  // once, right after the step is committed, with redoData
    HISTORY_ACTION_UNDO = 1,    // with undoData
    HISTORY_ACTION_REDO = 2,    // with redoData
};

using HistoryCallback = void (*)(HistoryTarget* target, HistoryData data, int32_t action);

// One undoable change, as a setter hands it to HistoryManager::AddCommand. The history records a
// copy (deep-copying the data the command type owns); the setter keeps what it passed.
struct HistoryCommand {
    HistoryCallback callback = nullptr;
    int32_t commandType = 0;
    HistoryTarget target;
    HistoryData undoData;
    HistoryData redoData;
    RectF updateRect;  // the zero rectangle
    bool drawable = true;
};

// Command types run from 0 to 72.
inline constexpr int32_t kHistoryCommandTypeCount = 73;

// What the history does with the data of one command type beyond copying the record. Each object
// kind (and the layer and page) registers the rules of its own types; a type without rules owns
// nothing and holds no references. Every member may be null.
struct HistoryCommandRule {
    // Called on the stored copy while its owned words still point at the setter's data: replaces
    // each owned word (of undoData and redoData) by a deep copy. Whatever the outcome, every owned
    // word ends up either null or pointing at the history's own copy; false on allocation failure
    // (E_OUT_OF_MEMORY), and the history then frees what was copied.
    bool (*copyData)(HistoryCommand* stored);
    // Frees the owned words of a stored command (each may be null).
    void (*freeData)(HistoryCommand* stored);
    // Takes (and gives back) the registry references of the objects or layers the command names.
    // The bind takes all of them or none: false (E_OUT_OF_MEMORY) when the registry had no room,
    // and the history then drops the command without releasing anything.
    bool (*bindReferences)(const HistoryCommand* stored);
    void (*releaseReferences)(const HistoryCommand* stored);
    // Removing an object's history: whether the stored command refers to the object and must go.
    // It may also take the object out of a list the command holds (setting *edited); a command
    // that keeps other objects then stays. Without this rule a command refers to the object when
    // its type is 16 to 66 or 69 and its target's object is the object.
    bool (*removeObject)(HistoryCommand* stored, const ObjectBase* object, bool* edited);
};

// Installs (or, with null, removes) the rules of one type; rules live in static storage. Types
// outside 0 to 72 are ignored. Safe from any thread.
void SetHistoryCommandRule(int32_t type, const HistoryCommandRule* rule);
// The rules of a type, or null.
const HistoryCommandRule* GetHistoryCommandRule(int32_t type);

// Building blocks for the copy and free rules. Each Copy replaces the pointer in the word by a
// copy of what it points to (a null word stays null); on allocation failure the word becomes null
// and the result is false with E_OUT_OF_MEMORY. Each Free frees what the word points to and sets
// it to null.
namespace HistoryWords {

// Reports an allocation failure of a copy (E_OUT_OF_MEMORY) and returns false.
bool CopyFailed();

bool CopyString(HistoryWord* word);
void FreeString(HistoryWord* word);
bool CopyBundle(HistoryWord* word);
void FreeBundle(HistoryWord* word);

// An array of count elements; a count of 0 or less keeps no array (the word becomes null).
template <class T>
bool CopyArray(HistoryWord* word, int32_t count) {
    const T* source = word->AsPtr<T>();
    *word = HistoryWord();
    if (!source || count <= 0) return true;
    T* copy = new (std::nothrow) T[static_cast<size_t>(count)];
    if (!copy) return CopyFailed();
    std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
    word->SetPtr(copy);
    return true;
}
template <class T>
void FreeArray(HistoryWord* word) {
    delete[] word->AsPtr<T>();
    *word = HistoryWord();
}

// Lists of ObjectTextBox::TextSpanInfo / TextParagraphInfo records: copied record by record when
// the list has at least one, else the word becomes null.
bool CopySpanList(HistoryWord* word);
void FreeSpanList(HistoryWord* word);
bool CopyParagraphList(HistoryWord* word);
void FreeParagraphList(HistoryWord* word);

// The rules of a command whose undo and redo data each own one value in word 0: both are copied
// (true only when both copies were made) or both freed with the given building block.
template <bool (*Copy)(HistoryWord*)>
bool CopyFirstWords(HistoryCommand* c) {
    const bool undo = Copy(&c->undoData.w[0]);
    const bool redo = Copy(&c->redoData.w[0]);
    return undo && redo;
}
template <void (*Free)(HistoryWord*)>
void FreeFirstWords(HistoryCommand* c) {
    Free(&c->undoData.w[0]);
    Free(&c->redoData.w[0]);
}

}  // namespace HistoryWords

}  // namespace Orvi
