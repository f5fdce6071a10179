#pragma once

// The reading side of the notebook converter: the model of an extracted notebook package
// (`ZbkPackage`) and the reader that fills it from the extraction folder. Records are filled in
// file order; texts are the part's UTF-8 bytes, cut to their field's size less one byte.
//
// The records are fixed-size: a text field holds its bytes in place (ZbkField), so records are
// filled, moved and copied without allocating. The main part's arrays and its longer texts
// (run texts, tag texts, videos) are drawn from an arena that the document shares with them (freed
// at once when the last holder goes), so a read makes few heap allocations. Records built elsewhere
// (default-constructed) use the heap, and so does every copy. A record moved out of a document
// must not outlive the document; copies may.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ZbkSideParts/ZbkSideParts.h"

namespace ZbkConvert {

struct ZbkArenaBlock;

// Memory for the records the reader builds: handed out in order from 64 KiB chunks of the heap
// and given back all at once when the arena goes; giving back one allocation does nothing. The
// common case (the request fits the current chunk) is inline; the rest is with the reader.
class ZbkArena {
public:
    ZbkArena() = default;
    ZbkArena(const ZbkArena&) = delete;
    ZbkArena& operator=(const ZbkArena&) = delete;
    ~ZbkArena();

    // Room for bytes at alignment (a power of two, at most that of std::max_align_t). Every
    // allocation has an address of its own, an empty one too.
    void* allocate(size_t bytes, size_t alignment) {
        const size_t room = static_cast<size_t>(end_ - at_);
        const size_t pad = (0 - reinterpret_cast<uintptr_t>(at_)) & (alignment - 1);
        if (bytes != 0 && bytes <= room && pad <= room - bytes) {
            char* const p = at_ + pad;
            at_ = p + bytes;
            return p;
        }
        return AllocateSlowly(bytes, alignment);
    }
    // Room for bytes of text (no alignment), at least one byte.
    char* AllocateText(size_t bytes) {
        if (bytes <= static_cast<size_t>(end_ - at_)) {
            char* const p = at_;
            at_ += bytes;
            return p;
        }
        return static_cast<char*>(AllocateSlowly(bytes, 1));
    }

private:
    void* AllocateSlowly(size_t bytes, size_t alignment);
    char* NewBlock(size_t bytes);

