#pragma once

// The modal dialog in which the user chooses the tags of the current page of the active note:
// every tag the library knows, ticked when the page carries it. Add registers a new tag in the
// library at once (it stays there even when the dialog is cancelled); OK adds the newly ticked
// tags to the page, removes the unticked ones (the library forgets a tag nothing uses any more)
// and has the main frame reload its status bar's tag strip. Each operation finds the active note
// anew. The characters file names cannot contain are refused however the text arrives.

#include <QListWidget>
#include <QString>
#include <QStringList>

#include "Common/KavelDialog.h"

class QLineEdit;
class QPushButton;

class CTagDlg : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 664;
    static constexpr int kAddId = 1265;
    static constexpr int kEditId = 1266;
    static constexpr int kListId = 1267;
    static constexpr int kLibraryChanged = 1358;
    static constexpr int kMaxTagLength = 64;

    explicit CTagDlg(QWidget* parent = nullptr);
    ~CTagDlg() override;

    // One tag on, or off, the current page of the active note.
    void AddTagToNote(const QString& tag);
    void DeleteTagToNote(const QString& tag);

    // The tag of a row's text: the text without its leading blank.
    static QString RowTag(const QString& rowText);

    void OnAdd();
    void OnTickChanged();
    void OnEditChanged();

    QListWidget* GetList() const { return m_list; }
    QLineEdit* GetEdit() const { return m_edit; }
    QPushButton* GetAddButton() const { return m_add; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }
    // The library's tags as listed, in the order they were inserted.
    const QStringList& GetLibraryTags() const { return m_libraryTags; }

protected:
    // The one-button message box; shown modally.
    virtual void ShowMessage(const QString& title, const QString& message, const QString& button);

    void accept() override;
    void reject() override { done(IDCANCEL); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillTagList();
    QListWidgetItem* AddRow(const QString& tag, bool ticked);
    // Which button Return presses: Add or Cancel.
    void SetDefaultButton(int id);
    void ShowRefusedBox();
    // Whether every listed tag is ticked exactly when the page carries it.
    bool TicksMatchPage() const;

    QString m_strTag;
    QStringList m_libraryTags;
    // The edit's last text without a refused character, which a refused change goes back to.
    QString m_accepted;
    bool m_reverting = false;
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QListWidget* m_list;
};
