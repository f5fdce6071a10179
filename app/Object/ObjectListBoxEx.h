#pragma once

// The object dialogs' list: fixed-height rows drawn white with their text, the selected one over
// the selection bar picture, inside a grey one-pixel border on white. Without its picture the
// list draws no rows (its background and border still show).

#include <QImage>
#include <QListWidget>
#include <QRect>

class CObjectListBoxEx : public QListWidget {
public:
    static constexpr unsigned kSelectionPicture = 1516;
    static constexpr QRgb kBorderColour = 0xFF9A9A9A;
    static constexpr QRgb kTextColour = 0xFF232323;

    explicit CObjectListBoxEx(QWidget* parent = nullptr);
    ~CObjectListBoxEx() override;

    // Loads the selection picture and places the list under the parent with the control id.
    bool Create(const QRect& rect, QWidget* parent, int id);
    // For the picture the list draws behind its selected row (a null one: none loaded).
    void SetSelectionPicture(const QImage& picture) { m_selection = picture; }
    const QImage& SelectionPicture() const { return m_selection; }
    int ControlId() const { return m_nId; }

    // Set before Create.
    int m_nItemHeight = 30;
    bool m_bVScroll = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_selection;
    int m_nId = 0;
};
