// Hypertext detection: e-mail addresses, phone numbers, web addresses and dates in a text box's
// text, recorded as spans of kind 9.
//
// The patterns run over an 8-bit copy of the text in which every unit above 0x7F becomes a byte
// that no pattern matches, so non-Latin text never takes part in a match. Every repetition is
// bounded, which bounds the length of any match and so the depth the standard library's
// backtracking matcher reaches, whatever the text. Only web, mail and phone addresses of safe
// schemes are marked: no file addresses or drive paths.
#include <algorithm>
#include <new>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectTextBox/ObjectTextBoxImpl.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "orvi/Handle.h"
#include "orvi/ObjectTextBox.h"

namespace Orvi {

namespace {

// The byte a unit outside ASCII becomes: a control character that no pattern contains.
constexpr char kNoMatch = '\x01';

const char kPhonePattern[] =
    R"((?:\+[0-9]{1,15}[- .]{0,4})?(?:[0-9]{2,5}[- .]?[0-9]{3,5}[- .]?[0-9]{3,5}))";

const char kEmailPattern[] =
    R"([a-zA-Z0-9\+\._%-]{1,256}(?:@|(?:&#0{0,8}64;))[a-zA-Z0-9][a-zA-Z0-9-]{0,64})"
    R"((?:\.[a-zA-Z0-9][a-zA-Z0-9-]{0,25}){1,16})";

const char kDatePattern[] =
    R"((([0-9]{4}/[0-9]{1,2}/[0-9]{1,2})|([0-9]{1,2}/[0-9]{1,2}/[0-9]{2,4})))"
    R"((\s[0-9]{1,2}(:[0-9]{1,2})?(\s(AM|Am|am|PM|Pm|pm))?)?)";

// Top-level names a host may end in.
const char kTopLevelNames[] =
    "biz|com|info|name|net|org|pro|aero|asia|cat|coop|edu|gov|int|jobs|mil|mobi|museum|tel|"
    "travel|ero|post|geo|cym|arpa|"
    "ac|ad|ae|af|ag|ai|al|am|an|ao|aq|ar|as|at|au|aw|ax|az|ba|bb|bd|be|bf|bg|bh|bi|bj|bm|bn|bo|"
    "br|bs|bt|bv|bw|by|bz|ca|cc|cd|cf|cg|ch|ci|ck|cl|cm|cn|co|cr|cs|cu|cv|cx|cy|cz|dd|de|dj|dk|"
    "dm|do|dz|ec|ee|eg|eh|er|es|et|eu|fi|fj|fk|fm|fo|fr|ga|gb|gd|ge|gf|gg|gh|gi|gl|gm|gn|gp|gq|"
    "gr|gs|gt|gu|gw|gy|hk|hm|hn|hr|ht|hu|id|ie|il|im|in|io|iq|ir|is|it|je|jm|jo|jp|ke|kg|kh|ki|"
    "km|kn|kp|kr|kw|ky|kz|la|lb|lc|li|lk|lr|ls|lt|lu|lv|ly|ma|mc|md|me|mg|mh|mk|ml|mm|mn|mo|mp|"
    "mq|mr|ms|mt|mu|mv|mw|mx|my|mz|na|nc|ne|nf|ng|ni|nl|no|np|nr|nu|nz|om|pa|pe|pf|pg|ph|pk|pl|"
    "pm|pn|pr|ps|pt|pw|py|qa|re|ro|rs|ru|rw|sa|sb|sc|sd|se|sg|sh|si|sj|sk|sl|sm|sn|so|sr|ss|st|"
    "su|sv|sy|sz|tc|td|tf|tg|th|tj|tk|tl|tm|tn|to|tp|tr|tt|tv|tw|tz|ua|ug|uk|us|uy|uz|va|vc|ve|"
    "vg|vi|vn|vu|wf|ws|ye|yt|za|zm|zw";

std::string WebPattern() {
    const std::string userChar = R"((?:[\w$\-_.+!*'(),;?&=]|%[0-9a-f]{2}))";
    const std::string label = R"((?:[a-zA-Z0-9]{1,63}|[a-zA-Z0-9][a-zA-Z0-9-]{1,61}[a-zA-Z0-9]))";
    // After the host: a path, a query and a fragment of the characters an address may hold
    // (unreserved, sub-delimiters, ':', '@', '/', percent escapes; '?' also in the query and
    // the fragment). Each run is bounded so that the matcher's work stays small.
    const std::string pathChar = R"((?:[a-zA-Z0-9\-._~!$&'()*+,;=:@\/]|%[0-9a-fA-F]{2}))";
    const std::string queryChar = R"((?:[a-zA-Z0-9\-._~!$&'()*+,;=:@\/?]|%[0-9a-fA-F]{2}))";
    return R"(\b(?:(?:https?|ftp|mailto):\/\/)?)"
           "(?:" +
           userChar + "{1,64}(?::" + userChar +
           "{1,64})?@)?"
           R"((?:(?:\d{1,3}\.){3}\d{1,3}|(?:)" +
           label + R"(\.){1,8}(?:)" + kTopLevelNames +
           R"()|localhost)\b(?::\d{1,5})?)"
           R"((?:\/)" +
           pathChar + R"({0,512})?(?:\?)" + queryChar + R"({0,512})?(?:#)" + queryChar +
           "{0,256})?";
}

// Punctuation that ends a sentence rather than an address when it is an address's last
// character; a closing parenthesis only when the address opens none.
size_t WithoutTrailingPunctuation(const std::string& text, size_t start, size_t end) {
    while (end > start) {
        const char last = text[end - 1];
        if (last == ')') {
            const auto first = text.cbegin() + static_cast<std::ptrdiff_t>(start);
            const auto past = text.cbegin() + static_cast<std::ptrdiff_t>(end);
            if (std::count(first, past, '(') >= std::count(first, past, ')')) break;
        } else if (std::string_view(".,;:!?'").find(last) == std::string_view::npos) {
            break;
        }
        --end;
    }
    return end;
}

struct Patterns {
    std::regex phone{kPhonePattern, std::regex::ECMAScript};
    std::regex email{kEmailPattern, std::regex::ECMAScript};
    std::regex date{kDatePattern, std::regex::ECMAScript};
    std::regex web{WebPattern(), std::regex::ECMAScript};
};

struct Hit {
    int start;
    int end;
    int kind;
};

// The hypertexts of the units in the order of their starts; false when the patterns cannot be
// run (the matcher ran out of memory or found the work too complex).
bool Detect(const unsigned short* units, int count, std::vector<Hit>* hits) {
    try {
        static const Patterns patterns;
        std::string text(static_cast<size_t>(count), kNoMatch);
        for (int i = 0; i < count; ++i) {
            if (units[i] != 0 && units[i] < 0x80) text[static_cast<size_t>(i)] = char(units[i]);
        }
        size_t offset = 0;
        while (offset < text.size()) {
            const auto begin = text.cbegin() + static_cast<std::ptrdiff_t>(offset);
            struct Slot {
                size_t start = SIZE_MAX;
                size_t end = 0;
            } slots[4];
            std::smatch m;
            if (std::regex_search(begin, text.cend(), m, patterns.phone)) {
                slots[1] = {offset + size_t(m.position(0)),
                            offset + size_t(m.position(0) + m.length(0))};
            }
            if (std::regex_search(begin, text.cend(), m, patterns.date)) {
                slots[3] = {offset + size_t(m.position(0)),
                            offset + size_t(m.position(0) + m.length(0))};
            }
            if (std::regex_search(begin, text.cend(), m, patterns.web)) {
                const size_t start = offset + size_t(m.position(0));
                const Slot found{
                    start, WithoutTrailingPunctuation(text, start, start + size_t(m.length(0)))};
                const auto first = text.cbegin() + static_cast<std::ptrdiff_t>(found.start);
                const auto past = text.cbegin() + static_cast<std::ptrdiff_t>(found.end);
                const bool mail =
                    found.end > found.start && std::regex_match(first, past, patterns.email);
                slots[mail ? 0 : 2] = found;
            }
            int best = -1;
            for (int k = 0; k < 4; ++k) {
                if (slots[k].start == SIZE_MAX) continue;
                if (best < 0 || slots[k].start < slots[best].start) best = k;
            }
            if (best < 0) break;
            // An empty match cannot advance the search: step over one unit instead.
            if (slots[best].end <= slots[best].start) {
                offset = slots[best].start + 1;
                continue;
            }
            hits->push_back(Hit{int(slots[best].start), int(slots[best].end), best + 1});
            offset = slots[best].end;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    } catch (const std::exception&) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_STATE, "ParseHyperText: the text is too complex");
    }
}

}  // namespace

