// The property reads and writes of the multi-selection panel: text, fill, line and picture
// borders, line size and colour over objects of mixed kinds.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "AppFont/AppFont.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelList/ObjectPanelList.h"
#include "ObjectPanelTrace.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "Vectorix/VectorixIF.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectStroke.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviPenManager.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

using Kind = Orvi::ObjectBase::Type;

// Codes compared with the result of getObjectType. They are finer than Kind: a shape is an image
// with code 7, the photo frames are containers with code 10 or 11.
constexpr int kTypeShape = 7;
constexpr int kTypePhotoFrame = 10;
constexpr int kTypeShapedPhotoFrame = 11;
constexpr int kTypeStroke = 26;
// Border type values; the line value is cast for both images and text boxes, the picture value is
// used with images alone.
constexpr int kBorderLine = 1;
constexpr int kBorderPicture = 4;
// These limits share the scale of the size argument of setStrokeSize, which is ten times a pen's
// own size.
constexpr int kMinShapeStroke = 10;
constexpr int kMaxShapeStroke = 100;
constexpr int kMaxTextBorder = 100;
// Start of the search in getMinStrokeSize, and its result when nothing in the selection gives a
// limit.
constexpr float kMinStrokeStart = 500;
// Stand in for a shape colour that was never stored. Alpha comes first, so the stroke default is
// opaque black and the fill default is fully transparent.
constexpr const char* kStrokeDefault = "#FF000000";
constexpr const char* kFillDefault = "#00000000";

const Orvi::String* shapeKey(const char* text) {
    // The keys live as long as the process; one per distinct text.
    struct Keys {
        Orvi::String weight, stroke, fill;
        Keys() {
            weight.Construct("strokeWeight");
            stroke.Construct("strokeColor");
            fill.Construct("fillColor");
        }
    };
    static const Keys keys;
    const std::string t(text);
    if (t == "strokeWeight") return &keys.weight;
    if (t == "strokeColor") return &keys.stroke;
    // Any text but the two tested above ends here, so a further key needs its own member and its
    // own test.
    return &keys.fill;
}

const Orvi::String* imageBorderKey() {
    return ObjectConfigSpec::string(ObjectConfigSpec::IMAGE_BORDER);
}

// False for null, which lets the as... helpers below take a null object and return null. Their
// static_casts depend on this type check.
bool isKind(const Orvi::ObjectBase* o, Kind kind) {
    return o && o->GetType() == kind;
}
bool hasType(const Orvi::ObjectBase* o, int type) {
    return ObjectUtil::isEqualType(getObjectType(o), type);
}
Orvi::ObjectTextBox* asText(Orvi::ObjectBase* o) {
    return isKind(o, Kind::TYPE_TEXT_BOX) ? static_cast<Orvi::ObjectTextBox*>(o) : nullptr;
}
Orvi::ObjectStroke* asStroke(Orvi::ObjectBase* o) {
    return isKind(o, Kind::TYPE_STROKE) ? static_cast<Orvi::ObjectStroke*>(o) : nullptr;
}
Orvi::ObjectImage* asImage(Orvi::ObjectBase* o) {
    return isKind(o, Kind::TYPE_IMAGE) ? static_cast<Orvi::ObjectImage*>(o) : nullptr;
}
Orvi::ObjectContainer* asContainer(Orvi::ObjectBase* o) {
    return isKind(o, Kind::TYPE_CONTAINER) ? static_cast<Orvi::ObjectContainer*>(o) : nullptr;
}
// A shape is stored as an image, so code that treats shapes apart has to ask this and not asImage
// alone.
bool isShapeImage(Orvi::ObjectBase* o) {
    return asImage(o) && hasType(o, kTypeShape);
}
// Images with a line or picture border of their own: not shapes, videos or web videos.
Orvi::ObjectImage* asBorderedImage(Orvi::ObjectBase* o) {
    Orvi::ObjectImage* image = asImage(o);
    if (!image) return nullptr;
    for (int type : {6, 7, 12, 13, 14})
        if (hasType(o, type)) return nullptr;
    return image;
}
// Null for any other container. Callers that also handle ordinary containers test for the special
// frames first or take all containers in a later branch.
Orvi::ObjectContainer* asPhotoFrame(Orvi::ObjectBase* o) {
    Orvi::ObjectContainer* c = asContainer(o);
    return c && hasType(o, kTypePhotoFrame) ? c : nullptr;
}
Orvi::ObjectContainer* asShapedFrame(Orvi::ObjectBase* o) {
    Orvi::ObjectContainer* c = asContainer(o);
    return c && hasType(o, kTypeShapedPhotoFrame) ? c : nullptr;
}

