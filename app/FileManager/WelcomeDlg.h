#pragma once

// The welcome box of the first start: Start leads on to the cover selection of the new-note
// wizard (IDOK); Cancel makes new notes take their cover from their own first page (the default
// cover list becomes the single index 0) and ends with IDCANCEL.

#include "Common/KavelDialog.h"

class CNoteOptions;
class QLabel;
class QPushButton;

class CWelcomeDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 320;
    static constexpr int kWidth = 458;
    static constexpr int kHeightBelowCaption = 128;

    // options: where Cancel stores the default cover list (null: the program's settings).
    explicit CWelcomeDlg(QWidget* parent = nullptr, CNoteOptions* options = nullptr);
    ~CWelcomeDlg() override;

    void OnInitDialog();
    void OnBnClickedStart();
    void OnBnClickedCancel();
    // Escape and the close button are Cancel.
    void reject() override { OnBnClickedCancel(); }

    QLabel* GetMessage() const { return m_message; }
    QPushButton* GetStartButton() const { return m_start; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CNoteOptions* m_options;
    QLabel* m_background;
    QLabel* m_upperPanel;
    QLabel* m_lowerPanel;
    QLabel* m_separator;
    QLabel* m_message;
    QPushButton* m_start;
    QPushButton* m_cancel;
    bool m_initialised = false;
};
