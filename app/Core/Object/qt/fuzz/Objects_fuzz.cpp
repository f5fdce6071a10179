// Objects of a page built from the input, with hostile extra and run-time data, run through the
// object utilities and the object manager's queries. Every answer stays in its range: type
// values within 0 .. 33, stored coordinates and page values as checked, shape texts only from
// the shape folder.
//
// Input: the first byte gives the object count (1 to 4); then, for each object, a record framed
// as a page file frames it (a kind byte: bit 3 a stroke, bit 4 a text box, bit 5 an image, else a
// container; a format version byte; a u32 size; the record of that size for the kind's
// ApplyBinary), followed by its values, read in this order (missing bytes read as 0):
//   u8 type choice (0..33 as they are, 34 -> -5, 35 -> 99, 36 -> INT_MIN, else a raw i32),
//   u8 shape path choice (a table, else up to 40 bytes of raw text),
//   i32 strokeWeight, i32 startX, startY, endX, endY, i32 shapeType, i32 flipState,
//   u8 colour choices, f32 rect left, top, right, bottom (set when the flag byte says so),
//   f32 previous left and top, f32 zoom, pan and frame start.
// After the objects: page values "PageWidth" and "Density" as raw texts, and raw ints for the
// rectangle helpers.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LibraryContext/LibraryContext.h"
#include "LibraryContext/ProgramPaths.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectFuzz.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/String.h"
#include "orvi/System.h"

const char* const object_fuzz::kFuzzName = "Objects_fuzz";

namespace {

namespace fs = std::filesystem;
using object_fuzz::Cursor;
using object_fuzz::Fail;

constexpr const char* kOutside = "OUTSIDE THE SHAPE FOLDER";
constexpr const char* kLine =
    "<v:shape coordsize=\"21600,21600\" path=\"m0,0l21600,21600e\"><v:stroke/></v:shape>";
constexpr const char* kTriangle =
    "<v:shape coordsize=\"21600,21600\" path=\"m10800,l,21600r21600,xe\"></v:shape>";

// A program folder with a shape folder holding the three lines, a closed shape and a file "x",
// and files named like shapes outside it whose text must never come back.
struct Scratch {
    std::string folder;
    LibraryContext context;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "kavel-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
        folder = pattern;
        const std::string program = folder + "/share";
        ProgramPaths paths = ProgramPaths::defaults(folder + "/Data");
        paths.assetFolder = program;
        paths.cacheFolder = folder + "/cache";
        context.setPaths(paths);
        context.setDatabasePath(folder + "/Kavel.db");
        LibraryContext::install(&context);
        fs::create_directories(folder + "/OrviSDK30");
        Orvi::System::SetSDKCacheDirectoryPath((folder + "/OrviSDK30").c_str());
        const std::string shapes = ObjectUtil::getShapeFolder();
        fs::create_directories(shapes);
        Write(shapes + "/" + ObjectUtil::kLineShapeFile, kLine);
        Write(shapes + "/" + ObjectUtil::kLineShapeEndArrowFile, kLine);
        Write(shapes + "/" + ObjectUtil::kLineShapeBothArrowsFile, kLine);
        Write(shapes + "/tri.html", kTriangle);
        Write(shapes + "/x", kTriangle);
        for (const std::string& outside :
             {folder + "/x", program + "/x", program + "/Asset/res/x", program + "/Asset/x",
              folder + "/tri.html", program + "/Asset/res/tri.html"})
            Write(outside, kOutside);
        fs::create_symlink(program + "/x", shapes + "/link.html");
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

std::unique_ptr<Orvi::String> Text(const std::string& utf8) {
    auto s = std::make_unique<Orvi::String>();
    if (!s->Construct(utf8.c_str())) return nullptr;
    return s;
}

const char* const kPaths[] = {
    "../../x",
    "preload/shape/panel_shape_icon_01_01_normal.html",
    "preload/shape/panel_shape_icon_01_02_normal.html",
    "preload/shape/panel_shape_icon_01_03_normal.html",
    "preload/shape/tri.html",
    "..",
    "",
    "preload/shape/link.html",
    "preload/../../tri.html",
    "/x",
    "preload",
};
const char* const kColors[] = {
    "#FF000000", "#00000000", "#FF203080", "#", "", "#GGGGGGGG", "#FFFFFFFFFFFFFFFFFFFF",
    "FF000000"};

void SetValues(Orvi::ObjectBase* object, Cursor& in) {
    const Orvi::String* typeKey = ObjectConfigSpec::string(ObjectConfigSpec::TYPE);
    const uint8_t typeChoice = in.u8();
    int type = typeChoice < 34    ? typeChoice
               : typeChoice == 34 ? -5
               : typeChoice == 35 ? 99
               : typeChoice == 36 ? INT_MIN
                                  : in.i32();
    object->SetExtraDataInt(typeKey, type);
    if (getObjectType(object) < 0 || getObjectType(object) > 33) Fail("type out of range");

    const uint8_t pathChoice = in.u8();
    const std::string path =
        pathChoice < std::size(kPaths) ? kPaths[pathChoice] : in.bytes(pathChoice % 41);
    if (auto text = Text(path))
        object->SetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE),
                                   text.get());

