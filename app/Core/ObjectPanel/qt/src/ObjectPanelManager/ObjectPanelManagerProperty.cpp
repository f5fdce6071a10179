// The panel manager's property operations: each asks the active panels of the kinds that can
// answer, in a fixed order, and converts line and border widths between UI tenths and page
// units.

#include <QString>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "AppFont/AppFont.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelImage/ObjectPanelImage.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectPanelStroke/ObjectPanelStroke.h"
#include "ObjectPanelText/ObjectPanelText.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Bitmap.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

using Kind = Orvi::ObjectBase::Type;

// A size read from a note as an int: not a number gives 0, anything past the int range its end
// (a note can hold any float; the conversion would be undefined).
int sizeAsInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// The pen's limit in the line slider's tenths, within the int range.
int tenthsAsInt(double value) {
    return sizeAsInt(static_cast<double>(sizeAsInt(value)) * 10.0);
}

constexpr int kLineShapeType = 7;
constexpr int kBorderFrameType = 10;
constexpr int kLineFrameType = 11;
constexpr int kTypeEndTime = 18;
constexpr int kTypeStartTime = 19;
constexpr int kTextMinLine = 0;
constexpr int kTextMaxLine = 100;
constexpr int kMinBorder = 0;
constexpr int kMaxBorder = 100;

const Orvi::String* pickerKey(const char* name) {
    struct Keys {
        Orvi::String hour, minute, date;
        Keys() {
            hour.Construct("HOUR");
            minute.Construct("MINUTE");
            date.Construct("DATE");
        }
    };
    static const Keys keys;
    const std::string n(name);
    if (n == "HOUR") return &keys.hour;
    if (n == "MINUTE") return &keys.minute;
    return &keys.date;
}

Orvi::ObjectBase* panelObject(Orvi::OrviControlBase* panel) {
    Orvi::ObjectList* list = panel ? panel->GetObjectList() : nullptr;
    return list && list->GetCount() > 0 ? list->Get(0) : nullptr;
}
Orvi::ObjectTextBox* textObject(Orvi::OrviControlBase* panel) {
    Orvi::ObjectBase* o = panelObject(panel);
    return o && o->GetType() == Kind::TYPE_TEXT_BOX ? static_cast<Orvi::ObjectTextBox*>(o)
                                                    : nullptr;
}
Orvi::ObjectImage* imageObject(Orvi::OrviControlBase* panel) {
    Orvi::ObjectBase* o = panelObject(panel);
    return o && o->GetType() == Kind::TYPE_IMAGE ? static_cast<Orvi::ObjectImage*>(o) : nullptr;
}

// A usable page-width ratio: finite and above 0.
bool usableRatio(float r) {
    return std::isfinite(r) && r > 0;
}

bool fitsInt(float v) {
    return std::isfinite(v) && v > 0 && v < static_cast<float>(INT_MAX);
}

// The decimal value of a "DATE" text: leading blanks and a sign allowed, digits up to the first
// other character; 0 for none or a value past the int range.
int dateValue(const Orvi::String* text) {
    if (!text) return 0;
    const QString s = stringToCString(text).trimmed();
    const std::string ascii = s.toStdString();
    size_t at = 0;
    if (at < ascii.size() && ascii[at] == '+') ++at;
    int value = 0;
    const auto [end, ec] = std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0;
}

void setDateText(Orvi::ObjectBase* object, int value) {
    Orvi::String text;
    if (text.Construct(std::to_string(value).c_str()))
        object->SetExtraDataString(pickerKey("DATE"), &text);
}

}  // namespace

// ---- Line

void ObjectPanelManager::setStrokeSize(int size) {
    PANEL_TRACE("setStrokeSize(size=%d)", size);
    if (getTextPanel()) {
        setBorderWidth(static_cast<float>(size));
        return;
    }
    const float r = ObjectUtil::getPageWidthRatio(getNote());
    const auto s = static_cast<float>(size);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setStrokeSize(s, r);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setStrokeSize(size, r);
    else if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel()))
        k->setStrokeSize(s, r);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setStrokeSize(s, r);
}

