/*
 * Fills in the date texts on a template page, choosing the month or the diary routine by words
 * found in the template's text. Both routines take the first object of the wanted type that
 * carries a non-empty marker string, read the time through localNow() and write into text boxes.
 * For a newly created note the page's last edited time is also stored as extra data on the page. A
 * missing page, list or marked object ends a routine with false and changes nothing.
 */
#include "TemplatePageInit/TemplatePageInit.h"

#include <string_view>

#include "CoreTrace/CoreTrace.h"
#include "SdkText/SdkText.h"
#include "orvi/ObjectBase.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace ControlCore {

namespace {

constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};
constexpr const char* kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kScheduleWords[] = {"Schedule", "schedule"};
// Matching is by case-sensitive substring, so "Memodark" is found anywhere in the template text
// but "memodark" is not.
constexpr const char* kDiaryWords[] = {"Diary", "Memodark", "Memolight", "Taskdark", "Tasklight"};
constexpr const char* kMonthMarker = "isMonthObject";
constexpr const char* kDiaryDateMarker = "isDiaryDateObject";
constexpr const char* kLastEditedTimeKey = "PAGE_LAST_EDITED_TIME";

// The order is that of the child objects in the diary's date container, since each value indexes
// both the children and the texts. kDatePositions is the count and must stay last.
enum DatePosition { kYear, kMonth, kDay, kWeekday, kDatePositions };

template <size_t N>
bool containsAny(std::string_view text, const char* const (&words)[N]) {
    for (const char* word : words)
        if (text.find(word) != std::string_view::npos) return true;
    return false;
}

// True when the object carries a non-empty string under the marker.
bool isMarked(const Orvi::ObjectBase* object, const SdkText& marker) {
    const Orvi::String* value = object->GetExtraDataString(marker.get());
    return value && value->GetLength() > 0;
}

// The list's first object of the kind that carries the marker.
Orvi::ObjectBase* firstMarked(const Orvi::ObjectList* objects, Orvi::ObjectBase::Type type,
                              const char* marker) {
    if (!objects) return nullptr;
    // The key is converted once for the whole scan, and a failed conversion counts as nothing
    // found.
    const SdkText key(marker);
    if (!key.ok) return nullptr;
    const int count = objects->GetCount();
    for (int i = 0; i < count; ++i) {
        Orvi::ObjectBase* object = objects->Get(i);
        if (object && object->GetType() == type && isMarked(object, key)) return object;
    }
    return nullptr;
}

// The cast is unchecked: callers must already have seen TYPE_TEXT_BOX on the object.
bool setText(Orvi::ObjectBase* textBox, const std::string& text) {
    const SdkText value(text);
    return value.ok && static_cast<Orvi::ObjectTextBox*>(textBox)->SetText(value.get());
}

const char* monthOf(const std::tm& now) {
    return now.tm_mon >= 0 && now.tm_mon < 12 ? kMonthNames[now.tm_mon] : kMonthNames[0];
}

const char* weekdayOf(const std::tm& now) {
    return now.tm_wday >= 0 && now.tm_wday < 7 ? kWeekdayNames[now.tm_wday] : kWeekdayNames[0];
}

}  // namespace

CTemplatePageInit::CTemplatePageInit(Clock clock) : m_clock(std::move(clock)) {}

std::tm CTemplatePageInit::localNow() const {
    // An empty clock function falls back to the system time; a supplied one lets the caller fix
    // the date.
    const std::time_t now = m_clock ? m_clock() : std::time(nullptr);
    std::tm local{};
    // A failed conversion leaves all fields zero, which the diary routine would show as 1900, Jan,
    // 0 and Sun.
    if (!localtime_r(&now, &local)) local = std::tm{};
    return local;
}

void CTemplatePageInit::templateObjectInitialize(Orvi::PageDoc* page,
                                                 const SdkTextArg& templateText,
                                                 bool newlyCreatedNote) {
    const std::string text = utf8Of(templateText.get());
    if (text.empty()) {
        CORE_TRACE("templateObjectInitialize() : szTemplateUri is empty ! ");
        return;
    }
    const Orvi::ObjectList* objects = page ? page->GetObjectList() : nullptr;
    // The schedule words are tried first, so a text holding both "Schedule" and "Diary" gets only
    // the month.
    if (containsAny(text, kScheduleWords))
        setMonthForScheduleTemplate(objects);
    else if (containsAny(text, kDiaryWords))
        setDateForDiaryTemplate(objects);
    // This stands outside the word choice: a template that matches no word still gets its time
    // stored, while an empty text has already returned.
    if (page && newlyCreatedNote) setPageLastEditedTimeValue(page);
}

bool CTemplatePageInit::setMonthForScheduleTemplate(const Orvi::ObjectList* objects) {
    Orvi::ObjectBase* box = firstMarked(objects, Orvi::ObjectBase::TYPE_TEXT_BOX, kMonthMarker);
    if (!box) return false;
    setText(box, monthOf(localNow()));
    return true;
}

bool CTemplatePageInit::setDateForDiaryTemplate(const Orvi::ObjectList* objects) {
    Orvi::ObjectBase* block =
        firstMarked(objects, Orvi::ObjectBase::TYPE_CONTAINER, kDiaryDateMarker);
    if (!block) return false;
    // One reading serves all four fields, so they can't fall on different days around midnight.
    const std::tm now = localNow();
    // tm_year counts from 1900, so 125 gives "2025". The month is cut to three letters:
    // "September" becomes "Sep" and "May" stays whole.
    const std::string fields[kDatePositions] = {std::to_string(now.tm_year + 1900),
                                                std::string(monthOf(now)).substr(0, 3),
                                                std::to_string(now.tm_mday), weekdayOf(now)};
    const Orvi::ObjectList* parts = static_cast<Orvi::ObjectContainer*>(block)->GetObjectList();
    const int count = parts ? parts->GetCount() : 0;
    // Both limits matter: a container with two children gets only year and month, and children
    // after the fourth are left alone.
    for (int position = 0; position < kDatePositions && position < count; ++position) {
        Orvi::ObjectBase* part = parts->Get(position);
        // A child of another type still uses up its position. If the second child is an image, the
        // month is dropped and the day still goes to the third.
        if (part && part->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX)
            setText(part, fields[position]);
    }
    return true;
}

std::string CTemplatePageInit::monthName() {
    return monthOf(localNow());
}

std::string CTemplatePageInit::weekdayName() {
    return weekdayOf(localNow());
}

bool CTemplatePageInit::getMonthName(Orvi::String* out) {
    return out && out->Construct(monthName().c_str());
}

bool CTemplatePageInit::getWeekdayName(Orvi::String* out) {
    return out && out->Construct(weekdayName().c_str());
}

bool CTemplatePageInit::setPageLastEditedTimeValue(Orvi::PageDoc* page) {
    if (!page) return false;
    const SdkText key(kLastEditedTimeKey);
    const SdkText value(std::to_string(static_cast<long long>(page->GetLastEditedTime())));
    return key.ok && value.ok && page->SetExtraDataString(key.get(), value.get());
}

}  // namespace ControlCore
