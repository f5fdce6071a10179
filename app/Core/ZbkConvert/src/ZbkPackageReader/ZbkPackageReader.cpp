#include "ZbkPackageReader/ZbkPackageReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "ZbkSideParts/ZbkPartFile_p.h"
#include "ZbkSideParts/ZbkSideParts_p.h"
#include "ZbkTagScanner/ZbkBytes_p.h"
#include "ZbkTagScanner/ZbkName_p.h"
#include "ZbkTagScanner/ZbkPartBytes_p.h"
#include "ZbkTagScanner/ZbkScan_p.h"
#include "ZbkTagScanner/ZbkTagScanner.h"

namespace ZbkConvert {

namespace {

// The handlers that every page of a part meets, and what they call, are kept together in the
// hot text section, apart from the rarer handlers.
#define ZBK_HOT [[gnu::hot]]

constexpr size_t kMaxWalkPath = 510;
// The pages reserved before the main part is read: one for every kPartBytesPerPage bytes of the
// part (a page with its text takes more), at most kMaxReservedPages.
constexpr size_t kPartBytesPerPage = 512;
constexpr size_t kMaxReservedPages = 4096;
// The targets reserved before a relationship part is read: one for every kPartBytesPerTarget
// bytes of the part, with kReservedTargetBytes bytes each, for at most kMaxReservedTargets.
constexpr size_t kPartBytesPerTarget = 48;
constexpr size_t kReservedTargetBytes = 32;
constexpr size_t kMaxReservedTargets = 4096;

}  // namespace

// The arena's chunks: kArenaChunk bytes each, or a block of its own for a request larger than a
// quarter chunk.
//
// The chunks of an arena that goes are kept for the next one, up to kSpareChunks: handed back
// to the heap together they would merge into its top and be returned to the system, and the
// next read would fault fresh pages in for all of them.
struct alignas(std::max_align_t) ZbkArenaBlock {
    ZbkArenaBlock* next;
    size_t bytes;  // after the header
};

namespace {

constexpr size_t kArenaChunk = size_t(64) << 10;

class ZbkSpareChunks {
public:
    static constexpr size_t kSpareChunks = 32;

