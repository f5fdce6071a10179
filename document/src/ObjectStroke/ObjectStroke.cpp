// The stroke object: construction, names, pen properties, points, rects and attachment.
#include "orvi/ObjectStroke.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "ObjectBase/ObjectBaseImpl.h"
#include "ObjectStroke/ObjectStrokeImpl.h"
#include "ObjectStroke/StrokeTransform.h"
#include "_Common/DocLog.h"
#include "_Common/Geometry.h"
#include "_StringIDManager/StringIDManager.h"
#include "orvi/Handle.h"

namespace Orvi {

namespace {

// Builds and changes a pen stroke: its names, pen values, sample points, rect and rotation. While
// the stroke has a string table its names are counted ids in it, otherwise plain copies; attaching
// and detaching convert between the two, and the body's step methods serve both forms without
// recording. Setters that record take the old values and drawn rect first, change the body, then
// hand undo and redo words with an update rect to the history. Points are kept where they are
// drawn, rotation included, while the rect is kept unrotated, so a change to one has to allow for
// the angle.
std::unique_ptr<String> CopyOf(const String* text) {
    std::unique_ptr<String> copy(new (std::nothrow) String());
    if (!copy || !copy->Construct(text)) return nullptr;
    return copy;
}

bool IsMarker(const String* name) {
    // The name has to equal kMarkerPenName in full; a null name or one without characters is no
    // marker.
    return name && name->GetPointer() && name->CompareTo(kMarkerPenName) == 0;
}

// Sets a plain name to a copy of text; false when the copy cannot be made (the name is kept).
bool SetPlain(std::unique_ptr<String>& plain, const String* text, ObjectChangeFlag* changed) {
    // An equal text leaves the changed flag alone. It also covers a caller passing the held string
    // itself, which is therefore not replaced while it is being read.
    if (plain && plain->CompareTo(text) == 0) return true;
    std::unique_ptr<String> copy = CopyOf(text);
    if (!copy) return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    plain = std::move(copy);
    *changed = true;
    return true;
}

// Binds text in the table and makes it the id, releasing the id held before; the id's own
// reference is the one Bind takes.
bool SetId(StringIDManager* table, int32_t& id, const String* text, ObjectChangeFlag* changed) {
    if (!text) {
        if (id == -1) return true;
        table->Release(id);
        id = -1;
        *changed = true;
        return true;
    }
    // The new text is bound before the old id is released, because text may be the very string the
    // table holds under that id. A failed bind leaves the old id and its reference in place.
    const int bound = table->Bind(text);
    if (bound < 0) return false;
    if (bound == id) {
        // Bind has counted the same string a second time. With id 5 held and 5 returned, one
        // reference goes back, so the stroke still holds exactly one.
        table->Release(bound);
        return true;
    }
    if (id != -1) table->Release(id);
    id = bound;
    *changed = true;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Body

StringIDManager* ObjectStrokeImpl::Table() const {
    // Null for a stroke that is not attached, which is how the step methods and getters choose the
    // plain names over the ids.
    return base && base->attach ? base->attach->stringIDManager : nullptr;
}

bool ObjectStrokeImpl::IsRecording() const {
    return base && base->IsRecording();
}

bool ObjectStrokeImpl::PenNameStep(StringIDManager* table, const String* name) {
    isMarker = IsMarker(name);
    if (table) {
        // The first pen name a stroke gets also becomes its default name. The two ids own separate
        // references: with both at -1 and the text bound as 7, this Bind counts for the default
        // and the one inside SetId for the pen name.
        if (name && defaultPenNameId == -1) {
            const int id = table->Bind(name);
            if (id < 0) return false;
            defaultPenNameId = id;
            changed = true;
        }
        return SetId(table, penNameId, name, &changed);
    }
    if (!name) {
        if (penName) {
            penName.reset();
            changed = true;
        }
        return true;
    }
    // The plain form follows the same rule: the default is filled first if it is missing, and a
    // failed copy there stops before the pen name is touched.
    if (!defaultPenName && !SetPlain(defaultPenName, name, &changed)) return false;
    return SetPlain(penName, name, &changed);
}

bool ObjectStrokeImpl::DefaultPenNameStep(StringIDManager* table, const String* name) {
    if (table) {
        // The mirror of PenNameStep: a stroke without a pen name takes the default as its pen name
        // too. A null name fills nothing and just clears the default.
        if (name && penNameId == -1) {
            const int id = table->Bind(name);
            if (id < 0) return false;
            penNameId = id;
            changed = true;
        }
        return SetId(table, defaultPenNameId, name, &changed);
    }
    if (!name) {
        if (defaultPenName) {
            defaultPenName.reset();
            changed = true;
        }
        return true;
    }
    if (!penName && !SetPlain(penName, name, &changed)) return false;
    return SetPlain(defaultPenName, name, &changed);
}

bool ObjectStrokeImpl::AdvancedSettingStep(StringIDManager* table, const String* text) {
    // Unlike the pen names, the setting has no partner to fill, so a single id or string changes.
    if (table) return SetId(table, advancedPenSettingId, text, &changed);
    if (!text) {
        if (advancedPenSetting) {
            advancedPenSetting.reset();
            changed = true;
        }
        return true;
    }
    if (!SetPlain(advancedPenSetting, text, &changed)) {
        ORVI_DOC_LOG("SetAdvancedPenSetting penStyle->Set(_penStyle) == false");
        return false;
    }
    return true;
}

const String* ObjectStrokeImpl::PenName() const {
    StringIDManager* table = Table();
    // With a table the id alone counts, even if a plain string were still held. Without one the
    // result is the body's own string, which the next name change or attach may free.
    return table ? table->GetString(penNameId) : penName.get();
}

const String* ObjectStrokeImpl::DefaultPenName() const {
    StringIDManager* table = Table();
    return table ? table->GetString(defaultPenNameId) : defaultPenName.get();
}

const String* ObjectStrokeImpl::AdvancedSetting() const {
    StringIDManager* table = Table();
    return table ? table->GetString(advancedPenSettingId) : advancedPenSetting.get();
}

bool ObjectStrokeImpl::ReplacePoints(const PointF* newPoints, const float* pressures,
                                     const int32_t* timeStamps, const float* tilts,
                                     const float* orientations, int32_t count) {
    StrokePoints fresh;
    // The input is assigned to a separate object first, so a failure keeps the old points, and the
    // arrays may be the stroke's own storage, as handed out by GetPoint.
    if (!fresh.Assign(newPoints, pressures, timeStamps, tilts, orientations, count)) return false;
    // Equal points leave both the storage and the changed flag alone. After a swap the old arrays
    // die with fresh, so pointers taken from the getters earlier no longer hold.
    if (!(fresh == points)) {
        points.Swap(fresh);
        changed = true;
    }
    return true;
}

void ObjectStrokeImpl::RotatePointsTo(float angle) {
    // The starting angle is read from the owner, so this has to run before the new rotation is
    // stored there.
    RotatePointsBetween(owner->GetRotation(), angle);
}

void ObjectStrokeImpl::RotatePointsBetween(float from, float to) {
    if (points.Count() == 0 || from == to) return;
    // The turn is the difference of the angles: from 30 to 75 turns the points by 45 about the
    // centre of GetRect, which gives a flat side a length of 1.
    RotatePoints(points.MutablePoints(), points.Count(), CentreOf(owner->GetRect()), to - from);
}

void ObjectStrokeImpl::TransformPointsBetween(RectF from, RectF to) {
    // The old box is passed in because the owner's rect may already be the new one, as it is when
    // SetRect calls this.
    TransformPoints(points.MutablePoints(), points.Count(), from, to, owner->GetRotation());
}

RectF ObjectStrokeImpl::UnrotatedBox() const {
    // Turns the points back by the stroke's rotation about the centre of its present rect and
    // bounds them there. The stored rect must therefore still be the one the points were rotated
    // about.
    return UnrotatedBounds(points.Points(), points.Count(), CentreOf(owner->GetRect()),
                           owner->GetRotation());
}

void ObjectStrokeImpl::StoreRect(RectF rect) {
    owner->t_SetRect(rect);
}

StrokeSnapshot ObjectStrokeImpl::TakeSnapshot() const {
    StrokeSnapshot s;
    s.penNameId = penNameId;
    s.defaultPenNameId = defaultPenNameId;
    s.advancedPenSettingId = advancedPenSettingId;
    s.color = color;
    s.penSize = penSize;
    s.curveEnabled = curveEnabled;
    // The arrays are borrowed, not copied: the snapshot holds until the points are next changed.
    // Names go in as ids, so plain names of a stroke without a table are not carried.
    s.points = points.Points();
    s.pressures = points.Pressures();
    s.timeStamps = points.TimeStamps();
    s.tilts = points.Tilts();
    s.orientations = points.Orientations();
    s.count = points.Count();
    s.toolType = toolType;
    s.replayOnly = replayOnly;
    return s;
}

void ObjectStrokeImpl::RestoreSnapshot(const StrokeSnapshot& s) {
    if (StringIDManager* table = Table()) {
        // The default name goes first because setting it fills an empty pen name. PenNameStep then
        // puts the snapshot's pen name in place, clearing the filled one if the snapshot had none,
        // and settles isMarker.
        DefaultPenNameStep(table, table->GetString(s.defaultPenNameId));
        PenNameStep(table, table->GetString(s.penNameId));
        AdvancedSettingStep(table, table->GetString(s.advancedPenSettingId));
    }
    ReplacePoints(s.points, s.pressures, s.timeStamps, s.tilts, s.orientations, s.count);
    color = s.color;
    penSize = s.penSize;
    curveEnabled = s.curveEnabled;
    replayOnly = s.replayOnly;
    toolType = s.toolType;
    changed = true;
    StoreRect(owner->GetRect());
}

// Binds each name in the table: a plain text wins over an id kept from an earlier table or read
// from a page file; an id the table does not know leaves that name unset.
void ObjectStrokeImpl::BindNames(StringIDManager* table) {
    auto bind = [&](std::unique_ptr<String>& plain, int32_t& id, const char* what) {
        if (plain) {
            // The id is overwritten without a release: a plain text present here means the old id
            // value is a leftover that holds no reference in this table.
            const int bound = table->Bind(plain.get());
            if (bound < 0) {
                ORVI_DOC_LOG("OnAttach - %s not bound in the string table", what);
                id = -1;
                return;
            }
            id = bound;
            // From here on the table's reference keeps the text, and the getters read it through
            // the id. When the bind fails above, the plain text stays.
            plain.reset();
        } else if (id >= 0 && !table->Bind(id)) {
            ORVI_DOC_LOG("OnAttach - %s id %d is not in the page's string table", what, id);
            id = -1;
        }
    };
    bind(penName, penNameId, "pen name");
    bind(defaultPenName, defaultPenNameId, "default pen name");
    bind(advancedPenSetting, advancedPenSettingId, "advanced pen setting");
    // A name known just by its id had no text to compare until the table was there, so the marker
    // state is worked out again.
    isMarker = IsMarker(table->GetString(penNameId));
}

// Turns the names back into plain texts and gives the table its references back; the ids keep
// their values.
void ObjectStrokeImpl::UnbindNames(StringIDManager* table) {
    auto unbind = [&](std::unique_ptr<String>& plain, int32_t id) {
        if (id < 0) return;
        // The text is copied before the release, since giving back the last reference may free the
        // string in the table. A later BindNames prefers this copy to the leftover id.
        if (const String* text = table->GetString(id)) plain = CopyOf(text);
        table->Release(id);
    };
    unbind(defaultPenName, defaultPenNameId);
    unbind(penName, penNameId);
    unbind(advancedPenSetting, advancedPenSettingId);
}

// ---------------------------------------------------------------------------------------------
// Construction

ObjectStroke::ObjectStroke() {
    static std::once_flag rules;
    // The history's rules for stroke commands are in place before the first stroke can record one;
    // call_once keeps this to a single run even when threads create strokes at the same time.
    std::call_once(rules, &Doc::RegisterStrokeCommandRules);
}

ObjectStroke::~ObjectStroke() = default;

bool ObjectStroke::Construct() {
    return Construct(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
}

bool ObjectStroke::Construct(bool templateProperty) {
    return Construct(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, templateProperty);
}

bool ObjectStroke::Construct(const String* penName) {
    return Construct(penName, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
}

bool ObjectStroke::Construct(const String* penName, bool templateProperty) {
    return Construct(penName, nullptr, nullptr, nullptr, nullptr, nullptr, 0, templateProperty);
}

bool ObjectStroke::Construct(const String* penName, const PointF* points, const float* pressures,
                             const int32_t* timeStamps, int count) {
    return Construct(penName, points, pressures, timeStamps, nullptr, nullptr, count, false);
}

bool ObjectStroke::Construct(const String* penName, const PointF* points, const float* pressures,
                             const int32_t* timeStamps, int count, bool templateProperty) {
    return Construct(penName, points, pressures, timeStamps, nullptr, nullptr, count,
                     templateProperty);
}

bool ObjectStroke::Construct(const String* penName, const PointF* points, const float* pressures,
                             const int32_t* timeStamps, const float* tilts,
                             const float* orientations, int count) {
    return Construct(penName, points, pressures, timeStamps, tilts, orientations, count, false);
}

bool ObjectStroke::Construct(const String* penName, const PointF* points, const float* pressures,
                             const int32_t* timeStamps, const float* tilts,
                             const float* orientations, int count, bool templateProperty) {
    if (m_impl) return ORVI_FAIL(Doc::kFail, E_ALREADY_INIT);
    // The arguments are tested before the base is constructed, so a bad call leaves the object
    // unconstructed. Arrays matter just for a positive count: 0 with null arrays is an empty
    // stroke, which is what the short overloads pass. Tilts and orientations may be null.
    if (count > StrokePoints::kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    if (count > 0 && (!points || !pressures || !timeStamps)) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (!ObjectBase::Construct(TYPE_STROKE, templateProperty)) return false;
    SetRotable(false);
    // Keeps the SetRotable step from counting as a change. The base's version is called by name
    // because the stroke's own returns at once while there is no body.
    ObjectBase::ClearChangedFlag();
    // The body keeps a pointer to the base's body, so it can be made only after
    // ObjectBase::Construct.
    if (!ORVI_CONSTRUCT_BODY(m_impl, Doc::kFail, this, GetBaseImpl())) return false;
    // This sets the default pen name as well, since a new stroke has none.
    m_impl->PenNameStep(m_impl->Table(), penName);
    if (count > 0 &&
        !m_impl->points.Assign(points, pressures, timeStamps, tilts, orientations, count)) {
        return false;
    }
    // The points are already where they belong, so the base stores their bounds with the content
    // kept; a plain rect change would scale the points into the box.
    ObjectBase::SetRect(m_impl->points.Bounds(), true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pen

bool ObjectStroke::SetPenName(const String* name) {
    ORVI_BODY_OR(false, Doc::kFail);
    StringIDManager* table = m_impl->Table();
    const int32_t before = m_impl->penNameId;
    if (!m_impl->PenNameStep(table, name)) return false;
    // The command holds names as ids, so without a table there is nothing to record. A name that
    // ends on the id it started from records nothing either.
    if (!table || !m_impl->IsRecording() || before == m_impl->penNameId) return true;
    HistoryData undo, redo;
    undo.w[0].SetInt(before);
    redo.w[0].SetInt(m_impl->penNameId);
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_PEN_NAME, undo, redo,
                                    GetDrawnRect());
}

const String* ObjectStroke::GetPenName() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->PenName();
}

bool ObjectStroke::SetDefaultPenName(const String* name) {
    ORVI_BODY_OR(false, Doc::kFail);
    // No command is recorded for the default name, not even when the step also fills an empty pen
    // name.
    return m_impl->DefaultPenNameStep(m_impl->Table(), name);
}

const String* ObjectStroke::GetDefaultPenName() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->DefaultPenName();
}

bool ObjectStroke::SetAdvancedPenSetting(const String* setting) {
    ORVI_BODY_OR(false, Doc::kFail);
    StringIDManager* table = m_impl->Table();
    const int32_t before = m_impl->advancedPenSettingId;
    if (!m_impl->AdvancedSettingStep(table, setting)) return false;
    // The same conditions as for the pen name: a table, a recording history and an id that
    // differs.
    if (!table || !m_impl->IsRecording() || before == m_impl->advancedPenSettingId) return true;
    HistoryData undo, redo;
    undo.w[0].SetInt(before);
    redo.w[0].SetInt(m_impl->advancedPenSettingId);
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_ADVANCED_SETTING, undo, redo,
                                    GetDrawnRect());
}

const String* ObjectStroke::GetAdvancedPenSetting() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    return m_impl->AdvancedSetting();
}

bool ObjectStroke::SetColor(uint32_t color) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (color == m_impl->color) return true;
    const uint32_t before = m_impl->color;
    m_impl->color = color;
    m_impl->changed = true;
    if (!m_impl->IsRecording()) return true;
    HistoryData undo, redo;
    // The word is signed, so the colour travels as its bit pattern: 0xFF000000 is kept as
    // -16777216 and casts back to the same colour.
    undo.w[0].SetInt(static_cast<int32_t>(before));
    redo.w[0].SetInt(static_cast<int32_t>(color));
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_COLOR, undo, redo, GetDrawnRect());
}

uint32_t ObjectStroke::GetColor() const {
    ORVI_BODY_OR(kStrokeDefaultColor, Doc::kFail);
    return m_impl->color;
}

bool ObjectStroke::SetPenSize(float size) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Written as a negated test so that NaN is refused together with negative sizes; size < 0
    // would let it through. A size of 0 is accepted.
    if (!(size >= 0)) return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    if (size == m_impl->penSize) return true;
    const float before = m_impl->penSize;
    // GetDrawnRect depends on penSize, so the old extent has to be taken before the size changes.
    // Going from 10 to 4 on an ordinary pen shrinks the margin from 9 to 6, and the union below
    // still covers the old edge.
    const RectF drawnBefore = GetDrawnRect();
    m_impl->penSize = size;
    m_impl->changed = true;
    if (!m_impl->IsRecording()) return true;
    HistoryData undo, redo;
    undo.w[0].SetFloat(before);
    redo.w[0].SetFloat(size);
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_PEN_SIZE, undo, redo, update);
}

