#pragma once

// One row of the web-video result list: a 442 x 100 button painting the thumbnail, the title,
// "by " and the uploader, " | " and the update time, with the hover or keyboard highlight
// (picture 1000) or the pressed or selected one (picture 1001). A click chooses the row.

#include <QAbstractButton>
#include <QImage>

#include "Object/ObjectYoutubeItem.h"

class CObjectYoutubeList;

class CObjectYoutubeListItem : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kHoverPicture = 1000;
    static constexpr int kSelectedPicture = 1001;

    CObjectYoutubeListItem(CObjectYoutubeList* list, int id, const CObjectYoutubeItem& item);
    ~CObjectYoutubeListItem() override;

    int GetId() const { return m_nId; }
    const CObjectYoutubeItem& GetItem() const { return m_item; }
    bool HasThumbnail() const { return !m_thumbnail.isNull(); }

    bool m_bPressed = false;
    bool m_bHover[2] = {false, false};
    bool m_bSelected = false;
    bool m_bKeyFocus = false;

    // The row as it paints, at its own size.
    QImage Render() const;
    // The mouse came over the row.
    void OnMouseHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    CObjectYoutubeList* m_list;
    int m_nId;
    CObjectYoutubeItem m_item;
    QImage m_thumbnail;
};
