// Files attached to a note: copies in the cache folder's "attach" folder, listed by key in the
// note's attachment table, which the next save writes.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>
#include <string>

#include "NoteDoc/NoteCacheFiles.h"
#include "NoteDoc/NoteDocImpl.h"
#include "NoteDoc/NoteDocParts.h"
#include "NoteDoc/NoteHeader.h"
#include "_Common/Common.h"
#include "_Common/DocLog.h"
#include "_Common/LogText.h"
#include "orvi/Error.h"
#include "orvi/Handle.h"
#include "orvi/Mutex.h"
#include "orvi/String.h"

namespace Orvi {

using Doc::kFail;
using Doc::LogPath;

namespace {

// Most entries the table's 16-bit count holds.
constexpr size_t kMaxAttachments = 0xFFFF;

// The next name for a file whose name is taken: "(n)" before the extension, or at the end of a
// name without one.
std::u16string NumberedName(const std::u16string& name, int n) {
    std::u16string counter;
    counter.push_back(u'(');
    for (char digit : std::to_string(n)) counter.push_back(static_cast<char16_t>(digit));
    counter.push_back(u')');
    const size_t dot = name.rfind(u'.');
    std::u16string out;
    // The counter goes before the last dot: with 2, "a.jpg" becomes "a(2).jpg" and "a.tar.gz"
    // becomes "a.tar(2).gz". A dot that starts or ends the name marks no extension, so ".profile"
    // becomes ".profile(2)".
    if (dot == std::u16string::npos || dot == 0 || dot + 1 == name.size()) {
        out.append(name).append(counter);
    } else {
        out.append(name, 0, dot).append(counter).append(name, dot, std::u16string::npos);
    }
    return out;
}

// Looks in the table, not in the folder, and compares exactly, so "A.txt" and "a.txt" are
// different names.
bool NameTaken(const Doc::AttachTable& table, const std::u16string& name) {
    for (const auto& [key, fileName] : table)
        if (fileName == name) return true;
    return false;
}

// The path of the attached copy named name in the cache folder dir. Returns 0 or the code to
// report.
uint32_t AttachedPath(const std::string& dir, const std::u16string& name, std::string& path) {
    std::string utf8;
    if (const uint32_t code = ToUtf8(std::u16string_view(name.c_str()), utf8)) return code;
    path = dir + "/" + Doc::kAttachFolder + "/" + utf8;
    return 0;
}

}  // namespace

// Copies the file into the note's attach folder and records it under the key. The arguments, the
// name and the paths are settled before the first change on disk, so a refusal up to that point
// leaves both the folder and the table as they were.
bool NoteDoc::AttachFile(const String* key, const String* filePath) try {
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (body->isReadOnly)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "AttachFile - This note is read-only.");
    if (!key || key->GetLength() == 0 || !filePath || filePath->GetLength() == 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "AttachFile - ( (key == NULL) || (key->GetLength() == 0) || (filepath == "
                         "NULL) || (filepath->GetLength() == 0) )");
    std::string keyText, source;
    if (ToUtf8(key, keyText) != 0 || ToUtf8(filePath, source) != 0)
        return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    // The table stores the key with its NUL in a 16-bit counted field the reader limits.
    if (keyText.size() + 1 > Doc::kMaxNoteStringLength)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachFile - key too long");
    // A key that is already there does not make the table grow, so the limit of 65535 entries
    // holds for new keys only.
    const bool replacing = body->attachedFiles.count(keyText) != 0;
    if (!replacing && body->attachedFiles.size() >= kMaxAttachments)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachFile - too many attached files");
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    // A copy attached to this very note cannot be attached again.
    for (const auto& [k, fileName] : body->attachedFiles) {
        std::string copy;
        if (const uint32_t code = AttachedPath(dir, fileName, copy)) return ORVI_FAIL(kFail, code);
        if (source == copy) return ORVI_FAIL(kFail, E_INVALID_ARG);
    }
    if (::access(source.c_str(), F_OK) != 0) return ORVI_FAIL(kFail, E_INVALID_ARG);

    const std::u16string units = Doc::UnitsOf(filePath);
    // Slashes at the end are dropped before the last part is taken: "/docs/a.txt//" gives
    // "/docs/a.txt" and then "a.txt". A path of nothing but slashes leaves an empty name for
    // IsPlainFileName to judge.
    const size_t cut = units.find_last_not_of(u'/');
    const std::u16string trimmed =
        cut == std::u16string::npos ? std::u16string() : units.substr(0, cut + 1);
    const size_t slash = trimmed.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? trimmed : trimmed.substr(slash + 1);
    if (!Doc::IsPlainFileName(name))
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachFile - (nameOnly.GetLength() == 0)");
    const std::u16string original = name;
    // Each try numbers the original name, giving a.txt, a(2).txt, a(3).txt and not a(2)(3).txt.
    // The old file of a key being replaced still counts as taken, so the new copy gets another
    // name and cannot overwrite it.
    for (int n = 2; NameTaken(body->attachedFiles, name); ++n) {
        // Stops before ++n would overflow the int.
        if (n == INT_MAX) return ORVI_FAIL(kFail, E_UNKNOWN);
        name = NumberedName(original, n);
    }
    // Tested after the numbering, because the counter makes the name longer.
    if (name.size() > Doc::kMaxNoteStringLength)
        return ORVI_FAIL(kFail, E_INVALID_ARG, "AttachFile - file name too long");

