#pragma once

// One entry of the pen preset list: 168 x 40, a stroke preview its owner draws once into a cached
// picture, a tinted background on hover, on press and under the keyboard highlight, and a small
// delete box in its top right corner. The entry knows its control id only; its listener turns
// that id into the preset's position.

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QTimer>

class CSelectButton;
class QPainter;

class CPresetListItem : public QAbstractButton {
    Q_OBJECT

public:
    // What the entry asks and reports, always with its control id.
    class IPresetListItemListener {
    public:
        virtual void DrawItemPreview(QPainter* painter, int id) = 0;
        virtual void DeleteItem(int id) = 0;
        virtual void ClickItem(int id) = 0;
        virtual QString GetItemPenName(int id) = 0;
        virtual float GetItemPenSize(int id) = 0;
        virtual int GetItemPenAlpha(int id) = 0;
        virtual ~IPresetListItemListener() = default;
    };

    static constexpr int kDeleteButtonId = 70000;
    // The delete box's picture (a minus sign in a box, 13 x 13) and the magic pen's strip.
    static constexpr unsigned kDeletePicture = 869;
    static constexpr unsigned kMagicPenPicture = 1815;
    static constexpr QRgb kPressedFill = 0xFFD2E2EB;
    static constexpr QRgb kHoverFill = 0xFFE1F0FA;
    static constexpr QRgb kHighlightFill = 0xFFD2E2EB;
    static constexpr QRgb kSeparator = 0xFFDFDFDF;

    explicit CPresetListItem(QWidget* parent = nullptr);
    ~CPresetListItem() override;

    // Places the entry (right and bottom exclusive) under parent with its control id and shows
    // it; value is not used. False for a null parent.
    bool CreateButton(const QString& caption, unsigned style, const QRect& rect, QWidget* parent,
                      int id, int value);
    // The delete box at (W - 15, 0, W - 2, 13), control id 70000.
    void CreateDeleteButton();

    void SetListener(IPresetListItemListener* listener) { m_pListener = listener; }
    IPresetListItemListener* GetListener() const { return m_pListener; }
    int GetCtrlId() const { return m_nCtrlId; }
    CSelectButton* GetDeleteButton() const { return m_deleteButton; }

    // Drops the cached preview; the next paint asks for it again.
    void ResetPreview() { m_cachedPreview = QImage(); }
    const QImage& CachedPreview() const { return m_cachedPreview; }
    // The entry as it paints now, composed off-screen.
    QImage Compose();

    // 1 while the list's keyboard highlight is on this entry.
    int m_bHighlighted = 0;
    // 2 from press to release, else 0.
    int m_nPressed = 0;
    // 1 while the pointer rests on the entry.
    int m_bHover = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FillPreview();
    void OnLeave();
    void OnDeleteCommand(int id);

    int m_nCtrlId = 0;
    CSelectButton* m_deleteButton = nullptr;
    QImage m_cachedPreview;
    IPresetListItemListener* m_pListener = nullptr;
    QTimer m_hoverTimer;
};
