// The object manager's text objects: text boxes where the user tapped or pasted, the page's main
// text box that the editor opens for typing, and voice tags (a container of a background, an
// icon and a title box standing for a recorded memo). Each object is held by a unique_ptr until
// the page takes it, so that a refused one is deleted once on every path.

#include <QString>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectTraceQt.h"
#include "ObjectUtil/ObjectUtil.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Bitmap.h"
#include "orvi/List.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectImage.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviControlTextBox.h"
#include "orvi/OrviSettingInfo.h"
#include "orvi/OrviTextMeasure.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

// A tapped text box starts at least this many view pixels left of the area's right edge.
constexpr int kTapRightRoom = 30;
// A pasted text box keeps this far inside the placement area.
constexpr int kPasteInset = 20;
// The control type of a text-box control.
constexpr int kTextBoxControlType = 1;

// Voice-tag layout, in units of the page ratio.
constexpr float kTagBackgroundExtra = 53;
constexpr float kTagHeight = 96;
constexpr float kTagIconInset = 1;
constexpr float kTagIconSide = 85;
constexpr float kTagTitleLeft = 90;
constexpr float kTagTitleTop = 20;
constexpr float kTagTitleHeight = 75;
constexpr float kTagTitleShrink = 35;
constexpr float kTagTitleMaxWidth = 542;
constexpr float kTagFontSize = 42;
constexpr float kTagLineSpacing = 16;
constexpr int kTagTitlePadding = 25;
// The title box's margins (left, top, right, bottom).
constexpr float kTagMargins[4] = {1.6f, 1.3f, 1.6f, -0.4f};
// Part ids within a voice tag.
constexpr int kTagBackgroundId = 1;
constexpr int kTagIconId = 2;
constexpr int kTagTitleId = 3;
// The interval type of the title's font-size span: it grows with text typed at its end.
constexpr int32_t kTagSpanInterval = 3;

const Orvi::String* key(ObjectConfigSpec::Key k) {
    return ObjectConfigSpec::string(k);
}

class TagText {
public:
    explicit TagText(const char* text) { m_text.Construct(text); }
    const Orvi::String* get() const { return &m_text; }

private:
    Orvi::String m_text;
};

std::unique_ptr<Orvi::ObjectTextBox> makeTextBox() {
    auto box = std::make_unique<Orvi::ObjectTextBox>();
    if (!box->Construct()) return nullptr;
    return box;
}

// A new text box of type value 17 whose height follows its text.
std::unique_ptr<Orvi::ObjectTextBox> newTypedTextBox() {
    std::unique_ptr<Orvi::ObjectTextBox> box = makeTextBox();
    if (!box) return nullptr;
    setObjectType(box.get(), OBJECT_TYPE_TEXT_BOX);
    box->SetAutoFitOption(Orvi::ObjectTextBox::AUTO_FIT_VERTICAL);
    return box;
}

bool admitTextObject(ObjectManager& manager, std::unique_ptr<Orvi::ObjectBase> object,
                     bool select) {
    if (!object || !manager.update(object.get(), select)) return false;
    object.release();
    return true;
}

Orvi::PageDoc* shownPage(ObjectManager& manager) {
    NoteHelper* note = manager.getNote();
    return note ? note->getCurrentPageDoc() : nullptr;
}

int textLength(const Orvi::ObjectTextBox* box) {
    const Orvi::String* text = box->GetText();
    return text && text->GetPointer() ? std::max(text->GetLength(), 0) : 0;
}

// The text setting's size, or the default record's when it is not a finite size above 0.
float settingSize(const Orvi::OrviSettingTextInfo& setting) {
    if (std::isfinite(setting.size) && setting.size > 0) return setting.size;
    return Orvi::OrviSettingTextInfo().size;
}

Orvi::OrviSettingTextInfo currentSetting(ObjectManager& manager) {
    Orvi::OrviSettingTextInfo setting;
    NoteHelper* note = manager.getNote();
    if (note && note->getCanvasHelper()) note->getCanvasHelper()->getTextSettingInfo(setting);
    return setting;
}

}  // namespace

// ---- Text boxes

