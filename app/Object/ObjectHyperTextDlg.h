#pragma once

// The small box offered when a link in a text box is tapped: its caption is the link, its first
// button opens it ("Open Web address" or "Send email"), its second selects the link as text in
// its box. Parentless; placed with its top-left corner at the mouse cursor, kept on that screen.
// DoModal gives IDOK for the first button, IDNO for the second, IDCANCEL otherwise.

#include <QDialog>
#include <QString>

class QPushButton;

class CObjectHyperTextDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1994;

    CObjectHyperTextDlg();
    ~CObjectHyperTextDlg() override;

    // Replaces the first button's text; an empty text keeps the button's own.
    void setOpenButtonText(const QString& text);
    void setHyperText(const QString& text);
    const QString& openButtonText() const { return m_openButtonText; }
    const QString& hyperText() const { return m_hyperText; }

    int DoModal();

    QPushButton* openButton() const { return m_open; }
    QPushButton* selectButton() const { return m_select; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QString m_openButtonText;
    QString m_hyperText;
    QPushButton* m_open;
    QPushButton* m_select;
};
