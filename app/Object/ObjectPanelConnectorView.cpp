// The editor view's side of the panel connector: whether a video player is open over the
// panel, closing the panel, and the rating bar of a selected rating object, which reads and
// writes that object through the note's panel layer.

#include <QString>
#include <QWidget>

#include "Object/ObjectPanelConnector.h"
#include "Object/ObjectRatingBar.h"
#include "Object/PlayVideoDlg.h"
#include "Object/WebVideoPlayer.h"
#include "ObjectConfigSpec/ObjectConfigSpec.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kViewLog = "[APP] ";

// The selected rating object as the rating bar sees it: the panel layer's active image panel
// and the object layer's current object. Either may be missing; each call checks.
class PanelRatingTarget : public IRatingBarTarget {
public:
    PanelRatingTarget(ControlCore::ObjectPanelManager* panels, ControlCore::ObjectManager* objects)
        : m_panels(panels), m_objects(objects) {}

    void hideObjectPanel() override {
        if (m_panels) m_panels->hideObjectPanel();
    }
    int objectType() override {
        if (!m_objects || !m_objects->getFirstOfCurrentObject()) return -1;
        return getObjectType(m_objects->getFirstOfCurrentObject());
    }
    bool getRatingBarOorData(QString& text) override {
        return m_panels && m_panels->getRatingBarOorData(text);
    }
    void setRatingBarOorData(const QString& text) override {
        if (m_panels) m_panels->setRatingBarOorData(text);
    }
    void changeImage(const Orvi::Bitmap* bitmap, int extData) override {
        // Only a rating object takes a star picture: a bar left open over another selection
        // (a photo tapped while the bar's message waited) must not replace its picture.
        if (!m_panels || !bitmap || objectType() != kRatingType) return;
        // The panel copies the picture; the bitmap stays the caller's.
        m_panels->changeImage(const_cast<Orvi::Bitmap*>(bitmap), extData);
    }

private:
    static constexpr int kRatingType = CObjectRatingBar::kRatingObjectType;
    ControlCore::ObjectPanelManager* m_panels;
    ControlCore::ObjectManager* m_objects;
};

}  // namespace

IObjectPanelConnector* CObjectPanelConnector::ViewConnector() {
    return this;
}

bool CObjectPanelConnector::HasPanelPopup() {
    return m_panelManager && (m_videoPlayer || m_webVideoPlayer);
}

void CObjectPanelConnector::CloseObjectPanel() {
    if (m_panelManager) m_panelManager->closeObjectPanel();
}

void CObjectPanelConnector::RunRatingBar(QWidget* parent) {
    ORVI_LOG(1, kViewLog, "RunRatingBar()");
    PanelRatingTarget target(m_panelManager.get(), m_objectManager);
    CObjectRatingBar bar(parent);
    bar.SetTarget(&target);
    bar.DoModal();
}

void CObjectPanelConnector::RunCheckPopUp(QWidget*) {
    ORVI_LOG(1, kViewLog, "RunCheckPopUp()");
    showCheckPopUp();
}
