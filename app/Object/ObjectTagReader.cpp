// The clipboard HTML scanner: tokens, tag attributes and the skip to the body.

#include "Object/ObjectTagReader.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kOpen = u'<';
constexpr char16_t kClose = u'>';
constexpr char16_t kSlash = u'/';
constexpr char16_t kBang = u'!';
constexpr char16_t kDash = u'-';
constexpr char16_t kBlank = u' ';
constexpr char16_t kQuote = u'"';
constexpr char16_t kEquals = u'=';

bool IsTrimmed(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The index of the first '<' or '>' at or after from; size when there is none.
size_t FindBracket(const char16_t* text, size_t from, size_t size) {
    for (size_t i = from; i < size; ++i)
        if (text[i] == kOpen || text[i] == kClose) return i;
    return size;
}

}  // namespace

void CObjectTagReader::SetText(std::u16string text) {
    // An empty text is ignored: the previous text, position and end flag stay as they were.
    if (text.empty()) return;
    m_text = std::move(text);
    m_position = 0;
    m_end = false;
}

// Blanks, tabs and line breaks around the name are skipped and only its letters A to Z are folded,
// so lowerAscii must already be lower case. " BODY" matches "body"; the final length check rejects
// "bodyx".
bool CObjectTagReader::NameEquals(const std::u16string& name, const char* lowerAscii) {
    size_t begin = 0, end = name.size();
    while (begin < end && IsTrimmed(name[begin])) ++begin;
    while (end > begin && IsTrimmed(name[end - 1])) --end;
    size_t i = 0;
    for (; lowerAscii[i] != '\0'; ++i) {
        if (begin + i >= end) return false;
        char16_t c = name[begin + i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<unsigned char>(lowerAscii[i])) return false;
    }
    return begin + i == end;
}

// Reads one token from m_position and leaves its kind, name and attributes in the members,
// replacing those of the previous token. It stops at a closing bracket, at an opening bracket that
// follows collected text, or at the end of the text.
std::u16string CObjectTagReader::ReadNext() {
    m_kind = kNone;
    m_name.clear();
    m_attributes.clear();
    m_collected.clear();
    bool opening = false;
    bool comment = false;
    // True for just the one character after an opening bracket, where a slash or an exclamation
    // mark has a special meaning. Later in a tag, as in "br/", a slash is collected like any other
    // character and the tag still counts as opening.
    bool afterOpen = false;
    bool stopped = false;
    const char16_t* text = m_text.data();
    const size_t size = m_text.size();
    size_t pos = m_position < size ? m_position : size;
    while (pos < size) {
        // Ordinary characters up to the next bracket go in one run (a comment drops its dashes).
        if (!afterOpen) {
            const size_t next = FindBracket(text, pos, size);
            if (comment) {
                for (size_t i = pos; i < next; ++i)
                    if (text[i] != kDash) m_collected.push_back(text[i]);
            } else {
                m_collected.append(text + pos, next - pos);
            }
            pos = next;
            if (pos >= size) break;
        }
        const char16_t c = text[pos];
        if (c == kOpen) {
            // The bracket is not consumed, so the next call starts on it and reads the tag that
            // follows the text.
            if (!m_collected.empty()) {
                m_kind = kText;
                stopped = true;
                break;
            }
            opening = true;
            afterOpen = true;
            ++pos;
            continue;
        }
        if (c == kClose) {
            m_kind = comment ? kComment : kTag;
            ++pos;
            stopped = true;
            break;
        }
        // Only reached right after '<'.
        afterOpen = false;
        if (c == kSlash) {
            opening = false;
            m_collected.clear();
        } else if (c == kBang) {
            comment = true;
            m_collected.clear();
        } else if (!(comment && c == kDash)) {
            m_collected.push_back(c);
        }
        ++pos;
    }
    if (!stopped || m_kind == kComment) {
        // The end of the text, or a comment: the collected characters are the name.
        if (!stopped) pos = size;
        // When the text runs out before a token is complete, the characters left over are returned
        // as the name while the kind stays kNone.
        m_name.swap(m_collected);
    } else if (m_kind == kTag) {
        ParseTag(m_collected);
    } else {
        // Text: line breaks and tabs go; blanks alone are no text.
        m_name.swap(m_collected);
        m_name.erase(
            std::remove_if(m_name.begin(), m_name.end(),
                           [](char16_t ch) { return ch == u'\n' || ch == u'\r' || ch == u'\t'; }),
            m_name.end());
        if (m_name.find_first_not_of(kBlank) == std::u16string::npos) m_name.clear();
        // Blank text between two tags therefore gives an empty name and kNone in the middle of the
        // input; m_end, not the kind, tells that the text is finished.
        if (m_name.empty()) m_kind = kNone;
    }
    m_opening = opening;
    // The last token is returned with m_end already set, so a caller must use it before testing
    // the flag. The position is rewound, and a further ReadNext would start again from the
    // beginning.
    if (pos >= size) {
        m_end = true;
        m_position = 0;
    } else {
        m_end = false;
        m_position = pos;
    }
    return m_name;
}

// Splits the inside of a tag into name and attributes. For font face="Times New Roman" the name is
// "font", the equals sign opens an attribute called "face", and the closing quote stores its
// value; the blanks inside the quotes are kept because quoted is set.
void CObjectTagReader::ParseTag(const std::u16string& tag) {
    if (tag.empty()) return;
    const size_t blank = tag.find(kBlank);
    m_name = tag.substr(0, blank);
    const size_t from = blank == std::u16string::npos ? 0 : blank + 1;
    std::u16string pending;
    bool quoted = false;
    for (size_t i = from; i < tag.size(); ++i) {
        const char16_t c = tag[i];
        if (c == u'\r' || c == u'\n') continue;
        if (c == kQuote) {
            if (!pending.empty()) {
                if (!m_attributes.empty()) m_attributes.back().value = pending;
                pending.clear();
                quoted = false;
            } else {
                quoted = true;
            }
        } else if (c == kBlank && !quoted) {
            if (!pending.empty() && !m_attributes.empty()) m_attributes.back().value = pending;
            pending.clear();
        } else if (c == kEquals && !quoted) {
            // The attribute is added with an empty value, which a later quote or blank fills in
            // through back().
            if (m_attributes.size() < kMaxAttributes)
                m_attributes.push_back(CObjectTagAttribute{pending, std::u16string()});
            pending.clear();
        } else {
            pending.push_back(c);
        }
    }
}

// Returns the position just past the body tag, or 0 when the text has none or ends with it. The
// loop finishes because each ReadNext either moves forward or sets m_end. If m_end is already set
// on entry, nothing is read and the result is 0.
size_t CObjectTagReader::SkipToBody() {
    for (;;) {
        if (m_position >= m_text.size()) {
            m_position = 0;
            m_end = true;
        }
        if (m_end) return 0;
        ReadNext();
        if (NameEquals(m_name, "body")) return m_end ? 0 : m_position;
    }
}