    std::string destination;
    if (const uint32_t code = AttachedPath(dir, name, destination)) return ORVI_FAIL(kFail, code);
    // Made before the copy, so that a failure here leaves no file behind.
    auto path = std::make_unique<String>();
    if (!path->Construct(destination.c_str())) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);

    // DetachFile below takes the note mutex again on this same thread, so the mutex has to be one
    // that its owner can lock twice.
    MutexLock lock(GetNoteMutex());
    // The new copy is in place before an old attachment of the key goes.
    if (!Doc::OrviCopyFile1(destination.c_str(), source.c_str())) return false;
    // When the old file cannot be removed, its entry stays and the new copy is deleted, which
    // leaves the key with its former attachment. The keeper preserves DetachFile's error code
    // across the unlink.
    if (replacing && !DetachFile(key)) {
        LastErrorKeeper keep;
        ::unlink(destination.c_str());
        return false;
    }
    body->attachedFiles[keyText] = name;
    // Both maps change together: GetAttachedFile trusts a path it finds here and would otherwise
    // return the old one.
    body->attachedPaths[keyText] = std::move(path);
    body->isChanged = true;
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// Removes the file first and the entry after it, so a failed unlink leaves the attachment listed
// and the call can be repeated.
bool NoteDoc::DetachFile(const String* key) try {
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL(kFail, E_INVALID_STATE);
    body->CheckThread(__LINE__);
    if (body->isReadOnly)
        return ORVI_FAIL(kFail, E_INVALID_STATE, "DetachFile - This note is read-only.");
    if (!key || key->GetLength() == 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "DetachFile - ( (key == NULL) || (key->GetLength() == 0) )");
    std::string keyText;
    if (ToUtf8(key, keyText) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    auto it = body->attachedFiles.find(keyText);
    if (it == body->attachedFiles.end()) return ORVI_FAIL(kFail, E_INVALID_ARG);
    std::string dir;
    if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL(kFail, E_INVALID_STATE);
    MutexLock lock(GetNoteMutex());
    std::string path;
    if (const uint32_t code = AttachedPath(dir, it->second, path)) return ORVI_FAIL(kFail, code);
    // A copy that is already gone is no error; its entry is still removed.
    if (::access(path.c_str(), F_OK) == 0 && ::unlink(path.c_str()) != 0)
        return ORVI_FAIL(kFail, E_FILE_CAN_NOT_OPEN,
                         "DetachFile - Fail to unlink file(%s). errno = [%d]",
                         LogPath(path.c_str()), errno);
    body->attachedFiles.erase(it);
    // This frees the String that GetAttachedFile handed out for the key, so a pointer kept from
    // there must not be used afterwards.
    body->attachedPaths.erase(keyText);
    body->isChanged = true;
    return true;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

int NoteDoc::GetAttachedFileCount() const {
    ORVI_BODY_OR(0, kFail);
    return static_cast<int>(m_impl->attachedFiles.size());
}

// A key that is not attached gives false without setting an error here, unlike a missing note or
// an empty key, which also give false.
bool NoteDoc::HasAttachedFile(const String* key) const try {
    ORVI_BODY_OR(false, kFail);
    if (!key || key->GetLength() == 0)
        return ORVI_FAIL(kFail, E_INVALID_ARG,
                         "HasAttachedFile - ( (key == NULL) || (key->GetLength() == 0) )");
    std::string keyText;
    if (ToUtf8(key, keyText) != 0) return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
    return m_impl->attachedFiles.count(keyText) != 0;
} catch (const std::bad_alloc&) {
    return ORVI_FAIL(kFail, E_OUT_OF_MEMORY);
}

// The returned String belongs to the note and lasts until the key is detached or replaced. A key
// that is not attached is an error here, not a plain null.
const String* NoteDoc::GetAttachedFile(const String* key) try {
    NoteDocImpl* body = m_impl.get();
    if (!body) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
    if (!key || key->GetLength() == 0) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    std::string keyText;
    if (ToUtf8(key, keyText) != 0) return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
    auto it = body->attachedFiles.find(keyText);
    if (it == body->attachedFiles.end()) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_ARG);
    // Entries read from the note file get their path on first use.
    std::unique_ptr<String>& path = body->attachedPaths[keyText];
    // The lookup above inserts a null slot for a key without a path. If a step below fails, the
    // slot stays null and the next call tries again.
    if (!path) {
        std::string dir;
        if (!body->GetInternalDirectory(&dir)) return ORVI_FAIL_AS(nullptr, kFail, E_INVALID_STATE);
        std::string attached;
        if (const uint32_t code = AttachedPath(dir, it->second, attached))
            return ORVI_FAIL_AS(nullptr, kFail, code);
        // Built aside and moved in only when complete, so a half-made String is not kept as the
        // key's path.
        auto made = std::make_unique<String>();
        if (!made->Construct(attached.c_str()))
            return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
        path = std::move(made);
    }
    return path.get();
} catch (const std::bad_alloc&) {
    return ORVI_FAIL_AS(nullptr, kFail, E_OUT_OF_MEMORY);
}

}  // namespace Orvi
