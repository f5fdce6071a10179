#pragma once

// The list of the notes the library refresh could not bring into the database: a read-only
// text under "Failed to create the configuration database." and a Close button. Enter closes
// it, every other key is swallowed, the focus stays on Close, and the wheel over the text
// scrolls it one line at a time.

#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class CDatabaseError : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1474;
    static constexpr int kMessageId = 1008;
    static constexpr int kSeparatorId = 1407;

    explicit CDatabaseError(QWidget* parent = nullptr);
    ~CDatabaseError() override;

    // Lays the dialog out and fills it from the message text; DoModal does it first.
    void Prepare();
    int DoModal();

    QString m_strMessage;

    QLabel* GetTextLine() const { return m_textLine; }
    QPlainTextEdit* GetMessageBox() const { return m_message; }
    QWidget* GetSeparator() const { return m_separator; }
    QPushButton* GetCloseButton() const { return m_close; }
    bool IsMouseOverEdit() const { return m_bMouseOverEdit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The close of the window (its title bar, the end of the program) is Close; Escape is not.
    void reject() override { done(IDCANCEL); }

private:
    bool HandleKey(QKeyEvent* event);

    QLabel* m_textLine;
    QPlainTextEdit* m_message;
    QWidget* m_separator;
    QPushButton* m_close;
    bool m_bMouseOverEdit = false;
};