// The photo itself is child 0. An empty frame, or a first child that is no image, gives null, so
// callers check before they touch the border.
Orvi::ObjectImage* framePicture(Orvi::ObjectContainer* frame) {
    return frame->GetObjectCount(true) > 0 ? asImage(frame->GetObject(0)) : nullptr;
}
// The frame's decorative object, which the border setters hide or show. It is child 2 of three or
// more, child 1 of two; with fewer children there is only the picture, or nothing, and the result
// is null.
Orvi::ObjectBase* frameImage(Orvi::ObjectContainer* frame) {
    const int n = frame->GetObjectCount(true);
    if (n >= 3) return frame->GetObject(2);
    if (n == 2) return frame->GetObject(1);
    return nullptr;
}

template <typename F>
void forChildren(Orvi::ObjectContainer* c, F&& f) {
    // A null container counts as empty, so the result of asContainer can be passed straight in.
    // The count is read once, so f must not add or remove children.
    const int n = c ? c->GetObjectCount(true) : 0;
    for (int i = 0; i < n; ++i)
        if (Orvi::ObjectBase* child = c->GetObject(i)) f(child);
}

// Every image of every child container of a shaped photo frame.
template <typename F>
void forFrameImages(Orvi::ObjectContainer* frame, F&& f) {
    // Goes down two levels, frame to child container to image. A child that is no container
    // becomes null in asContainer and is passed over.
    forChildren(frame, [&](Orvi::ObjectBase* child) {
        forChildren(asContainer(child), [&](Orvi::ObjectBase* o) {
            if (Orvi::ObjectImage* image = asImage(o)) f(image);
        });
    });
}

Orvi::ObjectImage* firstImage(Orvi::ObjectContainer* c) {
    Orvi::ObjectImage* found = nullptr;
    // The callback cannot stop the walk, so the test on found keeps the first image while later
    // children are visited without effect.
    forChildren(c, [&](Orvi::ObjectBase* o) {
        if (!found) found = asImage(o);
    });
    return found;
}
Orvi::ObjectStroke* firstStroke(Orvi::ObjectContainer* c) {
    Orvi::ObjectStroke* found = nullptr;
    forChildren(c, [&](Orvi::ObjectBase* o) {
        if (!found) found = asStroke(o);
    });
    return found;
}

// The index is kept as decimal text, which getImageBorder reads back through leadingInt. The line
// border helpers store -1 to say that no picture border is chosen. If the text cannot be built,
// the earlier value stays.
void setImageBorderIndex(Orvi::ObjectBase* o, int index) {
    Orvi::String text;
    if (text.Construct(std::to_string(index).c_str()))
        o->SetExtraDataString(imageBorderKey(), &text);
}
// The leading decimal number of the text: 0 for none, one that does not start with a number or
// does not fit an int.
int leadingInt(const Orvi::String* text) {
    const unsigned short* s = text ? text->GetPointer() : nullptr;
    if (!s) return 0;
    std::string ascii;
    const int length = std::max(0, text->GetLength());
    // Copies up to the first unit outside ASCII; below 0x80 the narrowing to char loses nothing. A
    // number can only stand in that part.
    for (int i = 0; i < length && s[i] < 0x80; ++i) ascii.push_back(static_cast<char>(s[i]));
    size_t at = ascii.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    // std::from_chars accepts a minus sign but no plus, so a plus is stepped over here. For "
    // 12px" at is 1 and the value 12; "+5" gives 5, "-1" gives -1 and "px" gives 0.
    if (ascii[at] == '+') ++at;
    int value = 0;
    const auto [end, ec] = std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), value);
    (void)end;
    // An overflow is reported through ec as well, so a number too large for an int ends as 0.
    return ec == std::errc() ? value : 0;
}

// Turns the image to a line border of this width and overwrites its picture border index with -1,
// so that getImageBorder no longer reports the earlier choice.
void lineBorder(Orvi::ObjectImage* image, float width) {
    image->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(kBorderLine));
    image->SetLineBorderWidth(width);
    setImageBorderIndex(image, -1);
}
void lineBorderColor(Orvi::ObjectImage* image, int color) {
    image->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(kBorderLine));
    image->SetLineBorderColor(static_cast<uint32_t>(color));
    setImageBorderIndex(image, -1);
}

std::string hexColor(int color) {
    // The returned array is owned here and freed by the unique_ptr; a null result gives "#0".
    std::unique_ptr<char[]> digits(VectorixIF::intToHexStr(color));
    return std::string("#") + (digits ? digits.get() : "0");
}
// A redraw of a shape needs both colours even when just one is being changed, so a colour that was
// never stored is taken from the fallback text.
int storedColor(Orvi::ObjectBase* shape, const char* name, const char* fallback) {
    const Orvi::String* text = shape->GetOorDataString(shapeKey(name));
    if (text && text->GetPointer()) return ObjectUtil::colorFromString(text);
    return VectorixIF::strToHex(fallback);
}
// Writes the colour as text in the "#" form that storedColor reads back. The setters call this
// before they redraw the shape.
void storeColor(Orvi::ObjectBase* shape, const char* name, int color) {
    Orvi::String text;
    if (text.Construct(hexColor(color).c_str())) shape->SetOorDataString(shapeKey(name), &text);
}

}  // namespace