float ObjectStroke::GetPenSize() const {
    ORVI_BODY_OR(0.0f, Doc::kFail);
    return m_impl->penSize;
}

bool ObjectStroke::SetToolType(ToolType toolType) {
    ORVI_BODY_OR(false, Doc::kFail);
    // The tool type changes without a command of its own; with a history it travels in the
    // snapshot of a copy command.
    if (toolType < TOOL_TYPE_UNKNOWN || toolType > TOOL_TYPE_ERASER) {
        return ORVI_FAIL(Doc::kFail, E_INVALID_ARG);
    }
    if (m_impl->toolType != toolType) {
        m_impl->toolType = toolType;
        m_impl->changed = true;
    }
    return true;
}

ObjectStroke::ToolType ObjectStroke::GetToolType() const {
    ORVI_BODY_OR(TOOL_TYPE_UNKNOWN, Doc::kFail);
    const int32_t type = m_impl->toolType;
    // The body keeps a plain integer, so a value outside the enum is reported as unknown while the
    // stored number stays as it is.
    return type >= TOOL_TYPE_UNKNOWN && type <= TOOL_TYPE_ERASER ? static_cast<ToolType>(type)
                                                                 : TOOL_TYPE_UNKNOWN;
}

bool ObjectStroke::SetCurveEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    // Like the tool type, this marks the stroke changed but records no command.
    if (m_impl->curveEnabled != enabled) {
        m_impl->curveEnabled = enabled;
        m_impl->changed = true;
    }
    return true;
}

