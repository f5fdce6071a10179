#pragma once

#include <string>

#include "orvi/String.h"

namespace Orvi {

// The text box editor's buffer: a copy of the edited text and the current selection (equal ends
// are a caret). The ends are not kept ordered; callers order them where they need to. Ranges
// given to Replace and Delete are clamped to the text, so an edit never reads or writes outside
// it.
class Editable : public String {
public:
    Editable();
    ~Editable() override;

    void SetSelection(int position);
    void SetSelection(int start, int end);
    int GetSelectionStart() const { return m_selectionStart; }
    int GetSelectionEnd() const { return m_selectionEnd; }
    int GetLength() const;
    String* GetString() { return this; }
    const String* GetString() const { return this; }

    // count units at start become the text (null: removed). start is clamped to 0..length and
    // count to what follows start.
    void Replace(int start, int count, const String* text);
    // Removes the units [start, end), each end clamped to 0..length; nothing when end <= start.
    void Delete(int start, int end);
    // The buffer becomes the text (null: empty); the selection is left as it is.
    void SetText(const String* text);
    // Empty text, both selection ends 0.
    void Clear();

private:
    std::u16string m_working;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
};

}  // namespace Orvi
