// A note's page index and page grid built from the input: the note's "PAGE_INDEX_PAGEID" array,
// its pages' tab titles and colours and the grid text come from the bytes; then tabs are loaded,
// set, removed and drawn, and objects snapped to the grid. After every step the three lists stay
// parallel, each listed page is in the note once with a complete tab, and the grid size is 0 or
// one that makes a grid.
//
// Input: the first byte gives the page count (1 to 6); then records, each an operation byte and
// a text up to the next newline:
//   'i' a stored id: the page id of page (text's first byte % pages), or the text itself when
//       that byte is 0x80 or more;
//   't' / 'c' a title / colour for page (first byte % pages): the text after it;
//   'g' the grid text;
//   's' set a tab: page (first byte), title (the rest), colour "colorNN" of the second byte;
//   'r' remove page (first byte)'s tab, with its id when the second byte is odd;
//   'm' / 'z' move / resize an image to the four floats of the text (16 bytes).

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GuideLineHelper/GuideLineHelper.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "PageIndexManager/PageIndexManager.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;
using ControlCore::CNoteDocHelper;
using ControlCore::CPageDocHelper;
using ControlCore::GuideLineHelper;
using ControlCore::PageIndexManager;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "PageIndex_fuzz: %s\n", what);
    std::abort();
}

struct Scratch {
    std::string folder;
    std::string app;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
        folder = pattern;
        app = folder + "/app";
        fs::create_directories(app);
        Orvi::System::SetSDKCacheDirectoryPath((folder + "/OrviSDK30").c_str());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

void CheckLists(CNoteDocHelper& note, const PageIndexManager& index) {
    std::vector<std::string> ids, titles, colours;
    index.getPageIndexIds(ids);
    index.getPageIndexTitles(titles);
    index.getPageIndexColors(colours);
    if (ids.size() != titles.size() || ids.size() != colours.size()) Fail("lists not parallel");
    if (static_cast<int>(ids.size()) != index.getPageIndexCount()) Fail("count");
    int previous = -1;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int page = note.GetPageIndexById(ids[i]);
        if (page < 0) Fail("a listed id without its page");
        if (page <= previous) Fail("ids out of page order or listed twice");
        previous = page;
        if (titles[i].empty() || !PageIndexManager::isColourName(colours[i]))
            Fail("a listed page without a complete tab");
    }
}

void CheckGrid(const GuideLineHelper& grid) {
    const float size = grid.getCoordinateSize();
    if (size != 0 && !(size >= 1 && size <= 10000)) Fail("grid size outside its range");
}

float FloatAt(const std::string& text, size_t i) {
    float f = 0;
    if (text.size() >= (i + 1) * 4) std::memcpy(&f, text.data() + i * 4, 4);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Scratch scratch;
    if (size == 0) return 0;
    const int pages = data[0] % 6 + 1;
    CNoteDocHelper note;
    if (!note.construct(scratch.app, 800, 1200)) Fail("new note");
    for (int i = 0; i < pages; ++i)
        if (!note.AppendPage()) Fail("append page");

    struct Record {
        char op;
        std::string text;
    };
    std::vector<Record> records;
    size_t at = 1;
    while (at < size) {
        const char op = static_cast<char>(data[at++]);
        const size_t start = at;
        while (at < size && data[at] != '\n') ++at;
        records.push_back(
            {op, std::string(reinterpret_cast<const char*>(data) + start, at - start)});
        if (at < size) ++at;
    }
    auto pageOf = [&](const std::string& text) {
        return text.empty() ? 0 : static_cast<unsigned char>(text[0]) % pages;
    };

    std::vector<std::string> stored;
    for (const Record& r : records) {
        CPageDocHelper page(note.GetPage(pageOf(r.text)));
        const std::string rest = r.text.empty() ? std::string() : r.text.substr(1);
        switch (r.op) {
            case 'i':
                if (!r.text.empty() && static_cast<unsigned char>(r.text[0]) < 0x80)
                    stored.push_back(note.GetPageIdByIndex(pageOf(r.text)));
                else
                    stored.push_back(rest);
                break;
            case 't':
                page.SetExtraDataString("PAGE_INDEX_TITLE", rest);
                break;
            case 'c':
                page.SetExtraDataString("PAGE_INDEX_COLOR", rest);
                break;
            case 'g':
                note.SetExtraDataString("GUIDE_LINE_COORDINATE_SIZE", rest);
                break;
            default:
                break;
        }
    }
    note.SetExtraDataStringArray("PAGE_INDEX_PAGEID", &stored);

    PageIndexManager index;
    if (!index.construct(&note)) Fail("construct");
    CheckLists(note, index);
    GuideLineHelper grid(&note);
    CheckGrid(grid);
    Orvi::ObjectBase* image = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE);
    if (!image || !note.GetPage(0)->AppendObject(image)) Fail("image");

    for (const Record& r : records) {
        const int page = pageOf(r.text);
        switch (r.op) {
            case 's': {
                const int colour =
                    r.text.size() > 1 ? static_cast<unsigned char>(r.text[1]) % 14 : 0;
                char name[16];
                std::snprintf(name, sizeof name, "color%02d", colour);
                index.setPageIndex(page - (r.text.size() > 2 && r.text[2] == '-' ? pages : 0),
                                   r.text.size() > 3 ? r.text.substr(3) : std::string(), name,
                                   r.text.size() > 2 && (r.text[2] & 1));
                index.loadPageIndexInfo();
                break;
            }
            case 'r':
                index.removePageIndex(note.GetPage(page), r.text.size() > 1 && (r.text[1] & 1));
                index.loadPageIndexInfo();
                break;
            case 'm':
            case 'z': {
                Orvi::RectF rect{FloatAt(r.text, 0), FloatAt(r.text, 1), FloatAt(r.text, 2),
                                 FloatAt(r.text, 3)};
                grid.setOriginalRect(image->GetRect());
                image->SetRect(rect, false);
                if (r.op == 'm') {
                    grid.relocate(note.GetPage(0)->GetObjectList());
                } else {
                    grid.resize(image);
                }
                grid.getRelocatedX(rect.left);
                grid.getRelocatedY(rect.top);
                break;
            }
            case 'd': {
                const int position = r.text.empty() ? -1 : static_cast<signed char>(r.text[0]);
                index.setPageIndexDraw(position, {FloatAt(r.text, 0) > 0 ? 0 : -5, 0, 40, 40});
                index.getIndexArea(10, 10);
                index.findPageIndexItem(40, 40);
                break;
            }
            case 'g':
                grid.setCoordinateSize(FloatAt(r.text, 0));
                CheckGrid(grid);
                break;
            default:
                break;
        }
        CheckLists(note, index);
        index.getPageIndexTitles(static_cast<int>(r.text.size()) - 2);
        index.getPageIndexTitle(page - 1);
    }
    CheckGrid(GuideLineHelper(&note));
    index.destruct();
    note.Close(true);
    return 0;
}
