#pragma once

// Packages built as models for the converter tests, built into notes, saved, and read back
// through the document library.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZbkConvert/ZBKConvert.h"
#include "ZbkFixture.h"
#include "ZbkNoteBuilder/ZbkNoteBuilder.h"
#include "kavel_test/PngBytes.h"
#include "kavel_test/ScratchCacheFolder.h"
#include "kavel_test/Text.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"

namespace ZbkTest {

using kavel_test::Str;
using kavel_test::Utf8;

// A shape definition the VML engine draws (a square over its whole box).
inline const char* kSquareShape =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,0,21600,21600,0,21600xe\"></v:shape>";

inline std::string ProgramEngineLibrary() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "lib" / "libOrviengine.so").string();
}

// The engine library the converter opens by name, kept mapped for the test program's life. The
// program links that library, so the converter's close only lets go of a reference; this test
// program links the engine's static twin, where the close would unload a second copy together
// with the text layout caches it keeps for the process.
inline void PinEngineLibrary() {
    static void* const pinned = dlopen(ProgramEngineLibrary().c_str(), RTLD_NOW | RTLD_NODELETE);
    (void)pinned;
}

inline ZbkConvert::ZbkRun TextRun(const std::string& text, int style = 0) {
    ZbkConvert::ZbkRun r;
    r.text = text;
    r.textLength = static_cast<int>(text.size());
    r.rStyle = style;
    return r;
}
inline ZbkConvert::ZbkRun ParagraphEnd(int style = 0) {
    ZbkConvert::ZbkRun r;
    r.text = "\n";
    r.textLength = -1;
    r.rStyle = style;
    return r;
}
inline ZbkConvert::ZbkLine Line(ZbkConvert::ZbkArray<ZbkConvert::ZbkRun> runs) {
    ZbkConvert::ZbkLine l;
    l.runs = std::move(runs);
    return l;
}

// A page of 11906 x 16838 twips (a portrait note of 794 x 1411 with offsetY 144).
inline ZbkConvert::ZbkPage A4Page() {
    ZbkConvert::ZbkPage p;
    p.width = 11906;
    p.height = 16838;
    p.marginTop = 1440;
    p.marginBottom = 1440;
    p.marginLeft = 1440;
    p.marginRight = 1440;
    return p;
}

inline std::string DeflatedDib(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                               size_t cut = 0) {
    std::string raw(40, '\0');
    for (int i = 0; i < 4; ++i) {
        raw[4 + i] = static_cast<char>((static_cast<uint32_t>(width) >> (8 * i)) & 0xFF);
        raw[8 + i] = static_cast<char>((static_cast<uint32_t>(height) >> (8 * i)) & 0xFF);
    }
    raw.append(pixels.begin(), pixels.end());
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    out.resize(size);
    if (cut) out.resize(out.size() - cut);
    return out;
}

// A w x h opaque red PNG, made with zlib.
inline std::string Png(uint32_t w, uint32_t h) {
    return kavel_test::PngBytes(w, h, 0xFF, 0x00, 0x00);
}

