#pragma once

// What the object fuzz targets share: the failure report, the reader of the input, the framed
// object records and one open note of one page on an offscreen view.

#include <stdlib.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "AppPaths/AppPaths.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "NewNoteFile/NewNoteFile.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace object_fuzz {

// The fuzz target's name in its failure reports; each target defines it.
extern const char* const kFuzzName;

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", kFuzzName, what);
    std::abort();
}

inline std::unique_ptr<Orvi::String> Text(const std::string& utf8) {
    auto text = std::make_unique<Orvi::String>();
    if (!text->Construct(utf8.c_str())) Fail("string");
    return text;
}

// Reads the input front to back; past the end everything reads as 0.
class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{u8()} << (8 * i);
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Up to max bytes (fewer when the input ends).
    std::string bytes(size_t max) {
        const size_t n = std::min(max, m_size - m_pos);
        std::string out(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return out;
    }
    size_t left() const { return m_size - m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// An object from a record framed as a page file frames it: a kind byte (bit 3 a stroke, bit 4 a
// text box, bit 5 an image, else a container), a format version byte, a u32 size and the record
// of that size (cut to what the input holds) for the kind's ApplyBinary.
inline std::unique_ptr<Orvi::ObjectBase> MakeFramedObject(Cursor& in) {
    const uint8_t kind = in.u8();
    const unsigned version = in.u8() % 26;
    const uint32_t size = std::min<uint32_t>(in.u32(), static_cast<uint32_t>(in.left()));
    const std::string record = in.bytes(size);
    std::unique_ptr<Orvi::ObjectBase> object;
    if (kind & 0x08) {
        auto stroke = std::make_unique<Orvi::ObjectStroke>();
        if (!stroke->Construct()) Fail("stroke");
        object = std::move(stroke);
    } else if (kind & 0x10) {
        auto box = std::make_unique<Orvi::ObjectTextBox>();
        if (!box->Construct()) Fail("text box");
        object = std::move(box);
    } else {
        object.reset(Orvi::ObjectFactory((kind & 0x20) ? Orvi::ObjectBase::TYPE_IMAGE
                                                       : Orvi::ObjectBase::TYPE_CONTAINER));
        if (!object) Fail("factory");
    }
    object->ApplyBinary(reinterpret_cast<const uint8_t*>(record.data()), version,
                        static_cast<int>(record.size()), 1.0f, 0, 800, 600);
    return object;
}

// One open note of one page on an offscreen view, in a scratch folder named from `scratch`
// (removed at exit), with its object manager.
struct OpenNote {
    explicit OpenNote(const char* scratch) {
        namespace fs = std::filesystem;
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static std::string name = kFuzzName;
        static char* argv[] = {name.data(), nullptr};
        app = new QApplication(argc, argv);
        std::string pattern =
            (fs::temp_directory_path() / (std::string(scratch) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) Fail("scratch folder");
        root = pattern;
        static std::string removed;
        removed = root;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(removed, ignored);
        });
        ProgramPaths paths = ProgramPaths::defaults(root + "/Data");
        paths.cacheFolder = root + "/cache";
        paths.thumbnailCache = root + "/cache/Thumbnail_Cache";
        paths.assetFolder = root + "/share";
        context.setPaths(paths);
        context.setDatabasePath(root + "/Kavel.db");
        LibraryContext::install(&context);
        fs::create_directories(paths.cacheFolder + "/OrviSDK30");
        fs::create_directories(paths.dataRoot);
        if (!Orvi::System::SetSDKCacheDirectoryPath((paths.cacheFolder + "/OrviSDK30").c_str()))
            Fail("sdk cache");
        Orvi::System::SetScreenSize(1080, 1920);
        setDefaultPageWidths(1080, 1920);
        const std::string file = paths.dataRoot + "/paste.kvx";
        if (!createNoteFile(file, "", root + "/share/")) Fail("note file");
        {
            Orvi::NoteDoc doc;
            if (!doc.Construct(Text(paths.cacheFolder + "/OrviSDK30").get(), Text(file).get(),
                               nullptr, 1080, Orvi::NoteDoc::MODE_WRITABLE, false))
                Fail("note");
            if (doc.GetPageCount() < 1 && !doc.AppendPage()) Fail("page");
            if (!doc.Save(Text(file).get()) || !doc.Close(true)) Fail("save");
        }
        parent = new QWidget;
        parent->resize(400, 300);
        ControlCore::NoteOpenInfo info;
        info.parent = parent;
        info.canvasRect = Orvi::RectF{0, 0, 400, 300};
        info.folder = QString::fromStdString(paths.dataRoot + "/");
        info.fileName = QStringLiteral("paste.kvx");
        if (!note.construct(&info)) Fail("open note");
        if (!manager.construct(0, &note)) Fail("manager");
    }

    QApplication* app = nullptr;
    QWidget* parent = nullptr;
    std::string root;
    LibraryContext context;
    ControlCore::NoteHelper note;
    ControlCore::ObjectManager manager;
};

}  // namespace object_fuzz
