#pragma once

// The modal Options dialog: the General, Sync and Note pages in a tab control, with OK, Cancel
// and Apply. The pages edit copies of the settings; OK and Apply store them and save, and a new
// data folder moves the whole library there first.

#include "Common/KavelDialog.h"

class COptionGeneral;
class COptionHost;
class COptionNote;
class COptionSync;
class QPushButton;
class QTabWidget;

class COptionTab : public CKavelDialog {
    Q_OBJECT

public:
    explicit COptionTab(COptionHost* host, QWidget* parent = nullptr);
    ~COptionTab() override;

    // Stores the pages' values, moves the library to a new data folder, saves; false keeps the
    // dialog open.
    bool SaveOptions();

    void OnBnClickedOk();
    void OnBnClickedApply();
    void OnBnClickedCancel();

    QTabWidget* Tabs() const { return m_tabs; }
    COptionGeneral* General() const { return m_general; }
    COptionSync* Sync() const { return m_sync; }
    COptionNote* Note() const { return m_note; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* ApplyButton() const { return m_apply; }

    int m_nChanged = 0;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override { OnBnClickedCancel(); }

private:
    void OnInitDialog();
    void ShowPage(int index);
    // The edit's folder exists; otherwise the General page shows the stored one and a box says so.
    bool CheckFolder();
    void Box(int textId);

    COptionHost* m_host;
    QTabWidget* m_tabs = nullptr;
    COptionGeneral* m_general = nullptr;
    COptionSync* m_sync = nullptr;
    COptionNote* m_note = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QWidget* m_separator = nullptr;
};
