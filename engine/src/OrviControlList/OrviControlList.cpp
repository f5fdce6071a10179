#include "orvi/OrviControlList.h"

#include <memory>
#include <new>

#include "OrviControlList/ControlListImpl.h"
#include "orvi/Fail.h"
#include "orvi/ObjectList.h"
#include "orvi/PageDoc.h"

namespace Orvi {

namespace {
constexpr FailSite kListFail{"[OrviSDK-engine] OrviControlList: ", 0};
}  // namespace

OrviObjectUtilEventListener::OrviObjectUtilEventListener() = default;
OrviObjectUtilEventListener::OrviObjectUtilEventListener(const OrviObjectUtilEventListener&) {}
OrviObjectUtilEventListener& OrviObjectUtilEventListener::operator=(
    const OrviObjectUtilEventListener&) {
    return *this;
}
OrviObjectUtilEventListener::~OrviObjectUtilEventListener() = default;

OrviControlList::OrviControlList(PageDoc* page) : OrviControlBase(page) {
    OrviControlBase::Construct();
}

OrviControlList::~OrviControlList() {
    delete mListImpl;
}

bool OrviControlList::Construct() {
    if (mListImpl) return ORVI_FAIL(kListFail, E_ALREADY_INIT);
    std::unique_ptr<ControlListImpl> impl;
    try {
        impl.reset(new (std::nothrow) ControlListImpl());
        if (impl) impl->mGroup.mObjectGroup.reset(new (std::nothrow) ControlObjectGroup());
    } catch (const std::bad_alloc&) {
        impl.reset();
    }
    if (!impl || !impl->mGroup.mObjectGroup || !impl->mGroup.mObjectGroup->Construct())
        return ORVI_FAIL(kListFail, E_OUT_OF_MEMORY);
    impl->mGroup.mIsGroup = true;
    impl->mGroup.mGroupChanged = true;
    impl->mGroup.mObjectGroup->SetUtilListener(this);
    mListImpl = impl.release();
    // The group object is the control's own: listed, never held.
    SetUnheldObject(mListImpl->mGroup.mObjectGroup.get());
    return true;
}

void OrviControlList::SetControlObject(ObjectList* objects) {
    SetObjectList(objects);
    if (!mListImpl) return;
    ControlObjectGroup* group = mListImpl->mGroup.mObjectGroup.get();
    mListImpl->mHolds.Replace(objects, group);
    group->SetMembers(objects);
    group->SetUtilListener(this);
}

ObjectList* OrviControlList::GetControlObject() {
    return OrviControlBase::GetObjectList();
}

ObjectList* OrviControlList::GetObject() {
    return OrviControlBase::GetObjectList();
}

ObjectList* OrviControlList::GetObjectList() {
    if (mListImpl && mListImpl->mGroup.mIsGroup)
        return mListImpl->mGroup.mObjectGroup->GetMembers();
    return OrviControlBase::GetObjectList();
}

void OrviControlList::SetGroup(bool group) {
    if (mListImpl) {
        if (mListImpl->mGroup.mIsGroup != group) mListImpl->mGroup.mGroupChanged = true;
        mListImpl->mGroup.mIsGroup = group;
    }
    if (mTouchState) mTouchState->Reset();
}

bool OrviControlList::IsGroup() {
    return mListImpl && mListImpl->mGroup.mIsGroup;
}

bool OrviControlList::RefreshListCoordinateInfo() {
    mListCoordinateInfo.Reset();
    if (mActionListener) mActionListener->OnRequestCoordinateInfo(&mListCoordinateInfo);
    return mListCoordinateInfo.AcceptHostAnswer();
}

RectF OrviControlList::GetRect() {
    if (!mListImpl || !mListImpl->mGroup.mIsGroup) return OrviControlBase::GetRect();
    RectF rect = mListImpl->mGroup.mObjectGroup->GetRect();
    if (!RefreshListCoordinateInfo()) return RectF();
    mListCoordinateInfo.ToView(&rect);
    return rect;
}

void OrviControlList::SetListener(ActionEventListener* listener) {
    mActionListener = listener;
    OrviControlBase::SetListener(listener);
}

void OrviControlList::OnRequestCoordinateInfo(ControlCoordinateInfo* info) {
    if (mActionListener && info) mActionListener->OnRequestCoordinateInfo(info);
}

void OrviControlList::OnFlip(int direction, ObjectBase* object) {
    OrviControlBase::OnFlip(direction, object);
}

void OrviControlList::OnObjectChanged() {
    OrviControlBase::OnObjectChanged();
}

void OrviControlList::UpdateGroup() {
    if (!mListImpl || !mListImpl->mGroup.mGroupChanged) return;
    ControlListImpl::Group& g = mListImpl->mGroup;
    g.mGroupChanged = false;
    ControlObjectGroup* group = g.mObjectGroup.get();
    if (g.mIsGroup) {
        ObjectList* current = OrviControlBase::GetObjectList();
        // A list that already is the group (the mode went off and on again before a paint)
        // keeps the members the group has.
        const bool isGroupAlready = current && current->GetCount() == 1 && current->Get(0) == group;
        if (!isGroupAlready) group->SetMembers(current);
        ObjectList only;
        if (only.Construct() && only.Add(group)) SetObjectList(&only);
    } else {
        SetObjectList(group->GetMembers());
    }
    Fit();
}

void OrviControlList::DrawListHighlight(QPainter* painter) {
    if (!mListImpl) return;
    DrawHighlights(painter, mListImpl->mGroup.mObjectGroup->GetMembers(), true);
}

void OrviControlList::OnDraw(QPainter* painter) {
    if (!painter) return;
    UpdateGroup();
    if (GetStyle() == 3) return;
    if (mListImpl && mListImpl->mGroup.mIsGroup) DrawListHighlight(painter);
    OrviControlBase::OnDraw(painter);
}

void OrviControlList::PlaceGroup(ObjectBase* first) {
    if (!mListImpl || !first || !RefreshListCoordinateInfo()) return;
    RectF r = first->GetRect();
    mListCoordinateInfo.ToView(&r);
    mListImpl->mGroup.mObjectGroup->PlaceAround(r, mListCoordinateInfo.ratio);
}

void OrviControlList::OnZoom() {
    if (!mListImpl || !mListImpl->mGroup.mIsGroup) {
        OrviControlBase::OnZoom();
        return;
    }
    if (!mPageDoc) return;
    const ObjectList* selected = mPageDoc->GetSelectedObject();
    if (!selected || selected->GetCount() == 0) return;
    PlaceGroup(selected->Get(0));
    Fit();
}

void OrviControlList::OnSizeChanged(int w, int h, int oldw, int oldh) {
    if (!mListImpl) return;
    ObjectList* members = mListImpl->mGroup.mObjectGroup->GetMembers();
    if (!members || members->GetCount() == 0) return;
    const std::shared_ptr<bool> alive = AliveToken();
    OrviControlBase::OnSizeChanged(w, h, oldw, oldh);
    if (!alive || !*alive) return;
    PlaceGroup(members->Get(0));
    Fit();
}

}  // namespace Orvi