// ---- Text

void ObjectPanelList::setTextColor(int color) {
    PANEL_TRACE("setTextColor(color=%d)", color);
    Orvi::ObjectList* list = getPanelObjects();
    // A null list ends the loop at once, and objects that are no text box are skipped.
    // OnObjectChanged is still called afterwards; the other setters with this loop work the same
    // way.
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (Orvi::ObjectTextBox* box = asText(list->Get(i)))
            box->SetTextColor(static_cast<uint32_t>(color));
    OnObjectChanged();
}

int ObjectPanelList::getTextStyle() {
    PANEL_TRACE("getTextStyle()");
    Orvi::ObjectList* list = getPanelObjects();
    // The first text box in list order speaks for the whole selection. The cast to unsigned char
    // keeps a style with its top bit set from turning negative, where 0xFF would look like the -1
    // that means no text box.
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (Orvi::ObjectTextBox* box = asText(list->Get(i)))
            return static_cast<unsigned char>(box->GetTextStyle());
    return -1;
}

void ObjectPanelList::setTextStyle(int style, bool add) {
    PANEL_TRACE("setTextStyle(style=%d,add=%d)", style, add);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectTextBox* box = asText(list->Get(i));
        if (!box) continue;
        const int c = static_cast<unsigned char>(box->GetTextStyle());
        // Style is a bit mask. Adding 2 to 1 gives 3; taking 2 from 3 gives 3 ^ 2 = 1. The
        // exclusive or runs only when all the bits are set, because it would otherwise switch
        // missing bits on. A box that needs no change is not written.
        if (add && (c & style) != style) box->SetTextStyle(static_cast<char>(c | style));
        if (!add && (c & style) == style) box->SetTextStyle(static_cast<char>(c ^ style));
    }
    OnObjectChanged();
}

float ObjectPanelList::getTextSize() {
    PANEL_TRACE("getTextSize()");
    Orvi::ObjectList* list = getPanelObjects();
    // Takes the size of the first text box; -1 means the selection holds none.
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (Orvi::ObjectTextBox* box = asText(list->Get(i))) return box->GetFontSize();
    return -1;
}

void ObjectPanelList::setTextSize(float size) {
    PANEL_TRACE("setTextSize(size=%f)", size);
    // NaN, infinity, zero and negative sizes are turned away before any box is touched, and no
    // change is reported.
    if (!std::isfinite(size) || size <= 0) return;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectTextBox* box = asText(list->Get(i));
        if (!box) continue;
        box->SetFontSize(size);
        Orvi::OrviTextMeasure measure;
        Orvi::RectF rect = box->GetRect();
        // Measured after SetFontSize so that the height belongs to the new size. Top and width
        // stay and the bottom moves: with top 100 and a minimum height of 48 the bottom becomes
        // 148. If measuring fails, the box keeps its rectangle.
        if (measure.Construct() && measure.SetObjectText(box)) {
            const int height = measure.GetMinimumHeight();
            if (height > 0) rect.bottom = rect.top + static_cast<float>(height);
        }
        box->SetRect(rect, false);
    }
    // Runs once, after the last box has its new rectangle.
    Fit();
    OnObjectChanged();
}

Orvi::String* ObjectPanelList::getTextFont() {
    PANEL_TRACE("getTextFont()");
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectTextBox* box = asText(list->Get(i));
        if (!box) continue;
        // Without a name from AppFont the result is the box's own string, reached through the
        // const_cast, so a caller must not write to it or delete it.
        auto* font = const_cast<Orvi::String*>(box->GetFont());
        // Only the first text box is asked: if it has no font text the result is null, even when
        // later boxes have one.
        if (!font || !font->GetPointer()) return nullptr;
        Orvi::String* name = AppFont::getFontName(font);
        return name ? name : font;
    }
    return nullptr;
}

void ObjectPanelList::setTextFont(Orvi::String* family) {
    PANEL_TRACE("setTextFont(family=%p)", static_cast<void*>(family));
    // Boxes store the font's file name, not the family name, so this does the reverse of
    // getTextFont. With no font list, an empty family or no matching file, stored is null and the
    // loop leaves all boxes as they are.
    Orvi::String* stored = AppFont::getFontList() && family && family->GetPointer()
                               ? AppFont::getFontFileName(family)
                               : nullptr;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; stored && list && i < list->GetCount(); ++i) {
        Orvi::ObjectTextBox* box = asText(list->Get(i));
        if (!box) continue;
        Orvi::String copy;
        if (copy.Construct(stored)) box->SetFont(&copy);
    }
    OnObjectChanged();
}

