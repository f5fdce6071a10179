#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTransform>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OrviControlBase/ControlHighlight.h"
#include "OrviControlBase/ControlRecords.h"
#include "OrviControlBase/ObjectHolds.h"
#include "orvi/CGdiPlusBitmapResource.h"
#include "orvi/List.h"
#include "orvi/ObjectList.h"
#include "orvi/OrviControlBase.h"
#include "orvi/String.h"

namespace Orvi {

// The pens a control draws with, by number (ControlPenFor): each call makes the pen afresh, so
// nothing of an earlier pen carries over.
class CControlPen {
public:
    QPen GetPen(int number) const;
};

// The control's context-menu state: the menu made from the item records it holds.
class CContextMenuHolder {
public:
    explicit CContextMenuHolder(OrviControlBase* owner) : mOwner(owner) {}
    ~CContextMenuHolder();
    CContextMenuHolder(const CContextMenuHolder&) = delete;
    CContextMenuHolder& operator=(const CContextMenuHolder&) = delete;

    bool mFirstDraw = true;
    bool mVisible = true;
    List* mItemList = nullptr;  // OrviContextMenuItemInfo* records, owned with their names
    bool mDirty = false;
    OrviContextMenu* mMenu = nullptr;  // owned
    OrviControlBase* mOwner;

    // Puts the menu (and the text popup) beside the owner and asks for it to be shown; x and y,
    // when both are not -1, place it relative to the parent window instead.
    void Show(int x, int y);
    void Hide();
};

// The implementation record of a control; the kinds of control and the clipping test read and
// write it directly.
class ControlBaseImpl {
public:
    ControlBaseImpl() = default;
    virtual ~ControlBaseImpl();  // clears mAlive
    ControlBaseImpl(const ControlBaseImpl&) = delete;
    ControlBaseImpl& operator=(const ControlBaseImpl&) = delete;

    // Fills rect with a translucent shade (pen 3's colour) when dimming is on.
    void DimFill(QPainter* painter, const RectF* rect) const;

    int mControlType = 0;
    CTouchPoints mLastPoint;
    ObjectList* mObjectBaseList = nullptr;  // owned list; the objects are the page's
    List mRectList;                         // RectF* entries, owned, view pixels
    CControlPen mPenFactory;
    Rect mDrawRect;
    bool mTouchEnabled = true;
    bool mMoveStarted = false;
    std::map<std::u16string, std::unique_ptr<CGdiPlusBitmapResource>> mImageCache;
    OrviControlBase::CoordinateInfo mCoordinateInfo;
    RectF mBorderRect;
    CHandleZones mHandleZones;
    int mStyle = 0;
    bool mDimEnabled = false;
    bool mMoved = false;
    bool mDragging = false;
    OrviContextMenuEventListener* mMenuListener = nullptr;
    bool mVisible = true;
    RectF mDownRect;
    std::unique_ptr<String> mPanKey;
    QPointer<QWidget> mParentWnd;
    // False once the record is destroyed: a control that calls its host checks it afterwards,
    // since the host may delete the control from within the call.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    // The text setting popup placed with the menu (SetTextSettingContextMenuWnd).
    QPointer<QWidget> mTextPopup;
    // The host was told of the close (once only; the kinds may set mIsClosed first).
    bool mCloseNotified = false;
    // The painter's transform when the current paint began: Rotate turns on top of it.
    QTransform mBaseTransform;
    // While the highlights are painted: the outline built for each highlighted stroke, so that
    // the stroke's own drawing takes it instead of building it again.
    std::vector<std::pair<const ObjectStroke*, ControlHighlight::Outline>> mPaintOutlines;
    size_t mPaintOutlineNext = 0;  // the stroke drawn next takes this one when it is its own
    // The handle pictures scaled to the size they are drawn at, by name.
    std::map<std::u16string, QImage> mHandlePictures;
    // The one listed object the control does not hold in the object registry.
    ObjectBase* mUnheld = nullptr;
    // One registry hold per listed object but mUnheld; given back when the list changes and
    // with the record.
    ObjectHolds mHolds;
};

}  // namespace Orvi
