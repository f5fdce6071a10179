/*
 * Carries the view's events into the stored settings and out to the editor's listeners. Pen and
 * text changes go both ways, remover and selection changes go to the settings alone, and the other
 * events are passed to the matching listener slot, if it is filled. A reported setting is first
 * compared with the stored record and written when it differs. The post-draw adapter also feeds
 * the guide drawer before it calls the editor. Text-box menu adapters can outlive the helper's
 * body, so they enrol with it and test their pointer to it.
 */
#include "CanvasHelper/OrviViewAdapters.h"

#include <cmath>
#include <memory>

#include "CanvasHelper/CanvasHelperImpl.h"
#include "StringConversions/StringConversions.h"
#include "orvi/Log.h"
#include "orvi/LogQuiet.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kAdaptersTag = "[CORE] ";
// The view's general text setting, as against an open text box's.
constexpr int kViewTextState = 1;

// Compares the characters and not the pointers, so two separate String objects with the same text
// count as equal.
bool SameOrviText(const Orvi::String* a, const Orvi::String* b) {
    return stringToCString(a) == stringToCString(b);
}

// Sizes are compared exactly, and NaN would differ even from itself; onChanged therefore tests for
// a finite size before it asks.
bool PenDiffers(const Orvi::OrviSettingPenInfo& a, const Orvi::OrviSettingPenInfo& b) {
    return a.color != b.color || !SameOrviText(a.advancedSetting, b.advancedSetting) ||
           a.isCurvable != b.isCurvable || !SameOrviText(a.name, b.name) || a.size != b.size;
}

// Every field but the line-spacing type.
bool TextDiffers(const Orvi::OrviSettingTextInfo& a, const Orvi::OrviSettingTextInfo& b) {
    return a.align != b.align || a.backgroundColor != b.backgroundColor || a.color != b.color ||
           a.direction != b.direction || !SameOrviText(a.font, b.font) || a.indent != b.indent ||
           a.lineSpacing != b.lineSpacing || a.size != b.size || a.style != b.style;
}

}  // namespace

// Each adapter takes the listener table before it calls out: a listener may clear its
// registration, or the helper may go, while it is being told.

void OrviViewPostZoomListener::onPostZoom(int zoomedWidth, int zoomedHeight) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->postZoom) table->postZoom->onPostZoom(zoomedWidth, zoomedHeight);
}

// Reports the touch as handled whether or not a listener is set; nothing the listener does changes
// the result.
bool OrviViewTouchListener::onTouch(QWidget* view, Orvi::MotionEvent* event, int kind) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->touch) table->touch->onTouch(view, event, kind);
    return true;
}

// Stores the reported pen if it differs, then tells the editor which of colour and size changed.
// With a stored size of 5 and a report of 8 in the same colour, the record is written and
// onSizeChanged(8) is the one call made. With no stored pen, both count as changed.
void OrviViewPenChangeListener::onChanged(Orvi::OrviSettingPenInfo info) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    SettingView* settingView = m_body->settingView.get();
    // The stored current pen as it was; a store edited by hand may hold none.
    std::unique_ptr<Orvi::OrviSettingPenInfo> before;
    // A copy is needed because setSettingPenInfo below replaces the stored record; compared with
    // the live record, the new values would look unchanged and the editor would not be told.
    if (settingView)
        if (const Orvi::OrviSettingPenInfo* stored = settingView->getCurrentSettingPenInfo())
            before = std::make_unique<Orvi::OrviSettingPenInfo>(*stored);
    // A size that is not finite blocks both the storing and the size call, but a new colour in the
    // same report still reaches the editor.
    const bool finite = std::isfinite(info.size);
    if (!finite)
        ORVI_LOG(0, kAdaptersTag,
                 "OrviViewPenChangeListener::onChanged() - size not finite, "
                 "not stored");
    else if (settingView && (!before || PenDiffers(info, *before)))
        settingView->setSettingPenInfo(info);
    // From here on the code uses locals alone, because the listener may bring the helper down.
    if ((!before || before->color != info.color) && table->penChange)
        table->penChange->onColorChanged(info.color);
    // The slot is read again, since onColorChanged may have cleared it.
    if (finite && (!before || before->size != info.size) && table->penChange)
        table->penChange->onSizeChanged(info.size);
}

// Reports for an open text box skip the settings, but the editor hears of every report with its
// state, even when nothing differs from the stored record.
void OrviViewTextChangeListener::onChanged(Orvi::OrviSettingTextInfo info, int state) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (state == kViewTextState)
        if (SettingView* settingView = m_body->settingView.get()) {
            const Orvi::OrviSettingTextInfo* stored = settingView->getSettingTextInfo();
            if (!stored || TextDiffers(info, *stored)) settingView->setSettingTextInfo(info, state);
        }
    if (table->textChange) table->textChange->onChanged(state);
}

void OrviViewTextChangeListener::onSelectionChanged(int start, int end) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->textChange) table->textChange->onSelectionChanged(start, end);
}

