#pragma once

// The modal progress dialog of imports, of note locking and unlocking and of background
// downloads: a line naming the file being worked on above a bar of 0 to 100, and Cancel. Cancel
// tells the owner (an import or a lock stops at its next step and closes the dialog itself; a
// download is told and the dialog closes at once). Messages 1026 and 1027 close it with IDOK.

#include <QPointer>
#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

// The dialog's bar: the part done filled, 0 to 100. Drawn as two plain rectangles (the style's
// bar draws animated stripes through the GUI's thread pool).
class CImportProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit CImportProgressBar(QWidget* parent = nullptr) : QWidget(parent) {}
    void setValue(int value);
    int value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_value = 0;
};

class CImportProgress : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1563;
    static constexpr int kBarId = 1321;
    // Messages the dialog answers and sends.
    static constexpr int kCloseMessage = 1026;
    static constexpr int kProgressCloseMessage = 1027;   // UM_PROGRESS_CLOSE
    static constexpr int kCancelImportMessage = 1288;    // to the owner, kind 0
    static constexpr int kCancelLockMessage = 1166;      // to the owner, kind 1
    static constexpr int kCancelDownloadMessage = 1182;  // to the owner, kind 2
    // Cancel kinds.
    static constexpr int kImportKind = 0;
    static constexpr int kLockKind = 1;
    static constexpr int kDownloadKind = 2;

    explicit CImportProgress(QWidget* owner = nullptr);
    ~CImportProgress() override;

    // The caption, shown when the dialog opens.
    QString m_strTitle;
    int m_nCancelKind = kImportKind;

    // Where Cancel is told, when not the owner (a service object that is no window).
    void SetCancelTarget(QObject* target) { m_cancelTarget = target; }

    // The line above the bar; shown at once while the dialog is initialised.
    void SetText(const QString& text);
    QString GetText() const { return m_strText; }
    // The bar's position, 0 to 100.
    void SetPosition(int position);
    int GetPosition() const { return m_nPosition; }
    bool IsInitialised() const { return m_bInitialised; }

    QLabel* GetTextLabel() const { return m_text; }
    CImportProgressBar* GetBar() const { return m_bar; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void OnCancel();

    QString m_strText;
    int m_nPosition = 0;
    bool m_bInitialised = false;
    QPointer<QObject> m_owner;
    QPointer<QObject> m_cancelTarget;
    QLabel* m_text;
    CImportProgressBar* m_bar;
    QLabel* m_separator;
    QPushButton* m_cancel;
};
