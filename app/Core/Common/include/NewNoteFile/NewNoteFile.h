#pragma once

// New note files, made by the new-note commands: an empty note of the default page size, or one
// whose first page comes from a template note, stamped with the program's application name (or
// the quick-memo name) and entered in the library. Paths are UTF-8.

#include <string>

// Writes a new note at notePath. templatePath, when not empty, is the full path of a template
// note (a path with "Template/template_landscape" makes a landscape note, the default page size
// turned); baseFolder is the program folder the template path lies in, cut off its front to make
// the template address stored in the note. The note is written beside notePath and renamed to it
// without replacing: an existing file there makes it fail and stay as it is. Only a note that
// was written gets its library row. False, with the thread's last error, when nothing was
// written.
bool createNoteFile(const std::string& notePath, const std::string& templatePath,
                    const std::string& baseFolder);
// The same for a new quick memo ("Quick Note").
bool createScribletNoteFile(const std::string& notePath, const std::string& templatePath,
                            const std::string& baseFolder);