void ObjectManager::insertText(int x, int y, float rightMargin, Orvi::Rect clientRect, int unused) {
    (void)unused;
    OBJECT_TRACE("insertText() (x=%d, y=%d)", x, y);
    setMultiInsertStatus(false);
    const Orvi::Rect area = getNoteClientRect(clientRect);
    if (int64_t{area.right} - x < kTapRightRoom) x = area.right - kTapRightRoom;
    if (!ObjectUtil::checkTextBoundary(area.left, area.top, area.right, area.bottom, x, y)) {
        OBJECT_TRACE("insertText() : no room for text at the point");
        return;
    }
    NoteHelper* note = getNote();
    if (!note || !note->getCanvasHelper()) return;
    const float zoom = note->getCanvasHelper()->getZoomRatio();
    const float size = settingSize(currentSetting(*this));
    const Orvi::RectF viewRect{static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>(area.right - area.left) - rightMargin,
                               static_cast<float>(y) + size * zoom};
    std::unique_ptr<Orvi::ObjectTextBox> box = newTypedTextBox();
    if (!box) return;
    box->SetOutOfCanvasEnabled(true);
    applyTextSetting(box.get());
    box->SetRect(ObjectUtil::convertAbsolute(viewRect, note), true);
    admitTextObject(*this, std::move(box), true);
}

void ObjectManager::insertTextString(const Orvi::String* text, Orvi::Rect clientRect) {
    OBJECT_TRACE("insertTextString()");
    setMultiInsertStatus(false);
    NoteHelper* note = getNote();
    if (!note) return;
    const Orvi::Rect area = getNoteClientRect(clientRect);
    const int half = ObjectUtil::getRectHeight(area) / 2;
    const Orvi::RectF viewRect{
        static_cast<float>(area.left + kPasteInset), static_cast<float>(area.top + kPasteInset),
        static_cast<float>(area.right - kPasteInset), static_cast<float>(half + half / 2)};
    const Orvi::RectF placed = ObjectUtil::convertAbsolute(viewRect, note);

    // A box to measure the text's height with the setting applied.
    std::unique_ptr<Orvi::ObjectTextBox> measuring = newTypedTextBox();
    if (!measuring) return;
    measuring->SetRect(placed, true);
    measuring->SetText(text);
    measuring->SetOutOfCanvasEnabled(true);
    applyTextSetting(measuring.get());
    Orvi::OrviTextMeasure measure;
    if (!measure.Construct()) return;
    measure.SetObjectText(measuring.get());
    Orvi::RectF rect = measuring->GetRect();
    if (const int height = measure.GetMinimumHeight(); height > 0)
        rect.bottom = rect.top + static_cast<float>(height);
    Orvi::PageDoc* page = shownPage(*this);
    const float limit = (page ? static_cast<float>(page->GetHeight()) : 0.0f) - kPageBottomMargin;
    const bool clipped = rect.bottom > limit;
    if (clipped) rect.bottom = limit;

    std::unique_ptr<Orvi::ObjectTextBox> box = newTypedTextBox();
    if (!box) return;
    box->SetRect(rect, true);
    // A clipped paste keeps its height: the selected box's layout would otherwise grow it to
    // the page bottom, as it does a box typed into.
    if (clipped && rect.bottom > rect.top)
        box->SetMaxSize(box->GetMaxWidth(), rect.bottom - rect.top);
    box->SetText(text);
    box->SetOutOfCanvasEnabled(true);
    applyTextSetting(box.get());
    if (!admitTextObject(*this, std::move(box), true))
        setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
}

void ObjectManager::insertTextString(const QString& text, Orvi::Rect clientRect) {
    Orvi::String converted;
    if (!cstringToString(text, &converted)) return;
    insertTextString(&converted, clientRect);
}

// ---- The main text box

void ObjectManager::setMainTextBoxRect(float left, float top, float unused, float height) {
    (void)unused;
    setMainTextBoxRect(
        Orvi::RectF{left, top, static_cast<float>(getNoteWidth()) - left, top + height});
}

void ObjectManager::markMainTextBox(Orvi::ObjectBase* object) {
    if (object) object->SetExtraDataInt(key(ObjectConfigSpec::MAIN_TEXTBOX), 1);
}

bool ObjectManager::createMainTextBox(bool select) {
    OBJECT_TRACE("createMainTextBox() (select=%d)", select);
    Orvi::PageDoc* page = shownPage(*this);
    if (!page) return false;
    page->SetHistoryTag();
    std::unique_ptr<Orvi::ObjectTextBox> box = newTypedTextBox();
    if (!box) return false;
    box->SetRect(getMainTextBoxRect(), true);
    applyTextSetting(box.get());
    setCurrentObject(box.get());
    markMainTextBox(box.get());
    if (!admitTextObject(*this, std::move(box), select)) {
        setCurrentObject(static_cast<const Orvi::ObjectBase*>(nullptr));
        return false;
    }
    return true;
}

