#pragma once

// Asks whether an existing file or folder of the same name should be replaced: Yes (IDOK) or
// No (IDCANCEL), with an apply-to-all box when several items are being processed. The answer
// also goes to the notify window as 1170 (Yes) or 1171 (No), wParam 1 when it holds for all.

#include <QPointer>
#include <QString>

#include "Common/KavelDialog.h"

class QCheckBox;

class FileExistDialog : public CMessageBoxBase {
    Q_OBJECT

public:
    static constexpr int kYesMessage = 1170;
    static constexpr int kNoMessage = 1171;

    explicit FileExistDialog(QWidget* notify = nullptr);
    ~FileExistDialog() override;

    // The name shown for a path: its last part, cut to 18 characters and "..." when it has 21 or
    // more (whole characters, never half of a surrogate pair).
    static QString ShownName(const QString& path);

    void Prepare();

    QString m_strPath;
    int m_nMessageKind = 0;  // 0 server file, 1 device file, 2 device folder
    bool m_bSingleItem = false;
    bool m_bNoNotify = false;
    bool m_bNoNotify2 = false;
    bool m_bApplyAll = false;

    QLabel* GetMessageLabel() const { return m_message; }
    QCheckBox* GetApplyAll() const { return m_applyAll; }
    QPushButton* GetYesButton() const { return m_yes; }
    QPushButton* GetNoButton() const { return m_no; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Answer(int result);

    QPointer<QWidget> m_notify;
    QLabel* m_message;
    QCheckBox* m_applyAll;
    QPushButton* m_yes;
    QPushButton* m_no;
};
