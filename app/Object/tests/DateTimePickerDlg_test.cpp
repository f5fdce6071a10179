// The date and time picker and the "Set date", "Set start time" and "Set end time" commands:
// over a recording panel layer with a fixed clock in Berlin, and over a real note's panels.

#include "Object/DateTimePickerDlg.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "CanvasHelper/CanvasHelper.h"
#include "ConnectorNoteTestRig.h"
#include "EditorTestRig.h"
#include "Note/NoteTextObjectConnector.h"
#include "NoteHelper/NoteHelper.h"
#include "Object/ObjectPanelConnector.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "SelectOnNote.h"
#include "kavel_test/ModalSteps.h"
#include "kavel_test/Text.h"
#include "orvi/ObjectContainer.h"
#include "orvi/ObjectList.h"
#include "orvi/ObjectTextBox.h"
#include "orvi/OrviContextMenu.h"
#include "orvi/OrviControlBase.h"
#include "orvi/PageDoc.h"
#include "orvi/String.h"

namespace {

using editor_test::EditorTest;
using kavel_test::Str;

// The panel layer's calls, in order, as text.
class RecordingPanels : public IDateTimePanelLayer {
public:
    // The defaults stand for an object with nothing stored: date 0 opens the calendar on today,
    // and -1 for hour and minute opens the time field on the current time.
    int date = 0;
    int hour = -1;
    int minute = -1;
    std::vector<std::string> calls;