bool ObjectStroke::IsCurveEnabled() const {
    ORVI_BODY_OR(true, Doc::kFail);
    return m_impl->curveEnabled;
}

bool ObjectStroke::SetReplayOnlyEnabled(bool enabled) {
    ORVI_BODY_OR(false, Doc::kFail);
    m_impl->replayOnly = enabled;
    // Visibility is overwritten on each call, even when the mode does not change: passing false
    // shows a stroke that was hidden for another reason.
    SetVisibility(!enabled);
    return true;
}

bool ObjectStroke::IsReplayOnlyEnabled() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->replayOnly;
}

// ---------------------------------------------------------------------------------------------
// Points

bool ObjectStroke::SetPoint(const PointF* points, const float* pressures, const int32_t* timeStamps,
                            int count) {
    return SetPoint(points, pressures, timeStamps, nullptr, nullptr, count);
}

bool ObjectStroke::SetPoint(const PointF* points, const float* pressures, const int32_t* timeStamps,
                            const float* tilts, const float* orientations, int count) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (count > StrokePoints::kMaxCount) return ORVI_FAIL(Doc::kFail, E_OUT_OF_RANGE);
    const bool recording = m_impl->IsRecording();
    // The points before, kept by value so that the command can refer to them after the swap.
    StrokePoints before;
    try {
        // Copying the points costs time and memory, so it is done just when a command will need
        // them; the copy may throw, which is turned into an error code before anything has
        // changed.
        if (recording) before = m_impl->points;
    } catch (const std::bad_alloc&) {
        return ORVI_FAIL(Doc::kFail, E_OUT_OF_MEMORY);
    }
    const RectF drawnBefore = GetDrawnRect();
    if (!m_impl->ReplacePoints(points, pressures, timeStamps, tilts, orientations, count)) {
        return false;
    }
    if (recording) {
        const StrokePoints& after = m_impl->points;
        HistoryData undo, redo;
        // Both sides borrow their arrays: undo from the local copy, redo from the stroke itself.
        // The local copy dies when this method returns, so the history has to have taken its own
        // by the end of RecordStrokeCommand. The count sits in word 3, between the time stamps and
        // the tilts.
        undo.w[0].SetPtr(before.Points());
        undo.w[1].SetPtr(before.Pressures());
        undo.w[2].SetPtr(before.TimeStamps());
        undo.w[3].SetInt(before.Count());
        undo.w[4].SetPtr(before.Tilts());
        undo.w[5].SetPtr(before.Orientations());
        redo.w[0].SetPtr(after.Points());
        redo.w[1].SetPtr(after.Pressures());
        redo.w[2].SetPtr(after.TimeStamps());
        redo.w[3].SetInt(after.Count());
        redo.w[4].SetPtr(after.Tilts());
        redo.w[5].SetPtr(after.Orientations());
        RectF update;
        const RectF box = after.Bounds();
        Doc::UnionRectF(&update, &drawnBefore, &box);
        if (!Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_POINTS, undo, redo, update)) {
            return false;
        }
    }
    // The rect follows last, because UnrotatedBox turns the new points back about the centre of
    // the rect still stored. The content is kept, as the points are already final.
    return ObjectBase::SetRect(m_impl->UnrotatedBox(), true);
}