float ObjectPanelManager::getStrokeSize() {
    PANEL_TRACE("getStrokeSize()");
    float page = 0;
    if (getTextPanel()) {
        Orvi::ObjectTextBox* box = textObject(getTextPanel());
        page = box ? box->GetLineBorderWidth() : 0;
    } else if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) {
        page = p->getStrokeSize();
    } else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) {
        page = l->getStrokeSize();
    } else if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel())) {
        page = k->getStrokeSize();
    } else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel())) {
        page = c->getStrokeSize();
    } else {
        return 0;
    }
    if (page == 0) return 0;
    const float r = ObjectUtil::getPageWidthRatio(getNote());
    if (!usableRatio(r)) return 0;
    return ObjectUtil::unscaleLineWidth(page, r);
}

void ObjectPanelManager::setStrokeColor(int color) {
    PANEL_TRACE("setStrokeColor(color=%d)", color);
    if (getTextPanel()) {
        setBorderColor(color);
        return;
    }
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setStrokeColor(color);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setStrokeColor(color);
    else if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel()))
        k->setStrokeColor(color);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setStrokeColor(color);
}

int ObjectPanelManager::getStrokeColor() {
    PANEL_TRACE("getStrokeColor()");
    if (getTextPanel()) {
        Orvi::ObjectTextBox* box = textObject(getTextPanel());
        return box ? static_cast<int>(box->GetLineBorderColor()) : 0;
    }
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getStrokeColor();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getStrokeColor();
    if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel())) return k->getStrokeColor();
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getStrokeColor();
    return 0;
}

void ObjectPanelManager::setLineSize(int size) {
    PANEL_TRACE("setLineSize(size=%d)", size);
    setStrokeSize(size);
}
int ObjectPanelManager::getLineSize() {
    PANEL_TRACE("getLineSize()");
    return sizeAsInt(getStrokeSize());
}
void ObjectPanelManager::setLineColor(int color) {
    PANEL_TRACE("setLineColor(color=%d)", color);
    setStrokeColor(color);
}
int ObjectPanelManager::getLineColor() {
    PANEL_TRACE("getLineColor()");
    return getStrokeColor();
}

int ObjectPanelManager::getMinLineSize() {
    PANEL_TRACE("getMinLineSize()");
    if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel()))
        return tenthsAsInt(k->getMinPenSize());
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return tenthsAsInt(c->getStrokeMinSize());
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getMinStrokeSize();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        return sizeAsInt(l->getMinStrokeSize());
    if (getTextPanel()) return kTextMinLine;
    return -1;
}

int ObjectPanelManager::getMaxLineSize() {
    PANEL_TRACE("getMaxLineSize()");
    if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel()))
        return tenthsAsInt(k->getMaxPenSize());
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return tenthsAsInt(c->getStrokeMaxSize());
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getMaxStrokeSize();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        return sizeAsInt(l->getMaxStrokeSize());
    if (getTextPanel()) return kTextMaxLine;
    return -1;
}

// ---- Fill

void ObjectPanelManager::setFill(int color) {
    PANEL_TRACE("setFill(color=%d)", color);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setFill(color);
    else if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setFill(color);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setFill(color);
}

unsigned ObjectPanelManager::getFill() {
    PANEL_TRACE("getFill()");
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        return static_cast<unsigned>(p->getFill());
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        return static_cast<unsigned>(t->getFill());
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        return static_cast<unsigned>(l->getFill());
    return 0;
}

// ---- Border

void ObjectPanelManager::setBorderWidth(float width) {
    PANEL_TRACE("setBorderWidth(width=%f)", width);
    const float r = ObjectUtil::getPageWidthRatio(getNote());
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setBorderWidth(width, r);
    else if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setBorderWidth(width, r);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setBorderWidth(width, r);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setBorderWidth(width, r);
    else
        return;
    if (getObjectManager()) getObjectManager()->updateNote();
}