    ZbkArenaBlock* Take() {
        const std::lock_guard lock(mutex_);
        ZbkArenaBlock* const b = head_;
        if (b) {
            head_ = b->next;
            --count_;
        }
        return b;
    }
    // False when the list is full: the caller frees the chunk.
    bool Keep(ZbkArenaBlock* b) {
        const std::lock_guard lock(mutex_);
        if (count_ >= kSpareChunks) return false;
        b->next = head_;
        head_ = b;
        ++count_;
        return true;
    }

private:
    std::mutex mutex_;
    ZbkArenaBlock* head_ = nullptr;
    size_t count_ = 0;
};

// Never destroyed, so that an arena that goes during the process's exit still finds it.
ZbkSpareChunks& SpareChunks() {
    static ZbkSpareChunks* const spares = new ZbkSpareChunks;
    return *spares;
}

}  // namespace

ZbkArena::~ZbkArena() {
    while (blocks_) {
        ZbkArenaBlock* next = blocks_->next;
        if (blocks_->bytes != kArenaChunk || !SpareChunks().Keep(blocks_))
            ::operator delete(blocks_);
        blocks_ = next;
    }
}

// A new block of at least bytes after its header, at the head of the list.
char* ZbkArena::NewBlock(size_t bytes) {
    ZbkArenaBlock* b = bytes == kArenaChunk ? SpareChunks().Take() : nullptr;
    if (!b) {
        if (bytes > SIZE_MAX - sizeof(ZbkArenaBlock)) throw std::bad_alloc();
        b = static_cast<ZbkArenaBlock*>(::operator new(sizeof(ZbkArenaBlock) + bytes));
        b->bytes = bytes;
    }
    b->next = blocks_;
    blocks_ = b;
    return reinterpret_cast<char*>(b + 1);
}

void* ZbkArena::AllocateSlowly(size_t bytes, size_t alignment) {
    if (bytes == 0) bytes = 1;  // every allocation has an address of its own
    const auto fits = [&](char* at, char* end) -> char* {
        const uintptr_t p = reinterpret_cast<uintptr_t>(at);
        const uintptr_t aligned = (p + alignment - 1) & ~uintptr_t(alignment - 1);
        if (aligned < p || aligned > reinterpret_cast<uintptr_t>(end) ||
            bytes > reinterpret_cast<uintptr_t>(end) - aligned)
            return nullptr;
        return at + (aligned - p);
    };
    if (char* p = fits(at_, end_)) {
        at_ = p + bytes;
        return p;
    }
    if (bytes > kArenaChunk / 4 || alignment > alignof(std::max_align_t)) {
        if (bytes > SIZE_MAX - alignment) throw std::bad_alloc();
        char* const block = NewBlock(bytes + alignment);
        return fits(block, block + bytes + alignment);
    }
    at_ = NewBlock(kArenaChunk);
    end_ = at_ + kArenaChunk;
    char* const p = fits(at_, end_);
    at_ = p + bytes;
    return p;
}

namespace {

// An empty array rebuilt on the arena.
template <class T>
void Bind(ZbkArray<T>& array, ZbkArena* arena) {
    std::destroy_at(&array);
    std::construct_at(&array, ZbkAllocator<T>(arena));
}

void BindArrays(ZbkPage& p, ZbkArena* arena) {
    Bind(p.objects, arena);
    Bind(p.lines, arena);
}
void BindArrays(ZbkObject& o, ZbkArena* arena) {
    Bind(o.lines, arena);
}
void BindArrays(ZbkLine& l, ZbkArena* arena) {
    Bind(l.runs, arena);
}
void BindArrays(ZbkRun&, ZbkArena*) {}  // the text is bound when it is set

// A record back to its defaults, in place, its arrays on the arena: cheaper than assigning a
// fresh one, which builds, moves and destroys a second record. An array moved into the
// document keeps the arena, so everything the parse builds is drawn from it.
template <class Record>
void Clear(Record& record, ZbkArena* arena) {
    std::destroy_at(&record);
    std::construct_at(&record);
    BindArrays(record, arena);
}

// The decimal conversion of p[pos, size), as zbkNumber gives it, with its common case inline: a
// value of one to nine bytes that starts with a digit is its leading digits (no white space or
// sign to skip, no saturation to check), and pos is moved past them; otherwise pos stays.
[[gnu::always_inline]] inline int NumberFrom(const char* p, size_t size, size_t& pos) {
    const size_t n = size - pos;
    const char* const q = p + pos;
    if (n - 1 < 9) {
        unsigned number = static_cast<unsigned char>(q[0]) - unsigned('0');
        if (number <= 9) {
            // Most values have one or two digits: the second is read before the loop.
            size_t i = 1;
            if (n > 1) {
                const unsigned second = static_cast<unsigned char>(q[1]) - unsigned('0');
                if (second <= 9) {
                    number = number * 10 + second;
                    for (i = 2; i < n; ++i) {
                        const unsigned digit = static_cast<unsigned char>(q[i]) - unsigned('0');
                        if (digit > 9) break;
                        number = number * 10 + digit;
                    }
                }
            }
            pos += i;
            return static_cast<int>(number);
        }
    }
    return zbkNumber(std::string_view(q, n));
}

// The same for a whole value.
[[gnu::always_inline]] inline int Number(std::string_view value) {
    size_t pos = 0;
    return NumberFrom(value.data(), value.size(), pos);
}

// The leading number of the value after its first `skip` characters, 0 when nothing follows.
int NumberAfter(std::string_view value, size_t skip, size_t copy) {
    if (value.size() <= skip) return 0;
    return Number(value.substr(skip, copy));
}

// The offset of the first c in p[0, n), or n: a plain loop for the few bytes of a short value,
// where a block search or a library call costs more than the search itself.
[[gnu::always_inline]] inline size_t FindShort(const char* p, size_t n, char c) {
    size_t i = 0;
    while (i < n && p[i] != c) ++i;
    return i;
}

// The offset of the first c in p[0, n), or n: eight bytes at a time in a word while they lie
// within the bytes, the last few within their last eight; a plain loop for fewer than eight.
// For values a few words long, where the character may lie anywhere.
[[gnu::always_inline]] inline size_t FindInWords(const char* p, size_t n, char c) {
    if (!zbk_bytes::kWords || n < 8) return FindShort(p, n, c);
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        if (const uint64_t m = zbk_bytes::Equal(zbk_bytes::Load(p + i), c))
            return i + static_cast<unsigned>(std::countr_zero(m)) / 8;
    if (i < n)
        if (const uint64_t m =
                zbk_bytes::Equal(zbk_bytes::Load(p + n - 8), c) >> (8 * (8 - (n - i))))
            return i + static_cast<unsigned>(std::countr_zero(m)) / 8;
    return n;
}

// The colour rule: a short "#" value is padded with '0' after the '#' to seven characters.
template <size_t N>
void SetColour(ZbkField<N>& field, std::string_view value) {
    if (value.size() < 7 && !value.empty() && value[0] == '#') {
        char padded[7] = {'#', '0', '0', '0', '0', '0', '0'};
        // The characters after the '#' (at most five: a loop, not a library call) end the
        // seven; a lone '#' copies none.
        for (size_t i = 1; i < value.size(); ++i) padded[7 - value.size() + i] = value[i];
        field.assign(std::string_view(padded, 7));
    } else {
        field.assign(value);
    }
}

// The offset of the first c at or after from in p[0, size), or size. Sixteen bytes are searched
// at a time while they lie within the bytes, the last few within their last sixteen, and fewer
// than sixteen bytes one by one: no library call for the short distances of a style.
inline size_t NextIn(const char* p, size_t size, size_t from, char c) {
#if defined(__SSE2__)
    // The first sixteen bytes apart: most style segments end within them.
    if (from + 16 <= size) {
        if (const unsigned m = zbk_bytes::Mask16(p + from, c))
            return from + static_cast<unsigned>(std::countr_zero(m));
        from += 16;
    }
    for (; from + 16 <= size; from += 16)
        if (const unsigned m = zbk_bytes::Mask16(p + from, c))
            return from + static_cast<unsigned>(std::countr_zero(m));
    if (size >= 16) {
        const unsigned m = zbk_bytes::Mask16(p + size - 16, c) >> (16 - (size - from));
        return m ? from + size_t(std::countr_zero(m)) : size;
    }
#endif
    while (from < size && p[from] != c) ++from;
    return from;
}

// A style number from the n bytes at rest (what follows the property's name): the decimal
// conversion of a copy of at most 15 bytes, without the unit (the last two bytes) when dropUnit;
// 0 when dropping the unit leaves nothing.
[[gnu::always_inline]] inline int StyleNumber(const char* rest, size_t n, bool dropUnit) {
    if (dropUnit) {
        if (n <= 2) return 0;
        n -= 2;
    }
    return Number(std::string_view(rest, n < 15 ? n : 15));
}

// The properties of a shape's style. Parsing starts at the first ';': each segment runs from a
// ';' to the next or to the end of the value, and is told apart by its beginning. Kept out of the
// shape's handler, whose attribute loop runs faster without it.
[[gnu::noinline]] ZBK_HOT void ApplyShapeStyle(ZbkObject& o, std::string_view value) {
    const char* const p = value.data();
    const size_t size = value.size();
    size_t pos = NextIn(p, size, 0, ';');
    while (pos < size) {
        const size_t next = NextIn(p, size, pos + 1, ';');
        const std::string_view seg(p + pos, next - pos);
        pos = next;
        if (seg.size() < 2) continue;
        // The bytes after a property's name.
        const auto number = [seg](size_t nameSize, bool dropUnit) __attribute__((always_inline)) {
            return StyleNumber(seg.data() + nameSize, seg.size() - nameSize, dropUnit);
        };
        // The known segments differ in their first letter, except the two margins and flips.
        switch (seg[1]) {
            case 'l':
                // The number follows the name and one character.
                if (zbkStarts(seg, ";left"))
                    o.left = seg.size() > 6 ? Number(seg.substr(6, 15)) : 0;
                break;
            case 'm':
                if (zbkStarts(seg, ";margin-left:"))
                    o.marginLeft = number(sizeof(";margin-left:") - 1, true);
                else if (zbkStarts(seg, ";margin-top:"))
                    o.marginTop = number(sizeof(";margin-top:") - 1, true);
                break;
            case 'w':
                if (zbkStarts(seg, ";width:")) o.width = number(sizeof(";width:") - 1, true);
                break;
            case 'h':
                if (zbkStarts(seg, ";height:")) o.height = number(sizeof(";height:") - 1, true);
                break;
            case 'f':
                if (zbkStarts(seg, ";flipX"))
                    o.flipX = true;
                else if (zbkStarts(seg, ";flipY"))
                    o.flipY = true;
                break;
            case 'r':
                if (zbkStarts(seg, ";rotation:"))
                    o.rotation = number(sizeof(";rotation:") - 1, false);
                break;
            default:
                break;
        }
    }
}

// Copies text from i up to its next '&' (or its end) to out + n; returns the offset of that '&'
// in text (size when there is none) and advances n. Sixteen bytes are moved and searched at a
// time while they lie within the text: out never runs ahead of the text, so each block's store
// stays within the room out has.
[[gnu::always_inline]] inline size_t CopyToAmpersand(const char* t, size_t size, size_t i,
                                                     char* out, size_t& n) {
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16, n += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), block);
        const unsigned m =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('&'))));
        if (m) {
            const size_t k = size_t(std::countr_zero(m));
            n += k;
            return i + k;
        }
    }
    // The last bytes, fewer than 16: searched in the text's last 16 bytes when it has them.
    const size_t rest = size - i;
    size_t k = rest;
    if (size >= 16) {
        if (const unsigned m = zbk_bytes::Mask16(t + size - 16, '&') >> (16 - rest))
            k = size_t(std::countr_zero(m));
    } else {
        k = 0;
        while (k < rest && t[i + k] != '&') ++k;
    }
    zbk_detail::CopyShort(out + n, t + i, k);
    n += k;
    return i + k;
#else
    const size_t amp = i + zbk_bytes::Find(t + i, size - i, '&');
    zbk_detail::CopyBytes(out + n, t + i, amp - i);
    n += amp - i;
    return amp;
#endif
}

