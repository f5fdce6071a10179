#pragma once

// The note window's floating find and replace bar. It looks for a text in the text boxes of the
// note's pages, steps through the hits with a highlight on the canvas (or, while the page list
// is shown instead of the canvas, hands the pages with hits to the page list), and replaces the
// current hit or all of them. The searching itself is the note's ControlCore::Searcher, whose
// workers report through the two listeners below.
//
// The listeners run on the searcher's workers: each result goes by value into a queue under a
// lock, tagged with the number of the search it belongs to, and the bar takes it on the UI
// thread when woken (ControlCore::ThreadWake). A result of an older search, or one that arrives
// after a reset, a hide or a new binding, is dropped.
//
// The bar belongs to one note window (its parent) and acts on that window's note; the window
// hides the bar when it loses the activation. The frame subscribes it to the reset (1277), the
// Find next query (1275) and Find next (1276).

#include <QFont>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Common/KavelDialog.h"
#include "Searcher/Searcher.h"
#include "orvi/List.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QDialog;

namespace ControlCore {
class NoteHelper;
class ThreadWake;
}  // namespace ControlCore

struct NoteReplaceTextMailbox;

class CNoteReplaceText : public CKavelDialog {
    Q_OBJECT

public:
    enum Control : int {
        IDC_FIND_LABEL = 7032,
        IDC_FIND_EDIT = 7026,
        IDC_FIND_NEXT = 7028,
        IDC_FIND_PREV = 7029,
        IDC_REPLACE_EDIT = 7027,
        IDC_REPLACE = 7025,
        IDC_REPLACE_ALL = 7030,
        IDC_MATCH_CASE = 7031,
        IDC_CLOSE = 2,
    };
    enum Message : int {
        UM_FIND_FINISHED = 1249,
        UM_FIND_REPLACE_SHOW = 1270,
        UM_SET_MODE = 1271,
        UM_VIEW_CHANGE = 1272,
        UM_MAY_FIND_NEXT = 1275,
        UM_FIND_NEXT = 1276,
        UM_RESET = 1277,
        UM_PAGES_WITH_HITS = 1278,
        UM_REPLACE_ALL_FINISHED = 1279,
        UM_CLOSE_OBJECT_PANEL = 1294,
    };
    enum State : int { kNoText = 0, kSearchNeeded = 1, kSearching = 2, kHitsKnown = 3 };
    static constexpr int kMaxTextLength = 36;
    static constexpr int32_t kCurrentHitColor = static_cast<int32_t>(0xFF2F8AD6u);

    // frame: the note window; the bar floats over it.
    explicit CNoteReplaceText(QWidget* frame);
    ~CNoteReplaceText() override;

    // Runs a modal popup of the bar and returns its result; tests answer them.
    using ModalRunner = std::function<int(QDialog& dialog)>;
    void SetModalRunner(ModalRunner runner) { m_runModal = std::move(runner); }

    int GetMode() const { return m_nMode; }
    int GetState() const { return m_nState; }
    int GetCurrentHit() const { return m_nCurrentHit; }
    int GetPagesWithHits() const { return m_nPagesWithHits; }
    const std::vector<ControlCore::SearchHit>& GetHitList() const { return m_hits; }
    const QString& GetLastSearchText() const { return m_strLastSearch; }
    QLineEdit* GetFindEdit() const { return m_findEdit; }
    QLineEdit* GetReplaceEdit() const { return m_replaceEdit; }
    QPushButton* GetButton(int id) const;
    QLabel* GetLabel() const { return m_label; }
    const QFont& GetItalicFont() const { return m_italicFont; }
    ControlCore::Searcher* GetSearcher() const { return m_searcher.get(); }
    // The number of the search whose results are awaited; 0 when none is.
    uint64_t GetAwaitedSearch() const;

    void SetMode(int mode);
    void Initialize(int clear, int focus);
    void OnClickedNoteReplaceFindNextBtn();
    void OnClickedNoteReplaceFindPrevBtn();
    void OnClickedNoteReplaceReplaceBtn();
    void OnClickedNoteReplaceReplaceAllBtn();
    void OnBnClickedCancel();
    // The finished search's hits (null is ignored).
    void OnNoteFindFinished(const std::vector<ControlCore::SearchHit>* hits);
    void OnNoteReplaceAllFinished(int total);
    void OnNoteTextFindModeChange(int pageListShown);
    // Takes the workers' results now (the wake does it otherwise).
    void TakeResults();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void reject() override { OnBnClickedCancel(); }

private:
    ControlCore::NoteHelper* BindNote();
    QWidget* Frame() const;
    void SendCloseObjectPanel();
    void OnChangeNoteReplaceFindEdit();
    void OnChangeNoteReplaceReplaceEdit();
    void ApplyFindEnabling();
    void ApplyReplaceEnabling();
    void SetModeTexts();
    void Layout();
    bool TextsDiffer(const QString& a, const QString& b) const;
    void DisableActions();
    void ReadyTextFind();
    void StartTextFind();
    void NextTextFind();
    void PrevTextFind();
    void DrawHighlightList();
    void DrawThumbnailList();
    void SetFindPage(int page);
    void ClearHits();
    void ClearShownHighlight();
    void EndSearch();
    void RemoveHighlightKeep();
    bool GetNextDrawHighlightList();
    bool GetTextSearchingList();
    bool OnTextSearching();
    // The first hit-list entry on the page, -1 for none.
    int FirstHitOnPage(int page) const;
    void ShowPopup(int titleId, int textId, const QString& text = QString());
    bool HandleKey(QObject* watched, QKeyEvent* key);
    // Stops the awaited results: whatever the workers still report is dropped.
    void Disarm();
    uint64_t Arm();

    QLabel* m_label = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_findPrev = nullptr;
    QLineEdit* m_replaceEdit = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_close = nullptr;

    bool m_bMatchCase = false;
    std::vector<uint8_t> m_pageFlags;
    ControlCore::NoteHelper* m_note = nullptr;
    std::vector<ControlCore::SearchHit> m_hits;
    // The one record shown on the canvas, and the list the canvas holds it in.
    Orvi::OrviHighlightInfo m_shownRecord;
    Orvi::List m_highlightList;
    bool m_highlightListMade = false;
    // The note's canvas holds the list (until its highlight is cleared through this bar).
    bool m_listOnCanvas = false;
    int m_nMode = 0;
    int m_nState = kNoText;
    int m_nCurrentHit = -1;
    int m_nPagesWithHits = 0;
    QString m_strLastSearch;
    QString m_strAcceptedReplace;
    QFont m_normalFont;
    QFont m_italicFont;
    ModalRunner m_runModal;

    // Destroyed in this order: the searcher (joining its worker) before the listeners and the
    // queue they fill.
    std::shared_ptr<NoteReplaceTextMailbox> m_mailbox;
    std::unique_ptr<ControlCore::Searcher::OnReplaceListener> m_replaceListener;
    std::unique_ptr<ControlCore::Searcher::OnSearchListener> m_findListener;
    std::unique_ptr<ControlCore::ThreadWake> m_wake;
    std::unique_ptr<ControlCore::Searcher> m_searcher;
    uint64_t m_nextSearch = 0;
};
