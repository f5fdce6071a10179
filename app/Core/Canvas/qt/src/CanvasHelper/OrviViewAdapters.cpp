#include "CanvasHelper/OrviViewAdapters.h"

#include "CanvasHelper/CanvasHelperImpl.h"
#include "StringConversions/StringConversions.h"

namespace ControlCore {

void OrviViewPostZoomListener::onPostZoom(int zoomedWidth, int zoomedHeight) {
    if (m_body->postZoomListener) m_body->postZoomListener->onPostZoom(zoomedWidth, zoomedHeight);
}

bool OrviViewTouchListener::onTouch(QWidget* view, Orvi::MotionEvent* event, int kind) {
    if (m_body->touchListener) m_body->touchListener->onTouch(view, event, kind);
    return true;
}

void OrviViewPenChangeListener::onChanged(Orvi::OrviSettingPenInfo info) {
    if (!m_body->penChangeListener) return;
    m_body->penChangeListener->onColorChanged(info.color);
    m_body->penChangeListener->onSizeChanged(info.size);
}

void OrviViewTextChangeListener::onChanged(Orvi::OrviSettingTextInfo, int state) {
    if (m_body->textChangeListener) m_body->textChangeListener->onChanged(state);
}

void OrviViewTextChangeListener::onSelectionChanged(int start, int end) {
    if (m_body->textChangeListener) m_body->textChangeListener->onSelectionChanged(start, end);
}

void OrviViewTextChangeListener::onMoreButtonDown(int) {}

void OrviViewTextChangeListener::onFocusChanged(bool focused) {
    if (m_body->textChangeListener) m_body->textChangeListener->onFocusChanged(focused);
}

void OrviViewCutterChangeListener::onChanged(Orvi::OrviSettingRemoverInfo) {}

void OrviViewSelectionChangeListener::onChanged(Orvi::OrviSettingSelectionInfo) {}

void OrviViewReplayListener::onProgressChanged(int progress, int value) {
    if (m_body->replayListener) m_body->replayListener->onReplayProgress(progress, value);
}

void OrviViewReplayListener::onCompleted() {
    if (m_body->replayListener) m_body->replayListener->onReplayCompleted();
}

void OrviViewPostDrawListener::onDraw(QPainter* painter, float panX, float panY, float ratio,
                                      float frameStartX, float frameStartY, Orvi::RectF* rect) {
    if (m_body->drawListener)
        m_body->drawListener->onPostDraw(painter, panX, panY, ratio, frameStartX, frameStartY,
                                         rect);
}

void OrviViewPreDrawListener::onDraw(QPainter* painter, float panX, float panY, float ratio,
                                     float frameStartX, float frameStartY, Orvi::RectF* rect) {
    if (m_body->drawListener)
        m_body->drawListener->onPreDraw(painter, panX, panY, ratio, frameStartX, frameStartY, rect);
}

void OrviViewHyperTextListener::onSelected(Orvi::String* text, int kind, Orvi::ObjectBase* object) {
    if (m_body->hyperTextListener)
        m_body->hyperTextListener->onSelected(stringToCString(text), kind, object);
}

void OrviViewCanvasCursorPosChangedEventListener::onMousePosChanged(unsigned flags, int x, int y) {
    if (m_body->cursorPosListener) m_body->cursorPosListener->onCursorPosChanged(flags, x, y);
}

OrviControlTextBoxContextMenuEventListener::OrviControlTextBoxContextMenuEventListener(
    CanvasHelper* helper, CanvasHelperImpl* body)
    : OrviViewAdapterBase(helper, body) {
    m_body->contextMenuAdapters.insert(this);
}

OrviControlTextBoxContextMenuEventListener::~OrviControlTextBoxContextMenuEventListener() {
    if (m_body) m_body->contextMenuAdapters.erase(this);
}

void OrviControlTextBoxContextMenuEventListener::OnSelected(int itemId) {
    if (m_body && m_body->contextMenuListener) m_body->contextMenuListener->onItemSelected(itemId);
}

void OrviControlTextBoxContextMenuEventListener::detach() {
    m_helper = nullptr;
    m_body = nullptr;
}

}  // namespace ControlCore
