#pragma once

// A forward-only scanner over clipboard HTML: it skips to the body and then hands out one token
// at a time (a tag with its name and attributes, a piece of text, or a comment or declaration),
// without building a document tree. The object clipboard reads the picture tags of a copied web
// page with it. Qt-free; every token read moves the position forward, so a loop to the end ends
// on any text.

#include <cstddef>
#include <string>
#include <vector>

// One attribute of a tag, as written: names keep their case and are compared by the owner.
struct CObjectTagAttribute {
    std::u16string name;
    std::u16string value;
};

class CObjectTagReader {
public:
    // What the last token was.
    enum Kind : int {
        kNone = 0,     // end of text, or text made only of blanks
        kComment = 1,  // "<!" ... ">": a comment or a declaration
        kTag = 2,
        kText = 3,
    };
    // A tag keeps at most this many attributes; later ones are read past and dropped, so that a
    // tag text of "a=a=a=..." cannot grow the list without bound.
    static constexpr size_t kMaxAttributes = 1024;

    // A new text to read from the start; an empty text changes nothing (as the clipboard owner
    // never hands one over).
    void SetText(std::u16string text);
    // Reads the same text again from its start.
    void Rewind() {
        m_position = 0;
        m_end = m_text.empty();
    }

    // Reads tokens until one whose name, trimmed, is "body" without regard to case; the
    // position after it, or 0 with the end flag set when there is none.
    size_t SkipToBody();
    // Reads the next token, replacing the last one entirely; a copy of its name.
    std::u16string ReadNext();

    std::u16string GetName() const { return m_name; }
    std::u16string GetText() const { return m_text; }
    const std::u16string& Name() const { return m_name; }
    const std::vector<CObjectTagAttribute>& Attributes() const { return m_attributes; }
    int GetKind() const { return m_kind; }
    bool IsOpening() const { return m_opening; }
    bool IsEnd() const { return m_end; }
    size_t Position() const { return m_position; }

    // Trimmed (blanks, tabs, line breaks) and compared without regard to ASCII case.
    static bool NameEquals(const std::u16string& name, const char* lowerAscii);

private:
    void ParseTag(const std::u16string& tag);

    size_t m_position = 0;
    bool m_end = false;
    bool m_opening = false;
    int m_kind = kNone;
    std::u16string m_name;
    std::u16string m_text;
    std::u16string m_collected;
    std::vector<CObjectTagAttribute> m_attributes;
};
