// Text pasted onto a page of an open note through the object manager. The input's bytes are the
// text as UTF-16 units (little-endian pairs; an odd last byte is one unit of its own): lone
// surrogates, NULs, line breaks only, up to 100,000 units. Every text box the paste makes keeps
// its span records inside its text and its paragraph records inside its lines.

#include <stdlib.h>

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppPaths/AppPaths.h"
#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "NewNoteFile/NewNoteFile.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectManager/ObjectManager.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxUnits = 100000;
constexpr int kTextBoxFilter = 2;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "TextPaste_fuzz: %s\n", what);
    std::abort();
}

std::unique_ptr<Orvi::String> Text(const std::string& utf8) {
    auto text = std::make_unique<Orvi::String>();
    if (!text->Construct(utf8.c_str())) Fail("string");
    return text;
}

// One open note of one page on an offscreen view, made on the first input.
struct OpenNote {
    OpenNote() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "TextPaste_fuzz";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        std::string pattern = (fs::temp_directory_path() / "kavel-paste-XXXXXX").string();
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

int LinesOf(const Orvi::String* text, int length) {
    int lines = 1;
    const auto* units = text ? reinterpret_cast<const char16_t*>(text->GetPointer()) : nullptr;
    for (int i = 0; units && i < length; ++i)
        if (units[i] == u'\n' || units[i] == u'\r') ++lines;
    return lines;
}

void CheckBox(const Orvi::ObjectTextBox* box) {
    const Orvi::String* text = box->GetText();
    const int length = text ? text->GetLength() : 0;
    if (length < 0 || length > Orvi::ObjectTextBox::MAX_TEXT_LENGTH) Fail("text length");
    const int lines = LinesOf(text, length);
    const Orvi::List* spans = box->GetSpans();
    for (int i = 0; spans && i < spans->GetCount(); ++i) {
        const auto* span = static_cast<const Orvi::ObjectTextBox::TextSpanInfo*>(spans->Get(i));
        if (!span || span->start > span->end || span->end > length) Fail("span outside the text");
    }
    const Orvi::List* paragraphs = box->GetParagraphs();
    for (int i = 0; paragraphs && i < paragraphs->GetCount(); ++i) {
        const auto* paragraph =
            static_cast<const Orvi::ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(i));
        if (!paragraph || paragraph->start > paragraph->end || paragraph->end > lines)
            Fail("paragraph outside the lines");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static OpenNote* open = new OpenNote;
    std::vector<unsigned short> units;
    for (size_t i = 0; i < size && units.size() < kMaxUnits; i += 2) {
        const unsigned low = data[i], high = i + 1 < size ? data[i + 1] : 0;
        units.push_back(static_cast<unsigned short>(low | (high << 8)));
    }
    Orvi::String text;
    if (!text.Construct(units.empty() ? static_cast<int>(0) : static_cast<int>(units.size())))
        Fail("text");
    for (unsigned short unit : units)
        if (!text.Append(unit)) Fail("append");
    const Orvi::Rect client{0, 0, 400, 300};
    open->manager.insertTextString(&text, client);
    Orvi::PageDoc* page = open->note.getCurrentPageDoc();
    if (!page) Fail("no page");
    std::vector<Orvi::ObjectBase*> boxes;
    const Orvi::ObjectList* list = page->GetObjectList(kTextBoxFilter);
    for (int i = 0; list && i < list->GetCount(); ++i) boxes.push_back(list->Get(i));
    if (boxes.size() > 1) Fail("more than one box");
    for (Orvi::ObjectBase* box : boxes) {
        CheckBox(static_cast<const Orvi::ObjectTextBox*>(box));
        open->manager.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        page->RemoveObject(box);
    }
    return 0;
}
