#pragma once

// The Sync page of the options dialog: the sync service in use with its Change button, and the
// completion notices, automatic sync and its interval. A change of service takes effect at once
// through the main frame; the three settings are stored by the dialog's OK or Apply.

#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class COptionSync : public QWidget {
    Q_OBJECT

public:
    // dialog: where the page reports its changes (1281) and focus requests (1283).
    COptionSync(QObject* dialog, QWidget* parent);
    ~COptionSync() override;

    // The width the page asks for, and its layout for a width.
    int MeasureWidth() const;
    void Layout(int width);

    void OnBnClickedOptionSyncButton();

    // Before an account's synced notes are removed: asks, and on OK keeps the notes with changes
    // not yet synced as local notes. True to go on (also when the account has no synced notes).
    static bool ConfirmSignOut(QWidget* parent, int syncType, const std::string& owner);

    QLabel* ServiceName() const { return m_serviceName; }
    QPushButton* ChangeButton() const { return m_change; }
    QCheckBox* NotifyCheck() const { return m_notify; }
    QCheckBox* AutoSyncCheck() const { return m_autoSync; }
    QComboBox* IntervalList() const { return m_intervals; }

    // The interval texts, index = AutoSyncPeriod.
    static QString IntervalText(int index);

    int m_nSyncType = 0;
    bool m_bDroppedDown = false;
    bool m_bNotify = true;
    bool m_bAutoSync = true;
    int m_nInterval = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void OnInitDialog();
    void ShowService(int type);
    void EnableControls();
    void Changed();

    QObject* m_dialog;
    QLabel* m_heading = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_serverLabel = nullptr;
    QLabel* m_serviceName = nullptr;
    QPushButton* m_change = nullptr;
    QCheckBox* m_notify = nullptr;
    QCheckBox* m_autoSync = nullptr;
    QComboBox* m_intervals = nullptr;
};
