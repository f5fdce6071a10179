#pragma once

// The dialog in which a note or folder of the library gets a new name: it shows the current
// name, keeps the text within the caller's length limit and free of the characters file names
// cannot hold, and returns the text as typed. OK stays off until the text changes and holds
// more than blanks. Whatever way a refused character arrives (typed, pasted, dropped, from an
// input method), it is kept out of the edit and the box naming the characters is shown.

#include <QString>
#include <functional>

#include "Common/KavelDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CRenameDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1963;
    static constexpr int kWidth = 250;
    static constexpr int kClientHeight = 113;

    explicit CRenameDlg(QWidget* parent = nullptr);
    ~CRenameDlg() override;

    // The nine characters a name may not hold, and whether a text holds one (or a control
    // character such as a line break).
    static bool IsRefusedChar(QChar c);
    static bool HasRefusedChar(const QString& text);
    // "File names cannot contain the following characters :" and the characters.
    static QString RefusedCharsMessage();

    // In: the name shown; out: the text when OK was pressed.
    QString m_strName;
    QString m_strCaption;
    int m_nMaxLength = 0;  // 0 leaves the edit's own limit
    QString GetName() const { return m_strName; }

    // The box shown for a refused character (tests answer it; by default COneButtonDialog).
    void SetRefusedPrompt(std::function<void()> prompt) { m_refusedPrompt = std::move(prompt); }

    void Prepare();
    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
    void reject() override;

private:
    void OnRefused();
    void OnEditChanged(const QString& text);

    QLineEdit* m_edit;
    QLabel* m_separator;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_refusedPending = false;
    std::function<void()> m_refusedPrompt;
};