// One pass over the text: &lt; &gt; &amp; &quot; become their characters; any other '&' stays.
// out has room for text.size() bytes; returns the decoded length (never more than the text's).
size_t DecodeTextInto(std::string_view text, char* out) {
    if (text.empty()) return 0;  // an empty text may have no bytes at all to point at
    const char* const t = text.data();
    const size_t size = text.size();
    size_t n = 0;
    size_t i = 0;
    for (;;) {
        const size_t amp = CopyToAmpersand(t, size, i, out, n);
        if (amp >= size) return n;
        const std::string_view rest(t + amp, size - amp);
        char c = '&';
        size_t skip = 1;
        if (zbkStarts(rest, "&lt;")) {
            c = '<';
            skip = 4;
        } else if (zbkStarts(rest, "&gt;")) {
            c = '>';
            skip = 4;
        } else if (zbkStarts(rest, "&amp;")) {
            skip = 5;
        } else if (zbkStarts(rest, "&quot;")) {
            c = '"';
            skip = 6;
        }
        out[n++] = c;
        i = amp + skip;
    }
}

// A copy of value in the arena, NUL-terminated.
void SetArenaText(ZbkLongText& field, std::string_view value, ZbkArena* arena) {
    char* const out = arena->AllocateText(value.size() + 1);
    if (!value.empty()) std::memcpy(out, value.data(), value.size());
    out[value.size()] = '\0';
    field.borrow(out, value.size());
}

// The elements of the main part that its handlers know, told apart once per tag. Each value
// is the id the scanner gives the element's name: 1 + the name's index in kElements, 0 for any
// other name.
enum class El : unsigned {
    kOther,
    kPage,
    kKavelObj,
    kLine,
    kRun,
    kParaEnd,
    kText,
    kBulletText,
    kBreak,
    kPagePr,
    kPgSz,
    kPgMar,
    kVideo,
    kKavelRecord,
    kKavelTag,
    kDrawHistory,
    kShape,
    kRoundRect,
    kOval,
    kStroke,
    kImageData,
    kFill,
    kTextbox,
    kShapeType,
};

struct ElementName {
    std::string_view name;
    El element;
};

// The known names, in the order of their values; the scanner tells a tag's name apart among
// them.
constexpr ElementName kElements[] = {
    {"kv:page", El::kPage},
    {"kv:KavelObj", El::kKavelObj},
    {"kv:l", El::kLine},
    {"kv:r", El::kRun},
    {"kv:paraend", El::kParaEnd},
    {"kv:t", El::kText},
    {"kv:bulletText", El::kBulletText},
    {"kv:br", El::kBreak},
    {"kv:pagePr", El::kPagePr},
    {"kv:pgSz", El::kPgSz},
    {"kv:pgMar", El::kPgMar},
    {"kv:Video", El::kVideo},
    {"kv:kavelRecord", El::kKavelRecord},
    {"kv:kavelTag", El::kKavelTag},
    {"kv:DrawHistory", El::kDrawHistory},
    {"v:shape", El::kShape},
    {"v:roundrect", El::kRoundRect},
    {"v:oval", El::kOval},
    {"v:stroke", El::kStroke},
    {"v:imagedata", El::kImageData},
    {"v:fill", El::kFill},
    {"v:textbox", El::kTextbox},
    {"v:shapetype", El::kShapeType},
};

constexpr size_t kElementCount = std::size(kElements);

constexpr bool ValuesAreIds() {
    for (size_t i = 0; i < kElementCount; ++i)
        if (static_cast<size_t>(kElements[i].element) != i + 1) return false;
    return true;
}
static_assert(ValuesAreIds(), "an element's value is its name's id");

constexpr std::array<std::string_view, kElementCount> ElementNames() {
    std::array<std::string_view, kElementCount> names{};
    for (size_t i = 0; i < kElementCount; ++i) names[i] = kElements[i].name;
    return names;
}

// The handler tables have a slot for every id below kIdSlots, those past the last element
// holding the handlers of other names: an id is taken as its low bits, with no compare (the
// scanner's ids are at most kElementCount).
constexpr size_t kIdSlots = 64;
static_assert(kElementCount < kIdSlots && (kIdSlots & (kIdSlots - 1)) == 0);
constexpr unsigned SlotOf(unsigned id) {
    return id & unsigned(kIdSlots - 1);
}

// The attributes of one tag, in order.
struct Attributes {
    const ZbkAttribute* at;
    size_t count;
    explicit Attributes(const ZbkElement& element)
        : at(element.attributes.data()), count(element.count) {}
    const ZbkAttribute* begin() const { return at; }
    const ZbkAttribute* end() const { return at + count; }
};

// Appends a line to a page's or an object's lines. The first line gets room for four: reserving
// costs less than growing from none, and spares the next three regrowths (a line record is
// small).
void AppendLine(ZbkArray<ZbkLine>& lines, ZbkLine&& line) {
    if (lines.capacity() == 0) lines.reserve(4);
    lines.push_back(std::move(line));
}

// The last completed page, or null before any page has ended: what would belong to none is
// dropped.
ZbkPage* LastPage(ZbkDocument& d) {
    return d.pages.empty() ? nullptr : &d.pages.back();
}

// One parse of the main part. An object is built where it ends up, as the last object of the
// last completed page, rather than in the document's work record and moved there at its end;
// the work record serves an object that starts before any page has ended. The model is the
// same: an object whose page is no longer the last one at its end moves to the last one, one
// cleared by a second start is dropped, and one still open at the end of the part goes back to
// the work record. Runs are built the same way, as the last run of the work line: a run open
// when its line is cleared or moved, or at the end of the part, goes back to the work run.
struct DocumentParse {
    static constexpr size_t kNone = SIZE_MAX;

    ZbkDocument& d;
    ZbkArena* arena = nullptr;  // the document's
    size_t objectPage = kNone;  // the page whose last object is being built, or kNone
    // The object being built: the last object of that page, or the work record. The page's
    // objects do not move while it is built there (only that page's array holds them, and it
    // grows only at an object's start), whatever the pages array does.
    ZbkObject* object = &d.currentObject;
    // Whether the work record may hold an object's fields (it is cleared before the next use).
    bool workObjectUsed = true;

    ZbkObject& Object() { return *object; }
    // The object is no longer built where it ends up: the work record serves the next one.
    void ObjectToWork() {
        objectPage = kNone;
        object = &d.currentObject;
    }
    // The object being built where it ends up is dropped.
    void DropObject() {
        if (objectPage == kNone) return;
        d.pages[objectPage].objects.pop_back();
        ObjectToWork();
    }
    // Whether the work page is as cleared (the document's may hold an earlier parse's fields).
    bool workPageClear = false;
    // Whether the work line is as cleared: the end of a line clears it, and only a run's start
    // or end touches it before the next line starts.
    bool workLineClear = false;
    // Whether the run being read is the last run of the work line.
    bool runOpen = false;
    // Whether the work run may hold a run's fields.
    bool workRunUsed = true;

    ZbkRun& Run() {
        if (runOpen) return d.currentLine.runs.back();
        workRunUsed = true;
        return d.currentRun;
    }
    // Before the work line is cleared or moved: the run open in it goes back to the work run.
    void RunToWork() {
        if (!runOpen) return;
        d.currentRun = std::move(d.currentLine.runs.back());
        d.currentLine.runs.pop_back();
        runOpen = false;
        workRunUsed = true;
    }

    // Where attributes go: the page's in state 1, the object's in state 2, the text elements' in
    // states 2 and 3 (an object's text and a page-level line read them alike). State 0 reads
    // none.
    bool InPage() const { return d.state == 1; }
    bool InObject() const { return d.state == 2; }
    bool InText() const { return d.state == 2 || d.state == 3; }

    // At the end of the part: an object or a run still open is in its work record, as if built
    // there.
    void Finish() {
        RunToWork();
        if (objectPage == kNone) return;
        d.currentObject = std::move(d.pages[objectPage].objects.back());
        DropObject();
    }
};