namespace {

// Grows the stroke's rect by a point: the point is turned back by the stroke's rotation about
// the rect's centre; an all-zero rect becomes the point's own. In place and inline: it runs for
// every pen sample.
inline void GrowBy(RectF& rect, PointF point, float rotation) {
    // With the rect 0,0,10,10 and a rotation of 180, the point 12,5 turns back about 5,5 to -2,5,
    // so it is the left side that grows, to -2.
    const PointF p = rotation != 0 ? Doc::RotatePointF(point, CentreOf(rect), -rotation) : point;
    // An all-zero rect means no extent yet. A first point 3,4 gives 3,4,3,4; taking the minimum
    // with 0 would tie the rect to the origin.
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
        rect = RectF{p.x, p.y, p.x, p.y};
        return;
    }
    rect.left = std::min(rect.left, p.x);
    rect.top = std::min(rect.top, p.y);
    rect.right = std::max(rect.right, p.x);
    rect.bottom = std::max(rect.bottom, p.y);
}

// A pen sample in general: the append, and ObjectBase::SetRect's own work without a history
// (store the rect when it differs). Kept out of line so that the common case below stays a
// short leaf function.
[[gnu::noinline]] bool AppendAnySample(ObjectStrokeImpl& M, PointF point, float pressure,
                                       int32_t timeStamp, float tilt, float orientation) {
    ObjectBaseImpl& common = *M.base;
    if (common.IsRecording())
        return M.AddRecordedPoint(point, pressure, timeStamp, tilt, orientation);
    // Nothing has changed yet when the append fails, so the rect and the flag keep their state.
    // The recorded path above returns first because AddRecordedPoint does its own append.
    if (!M.points.Append(point, pressure, timeStamp, tilt, orientation)) return false;
    M.changed = true;
    // The stroke keeps ObjectBase's rotation (it does not override GetRotation).
    RectF rect = common.rect;
    GrowBy(rect, point, common.rotation);
    if (!Doc::SameRect(rect, common.rect)) common.UpdateRect(rect);
    return true;
}