void ObjectPanelList::setTextAlign(int align) {
    PANEL_TRACE("setTextAlign(align=%d)", align);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (Orvi::ObjectTextBox* box = asText(list->Get(i)))
            box->SetTextAlignment(static_cast<Orvi::ObjectTextBox::AlignType>(align));
    OnObjectChanged();
}

void ObjectPanelList::setTextLineSpacing(float spacing, int type) {
    PANEL_TRACE("setTextLineSpacing(spacing=%f,type=%d)", spacing, type);
    // Same guard as for the text size: a spacing that is not finite and positive changes nothing
    // and is not reported.
    if (!std::isfinite(spacing) || spacing <= 0) return;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (Orvi::ObjectTextBox* box = asText(list->Get(i)))
            box->SetTextLineSpacingInfo(static_cast<Orvi::ObjectTextBox::LineSpacingType>(type),
                                        spacing);
    OnObjectChanged();
}

namespace {
// The last line-spacing record of the first text box: found, spacing, type. Null box: none.
struct Spacing {
    bool box = false;
    bool paragraphs = false;
    float spacing = 0;
    int type = 0;
};
Spacing firstSpacing(Orvi::ObjectList* list) {
    Spacing out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectTextBox* box = asText(list->Get(i));
        if (!box) continue;
        out.box = true;
        // The search ends at the first text box, with or without a paragraph list; later boxes are
        // not consulted.
        const Orvi::List* paragraphs = box->GetParagraphs();
        if (!paragraphs) return out;
        out.paragraphs = true;
        // There is no break, so the last line-spacing record wins: records of 1.2 and then 1.5
        // give 1.5. Other record types are skipped.
        for (int p = 0; p < paragraphs->GetCount(); ++p) {
            const auto* info =
                static_cast<const Orvi::ObjectTextBox::TextParagraphInfo*>(paragraphs->Get(p));
            if (!info || info->type != Orvi::ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING) continue;
            out.spacing = info->spacing;
            out.type = info->value.flag;
        }
        return out;
    }
    return out;
}
}  // namespace

float ObjectPanelList::getTextLineSpacing() {
    PANEL_TRACE("getTextLineSpacing()");
    const Spacing s = firstSpacing(getPanelObjects());
    // -1 means that there is no text box, or that the first one has no paragraph list. A list
    // without a line-spacing record gives the initial 0, as it does for the mode below.
    return s.paragraphs ? s.spacing : -1;
}

int ObjectPanelList::getTextLineSpacingMode() {
    PANEL_TRACE("getTextLineSpacingMode()");
    const Spacing s = firstSpacing(getPanelObjects());
    return s.paragraphs ? s.type : -1;
}

// ---- Fill

void ObjectPanelList::setFill(int color) {
    PANEL_TRACE("setFill(color=%d)", color);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // A text box only takes a new background colour, while a shape also has its picture drawn
        // again, which setShapeFillColor does. Other kinds have no fill and are skipped.
        if (Orvi::ObjectTextBox* box = asText(o))
            box->SetBackgroundColor(static_cast<uint32_t>(color));
        else if (isShapeImage(o))
            setShapeFillColor(o, color);
    }
    OnObjectChanged();
}

int ObjectPanelList::getFill() {
    PANEL_TRACE("getFill()");
    Orvi::ObjectList* list = getPanelObjects();
    int result = 0;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectTextBox* box = asText(o)) {
            const auto color = static_cast<int>(box->GetBackgroundColor());
            // One text box or shape without a fill makes the answer for the selection 0. Otherwise
            // the last one in list order wins: red and then blue gives blue. Objects of other
            // kinds do not count.
            if (color == 0) return 0;
            result = color;
        } else if (isShapeImage(o)) {
            const Orvi::String* fill = o->GetOorDataString(shapeKey("fillColor"));
            if (!fill || !fill->GetPointer()) return 0;
            result = ObjectUtil::colorFromString(fill);
        }
    }
    return result;
}

// ---- Borders

void ObjectPanelList::setBorderWidth(float width, float ratio) {
    PANEL_TRACE("setBorderWidth(width=%f,ratio=%f)", width, ratio);
    // Scaled once, so each object in the selection gets the same width.
    const float d = ObjectUtil::scaleLineWidth(ratio, width);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectImage* image = asBorderedImage(o)) {
            lineBorder(image, d);
        } else if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            // The frame's own look and a line border exclude each other: a width other than 0
            // hides the look, a width of 0 shows it again.
            if (Orvi::ObjectBase* look = frameImage(frame)) look->SetVisibility(d == 0);
            if (Orvi::ObjectImage* picture = framePicture(frame)) lineBorder(picture, d);
        } else if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            // A shaped frame has no single picture; the border goes on every image inside its
            // child containers.
            forFrameImages(shaped, [&](Orvi::ObjectImage* image) { lineBorder(image, d); });
        }
    }
    OnObjectChanged();
}

