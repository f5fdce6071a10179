#pragma once

// The object menu's Insert image: the user picks a picture file, which replaces the picture of
// the selection's image or framed-picture panel, loaded at the size of the picture it replaces.
// A file that cannot be read as a picture shows "Unsupported image file" and changes nothing.
// UI thread.

#include <QString>

class QWidget;

namespace ControlCore {
class ObjectPanelManager;
}

namespace ObjectImageChooser {

// The file chooser's filter.
inline constexpr const char* kImageFilter = "Images (*.jpg *.png *.bmp)";

// Asks for an existing picture file; false when the user cancels, the file cannot be read as a
// picture (after the message box) or the editor view has gone. path: the chosen full path.
bool showImageDlg(QWidget* editorView, QString& path);
// Runs the chooser, then replaces the active image or container panel's picture; nothing
// without such a panel or a picture in it.
void replaceImageFromFile(QWidget* editorView, ControlCore::ObjectPanelManager* panels);
// Whether the path names a regular file the picture decoder reads (a directory, device or FIFO
// is never opened).
bool isReadablePicture(const QString& path);

}  // namespace ObjectImageChooser
