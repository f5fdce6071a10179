/*
 * A small frameless dialog with four picture buttons that act on the object panels. OnInitDialog
 * builds the buttons from one table and sends their commands to OnCommand, which swaps the check
 * box picture, removes the object or closes the dialog. Having no system title bar, it is moved by
 * its own mouse handlers, which share m_moving and the positions stored at the press.
 */
#include "Object/ObjectCheckPopUpDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRect>
#include <QRegion>

#include "Common/SelectButton.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectContainerImageList.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Bitmap.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr unsigned kTitlePicture = 3832;

struct ButtonSpec {
    int id;
    QRect rect;
    // The order is the one SetImages takes, with pressed before hover, so the numbers in the table
    // do not simply ascend.
    unsigned normal, pressed, hover;
};

// An entry's index is also its button's index in m_buttons, and Button() depends on that. The
// first three stand side by side below the title; the last lies inside the title band.
const ButtonSpec kButtons[4] = {
    {CObjectCheckPopUpDlg::kCheckOnId, QRect(0, 22, 33, 34), 3834, 3836, 3835},
    {CObjectCheckPopUpDlg::kCheckOffId, QRect(33, 22, 33, 34), 3838, 3840, 3839},
    {CObjectCheckPopUpDlg::kDeleteId, QRect(66, 22, 33, 34), 3842, 3844, 3843},
    {CObjectCheckPopUpDlg::kCloseId, QRect(83, 6, 9, 9), 3719, 3721, 3720},
};

}  // namespace

CObjectCheckPopUpDlg::CObjectCheckPopUpDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

CObjectCheckPopUpDlg::~CObjectCheckPopUpDlg() = default;

int CObjectCheckPopUpDlg::DoModal() {
    OnInitDialog();
    return exec();
}

bool CObjectCheckPopUpDlg::OnInitDialog() {
    // A second DoModal must not create the buttons again.
    if (m_initialised) return true;
    m_initialised = true;
    ORVI_LOG(1, kLogPrefix, "CObjectCheckPopUpDlg::OnInitDialog()");
    for (int i = 0; i < 3; ++i) m_checkPictures << GetChecklistImagePath(i);
    for (int i = 0; i < 4; ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto* button = new CSelectButton(this);
        button->Create(QString(), 0, spec.rect, this, spec.id, 0);
        button->SetImages(spec.normal, spec.pressed, spec.hover, 0, 0);
        button->show();
        connect(button, &CSelectButton::commandIssued, this, [this](int id) { OnCommand(id); });
        m_buttons[i] = button;
    }
    setFixedSize(kWidth, kHeight);
    // Rounded corners over (1, 0)-(99, 55).
    QPainterPath outline;
    outline.addRoundedRect(QRectF(1, 0, kWidth - 1, kHeight - 1), 2, 2);
    // QRegion needs whole-number points, so the outline is flattened to a polygon and then
    // rounded. What lies outside it is cut from the window.
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
    m_title = QImage(QStringLiteral(":/kavel/PNG/%1.png").arg(kTitlePicture));
    return true;
}

CSelectButton* CObjectCheckPopUpDlg::Button(int id) const {
    for (int i = 0; i < 4; ++i)
        if (kButtons[i].id == id) return m_buttons[i];
    return nullptr;
}

void CObjectCheckPopUpDlg::OnCommand(int id) {
    ORVI_LOG(1, kLogPrefix, "CObjectCheckPopUpDlg::OnCommand(id=%d)", id);
    switch (id) {
        case kCheckOnId:
        case kCheckOffId: {
            // A picture that cannot be read changes nothing.
            Orvi::Bitmap* bitmap = LoadContainerPicture(m_checkPictures.value(id - kCheckOnId));
            // m_checkPictures is indexed by the distance of the id from kCheckOnId, so these ids
            // must keep step with the order in which the paths were added.
            if (!bitmap) {
                ORVI_LOG(0, kLogPrefix, "CObjectCheckPopUpDlg: the picture could not be loaded");
                return;
            }
            if (m_panels) m_panels->setImageList(bitmap, nullptr);
            // The bitmap is destroyed here whether or not there are panels, so setImageList must
            // be done with it when it returns. The dialog stays open for another choice.
            ObjectUtil::destroyBitmap(bitmap);
            return;
        }
        case kDeleteId:
            // The dialog is dismissed before the object is removed, and with the same result as
            // Close.
            reject();
            if (m_panels) m_panels->removeCheckBoxObject();
            return;
        case kCloseId:
            reject();
            return;
        default:
            return;
    }
}

bool CObjectCheckPopUpDlg::InMoveBand(QPoint point) const {
    // Both limits are exclusive, so the outermost row and column of pixels do not start a move.
    return point.x() > 0 && point.x() < width() && point.y() > 0 && point.y() < kTitleHeight;
}

void CObjectCheckPopUpDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_title.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, kWidth, kTitleHeight), m_title);
    }
}

void CObjectCheckPopUpDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !InMoveBand(at)) {
        event->accept();
        return;
    }
    m_moving = true;
    // Global positions are kept because the window itself moves, which would shift local ones
    // under the pointer.
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressPos = pos();
    event->accept();
}

void CObjectCheckPopUpDlg::mouseMoveEvent(QMouseEvent* event) {
    // Each move is counted from the press, so errors do not add up: pressed at (500, 300) with the
    // dialog at (450, 290), a pointer at (520, 310) puts it at (470, 300).
    if (m_moving) move(m_pressPos + (event->globalPosition().toPoint() - m_pressGlobal));
    event->accept();
}

void CObjectCheckPopUpDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go of another button does not end the move.
    if (m_moving && event->button() == Qt::LeftButton) m_moving = false;
    event->accept();
}
