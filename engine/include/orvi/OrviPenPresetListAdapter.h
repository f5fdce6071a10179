#pragma once

#include <QString>
#include <QWidget>
#include <memory>

#include "orvi/Export.h"
#include "orvi/Geometry.h"
#include "orvi/OrviSettingInfo.h"

namespace Orvi {

class List;
class OrviPluginManager;
class OrviPresetListItem;
struct OrviPenPresetListAdapterBody;

// A list window of pen presets, one 50-pixel row each stacked from the top, each with a sample
// stroke and a delete key. The presets live only while the list does: nothing is read from or
// written to a file. A row's id is always its place in the list.
class ORVI_EXPORT OrviPenPresetListAdapter : public QWidget {
public:
    // Told the place of a row the user picked (a release inside it, off its delete key). The list
    // never deletes it.
    class ORVI_EXPORT OnClickPresetItemListener {
    public:
        OnClickPresetItemListener() = default;
        OnClickPresetItemListener(const OnClickPresetItemListener&) = default;
        OnClickPresetItemListener& operator=(const OnClickPresetItemListener&) = default;
        virtual ~OnClickPresetItemListener();
        virtual void OnClickPresetItem(int index) = 0;
    };

    // The manager is replaced by the list's own at Create; penInfos (OrviPenPluginInfo*) is
    // borrowed and read by getPresetImage.
    OrviPenPresetListAdapter(OrviPluginManager* manager, List* penInfos);
    // Ends its rows, then the plug-in manager their pen lists use.
    ~OrviPenPresetListAdapter() override;

    // Places the list (right and bottom exclusive) under parent and makes its own plug-in
    // manager; style and id are not used. 1 once made, 0 when the manager cannot be made.
    int Create(unsigned style, const Rect& rect, QWidget* parent, int id);
    // Adds a row for the pen (name, size and colour) at the bottom, its pen loaded into a pen
    // list of the row's own. Always 0.
    int AddItem(OrviSettingPenInfo info);
    // The picture name of a pen's selected icon from the pen list: walking it in order, an entry
    // without descriptor or pen name ends the walk with "", the placeholder URI
    // "selectedIconImageURI" gives "brush_select", the entry of that name its URI; "" when none.
    QString getPresetImage(const QString& penName);
    void setOnClickPresetItemListener(OnClickPresetItemListener* listener);

    int RowCount() const;
    // The row at that place, null outside the list.
    OrviPresetListItem* Row(int index) const;
    // Told by a row that the user picked it.
    void OnRowClicked(int id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void RemoveRow(int index);

    std::unique_ptr<OrviPenPresetListAdapterBody> m_impl;
};

}  // namespace Orvi