float ObjectPanelList::getBorderWidth() {
    PANEL_TRACE("getBorderWidth()");
    Orvi::ObjectList* list = getPanelObjects();
    float result = -1;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // A plain image or a photo frame ends the search, while a shaped frame only notes its
        // width and lets the loop go on. A shaped frame with width 4 followed by an image with
        // width 2 therefore gives 2.
        if (Orvi::ObjectImage* image = asBorderedImage(o)) return image->GetLineBorderWidth();
        if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            Orvi::ObjectImage* picture = framePicture(frame);
            return picture ? picture->GetLineBorderWidth() : result;
        }
        if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            // Each child container is represented by its first image, and the last child that has
            // one sets the result.
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectImage* image = firstImage(asContainer(child)))
                    result = image->GetLineBorderWidth();
            });
        }
    }
    return result;
}

void ObjectPanelList::setBorderColor(int color) {
    PANEL_TRACE("setBorderColor(color=%d)", color);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectImage* image = asBorderedImage(o)) {
            lineBorderColor(image, color);
        } else if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            Orvi::ObjectBase* look = frameImage(frame);
            Orvi::ObjectImage* lookImage = asImage(look);
            // The look is hidden only if it is an image with a line border of its own; any other
            // look stays visible when the colour changes.
            if (lookImage && lookImage->GetLineBorderWidth() != 0) look->SetVisibility(false);
            if (Orvi::ObjectImage* picture = framePicture(frame)) lineBorderColor(picture, color);
        } else if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forFrameImages(shaped,
                           [&](Orvi::ObjectImage* image) { lineBorderColor(image, color); });
        }
    }
    OnObjectChanged();
}

int ObjectPanelList::getBorderColor() {
    PANEL_TRACE("getBorderColor()");
    Orvi::ObjectList* list = getPanelObjects();
    int result = 0;
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // Follows the same order of precedence as getBorderWidth, with 0 as the result when
        // nothing with a border is found.
        if (Orvi::ObjectImage* image = asBorderedImage(o))
            return static_cast<int>(image->GetLineBorderColor());
        if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            Orvi::ObjectImage* picture = framePicture(frame);
            return picture ? static_cast<int>(picture->GetLineBorderColor()) : result;
        }
        if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectImage* image = firstImage(asContainer(child)))
                    result = static_cast<int>(image->GetLineBorderColor());
            });
        }
    }
    return result;
}

void ObjectPanelList::setImageBorder(const Orvi::Bitmap* border, Orvi::Rect ninePatch, int index,
                                     float left, float top, float right, float bottom) {
    PANEL_TRACE("setImageBorder(border=%p,index=%d)", static_cast<const void*>(border), index);
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectImage* image = asBorderedImage(o)) {
            image->SetImageBorder(border, ninePatch);
            image->SetImageBorderWidth(left, top, right, bottom);
            setImageBorderIndex(image, index);
        } else if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            if (Orvi::ObjectImage* picture = framePicture(frame)) {
                picture->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(kBorderPicture));
                picture->SetImageBorder(border, ninePatch);
                picture->SetImageBorderWidth(left, top, right, bottom);
                // The index is stored beside the bitmap because getImageBorder answers from this
                // number and does not look at the bitmap.
                setImageBorderIndex(picture, index);
            }
            // The frame's own look always gives way to a chosen picture border; setBorderNone
            // brings it back.
            if (Orvi::ObjectBase* look = frameImage(frame)) look->SetVisibility(false);
        }
    }
    OnObjectChanged();
}

int ObjectPanelList::getImageBorder() {
    PANEL_TRACE("getImageBorder()");
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // The first bordered image or photo frame decides. For an image, -1 is what the line
        // border helpers left behind, and missing text reads as 0.
        if (Orvi::ObjectImage* image = asBorderedImage(o))
            return leadingInt(image->GetExtraDataString(imageBorderKey()));
        if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            Orvi::ObjectImage* picture = framePicture(frame);
            // The stored index counts only while the picture border is in force; a frame with
            // another border type, or without a picture, reports -1.
            if (!picture || static_cast<int>(picture->GetBorderType()) != kBorderPicture) return -1;
            return leadingInt(picture->GetExtraDataString(imageBorderKey()));
        }
    }
    return -1;
}

