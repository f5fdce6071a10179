#pragma once

// The strip of tags the main frame lays over its status bar while a note window is active: the
// tags of the active note's current page as small read-only chips flowing from right to left and
// upward, a tag icon left of them, an add button ("+") at the right end and an expand button shown
// while the chips need more than one row. The add button opens a new chip, an auto-complete edit
// suggesting the library's tags; Return (or the add button again) stores the typed tag on the page
// the chip was opened for and in the library, leaving the chip any other way drops it. A chip's
// close box removes its tag from the page, and from the library's tag list once nothing uses it.
// Expanded, the strip shows every row over a white framed panel and collapses after 3 seconds.
// UI thread only.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "Note/ACEdit.h"
#include "Note/NoteTagStore.h"

class CSelectButton;

class CNoteTagInStatusBar : public QWidget, public IACEditOwner {
    Q_OBJECT

public:
    static constexpr int kExpandId = 80001;
    static constexpr int kAddId = 80002;
    static constexpr int kIconPicture = 1453;
    static constexpr int kShownLength = 20;
    static constexpr int kMaxTypedLength = 64;
    static constexpr int kCollapseMs = 3000;
    static constexpr int kChipHeight = 14;
    static constexpr int kLibraryChanged = 1358;
    static constexpr int kTagViewType = 3;

    explicit CNoteTagInStatusBar(QWidget* parent = nullptr);
    ~CNoteTagInStatusBar() override;

    // What re-lays the strip in the frame after its number of rows may have changed.
    void SetFrameLayout(std::function<void()> layout) { m_frameLayout = std::move(layout); }

    // A chip for each tag of the active note's current page.
    void LoadNoteTag();
    // Destroys every chip; one row again.
    void RemoveTagAllFromQueue();
    // Loads the active note's tags again (not while a tag is typed).
    void ReloadTags();

    // The rows the frame gives the strip: all of them while expanded, else 1.
    int RowCount() const { return m_bExpanded && m_bOverflow ? m_nRows : 1; }
    int GetRows() const { return m_nRows; }
    bool IsOverflowing() const { return m_bOverflow; }
    bool IsExpanded() const { return m_bExpanded; }
    // Whether the newest chip is being typed in.
    bool IsEditActive() const;

    // The add and expand buttons' commands.
    void OnClickedTagPlusBtn();
    void OnClickedExpandBtn();

    // The text a chip shows for the tag: at most 20 characters, then "...".
    static QString ShownText(const QString& tag);

    const QList<CACEdit*>& GetTagEdits() const { return m_tagEdits; }
    const QStringList& GetTagTexts() const { return m_tagTexts; }
    CSelectButton* GetIconButton() const { return m_icon; }
    CSelectButton* GetExpandButton() const { return m_expand; }
    CSelectButton* GetAddButton() const { return m_add; }
    const QTimer& GetCollapseTimer() const { return m_collapse; }

    // IACEditOwner
    void OnACEditInputEnded(CACEdit* edit, QString* text) override;
    void OnACEditCloseBox(CACEdit* edit) override;
    void OnACEditUpdate(int, int) override {}
    int IsTagBeingTyped() override { return IsEditActive() ? 1 : 0; }
    QRect GetStatusBarRect() override;

protected:
    // The one-button message box; shown modally.
    virtual void ShowMessage(const QString& title, const QString& message, const QString& button);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The status bar's height, the height of one row.
    int RowHeight() const;
    void AddTag(const QString& tag);
    void LayoutButtons();
    void LayoutTags(const QRect& newRect);
    void RebuildTags();
    void LayOut();
    void FillTagSuggestions(CACEdit* edit);
    // Removes the chip and its text; the chip goes once the event loop runs again.
    void DropChip(int index);
    void RelayoutFrame();
    void PostRelayoutFrame();

    CSelectButton* m_icon;
    CSelectButton* m_expand;
    CSelectButton* m_add;
    QRect m_rcIcon;
    QRect m_rcExpand;
    QRect m_rcAdd;
    QRect m_rcAnchor;
    QList<CACEdit*> m_tagEdits;
    QStringList m_tagTexts;
    bool m_bOverflow = false;
    bool m_bExpanded = false;
    int m_nRows = 1;
    QFont m_font;
    QTimer m_collapse;
    // The page the editable chip stores into.
    NoteTagTarget m_target;
    std::function<void()> m_frameLayout;
};
