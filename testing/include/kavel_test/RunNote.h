#pragma once

// A scratch note kept for a whole run, for fuzz targets and benchmarks (no test framework; tests
// use ScratchNote, which goes with its scope).

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "orvi/NoteDoc.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace kavel_test {

// The first page (w x h) of a new note in "<folder>/app": the folder is made from the mkdtemp
// pattern (ending in "XXXXXX") and is the process's SDK cache folder from then on. The note stays
// open to the end of the process and its folder is left behind. Null when a step fails.
inline Orvi::PageDoc* RunScratchPage(const char* pattern, int w, int h) {
    std::string dir = pattern;
    if (!mkdtemp(dir.data())) return nullptr;
    Orvi::System::SetSDKCacheDirectoryPath(dir.c_str());
    const std::string app = dir + "/app";
    if (mkdir(app.c_str(), 0700) != 0) return nullptr;
    Orvi::String path;
    if (!path.Construct(app.c_str())) return nullptr;
    auto* note = new Orvi::NoteDoc;  // kept for the run
    if (!note->Construct(&path, w, h)) return nullptr;
    return note->AppendPage(w, h);
}

}  // namespace kavel_test
