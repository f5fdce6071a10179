#pragma once

namespace Orvi {

class NoteDoc;

// The process-wide registry of notes, under the same rules as the layer registry. Notes are not
// shared between holders today; the first note sets the delete callback and the rest stands
// ready.
class NoteInstanceManager {
public:
    using DeleteCallback = void (*)(NoteDoc* note);

    static void SetCallback(DeleteCallback callback);
    // The callback set last (null before the first).
    static DeleteCallback GetCallback();
    static void Bind(NoteDoc* note);
    // One holder less, deleting at zero; a note without a count fails with E_DATA_NOT_FOUND.
    static bool Release(NoteDoc* note);
    static bool IsExist(NoteDoc* note);
    static void Clear();
    static void Lock();
    static void Unlock();

    NoteInstanceManager() = delete;
};

}  // namespace Orvi
