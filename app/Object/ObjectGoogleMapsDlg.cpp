/*
 * Runs the map capture dialog. The first show event builds the page, the view, the dark strip and
 * the overlay, and done() takes them down again, so each showing gets a new map while the
 * position, address, image path and rectangle stay in members. A capture writes the chosen part of
 * the map to a file, then asks the page for the address; the dialog ends with IDOK when the view
 * reports the place.
 */
#include "Object/ObjectGoogleMapsDlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QResizeEvent>
#include <QShowEvent>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "AppPaths/AppPaths.h"
#include "CoreRegistry/CoreRegistry.h"
#include "Object/MapPage.h"
#include "Object/MapPage/MapCaptureFile.h"
#include "Object/MapPage/MapProjection.h"
#include "Object/ObjectGoogleCaptureDlg.h"
#include "Object/ObjectGoogleMapsButtonDlg.h"
#include "Object/ObjectGoogleMapsView.h"
#include "ToolBar/MyMenuButton.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kMapLog = "[APP] ";
const QString kDlgPositionValue = QStringLiteral("GoogleMapPosition");

// Latitude and longitude of a "lat,lng" or "lat, lng" text.
QStringList Fields(const QString& position) {
    // A text without a comma gives a single field, so callers check for at least two before using
    // f[1].
    QStringList fields = position.split(QLatin1Char(','));
    for (QString& f : fields) f = f.trimmed();
    return fields;
}

}  // namespace

CObjectGoogleMapsDlg::CObjectGoogleMapsDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("ObjectGoogleMapsDlg"));
    setWindowTitle(KavelString(3561));
    setMinimumSize(350 - 16, 400 - 40);
    resize(kClientWidth, kClientHeight);
}

CObjectGoogleMapsDlg::~CObjectGoogleMapsDlg() = default;

// Empties an existing cache folder or creates a missing one. A file that cannot be removed is only
// logged, and the result is still true; false means that the folder could not be made.
bool CObjectGoogleMapsDlg::MakeCacheFolder() {
    const QString folder = QString::fromStdString(getMapCacheFolder());
    const QFileInfo info(folder);
    // A folder that is itself a link is not emptied; it goes on to mkpath.
    if (info.isDir() && !info.isSymLink()) {
        const QDir dir(folder);
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // Regular files only: a link is neither followed nor removed.
            if (entry.isSymLink() || !entry.isFile()) continue;
            // Held in a variable because the log calls use its constData().
            const QByteArray name = QFile::encodeName(entry.fileName());
            if (QFile::remove(entry.filePath()))
                ORVI_LOG(1, kMapLog, "MakeCacheFolder( Success : %s )", name.constData());
            else
                ORVI_LOG(0, kMapLog, "MakeCacheFolder( Fail : %s : %s )", name.constData(),
                         "cannot remove");
        }
        return true;
    }
    if (QDir().mkpath(folder)) return true;
    ORVI_LOG(0, kMapLog, "MakeCacheFolder(make folder failed!)");
    return false;
}

void CObjectGoogleMapsDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    // A dialog can be shown again without having ended, for example after being minimised; the
    // test keeps the running map then.
    if (m_page == nullptr) Open();
}

void CObjectGoogleMapsDlg::Open() {
    m_page = new MapPage(this);
    // Siblings stack in the order they are created: the view at the bottom, the strip above it and
    // the overlay on top, where it gets the mouse first.
    m_view = new CObjectGoogleMapsView(m_page, this);
    m_view->setGeometry(0, 0, width(), height());
    m_strip = new CObjectGoogleMapsButtonDlg(this);
    m_strip->Place(width(), height());
    m_overlay = new CObjectGoogleCaptureDlg(m_view, this);
    m_overlay->setGeometry(0, 0, width(), height());
    connect(m_overlay, &CObjectGoogleCaptureDlg::searchRequested, this,
            &CObjectGoogleMapsDlg::OnSearch);
    connect(m_overlay, &CObjectGoogleCaptureDlg::captureRequested, this,
            &CObjectGoogleMapsDlg::OnCapture);
    connect(m_overlay, &CObjectGoogleCaptureDlg::cancelRequested, this, [this] { done(IDCANCEL); });
    connect(m_view, &CObjectGoogleMapsView::enableWindows, this,
            &CObjectGoogleMapsDlg::EnableWindows);
    // Position and address are stored before done(), so they are in place when the modal call
    // returns.
    connect(m_view, &CObjectGoogleMapsView::placeCaptured, this,
            [this](const QString& position, const QString& address) {
                m_position = position;
                m_address = address;
                done(IDOK);
            });
    // Comes after the connections, so that no signal sent during initialisation is missed.
    m_page->initialize();
    // The page is ready: a retake restores the rectangle and the previous place.
    if (m_bRetake) {
        m_overlay->SetCaptureRect(m_savedRect);
        const QStringList f = Fields(m_position);
        if (f.size() >= 2) m_page->moveRetakePosition(f[0], f[1]);
    }
    m_view->show();
    m_strip->show();
    m_overlay->show();
    // With the focus on Cancel, Enter cancels through the overlay's event filter until the user
    // moves on.
    m_overlay->GetCancelButton()->setFocus();
    QString stored = CoreRegistry::getStringValue(kDlgPositionValue);
    // An empty value, "0" or a text that does not parse as a position is replaced by the default
    // place from the string table.
    if (stored == QLatin1String("0") || stored.isEmpty() ||
        !map_projection::ParsePosition(stored.toStdString()))
        stored = KavelString(59681);
    const QStringList f = Fields(stored);
    if (f.size() >= 2) m_page->moveRetakePosition(f[0], f[1]);
}