    // The getters leave no trace in calls, so an empty list means that nothing was changed or
    // hidden, even though the stored values were read.
    int getDate() override { return date; }
    int getTextTimeHour() override { return hour; }
    int getTextTimeMinute() override { return minute; }
    void hideObjectPanel() override { calls.push_back("hide"); }
    // Joins the arguments with bars in parameter order, so one string comparison covers them all,
    // as in "date 2014|Mar|5|Wed|4|Mar 5, 2014|1393974000".
    void setDateStrings(const QString& year, const QString& month, const QString& day,
                        const QString& weekday, int weekdayNumber, const QString& display,
                        int value) override {
        calls.push_back("date " + year.toStdString() + "|" + month.toStdString() + "|" +
                        day.toStdString() + "|" + weekday.toStdString() + "|" +
                        std::to_string(weekdayNumber) + "|" + display.toStdString() + "|" +
                        std::to_string(value));
    }
    // The hour and minute are those of the picked time, not the partner's; step is the partner's
    // distance in hours, 1 from a start to its end and -1 from an end to its start.
    void setTextTimeStrings(const QString& text, const QString& partnerText, int h, int m,
                            int step) override {
        calls.push_back("time " + text.toStdString() + "|" + partnerText.toStdString() + "|" +
                        std::to_string(h) + "|" + std::to_string(m) + "|" + std::to_string(step));
    }
};

// What a picker showed when it opened, and how it is answered.
struct Opened {
    // Stays false when no picker came up, which tells a picker that never opened from one that was
    // cancelled.
    bool shown = false;
    QString title;
    bool calendarShown = false;
    bool timeShown = false;
    QDate date;
    QTime time;
};
// An empty date or time leaves the picker on the value it opened with. With neither flag set the
// answer is the OK button. The tests fill the fields by position: date, time, cancel, escape.
struct Answer {
    std::optional<QDate> date;
    std::optional<QTime> time;
    bool cancel = false;
    bool escape = false;
};

// Opened is captured by reference and must outlive the returned object; the answer is copied.
// Callers keep the result in a local while the picker runs, since the steps belong to it.
std::unique_ptr<kavel_test::ModalSteps> AnswerPicker(Opened& opened, Answer answer) {
    return std::make_unique<kavel_test::ModalSteps>([&opened, answer](QWidget* modal) {
        auto* picker = qobject_cast<CDateTimePickerDlg*>(modal);
        // Another modal window is left alone, so shown stays false and the test fails on that.
        if (!picker) return;
        opened.shown = true;
        opened.title = picker->windowTitle();
        opened.calendarShown = picker->calendar()->isVisible();
        opened.timeShown = picker->timeField()->isVisible();
        opened.date = picker->calendar()->selectedDate();
        opened.time = picker->timeField()->time();
        // The answer is applied after the opening values are recorded; the other way round, opened
        // would hold the answer instead of what the picker chose by itself.
        if (answer.date) picker->calendar()->setSelectedDate(*answer.date);
        if (answer.time) picker->timeField()->setTime(*answer.time);
        if (answer.escape)
            QTest::keyClick(picker, Qt::Key_Escape);
        else if (answer.cancel)
            picker->cancelButton()->click();
        else
            picker->okButton()->click();
    });
}

// Local midnight of the day, as seconds since 1970.
int Midnight(int y, int m, int d) {
    // Reads the day in the process's time zone, so it gives Berlin's midnight once the fixture has
    // set TZ. The cast holds for days up to 19 January 2038, whose midnight is 2147468400.
    return static_cast<int>(QDateTime(QDate(y, m, d), QTime(0, 0)).toSecsSinceEpoch());
}

// Fixes the two things the picker's results depend on besides its input: the time zone and the
// current time. Both are process-wide, so TearDown has to undo them for the tests that follow.
class DateTimePickerTest : public object_test::ConnectorNoteTest {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        // The text is copied because the setenv below may overwrite or free what getenv pointed
        // to.
        if (tz) savedTz_ = tz;
        // Kept apart from the text, since an unset TZ and an empty one mean different zones and
        // are restored differently.
        hadTz_ = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take over the new TZ at once. It comes before the editor is set up
        // and before the first local time is built, so that both see Berlin.
        tzset();
        EditorTest::SetUp();
        CNoteTextObjectConnector::SetLookup({});
        SetNow(QDate(2026, 12, 28), QTime(14, 30));
    }
    void TearDown() override {
        // An empty function takes the fixed clock away again; otherwise later tests in this
        // process would still open on 28 December 2026.
        CDateTimePickerDlg::SetClock({});
        CNoteTextObjectConnector::SetLookup({});
        EditorTest::TearDown();
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // The clock returns the same stored moment on each call, so a test cannot fail because
    // midnight or a minute passed while it ran.
    static void SetNow(QDate date, QTime time) {
        const QDateTime now(date, time);
        CDateTimePickerDlg::SetClock([now] { return now; });
    }

    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(DateTimePickerTest, TheZoneIsBerlin) {
    // Everything below reads local time as Berlin's: winter UTC+1, summer UTC+2.
    EXPECT_EQ(QDateTime(QDate(2014, 3, 5), QTime(0, 0)).offsetFromUtc(), 3600);
    EXPECT_EQ(QDateTime(QDate(2014, 7, 5), QTime(0, 0)).offsetFromUtc(), 7200);
    // Midnight of 5 March 2014 in Berlin is 23:00 UTC on the 4th. A value an hour later would mean
    // the test runs in UTC, and the expected numbers below would all be off.
    EXPECT_EQ(Midnight(2014, 3, 5), 1393974000);
}

TEST_F(DateTimePickerTest, ADateObjectOpensOnItsDayOrTodayAndSetsTheDaysTexts) {
    struct Case {
        int stored;
        QDate opensOn;
    };
    // 0 and -1 count as no date and open on today. Adding 23 hours to the midnight value still
    // gives 5 March, so any second of the day is accepted. 2147483647, the largest 32-bit value,
    // is 04:14:07 on 19 January 2038 in Berlin.
    for (const Case& c :
         {Case{0, QDate(2026, 12, 28)}, Case{-1, QDate(2026, 12, 28)},
          Case{1393974000, QDate(2014, 3, 5)}, Case{1393974000 + 23 * 3600, QDate(2014, 3, 5)},
          Case{2147483647, QDate(2038, 1, 19)}}) {
        SCOPED_TRACE(c.stored);
        RecordingPanels panels;
        panels.date = c.stored;
        Opened opened;
        // The same day is picked in all cases, so the texts that are set must not depend on the
        // day the calendar opened on.
        auto steps = AnswerPicker(opened, {QDate(2014, 3, 5), {}, false, false});
        DateTimePicker::PickDate(panels, nullptr);
        EXPECT_TRUE(opened.shown);
        EXPECT_EQ(opened.title, "Set date");
        EXPECT_TRUE(opened.calendarShown);
        EXPECT_FALSE(opened.timeShown);
        EXPECT_EQ(opened.date, c.opensOn);
        // The panel is hidden before the texts are set, and the stored value is the day's
        // midnight. Wednesday is number 4 because the count starts with Sunday as 1.
        EXPECT_EQ(panels.calls, (std::vector<std::string>{
                                    "hide", "date 2014|Mar|5|Wed|4|Mar 5, 2014|1393974000"}));
    }
}

TEST_F(DateTimePickerTest, EveryDayKeepsItsDayAndWeekdayAcrossClockChanges) {
    struct Case {
        QDate day;
        QTime now;
        const char* texts;
    };
    // The mornings the clocks go forward (02:00 does not exist) and back (02:30 happens twice).
    for (const Case& c :
         {Case{QDate(2014, 3, 30), QTime(2, 30), "2014|Mar|30|Sun|1|Mar 30, 2014|"},
          Case{QDate(2014, 10, 26), QTime(2, 30), "2014|Oct|26|Sun|1|Oct 26, 2014|"},
          Case{QDate(2038, 1, 19), QTime(23, 59), "2038|Jan|19|Tue|3|Jan 19, 2038|"},
          Case{QDate(2000, 2, 29), QTime(0, 0), "2000|Feb|29|Tue|3|Feb 29, 2000|"},
          Case{QDate(2014, 12, 6), QTime(12, 0), "2014|Dec|6|Sat|7|Dec 6, 2014|"}}) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        // The clock stands on the tested day at an awkward hour. On 30 March 2014 its 02:30 does
        // not exist, and on 19 January 2038 its 23:59 lies beyond 32 bits, so the current time of
        // day must not leak into the stored value.
        SetNow(c.day, c.now);
        RecordingPanels panels;
        Opened opened;
        auto steps = AnswerPicker(opened, {c.day, {}, false, false});
        DateTimePicker::PickDate(panels, nullptr);
        ASSERT_EQ(panels.calls.size(), 2u);
        const std::string value =
            std::to_string(Midnight(c.day.year(), c.day.month(), c.day.day()));
        EXPECT_EQ(panels.calls[1], std::string("date ") + c.texts + value);
        // The value is turned back into a date as well, because a value one hour short of midnight
        // would name the day before.
        EXPECT_EQ(DateTimePicker::FromTimeValue(std::stoll(value)).date(), c.day);
    }
}

TEST_F(DateTimePickerTest, TheCalendarOffersOnlyDaysThatFitThirtyTwoBits) {
    // Berlin's 1 January 1970 began before the first second of 1970 in UTC.
    EXPECT_EQ(CDateTimePickerDlg::FirstDate(), QDate(1970, 1, 2));
    // The last day's midnight is 2147468400, which is 15247 seconds below the 32-bit limit. The
    // following midnight would be past it, so 19 January is the last day that can be stored.
    EXPECT_EQ(CDateTimePickerDlg::LastDate(), QDate(2038, 1, 19));
    // A day past either end picks the end.
    struct Case {
        QDate asked;
        const char* call;
    };
    // The calendar moves an outside day to the nearer end: June 2040 becomes 19 January 2038.
    // Berlin's 1 January 1970 starts at -3600, so it moves to 2 January, whose midnight is 86400 -
    // 3600 = 82800.
    for (const Case& c : {Case{QDate(2040, 6, 1), "date 2038|Jan|19|Tue|3|Jan 19, 2038|2147468400"},
                          Case{QDate(1969, 12, 31), "date 1970|Jan|2|Fri|6|Jan 2, 1970|82800"},
                          Case{QDate(1970, 1, 1), "date 1970|Jan|2|Fri|6|Jan 2, 1970|82800"}}) {
        SCOPED_TRACE(c.call);
        RecordingPanels panels;
        Opened opened;
        auto steps = AnswerPicker(opened, {c.asked, {}, false, false});
        DateTimePicker::PickDate(panels, nullptr);
        ASSERT_EQ(panels.calls.size(), 2u);
        EXPECT_EQ(panels.calls[1], c.call);
    }
}

// The texts for no date are placeholders, and their value 0 is the same one that makes the
// calendar open on today.
TEST_F(DateTimePickerTest, AnInvalidDateGivesTheNoDateTexts) {
    const DateTimePicker::DateTexts texts = DateTimePicker::DateTextsOf(QDateTime());
    EXPECT_EQ(texts.year, "-1");
    EXPECT_EQ(texts.day, "-1");
    EXPECT_EQ(texts.month, "Month");
    EXPECT_EQ(texts.weekday, "Day");
    EXPECT_EQ(texts.weekdayNumber, 0);
    EXPECT_EQ(texts.timeValue, 0);
    // A moment before 1970 has a negative count of seconds and is stored as 0.
    EXPECT_EQ(DateTimePicker::ToTimeValue(QDateTime(QDate(1899, 12, 30), QTime(10, 0))), 0);
    // 01:00:05 in Berlin is 00:00:05 UTC, so the smallest positive values do come through
    // unchanged, with their seconds.
    EXPECT_EQ(DateTimePicker::ToTimeValue(QDateTime(QDate(1970, 1, 1), QTime(1, 0, 5))), 5);
}

TEST_F(DateTimePickerTest, StartAndEndTimesSetTheirTextsAndTheirPartnersHour) {
    struct Case {
        bool start;
        QTime picked;
        const char* call;
    };
    // The partner's text wraps around midnight: 23:40 as a start gives 00:40 as the end, and 00:15
    // as an end gives 23:15 as the start. Single digits are padded in the texts but not in the
    // numbers, so 9 and 5 go with "09 : 05".
    for (const Case& c : {Case{true, QTime(23, 40), "time 23 : 40|00 : 40|23|40|1"},
                          Case{true, QTime(9, 5), "time 09 : 05|10 : 05|9|5|1"},
                          Case{true, QTime(0, 0), "time 00 : 00|01 : 00|0|0|1"},
                          Case{false, QTime(0, 15), "time 00 : 15|23 : 15|0|15|-1"},
                          Case{false, QTime(23, 59), "time 23 : 59|22 : 59|23|59|-1"}}) {
        SCOPED_TRACE(c.call);
        RecordingPanels panels;
        Opened opened;
        auto steps = AnswerPicker(opened, {{}, c.picked, false, false});
        if (c.start)
            DateTimePicker::PickStartTime(panels, nullptr);
        else
            DateTimePicker::PickEndTime(panels, nullptr);
        EXPECT_EQ(opened.title, c.start ? "Set start time" : "Set end time");
        EXPECT_TRUE(opened.timeShown);
        EXPECT_FALSE(opened.calendarShown);
        EXPECT_EQ(panels.calls, (std::vector<std::string>{"hide", c.call}));
    }
}

TEST_F(DateTimePickerTest, ATimePickerOpensOnTheStoredTimeOnlyWhenBothNumbersArePositive) {
    const QTime now(14, 30);
    struct Case {
        bool start;
        int hour;
        int minute;
        QTime opensOn;
    };
    // A start must be a valid time with both numbers above 0, else the picker opens on the current
    // time. An end also needs both above 0, but a number that is too large becomes 0 by itself:
    // 24:40 opens at 00:40 and 10:60 at 10:00. It is not a remainder, since hour 99 gives 0 and
    // not 99 - 96 = 3.
    for (const Case& c : {
             Case{true, 9, 5, QTime(9, 5)},
             Case{true, 10, 0, now},  // minute 0 reads as no time
             Case{true, 0, 30, now},
             Case{true, 24, 40, now},  // no such hour today
             Case{true, 23, 60, now},
             Case{true, 99, 99, now},
             Case{true, -1, -1, now},
             Case{false, 24, 40, QTime(0, 40)},  // an end filled from a start at 23:40
             Case{false, 99, 30, QTime(0, 30)},
             Case{false, 10, 60, QTime(10, 0)},
             Case{false, 10, 99, QTime(10, 0)},
             Case{false, -1, 5, now},
             Case{false, 10, 0, now},
         }) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.hour) + ":" +
                     std::to_string(c.minute));
        RecordingPanels panels;
        panels.hour = c.hour;
        panels.minute = c.minute;
        Opened opened;
        // Cancelled without an answer, because the time shown on opening is what matters here.
        auto steps = AnswerPicker(opened, {{}, {}, true, false});
        if (c.start)
            DateTimePicker::PickStartTime(panels, nullptr);
        else
            DateTimePicker::PickEndTime(panels, nullptr);
        EXPECT_TRUE(opened.shown);
        EXPECT_EQ(opened.time, c.opensOn);
        EXPECT_TRUE(panels.calls.empty());
    }
}