void ObjectPanelList::setBorderNone() {
    PANEL_TRACE("setBorderNone()");
    const auto none = [](Orvi::ObjectImage* image) {
        image->SetLineBorderWidth(0);
        // The image's current nine-patch rectangle is handed back, so that only the bitmap is
        // given up.
        image->SetImageBorder(nullptr, image->GetNinePatchRect());
        image->SetBorderType(static_cast<Orvi::ObjectImage::BorderType>(0));
    };
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectImage* image = asImage(o)) {
            // Shapes are left alone, since their outline is a stroke drawn into the picture and
            // not an image border. The test starts from asImage, so images that asBorderedImage
            // refuses for other reasons are cleared too.
            if (!isShapeImage(o)) none(image);
        } else if (Orvi::ObjectTextBox* box = asText(o)) {
            box->SetLineBorderWidth(0);
            box->SetBorderType(static_cast<Orvi::ObjectTextBox::BorderType>(0));
        } else if (Orvi::ObjectContainer* frame = asPhotoFrame(o)) {
            if (Orvi::ObjectImage* picture = framePicture(frame)) {
                none(picture);
                picture->RemoveExtraDataString(imageBorderKey());
            }
            // Undoes the hiding done by the border setters, so the frame appears with its own look
            // again.
            if (Orvi::ObjectBase* look = frameImage(frame)) look->SetVisibility(true);
        }
    }
    OnObjectChanged();
}

int ObjectPanelList::getBorderType() {
    PANEL_TRACE("getBorderType()");
    int taken = 0;
    bool differ = false;
    // Compares each image's type with the one taken so far: 1 and 1 keep 1, while 1 and 4 set
    // differ. The early return is needed because forFrameImages cannot be stopped midway.
    const auto see = [&](Orvi::ObjectImage* image) {
        if (!image || differ) return;
        const int type = static_cast<int>(image->GetBorderType());
        if (taken == 0)
            taken = type;
        else if (type != taken)
            differ = true;
    };
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount() && !differ; ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectImage* image = asBorderedImage(o))
            see(image);
        else if (Orvi::ObjectContainer* frame = asPhotoFrame(o))
            see(framePicture(frame));
        else if (Orvi::ObjectContainer* shaped = asShapedFrame(o))
            forFrameImages(shaped, see);
    }
    // 0 stands for mixed border types as well as for no border.
    return differ ? 0 : taken;
}

// ---- Line size and colour

float ObjectPanelList::getMinPenSize(const Orvi::ObjectStroke* stroke) {
    // -1 for a null stroke is the same value as an unknown limit, so callers need a single test,
    // limit >= 0.
    if (!stroke) return -1;
    return ObjectUtil::getPenMinSize(getCanvasWindow(), stroke->GetPenName());
}

float ObjectPanelList::getMaxPenSize(const Orvi::ObjectStroke* stroke) {
    if (!stroke) return -1;
    return ObjectUtil::getPenMaxSize(getCanvasWindow(), stroke->GetPenName());
}

float ObjectPanelList::getMinStrokeSize() {
    PANEL_TRACE("getMinStrokeSize()");
    float result = kMinStrokeStart;
    // A pen without a known limit (-1) takes no part.
    const auto stroke = [&](Orvi::ObjectStroke* s) {
        const float limit = getMinPenSize(s);
        // Pen limits are multiplied by ten to match the scale of setStrokeSize. Pens with minimums
        // 0.5 and 2 give 5 and 20, so the result is 5; a shape in the selection would add 10 and
        // leave it at 5.
        if (limit >= 0) result = std::min(result, limit * 10);
    };
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectStroke* s = asStroke(o)) {
            stroke(s);
        } else if (asText(o)) {
            // A text box border may go down to nothing, so one text box brings the minimum to 0.
            result = std::min(result, 0.0f);
        } else if (isShapeImage(o)) {
            result = std::min(result, static_cast<float>(kMinShapeStroke));
        } else if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            // Each child container of a shaped frame is represented by its first stroke, and so is
            // an ordinary container below.
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectStroke* s = firstStroke(asContainer(child))) stroke(s);
            });
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            // Reached only by containers that are no shaped frame, since that test comes first.
            if (Orvi::ObjectStroke* s = firstStroke(c)) stroke(s);
        }
    }
    return result;
}

float ObjectPanelList::getMaxStrokeSize() {
    PANEL_TRACE("getMaxStrokeSize()");
    float result = -1;
    const auto stroke = [&](Orvi::ObjectStroke* s) {
        const float limit = getMaxPenSize(s);
        // The counterpart of the minimum: the widest limit wins. A pen with maximum 8 gives 80,
        // and a shape beside it raises the result to 100. With no limit found the result stays -1.
        if (limit >= 0) result = std::max(result, limit * 10);
    };
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectStroke* s = asStroke(o)) {
            stroke(s);
        } else if (asText(o) || isShapeImage(o)) {
            result = std::max(result, static_cast<float>(kMaxShapeStroke));
        } else if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectStroke* s = firstStroke(asContainer(child))) stroke(s);
            });
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            if (Orvi::ObjectStroke* s = firstStroke(c)) stroke(s);
        }
    }
    return result;
}