// ---- Start handlers, one per element ------------------------------------------------------
// Each does the element's own work, then routes its attributes by the state; an attribute not
// named here is ignored. An attribute is told apart by its name's length and then its bytes.

void StartOther(DocumentParse&, const ZbkElement&) {}

ZBK_HOT void StartPage(DocumentParse& parse, const ZbkElement&) {
    // The work page is written only in state 1, which only this start enters: after the end of
    // a page it is still as cleared there. A page's own attributes are not read.
    if (!parse.workPageClear) Clear(parse.d.currentPage, parse.arena);
    parse.workPageClear = false;
    parse.d.state = 1;
}

ZBK_HOT void StartKavelObj(DocumentParse& parse, const ZbkElement& element) {
    ZbkDocument& d = parse.d;
    parse.DropObject();
    if (d.pages.empty() || parse.workObjectUsed) Clear(d.currentObject, parse.arena);
    if (d.pages.empty()) {
        parse.workObjectUsed = true;
    } else {
        // The first object of a page gets its room before it is built: cheaper than the
        // array's growth from none, which builds it while moving the others.
        ZbkArray<ZbkObject>& objects = d.pages.back().objects;
        if (objects.capacity() == 0) objects.reserve(1);
        ZbkObject& built = objects.emplace_back();
        BindArrays(built, parse.arena);
        // The page count is the pages' number (each end of a page sets it), without a division.
        parse.objectPage = size_t(d.pageCount) - 1;
        parse.object = &built;
        parse.workObjectUsed = false;
    }
    d.state = 2;
    if (element.count == 0) return;
    ZbkObject& o = parse.Object();
    for (const auto& [name, value] : Attributes(element)) {
        switch (name.size()) {
            case 7:
                if (zbkIs(name, "kv:type")) o.objectType = Number(value);
                break;
            case 10:
                if (zbkIs(name, "kv:videoID")) o.videoId = Number(value);
                break;
            case 12:
                if (zbkIs(name, "kv:hyperlink")) o.hyperlink = Number(value);
                break;
            case 18:
                if (zbkIs(name, "kv:insertimagetype")) o.insertImageType = Number(value);
                break;
            default:
                break;
        }
    }
}

ZBK_HOT void StartLine(DocumentParse& parse, const ZbkElement& element) {
    ZbkDocument& d = parse.d;
    parse.RunToWork();
    if (!parse.workLineClear) Clear(d.currentLine, parse.arena);
    parse.workLineClear = false;
    if (d.state != 2) d.state = 3;
    // Now in state 2 or 3: the attributes are read.
    ZbkLine& line = d.currentLine;
    for (const auto& [name, value] : Attributes(element)) {
        if (zbkIs(name, "kv:sStyle"))
            line.sStyle = NumberAfter(value, 5, 31);
        else if (zbkIs(name, "kv:pStyle"))
            line.pStyle = NumberAfter(value, 4, 31);
        else if (zbkIs(name, "kv:bulletID"))
            line.bulletId = Number(value);
    }
}

// Before a run starts where one is open (a second start drops it) or the work run holds a
// run's fields: both go. Out of line: a run seldom starts so.
[[gnu::noinline, gnu::cold]] void DropRunsBefore(DocumentParse& parse) {
    ZbkDocument& d = parse.d;
    if (parse.runOpen) d.currentLine.runs.pop_back();
    if (parse.workRunUsed) Clear(d.currentRun, parse.arena);
    parse.workRunUsed = false;
}

ZBK_HOT void StartRun(DocumentParse& parse, const ZbkElement& element) {
    ZbkDocument& d = parse.d;
    if (parse.runOpen || parse.workRunUsed) DropRunsBefore(parse);
    // A line has a few runs: room for four at once spares the first regrowths.
    ZbkArray<ZbkRun>& runs = d.currentLine.runs;
    if (runs.empty()) runs.reserve(4);
    ZbkRun& run = runs.emplace_back();
    parse.workLineClear = false;
    parse.runOpen = true;
    if (element.count == 0 || !parse.InText()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "kv:rStyle")) run.rStyle = Number(value);
}

ZBK_HOT void StartParaEnd(DocumentParse& parse, const ZbkElement&) {
    // In any state; no attribute of it is read.
    ZbkRun& run = parse.Run();
    run.textLength = -1;
    run.text.borrow("\n", 1);
}

// The end of "kv:t" in an object or a page-level line: the run's text, decoded straight into
// the arena (never longer than the text in the file), and its length in the file.
ZBK_HOT void SetRunText(ZbkRun& run, std::string_view text, ZbkArena* arena) {
    run.textLength = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    char* const out = arena->AllocateText(text.size() + 1);
    const size_t n = DecodeTextInto(text, out);
    out[n] = '\0';
    run.text.borrow(out, n);
}

// An attribute named as the element is read as its text would be.
ZBK_HOT void StartText(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InText()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "kv:t")) SetRunText(parse.Run(), value, parse.arena);
}

ZBK_HOT void StartBulletText(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InText()) return;
    for (const auto& [name, value] : Attributes(element)) parse.Run().bulletText.assign(value);
}

void StartBreak(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InText()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "kv:type")) parse.Run().breakType.assign(value);
}

// The page's elements, read in state 1.

ZBK_HOT void StartPagePr(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    ZbkPage& p = parse.d.currentPage;
    for (const auto& [name, value] : Attributes(element)) {
        if (zbkIs(name, "kv:masterPgFlag"))
            p.masterPageFlag = Number(value) != 0;
        else if (zbkIs(name, "kv:masterPgNum"))
            p.masterPageNumber = Number(value);
    }
}

ZBK_HOT void StartPgSz(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    ZbkPage& p = parse.d.currentPage;
    for (const auto& [name, value] : Attributes(element)) {
        if (zbkIs(name, "kv:w"))
            p.width = Number(value);
        else if (zbkIs(name, "kv:h"))
            p.height = Number(value);
    }
}

ZBK_HOT void StartPgMar(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    ZbkPage& p = parse.d.currentPage;
    for (const auto& [name, value] : Attributes(element)) {
        switch (name.size()) {
            case 6:
                if (zbkIs(name, "kv:top")) p.marginTop = Number(value);
                break;
            case 7:
                if (zbkIs(name, "kv:left")) p.marginLeft = Number(value);
                break;
            case 8:
                if (zbkIs(name, "kv:right")) p.marginRight = Number(value);
                break;
            case 9:
                if (zbkIs(name, "kv:bottom")) p.marginBottom = Number(value);
                break;
            default:
                break;
        }
    }
}

void StartVideo(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "kv:val"))
            SetArenaText(parse.d.currentPage.video,
                         zbk_detail::CutText(value, ZbkPage::kVideoSize - 1), parse.arena);
}

void StartKavelRecord(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "r:id")) parse.d.currentPage.recordRelationId.assign(value);
}

void StartKavelTag(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    ZbkPage& p = parse.d.currentPage;
    for (const auto& [name, value] : Attributes(element)) {
        if (zbkIs(name, "kv:num"))
            p.tagNumber = Number(value);
        else if (zbkIs(name, "kv:val"))
            SetArenaText(p.tagText, value, parse.arena);
    }
}

void StartDrawHistory(DocumentParse& parse, const ZbkElement& element) {
    if (!parse.InPage()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "r:id")) parse.d.currentPage.drawHistoryRelationId.assign(value);
}

// The object's elements, read in state 2.