TEST_F(DateTimePickerTest, CancelOrEscapeChangesNothing) {
    using Pick = void (*)(IDateTimePanelLayer&, QWidget*);
    // The three commands share one signature, so a table of function pointers runs them through
    // the same checks.
    for (Pick pick : {Pick(&DateTimePicker::PickDate), Pick(&DateTimePicker::PickStartTime),
                      Pick(&DateTimePicker::PickEndTime)}) {
        for (bool escape : {false, true}) {
            RecordingPanels panels;
            panels.date = 1393974000;
            panels.hour = 9;
            panels.minute = 5;
            Opened opened;
            // A new date and time are entered before the picker is left, so the test shows that
            // entered values are dropped, not merely that an untouched picker changes nothing.
            // With escape false the Cancel button is used, with escape true the key.
            auto steps = AnswerPicker(opened, {QDate(2015, 1, 1), QTime(11, 11), !escape, escape});
            pick(panels, nullptr);
            EXPECT_TRUE(opened.shown);
            EXPECT_TRUE(panels.calls.empty());
        }
    }
}

// Mode 0 shows the calendar and mode 1 the time field, each with its own size and button places.
// The heights 243 and 125 include the caption, which is taken off because the dialog's size is
// compared without it.
TEST_F(DateTimePickerTest, ThePickersTwoLayouts) {
    struct Layout {
        int mode;
        QSize client;
        QRect field;  // the calendar or the time field
        QRect ok;
        QRect cancel;
    };
    for (const Layout& l : {Layout{0, QSize(245, 243 - CaptionHeight), QRect(17, 12, 210, 163),
                                   QRect(146, 183, 75, 23), QRect(23, 183, 75, 23)},
                            Layout{1, QSize(188, 125 - CaptionHeight), QRect(2, 2, 178, 60),
                                   QRect(106, 67, 75, 23), QRect(2, 67, 77, 23)}}) {
        SCOPED_TRACE(l.mode);
        CDateTimePickerDlg picker;
        // Mode and title are plain fields that have to be set before DoModal, which lays out the
        // window from them.
        picker.m_mode = l.mode;
        picker.m_title = QStringLiteral("Set date");
        QSize client;
        QRect field, ok, cancel;
        QString okText, cancelText, format;
        int fontPixels = 0;
        // The measurements are taken while the dialog is up and then it is rejected from inside
        // the step; without the reject, DoModal would not return.
        kavel_test::ModalSteps steps([&](QWidget* modal) {
            auto* shown = qobject_cast<CDateTimePickerDlg*>(modal);
            if (!shown) return;
            client = shown->size();
            field = l.mode == 0 ? shown->calendar()->geometry() : shown->timeField()->geometry();
            ok = shown->okButton()->geometry();
            cancel = shown->cancelButton()->geometry();
            okText = shown->okButton()->text();
            cancelText = shown->cancelButton()->text();
            // The time field's format and font are read in both modes, so they must be set even
            // when the calendar is the field on show.
            format = shown->timeField()->displayFormat();
            fontPixels = shown->timeField()->font().pixelSize();
            shown->reject();
        });
        EXPECT_EQ(picker.DoModal(), IDCANCEL);
        EXPECT_EQ(client, l.client);
        EXPECT_EQ(field, l.field);
        EXPECT_EQ(ok, l.ok);
        EXPECT_EQ(cancel, l.cancel);
        EXPECT_EQ(okText, "Set");
        EXPECT_EQ(cancelText, "Cancel");
        EXPECT_EQ(format, "HH : mm");
        EXPECT_EQ(fontPixels, 60);
        EXPECT_EQ(picker.windowTitle(), "Set date");
    }
}

