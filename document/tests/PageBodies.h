// Page bodies for the page file tests: a body attached to a note folder as the note attaches its
// pages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PageDoc/PageDocImpl.h"
#include "_AttachedHandle/AttachedHandle.h"
#include "_MediaFileManager/MediaFileManager.h"
#include "kavel_test/Text.h"

namespace page_test {

// A page body of the given id, 1080 x 1920, attached to the note folder and its media store, with
// its own string table and no layers.
inline std::unique_ptr<Orvi::PageDocImpl> NewPageBody(const std::string& noteFolder,
                                                      Orvi::MediaFileManager& store,
                                                      const char* id) {
    auto body = std::make_unique<Orvi::PageDocImpl>();
    EXPECT_TRUE(body->IsConstructed());
    body->attachedHandle = std::make_unique<Orvi::AttachedHandle>();
    Orvi::AttachedHandle& record = *body->attachedHandle;
    record.SetInternalDirectory(kavel_test::Str(noteFolder).get());
    record.mediaFileManager = &store;
    record.noteWidth = 1080;
    record.noteHeight = 1920;
    body->SetStringIDManager();
    record.stringIDManager = body->stringIDManager.get();
    EXPECT_TRUE(body->uuid->Set(id));
    body->width = 1080;
    body->height = 1920;
    return body;
}

}  // namespace page_test