bool ObjectTextBox::ParseHyperText() try {
    ORVI_BODY_OR(false, Doc::kFail);
    ObjectTextBoxImpl& b = *m_impl;
    const int length = b.TextLength();
    if (length <= 0) return true;
    if (!b.spans.Get()) {
        b.spans.Adopt(NewRecordList());
        if (!b.spans.Get()) return false;
    }
    std::vector<Hit> hits;
    if (!Detect(b.Units(), length, &hits)) return false;

    // Nothing to do when the recorded hypertexts are the detected ones.
    std::vector<const Span*> current;
    for (int i = 0; i < b.spans.Get()->GetCount(); ++i) {
        const auto* s = static_cast<const Span*>(b.spans.Get()->Get(i));
        if (s && s->type == SPAN_TYPE_HYPER_TEXT) current.push_back(s);
    }
    bool same = current.size() == hits.size();
    for (size_t i = 0; same && i < hits.size(); ++i) {
        same = current[i]->start == hits[i].start && current[i]->end == hits[i].end &&
               current[i]->value.number == hits[i].kind;
    }
    if (same) return true;

    SpanList fresh(NewRecordList());
    if (!fresh) return false;
    for (int i = 0; i < b.spans.Get()->GetCount(); ++i) {
        const auto* s = static_cast<const Span*>(b.spans.Get()->Get(i));
        if (!s || s->type == SPAN_TYPE_HYPER_TEXT) continue;
        Span* copy = Span::Clone(s);
        if (!copy) return false;
        if (!fresh->Add(copy)) {
            Span::Release(copy);
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    for (const Hit& hit : hits) {
        auto* span = new (std::nothrow) Span();
        if (!span) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        span->type = SPAN_TYPE_HYPER_TEXT;
        span->start = static_cast<uint16_t>(hit.start);
        span->end = static_cast<uint16_t>(hit.end);
        span->intervalType = 2;
        span->value.number = hit.kind;
        if (!fresh->Add(span)) {
            Span::Release(span);
            return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
        }
    }
    const RectF drawnBefore = GetDrawnRect();
    SpanList old = b.spans.Replace(fresh.release());
    if (!b.IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetPtr(old.get());
    redo.w[0].SetPtr(b.spans.Get());
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordTextBoxCommand(&b, COMMAND_TEXT_SPANS, undo, redo, update);
} catch (const std::bad_alloc&) {
    // Listing the marks already there ran out of memory; the marks stay as they were.
    return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