// "v:shape", "v:roundrect" and "v:oval" alike.
ZBK_HOT void StartShape(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    ZbkObject& o = parse.Object();
    for (const auto& [name, value] : Attributes(element)) {
        switch (name.size()) {
            case 2:
                if (zbkIs(name, "id")) o.shapeId.assign(value);
                break;
            case 4:
                if (zbkIs(name, "type")) o.shapeType.assign(value);
                break;
            case 5:
                if (zbkIs(name, "style")) ApplyShapeStyle(o, value);
                break;
            case 6:
                if (zbkIs(name, "filled")) o.filled.assign(value);
                break;
            case 7:
                if (zbkIs(name, "stroked")) o.stroked.assign(value);
                break;
            case 9:
                if (zbkIs(name, "fillcolor")) SetColour(o.fillColor, value);
                break;
            case 11:
                if (zbkIs(name, "strokecolor")) SetColour(o.strokeColor, value);
                break;
            case 12:
                if (zbkIs(name, "strokeweight")) o.strokeWeight = Number(value);
                break;
            default:
                break;
        }
    }
}

ZBK_HOT void StartStroke(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    ZbkObject& o = parse.Object();
    for (const auto& [name, value] : Attributes(element)) {
        if (zbkIs(name, "linestyle"))
            o.lineStyle.assign(value);
        else if (zbkIs(name, "endarrow"))
            o.endArrow.assign(value);
        else if (zbkIs(name, "startarrow"))
            o.startArrow.assign(value);
    }
}

void StartImageData(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "r:id")) parse.Object().imageRelationId.assign(value);
}

void StartFill(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "opacity")) parse.Object().opacity.assign(value);
}

ZBK_HOT void StartTextbox(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    ZbkObject& o = parse.Object();
    for (const auto& [name, value] : Attributes(element)) {
        const char* const p = value.data();
        const size_t size = value.size();
        if (zbkIs(name, "style")) {
            const size_t colon = FindInWords(p, size, ':');
            if (colon < size) o.textboxStyle.assign(value.substr(colon + 1));
        } else if (zbkIs(name, "inset")) {
            o.hasInset = true;
            size_t pos = 0;
            o.inset = {NumberFrom(p, size, pos), 0, 0, 0};
            for (size_t i = 1; i < 4; ++i) {
                pos += FindShort(p + pos, size - pos, ',');
                if (pos >= size) break;
                ++pos;
                o.inset[i] = NumberFrom(p, size, pos);
            }
        }
    }
}

ZBK_HOT void StartShapeType(DocumentParse& parse, const ZbkElement& element) {
    if (element.count == 0 || !parse.InObject()) return;
    for (const auto& [name, value] : Attributes(element))
        if (zbkIs(name, "id")) parse.Object().shapeTypeId.assign(value);
}

using StartHandler = void (*)(DocumentParse&, const ZbkElement&);

// The start handler of each element, by its value.
constexpr std::array<StartHandler, kIdSlots> StartHandlers() {
    std::array<StartHandler, kIdSlots> h{};
    for (StartHandler& f : h) f = StartOther;
    h[unsigned(El::kPage)] = StartPage;
    h[unsigned(El::kKavelObj)] = StartKavelObj;
    h[unsigned(El::kLine)] = StartLine;
    h[unsigned(El::kRun)] = StartRun;
    h[unsigned(El::kParaEnd)] = StartParaEnd;
    h[unsigned(El::kText)] = StartText;
    h[unsigned(El::kBulletText)] = StartBulletText;
    h[unsigned(El::kBreak)] = StartBreak;
    h[unsigned(El::kPagePr)] = StartPagePr;
    h[unsigned(El::kPgSz)] = StartPgSz;
    h[unsigned(El::kPgMar)] = StartPgMar;
    h[unsigned(El::kVideo)] = StartVideo;
    h[unsigned(El::kKavelRecord)] = StartKavelRecord;
    h[unsigned(El::kKavelTag)] = StartKavelTag;
    h[unsigned(El::kDrawHistory)] = StartDrawHistory;
    h[unsigned(El::kShape)] = StartShape;
    h[unsigned(El::kRoundRect)] = StartShape;
    h[unsigned(El::kOval)] = StartShape;
    h[unsigned(El::kStroke)] = StartStroke;
    h[unsigned(El::kImageData)] = StartImageData;
    h[unsigned(El::kFill)] = StartFill;
    h[unsigned(El::kTextbox)] = StartTextbox;
    h[unsigned(El::kShapeType)] = StartShapeType;
    return h;
}
constexpr std::array<StartHandler, kIdSlots> kStartHandlers = StartHandlers();

// ---- End handlers -------------------------------------------------------------------------

void EndOther(DocumentParse&, std::string_view) {}

// Room for more pages than the array has, the array's own growth. Out of line: the pages are
// reserved from the part's size, so the end of a page seldom needs it.
[[gnu::noinline, gnu::cold]] void GrowPages(ZbkArray<ZbkPage>& pages) {
    pages.reserve(pages.capacity() < 4 ? 4 : pages.capacity() * 2);
}

ZBK_HOT void EndPage(DocumentParse& parse, std::string_view) {
    ZbkDocument& d = parse.d;
    if (d.pages.size() == d.pages.capacity()) GrowPages(d.pages);
    // Now within the room the array has: the append moves the page in place, and the common end
    // keeps no growth of its own.
    if (d.pages.size() == d.pages.capacity()) __builtin_unreachable();
    d.pages.push_back(std::move(d.currentPage));
    // Back to its defaults: the arrays moved away left it empty ones, still on the arena, and
    // no texts; the rest is set field by field.
    ZbkPage& p = d.currentPage;
    p.masterPageFlag = false;
    p.masterPageNumber = p.width = p.height = p.tagNumber = 0;
    p.marginTop = p.marginRight = p.marginBottom = p.marginLeft = 0;
    p.recordRelationId.clear();
    p.drawHistoryRelationId.clear();
    parse.workPageClear = true;
    d.pageCount = static_cast<int>(d.pages.size());
    d.state = 0;
}

ZBK_HOT void EndKavelObj(DocumentParse& parse, std::string_view) {
    ZbkDocument& d = parse.d;
    if (parse.objectPage == DocumentParse::kNone) {
        if (ZbkPage* page = LastPage(d)) page->objects.push_back(std::move(d.currentObject));
        Clear(d.currentObject, parse.arena);
        parse.workObjectUsed = false;
    } else if (parse.objectPage + 1 != size_t(d.pageCount)) {
        // Pages ended within the object: it belongs to the last of them.
        ZbkArray<ZbkObject>& from = d.pages[parse.objectPage].objects;
        d.pages.back().objects.push_back(std::move(from.back()));
        from.pop_back();
    }
    parse.ObjectToWork();
    d.state = 0;
}

ZBK_HOT void EndLine(DocumentParse& parse, std::string_view) {
    ZbkDocument& d = parse.d;
    parse.RunToWork();
    ZbkArray<ZbkLine>* to = nullptr;
    if (d.state == 3) {
        if (ZbkPage* page = LastPage(d)) to = &page->lines;
    } else if (d.state == 2) {
        to = &parse.Object().lines;
    }
    ZbkLine& line = d.currentLine;
    if (to) {
        AppendLine(*to, std::move(line));
        // Its runs went with it, leaving an empty array on the arena.
        line.sStyle = line.pStyle = line.bulletId = 0;
    } else {
        Clear(line, parse.arena);
    }
    parse.workLineClear = true;
    if (d.state != 2) d.state = 0;
}