// ---- Over a real note's panels

class DateTimeCommandsTest : public DateTimePickerTest {
protected:
    // Adds an empty text box of the given object type to the current page. Boxes are 400 wide and
    // 80 high, so the tops 100 and 300 used below keep a start and an end time apart.
    Orvi::ObjectTextBox* Text(int type, float top) {
        auto* box = static_cast<Orvi::ObjectTextBox*>(
            Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX, true));
        // The type is what turns a plain text box into a date or time object: in these tests 19 is
        // a start time, 18 an end time and 20 a date.
        EXPECT_TRUE(setObjectType(box, type));
        box->SetRect(Orvi::RectF{100, top, 500, top + 80}, true);
        EXPECT_TRUE(note_->getCurrentPageDoc()->AppendObject(box));
        return box;
    }
    // The commands act on the selected object, so this comes before the menu is asked or used. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    void SelectOnView(Orvi::ObjectBase* object) {
        ASSERT_TRUE(note_test::SelectOnNote(note_, {object}));
        ASSERT_NE(note_->getCanvasHelper()->getControl(), nullptr);
    }
    // An item missing from the menu answers false too, the same as one that is disabled.
    bool Enabled(int id) const {
        for (const Orvi::OrviContextMenuItemInfo* item : connector_->menuItems())
            if (item->id == id) return item->enabled;
        return false;
    }
    // A null string reads as empty text, so a test that must tell the two apart checks the pointer
    // itself.
    static std::string Utf8(const Orvi::String* s) {
        std::string out;
        if (s) Orvi::ToUtf8(s, out);
        return out;
    }
    static int Int(Orvi::ObjectBase* o, const char* key) {
        return o->GetExtraDataInt(Str(key).get());
    }
};

