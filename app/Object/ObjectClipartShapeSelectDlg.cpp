/*
 * Fills two tabbed thumbnail lists, records what the user picks and turns it into a path, a
 * resource id and a tab number. OnInitDialog, run by the first show if not before, builds the
 * lists, whose messages then set the selection of the current tab. OK or a double click computes
 * the result from that selection before the dialog ends, and the getters read it afterwards. In
 * the clip-art tab user pictures come before built-in ones, and selection, path lookup and
 * deletion all rest on that order. Choosing, cropping and refusing a file go through replaceable
 * functions.
 */
#include "Object/ObjectClipartShapeSelectDlg.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QWidget>
#include <cstddef>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/FileDialogFolder.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectAddImageDlg.h"
#include "Object/ObjectDrawButton.h"
#include "Object/ObjectImageChooser.h"
#include "Object/ObjectThumbnailListCtrl.h"
#include "SharedTables/SharedTables.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kChooserLog = "[APP] ";
constexpr int kThumbListId = 20000;
constexpr int kThumbMaxSide = 30000;
// 2^28 is 268,435,456 pixels. It bounds the area apart from the sides: 20000 x 20000 keeps each
// side under 30000 but has 400,000,000 pixels and is refused.
constexpr qint64 kThumbMaxPixels = qint64(1) << 28;
constexpr int kThumbAllocationMb = 256;

// Returns an empty string when the dialog is cancelled, which OnAddImage takes as the end of
// adding.
QString DefaultChooseFile(QWidget* parent) {
    // Both cases of each extension: the filter is matched with case on this platform.
    const QString kind = QStringLiteral("Pictures");
    QFileDialog dialog(
        parent, QString(), FileDialogStartFolder(kind),
        KavelString(2021) + QStringLiteral(" (*.jpg *.png *.bmp *.JPG *.PNG *.BMP *.Jpg *.Png "
                                           "*.Bmp)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return {};
    // The folder is remembered after a file was accepted, so a cancelled dialog leaves the next
    // start folder as it was.
    RememberFileDialogFolder(kind, chosen.first());
    return chosen.first();
}

// The dialog gets a pointer to the caller's picture, not a copy, so the picture must live until
// Run returns.
int DefaultRunCrop(QWidget* parent, QImage& picture) {
    CObjectAddImageDlg dialog(parent);
    dialog.setCImage(&picture);
    return dialog.Run();
}

void DefaultUnsupported(QWidget* parent) {
    COneButtonDialog box(parent);
    box.m_strTitle = KavelString(59450);
    box.m_strMessage = KavelString(2351);
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
}

// A built-in thumbnail from the program's asset files; null when it cannot be read.
QImage BuiltInThumbnail(const ClipartEntry& entry) {
    return LoadBoundedPicture(QString::fromStdString(getProgramFolder()) + QLatin1Char('/') +
                              QString::fromUtf8(entry.thumbnailPath.view().data(),
                                                static_cast<qsizetype>(entry.thumbnailPath.size)));
}

// Walks the folder depth first, with files and subfolders mixed in name order, and appends to the
// one list shared by all levels. The result of a subfolder is ignored: one that cannot be listed
// adds nothing and does not stop the walk.
bool ListFolder(const QString& folder, int depth, QStringList& files) {
    QDir dir(folder);
    if (!dir.exists()) return false;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
        QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The count covers the whole walk. Once a subfolder fills the list, the loops of its
        // parent folders stop here too.
        if (files.size() >= CObjectClipartShapeSelectDlg::kMaxUserFiles) break;
        if (entry.isSymLink()) continue;
        if (entry.isDir()) {
            // The root has depth 0, so with a limit of 8 the folders at depths 0 to 7 are read and
            // those below depth 7 are left out.
            if (depth + 1 < CObjectClipartShapeSelectDlg::kMaxUserDepth)
                ListFolder(entry.filePath(), depth + 1, files);
        } else if (entry.isFile()) {
            files.push_back(entry.filePath());
        }
    }
    return true;
}

}  // namespace

