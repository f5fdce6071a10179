#pragma once

// The name of a tag: a new name for a tag (rename mode) or the name of a tag to create. The
// nine characters file names may not hold cannot get into the name, however they come.

#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CTagRename : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kMaxNameLength = 64;

    explicit CTagRename(QWidget* parent = nullptr);

    void SetInitialName(const QString& name) { m_initialName = name; }
    // After IDOK: the name, trimmed; the initial name when nothing but blanks was left.
    const QString& GetNewName() const { return m_newName; }
    // Lays the dialog out in its mode; DoModal does it first.
    void Prepare();

    // True after construction; a caller clears it to ask for a new tag.
    bool m_bRenameMode = true;

    QLineEdit* GetNameBox() const { return m_name; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    QLabel* GetSeparator() const { return m_separator; }
    // Whether the text holds one of the nine characters.
    static bool HasForbiddenCharacter(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override { done(IDCANCEL); }

private:
    // A text the user made that holds one of the nine characters: the warning, the text as it
    // was, all of it selected.
    void RefuseEdit();

    QString m_initialName;
    QString m_newName;
    QString m_lastGood;
    QLineEdit* m_hidden;
    QLineEdit* m_name;
    QLabel* m_separator;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
