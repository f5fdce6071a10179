#pragma once

// The dialog a multi-picture insertion waits in: "Image (done/total)" or the current file's
// name with the count, a bar from 0 to 100 and a Cancel that asks the owner view to stop. While
// busy, Return and Escape do not end it; it ends when the view tells it the insertion is over.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "Common/KavelDialog.h"
#include "Note/NoteEditView.h"

class CObjectStaticEx;
class QFrame;
class QProgressBar;
class QPushButton;

class CObjectLoadingDlg : public CKavelDialog, public IInsertProgressDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 665;
    static constexpr int kLabelId = 7039;
    static constexpr int kTitleText = 59511;
    static constexpr int kWidth = 458;
    static constexpr int kHeight = 182;

    explicit CObjectLoadingDlg(QWidget* parent = nullptr);
    ~CObjectLoadingDlg() override;

    // Makes this the progress dialog of every editor view's multi-picture insertion.
    static void Install();

    // Lays the dialog out with its label at "Image (0/total)".
    void OnInitDialog();
    // One more picture done: the label's count (and file name) and the bar at percent.
    void ProgressStep(int percent);

    // The file names shown at each step; none: "Image".
    void SetPaths(const QStringList& paths) { m_paths = paths; }
    QString LabelText() const;
    int ProgressValue() const;

    bool m_bBusy = false;
    int m_nTotal = 0;
    int m_nDone = 0;
    QPointer<QWidget> m_pOwnerView;

    // The insertion's dialog: shown modally over the view until End.
    void Run(QWidget* view, const QStringList& names) override;
    void Step(int percent) override;
    void End() override;

signals:
    // After each step, with the count done.
    void stepped(int done);

protected:
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AskStop();

    CObjectStaticEx* m_label = nullptr;
    QProgressBar* m_progress = nullptr;
    QFrame* m_separator = nullptr;
    QPushButton* m_cancel = nullptr;
    QStringList m_paths;
    bool m_ended = false;
};