float ObjectPanelList::getStrokeSize() {
    PANEL_TRACE("getStrokeSize()");
    float result = -1;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectStroke* s = asStroke(o)) return s->GetPenSize();
        if (Orvi::ObjectTextBox* box = asText(o)) return box->GetLineBorderWidth();
        // The weight is stored in thousandths, as setShapeStrokeSize writes it, so 2500 reads back
        // as 2.5.
        if (isShapeImage(o))
            return static_cast<float>(o->GetOorDataInt(shapeKey("strokeWeight"))) / 1000;
        // Containers only note a size and let the loop go on, so a stroke, text box or shape later
        // in the list still decides. A shaped frame takes the first stroke of each child, an
        // ordinary container its last stroke.
        if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectStroke* s = firstStroke(asContainer(child)))
                    result = s->GetPenSize();
            });
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            forChildren(c, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectStroke* s = asStroke(child)) result = s->GetPenSize();
            });
        }
    }
    return result;
}

namespace {
// The size clamped to the pen's range (tenths); a limit the pen does not give is not applied.
float clampToPen(float size, float minPen, float maxPen) {
    // Size 120 with a maximum of 8 becomes 80, and size 3 with a minimum of 0.5 becomes 5. With
    // both limits at -1 the size passes unchanged.
    if (maxPen >= 0 && maxPen * 10 < size) return maxPen * 10;
    if (minPen >= 0 && size < minPen * 10) return minPen * 10;
    return size;
}
}  // namespace

void ObjectPanelList::setStrokeSize(int size, float ratio) {
    PANEL_TRACE("setStrokeSize(size=%d,ratio=%f)", size, ratio);
    // Zero and negative sizes are ignored altogether; setBorderNone is the way to take a text box
    // border off.
    if (size <= 0) return;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectStroke* s = asStroke(o)) {
            // Clamped before scaling, because the pen limits belong to the unscaled size.
            const float value =
                clampToPen(static_cast<float>(size), getMinPenSize(s), getMaxPenSize(s));
            const float pen = ObjectUtil::scaleLineWidth(ratio, value);
            // A scaled size of 0 or less is not written, so the stroke keeps the pen size it had.
            if (pen > 0) s->SetPenSize(pen);
        } else if (Orvi::ObjectTextBox* box = asText(o)) {
            const float value = static_cast<float>(std::clamp(size, 0, kMaxTextBorder));
            // The line type is set too, so that a box without a border gets one along with the
            // width.
            box->SetBorderType(static_cast<Orvi::ObjectTextBox::BorderType>(kBorderLine));
            box->SetLineBorderWidth(ObjectUtil::scaleLineWidth(ratio, value));
            box->SetLineBorderColor(box->GetLineBorderColor());
        } else if (isShapeImage(o)) {
            // Shapes are images and containers come last; this method hands each to a helper, and
            // OnObjectChanged is called once after the loop.
            setShapeStrokeSize(o, size, ratio);
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            setContainerStrokeSize(static_cast<float>(size), ratio, c);
        }
    }
    OnObjectChanged();
}

void ObjectPanelList::setContainerStrokeSize(float size, float ratio,
                                             Orvi::ObjectContainer* container) {
    PANEL_TRACE("setContainerStrokeSize(size=%f,ratio=%f)", size, ratio);
    // Each stroke is clamped to the limits of its own pen, so one call can leave strokes of
    // different pens at different sizes. Children that are no stroke are skipped.
    const auto apply = [&](Orvi::ObjectBase* o) {
        Orvi::ObjectStroke* s = asStroke(o);
        if (!s) return;
        const float pen =
            ObjectUtil::scaleLineWidth(ratio, clampToPen(size, getMinPenSize(s), getMaxPenSize(s)));
        if (pen > 0) s->SetPenSize(pen);
    };
    // The strokes of a shaped frame lie one level deeper, inside its child containers; other
    // containers hold them directly.
    if (asShapedFrame(container)) {
        forChildren(container,
                    [&](Orvi::ObjectBase* child) { forChildren(asContainer(child), apply); });
    } else {
        forChildren(container, apply);
    }
}

void ObjectPanelList::setShapeStrokeSize(Orvi::ObjectBase* shape, int size, float ratio) {
    PANEL_TRACE("setShapeStrokeSize(size=%d,ratio=%f)", size, ratio);
    if (!shape) return;
    // Clamped to 10 to 100 before scaling: a size of 5 is treated as 10 and a size of 300 as 100.
    const float w = ObjectUtil::scaleLineWidth(
        ratio, static_cast<float>(std::clamp(size, kMinShapeStroke, kMaxShapeStroke)));
    // Stored as a whole number of thousandths, so a width of 2.5 is kept as 2500 and getStrokeSize
    // can return the fraction.
    shape->SetOorDataInt(shapeKey("strokeWeight"),
                         ObjectUtil::toStoredInt(static_cast<double>(w) * 1000));
    // The new weight shows only once the picture is rebuilt. Colours that were never stored fall
    // back to opaque black for the stroke and transparent for the fill.
    ObjectUtil::updateShapeBitmap(shape, w, storedColor(shape, "strokeColor", kStrokeDefault),
                                  storedColor(shape, "fillColor", kFillDefault), getNote());
}

