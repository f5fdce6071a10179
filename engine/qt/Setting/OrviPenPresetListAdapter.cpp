/*
 * A vertical list of pen presets, with each row a child widget 50 pixels high. The rows vector
 * holds the visible order, while Qt's parent link owns the widgets. AddItem appends a row with its
 * own pen list, built over the plug-in manager, so a manager must be in place first, from the
 * constructor or from Create. Removal arrives as a command event, after which the later rows move
 * up and are renumbered; clicks go out through OnRowClicked.
 */
#include "orvi/OrviPenPresetListAdapter.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CommandEvent/OrviCommandEvent.h"
#include "orvi/List.h"
#include "orvi/OrviPenPluginManager.h"
#include "orvi/OrviPenPresetInfo.h"
#include "orvi/OrviPluginInfo.h"
#include "orvi/OrviPluginManager.h"
#include "orvi/OrviPresetListItem.h"
#include "orvi/SdkUtils.h"
#include "orvi/String.h"

namespace Orvi {
namespace {

constexpr int kRowHeight = 50;
constexpr const char16_t* kPlaceholderUri = u"selectedIconImageURI";
constexpr const char* kPlaceholderPicture = "brush_select";

// Exact comparison up to the string's terminating zero. A missing string or one without a buffer
// matches nothing, not even an empty text.
bool Holds(const String* s, const std::u16string_view text) {
    if (!s || !s->GetPointer()) return false;
    return std::u16string_view(reinterpret_cast<const char16_t*>(s->GetPointer())) == text;
}

}  // namespace

OrviPenPresetListAdapter::OnClickPresetItemListener::~OnClickPresetItemListener() = default;

struct OrviPenPresetListAdapterBody {
    OrviPenPresetListAdapter::OnClickPresetItemListener* clickListener = nullptr;
    // Either the caller's manager or, after a successful Create, ownManager; never deleted through
    // this pointer.
    OrviPluginManager* pluginManager = nullptr;
    List* penInfos = nullptr;
    // Plain pointers in display order; the widgets belong to this view as their parent.
    std::vector<OrviPresetListItem*> rows;
    // The manager the list makes at Create, which its rows' pen lists use.
    std::unique_ptr<OrviPluginManager> ownManager;
};

OrviPenPresetListAdapter::OrviPenPresetListAdapter(OrviPluginManager* manager, List* penInfos)
    : QWidget(nullptr), m_impl(std::make_unique<OrviPenPresetListAdapterBody>()) {
    m_impl->pluginManager = manager;
    m_impl->penInfos = penInfos;
}

OrviPenPresetListAdapter::~OrviPenPresetListAdapter() {
    // Every row goes first, also one removed a moment ago and waiting for its deletion: their pen
    // lists were made over the list's plug-in manager.
    m_impl->rows.clear();
    // A row waiting for deleteLater is still a child, so this finds it although it has left the
    // vector. Left to QWidget's destructor, the rows would go only after m_impl and the manager
    // were destroyed.
    for (OrviPresetListItem* row : findChildren<OrviPresetListItem*>(Qt::FindDirectChildrenOnly))
        delete row;
    m_impl->ownManager.reset();
}

int OrviPenPresetListAdapter::Create(unsigned, const Rect& rect, QWidget* parent, int) {
    setParent(parent);
    // The subtraction is done in 64 bits, then clamped: edges at -2000000000 and 2000000000 give
    // 4000000000, which becomes 16384. A right edge left of the left one gives 0.
    const int64_t w = int64_t{rect.right} - rect.left;
    const int64_t h = int64_t{rect.bottom} - rect.top;
    setGeometry(rect.left, rect.top, static_cast<int>(std::clamp<int64_t>(w, 0, 16384)),
                static_cast<int>(std::clamp<int64_t>(h, 0, 16384)));
    auto manager = std::make_unique<OrviPluginManager>();
    // On failure the new manager is freed and the previous one stays in use, but the parent and
    // geometry have already changed.
    if (!manager->Construct()) return 0;
    m_impl->ownManager = std::move(manager);
    m_impl->pluginManager = m_impl->ownManager.get();
    // Without a parent, showing would open the list as a separate top-level window.
    if (parent) show();
    return 1;
}

// The result is 0 whether or not a row was added; RowCount tells the difference.
int OrviPenPresetListAdapter::AddItem(OrviSettingPenInfo info) {
    OrviPenPresetListAdapterBody& b = *m_impl;
    const int n = static_cast<int>(b.rows.size());
    // The row goes below the existing ones: with two rows present it spans y 100 to 150.
    const Rect rect{0, n * kRowHeight, width(), n * kRowHeight + kRowHeight};
    OrviPenPresetInfo preset;
    preset.setColor(info.color);
    if (info.name) preset.setPenName(*info.name);
    preset.setPenSize(info.size);
    auto pens = std::make_unique<OrviPenPluginManager>();
    if (!pens->Construct(b.pluginManager)) return 0;
    pens->LoadPenPlugin(info.name);
    // One above the last row's id: after rows 0, 1 and 2 the new one gets 3. This stays equal to
    // the place because RemoveRow renumbers the rows behind a gap.
    const int id = b.rows.empty() ? 0 : b.rows.back()->getID() + 1;
    auto* row = new OrviPresetListItem;
    // From release() on, this function no longer frees the pen list. The preset is a local that
    // ends with this call.
    row->Create(QString(), 0, rect, this, id, pens.release(), &preset);
    b.rows.push_back(row);
    return 0;
}

QString OrviPenPresetListAdapter::getPresetImage(const QString& penName) {
    List* infos = m_impl->penInfos;
    if (!infos) return QString();
    const std::u16string wanted = penName.toStdU16String();
    const int count = infos->GetCount();
    for (int i = 0; i < count; ++i) {
        auto* entry = static_cast<OrviPenPluginInfo*>(infos->Get(i));
        // An incomplete entry ends the whole search with an empty string; later entries are not
        // tried.
        if (!entry) return QString();
        OrviPluginInfo* descriptor = entry->GetPluginInfo();
        String* name = entry->GetPenName();
        if (!descriptor || !name) return QString();
        // Tested before the name, so an entry with this URI answers for any pen name that no
        // earlier entry matched.
        if (Holds(descriptor->selectedIconImageUri, kPlaceholderUri))
            return QString::fromLatin1(kPlaceholderPicture);
        if (Holds(name, wanted)) return SdkUtils::String::Set(descriptor->selectedIconImageUri);
    }
    return QString();
}

void OrviPenPresetListAdapter::setOnClickPresetItemListener(OnClickPresetItemListener* listener) {
    m_impl->clickListener = listener;
}

int OrviPenPresetListAdapter::RowCount() const {
    return static_cast<int>(m_impl->rows.size());
}

OrviPresetListItem* OrviPenPresetListAdapter::Row(int index) const {
    if (index < 0 || index >= RowCount()) return nullptr;
    return m_impl->rows[static_cast<size_t>(index)];
}

void OrviPenPresetListAdapter::OnRowClicked(int id) {
    if (m_impl->clickListener) m_impl->clickListener->OnClickPresetItem(id);
}

// An index past the end changes nothing; a negative one removes nothing but lays out all rows
// again.
void OrviPenPresetListAdapter::RemoveRow(int index) {
    std::vector<OrviPresetListItem*>& rows = m_impl->rows;
    if (index >= 0 && index < RowCount()) {
        OrviPresetListItem* row = rows[static_cast<size_t>(index)];
        rows.erase(rows.begin() + index);
        // The row may be handling the release that removes it: it ends once that is over.
        row->hide();
        row->deleteLater();
        update();
    }
    // Only rows from the gap onward move. Removing row 1 of four puts the old row 2 at y = 50 with
    // id 1, and the old row 3 at y = 100 with id 2.
    for (int i = std::max(index, 0); i < RowCount(); ++i) {
        OrviPresetListItem* row = rows[static_cast<size_t>(i)];
        row->setGeometry(0, i * kRowHeight, width(), kRowHeight);
        row->setID(i);
    }
}

bool OrviPenPresetListAdapter::event(QEvent* event) {
    if (event->type() == OrviCommandEvent::EventType()) {
        // The low word of the command is the place of the row to remove.
        RemoveRow(static_cast<OrviCommandEvent*>(event)->command & 0xFFFF);
        return true;
    }
    return QWidget::event(event);
}

void OrviPenPresetListAdapter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

}  // namespace Orvi