CObjectClipartShapeSelectDlg::CObjectClipartShapeSelectDlg(QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_tabBar(nullptr),
      m_tabArea(new QWidget(this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)),
      m_add(new QPushButton(QStringLiteral("+"), this)),
      m_userFolder(QString::fromStdString(getClipArtCacheFolder())),
      m_chooseFile(DefaultChooseFile),
      m_runCrop(DefaultRunCrop),
      m_unsupported(DefaultUnsupported) {
    m_tabArea->setObjectName(QStringLiteral("TabControl"));
    // The tab bar is created here and not in the initialiser list because it is declared before
    // the tab area, its parent, and members are initialised in the order of declaration.
    m_tabBar = new QTabBar(m_tabArea);
    m_tabBar->setFocusPolicy(Qt::StrongFocus);
    // Tab moves the focus round the dialog's own order.
    for (QWidget* w : {static_cast<QWidget*>(m_tabBar), static_cast<QWidget*>(m_add),
                       static_cast<QWidget*>(m_cancel)})
        w->installEventFilter(this);
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_add->setObjectName(QStringLiteral("Add"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddImage(); });
}

CObjectClipartShapeSelectDlg::~CObjectClipartShapeSelectDlg() = default;

void CObjectClipartShapeSelectDlg::showEvent(QShowEvent* event) {
    // The flag keeps a second show, or a show after a direct call of OnInitDialog, from adding the
    // tabs and lists again.
    if (!m_initialised) OnInitDialog();
    CKavelDialog::showEvent(event);
}

// Has no check of its own against a second run: it adds tabs and creates lists each time, so
// callers must run it once. A replaced user folder must be set before, as the clip-art tab is
// filled here.
void CObjectClipartShapeSelectDlg::OnInitDialog() {
    ORVI_LOG(1, kChooserLog, "CObjectClipartShapeSelectDlg::OnInitDialog()");
    m_initialised = true;
    m_tabBar->addTab(KavelString(59462));
    m_tabBar->addTab(KavelString(59463));
    setFixedSize(428, 395);
    m_ok->setGeometry(201, 334, 88, 23);
    m_cancel->setGeometry(306, 334, 88, 23);
    m_add->setGeometry(383, 13, 26, 23);
    m_tabArea->setGeometry(16, 18, 394, 304);
    m_tabBar->setGeometry(0, 0, 394, 26);
    // The inset gives a list at (10, 30) of 374 x 264, which leaves the 26 pixels of the tab bar
    // free above it.
    const QRect listRect = QRect(0, 0, 394, 304).adjusted(10, 30, -10, -10);
    for (int tab = 0; tab < 2; ++tab) {
        auto* list = new CObjectThumbnailListCtrl(m_tabArea);
        list->setObjectName(tab == 0 ? QStringLiteral("ClipArtList") : QStringLiteral("ShapeList"));
        list->setProperty("controlId", kThumbListId);
        list->setGeometry(listRect);
        // Shapes are all built in, so their list gets no delete box.
        list->setItemFlags(tab == 0 ? CObjectThumbnailListCtrl::kReportClicks |
                                          CObjectThumbnailListCtrl::kDeleteBox
                                    : CObjectThumbnailListCtrl::kReportClicks);
        list->installEventFilter(this);
        // The tab number is captured by value, so one handler serves both lists and still knows
        // which one reported.
        connect(list, &CObjectThumbnailListCtrl::notify, this,
                [this, tab](int message, int wParam) { OnListMessage(tab, message, wParam); });
        m_lists[tab] = list;
    }
    // Both fills write into m_lists, so they must come after the loop that creates the lists.
    FillClipArtTab();
    FillShapeTab();
    m_tabBar->setCurrentIndex(m_nTab);
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int tab) { SelectTab(tab); });
    // Called directly because setting the index the tab bar already has sends no signal, and the
    // signal was not yet connected above.
    SelectTab(m_nTab);
    setWindowTitle(KavelString(3415));
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
}

// The output list is emptied even when the result is false. A folder without files still counts as
// listed and gives true with an empty list; a folder that is itself a link is refused.
bool CObjectClipartShapeSelectDlg::ListUserClipArt(const QString& folder, QStringList& files) {
    files.clear();
    const QFileInfo root(folder);
    if (folder.isEmpty() || root.isSymLink() || !root.isDir()) return false;
    return ListFolder(folder, 0, files);
}

