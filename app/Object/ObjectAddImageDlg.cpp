/*
 * Lays a crop window over a picture and writes the framed part to a new PNG file. Run and
 * showEvent both lead to OnInitDialog, and m_initialised keeps it to one pass. The OK button,
 * accept and a double click answered in event end in SaveCrop, which closes the dialog only after
 * a successful write. setCImage has to come before Run or showing, because the layout fails
 * without a picture.
 */
#include "Object/ObjectAddImageDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSize>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/CutImageDlg.h"
#include "Common/ImageFit.h"
#include "Common/KavelMessage.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kAddImageLog = "[APP] ";
// Names tried after the plain time before the save gives up.
constexpr int kMaxSuffix = 999;

}  // namespace

CObjectAddImageDlg::CObjectAddImageDlg(QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)),
      m_folder(QString::fromStdString(getClipArtCacheFolder())),
      m_clock([] { return QDateTime::currentDateTime(); }) {
    setWindowTitle(QStringLiteral("Add Image"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { SaveCrop(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

CObjectAddImageDlg::~CObjectAddImageDlg() = default;

bool CObjectAddImageDlg::OnInitDialog() {
    ORVI_LOG(1, kAddImageLog, "CObjectAddImageDlg::OnInitDialog()");
    // Set before anything can fail, so a failed start is not tried again; m_initFailed tells a
    // later Run about it.
    m_initialised = true;
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    const QPoint corner = pos();
    const QImage fitted = m_picture != nullptr
                              ? fitImageToCutArea(*m_picture, QSize(kFitWidth, kFitHeight))
                              : QImage();
    if (fitted.isNull()) {
        m_initFailed = true;
        return false;
    }
    *m_picture = fitted;
    m_crop = new CCutImageDlg(this);
    m_crop->setObjectName(QStringLiteral("CropWindow"));
    m_crop->hide();
    m_crop->setGeometry(0, 0, 400, 400);
    m_crop->setImage(fitted, true, false);
    // The crop window takes the fitted picture's size, centred in 828 x 640: a picture of 800 x
    // 600 goes to (14, 20).
    m_crop->setGeometry((828 - fitted.width()) / 2, (640 - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    move(corner);
    setFixedSize(kWidth, kHeight);
    m_ok->setGeometry(623, 653, 84, 24);
    m_cancel->setGeometry(722, 653, 84, 24);
    m_crop->show();
    return true;
}

int CObjectAddImageDlg::Run() {
    // Initialising before exec means a dialog without a usable picture does not appear at all.
    if (!m_initialised && !OnInitDialog()) return IDCANCEL;
    if (m_initFailed) return IDCANCEL;
    return exec();
}

void CObjectAddImageDlg::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    // Covers a dialog that is shown without Run.
    if (!m_initialised) OnInitDialog();
}

bool CObjectAddImageDlg::SaveCrop() {
    ORVI_LOG(1, kAddImageLog, "CObjectAddImageDlg::SaveCrop()");
    if (m_crop == nullptr || m_folder.isEmpty()) return false;
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder)) return false;
    const QString stem = m_clock().toString(QStringLiteral("yyyyMMddhhmmss"));
    // The name is taken by creating the file exclusively, so an earlier crop of the same
    // second (or another program's file) is never replaced.
    for (int suffix = 0; suffix <= kMaxSuffix; ++suffix) {
        const QString name = suffix == 0 ? stem + QStringLiteral(".png")
                                         : QStringLiteral("%1_%2.png").arg(stem).arg(suffix);
        const QString path = m_folder + QLatin1Char('/') + name;
        QFile reserve(path);
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A name already in use leads to the next suffix. exists() follows links and is false
            // for a dangling one, hence the second test. Any other failure, such as a folder that
            // cannot be written to, would meet the next names too, so the save gives up.
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) continue;
            return false;
        }
        reserve.close();
        // The file at this path is still the empty one created above; when the crop cannot be
        // written it is removed, so no empty picture stays in the folder.
        if (m_crop->saveCutImage(m_folder, name, 0) != 1) {
            QFile::remove(path);
            return false;
        }
        // Stored before done(), so the path is ready when the modal run returns.
        m_saved = path;
        done(IDOK);
        return true;
    }
    return false;
}

bool CObjectAddImageDlg::event(QEvent* e) {
    // The double click helper sees each event first; what it answers does not reach the base
    // class.
    if (AnswerCutImageDoubleClick(e, [this] { return SaveCrop(); })) return true;
    return CKavelDialog::event(e);
}

void CObjectAddImageDlg::paintEvent(QPaintEvent*) {
    PaintCutImageDialogBackground(this, kSeparatorY);
}