// The end time is found on the page without being selected. Being empty, it gets the start plus
// one hour: 09:05 gives the text "10 : 05" and the numbers 10 and 5.
TEST_F(DateTimeCommandsTest, SetStartTimeWritesItsTextAndFillsTheEmptyEndTime) {
    ASSERT_TRUE(OpenNote("schedule.kvx"));
    Orvi::ObjectTextBox* start = Text(19, 100);
    Orvi::ObjectTextBox* end = Text(18, 300);
    SelectOnView(start);
    ASSERT_TRUE(Enabled(59413));
    Opened opened;
    auto steps = AnswerPicker(opened, {{}, QTime(9, 5), false, false});
    connector_->onMenuSelected(59413);
    EXPECT_TRUE(opened.shown);
    EXPECT_EQ(Utf8(start->GetText()), "09 : 05");
    EXPECT_EQ(Int(start, "HOUR"), 9);
    EXPECT_EQ(Int(start, "MINUTE"), 5);
    EXPECT_EQ(Utf8(end->GetText()), "10 : 05");
    EXPECT_EQ(Int(end, "HOUR"), 10);
    EXPECT_EQ(Int(end, "MINUTE"), 5);
}

TEST_F(DateTimeCommandsTest, AnEndTimeFromA2340StartOpensAt0040AndKeepsAFilledPartner) {
    ASSERT_TRUE(OpenNote("late.kvx"));
    Orvi::ObjectTextBox* start = Text(19, 100);
    Orvi::ObjectTextBox* end = Text(18, 300);
    SelectOnView(start);
    {
        // The block ends the first picker's steps before the second set is made, so that two sets
        // do not answer the same dialog.
        Opened opened;
        auto steps = AnswerPicker(opened, {{}, QTime(23, 40), false, false});
        connector_->onMenuSelected(59413);
    }
    EXPECT_EQ(Utf8(end->GetText()), "00 : 40");
    // The stored hour is the plain sum 23 + 1 = 24, although the text has wrapped to "00 : 40".
    // The time picker has to cope with this value when the end is edited.
    EXPECT_EQ(Int(end, "HOUR"), 24);
    SelectOnView(end);
    ASSERT_TRUE(Enabled(59412));
    Opened opened;
    auto steps = AnswerPicker(opened, {{}, QTime(1, 10), false, false});
    connector_->onMenuSelected(59412);
    // The stored 24:40 opens as 00:40, not as the clock's 14:30.
    EXPECT_EQ(opened.time, QTime(0, 40));
    EXPECT_EQ(Utf8(end->GetText()), "01 : 10");
    // The start time has its text: it stays.
    EXPECT_EQ(Utf8(start->GetText()), "23 : 40");
    // An empty start would have become 00:10, one hour before the new end; its text protects it,
    // and its hour stays 23 as well.
    EXPECT_EQ(Int(start, "HOUR"), 23);
}