float ObjectPanelManager::getBorderWidth() {
    PANEL_TRACE("getBorderWidth()");
    float page = -1;
    if (getImagePanel()) {
        Orvi::ObjectImage* image = imageObject(getImagePanel());
        page = image ? image->GetLineBorderWidth() : -1;
    } else if (getTextPanel()) {
        Orvi::ObjectTextBox* box = textObject(getTextPanel());
        page = box ? box->GetLineBorderWidth() : -1;
    } else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel())) {
        page = c->getBorderWidth();
    } else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) {
        page = l->getBorderWidth();
    }
    if (page == -1) return -1;
    const float r = ObjectUtil::getPageWidthRatio(getNote());
    if (!usableRatio(r)) return -1;
    return ObjectUtil::unscaleLineWidth(page, r);
}

void ObjectPanelManager::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%d)", color);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setBorderColor(color);
    else if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setBorderColor(color);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setBorderColor(color);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setBorderColor(color);
    else
        return;
    if (getObjectManager()) getObjectManager()->updateNote();
}

int ObjectPanelManager::getBorderColor() {
    PANEL_TRACE("getBorderColor()");
    if (getImagePanel()) {
        Orvi::ObjectImage* image = imageObject(getImagePanel());
        return image ? static_cast<int>(image->GetLineBorderColor()) : -1;
    }
    if (getTextPanel()) {
        Orvi::ObjectTextBox* box = textObject(getTextPanel());
        return box ? static_cast<int>(box->GetLineBorderColor()) : -1;
    }
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getBorderColor();
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getBorderColor();
    return -1;
}

void ObjectPanelManager::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setBorderNone();
    else if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setBorderNone();
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setBorderNone();
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setBorderNone();
    else
        return;
    if (getObjectManager()) getObjectManager()->updateNote();
}

void ObjectPanelManager::setImageBorder(Orvi::Bitmap* border, Orvi::Rect ninePatch, int index,
                                        float left, float top, float right, float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,index=%d)", static_cast<void*>(border), index);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setImageBorder(border, ninePatch, index, left, top, right, bottom);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setImageBorder(border, ninePatch, index, left, top, right, bottom);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setImageBorder(border, ninePatch, index, left, top, right, bottom);
}

int ObjectPanelManager::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getImageBorder();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getImageBorder();
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getImageBorder();
    return -1;
}

int ObjectPanelManager::getBorderType() {
    PANEL_TRACE("getBorderType()");
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getBorderType();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getBorderType();
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getBorderType();
    return 0;
}

int ObjectPanelManager::getMinBorderWidth() const {
    PANEL_TRACE("getMinBorderWidth()");
    return kMinBorder;
}
int ObjectPanelManager::getMaxBorderWidth() const {
    PANEL_TRACE("getMaxBorderWidth()");
    return kMaxBorder;
}

int ObjectPanelManager::selectAllObjectInCurrentPageDoc() {
    PANEL_TRACE("selectAllObjectInCurrentPageDoc()");
    ObjectManager* objects = getObjectManager();
    Orvi::ObjectList* list = objects ? objects->getSelectedObjectList() : nullptr;
    if (!list) return 0;
    bool line = false, border = false;
    for (int i = 0; i < list->GetCount(); ++i) {
        const Orvi::ObjectBase* o = list->Get(i);
        if (!o) continue;
        const int type = getObjectType(o);
        switch (o->GetType()) {
            case Kind::TYPE_IMAGE:
                (ObjectUtil::isEqualType(type, kLineShapeType) ? line : border) = true;
                break;
            case Kind::TYPE_TEXT_BOX:
            case Kind::TYPE_STROKE:
                line = true;
                break;
            case Kind::TYPE_CONTAINER:
                if (ObjectUtil::isEqualType(type, kBorderFrameType)) border = true;
                if (ObjectUtil::isEqualType(type, kLineFrameType)) line = true;
                break;
            default:
                break;
        }
    }
    if (line && border) return 3;
    if (line) return 2;
    return border ? 1 : 0;
}