    auto setOor = [&](const char* key, int value) {
        if (auto k = Text(key)) object->SetOorDataInt(k.get(), value);
    };
    setOor("strokeWeight", in.i32());
    setOor("startX", in.i32());
    setOor("startY", in.i32());
    setOor("endX", in.i32());
    setOor("endY", in.i32());
    object->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::SHAPE_TYPE), in.i32());
    if (auto k = Text("flipState")) object->SetExtraDataInt(k.get(), in.i32());
    const uint8_t colors = in.u8();
    if (colors & 0x80) {
        auto k = Text("strokeColor");
        auto v = Text(kColors[colors % std::size(kColors)]);
        if (k && v) object->SetOorDataString(k.get(), v.get());
    }
    if (colors & 0x40) {
        auto k = Text("fillColor");
        auto v = Text(kColors[(colors >> 3) % std::size(kColors)]);
        if (k && v) object->SetOorDataString(k.get(), v.get());
    }
    const uint8_t rectFlag = in.u8();
    Orvi::RectF rect{in.f32(), in.f32(), in.f32(), in.f32()};
    if (rectFlag & 1) {
        // Sizes kept small enough to draw now and then; NaN and infinities pass as they are.
        if (rectFlag & 2) {
            rect.right = rect.left + std::fmod(std::fabs(rect.right), 128.0f);
            rect.bottom = rect.top + std::fmod(std::fabs(rect.bottom), 128.0f);
        }
        object->SetRect(rect, true);
    }
}

void CheckShapeText(const Orvi::String* path) {
    const std::optional<std::string> text = ObjectUtil::loadResourceString(path);
    if (!text) return;
    if (*text == kOutside) Fail("read outside the shape folder");
    if (*text != kLine && *text != kTriangle) Fail("not a shape file's text");
    if (!ObjectUtil::shapeFileName(path)) Fail("read without a plain name");
}

void RunUtilities(Orvi::ObjectBase* object, Cursor& in) {
    const Orvi::String* path =
        object->GetExtraDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE));
    CheckShapeText(path);
    ObjectUtil::getIsLineShapeObject(path);
    const float stroke = in.f32();
    ObjectUtil::updateShapeBitmap(object, stroke, in.i32(), in.i32(), nullptr);
    const float previousLeft = in.f32(), previousTop = in.f32();
    ObjectUtil::refreshShapeObject(object, previousLeft, previousTop);
    ObjectUtil::fitLineEndsToRect(object);

    const Orvi::RectF rect = object->GetRect();
    const Orvi::Rect stored = ObjectUtil::toStoredRect(rect);
    ObjectUtil::getRectWidth(stored);
    ObjectUtil::getRectHeight(stored);
    ObjectUtil::toStoredCoordinate(rect.left);
    const ObjectUtil::CanvasGeometry g{{in.f32(), in.f32()}, {in.f32(), in.f32()}, in.f32()};
    const Orvi::RectF page = ObjectUtil::convertAbsolute(rect, false, g);
    const Orvi::RectF screen = ObjectUtil::convertRelative(page, g);
    if (!ObjectUtil::isUsableGeometry(g) && (!ObjectUtil::isEqualRect(page, Orvi::RectF{}) ||
                                             !ObjectUtil::isEqualRect(screen, Orvi::RectF{})))
        Fail("an unusable geometry converted");
    ObjectUtil::getRotatePoint(stored.left, stored.top, rect.right, rect.bottom, in.f32());
    const float scaled = ObjectUtil::scaleLineWidth(g.zoom, stroke);
    ObjectUtil::unscaleLineWidth(scaled, g.zoom);
}

