#pragma once

// The registry of open notes: one map for the whole process from a note's full path (folder
// followed by file name, compared exactly, with case) to the NoteHelper it owns, from openNote
// until closeNote. Every Note object works on the same map. UI thread only.

#include <QString>

namespace ControlCore {

class NoteHelper;
struct NoteOpenInfo;

class Note {
public:
    Note();
    virtual ~Note();

    // Opens the record's note and registers it under folder + file name. A key that is already
    // registered gives its handle and opens nothing. Null, with nothing registered, when the
    // note does not open.
    NoteHelper* openNote(const NoteOpenInfo* info);
    // Closes and deletes the note of the key; a key without an entry does nothing.
    void closeNote(const QString& key);
    // Moves the entry of oldKey to newKey. False, with both entries as they were, when newKey is
    // registered already (and is not oldKey); false when oldKey has no entry.
    bool renameNote(const QString& newKey, const QString& oldKey);

    // The handle registered under the key; null without one.
    static NoteHelper* findNote(const QString& key);
    static int openNoteCount();
};

}  // namespace ControlCore
