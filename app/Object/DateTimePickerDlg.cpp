/*
 * Shows a modal picker for a day or a time of day and turns the choice into the strings and
 * numbers the panel layer stores. Each Pick command reads the stored value, chooses a starting
 * point, runs the dialog through RunPicker and writes back only after Set. The title, mode and
 * values must be in place before DoModal, which lays the window out from them; accept then copies
 * the visible field into the value of that mode. A stored date is a count of seconds that has to
 * fit a signed 32-bit int, which is why the calendar's range is limited. One replaceable clock
 * supplies the current time throughout.
 */
#include "Object/DateTimePickerDlg.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QRect>
#include <QTime>
#include <QTimeEdit>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "ObjectPanelManager/ObjectPanelManager.h"

namespace {

// Dialog units of the picker's template in pixels.
constexpr double kUnitX = 1.5;
constexpr double kUnitY = 1.625;
// Position and size are rounded separately, with halves going away from zero.
QRect Units(int x, int y, int width, int height) {
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };
    return QRect(px(x * kUnitX), px(y * kUnitY), px(width * kUnitX), px(height * kUnitY));
}

// 163 * 1.5 = 244.5 rounds to 245 and 151 * 1.625 = 245.375 rounds to 245, so the template is 245
// by 245 pixels.
const QSize kTemplateSize = Units(0, 0, 163, 151).size();
// These rectangles are only the starting layout; OnInitDialog moves or resizes the controls for
// the mode.
const QRect kTimeFieldRect = Units(13, 8, 136, 15);
const QRect kCalendarRect = Units(11, 25, 140, 100);
const QRect kOkRect = Units(93, 130, 50, 14);
const QRect kCancelRect = Units(14, 130, 51, 14);

// The window sizes of the two layouts (caption included).
constexpr int kTimeWindowWidth = 188;
constexpr int kTimeWindowHeight = 125;
constexpr int kDateWindowHeight = 243;
constexpr int kTimeFontPixels = 60;

constexpr int kSetText = 59512;     // "Set"
constexpr int kCancelText = 59442;  // "Cancel"
constexpr int kSetDateTitle = 59411;
constexpr int kSetEndTimeTitle = 59412;
constexpr int kSetStartTimeTitle = 59413;

// A static inside the function is built on first use, so the clock can be set or read at any point
// of program start. An empty function means the system clock.
std::function<QDateTime()>& Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime LocalMidnight(const QDate& date) {
    return QDateTime(date, QTime(0, 0));
}

// Forwards each call to the panel manager. It holds only a reference, so the manager must outlive
// the layer.
class PanelManagerLayer : public IDateTimePanelLayer {
public:
    explicit PanelManagerLayer(ControlCore::ObjectPanelManager& panels) : m_panels(panels) {}
    int getDate() override { return m_panels.getDate(); }
    int getTextTimeHour() override { return m_panels.getTextTimeHour(); }
    int getTextTimeMinute() override { return m_panels.getTextTimeMinute(); }
    void hideObjectPanel() override { m_panels.hideObjectPanel(); }
    void setDateStrings(const QString& year, const QString& month, const QString& day,
                        const QString& weekday, int weekdayNumber, const QString& display,
                        int value) override {
        m_panels.setDateStrings(year, month, day, weekday, weekdayNumber, display, value);
    }
    void setTextTimeStrings(const QString& text, const QString& partnerText, int hour, int minute,
                            int partnerHourStep) override {
        m_panels.setTextTimeStrings(text, partnerText, hour, minute, partnerHourStep);
    }

private:
    ControlCore::ObjectPanelManager& m_panels;
};

// The hour and minute of a picked time value; -1 each for an invalid one.
std::pair<int, int> HourMinuteOf(const QDateTime& value) {
    // The -1 pair is told apart from midnight, which gives 0 and 0.
    if (!value.isValid()) return {-1, -1};
    return {value.time().hour(), value.time().minute()};
}

// What the user picked: the calendar's day and the clock's time.
struct Picked {
    // RunPicker fills both, but accept changes only the one of the mode; the other still holds the
    // start value.
    QDateTime calendar;
    QDateTime time;
};

