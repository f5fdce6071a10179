/*
 * Takes setting records from the caller, keeps the view's own copy and passes the values on. The
 * pen, eraser, remover and selection setters run one way: store, repair where a size is held, set
 * the canvas, then call the listener last, so that it hears of values the canvas already has. Text
 * settings split on whether a control is open: without one the view's record changes, with a text
 * box open the box receives the record. ApplyTextDefaults later turns the stored text record into
 * spans and paragraphs for a text box that has none. Without a canvas a setter returns before it
 * stores anything.
 */
#include <cmath>

#include "Glue/OrviCanvasGlue.h"
#include "OrviView/OrviViewImpl.h"
#include "orvi/List.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlBase.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

// The five setting records: the view keeps a copy of each, repairs sizes out of range, hands the
// values to the canvas and an open text box, and tells the change listeners.

namespace Orvi {
namespace {

// The package under which the plug-in list knows the pens.
constexpr const char* kPenClassPrefix = "com.velmora.mobile.sdk.pen.pen.preload.";
// The font of a text box's first look.
constexpr const char* kDefaultFont = "Roboto-Regular";
// Serves only while no text setting has been stored; ApplyTextDefaults then writes it into the
// stored record, so later boxes start from it too.
constexpr float kFirstTextBoxSize = 36.0f;

// The test is strict, so a size equal to the limit stands.
bool Below(float size, float limit) {
    return size < limit;
}

}  // namespace

void OrviViewImpl::SetPenSettingInfo(const OrviSettingPenInfo& info) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setPenSettingInfo");
    mPenSettingInfo = info;
    // Only a negative size is replaced, and by 10 rather than by the limit: -3 becomes 10, while 0
    // stays 0.
    if (Below(mPenSettingInfo.size, 0.0f)) mPenSettingInfo.size = 10.0f;
    // The canvas is given the pen's full class name, so prefix and name are joined first. If
    // either step fails, the style call is skipped and the canvas keeps its style, though colour
    // and size still go through.
    String className;
    if (className.Construct(kPenClassPrefix) && className.Append(mPenSettingInfo.name))
        native_canvas_setPenStyle(m_NativeCanvas, &className);
    native_canvas_setPenColor(m_NativeCanvas, mPenSettingInfo.color);
    native_canvas_setPenSize(m_NativeCanvas, mPenSettingInfo.size);
    native_canvas_enablePenCurve(m_NativeCanvas, mPenSettingInfo.isCurvable);
    native_canvas_setAdvancedSetting(m_NativeCanvas, mPenSettingInfo.advancedSetting);
    // The pad is called with a pointer, so a local copy keeps the caller's const record out of its
    // reach.
    if (mZoomPad) {
        OrviSettingPenInfo given = info;
        mZoomPad->SetPenSettingInfo(&given);
    }
    if (listeners.pen) listeners.pen->onChanged(mPenSettingInfo);
}

void OrviViewImpl::SetEraserSettingInfo(const OrviSettingEraserInfo& info) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setEraserSettingInfo");
    mEraserSettingInfo = info;
    // An open text box follows the eraser type: the text type turns its text eraser on, another
    // type turns it off. TextBoxOf gives null for other controls, which are passed over.
    if (HasOpenControl())
        if (OrviControlTextBox* box = TextBoxOf(mControl))
            box->SetTextEraserEnabled(mEraserSettingInfo.type ==
                                      OrviSettingEraserInfo::ERASER_TYPE_TEXT);
    // Here the limit is also the replacement: 0.25 and -3 both become 1.
    if (Below(mEraserSettingInfo.size, 1.0f)) mEraserSettingInfo.size = 1.0f;
    native_canvas_setEraserType(m_NativeCanvas, mEraserSettingInfo.type);
    native_canvas_setEraserSize(m_NativeCanvas, mEraserSettingInfo.size);
    if (mZoomPad) {
        OrviSettingEraserInfo given = info;
        mZoomPad->SetEraserSettingInfo(&given);
    }
    if (listeners.eraser) listeners.eraser->onChanged(mEraserSettingInfo);
}

void OrviViewImpl::SetRemoverSettingInfo(const OrviSettingRemoverInfo& info) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setRemoverSettingInfo");
    mRemoverSettingInfo = info;
    if (Below(mRemoverSettingInfo.size, 1.0f)) mRemoverSettingInfo.size = 1.0f;
    native_canvas_setRemoverType(m_NativeCanvas, mRemoverSettingInfo.type);
    native_canvas_setRemoverSize(m_NativeCanvas, mRemoverSettingInfo.size);
    if (mZoomPad) {
        OrviSettingRemoverInfo given = info;
        mZoomPad->SetRemoverSettingInfo(&given);
    }
    if (listeners.remover) listeners.remover->onChanged(mRemoverSettingInfo);
}

void OrviViewImpl::SetSelectionSettingInfo(const OrviSettingSelectionInfo& info) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setSelectionSettingInfo");
    mSelectionSettingInfo = info;
    native_canvas_setSelectionType(m_NativeCanvas, mSelectionSettingInfo.type);
    if (listeners.selection) listeners.selection->onChanged(mSelectionSettingInfo);
}

