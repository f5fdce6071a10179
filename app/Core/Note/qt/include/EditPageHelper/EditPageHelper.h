#pragma once

// The main frame's reader of a note's voice memos, for copying them into another note: their
// names and attached files, from an open note or from a note document bound to it. The lists
// follow the note's arrays "VoiceMemo" and "VoiceMemo_DisplayName", as long as the shorter of
// the two.

#include <QStringList>
#include <memory>

namespace ControlCore {

class CNoteDocHelper;
class NoteHelper;

class EditPageHelper {
public:
    EditPageHelper();
    virtual ~EditPageHelper();
    EditPageHelper(const EditPageHelper&) = delete;
    EditPageHelper& operator=(const EditPageHelper&) = delete;

    bool isConstructed() const;
    // The document to read (not owned; it must outlive its binding); null unbinds.
    void setNoteDocHelper(CNoteDocHelper* note);
    // The memo names of an open note; false, with names untouched, for a null or closed note.
    bool getVoiceMemoNames(NoteHelper* note, QStringList& names);
    // The memo names of the bound note; false, untouched, when none is bound or it lists none.
    bool getBoundVoiceMemoNames(QStringList& names);
    // The attached-file paths of the bound note's memos; false as getBoundVoiceMemoNames.
    bool getBoundVoiceMemoFiles(QStringList& files);

private:
    struct Body;
    std::unique_ptr<Body> m_body;
};

}  // namespace ControlCore