// Called for every pen sample. Most samples go to an unrecorded, unrotated stroke whose block
// has room for them and fall inside the rect it already has, which they leave as it is (an
// all-zero rect takes only the point 0,0, which keeps it): those are stored with nothing else
// on the way. A NaN fails the rect tests and takes the general path, as does everything else.
inline bool AppendSample(ObjectStrokeImpl& M, PointF point, float pressure, int32_t timeStamp,
                         float tilt, float orientation) {
    const ObjectBaseImpl& common = *M.base;
    const RectF& held = common.rect;
    // The tilt alone decides which room is asked for; the orientation takes no part in the test.
    const bool withTilt = tilt != StrokePoints::kNoTilt;
    // The rect tests are joined with & so that they are evaluated together without a branch for
    // each. With the rect 0,0,10,10 the sample 4,7 is stored here, while 12,7 goes to
    // AppendAnySample, which moves the right side to 12.
    if (!common.IsRecording() && M.points.HasRoomFor(withTilt) &&
        ((common.rotation == 0) & (point.x >= held.left) & (point.x <= held.right) &
         (point.y >= held.top) & (point.y <= held.bottom))) {
        // The room was established by HasRoomFor for this same tilt, and no other step may come
        // between the test and this append.
        M.points.AppendInRoom(point, pressure, timeStamp, tilt, orientation);
        M.changed = true;
        return true;
    }
    return AppendAnySample(M, point, pressure, timeStamp, tilt, orientation);
}

}  // namespace

