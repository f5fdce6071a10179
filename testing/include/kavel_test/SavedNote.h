#pragma once

// A note file as saved, read back with the document library: its objects page by page, so that a
// test judges what was stored rather than what the program says it stored.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/TempDir.h"
#include "kavel_test/Text.h"
#include "orvi/Error.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/PageDoc.h"

namespace kavel_test {

// Opens the note read-only and calls visit with every object of every page, in page and object
// order. False (and a test failure) when the note cannot be read.
inline bool VisitSavedObjects(const std::string& file,
                              const std::function<void(int page, Orvi::ObjectBase&)>& visit) {
    ScratchCacheFolder cache;
    TempDir app;
    auto appPath = Str(app.path());
    auto path = Str(file);
    Orvi::NoteDoc note;
    if (!note.Construct(appPath.get(), path.get(), nullptr, 1080, Orvi::NoteDoc::MODE_READ_ONLY,
                        false)) {
        ADD_FAILURE() << "the note " << file << " cannot be read: error "
                      << Orvi::Error::GetError();
        return false;
    }
    for (int p = 0; p < note.GetPageCount(); ++p) {
        Orvi::PageDoc* page = note.GetPage(p);
        if (!page) continue;
        if (!page->IsObjectLoaded()) page->LoadObject();
        for (int i = 0; i < page->GetObjectCount(true); ++i)
            if (Orvi::ObjectBase* object = page->GetObject(i)) visit(p, *object);
    }
    return true;
}

}  // namespace kavel_test