void OrviViewImpl::SetTextSettingInfo(const OrviSettingTextInfo& info) {
    if (!m_NativeCanvas) return VIEW_NO_CANVAS("setTextSettingInfo");
    if (!HasOpenControl()) {
        // On a page 1440 wide a size of -1 becomes 1440 / 200 x 10 = 72. NaN needs the finite
        // test, because NaN < 0 is false. The flag set here keeps ApplyTextDefaults from putting
        // its first size over this one.
        mTextSettingInfo = info;
        mTextSettingGiven = true;
        // A size below 0, or not finite, becomes the page width / 200 x 10.
        if (!std::isfinite(mTextSettingInfo.size) || mTextSettingInfo.size < 0.0f)
            mTextSettingInfo.size = float(double(GetCanvasWidth()) / 200.0) * 10.0f;
        if (mTextSettingInfo.style < 0) mTextSettingInfo.style = 0;
        SendTextChange(mTextSettingInfo, 1);
        return;
    }
    if (OrviControlTextBox* box = TextBoxOf(mControl)) {
        OrviSettingTextInfo copy = info;
        box->SetTextSettingInfo(&copy);
    }
    SendTextChange(mTextSettingInfo, 2);
}

// While a text box is open its own record is the current one, matching where SetTextSettingInfo
// sends new values; otherwise the view's record answers.
OrviSettingTextInfo OrviViewImpl::GetTextSettingInfo() {
    if (HasOpenControl())
        if (OrviControlTextBox* box = TextBoxOf(mControl)) return box->GetTextSettingInfo();
    return mTextSettingInfo;
}

void OrviViewImpl::SendTextChange(const OrviSettingTextInfo& info, int state) {
    if (listeners.text) listeners.text->onChanged(info, state);
}

// Fills in only what the box lacks. Spans and paragraphs are tested apart, so a box with spans but
// no paragraphs still gets alignment and line spacing. The type test must come before the
// static_cast, which checks nothing itself.
void OrviViewImpl::ApplyTextDefaults(ObjectBase* object) {
    if (!object || object->GetType() != ObjectBase::TYPE_TEXT_BOX) return;
    auto* box = static_cast<ObjectTextBox*>(object);
    const String* text = box->GetText();
    const int length = text ? std::max(0, text->GetLength()) : 0;
    // Span ends are 16 bits wide, so the length is capped before the cast: 70000 characters give
    // 65535, where a bare cast would wrap to 4464.
    const uint16_t end = uint16_t(std::min(length, 0xFFFF));
    const List* spans = box->GetSpans();
    if (!spans || spans->GetCount() == 0) {
        if (!mTextSettingGiven) {
            mTextSettingInfo.size = kFirstTextBoxSize;
            mTextSettingGiven = true;
        }
        // The list is handed addresses, so the records and the font are declared outside the loop:
        // they must still exist when SetSpan reads them.
        ObjectTextBox::TextSpanInfo records[7];
        String font;
        const bool haveFont = font.Construct(kDefaultFont);
        const int kinds[7] = {
            ObjectTextBox::SPAN_TYPE_FONT_SIZE,     ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR,
            ObjectTextBox::SPAN_TYPE_BOLD,          ObjectTextBox::SPAN_TYPE_ITALIC,
            ObjectTextBox::SPAN_TYPE_UNDERLINE,     ObjectTextBox::SPAN_TYPE_FONT_NAME,
            ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION};
        List list;
        if (list.Construct()) {
            for (int i = 0; i < 7; ++i) {
                ObjectTextBox::TextSpanInfo& r = records[i];
                r.type = kinds[i];
                r.start = 0;
                r.end = end;
                r.intervalType = 1;
                switch (kinds[i]) {
                    case ObjectTextBox::SPAN_TYPE_FONT_SIZE:
                        r.value.size = mTextSettingInfo.size;
                        break;
                    case ObjectTextBox::SPAN_TYPE_FOREGROUND_COLOR:
                        r.value.color = 0xFF000000u;
                        break;
                    case ObjectTextBox::SPAN_TYPE_FONT_NAME:
                        // The box copies the name; the list only lends it.
                        r.value.name = haveFont ? &font : nullptr;
                        break;
                    case ObjectTextBox::SPAN_TYPE_TEXT_DIRECTION:
                        r.value.number = 0;
                        break;
                    default:
                        r.value.flag = false;
                        break;
                }
                list.Add(&r);
            }
            box->SetSpan(&list);
        }
    }
    const List* paragraphs = box->GetParagraphs();
    if (!paragraphs || paragraphs->GetCount() == 0) {
        ObjectTextBox::TextParagraphInfo align;
        align.type = ObjectTextBox::PARAGRAPH_TYPE_ALIGN;
        align.start = 0;
        align.end = end;
        align.value.flag = uint8_t(mTextSettingInfo.align);
        ObjectTextBox::TextParagraphInfo spacing;
        spacing.type = ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
        spacing.start = 0;
        spacing.end = end;
        spacing.value.flag = uint8_t(mTextSettingInfo.lineSpacingType);
        spacing.spacing = mTextSettingInfo.lineSpacing;
        List list;
        // The box gets both paragraph records or neither, since a failed Construct or Add skips
        // the call.
        if (list.Construct() && list.Add(&align) && list.Add(&spacing)) box->SetParagraph(&list);
    }
}

}  // namespace Orvi
