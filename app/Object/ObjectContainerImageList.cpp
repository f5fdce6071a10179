/*
 * Runs a dialog that offers the pictures of one set as a row of buttons and hands the chosen one
 * to the panel manager. The set comes from the object's "ListType" value, read once when the
 * dialog is set up. That step fills the picture list, the buttons are made from it in the same
 * order, and each button's id leads back to its picture. The object and panel managers may both be
 * null.
 */
#include "Object/ObjectContainerImageList.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QRect>

#include "Object/AssetPaths.h"
#include "Object/ObjectDrawButton.h"
#include "ObjectManager/ObjectManager.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ObjectUtilQt/ObjectUtilQt.h"
#include "orvi/Bitmap.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";
constexpr int kCardCaption = 59556;     // "Edit card"
constexpr int kWeatherCaption = 59557;  // "Edit weather"
constexpr int kCheckCaption = 59459;    // "Properties"
constexpr int kCardCount = 3;
constexpr int kWeatherCount = 5;
constexpr int kCheckCount = 3;
// The delete picture of the check set (its third button).
constexpr int kCheckDeleteButton = 3;
// The frame the window adds around the buttons.
constexpr int kExtraWidth = 13;
constexpr int kExtraHeight = 15;
constexpr int kRowExtraHeight = 13;
// Without a set the window keeps its template's size (320 x 200 dialog units).
constexpr int kEmptyWidth = 480;
constexpr int kEmptyHeight = 325;

}  // namespace

// Returns null for a missing, empty or unreadable picture. Otherwise the caller owns the bitmap
// and must release it with ObjectUtil::destroyBitmap. Scaling needs both width and height above
// zero; if either is not, the picture keeps its own size.
Orvi::Bitmap* LoadContainerPicture(const QString& path, int width, int height) {
    if (path.isEmpty()) return nullptr;
    // Only a regular file is opened: a FIFO or device would block or never end.
    struct stat info {};
    const QByteArray local = path.toLocal8Bit();
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return nullptr;
    Orvi::Bitmap* bitmap = width > 0 && height > 0
                               ? ObjectUtil::loadBitmapScaled(path, width, height)
                               : ObjectUtil::loadBitmap(path);
    // A bitmap without area counts as a failure and is released here, since the caller just gets
    // null.
    if (bitmap && (bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)) {
        ObjectUtil::destroyBitmap(bitmap);
        return nullptr;
    }
    return bitmap;
}

CObjectContainerImageList::CObjectContainerImageList(QWidget* parent)
    : CKavelDialog(kTemplateId, parent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

CObjectContainerImageList::~CObjectContainerImageList() = default;

int CObjectContainerImageList::DoModal() {
    // The contents are built before exec(), so the window opens at its final size.
    OnInitDialog();
    return exec();
}

bool CObjectContainerImageList::OnInitDialog() {
    // A second run would append the same pictures and buttons again.
    if (m_initialised) return true;
    m_initialised = true;
    ORVI_LOG(1, kLogPrefix, "CObjectContainerImageList::OnInitDialog()");
    if (m_panels) m_panels->hideObjectPanel();
    QStringList chooser;
    if (m_objects) {
        m_listType = m_objects->getObjectExtraDataInt(QStringLiteral("ListType"));
        int count = 0;
        // These stay null for an unknown set, where count is 0 too, so the loop below does not
        // call them.
        QString (*objectPath)(int) = nullptr;
        QString (*chooserPath)(int) = nullptr;
        int caption = 0;
        switch (m_listType) {
            case kCardSet:
                count = kCardCount;
                objectPath = GetAnniversaryImagePath;
                chooserPath = GetAnniversaryPopupImagePath;
                caption = kCardCaption;
                break;
            case kWeatherSet:
                count = kWeatherCount;
                objectPath = GetWeatherImagePath;
                chooserPath = GetWeatherPopupImagePath;
                caption = kWeatherCaption;
                break;
            case kCheckSet:
                count = kCheckCount;
                objectPath = GetChecklistImagePath;
                chooserPath = GetChecklistPopupImagePath;
                caption = kCheckCaption;
                break;
            default:
                break;
        }
        setWindowTitle(caption != 0 ? KavelString(caption) : QString());
        for (int i = 0; i < count; ++i) {
            // Both lists grow together, so one index names the same picture in each.
            m_objectPictures << objectPath(i);
            chooser << chooserPath(i);
        }
    }
    if (m_objectPictures.isEmpty()) {
        // An empty dialog comes to 493 x 340 with the frame added.
        setFixedSize(kEmptyWidth + kExtraWidth, kEmptyHeight + kExtraHeight);
        return true;
    }
    AddImageButtons(chooser);
    return true;
}

void CObjectContainerImageList::AddImageButtons(const QStringList& chooserPictures) {
    const QString press = GetPopupPressImagePath();
    int width = 0;
    for (int i = 0; i < m_objectPictures.size(); ++i) {
        auto* button = new CObjectDrawButton(m_objectPictures[i], chooserPictures.value(i), press);
        // Button i has i buttons and i + 1 gaps to its left, so the row starts one gap in.
        const int left = i * kButtonWidth + (i + 1) * kButtonGap;
        // Ids are multiples of the step, starting at one step: the third button has three times
        // the step. OnCommand divides to get back.
        const int id = kButtonIdStep * (i + 1);
        button->Create(QRect(left, kMargin, kButtonWidth, kButtonHeight - kMargin), this, id);
        connect(button, &CObjectDrawButton::clicked, this, [this, id] { OnCommand(id); });
        m_buttons.push_back(button);
        width += button->width() + kButtonGap;
    }
    // back() needs at least one button, which holds because OnInitDialog returns early when there
    // are no pictures.
    const int height = 2 * kMargin + m_buttons.back()->height() + kRowExtraHeight;
    setFixedSize(width + kExtraWidth, height + kExtraHeight);
}

void CObjectContainerImageList::OnCommand(int id) {
    ORVI_LOG(1, kLogPrefix, "CObjectContainerImageList::OnCommand(id=%d)", id);
    // Only the buttons' own ids: any other would index past the set.
    if (id < kButtonIdStep || id % kButtonIdStep != 0) return;
    // k counts from 1, so the picture is at k - 1. An id past the last button is ignored.
    const int k = id / kButtonIdStep;
    if (k > static_cast<int>(m_buttons.size()) || k > m_objectPictures.size()) return;
    if (m_listType == kCheckSet && k == kCheckDeleteButton) {
        // In the check set the third button deletes instead of choosing: the dialog is closed as
        // rejected, then the panel manager is told to remove the object.
        reject();
        if (m_panels) m_panels->removeCheckBoxObject();
        return;
    }
    // A picture that cannot be read changes nothing.
    Orvi::Bitmap* bitmap = LoadContainerPicture(m_objectPictures[k - 1]);
    if (!bitmap) {
        ORVI_LOG(0, kLogPrefix, "CObjectContainerImageList: the picture could not be loaded");
        return;
    }
    if (m_panels) m_panels->setImageList(bitmap, nullptr);
    // The bitmap belongs to this method and is released here, with or without a panel manager.
    ObjectUtil::destroyBitmap(bitmap);
}