bool ObjectStroke::AddPoint(PointF point, float pressure, int32_t timeStamp) {
    ORVI_BODY_OR(false, Doc::kFail);
    // A sample without tilt passes NO_TILT for the orientation as well.
    return AppendSample(*m_impl, point, pressure, timeStamp, NO_TILT, NO_TILT);
}

bool ObjectStroke::AddPoint(PointF point, float pressure, int32_t timeStamp, float tilt,
                            float orientation) {
    ORVI_BODY_OR(false, Doc::kFail);
    return AppendSample(*m_impl, point, pressure, timeStamp, tilt, orientation);
}

bool ObjectStrokeImpl::AddRecordedPoint(PointF point, float pressure, int32_t timeStamp, float tilt,
                                        float orientation) {
    // Taken before the append, since the update rect has to cover the stroke as it was drawn until
    // now.
    const RectF drawnBefore = owner->GetDrawnRect();
    if (!points.Append(point, pressure, timeStamp, tilt, orientation)) return false;
    changed = true;
    // The stored rect is used, not GetRect, which lengthens flat sides by 1. An empty stroke would
    // come back as 0,0,1,1, GrowBy would miss the all-zero case, and the extra unit would stay in
    // the rect.
    RectF rect = base->rect;
    GrowBy(rect, point, owner->GetRotation());
    // The base's SetRect is named so that the stroke's override is passed by; the points are not
    // to be scaled.
    if (!owner->ObjectBase::SetRect(rect, true)) return false;
    HistoryData undo, redo;
    // The whole sample fits in the six redo words by value, so no array is borrowed. Nothing is
    // put in the undo words.
    redo.w[0].SetFloat(point.x);
    redo.w[1].SetFloat(point.y);
    redo.w[2].SetFloat(pressure);
    redo.w[3].SetInt(timeStamp);
    redo.w[4].SetFloat(tilt);
    redo.w[5].SetFloat(orientation);
    RectF update;
    const RectF drawnAfter = owner->GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordStrokeCommand(this, COMMAND_STROKE_ADD_POINT, undo, redo, update);
}

// The array getters hand out the stroke's own storage, which callers may write in place (page
// copy scales points so): an encoding measured before no longer counts.
const PointF* ObjectStroke::GetPoint() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    // The mark is reset on the read itself, because a later write through the pointer cannot be
    // noticed. Code in this file that just reads goes to the body's points directly and so keeps
    // the mark.
    m_impl->points.measuredMark = 0;
    return m_impl->points.Points();
}

int ObjectStroke::GetPointCount() const {
    ORVI_BODY_OR(0, Doc::kFail);
    // The count comes back by value and gives no access to the storage, so the mark stays.
    return m_impl->points.Count();
}

const float* ObjectStroke::GetPressure() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    m_impl->points.measuredMark = 0;
    return m_impl->points.Pressures();
}

const int32_t* ObjectStroke::GetTimeStamp() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    m_impl->points.measuredMark = 0;
    return m_impl->points.TimeStamps();
}

