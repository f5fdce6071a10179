#pragma once

// The page preview pop-up: a frameless tool window beside a note tile of the library grid that
// shows the note's pages (CPagePreViewListCtl). A click on a page opens the note there, the plus
// tile opens it with a new last page, a locked note's tiles open it at its first page (the opener
// asks for the password). It closes when it loses activation, and the library then selects the
// note again. The main frame owns it and keeps at most one.

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class CPagePreViewListCtl;

// What the pop-up asks of the program about open notes.
struct CPagePreviewHost {
    // Whether the note is open in an editor.
    std::function<bool(const QString& path)> noteIsOpen;
    // An open note's page pictures (copies; a null picture is one the editor has not made yet)
    // and page index colours, in page order; false when the note's document cannot be found.
    std::function<bool(const QString& path, std::vector<QImage>& pictures,
                       std::vector<int>& colours)>
        openNotePages;
};

class CPagePreview : public QDialog {
    Q_OBJECT

public:
    // The library search results' view types: the pop-up stands a little lower over them.
    static constexpr int kViewSearch = 10;
    static constexpr int kViewSearchTags = 11;
    // The offset of the pop-up from the tile's left edge.
    static constexpr int kOffsetX = 121;
    // Its messages for stopping the loader from outside: 1177 with wParam 0 asks the loader to
    // stop (a stopped loader is not started again), 1178 answers 1 while it may run.
    static constexpr int kSetLoaderRunning = 1177;
    static constexpr int kIsLoaderRunning = 1178;

    // The note and the tile's rectangle on the screen.
    CPagePreview(const QString& path, const QRect& tileRect, CPagePreviewHost host = {},
                 QWidget* parent = nullptr);
    ~CPagePreview() override;

    // Where the pop-up of that size goes for the tile, over the note list view's screen
    // rectangle, when the library shows that view type.
    static QPoint Placement(const QRect& listView, const QRect& tile, QSize size, int viewType);

    const QString& NotePath() const { return m_path; }
    bool IsLocked() const { return m_locked; }
    bool IsLandscape() const { return m_landscape; }
    bool IsOpenNote() const { return m_open; }
    int PageCount() const { return m_pageCount; }
    int ItemCount() const { return m_itemCount; }
    int Background() const { return m_background; }
    CPagePreViewListCtl* PageList() const { return m_list; }

    // The choice of item (-1 for none) as a click makes it; Enter chooses the selected one.
    void ChooseItem(int item);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Setup(const QRect& tileRect);
    void Dismiss();

    CPagePreviewHost m_host;
    bool m_locked = false;
    bool m_landscape = true;
    int m_background = -1;
    int m_pageCount = 0;
    int m_itemCount = 0;
    bool m_open = false;
    bool m_closed = false;
    QString m_path;
    QImage m_face;
    CPagePreViewListCtl* m_list = nullptr;
};
