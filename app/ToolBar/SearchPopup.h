#pragma once

// A small modal notice: a caption, one unwrapped line of message beside the information icon,
// and an OK button; the popup is as wide as its message plus 150 pixels, 120 high.

#include <QString>

#include "Common/KavelDialog.h"

class CSearchPopup : public CKavelDialog {
    Q_OBJECT

public:
    explicit CSearchPopup(QWidget* parent = nullptr);

    void SetTitle(const QString& text) { m_strTitle = text; }
    void SetMessage(const QString& text) { m_strMessage = text; }
    void Prepare();

    QString m_strTitle;
    QString m_strMessage;

    QLabel* GetMessageLabel() const { return m_message; }
    QPushButton* GetOkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_ok;
    QImage m_icon;
};
