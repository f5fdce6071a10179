// The main frame's layout between runs: the window's geometry and the dock state of its panes.

#include <QDockWidget>
#include <QSettings>

#include "MainFrm.h"

namespace {

constexpr const char* kGeometryKey = "MainFrame/Geometry";
constexpr const char* kDockStateKey = "MainFrame/DockState";
// The layout's own version: a state kept by a frame with other panes is not applied.
constexpr int kLayoutVersion = 1;
// Qt's geometry and state blobs are small; anything much larger is not ours.
constexpr qsizetype kMostLayoutBytes = 64 * 1024;

QByteArray ReadBlob(QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.canConvert<QByteArray>()) return QByteArray();
    const QByteArray blob = value.toByteArray();
    return blob.size() <= kMostLayoutBytes ? blob : QByteArray();
}

}  // namespace

void CMainFrame::SaveLayout(QSettings& settings) const {
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.setValue(QLatin1String(kDockStateKey), saveState(kLayoutVersion));
    settings.sync();
}

bool CMainFrame::RestoreLayout(QSettings& settings) {
    const QByteArray geometry = ReadBlob(settings, kGeometryKey);
    const QByteArray state = ReadBlob(settings, kDockStateKey);
    bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
    // Qt checks the blob's marker, version and every pane it names.
    if (!state.isEmpty() && restoreState(state, kLayoutVersion)) restored = true;
    // The Toolbox keeps its place but shows only with a note: a layout kept while a note was
    // open (a termination signal keeps it before the notes close) would show it empty.
    if (QDockWidget* pane = m_toolPane.data()) pane->hide();
    return restored;
}

void CMainFrame::ClearLayout(QSettings& settings) {
    settings.remove(QLatin1String(kGeometryKey));
    settings.remove(QLatin1String(kDockStateKey));
    settings.sync();
}