const float* ObjectStroke::GetTilt() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    m_impl->points.measuredMark = 0;
    return m_impl->points.Tilts();
}

const float* ObjectStroke::GetOrientation() const {
    ORVI_BODY_OR(nullptr, Doc::kFail);
    m_impl->points.measuredMark = 0;
    return m_impl->points.Orientations();
}

// ---------------------------------------------------------------------------------------------
// Rects and change state

RectF ObjectStroke::GetRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    RectF r = ObjectBase::GetRect();
    // A dot or a straight horizontal or vertical line has a flat side: 3,4,3,9 is reported as
    // 3,4,4,9. The base's rect keeps its real values, so code comparing or growing the rect reads
    // that one.
    if (r.right == r.left) r.right = r.left + 1;
    if (r.bottom == r.top) r.bottom = r.top + 1;
    return r;
}

RectF ObjectStroke::GetDrawnRect() const {
    ORVI_BODY_OR(RectF{}, Doc::kFail);
    RectF r = GetRect();
    // The margin is half the pen size plus 4, or the full size plus 4 for a marker: size 10 gives
    // 9 or 14. The rect 0,0,20,20 of an ordinary pen thus becomes -9,-9,29,29.
    const float margin = m_impl->isMarker ? m_impl->penSize + 4 : m_impl->penSize / 2 + 4;
    r.left -= margin;
    r.top -= margin;
    r.right += margin;
    r.bottom += margin;
    const float rotation = GetRotation();
    // The margin is added before the rotation, so the result bounds the widened rect as it is
    // turned.
    return rotation != 0 ? Doc::GetRotatedBoundingRect(r, rotation) : r;
}

void ObjectStroke::ClearChangedFlag() {
    // An unconstructed stroke is passed over silently, without setting an error.
    if (!m_impl) return;
    // The body and the base have separate flags; clearing one alone would leave IsChanged true
    // whenever the other is set.
    m_impl->changed = false;
    ObjectBase::ClearChangedFlag();
}

bool ObjectStroke::IsChanged() const {
    ORVI_BODY_OR(false, Doc::kFail);
    return m_impl->changed || ObjectBase::IsChanged();
}

bool ObjectStroke::HasDrawableProperty() const {
    // Holds whatever the stroke contains, even without points.
    return true;
}

// ---------------------------------------------------------------------------------------------
// Attachment

void ObjectStroke::OnAttach(intptr_t attachRecord) {
    if (!m_impl) return;
    // The table is read before the base takes the new record, because afterwards Table() answers
    // for the new one and the old references could no longer be given back.
    StringIDManager* before = m_impl->Table();
    // Dropping the record gives the table its references back; the names stay as plain texts.
    if (!attachRecord && before) m_impl->UnbindNames(before);
    ObjectBase::OnAttach(attachRecord);
    StringIDManager* after = m_impl->Table();
    // Attaching again with the same table keeps the ids and their references as they are.
    if (!attachRecord || !after || after == before) return;
    // Between two tables the names pass through plain text: an id from the old table means nothing
    // in the new one. BindNames then turns the texts into ids there.
    if (before) m_impl->UnbindNames(before);
    m_impl->BindNames(after);
}

void ObjectStroke::OnDetach() {
    if (m_impl) {
        ORVI_DOC_LOG("OnDetach : RH %d", GetRuntimeHandle());
        // The names are unbound before the base detaches, while Table() can still reach the table
        // through the attach record.
        if (StringIDManager* table = m_impl->Table()) m_impl->UnbindNames(table);
    }
    ObjectBase::OnDetach();
}

// ---------------------------------------------------------------------------------------------
// Transforms and copy

bool ObjectStroke::SetRect(RectF rect, bool keepContent) {
    ORVI_BODY_OR(false, Doc::kFail);
    // With the content kept, just the rect changes and the points stay; otherwise they are mapped
    // from the old box to the new one.
    if (keepContent) return ObjectBase::SetRect(rect, true);
    // Compared with the base's rect, because GetRect lengthens flat sides: a stored 3,4,3,9 asked
    // to become 3,4,4,9 would look unchanged.
    if (Doc::SameRect(rect, ObjectBase::GetRect())) return true;
    // The mapping starts from the lengthened rect, so a straight line does not hand it a side of
    // 0.
    const RectF previous = GetRect();
    const RectF drawnBefore = GetDrawnRect();
    if (!ObjectBase::SetRect(rect, false)) return false;
    m_impl->TransformPointsBetween(previous, rect);
    m_impl->changed = true;
    if (!m_impl->IsRecording()) return true;
    HistoryData undo, redo;
    undo.SetRect(0, previous);
    undo.SetRect(4, drawnBefore);
    redo.SetRect(0, previous);
    const RectF drawnAfter = GetDrawnRect();
    redo.SetRect(4, drawnAfter);
    for (HistoryData* d : {&undo, &redo}) {
        // Byte 0 tells that left lies beyond right and byte 1 that top lies beyond bottom: the
        // rect 30,0,10,20 gives 1 and 0. Both directions carry the same marks.
        d->w[8].SetByte(0, rect.left > rect.right ? 1 : 0);
        d->w[8].SetByte(1, rect.top > rect.bottom ? 1 : 0);
    }
    RectF update;
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_RECT, undo, redo, update);
}