TEST_F(DateTimeCommandsTest, SetDateStoresTheDaysTimeValue) {
    ASSERT_TRUE(OpenNote("diary.kvx"));
    Orvi::ObjectTextBox* date = Text(20, 100);
    SelectOnView(date);
    ASSERT_TRUE(Enabled(59411));
    Opened opened;
    {
        auto steps = AnswerPicker(opened, {QDate(2014, 3, 5), {}, false, false});
        connector_->onMenuSelected(59411);
    }
    // A new date object has no stored date, so the first opening shows the fixed today.
    EXPECT_EQ(opened.date, QDate(2026, 12, 28));
    EXPECT_EQ(Utf8(date->GetText()), "Mar 5, 2014");
    // The date is kept as decimal text under DATE, and the panel manager reads it back as a number
    // for the selected object.
    EXPECT_EQ(Utf8(date->GetExtraDataString(Str("DATE").get())), "1393974000");
    EXPECT_EQ(connector_->getPanelManager()->getDate(), 1393974000);
    // Opened again, it shows that day.
    Opened again;
    // The second picker is cancelled, since what it opened on is all that is checked.
    auto more = AnswerPicker(again, {{}, {}, true, false});
    connector_->onMenuSelected(59411);
    EXPECT_EQ(again.date, QDate(2014, 3, 5));
}