void OrviViewTextChangeListener::onMoreButtonDown(int) {}

void OrviViewTextChangeListener::onFocusChanged(bool focused) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->textChange) table->textChange->onFocusChanged(focused);
}

// Has no editor listener to call: its work is to keep the stored remover in step with the view.
// The finite check comes first, as NaN would compare as different and be stored.
void OrviViewCutterChangeListener::onChanged(Orvi::OrviSettingRemoverInfo info) {
    SettingView* settingView = m_body->settingView.get();
    if (!settingView) return;
    if (!std::isfinite(info.size)) {
        ORVI_LOG(0, kAdaptersTag,
                 "OrviViewCutterChangeListener::onChanged() - size not finite, "
                 "not stored");
        return;
    }
    const Orvi::OrviSettingRemoverInfo* stored = settingView->getCurrentSettingRemoverInfo();
    if (!stored || stored->type != info.type || stored->size != info.size)
        settingView->setSettingRemoverInfo(info);
}

// The type is the one field compared, so a report with the same type writes nothing.
void OrviViewSelectionChangeListener::onChanged(Orvi::OrviSettingSelectionInfo info) {
    SettingView* settingView = m_body->settingView.get();
    if (!settingView) return;
    const Orvi::OrviSettingSelectionInfo* stored = settingView->getSettingSelectionInfo();
    if (!stored || stored->type != info.type) settingView->setSettingSelectionInfo(info);
}

void OrviViewReplayListener::onProgressChanged(int progress, int value) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->replay) table->replay->onReplayProgress(progress, value);
}

void OrviViewReplayListener::onCompleted() {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->replay) table->replay->onReplayCompleted();
}

void OrviViewPostDrawListener::onDraw(QPainter* painter, float panX, float panY, float ratio,
                                      float frameStartX, float frameStartY, Orvi::RectF* rect) {
    // Told at every paint: its routine lines would fill a diagnosing log.
    Orvi::Log::Quiet quiet;
    // Taken before the drawer runs and kept until the editor's call is done.
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    // Guides are painted before the editor's own drawing, so that drawing lies on top of them.
    // With a null painter the guides are skipped, yet the listener is still called and receives
    // the null.
    if (CanvasObjectGuideDrawer* drawer = m_body->guideDrawer.get()) {
        // An event without a rectangle keeps the frame the drawer was last given.
        if (rect) drawer->setDrawInfo(panX, panY, ratio, frameStartX, frameStartY, *rect);
        if (painter) drawer->drawGuides(*painter, m_body->currentPageDoc);
    }
    if (table->draw)
        table->draw->onPostDraw(painter, panX, panY, ratio, frameStartX, frameStartY, rect);
}

// Runs no guide drawing and leaves the drawer's frame alone; the post-draw adapter does both.
void OrviViewPreDrawListener::onDraw(QPainter* painter, float panX, float panY, float ratio,
                                     float frameStartX, float frameStartY, Orvi::RectF* rect) {
    Orvi::Log::Quiet quiet;
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->draw)
        table->draw->onPreDraw(painter, panX, panY, ratio, frameStartX, frameStartY, rect);
}

// The text is converted to a QString for the editor, while the object pointer is passed on as it
// came.
void OrviViewHyperTextListener::onSelected(Orvi::String* text, int kind, Orvi::ObjectBase* object) {
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->hyperText) table->hyperText->onSelected(stringToCString(text), kind, object);
}

void OrviViewCanvasCursorPosChangedEventListener::onMousePosChanged(unsigned flags, int x, int y) {
    // Told at every pointer move.
    Orvi::Log::Quiet quiet;
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->cursorPos) table->cursorPos->onCursorPosChanged(flags, x, y);
}

OrviControlTextBoxContextMenuEventListener::OrviControlTextBoxContextMenuEventListener(
    CanvasHelper* helper, CanvasHelperImpl* body)
    : OrviViewAdapterBase(helper, body) {
    // The body must not be null here. It keeps this raw pointer so that it can reach the adapter
    // later; the destructor takes it out again.
    m_body->contextMenuAdapters.insert(this);
}

// After detach the body may be gone, so the null test keeps the destructor from touching its set.
OrviControlTextBoxContextMenuEventListener::~OrviControlTextBoxContextMenuEventListener() {
    if (m_body) m_body->contextMenuAdapters.erase(this);
}

void OrviControlTextBoxContextMenuEventListener::OnSelected(int itemId) {
    if (!m_body) return;
    const std::shared_ptr<CanvasListenerSlots> table = m_body->listeners;
    if (table->contextMenu) table->contextMenu->onItemSelected(itemId);
}

// Leaves its entry in contextMenuAdapters, so the set can be walked while its adapters are
// detached. The entry must not be used once the menu deletes the adapter.
void OrviControlTextBoxContextMenuEventListener::detach() {
    m_helper = nullptr;
    m_body = nullptr;
}

}  // namespace ControlCore
