#pragma once

#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"

namespace Orvi {

class OrviPenPluginManager;
class OrviPenPresetInfo;
struct OrviPresetListItemBody;

// One row of the pen preset list, 50 pixels high: a sample stroke of its preset drawn with a pen
// list of its own, and a delete key at its top right whose click sends the row's id as an engine
// command to its parent. A release elsewhere in the row tells the list the row was picked.
class ORVI_EXPORT OrviPresetListItem : public QWidget {
public:
    OrviPresetListItem();
    // Ends the sample before the pen list it draws with.
    ~OrviPresetListItem() override;

    // Places the row (right and bottom exclusive) under parent with its id, takes manager (the
    // row owns it from here on, also when the row cannot be made) and copies the preset's
    // colour, flag, pen name, size, picture name and place. text is not shown. 1 once made.
    int Create(const QString& text, unsigned style, const Rect& rect, QWidget* parent, int id,
               OrviPenPluginManager* manager, OrviPenPresetInfo* preset);

    void setID(int id);
    int getID() const;
    // The row's own copy of its preset, null before Create.
    OrviPenPresetInfo* Info() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<OrviPresetListItemBody> m_impl;
};

}  // namespace Orvi
