/*
 * Asks for a picture file and puts it in place of the one shown in the selected panel. The file is
 * decoded twice: once as a probe while choosing, then scaled to the size of the picture it
 * replaces. The panel is found only after the chooser has closed, and the bitmaps loaded here are
 * also destroyed here.
 */
#include "Object/ObjectImageChooser.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "Common/FileDialogFolder.h"
#include "Common/KavelDialog.h"
#include "ObjectPanelContainer/ObjectPanelContainer.h"
#include "ObjectPanelImage/ObjectPanelImage.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Bitmap.h"
#include "orvi/Log.h"

namespace ObjectImageChooser {

namespace {

constexpr const char* kLogPrefix = "[APP] ";

void showUnsupported() {
    COneButtonDialog box;
    box.m_strTitle = KavelString(59450);
    box.m_strMessage = KavelString(2351);
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
}

// The panel whose picture Insert image replaces, as the property panes find it: an image panel
// first, then a container panel.
struct Target {
    ControlCore::ObjectPanelImage* image = nullptr;
    ControlCore::ObjectPanelContainer* container = nullptr;
};

// At most one of the two pointers is set; both stay null when there is no manager or neither panel
// has the expected type.
Target targetOf(ControlCore::ObjectPanelManager* panels) {
    Target t;
    if (!panels) return t;
    t.image = dynamic_cast<ControlCore::ObjectPanelImage*>(panels->getImagePanel());
    if (!t.image)
        t.container = dynamic_cast<ControlCore::ObjectPanelContainer*>(panels->getContainerPanel());
    return t;
}

}  // namespace

bool isReadablePicture(const QString& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    const QByteArray local = path.toLocal8Bit();
    // Tested before decoding, since opening a FIFO could block the UI thread. stat follows links,
    // so a link to a regular file passes; an empty file does not.
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    // The decoder decides, not the file name's extension; the probe is thrown away.
    Orvi::Bitmap* probe = ObjectUtil::loadBitmap(path);
    const bool readable = probe != nullptr;
    ObjectUtil::destroyBitmap(probe);
    return readable;
}

bool showImageDlg(QWidget* editorView, QString& path) {
    ORVI_LOG(1, kLogPrefix, "showImageDlg()");
    // The view may be destroyed while the dialog runs its event loop; this pointer then turns
    // null. The dialog has no parent, so it isn't deleted along with the view.
    const QPointer<QWidget> view(editorView);
    const QString kind = QStringLiteral("Pictures");
    QFileDialog dialog(nullptr, QString(), FileDialogStartFolder(kind),
                       QString::fromLatin1(kImageFilter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    const QString file = chosen.isEmpty() ? QString() : chosen.first();
    // Stored before the file is checked, so an unreadable choice still counts for the remembered
    // folder.
    RememberFileDialogFolder(kind, file);
    if (!isReadablePicture(file)) {
        ORVI_LOG(0, kLogPrefix, "showImageDlg: not a picture file it can read");
        showUnsupported();
        return false;
    }
    // A null editorView also ends here, after the user has chosen. path is written only below, so
    // each false return above leaves the caller's value as it was.
    if (!view) return false;
    path = file;
    return !path.isEmpty();
}

void replaceImageFromFile(QWidget* editorView, ControlCore::ObjectPanelManager* panels) {
    ORVI_LOG(1, kLogPrefix, "replaceImageFromFile()");
    QString path;
    if (!showImageDlg(editorView, path)) return;
    // The dialog ran a loop: the panel is looked up afresh.
    const Target target = targetOf(panels);
    const Orvi::Bitmap* shown = target.image       ? target.image->getObjectBitmap()
                                : target.container ? target.container->getObjectBitmap()
                                                   : nullptr;
    // The size is the target for scaling, so it must be positive. An empty selection ends here
    // too, without a message.
    if (!shown || shown->GetWidth() <= 0 || shown->GetHeight() <= 0) return;
    Orvi::Bitmap* loaded =
        ObjectUtil::loadBitmapScaled(path, shown->GetWidth(), shown->GetHeight());
    if (!loaded) {
        // Read before, gone or changed since.
        ORVI_LOG(0, kLogPrefix, "replaceImageFromFile: the picture could not be loaded");
        showUnsupported();
        return;
    }
    // shown was not null, so if there is no image panel the container is set.
    if (target.image)
        target.image->changeImage(loaded, 0);
    else
        target.container->changeImage(loaded, 0);
    // The loaded bitmap remains this function's to free after the panel has been given it.
    ObjectUtil::destroyBitmap(loaded);
}

}  // namespace ObjectImageChooser