// The end of a run that was not built in its line (its line was cleared or moved within it):
// the work run goes to the work line. Out of line, so that the common end saves no registers.
[[gnu::noinline, gnu::cold]] void EndWorkRun(DocumentParse& parse) {
    ZbkDocument& d = parse.d;
    if (d.currentLine.runs.empty()) d.currentLine.runs.reserve(4);
    d.currentLine.runs.push_back(std::move(d.currentRun));
    parse.workLineClear = false;
    Clear(d.currentRun, parse.arena);
    parse.workRunUsed = false;
}

ZBK_HOT void EndRun(DocumentParse& parse, std::string_view) {
    if (parse.runOpen)
        parse.runOpen = false;  // already in its line
    else
        EndWorkRun(parse);
}

// The captured text, as an attribute of the element's own name would be routed: read in an
// object or a page-level line only.
ZBK_HOT void EndText(DocumentParse& parse, std::string_view text) {
    if (parse.InText()) SetRunText(parse.Run(), text, parse.arena);
}

ZBK_HOT void EndBulletText(DocumentParse& parse, std::string_view text) {
    if (parse.InText()) parse.Run().bulletText.assign(text);
}

using EndHandler = void (*)(DocumentParse&, std::string_view);

// The end handler of each element whose end is read, by its value.
constexpr std::array<EndHandler, kIdSlots> EndHandlers() {
    std::array<EndHandler, kIdSlots> h{};
    for (EndHandler& f : h) f = EndOther;
    h[unsigned(El::kPage)] = EndPage;
    h[unsigned(El::kKavelObj)] = EndKavelObj;
    h[unsigned(El::kLine)] = EndLine;
    h[unsigned(El::kRun)] = EndRun;
    h[unsigned(El::kText)] = EndText;
    h[unsigned(El::kBulletText)] = EndBulletText;
    return h;
}
constexpr std::array<EndHandler, kIdSlots> kEndHandlers = EndHandlers();

// One bit per slot whose end is read.
constexpr uint64_t EndsRead() {
    static_assert(kIdSlots == 64);
    uint64_t ends = 0;
    for (unsigned id = 0; id < kIdSlots; ++id)
        if (kEndHandlers[id] != EndOther) ends |= uint64_t(1) << id;
    return ends;
}

// The scanner's handlers of the main part and of a relationship part, compiled into its scan.
struct DocumentHandler {
    static constexpr std::array<std::string_view, kElementCount> kNames = ElementNames();
    // The names are told apart by their first 8 bytes and length, the shorter hash.
    static_assert(!zbk_scan::NameTable<kElementCount>(kNames).wide);
    static constexpr bool kSkipsOthers = true;  // no other element is read
    // The elements whose end is read.
    static constexpr uint64_t kEnds = EndsRead();
    static constexpr bool readsEnd(unsigned id) { return (kEnds >> SlotOf(id) & 1) != 0; }
    // The elements whose start acts on a tag without attributes; every other start handler only
    // reads attributes, so the scanner leaves out its calls for bare tags ("<kv:t>").
    static constexpr bool readsBareStart(unsigned id) {
        return id == unsigned(El::kPage) || id == unsigned(El::kKavelObj) ||
               id == unsigned(El::kLine) || id == unsigned(El::kRun) ||
               id == unsigned(El::kParaEnd);
    }
    // Held in place: the scan reaches it through the handler's own address, with no second load
    // per tag.
    DocumentParse parse;
    // Room for the pages the part's size suggests, so that the array seldom regrows (a regrowth
    // moves every page).
    void sized(size_t bytes) {
        if (bytes > 0)
            parse.d.pages.reserve(std::min(bytes / kPartBytesPerPage + 1, kMaxReservedPages));
    }
    void start(unsigned id, std::string_view, const ZbkElement& element) {
        kStartHandlers[SlotOf(id)](parse, element);
    }
    void end(unsigned id, std::string_view, std::string_view text) {
        kEndHandlers[SlotOf(id)](parse, text);
    }
};

struct RelationsHandler {
    static constexpr std::array<std::string_view, 1> kNames = {"Relationship"};
    static constexpr bool kSkipsOthers = true;
    static constexpr bool readsEnd(unsigned) { return true; }
    ZbkRelationList& list;
    // Room for the targets the part's size suggests, after those the list holds.
    void sized(size_t bytes) {
        const size_t more = std::min(bytes / kPartBytesPerTarget + 1, kMaxReservedTargets);
        list.targets.reserve(list.targets.size() + more,
                             list.targets.bytes() + more * kReservedTargetBytes);
    }
    void start(unsigned, std::string_view, const ZbkElement& element) {
        list.currentTarget.clear();
        for (size_t i = 0; i < element.count; ++i)
            if (zbkIs(element.attributes[i].name, "Target"))
                list.currentTarget.assign(element.attributes[i].value);
    }
    void end(unsigned, std::string_view, std::string_view) {
        list.targets.push_back(list.currentTarget.view());
    }
};

// The first '"' or '>' in [p, end), or null; 64 readable bytes follow end.
inline const char* FindQuoteOrGt(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i gt = _mm_set1_epi8('>');
    for (; p < end; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, gt))));
        if (m) {
            const char* const hit = p + std::countr_zero(m);
            return hit < end ? hit : nullptr;
        }
    }
    return nullptr;
#else
    for (; p < end; ++p)
        if (*p == '"' || *p == '>') return p;
    return nullptr;
#endif
}

// The first '=', ' ', '"', '>' or NUL byte from p, where an attribute's name ends; one comes
// within the 64 readable bytes past the bytes searched.
inline const char* FindNameEnd(const char* p) {
#if defined(__SSE2__)
    const __m128i eq = _mm_set1_epi8('=');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i zero = _mm_setzero_si128();
    while (true) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, eq), _mm_cmpeq_epi8(v, space)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, gt)),
                                      _mm_cmpeq_epi8(v, zero)));
        if (const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(ends)))
            return p + std::countr_zero(m);
        p += 16;
    }
#else
    while (*p != '=' && *p != ' ' && *p != '"' && *p != '>' && *p != '\0') ++p;
    return p;
#endif
}

// The bytes of the 16 from p that end an attribute's name ('=', ' ', '"', '>' or NUL) and those
// that end its value ('"' or '>'), bit k for p[k]; 64 readable bytes follow the bytes searched.
struct AttributeEnds {
    unsigned name, value;
};
inline AttributeEnds AttributeEndsAt(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i value =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    const __m128i name = _mm_or_si128(
        _mm_or_si128(value, _mm_cmpeq_epi8(v, _mm_setzero_si128())),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), _mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    return {static_cast<unsigned>(_mm_movemask_epi8(name)),
            static_cast<unsigned>(_mm_movemask_epi8(value))};
#else
    AttributeEnds ends = {0, 0};
    for (unsigned k = 0; k < 16; ++k) {
        const char c = p[k];
        if (c == '"' || c == '>') ends.value |= 1u << k;
        if (c == '"' || c == '>' || c == '=' || c == ' ' || c == '\0') ends.name |= 1u << k;
    }
    return ends;
#endif
}

// A relationship part's tags found and read in place of the generic scan's, with the same calls
// of RelationsHandler. A tag of the common form, "<Relationship" then attributes each after one
// or more spaces, of a name and a value in double quotation marks with no space around the '=',
// then spaces and "/>" or ">", is read directly: its last "Target" value is what the generic
// split would give. Any other tag is split by the generic split, exactly as the scan splits it.
class RelationTags {
public:
    explicit RelationTags(ZbkRelationList& list) : handler_{list} {}