bool ObjectStroke::SetRotation(float degrees) {
    ORVI_BODY_OR(false, Doc::kFail);
    const float before = ObjectBase::GetRotation();
    if (degrees == before) return true;
    const RectF drawnBefore = GetDrawnRect();
    // The points turn first: RotatePointsTo reads the old angle from the owner, and once the new
    // one is stored both would be equal and nothing would move.
    m_impl->RotatePointsTo(degrees);
    if (!ObjectBase::SetRotation(degrees)) return false;
    m_impl->changed = true;
    if (!m_impl->IsRecording()) return true;
    // Word 1 holds the angle the points have when the command applies in that direction.
    HistoryData undo, redo;
    // Going from 30 to 75 stores 30,75 for undo and 75,30 for redo, so the turn, word 0 less word
    // 1, is -45 one way and 45 the other.
    undo.w[0].SetFloat(before);
    undo.w[1].SetFloat(degrees);
    redo.w[0].SetFloat(degrees);
    redo.w[1].SetFloat(before);
    RectF update;
    const RectF drawnAfter = GetDrawnRect();
    Doc::UnionRectF(&update, &drawnBefore, &drawnAfter);
    return Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_ROTATION, undo, redo, update);
}

bool ObjectStroke::Copy(const ObjectBase* source) {
    ORVI_BODY_OR(false, Doc::kFail);
    if (!source || source->GetType() != TYPE_STROKE) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    const auto* other = static_cast<const ObjectStroke*>(source);
    // The type alone is not enough, as the source may be a stroke whose Construct has not
    // succeeded. Copying a stroke onto itself succeeds without recording.
    if (!other->m_impl) return ORVI_FAIL(Doc::kFail, E_INVALID_STATE);
    if (other == this) return true;
    const ObjectStrokeImpl& from = *other->m_impl;
    const RectF drawnBefore = GetDrawnRect();
    if (!ObjectBase::Copy(source)) return false;

    StringIDManager* table = m_impl->Table();
    // Names are passed on as text, since the source may use another table or none and its ids
    // would not fit here.
    const String* sourcePen = from.PenName();
    const String* sourceSetting = from.AdvancedSetting();
    if (m_impl->IsRecording()) {
        // The source's names as ids of this stroke's table, held while the command is made.
        int32_t penId = -1, settingId = -1;
        if (table && sourcePen) penId = table->Bind(sourcePen);
        if (table && sourceSetting) settingId = table->Bind(sourceSetting);
        // The command is made before the stroke takes over the points: target borrows the present
        // arrays, which ReplacePoints swaps out below.
        StrokeSnapshot target = m_impl->TakeSnapshot();
        StrokeSnapshot copied = from.TakeSnapshot();
        copied.penNameId = penId;
        // Follows what PenNameStep will do: a default id of 3 stays 3, while an unset one becomes
        // the pen name's id.
        copied.defaultPenNameId = m_impl->defaultPenNameId == -1 ? penId : m_impl->defaultPenNameId;
        copied.advancedPenSettingId = settingId;
        HistoryData undo, redo;
        undo.w[0].SetPtr(&target);
        redo.w[0].SetPtr(&copied);
        RectF update;
        const RectF drawnSource = other->GetDrawnRect();
        // The stroke takes on the source's extent, so the source's drawn rect stands for the state
        // after the copy.
        Doc::UnionRectF(&update, &drawnBefore, &drawnSource);
        const bool recorded =
            Doc::RecordStrokeCommand(m_impl.get(), COMMAND_STROKE_COPY, undo, redo, update);
        // The temporary references go back whether or not the command was recorded, which is why
        // the result is tested after them.
        if (table && penId >= 0) table->Release(penId);
        if (table && settingId >= 0) table->Release(settingId);
        if (!recorded) return false;
    }
    // Brings isMarker up to date, on which the drawn margin depends. The source's default name is
    // not taken over; an unset default here takes the pen name.
    m_impl->PenNameStep(table, sourcePen);
    m_impl->AdvancedSettingStep(table, sourceSetting);
    // The arrays are read from the source's body and not through its public getters, so its
    // measured mark survives being copied.
    if (!m_impl->ReplacePoints(from.points.Points(), from.points.Pressures(),
                               from.points.TimeStamps(), from.points.Tilts(),
                               from.points.Orientations(), from.points.Count())) {
        return false;
    }
    m_impl->color = from.color;
    m_impl->penSize = from.penSize;
    m_impl->curveEnabled = from.curveEnabled;
    m_impl->replayOnly = from.replayOnly;
    m_impl->toolType = from.toolType;
    m_impl->changed = true;
    return true;
}

}  // namespace Orvi