// One package model with its extraction folder, its media files and the shape resources of a
// scratch program folder.
class ZbkBuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinEngineLibrary();
        package.partFolder = dir.path() + "kavel/";
        fs::create_directories(package.partFolder);
        package.styles.runStyles.resize(1);
        package.fonts.names = {"DejaVu Sans"};
        for (int i = 0; i < ZbkConvert::kZbkShapeCount; ++i)
            WriteFile(program.path() + "Asset/res/shape/" + ZbkConvert::zbkShapeResourceName(i),
                      kSquareShape);
    }

    // A file below the part folder with a relation to it; returns its relation id.
    std::string Media(const std::string& name, const std::string& bytes = "x") {
        WriteFile(package.partFolder + name, bytes);
        return Relation(name);
    }
    std::string Relation(const std::string& target) {
        package.documentRelations.targets.push_back(target);
        return "rId" + std::to_string(package.documentRelations.targets.size());
    }
    std::string PngMedia(const std::string& name) { return Media(name, Png(2, 2)); }

    void PrepareBuilder(ZbkConvert::ZbkNoteBuilder& b) {
        b.noteWidth = 1080;
        b.noteHeight = 1920;
        b.shapeFolder = program.path() + "Asset/res/shape/";
        b.engineLibraryPath = engineLibrary;
    }

    // Builds the package into a note, saves it and opens the saved note read-only.
    bool Build() {
        builder = std::make_unique<ZbkConvert::ZbkNoteBuilder>();
        PrepareBuilder(*builder);
        const bool built = ZbkConvert::buildNoteDocFromZbk(package, *builder, cache.path());
        if (!built) {
            if (builder->noteDoc) builder->noteDoc->Close(true);
            return false;
        }
        notePath = notes.path() + "note.kvx";
        EXPECT_TRUE(builder->noteDoc->Save(Str(notePath).get()));
        builder->noteDoc->Close(true);
        builder->noteDoc.reset();
        note = std::make_unique<Orvi::NoteDoc>();
        EXPECT_TRUE(note->Construct(Str(cache.path()).get(), Str(notePath).get(), nullptr,
                                    builder->noteWidth, Orvi::NoteDoc::MODE_READ_ONLY, false));
        return true;
    }

    Orvi::PageDoc* Page(int i) { return note ? note->GetPage(i) : nullptr; }
    // The objects of a saved page, in order.
    std::vector<Orvi::ObjectBase*> Objects(int page) {
        std::vector<Orvi::ObjectBase*> out;
        Orvi::PageDoc* p = Page(page);
        if (!p) return out;
        for (int i = 0; i < p->GetObjectCount(true); ++i) out.push_back(p->GetObject(i));
        return out;
    }
    std::vector<Orvi::ObjectBase*> OfType(int page, Orvi::ObjectBase::Type type) {
        std::vector<Orvi::ObjectBase*> out;
        for (Orvi::ObjectBase* o : Objects(page))
            if (o->GetType() == type) out.push_back(o);
        return out;
    }
    Orvi::ObjectTextBox* MainBox(int page) {
        for (Orvi::ObjectBase* o : OfType(page, Orvi::ObjectBase::TYPE_TEXT_BOX))
            if (o->GetExtraDataInt(Str("MainTextbox").get()) == 1)
                return static_cast<Orvi::ObjectTextBox*>(o);
        return nullptr;
    }

    void TearDown() override {
        if (note) note->Close(true);
        note.reset();
    }

    kavel_test::ScratchCacheFolder cache;
    ScratchDir dir, program, notes;
    std::string engineLibrary = ProgramEngineLibrary();
    ZbkConvert::ZbkPackage package;
    std::unique_ptr<ZbkConvert::ZbkNoteBuilder> builder;
    std::string notePath;
    std::unique_ptr<Orvi::NoteDoc> note;
};

inline int ExtraInt(const Orvi::ObjectBase* o, const char* key) {
    return o->GetExtraDataInt(Str(key).get());
}
inline std::string ExtraString(const Orvi::ObjectBase* o, const char* key) {
    return Utf8(o->GetExtraDataString(Str(key).get()));
}
inline int OorInt(const Orvi::ObjectBase* o, const char* key) {
    return o->GetOorDataInt(Str(key).get());
}
inline std::string OorString(const Orvi::ObjectBase* o, const char* key) {
    return Utf8(o->GetOorDataString(Str(key).get()));
}
inline bool HasPicture(const Orvi::ObjectImage* image) {
    const Orvi::Bitmap* bitmap = image->GetImage();
    if (!bitmap) return false;
    image->ReleaseImage();
    return true;
}

using SpanList = std::vector<Orvi::ObjectTextBox::TextSpanInfo>;
inline SpanList Spans(const Orvi::ObjectTextBox* box) {
    SpanList out;
    const Orvi::List* list = box->GetSpans();
    for (int i = 0; list && i < list->GetCount(); ++i)
        out.push_back(*static_cast<const Orvi::ObjectTextBox::TextSpanInfo*>(list->Get(i)));
    return out;
}

}  // namespace ZbkTest
