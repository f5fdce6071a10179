#pragma once

// The chooser of an image-list container's picture (a card message, a diary's weather stamp
// or a check box): one picture button per picture of the container's set, in a row. A button
// gives the container that set's picture through the panel layer and leaves the window open;
// the check set's third button deletes the check box and closes the window. Opened modally by
// the object menu's "Edit card" and "Edit weather". UI thread.

#include <QString>
#include <QStringList>
#include <vector>

#include "Common/KavelDialog.h"

class CObjectDrawButton;

namespace Orvi {
class Bitmap;
}

namespace ControlCore {
class ObjectManager;
class ObjectPanelManager;
}  // namespace ControlCore

// Loads a picture file of a container's set (or a camera shot), at its own size or, with both
// sides above 0, at width x height; null for anything but a regular file of at least one byte
// that reads as a picture. The caller frees it (ObjectUtil::destroyBitmap).
Orvi::Bitmap* LoadContainerPicture(const QString& path, int width = 0, int height = 0);

class CObjectContainerImageList : public CKavelDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 440;
    // Button i has the id kButtonIdStep x (i + 1).
    static constexpr int kButtonIdStep = 10000;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 100;
    static constexpr int kButtonGap = 5;
    static constexpr int kMargin = 5;
    // The ListType values of the three sets.
    static constexpr int kCardSet = 0;
    static constexpr int kWeatherSet = 1;
    static constexpr int kCheckSet = 3;

    explicit CObjectContainerImageList(QWidget* parent = nullptr);
    ~CObjectContainerImageList() override;

    void setObjectManager(ControlCore::ObjectManager* objects) { m_objects = objects; }
    void setPanelManager(ControlCore::ObjectPanelManager* panels) { m_panels = panels; }

    // Builds the window once (hides the panel, reads the selection's ListType, makes the
    // buttons), then runs it modally.
    int DoModal();
    // Closing (close box, Escape) ends it with IDCANCEL.
    void reject() override { done(IDCANCEL); }
    bool OnInitDialog();
    // A button's command; ids that are no button's change nothing.
    void OnCommand(int id);

    int ListType() const { return m_listType; }
    const QStringList& ObjectPictures() const { return m_objectPictures; }
    const std::vector<CObjectDrawButton*>& Buttons() const { return m_buttons; }

private:
    void AddImageButtons(const QStringList& chooserPictures);

    ControlCore::ObjectManager* m_objects = nullptr;
    ControlCore::ObjectPanelManager* m_panels = nullptr;
    int m_listType = -1;
    bool m_initialised = false;
    QStringList m_objectPictures;
    // Children of the window.
    std::vector<CObjectDrawButton*> m_buttons;
};