    RelationTags(const RelationTags&) = delete;
    RelationTags& operator=(const RelationTags&) = delete;
    ~RelationTags() { settle(); }

    // The part's size, for the targets reserved.
    void sized(size_t bytes) { handler_.sized(bytes); }

    // The tags of d[from, size) (64 zero bytes after it, no NUL byte in it); returns the '<' of
    // a tag not closed within it, or size. A tag left open is read once its '>' has come, the
    // bytes after it searched for the '>' only once each.
    size_t consume(const char* d, size_t size, size_t from) {
        const char* p = d + from;
        const char* const end = d + size;
        if (openSearched_ != 0) {
            const char* const at = p + openSearched_;
            if (!std::memchr(at, '>', static_cast<size_t>(end - at))) {
                openSearched_ = size - from;
                return from;
            }
            openSearched_ = 0;
        }
        while (p < end) {
            if (*p != '<') {
                p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
                if (!p) return size;
            }
            const char* const next = tag(p, end);
            if (!next) {
                openSearched_ = static_cast<size_t>(end - p);  // no '>' among them
                return static_cast<size_t>(p - d);
            }
            p = next;
        }
        return size;
    }

private:
    // The current target as the handler's calls left it.
    void settle() {
        if (!currentIsLast_) return;
        ZbkRelationList& list = handler_.list;
        list.currentTarget.assign(list.targets[list.targets.size() - 1]);
        currentIsLast_ = false;
    }

    // Reads the tag at s (its '<') and returns the byte after its '>', or null when no '>'
    // comes before end.
    const char* tag(const char* s, const char* end) {
        // The comparisons may read past end: the zero bytes there match nothing.
        if (std::memcmp(s + 1, "Relationship ", 13) == 0) return startTag(s, end);
        if (std::memcmp(s + 1, "/Relationship>", 14) == 0 && s + 15 <= end) {
            settle();
            handler_.end(0, {}, {});
            return s + 15;
        }
        return other(s, s + 1, end);
    }

    // A start tag "<Relationship " read in its common form, or from where it departs from it,
    // by the generic split.
    const char* startTag(const char* s, const char* end) {
        const char* p = s + 13;  // a space
        const char* target = nullptr;
        size_t targetSize = 0;
        size_t count = 0;
        while (true) {
            do ++p;
            while (*p == ' ');
            // The name's end and most often its value's end in the 16 bytes from the name.
            const char* const name = p;
            const AttributeEnds ends = AttributeEndsAt(name);
            p = ends.name ? name + std::countr_zero(ends.name) : FindNameEnd(name + 16);
            const size_t nameSize = static_cast<size_t>(p - name);
            // No attribute: the tag's end after spaces, or what the generic split reads. A name
            // the split would cut, or past the attributes it keeps, goes to it too.
            if (std::memcmp(p, "=\"", 2) != 0 || nameSize - 1 >= ZbkElement::kNameSize - 1 ||
                ++count > ZbkElement::kMaxAttributes) {
                if (*name == '>') return started(target, targetSize, false, name + 1);
                if (std::memcmp(name, "/>", 2) == 0)
                    return started(target, targetSize, true, name + 2);
                return other(s, p, end);
            }
            const char* const value = p + 2;
            const size_t at = nameSize + 2;  // the value's offset from the name
            const unsigned rest = at < 16 ? ends.value >> at : 0;
            const char* const close = rest ? value + std::countr_zero(rest)
                                           : FindQuoteOrGt(name + std::max<size_t>(16, at), end);
            if (!close || *close != '"') return other(s, value, end);
            if (zbkIs(std::string_view(name, nameSize), "Target")) {
                target = value;
                targetSize = static_cast<size_t>(close - value);
            }
            p = close + 1;
            if (*p == ' ') continue;
            if (*p == '>') return started(target, targetSize, false, p + 1);
            if (*p == '/' && p[1] == '>') return started(target, targetSize, true, p + 2);
            return other(s, p, end);
        }
    }

    // The calls of a start tag of the common form whose last "Target" value (null: none) is
    // target; an empty-element tag also ends its element. Its current target would be the
    // target it appends, both cut alike: it is copied only when it is read, or when the part
    // ends.
    const char* started(const char* target, size_t targetSize, bool empty, const char* after) {
        ZbkRelationList& list = handler_.list;
        const std::string_view value = target ? std::string_view(target, targetSize) : "";
        if (empty) {
            list.targets.push_back(value);
            currentIsLast_ = true;
        } else {
            list.currentTarget.assign(value);
            currentIsLast_ = false;
        }
        return after;
    }

    // The tag at s whose '>' is not before at, handed over as the scan hands it: named, split
    // and dispatched by the generic code. Null when no '>' comes before end.
    const char* other(const char* s, const char* at, const char* end) {
        const char* const gt = static_cast<const char*>(
            at < end ? std::memchr(at, '>', static_cast<size_t>(end - at)) : nullptr);
        if (!gt) return nullptr;
        const size_t n = static_cast<size_t>(gt + 1 - s);
        if (s[1] == '?') return gt + 1;  // a processing instruction makes no call
        const bool endTag = s[1] == '/';
        const std::string_view name = zbk_scan::LongTagName(s, n);
        if (!zbkIs(name, "Relationship")) return gt + 1;
        if (!zbk_scan::SplitTagAlone(std::string_view(s, n), element_)) return gt + 1;
        settle();
        zbk_scan::Dispatch(handler_, 1, s, n, endTag, name, std::string_view(), element_);
        return gt + 1;
    }

    RelationsHandler handler_;
    ZbkElement element_;
    bool currentIsLast_ = false;  // the current target is still to be copied from the last one
    size_t openSearched_ = 0;     // the bytes of a tag left open, from its '<', with no '>'
};

// The part paths in the order they are tested.
enum class Part {
    kDocument,
    kDocumentRelations,
    kMaster,
    kMasterRelations,
    kFonts,
    kFields,
    kSettings,
    kSettingsRelations,
    kStyles,
    kNumbering,
};

struct PartPath {
    const char* path;
    Part part;
};

constexpr PartPath kParts[] = {
    {"kavel/kavel.xml", Part::kDocument},
    {"kavel/_rels/kavel.xml.rels", Part::kDocumentRelations},
    {"kavel/master.xml", Part::kMaster},
    {"kavel/_rels/master.xml.rels", Part::kMasterRelations},
    {"kavel/font.xml", Part::kFonts},
    {"kavel/field.xml", Part::kFields},
    {"kavel/settings.xml", Part::kSettings},
    {"kavel/_rels/settings.xml.rels", Part::kSettingsRelations},
    {"kavel/styles.xml", Part::kStyles},
    {"kavel/numbering.xml", Part::kNumbering},
};

// A relationship part read from file (none when it is not open) into list.
// (Kept out of line, so that its cost is told apart from the other parts'.)
[[gnu::noinline]] void ReadZbkRelations(const ZbkPartFile& file, ZbkRelationList& list) {
    if (!file.isOpen()) return;
    RelationTags tags(list);
    tags.sized(file.bytes());
    zbk_scan::ReadPartBytes(
        zbk_scan::DescriptorReader{file.fd(), file.bytes()},
        [&tags](const char* d, size_t size, size_t from) { return tags.consume(d, size, from); });
}

// The main part read from file (none when it is not open), after its reset.
int ReadZbkDocument(const ZbkPartFile& file, ZbkDocument& document);

