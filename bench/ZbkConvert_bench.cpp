// Converting a 100-page notebook package into a note (extraction, reading, building with the
// main boxes measured, saving), against building the same note with the same objects through
// the document library directly and saving it. Each page holds a page-level text of two runs, a
// text box, a picture and a drawing history of 20 strokes of 50 points. The ratio is what the
// converter adds to the note's own cost; the goal is at most 1.5.

#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <stdlib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZbkConvert/ZBKConvert.h"
#include "kavel_test/PngBytes.h"
#include "orvi/List.h"
#include "orvi/NoteDoc.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"
#include "orvi/System.h"

namespace {

namespace fs = std::filesystem;

// Both benchmarks build from these counts: 100 * 20 * 50 = 100000 stroke points a note. Changing
// one here keeps the two notes alike.
constexpr int kPages = 100, kStrokes = 20, kPoints = 50;

std::string Png(uint32_t w, uint32_t h) {
    return kavel_test::PngBytes(w, h, 0x20, 0x80, 0xc0);
}

// The scratch paths both benchmarks use. root ends in a slash because file names are appended to
// it directly; rootText is the same path in the type NoteDoc takes.
struct Fixture {
    std::string root, zbk, png;
    Orvi::String rootText;
};

// Writes one whole deflated entry and closes it, since a zip being written holds one open entry at
// a time. A failure aborts, so no benchmark runs on a partial package.
void AddEntry(zipFile zf, const std::string& name, const std::string& data) {
    zip_fileinfo fi{};
    if (zipOpenNewFileInZip(zf, name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK ||
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK ||
        zipCloseFileInZip(zf) != ZIP_OK)
        std::abort();
}

// Makes the folder, picture and package on the first call and returns the same fixture afterwards.
// It is never deleted, so references to it stay valid until the process ends.
const Fixture& Shared() {
    static Fixture* f = [] {
        auto* p = new Fixture;
        std::string dir = (fs::temp_directory_path() / "zbk-convert-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        p->root = dir + "/";
        p->rootText.Construct(p->root.c_str());
        Orvi::System::SetSDKCacheDirectoryPath(p->root.c_str());
        p->png = p->root + "picture.png";
        // The unnamed stream closes at the end of the statement, so the picture is complete on
        // disk before it is used.
        std::ofstream(p->png, std::ios::binary) << Png(64, 64);
        std::ostringstream doc, rels;
        doc << "<kv:document>";
        // The picture takes rId1, so page i's drawing history takes rId(i + 2): rId2 for page 0 up
        // to rId101 for page 99. The page and its relationship must use the same number.
        rels << "<Relationships><Relationship Id=\"rId1\" Target=\"media/picture.png\"/>";
        for (int i = 0; i < kPages; ++i) {
            doc << "<kv:page><kv:pgSz kv:w=\"11906\" kv:h=\"16838\"/><kv:pgMar kv:top=\"1440\" "
                   "kv:right=\"1440\" kv:bottom=\"1440\" kv:left=\"1440\"/><kv:DrawHistory "
                   "r:id=\"rId"
                << i + 2 << "\"/></kv:page>"
                << "<kv:l><kv:r kv:rStyle=\"0\"><kv:t>Notes of page " << i
                << "</kv:t></kv:r><kv:r kv:rStyle=\"1\"><kv:t> in bold</kv:t></kv:r></kv:l>"
                << "<kv:KavelObj kv:type=\"0\"><v:shape type=\"#_x0000_t202\" "
                   "style=\"position:absolute;left:10pt;margin-left:20pt;margin-top:30pt;"
                   "width:200pt;height:60pt\" stroked=\"f\" filled=\"f\"><kv:l><kv:r "
                   "kv:rStyle=\"0\"><kv:t>a box</kv:t></kv:r></kv:l></v:shape></kv:KavelObj>"
                << "<kv:KavelObj kv:type=\"1\"><v:shape type=\"#_x0000_t75\" "
                   "style=\"position:absolute;left:10pt;margin-left:20pt;margin-top:130pt;"
                   "width:90pt;height:60pt\"><v:imagedata r:id=\"rId1\"/></v:shape>"
                   "</kv:KavelObj>";
            rels << "<Relationship Id=\"rId" << i + 2 << "\" Target=\"history/h" << i << ".xml\"/>";
        }
        doc << "</kv:document>";
        rels << "</Relationships>";
        // One history text serves all the pages. Stroke s is a level line at y = 300 + 20 * s,
        // from x = 100 to 100 + 49 * 4 = 296.
        std::ostringstream history;
        for (int s = 0; s < kStrokes; ++s) {
            history << "<stroke type=\"0\" color=\"255\" alpha=\"255\" width=\"3\">";
            for (int k = 0; k < kPoints; ++k)
                history << "<event x=\"" << 100 + k * 4 << "\" y=\"" << 300 + s * 20
                        << "\" pressure=\"0.5\" event_time=\"" << k << "\"/>";
            history << "</stroke>";
        }
        p->zbk = p->root + "package.zbk";
        zipFile zf = zipOpen(p->zbk.c_str(), APPEND_STATUS_CREATE);
        // The relationship targets are relative to "kavel/": "history/h0.xml" there is the entry
        // "kavel/history/h0.xml" here.
        AddEntry(zf, "kavel/kavel.xml", doc.str());
        AddEntry(zf, "kavel/_rels/kavel.xml.rels", rels.str());
        AddEntry(zf, "kavel/font.xml", "<kv:font kv:name=\"DejaVu Sans\"></kv:font>");
        AddEntry(zf, "kavel/settings.xml", "<kv:settings></kv:settings>");
        // The order of the two styles matters: the runs name them by number, 0 for the plain one
        // and 1 for the bold one.
        AddEntry(zf, "kavel/styles.xml",
                 "<kv:styles><kv:rPr><kv:sz kv:val=\"24\"/></kv:rPr><kv:rPr><kv:b/>"
                 "<kv:sz kv:val=\"24\"/></kv:rPr></kv:styles>");
        AddEntry(zf, "kavel/media/picture.png", Png(64, 64));
        for (int i = 0; i < kPages; ++i)
            AddEntry(zf, "kavel/history/h" + std::to_string(i) + ".xml", history.str());
        // Closing writes the zip's central directory, without which the package cannot be opened
        // as a zip.
        if (zipClose(zf, nullptr) != ZIP_OK) std::abort();
        return p;
    }();
    return *f;
}

// Lends a std::string to calls that take an Orvi::String pointer. A temporary Text lives until the
// end of the full expression, so the pointer is good for that call only.
struct Text {
    explicit Text(const std::string& s) { t.Construct(s.c_str()); }
    operator const Orvi::String*() const { return &t; }
    Orvi::String t;
};

void BM_ConvertPackage(benchmark::State& state) {
    // The fixture is built before the loop, so packing the zip is not timed. Every round converts
    // the same package to the same target path.
    const Fixture& f = Shared();
    const std::string target = f.root + "converted.kvx";
    for (auto _ : state) {
        if (!ZbkConvert::zbkConvertCore(f.zbk, target, f.root + "cache", nullptr, nullptr, 1080,
                                        1920)
                 .saved)
            state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_ConvertPackage)->Unit(benchmark::kMillisecond);

using Span = Orvi::ObjectTextBox::TextSpanInfo;

// Makes a text box with one colour, one size and one font over its whole text; templ goes to
// CreateObject, true for the page-level text and false for the box.
Orvi::ObjectTextBox* Box(const std::string& text, Orvi::RectF rect, bool templ) {
    auto* box = static_cast<Orvi::ObjectTextBox*>(
        Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, templ));
    box->SetText(Text(text));
    Span spans[3];
    spans[0].type = Orvi::ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR;
    spans[0].value.color = 0xFF000000u;
    spans[1].type = Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE;
    spans[1].value.size = 15.87f;
    spans[2].type = Orvi::ObjectTextBox::SPAN_TYPE_FONT_NAME;
    Orvi::String font;
    font.Construct("DejaVu Sans");
    // The span points at the local font and the list at the local spans, so all of them must stay
    // alive until SetSpan has been called.
    spans[2].value.name = &font;
    Orvi::List list;
    list.Construct();
    for (Span& s : spans) {
        // Each span ends at the text's length, 23 for "Notes of page 0 in bold". The length is in
        // bytes, which equals characters for this ASCII text, and must fit in 16 bits.
        s.end = static_cast<uint16_t>(text.size());
        list.Add(&s);
    }
    box->SetSpan(&list);
    box->SetRect(rect, true);
    return box;
}

void BM_BuildNoteDirectly(benchmark::State& state) {
    const Fixture& f = Shared();
    const std::string target = f.root + "direct.kvx";
    for (auto _ : state) {
        Orvi::NoteDoc note;
        // The page has the proportions of the 1080 x 1920 passed to the converter: 794 * 1920 /
        // 1080 = 1411.6, cut to 1411.
        note.Construct(&f.rootText, Orvi::Orientation(0), 794, 1411);
        for (int i = 0; i < kPages; ++i) {
            Orvi::PageDoc* page = note.AppendPage();
            page->AppendObject(
                Box("Notes of page " + std::to_string(i) + " in bold", {96, 240, 698, 400}, true));
            // The package's box in pixels, at 4/3 pixel a point: left 10pt + 20pt = 30pt is 40,
            // and the width of 200pt is 266.7, so the right edge is 306. The top, 30pt or 40
            // pixels, is moved down by 144 to 184.
            page->AppendObject(Box("a box", {40, 184, 306, 264}, false));
            auto* image = static_cast<Orvi::ObjectImage*>(
                Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_IMAGE));
            // The same conversion: 130pt is 173.3, plus 144 gives 317; 90pt by 60pt is 120 by 80.
            image->SetRect({40, 317, 160, 397}, true);
            image->SetImage(Text(f.png));
            page->AppendObject(image);
            for (int s = 0; s < kStrokes; ++s) {
                auto* stroke = static_cast<Orvi::ObjectStroke*>(
                    Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_STROKE));
                stroke->SetPenName(Text("com.velmora.mobile.sdk.pen.pen.preload.InkPen"));
                // Alpha 255 and colour 255 of the package's strokes in one value: 0xFF on top,
                // 0xFF in the lowest byte.
                stroke->SetColor(0xFF0000FFu);
                stroke->SetPenSize(3);
                // The points of the package's history with the same shift of 144: y = 300 becomes
                // 444, while x, pressure and time are unchanged.
                for (int k = 0; k < kPoints; ++k)
                    stroke->AddPoint({100.0f + k * 4, 444.0f + s * 20}, 0.5f, k);
                page->AppendObject(stroke);
            }
        }
        // Saving and closing are inside the timed loop, so each round covers the note's whole
        // life.
        if (!note.Save(Text(target))) state.SkipWithError("save failed");
        note.Close(true);
    }
}
BENCHMARK(BM_BuildNoteDirectly)->Unit(benchmark::kMillisecond);

}  // namespace