// ---- Picture and sketch effect

void ObjectPanelManager::changeImage(Orvi::Bitmap* bitmap, int extData) {
    PANEL_TRACE("changeImage(bitmap=%p,extData=%d)", static_cast<void*>(bitmap), extData);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->changeImage(bitmap, extData);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->changeImage(bitmap, extData);
}

const Orvi::Bitmap* ObjectPanelManager::getObjectBitmap() {
    PANEL_TRACE("getObjectBitmap()");
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel())) return p->getObjectBitmap();
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getObjectBitmap();
    return nullptr;
}

Orvi::Bitmap* ObjectPanelManager::getSketchEffect(Orvi::Bitmap* source, int filterType,
                                                  int filterLevel) {
    PANEL_TRACE("getSketchEffect(source=%p,filterType=%d,filterLevel=%d)",
                static_cast<void*>(source), filterType, filterLevel);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        return p->getSketchEffect(source, filterType, filterLevel);
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        return c->getSketchEffect(source, filterType, filterLevel);
    return nullptr;
}

void ObjectPanelManager::setSketchEffect(int filterType, int filterLevel) {
    PANEL_TRACE("setSketchEffect(filterType=%d,filterLevel=%d)", filterType, filterLevel);
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setSketchEffect(filterType, filterLevel);
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setSketchEffect(filterType, filterLevel);
}

// ---- Geometry

void ObjectPanelManager::setObjectRect(float width, float height) {
    PANEL_TRACE("setObjectRect(width=%f,height=%f)", width, height);
    if (!fitsInt(width) || !fitsInt(height)) return;
    if (auto* p = dynamic_cast<ObjectPanelImage*>(getImagePanel()))
        p->setImageRect(width, height);
    else if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextRect(std::trunc(width), std::trunc(height));
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setListRect(static_cast<int>(width), static_cast<int>(height));
    else if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setRect(width, height);
    else if (auto* k = dynamic_cast<ObjectPanelStroke*>(getStrokePanel()))
        k->setStrokeRect(width, height);
}

namespace {
// The rect of the first answering panel's object: image, text, list, container, stroke.
bool objectRect(ObjectPanelManager& m, Orvi::RectF& out) {
    for (Orvi::OrviControlBase* panel : {m.getImagePanel(), m.getTextPanel(), m.getListPanel(),
                                         m.getContainerPanel(), m.getStrokePanel()}) {
        if (!panel) continue;
        if (panel == m.getListPanel()) {
            if (auto* l = dynamic_cast<ObjectPanelList*>(panel)) {
                out = l->getListRect();
                return true;
            }
        }
        Orvi::ObjectBase* o = panelObject(panel);
        if (!o) return false;
        out = o->GetRect();
        return true;
    }
    return false;
}

// The first object of the first set panel of image, text, stroke, container and list.
Orvi::ObjectBase* keepRatioObject(ObjectPanelManager& m, bool& hasList) {
    for (Orvi::OrviControlBase* panel : {m.getImagePanel(), m.getTextPanel(), m.getStrokePanel(),
                                         m.getContainerPanel(), m.getListPanel()}) {
        if (!panel) continue;
        Orvi::ObjectList* list = panel->GetObjectList();
        hasList = list != nullptr;
        return list && list->GetCount() > 0 ? list->Get(0) : nullptr;
    }
    hasList = false;
    return nullptr;
}
}  // namespace

float ObjectPanelManager::getObjectWidth() {
    PANEL_TRACE("getObjectWidth()");
    Orvi::RectF r{};
    return objectRect(*this, r) ? r.right - r.left : -1;
}

float ObjectPanelManager::getObjectHeight() {
    PANEL_TRACE("getObjectHeight()");
    Orvi::RectF r{};
    return objectRect(*this, r) ? r.bottom - r.top : -1;
}

