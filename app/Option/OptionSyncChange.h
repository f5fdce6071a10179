#pragma once

// The small dialog that picks the sync service: local drive only, the cloud account or
// Evernote, as three radio buttons with their labels.

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;
class QRadioButton;

class COptionSyncChange : public CKavelDialog {
    Q_OBJECT

public:
    explicit COptionSyncChange(QWidget* parent = nullptr);
    ~COptionSyncChange() override;

    QRadioButton* Radio(int index) const { return m_radios[index]; }
    QLabel* Label(int index) const { return m_labels[index]; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Selects the radio button at the index and clears the other two.
    void Select(int index);

    int m_nTabToggle = 0;
    int m_nCurrent = -1;  // 0 local drive only, 1 the cloud account, 2 Evernote
    int m_nResult = -1;   // the chosen position after OK; -1 until then or with none chosen
    int m_nUnused = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void accept() override;

private:
    void OnInitDialog();

    QRadioButton* m_radios[3] = {};
    QLabel* m_labels[3] = {};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