    ZbkArenaBlock* blocks_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

namespace zbk_detail {

// The model's arrays and texts held on the heap, in every document of the process. While there
// are none, a document's pages give nothing back to the heap: their memory goes with the arena,
// and they go without their destructors being run.
inline std::atomic<size_t> heapHoldings{0};

inline void HeapHoldingMade() {
    heapHoldings.fetch_add(1, std::memory_order_relaxed);
}
inline void HeapHoldingGone() {
    heapHoldings.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace zbk_detail

// The allocator of the model's arrays: from an arena, or from the heap when it has none (a
// record built elsewhere, and every copy).
template <class T>
class ZbkAllocator {
public:
    using value_type = T;
    // A copy of an array is on the heap, whatever the original's allocator; assigning or
    // swapping arrays never moves an allocator.
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::false_type;
    using propagate_on_container_swap = std::false_type;
    using is_always_equal = std::false_type;

    ZbkAllocator() noexcept = default;
    explicit ZbkAllocator(ZbkArena* arena) noexcept : arena_(arena) {}
    template <class U>
    ZbkAllocator(const ZbkAllocator<U>& other) noexcept : arena_(other.arena()) {}

    T* allocate(size_t n) {
        if (!arena_) {
            T* const p = std::allocator<T>().allocate(n);
            zbk_detail::HeapHoldingMade();
            return p;
        }
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(arena_->allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (!arena_) {
            std::allocator<T>().deallocate(p, n);
            zbk_detail::HeapHoldingGone();
        }
    }
    ZbkAllocator select_on_container_copy_construction() const { return ZbkAllocator(); }

    ZbkArena* arena() const { return arena_; }
    template <class U>
    friend bool operator==(const ZbkAllocator& a, const ZbkAllocator<U>& b) {
        return a.arena() == b.arena();
    }

private:
    ZbkArena* arena_ = nullptr;
};

// A growable array of the model.
template <class T>
using ZbkArray = std::vector<T, ZbkAllocator<T>>;

namespace zbk_detail {

// Copies n bytes, n at most 64, with a few fixed-size moves (two overlapping ones per size
// class) rather than a library call: the fields' values are short.
[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, size_t n) {
    const auto copy = [&](auto width) {
        constexpr size_t w = decltype(width)::value;
        char head[w], tail[w];
        std::memcpy(head, from, w);
        std::memcpy(tail, from + n - w, w);
        std::memcpy(to, head, w);
        std::memcpy(to + n - w, tail, w);
    };
    // The shortest first: most values are a few bytes.
    if (n < 4) {
        if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    } else if (n < 8) {
        copy(std::integral_constant<size_t, 4>());
    } else if (n < 16) {
        copy(std::integral_constant<size_t, 8>());
    } else if (n < 32) {
        copy(std::integral_constant<size_t, 16>());
    } else {
        copy(std::integral_constant<size_t, 32>());
    }
}

// Copies n bytes: short runs inline, longer ones through memcpy.
[[gnu::always_inline]] inline void CopyBytes(char* to, const char* from, size_t n) {
    if (n <= 64)
        CopyShort(to, from, n);
    else
        std::memcpy(to, from, n);
}

// value cut to at most capacity bytes, never inside a UTF-8 sequence.
inline std::string_view CutText(std::string_view value, size_t capacity) {
    if (value.size() <= capacity) return value;
    size_t n = capacity;
    // Back up over continuation bytes.
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
    return value.substr(0, n);
}

}  // namespace zbk_detail

// A text field of N bytes: at most N - 1 bytes of text, NUL-terminated, held in place and
// copied whole (the bytes after the terminator hold nothing and are not cleared). A value longer
// than that is cut on a UTF-8 boundary.
template <size_t N>
class ZbkField {
    static_assert(N >= 2 && N <= 256);

public:
    static constexpr size_t kCapacity = N - 1;

    ZbkField() { text_[0] = '\0'; }
    ZbkField(const ZbkField& other) noexcept { CopyFrom(other); }
    ZbkField& operator=(const ZbkField& other) noexcept {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    ZbkField& operator=(std::string_view value) {
        assign(value);
        return *this;
    }

    void assign(std::string_view value) {
        size_t n = value.size();
        if (n > kCapacity) {
            n = kCapacity;
            // Never inside a UTF-8 sequence: back up over continuation bytes.
            while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
        }
        zbk_detail::CopyBytes(text_, value.data(), n);
        text_[n] = '\0';
        size_ = static_cast<Size>(n);
    }
    void clear() {
        size_ = 0;
        text_[0] = '\0';
    }

    std::string_view view() const { return {text_, size_}; }
    const char* c_str() const { return text_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The byte at i < size(), or the terminator at size().
    char operator[](size_t i) const { return text_[i]; }

    friend bool operator==(const ZbkField& field, std::string_view text) {
        return field.view() == text;
    }
    friend bool operator==(const ZbkField& a, const ZbkField& b) { return a.view() == b.view(); }

private:
    using Size = uint8_t;

    void CopyFrom(const ZbkField& other) {
        size_ = other.size_;
        std::memcpy(text_, other.text_, N);
    }

    Size size_ = 0;
    char text_[N];
};

// A text of no fixed bound, or none. The reader points it at bytes of the document's arena;
// a text set from elsewhere, and every copy, owns its bytes on the heap, so a copy outlives the
// arena. The bytes are NUL-terminated.
class ZbkLongText {
public:
    ZbkLongText() = default;
    ZbkLongText(const ZbkLongText& other) {
        if (other.data_) CopyOf(other.view());
    }
    ZbkLongText(ZbkLongText&& other) noexcept
        : data_(other.data_), size_(other.size_), owned_(other.owned_) {
        other.Forget();
    }
    ZbkLongText& operator=(const ZbkLongText& other) {
        if (this != &other) {
            ZbkLongText copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    ZbkLongText& operator=(ZbkLongText&& other) noexcept {
        if (this != &other) {
            Release();
            data_ = other.data_;
            size_ = other.size_;
            owned_ = other.owned_;
            other.Forget();
        }
        return *this;
    }
    ZbkLongText& operator=(std::string_view text) {
        ZbkLongText copy;
        copy.CopyOf(text);
        return *this = std::move(copy);
    }
    ~ZbkLongText() { Release(); }

    // Points the text at size bytes followed by a NUL that outlive it (the arena's, or a
    // literal's); nothing is copied.
    void borrow(const char* text, size_t size) {
        Release();
        data_ = text;
        size_ = size;
    }
    void reset() {
        Release();
        Forget();
    }

    bool has_value() const { return data_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The bytes; empty for none.
    std::string_view view() const { return data_ ? std::string_view(data_, size_) : ""; }
    const char* c_str() const { return data_ ? data_ : ""; }
    size_t size() const { return size_; }

    // None equals no text.
    friend bool operator==(const ZbkLongText& a, std::string_view text) {
        return a.has_value() && a.view() == text;
    }

private:
    void CopyOf(std::string_view text) {
        char* const bytes = new char[text.size() + 1];
        zbk_detail::HeapHoldingMade();
        if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
        bytes[text.size()] = '\0';
        data_ = bytes;
        size_ = text.size();
        owned_ = true;
    }
    void Release() {
        if (owned_) {
            delete[] data_;
            zbk_detail::HeapHoldingGone();
        }
    }
    void Forget() {
        data_ = nullptr;
        size_ = 0;
        owned_ = false;
    }

    const char* data_ = nullptr;  // null: none
    size_t size_ = 0;
    bool owned_ = false;
};

// The targets of a relationship part in file order, each at most 127 bytes, kept one after
// another in one buffer.
class ZbkTargets {
public:
    static constexpr size_t kFieldSize = 128;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        std::string_view operator*() const { return (*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;

    private:
        friend class ZbkTargets;
        const_iterator(const ZbkTargets* list, size_t index) : list_(list), index_(index) {}
        const ZbkTargets* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    ZbkTargets() = default;
    ZbkTargets(std::initializer_list<std::string_view> targets) {
        for (std::string_view t : targets) push_back(t);
    }

    // Appends target, cut to its field.
    void push_back(std::string_view target) {
        bytes_.append(zbk_detail::CutText(target, kFieldSize - 1));
        ends_.push_back(bytes_.size());
    }
    void clear() {
        bytes_.clear();
        ends_.clear();
    }
    // Room for at least targets entries and bytes bytes of them in all.
    void reserve(size_t targets, size_t bytes) {
        ends_.reserve(targets);
        bytes_.reserve(bytes);
    }
    // The bytes of all targets.
    size_t bytes() const { return bytes_.size(); }

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // Entry i < size().
    std::string_view operator[](size_t i) const {
        const size_t begin = i ? ends_[i - 1] : 0;
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const ZbkTargets&, const ZbkTargets&) = default;

private:
    std::string bytes_;
    std::vector<size_t> ends_;  // where each target ends in bytes_
};

struct ZbkRelationList {
    ZbkTargets targets;
    ZbkField<128> currentTarget;
};

// The records' constructors are written out (not defaulted) so that a value-initialised record, as
// an array's emplace_back makes, is not zero-filled whole before its members are initialised.

struct ZbkRun {
    ZbkRun() {}
    ZbkField<8> bulletText;
    int textLength = 0;  // bytes of the text before decoding; -1 a paragraph end
    ZbkLongText text;    // decoded; "\n" for a paragraph end; none without "kv:t"
    ZbkField<16> breakType;
    int rStyle = 0;
};

struct ZbkLine {
    ZbkLine() {}
    ZbkArray<ZbkRun> runs;
    int sStyle = 0;
    int pStyle = 0;
    int bulletId = 0;
};

struct ZbkObject {
    ZbkObject() {}
    int objectType = 0;
    int insertImageType = 0;
    int hyperlink = 0;
    int videoId = 0;
    ZbkField<64> shapeTypeId;
    ZbkField<64> shapeId;
    ZbkField<64> shapeType;
    int left = 0, marginLeft = 0, marginTop = 0, width = 0, height = 0, rotation = 0;
    bool flipX = false, flipY = false;
    ZbkField<8> stroked;
    ZbkField<32> strokeColor;
    int strokeWeight = 0;
    ZbkField<4> filled;
    ZbkField<16> fillColor;
    ZbkField<16> lineStyle;
    ZbkField<8> endArrow;
    ZbkField<8> startArrow;
    ZbkField<16> imageRelationId;
    ZbkField<16> opacity;
    ZbkField<16> textboxStyle;
    bool hasInset = false;
    std::array<int, 4> inset{};
    ZbkArray<ZbkLine> lines;
};

struct ZbkPage {
    ZbkPage() {}
    bool masterPageFlag = false;
    int masterPageNumber = 0;
    int width = 0, height = 0;
    int marginTop = 0, marginRight = 0, marginBottom = 0, marginLeft = 0;
    // "kv:Video" "kv:val": at most kVideoSize - 1 bytes, cut like a field's; kept apart from the
    // record (in the arena) because few pages have one.
    static constexpr size_t kVideoSize = 1024;
    ZbkLongText video;
    ZbkField<16> recordRelationId;
    ZbkField<16> drawHistoryRelationId;
    int tagNumber = 0;
    ZbkLongText tagText;  // the whole value, or none
    ZbkArray<ZbkObject> objects;
    ZbkArray<ZbkLine> lines;
};

struct ZbkDocument {
    // Where the parse draws the arrays and texts below from; created by the first parse.
    std::shared_ptr<ZbkArena> arena;
    ZbkArray<ZbkPage> pages;
    int pageCount = 0;
    int state = 0;  // 0 none, 1 page, 2 object, 3 page-level line
    ZbkPage currentPage;
    ZbkObject currentObject;
    ZbkLine currentLine;
    ZbkRun currentRun;

    ZbkDocument() = default;
    // A copy holds its arrays and texts on the heap; a moved document takes the arena along.
    ZbkDocument(const ZbkDocument&) = default;
    ZbkDocument(ZbkDocument&&) = default;
    ~ZbkDocument() {
        if (zbk_detail::heapHoldings.load(std::memory_order_relaxed) != 0) return;
        // Nothing the pages hold is on the heap: their array is moved into storage that is
        // never destroyed, so no page's destructor runs, and the arena takes their memory.
        union Dropped {
            ZbkArray<ZbkPage> pages;
            ~Dropped() {}
        } dropped{std::move(pages)};
        (void)dropped;
    }
    // Not assignable: the arrays of the document assigned to would outlive their arena.
    ZbkDocument& operator=(const ZbkDocument&) = delete;
    ZbkDocument& operator=(ZbkDocument&&) = delete;
};

// An array that grows moves its records rather than copying them: a copy would put every text
// and array they hold on the heap.
static_assert(std::is_nothrow_move_constructible_v<ZbkRun> &&
              std::is_nothrow_move_constructible_v<ZbkLine> &&
              std::is_nothrow_move_constructible_v<ZbkObject> &&
              std::is_nothrow_move_constructible_v<ZbkPage>);

struct ZbkPackage {
    ZbkDocument document;
    ZbkRelationList documentRelations, masterRelations, settingsRelations;
    ZbkMaster master;
    ZbkFontList fonts;
    ZbkFieldList fields;
    ZbkSettings settings;
    ZbkStyles styles;
    ZbkNumbering numbering;
    std::string partFolder;      // 512: the extraction folder followed by "kavel/"
    std::string coverImagePath;  // 512
};

struct ZbkPackageReader {
    std::unique_ptr<ZbkPackage> package;
    uint8_t hasDocument = 0;
    uint8_t hasDocumentRelations = 0;
    uint8_t hasFonts = 0;
    uint8_t hasSettings = 0;
    uint8_t hasStyles = 0;
};

// Creates the reader's package and reads every recognised part below folder (ending in '/');
// true when the five mandatory parts were met. The model exists whatever the result. The walk
// follows no link.
bool openZbkPackage(ZbkPackageReader& reader, const std::string& folder);
// Frees the model.
void closeZbkPackage(ZbkPackageReader& reader);
// Reads one part file into the reader's package by the part path its path contains.
void parseZbkPackage(const std::string& path, ZbkPackageReader& reader);
// Reads a relationship part into list.
int parseZbkRelations(const std::string& path, ZbkRelationList& list);
// Reads the main part ("kavel/kavel.xml") into document, after its reset.
int parseZbkDocument(const std::string& path, ZbkDocument& document);

}  // namespace ZbkConvert
