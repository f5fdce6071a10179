#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "Setting/CSingleDrawBitmap.h"
#include "orvi/OrviPenPreview.h"

namespace Orvi {

class CPenSettingViewWnd;
class OrviPenPluginManager;

// The top of the pen setting view: the pencil, ink pen and marker pictures side by side (the
// chosen one in its selected look) and a sample stroke of the current pen under them. A click on
// a picture switches the host to that pen. Each item's id is its pen's place in the host's list.
class CPenSelectingView : public QWidget, public CSingleDrawBitmap::CSingleDrawBitmapListener {
public:
    explicit CPenSelectingView(CPenSettingViewWnd* host);
    ~CPenSelectingView() override;

    // Places the strip (right and bottom exclusive) in its host and builds the items and the
    // preview from the host's pen list.
    bool Create(int left, int top, int right, int bottom);

    void setPenId(int position);
    void setStrokeSize(float size);
    float getStrokeSize();
    void setStrokeAlpha(int alpha);
    int getStrokeAlpha();
    void setStrokeColor(int argb);
    int getStrokeColor();
    void setPenType(const QString& name);
    QString getPenType();
    void setPenPlugin(OrviPenPluginManager* manager);

    void OnClick(int id) override;

    int ItemCount() const { return static_cast<int>(m_items.size()); }
    const CSingleDrawBitmap* Item(int i) const;
    // The picture names of an item (its pen's selected icon and icon).
    QString SelectedIconOf(int i) const {
        return i >= 0 && i < ItemCount() ? m_items[i].selectedIcon : QString();
    }
    QString IconOf(int i) const { return i >= 0 && i < ItemCount() ? m_items[i].icon : QString(); }
    // The item last marked chosen, -1 before any.
    int ChosenItem() const { return m_chosen; }
    OrviPenPreview& Preview() { return m_preview; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct PenItem {
        std::unique_ptr<CSingleDrawBitmap> bitmap;
        QString selectedIcon;
        QString icon;
    };
    void MarkChosen(int item);

    CPenSettingViewWnd* m_host;
    int m_penCount = 0;
    std::vector<PenItem> m_items;
    int m_chosen = -1;
    OrviPenPreview m_preview;
};

}  // namespace Orvi