void ObjectManager::editMainTextBox() {
    OBJECT_TRACE("editMainTextBox()");
    NoteHelper* note = getNote();
    Orvi::PageDoc* page = shownPage(*this);
    if (!note || !page || !note->getCanvasHelper()) return;
    Orvi::ObjectTextBox* chosen = nullptr;
    Orvi::ObjectTextBox* firstMarked = nullptr;
    const Orvi::ObjectList* objects = page->GetObjectList();
    for (int i = 0; objects && i < objects->GetCount(); ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (!object || object->GetType() != Orvi::ObjectBase::TYPE_TEXT_BOX) continue;
        auto* box = static_cast<Orvi::ObjectTextBox*>(object);
        if (box->GetExtraDataInt(key(ObjectConfigSpec::MODIFIED_TEXTBOX)) == 1) {
            chosen = box;
            break;
        }
        if (!firstMarked && box->GetExtraDataInt(key(ObjectConfigSpec::MAIN_TEXTBOX)) != 0)
            firstMarked = box;
    }
    if (!chosen) chosen = firstMarked;
    if (!chosen) return;
    const int length = textLength(chosen);
    chosen->SetCursorPos(length > 0 ? length : chosen->GetCursorPos());
    chosen->SetRotable(false);

    // A control closed by the panel gate (openMainTextBox closes the panel first) stays the
    // view's until it is replaced: a new one is made.
    Orvi::OrviControlBase* shown = getCurrentControl();
    if (shown && shown->IsClosed()) shown = nullptr;
    std::unique_ptr<Orvi::OrviControlTextBox> made;
    Orvi::OrviControlTextBox* control = nullptr;
    if (!shown) {
        made = std::make_unique<Orvi::OrviControlTextBox>(
            note->getPageDoc(note->getCurrentPageIndex()));
        if (!made->Construct()) return;
        control = made.get();
    } else {
        if (shown->GetControlType() != kTextBoxControlType) return;
        control = dynamic_cast<Orvi::OrviControlTextBox*>(shown);
        if (!control) return;
    }
    control->SetControlObject(chosen);
    control->SetEditable(true);
    control->SetDimEnabled(false);
    setCurrentObject(chosen);
    if (shown) {
        note->updateCanvasView();
    } else {
        note->getCanvasHelper()->setControl(made.get());
        // The view owns a control it shows; one it did not take is deleted here.
        if (getCurrentControl() != made.get()) return;
        made.release();
        Orvi::ObjectList selection;
        if (selection.Construct() && selection.Add(chosen)) page->SelectObject(&selection);
    }
    control->SetIsCustomControl(false);
}

void ObjectManager::openMainTextBox() {
    OBJECT_TRACE("openMainTextBox()");
    closePanel();
    const Orvi::ObjectList* list = getMainTextBoxList();
    if (list && list->GetCount() > 0)
        editMainTextBox();
    else
        createMainTextBox(true);
}

// ---- Voice tags

ObjectManager::VoiceTagGeometry ObjectManager::voiceTagGeometry(int x, int y, float ratio,
                                                                int titleWidth) {
    const float r = std::isfinite(ratio) && ratio > 0 ? ratio : 1.0f;
    const float left = static_cast<float>(x) * r, top = static_cast<float>(y);
    const float width = static_cast<float>(titleWidth);
    VoiceTagGeometry g{};
    g.background = {left, top, left + (width + kTagBackgroundExtra) * r, top + kTagHeight * r};
    g.icon = {left + kTagIconInset * r, top + kTagIconInset * r,
              left + kTagIconInset * r + kTagIconSide * r,
              top + kTagIconInset * r + kTagIconSide * r};
    g.title = {left + kTagTitleLeft * r, top + kTagTitleTop * r,
               left + kTagTitleLeft * r + (width - kTagTitleShrink) * r,
               top + kTagTitleTop * r + kTagTitleHeight * r};
    g.container = ObjectUtil::getUnionRect(ObjectUtil::getUnionRect(g.background, g.icon), g.title);
    g.marginLeft = kTagMargins[0] * r;
    g.marginTop = kTagMargins[1] * r;
    g.marginRight = kTagMargins[2] * r;
    g.marginBottom = kTagMargins[3] * r;
    g.fontSize = kTagFontSize * r;
    g.lineSpacing = kTagLineSpacing * r;
    const float cap = static_cast<float>(ObjectUtil::toStoredInt(kTagTitleMaxWidth * r));
    const float titleWide = g.title.right - g.title.left;
    if (titleWide > cap) {
        const float cut = titleWide - cap;
        g.title.right = g.title.left + cap;
        g.title.bottom = g.container.bottom;
        g.container.right -= cut;
        g.background.right -= cut;
    }
    return g;
}