void ObjectPanelManager::setKeepRatio(bool keep) {
    PANEL_TRACE("setKeepRatio(keep=%d)", keep);
    bool hasList = false;
    Orvi::ObjectBase* o = keepRatioObject(*this, hasList);
    if (!hasList) {
        PANEL_TRACE("objectList=NULL");
        return;
    }
    if (!o) {
        PANEL_TRACE("object=NULL");
        return;
    }
    o->SetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::KEEP_RATIO), keep ? 1 : 0);
}

bool ObjectPanelManager::getKeepRatio() {
    PANEL_TRACE("getKeepRatio()");
    bool hasList = false;
    Orvi::ObjectBase* o = keepRatioObject(*this, hasList);
    if (!hasList) {
        PANEL_TRACE("objectList=NULL");
        return false;
    }
    if (!o) {
        PANEL_TRACE("object=NULL");
        return false;
    }
    return o->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::KEEP_RATIO)) == 1;
}

// ---- Text

void ObjectPanelManager::setTextColor(int color) {
    PANEL_TRACE("setTextColor(color=%d)", color);
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextColor(color);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextColor(color);
}

int ObjectPanelManager::getTextStyle() {
    PANEL_TRACE("getTextStyle()");
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel())) return t->getTextStyle();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getTextStyle();
    return -1;
}

void ObjectPanelManager::setTextStyle(int style, bool on) {
    PANEL_TRACE("setTextStyle(style=%d,on=%d)", style, on);
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextStyle(style, on);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextStyle(style, on);
}

float ObjectPanelManager::getTextSize() {
    PANEL_TRACE("getTextSize()");
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel())) return t->getTextSize();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getTextSize();
    return -1;
}

void ObjectPanelManager::setTextSize(float size) {
    PANEL_TRACE("setTextSize(size=%f)", size);
    if (!std::isfinite(size) || size <= 0) return;
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextSize(size);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextSize(size);
}

Orvi::String* ObjectPanelManager::getTextFont() {
    PANEL_TRACE("getTextFont()");
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel())) return t->getTextFont();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getTextFont();
    return nullptr;
}

void ObjectPanelManager::setTextFont(Orvi::String* font) {
    PANEL_TRACE("setTextFont(font=%p)", static_cast<void*>(font));
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextFont(font);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextFont(font);
}

bool ObjectPanelManager::getTextFontName(QString& out) {
    PANEL_TRACE("getTextFontName()");
    const Orvi::String* font = getTextFont();
    if (!font) return false;
    out = stringToCString(font);
    return true;
}

Orvi::List* ObjectPanelManager::getFontList() const {
    PANEL_TRACE("getFontList()");
    return AppFont::getFontList();
}

void ObjectPanelManager::setTextFontName(const QString& font) {
    PANEL_TRACE("setTextFontName()");
    Orvi::String text;
    if (cstringToString(font, &text)) setTextFont(&text);
}

void ObjectPanelManager::setTextAlign(int align) {
    PANEL_TRACE("setTextAlign(align=%d)", align);
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextAlign(align);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextAlign(align);
}

float ObjectPanelManager::getTextLineSpacing() {
    PANEL_TRACE("getTextLineSpacing()");
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel())) return t->getTextLineSpacing();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel())) return l->getTextLineSpacing();
    return -1;
}

void ObjectPanelManager::setTextLineSpacing(float spacing, int mode) {
    PANEL_TRACE("setTextLineSpacing(spacing=%f,mode=%d)", spacing, mode);
    if (!std::isfinite(spacing) || spacing <= 0) return;
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        t->setTextLineSpacing(spacing, mode);
    else if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        l->setTextLineSpacing(spacing, mode);
}

int ObjectPanelManager::getTextLineSpacingMode() {
    PANEL_TRACE("getTextLineSpacingMode()");
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel()))
        return t->getTextLineSpacingMode();
    if (auto* l = dynamic_cast<ObjectPanelList*>(getListPanel()))
        return l->getTextLineSpacingMode();
    return -1;
}

// ---- Time and date