TEST_F(DateTimeCommandsTest, AStoredDateThatIsNoNumberOpensOnToday) {
    ASSERT_TRUE(OpenNote("bad-date.kvx"));
    Orvi::ObjectTextBox* date = Text(20, 100);
    // Stored before the object is selected, so the panels meet the bad text when they first read
    // this object.
    ASSERT_TRUE(date->SetExtraDataString(Str("DATE").get(), Str("March").get()));
    SelectOnView(date);
    Opened opened;
    auto steps = AnswerPicker(opened, {{}, {}, true, false});
    connector_->onMenuSelected(59411);
    EXPECT_EQ(opened.date, QDate(2026, 12, 28));
    // Opening on today does not repair the stored text; it stays as it was until a date is set.
    EXPECT_EQ(Utf8(date->GetExtraDataString(Str("DATE").get())), "March");
}

// The page does hold a start and an end time, but neither is selected. The pickers are answered
// with OK, so it is the missing selection and not a cancel that keeps the objects unchanged.
TEST_F(DateTimeCommandsTest, WithoutADateOrTimeObjectThePickersChangeNothing) {
    ASSERT_TRUE(OpenNote("none.kvx"));
    Orvi::ObjectTextBox* start = Text(19, 100);
    Orvi::ObjectTextBox* end = Text(18, 300);
    for (int id : {59411, 59412, 59413}) {
        SCOPED_TRACE(id);
        Opened opened;
        auto steps = AnswerPicker(opened, {QDate(2014, 3, 5), QTime(9, 5), false, false});
        // Called directly, without asking whether the menu item is enabled, so the command itself
        // has to cope with having no object.
        connector_->onMenuSelected(id);
        EXPECT_TRUE(opened.shown);
    }
    // Null, not empty text: no text was ever set on these boxes.
    EXPECT_EQ(start->GetText(), nullptr);
    EXPECT_EQ(end->GetText(), nullptr);
    EXPECT_EQ(connector_->getPanelManager()->getDate(), 0);
}

