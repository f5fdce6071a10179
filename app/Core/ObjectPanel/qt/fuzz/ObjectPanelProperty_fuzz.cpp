// Objects of a page built from the input, selected as a multi-selection, and every property
// read and write of the list panel and the panel manager called with values from the input.
// The objects' own values stay as the objects allow (no crash, no unbounded allocation) and the
// getters answer within their ranges.
//
// Input: the first byte gives the object count (1 to 4); then, for each object, a record framed
// as a page file frames it (a kind byte: bit 3 a stroke, bit 4 a text box, bit 5 an image, else a
// container; a format version byte; a u32 size; the record of that size for the kind's
// ApplyBinary), followed by a "Type" byte (taken modulo 34), a choice of hostile texts for
// "fillColor", "strokeColor", "imageBorder" and "DATE" and an i32 "strokeWeight". Then a list
// of operations: an operation byte and its i32 and f32 values, until the input ends.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../../Object/qt/fuzz/ObjectFuzz.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviView.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

const char* const object_fuzz::kFuzzName = "ObjectPanelProperty_fuzz";

namespace {

using object_fuzz::Cursor;
using object_fuzz::Fail;
using object_fuzz::Text;

constexpr int kMaxObjects = 4;
constexpr int kMaxOperations = 64;

std::string HostileText(Cursor& in) {
    static const char* const kTexts[] = {"",  "#",         "-",  "99999999999", " 12x",
                                         "%", "#ffffffff", "#0", "-1",          "3"};
    const uint8_t choice = in.u8();
    if (choice < sizeof(kTexts) / sizeof(kTexts[0])) return kTexts[choice];
    return in.bytes(choice % 48);
}

void SetText(Orvi::ObjectBase* o, bool oor, const char* key, const std::string& value) {
    const auto k = Text(key);
    const auto v = Text(value);
    if (oor)
        o->SetOorDataString(k.get(), v.get());
    else
        o->SetExtraDataString(k.get(), v.get());
}

void CheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static object_fuzz::OpenNote* open = [] {
        auto* note = new object_fuzz::OpenNote("kavel-panelproperty");
        note->note.setCanvasMode(4);
        return note;
    }();
    Cursor in(data, size);
    Orvi::PageDoc* page = open->note.getCurrentPageDoc();
    if (!page) Fail("no page");

    const int count = 1 + in.u8() % kMaxObjects;
    Orvi::ObjectList selection;
    if (!selection.Construct()) Fail("list");
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Orvi::ObjectBase> object = object_fuzz::MakeFramedObject(in);
        setObjectType(object.get(), in.u8() % 34);
        SetText(object.get(), true, "fillColor", HostileText(in));
        SetText(object.get(), true, "strokeColor", HostileText(in));
        SetText(object.get(), false, "imageBorder", HostileText(in));
        SetText(object.get(), false, "DATE", HostileText(in));
        object->SetOorDataInt(Text("strokeWeight").get(), in.i32());
        if (!page->AppendObject(object.get())) continue;
        selection.Add(object.release());
    }
    open->manager.setCurrentObject(&selection);

    auto* panel = new ControlCore::ObjectPanelList(page, &open->note, nullptr);
    panel->SetControlObject(&selection);
    ControlCore::ObjectPanelManager panels(&open->note);
    if (!panels.construct()) Fail("manager");
    panels.setObjectManager(&open->manager);
    panels.setListObjectPanel(panel);

    for (int op = 0; op < kMaxOperations && in.left() > 0; ++op) {
        const uint8_t which = in.u8();
        const int32_t i = in.i32();
        const float f = in.f32();
        switch (which % 24) {
            case 0:
                panels.setStrokeSize(i);
                break;
            case 1:
                panels.setStrokeColor(i);
                break;
            case 2:
                panels.setFill(i);
                break;
            case 3:
                panels.setBorderWidth(f);
                break;
            case 4:
                panels.setBorderColor(i);
                break;
            case 5:
                panels.setBorderNone();
                break;
            case 6:
                panels.setImageBorder(nullptr, Orvi::Rect{i, i, i, i}, i, f, f, f, f);
                break;
            case 7:
                panels.setTextColor(i);
                break;
            case 8:
                panels.setTextStyle(i, f > 0);
                break;
            case 9:
                panels.setTextSize(f);
                break;
            case 10:
                panels.setTextAlign(i & 3);
                break;
            case 11:
                panels.setTextLineSpacing(f, i & 1);
                break;
            case 12:
                panels.setObjectRect(f, static_cast<float>(i));
                break;
            case 13:
                panels.setKeepRatio(i & 1);
                break;
            case 14:
                panel->setStrokeSize(i, f);
                break;
            case 15:
                panel->setBorderWidth(static_cast<float>(i), f);
                break;
            case 16:
                panels.setTextFontName(QString::fromStdString(HostileText(in)));
                break;
            default:
                break;
        }
        // Every getter, after every change.
        CheckRange(panels.selectAllObjectInCurrentPageDoc(), 0, 3, "line-border kind");
        panels.getStrokeSize();
        panels.getStrokeColor();
        panels.getLineSize();
        panels.getMinLineSize();
        panels.getMaxLineSize();
        panels.getFill();
        panels.getBorderWidth();
        panels.getBorderColor();
        panels.getImageBorder();
        panels.getBorderType();
        panels.getObjectWidth();
        panels.getKeepRatio();
        panels.getTextStyle();
        panels.getTextSize();
        panels.getTextLineSpacing();
        panels.getTextLineSpacingMode();
        panels.getDate();
        panel->isAllTransparentPen();
        if (panel->getMinStrokeSize() > 500) Fail("minimum above its start");
    }

    // A clean page for the next input.
    panels.forgetPanel(panel);
    delete panel;
    open->manager.setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
    if (Orvi::OrviView* view = open->note.getView()) view->CloseControl();
    page->SelectObject(static_cast<const Orvi::ObjectBase*>(nullptr));
    page->RemoveAllObject();
    return 0;
}
