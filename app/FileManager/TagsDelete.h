#pragma once

// "The selected tags will be deleted": the confirmation before tags leave the library.

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

class CTagsDelete : public CKavelDialog {
    Q_OBJECT

public:
    explicit CTagsDelete(QWidget* parent = nullptr);

    QLabel* GetFirstLine() const { return m_first; }
    QLabel* GetSecondLine() const { return m_second; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetSeparator() const { return m_separator; }

protected:
    void reject() override { done(IDCANCEL); }

private:
    QLabel* m_first;
    QLabel* m_second;
    QLabel* m_separator;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