void CObjectGoogleMapsDlg::resizeEvent(QResizeEvent* event) {
    CKavelDialog::resizeEvent(event);
    const int w = event->size().width(), h = event->size().height();
    // The first resize arrives before the show event has created these.
    if (m_view) m_view->setGeometry(0, 0, w, h);
    if (m_strip) m_strip->Place(w, h);
    if (m_overlay) m_overlay->setGeometry(0, 0, w, h);
}

void CObjectGoogleMapsDlg::done(int result) {
    // The next showing starts a new map; these go once their handlers have returned.
    for (QWidget* w : {static_cast<QWidget*>(m_overlay), static_cast<QWidget*>(m_strip),
                       static_cast<QWidget*>(m_view)})
        if (w != nullptr) {
            // Hidden at once, as deleteLater removes them only when control is back in the event
            // loop.
            w->hide();
            w->deleteLater();
        }
    if (m_page) {
        // No answer reaches a closed dialog.
        m_page->disconnect(this);
        m_page->deleteLater();
    }
    // A null page is what makes the next show event call Open().
    m_page = nullptr;
    CKavelDialog::done(result);
}

void CObjectGoogleMapsDlg::OnSearch(const QString& text) {
    // An empty search asks the page nothing and only takes the focus out of the search box.
    if (text.isEmpty()) {
        setFocus();
        return;
    }
    m_page->SearchAddress(text);
}

// Overlay and view are switched together; while disabled, they take no mouse or key input.
void CObjectGoogleMapsDlg::EnableWindows(bool enable) {
    if (m_overlay) m_overlay->setEnabled(enable);
    if (m_view) m_view->setEnabled(enable);
}

void CObjectGoogleMapsDlg::OnCapture() {
    if (!m_page || !m_overlay) return;
    const MapRect r = m_overlay->GetCaptureRect();
    // The overlay and the view both lie at the client origin: the rectangle is in map pixels.
    const QImage map = m_page->Composed()
                           .copy(r.left, r.top, r.Width(), r.Height())
                           .convertToFormat(QImage::Format_RGB32);
    // The conversion to RGB32 gives four bytes a pixel, and the row length in bytes is passed
    // along with the pixels.
    const std::string bytes = map_capture::BuildBitmap(map.width(), map.height(), map.constBits(),
                                                       static_cast<size_t>(map.bytesPerLine()));
    // The clock is read once, so all parts of the name belong to the same moment, even at
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const std::string name = map_capture::FileName(
        getMapCacheFolder(), now.date().year(), now.date().month(), now.date().day(),
        now.time().hour(), now.time().minute(), now.time().second());
    // A failed write leaves no path, so that no earlier capture is taken for this one.
    m_imagePath = map_capture::WriteFile(name, bytes) ? QString::fromStdString(name) : QString();
    // Kept here because the overlay that holds the rectangle is deleted when the dialog ends.
    m_savedRect = r;
    ORVI_LOG(1, kMapLog, "makeResultAddress()");
    // Sends edges, not a size, such as "100,80,500,380". The dialog stays open until placeCaptured
    // arrives. This runs after a failed write too, so IDOK can come with an empty m_imagePath.
    m_page->makeResultAddress(QString::asprintf("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom));
}