void ObjectPanelManager::setTextTime(Orvi::String* text, Orvi::String* partnerText, int hour,
                                     int minute, int hourOffset) {
    PANEL_TRACE("setTextTime(hour=%d,minute=%d,hourOffset=%d)", hour, minute, hourOffset);
    ObjectManager* objects = getObjectManager();
    auto* panel = dynamic_cast<ObjectPanelText*>(getTextPanel());
    if (!panel) {
        if (objects) objects->updateNote();
        return;
    }
    panel->setTime(text, partnerText, hour, minute);
    const Orvi::ObjectBase* own = panelObject(panel);
    const int type = getObjectType(own);
    int partnerType = 0;
    if (ObjectUtil::isEqualType(type, kTypeStartTime))
        partnerType = kTypeEndTime;
    else if (ObjectUtil::isEqualType(type, kTypeEndTime))
        partnerType = kTypeStartTime;
    else
        return;
    if (!objects) return;
    Orvi::ObjectBase* partner = objects->getObject(partnerType);
    if (partner && partner->GetType() == Kind::TYPE_TEXT_BOX) {
        auto* box = static_cast<Orvi::ObjectTextBox*>(partner);
        if (!box->GetText()) {
            if (partnerText) box->SetText(partnerText);
            const long long shifted = static_cast<long long>(hour) + hourOffset;
            box->SetExtraDataInt(pickerKey("HOUR"), static_cast<int>(std::clamp<long long>(
                                                        shifted, INT_MIN, INT_MAX)));
            box->SetExtraDataInt(pickerKey("MINUTE"), minute);
        }
    }
    objects->updateNote();
}

int ObjectPanelManager::getTextTimeHour() {
    PANEL_TRACE("getTextTimeHour()");
    if (!getTextPanel()) return -1;
    const Orvi::ObjectBase* o = panelObject(getTextPanel());
    return o ? o->GetExtraDataInt(pickerKey("HOUR")) : -1;
}

int ObjectPanelManager::getTextTimeMinute() {
    PANEL_TRACE("getTextTimeMinute()");
    if (!getTextPanel()) return -1;
    const Orvi::ObjectBase* o = panelObject(getTextPanel());
    return o ? o->GetExtraDataInt(pickerKey("MINUTE")) : -1;
}

void ObjectPanelManager::setDate(Orvi::String* part1, Orvi::String* part2, Orvi::String* part3,
                                 Orvi::String* part4, int n, Orvi::String* dateText, int value) {
    PANEL_TRACE("setDate(n=%d,value=%d)", n, value);
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel())) {
        if (Orvi::ObjectBase* o = panelObject(c)) {
            c->setDate(part1, part2, part3, part4, n, dateText);
            setDateText(o, value);
        }
        return;
    }
    if (auto* t = dynamic_cast<ObjectPanelText*>(getTextPanel())) {
        if (Orvi::ObjectBase* o = panelObject(t)) {
            t->setDate(part1, part2, part3, part4, n, dateText);
            setDateText(o, value);
        }
    }
}

int ObjectPanelManager::getDate() {
    PANEL_TRACE("getDate()");
    Orvi::OrviControlBase* panel = getTextPanel() ? getTextPanel() : getContainerPanel();
    const Orvi::ObjectBase* o = panelObject(panel);
    return o ? dateValue(o->GetExtraDataString(pickerKey("DATE"))) : 0;
}

void ObjectPanelManager::setTextTimeStrings(const QString& text, const QString& partnerText,
                                            int hour, int minute, int hourOffset) {
    PANEL_TRACE("setTextTimeStrings(hour=%d,minute=%d,hourOffset=%d)", hour, minute, hourOffset);
    Orvi::String own, partner;
    if (!cstringToString(text, &own) || !cstringToString(partnerText, &partner)) return;
    setTextTime(&own, &partner, hour, minute, hourOffset);
}