// Runs the picker titled by the string id in the mode, the calendar and the clock both starting
// at start; nothing when the user cancels.
std::optional<Picked> RunPicker(QWidget* parent, int title, int mode, const QDateTime& start) {
    CDateTimePickerDlg dialog(parent);
    dialog.m_title = KavelString(title);
    dialog.m_mode = mode;
    dialog.m_calendarValue = start;
    dialog.m_timeValue = start;
    // The values are copied out before the dialog goes out of scope. A cancel gives nullopt, so
    // callers cannot mistake the untouched start value for a choice.
    if (dialog.DoModal() != IDOK) return std::nullopt;
    return Picked{dialog.m_calendarValue, dialog.m_timeValue};
}

}  // namespace

// ---- The picker

CDateTimePickerDlg::CDateTimePickerDlg(QWidget* parent)
    : CKavelDialog(kTemplateId, parent),
      m_calendarValue(Now()),
      m_timeValue(Now()),
      m_calendar(new QCalendarWidget(this)),
      m_timeField(new QTimeEdit(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    setObjectName(QStringLiteral("DateTimePickerDlg"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(kTemplateSize);
    m_timeField->setObjectName(QStringLiteral("DateTimePickerTime"));
    m_timeField->setGeometry(kTimeFieldRect);
    m_timeField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timeField->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_calendar->setObjectName(QStringLiteral("DateTimePickerCalendar"));
    m_calendar->setGeometry(kCalendarRect);
    // Limiting the range here keeps the midnight of a chosen day within what PickDate can store.
    m_calendar->setDateRange(FirstDate(), LastDate());
    m_ok->setObjectName(QStringLiteral("DateTimePickerOk"));
    m_ok->setGeometry(kOkRect);
    m_ok->setDefault(true);
    m_cancel->setObjectName(QStringLiteral("DateTimePickerCancel"));
    m_cancel->setGeometry(kCancelRect);
    // Push buttons in a dialog become the default when they get the focus; turning this off for
    // Cancel leaves that role with Set.
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &CDateTimePickerDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDateTimePickerDlg::reject);
}

CDateTimePickerDlg::~CDateTimePickerDlg() = default;

// The clock is shared by the whole process, so a replacement stays in force until SetClock is
// called with an empty function.
void CDateTimePickerDlg::SetClock(std::function<QDateTime()> clock) {
    Clock() = std::move(clock);
}

QDateTime CDateTimePickerDlg::Now() {
    return Clock() ? Clock()() : QDateTime::currentDateTime();
}

QDate CDateTimePickerDlg::FirstDate() {
    // Starts at the local day holding second 1 and steps on until midnight is positive. In UTC, 1
    // January 1970 has midnight 0 and is skipped, so the first day is 2 January. Five hours west
    // the search starts on 31 December 1969 and ends on 1 January, whose midnight is 18000.
    QDate first = QDateTime::fromSecsSinceEpoch(1).date();
    while (LocalMidnight(first).toSecsSinceEpoch() < 1) first = first.addDays(1);
    return first;
}

QDate CDateTimePickerDlg::LastDate() {
    constexpr int64_t last = std::numeric_limits<int32_t>::max();
    // In UTC the last 32-bit second falls on 19 January 2038 at 03:14:07. That day's midnight is
    // earlier and still fits, so the 19th is the last day offered.
    QDate date = QDateTime::fromSecsSinceEpoch(last).date();
    while (LocalMidnight(date).toSecsSinceEpoch() > last) date = date.addDays(-1);
    return date;
}

int CDateTimePickerDlg::DoModal() {
    // The layout is done here and not in the constructor, because the title, mode and values are
    // set between the two.
    OnInitDialog();
    return exec();
}

void CDateTimePickerDlg::OnInitDialog() {
    setWindowTitle(m_title);
    m_font = UiLogFont;
    m_font.setPixelSize(kTimeFontPixels);
    m_font.setWeight(QFont::Normal);
    m_timeField->setFont(m_font);
    m_timeField->setDisplayFormat(QStringLiteral("HH : mm"));
    // An invalid value, such as one FromTimeValue could not read, falls back to the current time;
    // the calendar below does the same with the date.
    m_timeField->setTime(m_timeValue.isValid() ? m_timeValue.time() : Now().time());
    const QDate shown = m_calendarValue.isValid() ? m_calendarValue.date() : Now().date();
    m_calendar->setSelectedDate(shown);
    // Both fields are hidden first, so that just the one of the mode is shown below.
    m_timeField->hide();
    m_calendar->hide();
    m_ok->setText(KavelString(kSetText));
    m_cancel->setText(KavelString(kCancelText));
    if (m_mode == kModeTime) {
        m_timeField->show();
        // The window constants include the caption, while resize sets the area below it, so the
        // caption height is taken off.
        resize(kTimeWindowWidth, kTimeWindowHeight - CaptionHeight);
        // A QRect made from two corners includes both of them: 2 to 179 is 178 pixels wide and 2
        // to 61 is 60 high.
        m_timeField->setGeometry(QRect(QPoint(2, 2), QPoint(179, 61)));
        m_cancel->move(2, 67);
        // Placed from its right edge: the button is 50 units or 75 pixels wide, so it starts at
        // 106 and ends just before 181.
        m_ok->move(181 - m_ok->width(), 67);
        m_timeField->setFocus();
    } else {
        m_calendar->show();
        // Only the height changes; the width stays as the constructor set it.
        resize(width(), kDateWindowHeight - CaptionHeight);
        m_calendar->move(m_calendar->x(), 12);
        const QRect cancel = m_cancel->geometry();
        // The left edge moves by 2 while the right edge stays. The template's 77 pixels, from 21
        // to 97, become 75, from 23 to 97, the same width as the Set button.
        m_cancel->setGeometry(QRect(QPoint(cancel.left() + 2, 183),
                                    QPoint(cancel.right(), 183 + cancel.height() - 1)));
        m_ok->move(m_ok->x() + 6, 183);
        m_calendar->setFocus();
    }
}

void CDateTimePickerDlg::accept() {
    if (m_mode == kModeTime) {
        // The clock field holds no date, so the day of the starting value is kept and only the
        // time is replaced.
        const QDate day = m_timeValue.isValid() ? m_timeValue.date() : Now().date();
        m_timeValue = QDateTime(day, m_timeField->time());
    } else {
        // The time of day of the starting value is dropped, so a given day is stored as the same
        // number whenever it is picked.
        m_calendarValue = LocalMidnight(m_calendar->selectedDate());
    }
    // RunPicker compares the result of exec with IDOK, so the dialog ends with that code itself.
    done(IDOK);
}

void CDateTimePickerDlg::reject() {
    done(IDCANCEL);
}

// ---- The commands

namespace DateTimePicker {

std::unique_ptr<IDateTimePanelLayer> PanelLayerOf(ControlCore::ObjectPanelManager& panels) {
    return std::make_unique<PanelManagerLayer>(panels);
}

int64_t ToTimeValue(const QDateTime& value) {
    // 0 doubles as the mark for no date, and PickDate treats a stored value below 1 the same way.
    if (!value.isValid() || value.date().year() < 1900) return 0;
    const QTime time = value.time();
    // The date and time fields are read as local time, whatever time zone the value carried, and
    // milliseconds are dropped.
    return QDateTime(value.date(), QTime(time.hour(), time.minute(), time.second()))
        .toSecsSinceEpoch();
}

QDateTime FromTimeValue(int64_t seconds) {
    const QDateTime value = QDateTime::fromSecsSinceEpoch(seconds);
    // Converting back must give the same number; a count outside the range of QDateTime does not
    // and yields an invalid value.
    if (!value.isValid() || value.toSecsSinceEpoch() != seconds) return {};
    return value;
}

QString TimeText(int hour, int minute) {
    const auto two = [](int n) {
        return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
    };
    // The spacing matches the "HH : mm" format of the picker's field, so the text reads as the
    // user saw it.
    return two(hour) + QStringLiteral(" : ") + two(minute);
}

DateTexts DateTextsOf(const QDateTime& date) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const bool valid = date.isValid();
    const QDate day = date.date();
    const int year = valid ? day.year() : -1;
    const int month = valid ? day.month() : -1;
    const int dayOfMonth = valid ? day.day() : -1;
    // Sunday first, as 1.
    const int weekday = valid ? day.dayOfWeek() % 7 + 1 : 0;
    DateTexts texts;
    texts.year = QString::number(year);
    texts.day = QString::number(dayOfMonth);
    // The range check keeps the -1 of an invalid date from being used as a table index.
    texts.month = month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1])
                                            : QStringLiteral("Month");
    texts.weekdayNumber = weekday;
    // Qt counts Monday as 1 and Sunday as 7. For 5 March 2014, a Wednesday, day 3 becomes number 4
    // and index 3 gives "Wed"; a Sunday becomes 7 % 7 + 1 = 1.
    texts.weekday = weekday >= 1 && weekday <= 7 ? QString::fromLatin1(kWeekdays[weekday - 1])
                                                 : QStringLiteral("Day");
    texts.display =
        texts.month + QStringLiteral(" ") + texts.day + QStringLiteral(", ") + texts.year;
    texts.timeValue = ToTimeValue(date);
    return texts;
}