TEST_F(DateTimeCommandsTest, ADiaryDateShowsTheDayInItsFourBoxes) {
    ASSERT_TRUE(OpenNote("diary-page.kvx"));
    auto* container = new Orvi::ObjectContainer;
    ASSERT_TRUE(container->Construct());
    for (int i = 0; i < 4; ++i) {
        Orvi::ObjectBase* child = Orvi::PageDoc::CreateObject(Orvi::ObjectBase::TYPE_TEXT_BOX);
        ASSERT_NE(child, nullptr);
        // The boxes are 60 wide and start 70 apart, from 110 to 380, inside the container's 100 to
        // 420. They are added from left to right, the order in which the year, month, day and
        // weekday are expected.
        child->SetRect(Orvi::RectF{110.0f + 70 * i, 110, 170.0f + 70 * i, 150}, true);
        ASSERT_TRUE(container->AppendObject(child));
    }
    container->SetRect(Orvi::RectF{100, 100, 420, 200}, true);
    // The type goes on the container, not on its boxes, and it is what enables the date command
    // for the whole group.
    ASSERT_TRUE(setObjectType(container, 25));
    ASSERT_TRUE(note_->getCurrentPageDoc()->AppendObject(container));
    SelectOnView(container);
    ASSERT_TRUE(Enabled(59411));
    Opened opened;
    auto steps = AnswerPicker(opened, {QDate(2014, 3, 5), {}, false, false});
    connector_->onMenuSelected(59411);
    ASSERT_TRUE(opened.shown);
    std::vector<std::string> texts;
    for (int i = 0; i < container->GetObjectCount(true); ++i) {
        Orvi::ObjectBase* child = container->GetObject(i);
        // A child that is no text box would give an empty entry, so the comparison fails on it
        // instead of casting it to the wrong type.
        texts.push_back(child && child->GetType() == Orvi::ObjectBase::TYPE_TEXT_BOX
                            ? Utf8(static_cast<Orvi::ObjectTextBox*>(child)->GetText())
                            : "");
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"2014", "Mar", "5", "Wed"}));
    // The time value is stored once, on the container; the boxes carry just the texts.
    EXPECT_EQ(Utf8(container->GetExtraDataString(Str("DATE").get())), "1393974000");
}

}  // namespace
