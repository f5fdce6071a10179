#pragma once

// The choice of how the library is synchronised, asked at start-up while the user has not
// chosen to stay signed in: the local drive only (0), the cloud account (1) or Evernote (2).

#include <QString>

#include "Common/KavelDialog.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

class CSelectSyncServer : public CKavelDialog {
    Q_OBJECT

public:
    // syncType is the stored choice: 0, 1 or 2 selects that button, anything else none.
    explicit CSelectSyncServer(int syncType, QWidget* parent = nullptr);

    // The explanation's height for a text of the width (pixels): an 18-pixel line per started
    // 292.
    static int TextHeight(int textWidth);
    // Lays the dialog out; DoModal does it first.
    void Prepare();

    // After IDOK the choice, 0 to 2; -1 before.
    int m_nSelection = -1;

    // The button selected now, -1 for none.
    int GetCheckedIndex() const;
    QRadioButton* GetRadio(int index) const { return m_radios[index]; }
    QLabel* GetLabel(int index) const { return m_labels[index]; }
    QLabel* GetExplanation() const { return m_explanation; }
    QLabel* GetSeparator() const { return m_separator; }
    QPushButton* GetOkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override { done(IDCANCEL); }

private:
    // Down and Right move to the next button, Up and Left back, round the group; nothing
    // without a selection. True when the key is one of the four.
    bool MoveChoice(int key);
    void Select(int index);

    QLabel* m_explanation;
    QRadioButton* m_radios[3];
    QLabel* m_labels[3];
    QButtonGroup* m_group;
    QLabel* m_separator;
    QPushButton* m_ok;
};