void ObjectPanelManager::setDateStrings(const QString& part1, const QString& part2,
                                        const QString& part3, const QString& part4, int n,
                                        const QString& dateText, int value) {
    PANEL_TRACE("setDateStrings(n=%d,value=%d)", n, value);
    Orvi::String p1, p2, p3, p4, text;
    if (!cstringToString(part1, &p1) || !cstringToString(part2, &p2) ||
        !cstringToString(part3, &p3) || !cstringToString(part4, &p4) ||
        !cstringToString(dateText, &text))
        return;
    setDate(&p1, &p2, &p3, &p4, n, &text, value);
}

// ---- Voice tag label

void ObjectPanelManager::setVoiceTagName(Orvi::String* title) {
    PANEL_TRACE("setVoiceTagName(title=%p)", static_cast<void*>(title));
    auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel());
    if (!c) return;
    const float ratio = ObjectUtil::getPageRatio(getNote());
    const int width = ObjectUtil::getVoiceTagLabelWidth(title, getNote());
    c->setText(title, width, ratio);
}

Orvi::String* ObjectPanelManager::getVoiceTagName() {
    PANEL_TRACE("getVoiceTagName()");
    auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel());
    return c ? c->getText() : nullptr;
}

void ObjectPanelManager::setVoiceTagNameString(const QString& title) {
    PANEL_TRACE("setVoiceTagNameString()");
    Orvi::String text;
    if (cstringToString(title, &text)) setVoiceTagName(&text);
}

bool ObjectPanelManager::getVoiceTagNameString(QString& out) {
    PANEL_TRACE("getVoiceTagNameString()");
    const Orvi::String* name = getVoiceTagName();
    if (!name) return false;
    out = stringToCString(name);
    return true;
}

// ---- Rating

namespace {
constexpr int kRatingType = 16;
Orvi::ObjectBase* ratingObject(Orvi::OrviControlBase* imagePanel) {
    Orvi::ObjectBase* o = panelObject(imagePanel);
    return o && ObjectUtil::isEqualType(getObjectType(o), kRatingType) ? o : nullptr;
}
}  // namespace

Orvi::String* ObjectPanelManager::getRatingBarOorData() {
    PANEL_TRACE("getRatingBarOorData()");
    Orvi::ObjectBase* o = ratingObject(getImagePanel());
    if (!o) return nullptr;
    return const_cast<Orvi::String*>(
        o->GetOorDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE)));
}

bool ObjectPanelManager::getRatingBarOorData(QString& out) {
    const Orvi::String* data = getRatingBarOorData();
    if (!data || data->GetLength() <= 0) return false;
    out = stringToCString(data);
    return true;
}

void ObjectPanelManager::setRatingBarOorData(Orvi::String* data) {
    PANEL_TRACE("setRatingBarOorData(data=%p)", static_cast<void*>(data));
    if (Orvi::ObjectBase* o = ratingObject(getImagePanel()))
        o->SetOorDataString(ObjectConfigSpec::string(ObjectConfigSpec::CURRENT_PAGE), data);
}

void ObjectPanelManager::setRatingBarOorData(const QString& data) {
    Orvi::String text;
    if (cstringToString(data, &text)) setRatingBarOorData(&text);
}

void ObjectPanelManager::setImageList(Orvi::Bitmap* icon, Orvi::String* text) {
    PANEL_TRACE("setImageList(icon=%p,text=%p)", static_cast<void*>(icon),
                static_cast<void*>(text));
    if (auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel()))
        c->setImageList(icon, text);
}

void ObjectPanelManager::removeCheckBoxObject() {
    PANEL_TRACE("removeCheckBoxObject()");
    auto* c = dynamic_cast<ObjectPanelContainer*>(getContainerPanel());
    if (!c) return;
    if (Orvi::ObjectBase* o = panelObject(c); o && getObjectManager())
        getObjectManager()->removeObject(o);
    // The removal may have closed the panel already: it is looked up again.
    if (Orvi::OrviControlBase* still = getContainerPanel()) still->Close();
}

}  // namespace ControlCore
