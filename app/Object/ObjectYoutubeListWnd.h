#pragma once

// The scrolling window of the web-video result list: the list inside it moved up by a share of
// its overflow (the list's height beyond the window's), the position from 0 to 100.

#include <QWidget>

class CObjectYoutubeList;
class QScrollBar;

class CObjectYoutubeListWnd : public QWidget {
    Q_OBJECT

public:
    // The scroll codes of OnVScroll.
    enum ScrollCode {
        kLineUp,
        kLineDown,
        kPageUp,
        kPageDown,
        kThumbPosition,
        kThumbTrack,
        kTop,
        kBottom
    };

    explicit CObjectYoutubeListWnd(QWidget* parent = nullptr);
    ~CObjectYoutubeListWnd() override;

    CObjectYoutubeList* GetList() const { return m_list; }
    QScrollBar* GetScrollBar() const { return m_scroll; }
    int GetPosition() const { return m_nPosition; }

    void ScrollTo(int position);
    void OnVScroll(int code, int thumb = 0);

private:
    CObjectYoutubeList* m_list;
    QScrollBar* m_scroll;
    int m_nPosition = 0;
};