// Gives a white square on any failure instead of a null image, so an unreadable file still takes
// its place in the list and can be selected and deleted.
QImage CObjectClipartShapeSelectDlg::ReadThumbnail(const QString& path) {
    QImage shown(kThumbnailSide, kThumbnailSide, QImage::Format_RGB32);
    shown.fill(Qt::white);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() <= 0) return shown;
    QImageReader reader(path);
    reader.setAllocationLimit(kThumbAllocationMb);
    // The size is asked before any pixels are decoded, so an oversized picture costs no large
    // allocation. A format that cannot tell its size here gets the white square.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kThumbMaxSide || size.height() > kThumbMaxSide ||
        qint64(size.width()) * size.height() > kThumbMaxPixels)
        return shown;
    // The picture is scaled to the full square without keeping its proportions: 400 x 100 is
    // squeezed to 78 x 78.
    reader.setScaledSize(QSize(kThumbnailSide, kThumbnailSide));
    const QImage picture = reader.read();
    if (picture.isNull()) return shown;
    // Painting onto the white image, instead of returning the picture itself, makes transparent
    // parts show white.
    QPainter painter(&shown);
    painter.drawImage(shown.rect(), picture);
    return shown;
}

// Rebuilds the tab from the disk. Paths and thumbnails are appended in step, so position i means
// the same picture in both; the first UserPictureCount() positions are user pictures. Run it again
// after the folder's files change.
void CObjectClipartShapeSelectDlg::FillClipArtTab() {
    m_userClipArt.clear();
    m_clipArtPaths.clear();
    QStringList files;
    const bool listed = ListUserClipArt(m_userFolder, files);
    ORVI_LOG(1, kChooserLog, "CObjectClipartShapeSelectDlg: user clip art listed %s",
             listed ? "TRUE" : "FALSE");
    // The file listed last comes first.
    for (qsizetype i = files.size(); i-- > 0;)
        m_userClipArt.push_back({files[i], ReadThumbnail(files[i])});
    QList<QImage> thumbnails;
    thumbnails.reserve(m_userClipArt.size() + static_cast<qsizetype>(g_clipArtEntries.size()));
    for (const CObjectReadClipArtData& user : m_userClipArt) {
        m_clipArtPaths.push_back(user.path);
        thumbnails.push_back(user.thumbnail);
    }
    for (size_t k = 0; k < g_clipArtEntries.size(); ++k) {
        m_clipArtPaths.push_back(GetClipartImagePath(static_cast<int>(k)));
        thumbnails.push_back(BuiltInThumbnail(g_clipArtEntries[k]));
    }
    m_lists[0]->SetImageList(thumbnails, kThumbnailSide, kThumbnailSide, 10, 10);
    m_lists[0]->setCancelButtonVisible(!m_userClipArt.isEmpty());
    // A refill can shift the positions, so old selections would point at other pictures. The shape
    // tab's selection is dropped as well.
    m_selection[0] = -1;
    m_selection[1] = -1;
}

// Positions here equal the indices of g_shapeEntries, and ComputeResult looks the shape up without
// an offset.
void CObjectClipartShapeSelectDlg::FillShapeTab() {
    QList<QImage> thumbnails;
    thumbnails.reserve(static_cast<qsizetype>(g_shapeEntries.size()));
    for (const ClipartEntry& entry : g_shapeEntries) thumbnails.push_back(BuiltInThumbnail(entry));
    m_lists[1]->SetImageList(thumbnails, kThumbnailSide, kThumbnailSide, 10, 10);
}

void CObjectClipartShapeSelectDlg::SelectTab(int tab) {
    // Any value but 1 becomes 0, so m_nTab stays a valid index for m_lists and m_selection.
    m_nTab = tab == 1 ? 1 : 0;
    for (CObjectThumbnailListCtrl* list : m_lists) list->hide();
    m_lists[m_nTab]->show();
    m_add->setVisible(m_nTab == 0);
}

void CObjectClipartShapeSelectDlg::OnListMessage(int tab, int message, int wParam) {
    // The item index is in the low 16 bits, so the largest value it can have is kNoItem, 0xFFFF.
    const int index = wParam & 0xFFFF;
    switch (message) {
        case CObjectThumbnailListCtrl::kItemClicked:
        case CObjectThumbnailListCtrl::kItemRightClicked:
            m_selection[m_nTab] = index;
            // The delete box shows on user pictures alone. kNoItem also hides it, as the listing
            // holds at most 1000 files.
            if (tab == 0) m_lists[0]->setCancelButtonVisible(index < UserPictureCount());
            break;
        case CObjectThumbnailListCtrl::kItemDoubleClicked:
            m_selection[m_nTab] = index;
            ComputeResult();
            done(IDOK);
            break;
        case CObjectThumbnailListCtrl::kDeleteClicked:
            if (tab == 0) DeleteUserPicture(index);
            break;
        default:
            break;
    }
}