// The part a path names: the first of kParts whose part path it contains, or none.
const PartPath* PartOf(std::string_view path) {
    for (const PartPath& part : kParts)
        if (path.find(part.path) != std::string_view::npos) return &part;
    return nullptr;
}

// Reads file, met as part, into the reader's package: the part's reset, its read, and for a
// mandatory part its flag, set whether or not the file could be opened.
void ReadPart(Part part, const ZbkPartFile& file, ZbkPackageReader& reader) {
    ZbkPackage& p = *reader.package;
    switch (part) {
        case Part::kDocument:
            ReadZbkDocument(file, p.document);
            reader.hasDocument = 1;
            break;
        case Part::kDocumentRelations:
            ReadZbkRelations(file, p.documentRelations);
            reader.hasDocumentRelations = 1;
            break;
        case Part::kMaster:
            p.master.pages.clear();
            p.master.pageCount = 0;
            ReadZbkMaster(file, p.master);
            break;
        case Part::kMasterRelations:
            ReadZbkRelations(file, p.masterRelations);
            break;
        case Part::kFonts:
            ReadZbkFonts(file, p.fonts);
            reader.hasFonts = 1;
            break;
        case Part::kFields:
            ReadZbkFields(file, p.fields);
            break;
        case Part::kSettings:
            ReadZbkSettings(file, p.settings);
            reader.hasSettings = 1;
            break;
        case Part::kSettingsRelations:
            ReadZbkRelations(file, p.settingsRelations);
            break;
        case Part::kStyles:
            ReadZbkStyles(file, p.styles);
            reader.hasStyles = 1;
            break;
        case Part::kNumbering:
            ReadZbkNumbering(file, p.numbering);
            break;
    }
}

// What the walk of one package shares: the path of the entry at hand.
struct Walk {
    ZbkPackageReader& reader;
    std::string path;
};

// Each entry of the folder open as fd, given to add(name, type) with the type the folder gives
// (DT_UNKNOWN when the file system does not say), "." and ".." included. An error ends the
// entries early. fd stays open. The buffer is given back before the entries are opened, so
// at most one is held however deep the walk goes.
template <class Add>
void ReadFolderEntries(int fd, Add add) {
#if defined(__linux__)
    // The entries straight from the system, without a directory stream of their own: a stream
    // would ask for the folder's status and its descriptor's flags, and allocate its own buffer.
    constexpr size_t kEntryBytes = size_t(32) << 10;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kEntryBytes);
    char* const bytes = buffer.get();
    while (true) {
        const ssize_t n = ::getdents64(fd, bytes, kEntryBytes);
        if (n <= 0) return;
        const size_t got = static_cast<size_t>(n);
        for (size_t at = 0; at + offsetof(dirent64, d_name) < got;) {
            const char* const entry = bytes + at;
            unsigned short length;
            std::memcpy(&length, entry + offsetof(dirent64, d_reclen), sizeof length);
            if (length <= offsetof(dirent64, d_name) || length > got - at) return;
            add(entry + offsetof(dirent64, d_name),
                static_cast<unsigned char>(entry[offsetof(dirent64, d_type)]));
            at += length;
        }
    }
#else
    const int own = ::dup(fd);
    DIR* const dir = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!dir) {
        if (own >= 0) ::close(own);
        return;
    }
    while (const dirent* e = ::readdir(dir)) add(e->d_name, e->d_type);
    ::closedir(dir);
#endif
}

// An entry of a folder being walked: its name within the folder's name buffer.
struct FolderEntry {
    size_t at;
    size_t size;
    bool isFolder;
};

// Walks the folder open as fd (closed here), whose path walk.path holds; the path is given back
// as it came. Entries go in name order; files and folders are opened relative to the folder,
// and no link is walked or read.
void ScanZbkFolder(int fd, Walk& walk) {
    std::string names;  // the entries' names, each followed by a NUL
    std::vector<FolderEntry> entries;
    ReadFolderEntries(fd, [&](const char* entryName, unsigned char type) {
        const std::string_view name(entryName);
        if (zbkIs(name, ".") || zbkIs(name, "..")) return;
        // Links are neither walked nor read. The entry's type comes with its name where the
        // file system gives it; otherwise it is asked for. (A part is checked again when it is
        // opened.)
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
        }
        if (type != DT_DIR && type != DT_REG) return;
        entries.push_back({names.size(), name.size(), type == DT_DIR});
        names.append(name);
        names.push_back('\0');
    });
    const auto nameOf = [&names](const FolderEntry& e) {
        return std::string_view(names.data() + e.at, e.size);
    };
    // A folder holds each name once.
    std::sort(entries.begin(), entries.end(),
              [&](const FolderEntry& a, const FolderEntry& b) { return nameOf(a) < nameOf(b); });
    std::string& path = walk.path;
    const size_t base = path.size();
    for (const FolderEntry& entry : entries) {
        const char* const name = names.c_str() + entry.at;
        path.resize(base);
        path.append(nameOf(entry));
        if (entry.isFolder) {
            path.push_back('/');
            if (path.size() > kMaxWalkPath) continue;
            const int sub =
                ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (sub >= 0) ScanZbkFolder(sub, walk);
            continue;
        }
        if (entry.size < 3 || path.size() > kMaxWalkPath) continue;
        if (path.find("_coverimage_") != std::string::npos)
            setZbkField(walk.reader.package->coverImagePath, path, 512);
        else if (const PartPath* part = PartOf(path))
            ReadPart(part->part, ZbkPartFile(fd, name), walk.reader);
    }
    path.resize(base);
    ::close(fd);
}

}  // namespace

int parseZbkRelations(const std::string& path, ZbkRelationList& list) {
    ReadZbkRelations(ZbkPartFile(path), list);
    return 0;
}

namespace {

int ReadZbkDocument(const ZbkPartFile& file, ZbkDocument& document) {
    // A part met twice is read afresh: the page count and the pages go back to none.
    if (!document.arena) document.arena = std::make_shared<ZbkArena>();
    document.pages.clear();
    if (document.pages.get_allocator().arena() != document.arena.get())
        Bind(document.pages, document.arena.get());
    document.pageCount = 0;
    document.state = 0;
    DocumentHandler handler{{document, document.arena.get()}};
    ScanPart(file, handler);
    // An object the part does not end belongs to no page.
    handler.parse.Finish();
    return 0;
}

}  // namespace

int parseZbkDocument(const std::string& path, ZbkDocument& document) {
    return ReadZbkDocument(ZbkPartFile(path), document);
}

void parseZbkPackage(const std::string& path, ZbkPackageReader& reader) {
    if (!reader.package) reader.package = std::make_unique<ZbkPackage>();
    if (const PartPath* part = PartOf(path)) ReadPart(part->part, ZbkPartFile(path), reader);
}

bool openZbkPackage(ZbkPackageReader& reader, const std::string& folder) {
    reader.package = std::make_unique<ZbkPackage>();
    reader.hasDocument = reader.hasDocumentRelations = reader.hasFonts = reader.hasSettings =
        reader.hasStyles = 0;
    setZbkField(reader.package->partFolder, folder + "kavel/", 512);
    // The extraction folder itself may be reached through a link; nothing below it is.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        Walk walk{reader, folder};
        walk.path.reserve(kMaxWalkPath + 1);
        ScanZbkFolder(fd, walk);
    }
    return reader.hasDocument && reader.hasDocumentRelations && reader.hasFonts &&
           reader.hasSettings && reader.hasStyles;
}

void closeZbkPackage(ZbkPackageReader& reader) {
    reader.package.reset();
}

}  // namespace ZbkConvert