void ObjectPanelList::setShapeStrokeColor(Orvi::ObjectBase* shape, int color) {
    PANEL_TRACE("setShapeStrokeColor(color=%d)", color);
    if (!shape) return;
    // Stored first so that later redraws find it; the redraw below uses the argument itself and
    // does not read the text back.
    storeColor(shape, "strokeColor", color);
    ObjectUtil::updateShapeBitmap(
        shape, static_cast<float>(shape->GetOorDataInt(shapeKey("strokeWeight")) / 1000), color,
        storedColor(shape, "fillColor", kFillDefault), getNote());
}

void ObjectPanelList::setShapeFillColor(Orvi::ObjectBase* shape, int color) {
    PANEL_TRACE("setShapeFillColor(color=%d)", color);
    if (!shape) return;
    // Mirrors setShapeStrokeColor: here the fill is the new value and the stroke colour comes from
    // the stored text or its default.
    storeColor(shape, "fillColor", color);
    ObjectUtil::updateShapeBitmap(
        shape, static_cast<float>(shape->GetOorDataInt(shapeKey("strokeWeight")) / 1000),
        storedColor(shape, "strokeColor", kStrokeDefault), color, getNote());
}

void ObjectPanelList::setStrokeColor(int color) {
    PANEL_TRACE("setStrokeColor(color=%d)", color);
    // Strokes inside containers take the colour as given, alpha included, whereas a stroke
    // selected directly keeps its own alpha.
    const auto withChildren = [&](Orvi::ObjectBase* o) {
        if (Orvi::ObjectStroke* s = asStroke(o)) s->SetColor(static_cast<uint32_t>(color));
    };
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        if (Orvi::ObjectStroke* s = asStroke(o)) {
            // Takes red, green and blue from the argument and alpha from the stroke: 0x80FF0000
            // applied to 0xFF0000FF gives 0xFFFF0000. A see-through pen thus stays see-through
            // when its colour changes.
            const uint32_t rgb = static_cast<uint32_t>(color) & 0x00FFFFFFu;
            s->SetColor(rgb | (s->GetColor() & 0xFF000000u));
        } else if (Orvi::ObjectTextBox* box = asText(o)) {
            // Choosing a colour also switches the box to a line border.
            box->SetBorderType(static_cast<Orvi::ObjectTextBox::BorderType>(kBorderLine));
            box->SetLineBorderColor(static_cast<uint32_t>(color));
        } else if (isShapeImage(o)) {
            setShapeStrokeColor(o, color);
        } else if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                forChildren(asContainer(child), withChildren);
            });
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            forChildren(c, withChildren);
        }
    }
    OnObjectChanged();
}

int ObjectPanelList::getStrokeColor() {
    PANEL_TRACE("getStrokeColor()");
    int result = 0;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // A stroke, text box or shape ends the search with its colour; containers only note one,
        // so a later object can replace it.
        if (Orvi::ObjectStroke* s = asStroke(o)) return static_cast<int>(s->GetColor());
        if (Orvi::ObjectTextBox* box = asText(o))
            return static_cast<int>(box->GetLineBorderColor());
        if (isShapeImage(o)) {
            const Orvi::String* text = o->GetOorDataString(shapeKey("strokeColor"));
            // A shape without a stored colour reports 0 here, not the opaque black with which it
            // would be drawn.
            return text && text->GetPointer() ? ObjectUtil::colorFromString(text) : 0;
        }
        if (Orvi::ObjectContainer* shaped = asShapedFrame(o)) {
            forChildren(shaped, [&](Orvi::ObjectBase* child) {
                if (Orvi::ObjectStroke* s = firstStroke(asContainer(child)))
                    result = static_cast<int>(s->GetColor());
            });
        } else if (Orvi::ObjectContainer* c = asContainer(o)) {
            if (Orvi::ObjectStroke* s = firstStroke(c)) result = static_cast<int>(s->GetColor());
        }
    }
    return result;
}

bool ObjectPanelList::isAllTransparentPen() {
    PANEL_TRACE("isAllTransparentPen()");
    const Orvi::OrviPenManager::PenNames names;
    Orvi::ObjectList* list = getPanelObjects();
    for (int i = 0; list && i < list->GetCount(); ++i) {
        Orvi::ObjectBase* o = list->Get(i);
        // Only objects with the stroke type are judged. A selection without any, an empty one
        // included, therefore returns true.
        if (!hasType(o, kTypeStroke)) continue;
        Orvi::ObjectStroke* s = asStroke(o);
        const Orvi::String* pen = s ? s->GetPenName() : nullptr;
        // One stroke with another pen, or without a pen name, settles the answer as false;
        // CompareTo gives 0 for equal names.
        if (!pen || pen->GetLength() <= 0 || pen->CompareTo(&names.MagicPen) != 0) return false;
    }
    return true;
}

}  // namespace ControlCore
