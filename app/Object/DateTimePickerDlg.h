#pragma once

// The small picker of the date and time objects: a month calendar (mode 0) or an hour : minute
// field (mode 1), with Set and Cancel. The caller sets the title, the mode and both values,
// runs it, and after IDOK reads the calendar value (mode 0) or the time value (mode 1). Values
// are local date-times; an invalid one stands for a value that could not be read.
//
// The date and time commands of the object menus (DateTimePicker::PickDate, PickStartTime,
// PickEndTime) run it over the panel layer of the note and write the picked value back.

#include <QDateTime>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "Common/KavelDialog.h"

class QCalendarWidget;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace ControlCore {
class ObjectPanelManager;
}

class CDateTimePickerDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1675;
    static constexpr int kTimeFieldId = 7016;
    static constexpr int kCalendarId = 7018;
    static constexpr int kModeDate = 0;
    static constexpr int kModeTime = 1;

    explicit CDateTimePickerDlg(QWidget* parent = nullptr);
    ~CDateTimePickerDlg() override;

    // Lays the picker out and runs it; the values are read back on IDOK.
    int DoModal();

    QString m_title;
    int m_mode = kModeDate;
    QDateTime m_calendarValue;
    QDateTime m_timeValue;

    QCalendarWidget* calendar() const { return m_calendar; }
    QTimeEdit* timeField() const { return m_timeField; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The clock the pickers start from (the local current time unless replaced; empty
    // restores it).
    static void SetClock(std::function<QDateTime()> clock);
    static QDateTime Now();

    // The days the calendar offers: those whose local midnight is a positive 32-bit time value,
    // so that the value stored under "DATE" reads back as the same day.
    static QDate FirstDate();
    static QDate LastDate();

    void accept() override;
    void reject() override;

private:
    void OnInitDialog();

    QCalendarWidget* m_calendar;
    QTimeEdit* m_timeField;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QFont m_font;
};

// What the date and time commands use of the note's panel layer.
class IDateTimePanelLayer {
public:
    virtual ~IDateTimePanelLayer() = default;
    virtual int getDate() = 0;
    virtual int getTextTimeHour() = 0;
    virtual int getTextTimeMinute() = 0;
    virtual void hideObjectPanel() = 0;
    virtual void setDateStrings(const QString& year, const QString& month, const QString& day,
                                const QString& weekday, int weekdayNumber, const QString& display,
                                int value) = 0;
    virtual void setTextTimeStrings(const QString& text, const QString& partnerText, int hour,
                                    int minute, int partnerHourStep) = 0;
};

namespace DateTimePicker {

// The panel manager as the commands' panel layer.
std::unique_ptr<IDateTimePanelLayer> PanelLayerOf(ControlCore::ObjectPanelManager& panels);

// "Set date", "Set start time", "Set end time": the picker over parent, then the panel layer.
void PickDate(IDateTimePanelLayer& panels, QWidget* parent);
void PickStartTime(IDateTimePanelLayer& panels, QWidget* parent);
void PickEndTime(IDateTimePanelLayer& panels, QWidget* parent);

// The texts a picked date gives; numbers -1 and the names "Month" and "Day" for an invalid one.
struct DateTexts {
    QString year;
    QString month;
    QString day;
    QString weekday;
    int weekdayNumber = 0;  // 1 Sunday to 7 Saturday
    QString display;        // "Mar 5, 2014"
    int64_t timeValue = 0;
};
DateTexts DateTextsOf(const QDateTime& date);

// Seconds since 1970 of the local date-time; 0 when it is invalid or before 1900.
int64_t ToTimeValue(const QDateTime& value);
// The local date-time of seconds since 1970; invalid when it cannot be shown.
QDateTime FromTimeValue(int64_t seconds);
// "09 : 05".
QString TimeText(int hour, int minute);

}  // namespace DateTimePicker
