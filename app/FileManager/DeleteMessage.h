#pragma once

// The confirmation before items go to the recycle bin, are removed from it for good or are
// restored, before background images are deleted and before a sync account's notes are removed:
// the caller sets a kind and the counts, the dialog builds the sentence and answers IDOK (OK or
// Return) or IDCANCEL (Cancel, Escape or the close box). It acts on nothing itself.

#include <QString>

#include "Common/KavelDialog.h"

class QLabel;
class QPushButton;

class CDeleteMessage : public CMessageBoxBase {
    Q_OBJECT

public:
    enum Kind : int {
        kDelete = 1,
        kEmpty = 2,
        kRestore = 3,
        kEmptyAll = 4,
        kRestoreAll = 5,
        kBackgrounds = 6,
        kSyncedNotes = 7,
    };

    explicit CDeleteMessage(QWidget* parent = nullptr);

    // The sentence and the caption of a kind with its counts ("" for a kind outside 1 to 7).
    static QString MessageText(int kind, int notes, int folders, int scriblets);
    static QString CaptionText(int kind);

    // Lays the dialog out from the members; showing it does it first.
    void Prepare();

    int m_nNotes = 0;  // ordinary notes; for kind 6 the background images
    int m_nFolders = 0;
    int m_nScriblets = 0;
    int m_nKind = 0;
    QString m_sMore;  // a line shown below the sentence ("" for none)

    QLabel* GetMessageLabel() const { return m_message; }
    QPushButton* GetOkButton() const { return m_ok; }
    QPushButton* GetCancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_message;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