// The list position serves directly as index into m_userClipArt because user pictures lead the
// list. Positions of built-in pictures fall outside the range and do nothing. If the file cannot
// be removed, the list and selection stay as they are.
void CObjectClipartShapeSelectDlg::DeleteUserPicture(int index) {
    if (index < 0 || index >= UserPictureCount()) return;
    const QString path = m_userClipArt[index].path;
    // Only a regular file of the listing is removed, checked again at the moment of deletion.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) return;
    if (!QFile::remove(path)) return;
    FillClipArtTab();
    m_selection[m_nTab] = -1;
}

// Leaves the earlier result untouched when the selection is outside the current tab's list.
void CObjectClipartShapeSelectDlg::ComputeResult() {
    const int selection = m_selection[m_nTab];
    if (m_nTab == 0) {
        if (selection < 0 || selection >= m_clipArtPaths.size()) return;
        m_strSelectThumb = m_clipArtPaths[selection];
        // With 3 user pictures, selection 5 gives built-in entry 2 and its resource id; selection
        // 1 gives -2, a user picture, and the id 0.
        const int builtIn = selection - UserPictureCount();
        m_nSelectThumID =
            builtIn >= 0 ? g_clipArtEntries[static_cast<size_t>(builtIn)].imageResourceId : 0;
    } else {
        if (selection < 0 || static_cast<size_t>(selection) >= g_shapeEntries.size()) return;
        m_strSelectThumb = GetShapeFilePath(selection);
        m_nSelectThumID = g_shapeEntries[static_cast<size_t>(selection)].imageResourceId;
    }
}

void CObjectClipartShapeSelectDlg::OnOk() {
    const int selection = m_selection[m_nTab];
    // -1 means nothing was selected yet and kNoItem that a report named no item. In both cases the
    // dialog stays open. Enter comes here too, through accept().
    if (selection == kNoItem || selection == -1) return;
    ComputeResult();
    done(IDOK);
}

// Asks again after a file that gives no picture, so the loop ends when the chooser is cancelled or
// the crop dialog has run, whatever its result.
void CObjectClipartShapeSelectDlg::OnAddImage() {
    for (;;) {
        const QString path = m_chooseFile(this);
        if (path.isEmpty()) return;
        const QFileInfo info(path);
        QImage picture = info.isFile() ? LoadBoundedPicture(path) : QImage();
        if (!picture.isNull()) {
            // The new picture reaches the list through the folder, so a refill is enough, and a
            // cancelled crop needs none.
            if (m_runCrop(this, picture) == IDOK) FillClipArtTab();
            return;
        }
        if (!ObjectImageChooser::isReadablePicture(path)) m_unsupported(this);
    }
}

// Tab goes from the tab bar to the visible list, then to OK. OK has no filter, so the default
// order leads on from there. The "+" button closes the round, or Cancel on the shape tab, where
// "+" is hidden.
QWidget* CObjectClipartShapeSelectDlg::TabTarget(QObject* focus) const {
    if (focus == m_add) return m_tabBar;
    if (focus == m_cancel && !m_add->isVisible()) return m_tabBar;
    if (focus == m_tabBar) return m_lists[m_nTab];
    if (focus == m_lists[0] || focus == m_lists[1]) return m_ok;
    return nullptr;
}

bool CObjectClipartShapeSelectDlg::eventFilter(QObject* watched, QEvent* event) {
    // Shift+Tab arrives as Key_Backtab and so keeps the default order.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        if (QWidget* next = TabTarget(watched)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == m_lists[0] || watched == m_lists[1])) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
                // The first arrow key selects item 0 so that OK has something to take. The event
                // is not consumed here and goes on to the base class.
                if (m_selection[m_nTab] == -1) m_selection[m_nTab] = 0;
                break;
            default:
                break;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

// This path and the id below come from the last ComputeResult: empty and 0 if none has succeeded.
// Read them after IDOK.
QString CObjectClipartShapeSelectDlg::getSelectMainStr() const {
    ORVI_LOG(1, kChooserLog, "getSelectMainStr() : %s", m_strSelectThumb.toUtf8().constData());
    return m_strSelectThumb;
}

int CObjectClipartShapeSelectDlg::getSelectMainID() const {
    ORVI_LOG(1, kChooserLog, "getSelectMainID() : %d", m_nSelectThumID);
    return m_nSelectThumID;
}

int CObjectClipartShapeSelectDlg::getCurrentTabNumber() const {
    ORVI_LOG(1, kChooserLog, "getCurrentTabNumber() : %d", m_nTab);
    return m_nTab;
}