void RunManager(const std::vector<std::unique_ptr<Orvi::ObjectBase>>& objects, Cursor& in) {
    ControlCore::ObjectManager manager;
    manager.construct(0, nullptr);
    Orvi::ObjectList list;
    if (!list.Construct()) Fail("list");
    for (const auto& o : objects) list.Add(o.get());
    manager.setCurrentObject(&list);

    Orvi::List types;
    if (!types.Construct()) Fail("list");
    if (!manager.getObjectTypeList(&types)) Fail("type list");
    if (types.GetCount() != static_cast<int>(objects.size())) Fail("type count");
    for (int i = 0; i < types.GetCount(); ++i) {
        int* value = static_cast<int*>(types.Get(i));
        if (*value < 0 || *value > 33) Fail("listed type out of range");
        delete value;
    }
    const int index = in.i32();
    Orvi::ObjectBase* at = manager.getCurrentObject(index);
    if ((index < 0 || index >= static_cast<int>(objects.size())) ? at != nullptr
                                                                 : at != objects[index].get())
        Fail("current object by index");
    for (int key = 0; key < ObjectConfigSpec::KEY_COUNT; ++key) {
        const Orvi::String* k = ObjectConfigSpec::string(static_cast<ObjectConfigSpec::Key>(key));
        Orvi::String out;
        manager.getObjectExtraDataString(k, &out);
        manager.getObjectExtraDataInt(k);
        QString text;
        manager.getExtraDataStringOf(objects.back().get(), QStringLiteral("currentPage"), &text);
    }
    manager.findKeepRatioObject();
    manager.isIncludeLineObject();
    manager.closePanel();
    manager.setVisibleContextMenu(false);
    manager.destruct();
}

void RunPageValues(Cursor& in) {
    const std::string width = in.bytes(in.u8() % 24);
    const std::string density = in.bytes(in.u8() % 24);
    const std::optional<int> w = ObjectUtil::readStoredPageWidth(width);
    const std::optional<float> d = ObjectUtil::readDensity(density);
    if (w && (*w < ObjectUtil::kMinStoredPageWidth || *w > ObjectUtil::kMaxStoredPageWidth))
        Fail("page width out of range");
    if (d && !(*d >= ObjectUtil::kMinDensity && *d <= ObjectUtil::kMaxDensity))
        Fail("density out of range");
    const float ratio = ObjectUtil::pageRatio(w, d, in.i32());
    if (!std::isfinite(ratio) || ratio <= 0) Fail("page ratio");
    if (auto text = Text(width)) ObjectUtil::readStoredPageWidth(text.get());
    if (auto text = Text(density)) ObjectUtil::readDensity(text.get());

    const int sw = in.i32(), sh = in.i32(), iw = in.i32(), ih = in.i32();
    const Orvi::RectF r = ObjectUtil::getDefaultCenterRect(sw, sh, iw, ih);
    if (!std::isfinite(r.left) || !std::isfinite(r.right)) Fail("centre rectangle");
    const ObjectUtil::ImageSize s = ObjectUtil::getResizedImageSize(iw, ih);
    if (s.width < 0 || s.height < 0 || s.width > std::max(iw, 0) || s.height > std::max(ih, 0))
        Fail("resized size");
    if ((s.width == 0) != (s.height == 0)) Fail("resized to a zero side");
    ObjectUtil::checkTextBoundary(sw, sh, iw, ih, in.i32(), in.i32());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    scratch();
    Cursor in(data, size);
    const int count = 1 + in.u8() % 4;
    std::vector<std::unique_ptr<Orvi::ObjectBase>> objects;
    for (int i = 0; i < count; ++i) {
        objects.push_back(object_fuzz::MakeFramedObject(in));
        SetValues(objects.back().get(), in);
    }
    for (const auto& o : objects) RunUtilities(o.get(), in);
    RunManager(objects, in);
    RunPageValues(in);
    return 0;
}