int ObjectManager::voiceTagTitleWidth(const Orvi::String* title) {
    return ObjectUtil::getVoiceTagLabelWidth(title, nullptr) - ObjectUtil::kVoiceTagLabelPadding +
           kTagTitlePadding;
}

void ObjectManager::insertVoiceTag(const Orvi::Bitmap* icon, const Orvi::String* title,
                                   const Orvi::String* filePath, int time, int x, int y,
                                   const Orvi::Bitmap* background, Orvi::Rect backgroundStretch) {
    OBJECT_TRACE("insertVoiceTag() (x=%d, y=%d, time=%d)", x, y, time);
    NoteHelper* note = getNote();
    if (!note || !shownPage(*this)) return;
    const VoiceTagGeometry g =
        voiceTagGeometry(x, y, ObjectUtil::getPageRatio(note), voiceTagTitleWidth(title));
    const TagText containerId("ContainerID"), none("");

    auto container = std::make_unique<Orvi::ObjectContainer>();
    if (!container->Construct()) return;

    auto backgroundPart = std::make_unique<Orvi::ObjectImage>();
    if (!backgroundPart->Construct()) return;
    backgroundPart->SetRect(g.background, true);
    if (background) backgroundPart->SetImage(background, backgroundStretch);
    backgroundPart->SetExtraDataInt(containerId.get(), kTagBackgroundId);
    Orvi::ObjectImage* backgroundShown = backgroundPart.get();
    if (!container->AppendObject(backgroundPart.get())) return;
    backgroundPart.release();

    auto iconPart = std::make_unique<Orvi::ObjectImage>();
    if (!iconPart->Construct()) return;
    iconPart->SetRect(g.icon, true);
    if (icon) iconPart->SetImage(icon);
    iconPart->SetOutOfCanvasEnabled(true);
    iconPart->SetExtraDataInt(containerId.get(), kTagIconId);
    if (!container->AppendObject(iconPart.get())) return;
    iconPart.release();

    std::unique_ptr<Orvi::ObjectTextBox> titlePart = makeTextBox();
    if (!titlePart) return;
    titlePart->SetRect(g.title, true);
    titlePart->SetText(title);
    titlePart->SetEllipsisType(Orvi::ObjectTextBox::ELLIPSIS_DOTS);
    titlePart->SetMargin(g.marginLeft, g.marginTop, g.marginRight, g.marginBottom);
    // The records cover the title as the box kept it (at most its longest text).
    const auto length = static_cast<uint16_t>(std::min(textLength(titlePart.get()), 0xFFFF));
    {
        Orvi::ObjectTextBox::TextSpanInfo span;
        span.type = Orvi::ObjectTextBox::SPAN_TYPE_FONT_SIZE;
        span.start = 0;
        span.end = length;
        span.intervalType = kTagSpanInterval;
        span.value.size = g.fontSize;
        Orvi::ObjectTextBox::TextParagraphInfo paragraph;
        paragraph.type = Orvi::ObjectTextBox::PARAGRAPH_TYPE_LINE_SPACING;
        paragraph.start = 0;
        paragraph.end = length;
        paragraph.value.flag = 0;
        paragraph.spacing = g.lineSpacing;
        Orvi::List spans, paragraphs;
        if (spans.Construct() && spans.Add(&span)) titlePart->SetSpan(&spans);
        if (paragraphs.Construct() && paragraphs.Add(&paragraph))
            titlePart->SetParagraph(&paragraphs);
        spans.RemoveAll();
        paragraphs.RemoveAll();
    }
    setObjectType(titlePart.get(), OBJECT_TYPE_TEXT_BOX);
    titlePart->SetExtraDataInt(containerId.get(), kTagTitleId);
    Orvi::ObjectTextBox* titleShown = titlePart.get();
    if (!container->AppendObject(titlePart.get())) return;
    titlePart.release();

    setObjectType(container.get(), OBJECT_TYPE_VOICE_TAG);
    container->SetExtraDataString(key(ObjectConfigSpec::TITLE), title ? title : none.get());
    container->SetExtraDataString(key(ObjectConfigSpec::VOICE_FILE_PATH),
                                  filePath ? filePath : none.get());
    container->SetExtraDataInt(key(ObjectConfigSpec::TIME), time);
    // The cut title and shrunk background, set again now that they are children.
    titleShown->SetRect(g.title, true);
    backgroundShown->SetRect(g.background, true);
    container->SetRect(g.container, true);
    container->SetResizeOption(Orvi::ObjectBase::RESIZE_OPTION_DISABLE);
    container->SetRotable(false);
    admitTextObject(*this, std::move(container), true);
}

}  // namespace ControlCore
