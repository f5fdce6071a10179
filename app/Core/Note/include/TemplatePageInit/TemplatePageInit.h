#pragma once

// The date fields of template pages. A schedule template has a text box for the month (marked by
// the object string "isMonthObject"); the diary, memo and task templates have a date container
// (marked by "isDiaryDateObject") whose text boxes 0 to 3 take the year, the month, the day and
// the weekday. When such a page comes into a note, the open note fills them with the current
// local date; the template is told by words in its URI or path. Month and weekday names are
// English whatever the locale.

#include <ctime>
#include <functional>
#include <string>

#include "SdkText/SdkText.h"

namespace Orvi {
class ObjectList;
class PageDoc;
class String;
}  // namespace Orvi

namespace ControlCore {

class CTemplatePageInit {
public:
    // The current time; the open note uses the system's, tests set their own.
    using Clock = std::function<std::time_t()>;

    explicit CTemplatePageInit(Clock clock = nullptr);

    // Fills the page's date fields for the template text ("Schedule" or "schedule": the month
    // box; "Diary", "Memodark", "Memolight", "Taskdark" or "Tasklight", with case: the date
    // block), then, for a page of a newly created note, writes its "PAGE_LAST_EDITED_TIME"
    // (also when no word matched). An empty text does nothing.
    void templateObjectInitialize(Orvi::PageDoc* page, const SdkTextArg& templateText,
                                  bool newlyCreatedNote);
    // The first text box of the list marked as the month box gets the month's name; false when
    // there is none. Objects inside containers are not searched.
    bool setMonthForScheduleTemplate(const Orvi::ObjectList* objects);
    // The first container of the list marked as the date block gets the year, the month's first
    // three letters, the day without a leading zero and the weekday, each in the text box at its
    // position; positions without a text box are left alone. False when there is none.
    bool setDateForDiaryTemplate(const Orvi::ObjectList* objects);
    // The names of the current local month ("January") and weekday ("Sun").
    bool getMonthName(Orvi::String* out);
    bool getWeekdayName(Orvi::String* out);
    std::string monthName();
    std::string weekdayName();

    // The page's string "PAGE_LAST_EDITED_TIME" = its last-edited time in decimal.
    static bool setPageLastEditedTimeValue(Orvi::PageDoc* page);

private:
    std::tm localNow() const;

    Clock m_clock;
};

}  // namespace ControlCore