void PickDate(IDateTimePanelLayer& panels, QWidget* parent) {
    const int stored = panels.getDate();
    const QDateTime start = stored < 1 ? CDateTimePickerDlg::Now() : FromTimeValue(stored);
    const std::optional<Picked> picked =
        RunPicker(parent, kSetDateTitle, CDateTimePickerDlg::kModeDate, start);
    // After a cancel the panel stays open and nothing is written.
    if (!picked) return;
    const DateTexts texts = DateTextsOf(picked->calendar);
    // The calendar offers no day past the 32-bit range; anything else is no date.
    const int value = texts.timeValue > 0 && texts.timeValue <= std::numeric_limits<int32_t>::max()
                          ? static_cast<int>(texts.timeValue)
                          : 0;
    // The texts are formed before the panel is hidden, so only the write follows.
    panels.hideObjectPanel();
    panels.setDateStrings(texts.year, texts.month, texts.day, texts.weekday, texts.weekdayNumber,
                          texts.display, value);
}

void PickStartTime(IDateTimePanelLayer& panels, QWidget* parent) {
    QDateTime start = CDateTimePickerDlg::Now();
    const int hour = panels.getTextTimeHour();
    const int minute = panels.getTextTimeMinute();
    if (hour > 0 && minute > 0) {
        // A stored time the clock cannot show opens on the current time.
        const QTime stored(hour, minute, 0);
        if (stored.isValid()) start = QDateTime(start.date(), stored);
    }
    const std::optional<Picked> picked =
        RunPicker(parent, kSetStartTimeTitle, CDateTimePickerDlg::kModeTime, start);
    if (!picked) return;
    const auto [h, m] = HourMinuteOf(picked->time);
    // The partner is the end time one hour later with the same minute, wrapping at midnight: 22:15
    // gives 23:15 and 23:15 gives 00:15.
    const int end = h + 1 > 23 ? 0 : h + 1;
    panels.hideObjectPanel();
    // The last argument gives the direction of the partner, +1 hour here and -1 in PickEndTime.
    panels.setTextTimeStrings(TimeText(h, m), TimeText(end, m), h, m, 1);
}

void PickEndTime(IDateTimePanelLayer& panels, QWidget* parent) {
    QDateTime start = CDateTimePickerDlg::Now();
    const int hour = panels.getTextTimeHour();
    const int minute = panels.getTextTimeMinute();
    // The day only serves to make a valid value, since just the hour and minute are read back.
    // Parts out of range are set to 0 one by one, so 25 and 30 open as 00:30, whereas
    // PickStartTime would open on the current time.
    if (hour > 0 && minute > 0)
        start = QDateTime(QDate(1899, 12, 30),
                          QTime(hour >= 24 ? 0 : hour, minute >= 60 ? 0 : minute, 0));
    const std::optional<Picked> picked =
        RunPicker(parent, kSetEndTimeTitle, CDateTimePickerDlg::kModeTime, start);
    if (!picked) return;
    const auto [h, m] = HourMinuteOf(picked->time);
    // The partner is the start time one hour earlier: 10:15 gives 09:15, and 00:15 wraps to 23:15.
    const int begin = h - 1 < 0 ? 23 : h - 1;
    panels.hideObjectPanel();
    panels.setTextTimeStrings(TimeText(h, m), TimeText(begin, m), h, m, -1);
}

}  // namespace DateTimePicker
