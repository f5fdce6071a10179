/*
 * Reads a note's voice-memo arrays through readMemos and turns the entries into Qt strings. One
 * reader takes an open NoteHelper and ignores the binding; the two others need setNoteDocHelper
 * called first with a non-null note. Nothing is cached, so each call reads the document again.
 */
#include "EditPageHelper/EditPageHelper.h"

#include <algorithm>
#include <string>
#include <vector>

#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"

namespace ControlCore {

namespace {
constexpr const char* kEditPageTag = "[CORE] ";
constexpr const char* kEditMemoKey = "VoiceMemo";
constexpr const char* kDisplayNameKey = "VoiceMemo_DisplayName";

// The memo names of the note and the number of entries the lists take: the shorter of the two
// arrays, so that a note whose name array is short is never read past its end. -1 when the
// display-name count is negative.
int readMemos(CNoteDocHelper& note, std::vector<std::string>& memos) {
    // The read's result is not checked; starting from an empty list makes a read that adds nothing
    // count as zero memos.
    memos.clear();
    note.GetExtraDataStringArray(kEditMemoKey, &memos);
    const int displayNames = note.GetExtraDataStringArrayCount(kDisplayNameKey);
    if (displayNames < 0) return -1;
    // With 3 memo names and 2 display names this gives 2, and the third memo is left out.
    return std::min(displayNames, static_cast<int>(memos.size()));
}
}  // namespace

struct EditPageHelper::Body {
    CNoteDocHelper* note = nullptr;
};

EditPageHelper::EditPageHelper() : m_body(std::make_unique<Body>()) {}
// Defined here because unique_ptr can delete Body only where the type is complete.
EditPageHelper::~EditPageHelper() = default;

bool EditPageHelper::isConstructed() const {
    return m_body != nullptr;
}

void EditPageHelper::setNoteDocHelper(CNoteDocHelper* note) {
    ORVI_LOG(1, kEditPageTag, "setNoteDocHelper()");
    m_body->note = note;
}

bool EditPageHelper::getVoiceMemoNames(NoteHelper* note, QStringList& names) {
    ORVI_LOG(1, kEditPageTag, "getVoiceMemoNames()");
    if (!note || !note->isConstructed()) return false;
    CNoteDocHelper* doc = note->getNoteDocHelper();
    if (!doc) return false;
    std::vector<std::string> memos;
    const int n = readMemos(*doc, memos);
    // Zero passes: an open note without memos empties names and answers true, unlike the bound
    // readers.
    if (n < 0) return false;
    names.clear();
    for (int i = 0; i < n; ++i) names.append(stdStringToCString(memos[i]));
    return true;
}

bool EditPageHelper::getBoundVoiceMemoNames(QStringList& names) {
    ORVI_LOG(1, kEditPageTag, "getBoundVoiceMemoNames()");
    if (!m_body->note) return false;
    std::vector<std::string> memos;
    const int n = readMemos(*m_body->note, memos);
    if (n < 1) return false;
    names.clear();
    for (int i = 0; i < n; ++i) names.append(stdStringToCString(memos[i]));
    return true;
}

bool EditPageHelper::getBoundVoiceMemoFiles(QStringList& files) {
    ORVI_LOG(1, kEditPageTag, "getBoundVoiceMemoFiles()");
    if (!m_body->note) return false;
    std::vector<std::string> memos;
    const int n = readMemos(*m_body->note, memos);
    if (memos.empty() || n < 1) return false;
    files.clear();
    // Each memo adds one entry, so files keeps the order of getBoundVoiceMemoNames and the two
    // lists pair by index.
    for (int i = 0; i < n; ++i)
        files.append(stdStringToCString(m_body->note->GetAttachedFile(memos[i])));
    return true;
}

}  // namespace ControlCore
