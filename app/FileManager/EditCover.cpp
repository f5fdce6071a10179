/*
 * Lets the user pick a new cover for a note from a picture file, two lists of ready covers or one
 * of the note's pages, then stores it and redraws the library. The controls are built at the first
 * show, and m_strPassword is read then, so it has to be set before. Each source keeps its own
 * "chosen" flag, which its handlers update and EnableOkForSource turns into the state of the OK
 * button. On OK, WriteChosenCover puts the choice into a file in the work folder,
 * RowRefresh::setCoverImage takes it into the note, and RefreshLibrary updates the visible list.
 */
#include "FileManager/EditCover.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <algorithm>

#include "AppPaths/AppPaths.h"
#include "Common/CommonUtil.h"
#include "Common/CutImageDlg.h"
#include "Common/FileDialogFolder.h"
#include "Common/KavelMessage.h"
#include "FileDbOperationQt.h"
#include "FileManager/DrawCover.h"
#include "FileManager/EditCoverListCtrl.h"
#include "FileManager/EditCoverPresetsListCtrl.h"
#include "FileManager/EditCoverThumbListCtrl.h"
#include "FileManager/LibraryMessages.h"
#include "LibraryCoreQt.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "PageDocHelper/PageDocHelper.h"
#include "RowRefreshQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kEditCoverLog = "[APP] ";
constexpr int kEditCoverPictureSide = 2048;
constexpr int kEditCoverThumbnailSide = 1024;
// A typed pattern looks at this many entries at most.
constexpr int kMaxPatternEntries = 4096;
constexpr int kSearchResultsView = 10;
constexpr int kNoteListView = 6;
const QColor kEditCoverPageBackground(128, 145, 158);
const char* const kCoverFailed = "The cover could not be changed.";

// Returns the static pointer by reference, so the setter writes the same slot that RefreshLibrary
// reads. The object is not owned: whoever registers it must set null before it goes away.
IEditCoverSearchRefresh*& EditCoverSearchRefreshSlot() {
    static IEditCoverSearchRefresh* refresh = nullptr;
    return refresh;
}

QLabel* EditCoverColourBox(QWidget* parent, const QRect& place, const QColor& colour) {
    auto* box = new QLabel(parent);
    box->setGeometry(place);
    // A plain label does not paint its palette's window colour unless it fills its own background.
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, colour);
    box->setPalette(p);
    return box;
}

// Empties the folder watcher's list of own writes when the write ends, on every way out.
class EditCoverIgnoreScope {
public:
    // The clear call takes no path and empties the list as a whole, so two of these scopes must
    // not overlap: the first to end would drop the other's entry as well.
    explicit EditCoverIgnoreScope(const QString& notePath) {
        ClearWatcherIgnoreList();
        AddWatcherIgnorePath(notePath);
    }
    ~EditCoverIgnoreScope() { ClearWatcherIgnoreList(); }
    EditCoverIgnoreScope(const EditCoverIgnoreScope&) = delete;
    EditCoverIgnoreScope& operator=(const EditCoverIgnoreScope&) = delete;
};

// Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives it
// on the early returns of OnBnClickedOk too.
class EditCoverWaitCursor {
public:
    EditCoverWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~EditCoverWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    EditCoverWaitCursor(const EditCoverWaitCursor&) = delete;
    EditCoverWaitCursor& operator=(const EditCoverWaitCursor&) = delete;
};

}  // namespace

const QRect EditCover::kImageFrame(240, 91, 388, 225);
const QRect EditCover::kPageFrame(366, 51, 263, 266);

void SetEditCoverSearchRefresh(IEditCoverSearchRefresh* refresh) {
    EditCoverSearchRefreshSlot() = refresh;
}

// Only keeps the path. The controls do not exist until the first show.
EditCover::EditCover(const QString& notePath, QWidget* parent)
    : CKavelDialog(kTemplateId, parent), m_strNotePath(notePath) {
    ORVI_LOG(1, kEditCoverLog, "EditCover()");
}

// Left to Qt, the page list would be deleted by the QWidget base destructor, when this class's
// members, the work folder among them, are already gone.
EditCover::~EditCover() {
    ORVI_LOG(1, kEditCoverLog, "~EditCover()");
    // The page list's worker ends first (after its page); then the lists and the work folder go.
    delete m_pages;
    m_pages = nullptr;
}

// Null before the group is built and for an id that is no source.
QRadioButton* EditCover::GetRadio(int source) const {
    return m_radios != nullptr ? qobject_cast<QRadioButton*>(m_radios->button(source)) : nullptr;
}

// Runs before the base handler, so the dialog has its size and controls when it appears. Later
// shows pass through, because OnInitDialog does its work once.
void EditCover::showEvent(QShowEvent* event) {
    OnInitDialog();
    CKavelDialog::showEvent(event);
}

void EditCover::OnInitDialog() {
    if (m_initialised) return;
    m_initialised = true;
    ORVI_LOG(1, kEditCoverLog, "OnInitDialog()");
    setWindowTitle(EditCoverString(3360));
    setFixedSize(kWidth, kHeight + CaptionHeight);
    const QFont font = KavelDialogFont(400);

    // The dialog's own folder for the files it hands to the note.
    const QString setCover = QString::fromStdString(getSetCoverFolder());
    if (!setCover.isEmpty() && QDir().mkpath(setCover)) {
        // The X's are replaced by random characters, and the folder is removed with its contents
        // when the object is destroyed. If none can be made, the dialog still opens, and
        // WriteChosenCover reports failure when it finds no work folder.
        m_workFolder = std::make_unique<QTemporaryDir>(
            QDir(setCover).filePath(QStringLiteral("EditCover-XXXXXX")));
        if (!m_workFolder->isValid()) m_workFolder.reset();
    }

    m_radios = new QButtonGroup(this);
    const struct {
        int source;
        int y;
        int text;
        const char* name;
    } radios[] = {{kExistingFiles, 24, 2100, "1019"},
                  {kPresets, 52, 3361, "1020"},
                  {kAllCovers, 80, 2284, "1021"},
                  {kNotePages, 108, 2161, "1027"}};
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(EditCoverString(r.text), this);
        radio->setObjectName(QString::fromLatin1(r.name));
        radio->setGeometry(24, r.y, 120, 17);
        radio->setFont(font);
        // The button's id is the source value itself, so idClicked can call OnClickselectView
        // directly. That signal comes from clicks and not from setChecked, which is why the first
        // view is selected by hand at the end.
        m_radios->addButton(radio, r.source);
    }
    GetRadio(kExistingFiles)->setChecked(true);
    connect(m_radios, &QButtonGroup::idClicked, this, &EditCover::OnClickselectView);

    m_fileLabel = new QLabel(EditCoverString(2360), this);
    m_fileLabel->setGeometry(240, 25, 388, 19);
    m_fileLabel->setFont(font);
    m_edit = new QLineEdit(this);
    m_edit->setGeometry(240, 44, 297, 30);
    m_edit->setFont(font);
    m_edit->setTextMargins(0, 3, 0, 0);
    m_edit->installEventFilter(this);
    m_browse = new QPushButton(EditCoverString(2361), this);
    m_browse->setObjectName(QStringLiteral("7013"));
    m_browse->setGeometry(542, 44, 86, 30);
    m_browse->setFont(font);
    // An auto-default button takes over the Enter key while it has the focus, which would take it
    // away from OK.
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &EditCover::OnBnClickedBrowser);
    m_imageFrame = EditCoverColourBox(this, kImageFrame, QColor(224, 224, 224));
    m_separators[0] = EditCoverColourBox(this, QRect(205, 0, 1, 340), QColor(188, 188, 188));
    m_separators[1] = EditCoverColourBox(this, QRect(206, 0, 1, 340), Qt::white);
    m_separators[2] = EditCoverColourBox(this, QRect(0, 340, 650, 1), QColor(154, 154, 154));
    m_pageFrame = new QLabel(this);
    m_pageFrame->setGeometry(kPageFrame);
    m_ok = new QPushButton(KavelString(59441), this);
    m_ok->setGeometry(459, 349, 86, 26);
    m_ok->setFont(font);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &EditCover::OnBnClickedOk);
    m_cancel = new QPushButton(KavelString(59442), this);
    m_cancel->setGeometry(553, 349, 86, 26);
    m_cancel->setFont(font);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString work = GetWorkFolder();
    m_allCovers = new CEditCoverListCtrl(m_strNotePath, work, this);
    m_allCovers->hide();
    m_presets = new CEditCoverPresetsListCtrl(m_strNotePath, work, this);
    m_presets->hide();
    // A list may have a selected row right after it is built. Copying that into the flags lets OK
    // be enabled as soon as its source is shown, without a click.
    m_bCatalogueCover = m_allCovers->m_nSelectedIndex >= 0;
    m_bPreset = m_presets->m_nSelectedIndex >= 0;

    m_noteName = new QLabel(QFileInfo(m_strNotePath).completeBaseName(), this);
    m_noteName->setFont(font);

    m_pages = new CEditCoverThumbListCtrl(this);
    m_pages->hide();
    m_pages->m_SelectedPageThumCB = [this](QWidget*, int page) { SelectedPageThum(page); };

    // The note's size, for the page list only.
    int pageCount = 0;
    QSize pageSize;
    // A locked note has to be opened with its password to learn its page count and size. If that
    // fails, the count stays 0 and the size invalid, and the layout below falls back to the narrow
    // list with square cells.
    if (!m_strPassword.isEmpty()) {
        const int width = FileInfo::getNoteOrientation(m_strNotePath) == 1 ? 1920 : 1080;
        ControlCore::CNoteDocHelper note;
        if (note.construct(getCacheFolder(), LibraryCoreQt::toUtf8(m_strNotePath),
                           LibraryCoreQt::toUtf8(m_strPassword), width, 0, false)) {
            pageCount = note.GetPageCount();
            if (pageCount > 0) {
                ControlCore::CPageDocHelper first(note.GetPage(0));
                pageSize = QSize(first.GetWidth(), first.GetHeight());
            }
            note.Close(true);
        }
    } else {
        // A negative count is treated as no pages.
        pageCount = std::max(0, FileInfo::getInnerNoteCount(m_strNotePath));
        const QString thumbnail = NoteRows::makePageThumbnail(m_strNotePath, 0, false);
        if (!thumbnail.isEmpty() && QFileInfo(thumbnail).isFile())
            pageSize = QImageReader(thumbnail).size();
    }
    // From three pages on the list is 133 wide instead of 117 and starts 15 further left. Its
    // right edge hardly moves (195 + 133 = 328 against 210 + 117 = 327) and stays clear of the
    // page frame at 366.
    const QRect listPlace = pageCount > 2 ? QRect(195, 51, 133, 266) : QRect(210, 51, 117, 266);
    m_pages->setGeometry(listPlace);
    m_noteName->setGeometry(listPlace.x(), 25, 413, 25);
    // Landscape pages get flat cells; portrait, square and unknown sizes get square ones.
    const bool wide = pageSize.isValid() && pageSize.width() > pageSize.height();
    m_pages->setGridSize(wide ? QSize(111, 83) : QSize(111, 111));

    m_imageCrop = new CCutImageDlg(this);
    m_imageCrop->setGeometry(kImageFrame);
    m_imageCrop->SetHandleStyle(1);
    m_pageCrop = new CCutImageDlg(this);
    m_pageCrop->setGeometry(kPageFrame);
    m_pageCrop->SetHandleStyle(1);

    // Must stay last: it shows and hides nearly every control made above without checking the
    // pointers.
    OnClickselectView(kExistingFiles);
}

void EditCover::OnClickselectView(int source) {
    ORVI_LOG(1, kEditCoverLog, "OnClickselectView()");
    if (source < kExistingFiles || source > kNotePages) return;
    m_nSource = source;
    // For calls that did not come from a click on the radio button, such as the one that ends
    // OnInitDialog.
    if (QRadioButton* radio = GetRadio(source); radio != nullptr && !radio->isChecked())
        radio->setChecked(true);
    const bool files = source == kExistingFiles;
    const bool lists = source == kPresets || source == kAllCovers;
    const bool pages = source == kNotePages;
    m_fileLabel->setVisible(files);
    m_edit->setVisible(files);
    m_imageFrame->setVisible(files);
    m_browse->setVisible(files);
    // The flag outlives a change of source, so a picture chosen earlier is back when the user
    // returns to this view.
    m_imageCrop->setVisible(files && m_bImageChosen);
    m_presets->setVisible(source == kPresets);
    m_allCovers->setVisible(source == kAllCovers);
    m_separators[0]->setVisible(lists);
    m_separators[1]->setVisible(lists);
    m_pages->setVisible(pages);
    m_noteName->setVisible(pages);
    // Stays hidden in each view; paintEvent fills the same area itself.
    m_pageFrame->setVisible(false);
    m_pageCrop->setVisible(pages && m_bPageChosen);
    if (pages) {
        if (!m_strPassword.isEmpty())
            m_pages->DrawPageForLockThumbView(m_strNotePath, m_strPassword);
        else
            m_pages->DrawPageThumbView(m_strNotePath);
    }
    EnableOkForSource();
    update();
}

// Looks at the current source alone: a picture chosen under one radio button does not enable OK
// under another.
void EditCover::EnableOkForSource() {
    bool chosen = false;
    switch (m_nSource) {
        case kExistingFiles:
            chosen = m_bImageChosen;
            break;
        case kPresets:
            chosen = m_bPreset;
            break;
        case kAllCovers:
            chosen = m_bCatalogueCover;
            break;
        case kNotePages:
            chosen = m_bPageChosen;
            break;
        default:
            break;
    }
    m_ok->setEnabled(chosen);
}

bool EditCover::event(QEvent* event) {
    if (event->type() == CKavelMessageEvent::EventType()) {
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        if (message.message == UM_EDIT_COVER_LIST_CLICKED) {
            // The first parameter tells the lists apart: 1 is the presets list, any other value is
            // handled as the full cover list.
            if (message.wParam == 1)
                m_bPreset = m_presets && m_presets->m_nSelectedIndex >= 0;
            else
                m_bCatalogueCover = m_allCovers && m_allCovers->m_nSelectedIndex >= 0;
            EnableOkForSource();
            message.result = 0;
            return true;
        }
    }
    return CKavelDialog::event(event);
}

bool EditCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Ctrl, so Ctrl+Shift+A goes on to the normal handling.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            m_edit->selectAll();
            return true;
        }
        // Swallowed here, because the dialog would otherwise use Enter to press its default
        // button, OK.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnBnClickedBrowser();
            return true;
        }
    }
    return CKavelDialog::eventFilter(watched, event);
}

void EditCover::paintEvent(QPaintEvent* event) {
    CKavelDialog::paintEvent(event);
    if (m_nSource != kNotePages) return;
    QPainter p(this);
    // A QRect made of two points includes both: 366 to 628 is 263 wide and 51 to 316 is 266 high,
    // the same area as kPageFrame.
    p.fillRect(QRect(QPoint(366, 51), QPoint(628, 316)), kEditCoverPageBackground);
}

void EditCover::OnBnClickedBrowser() {
    ORVI_LOG(1, kEditCoverLog, "OnBnClickedBrowser()");
    const QString typed = m_edit->text();
    QString folder;
    if (!typed.isEmpty()) {
        const QFileInfo info(typed);
        QString pattern = info.fileName();
        QDir dir(info.path());
        if (pattern.isEmpty() || info.isDir()) {
            // The text names a folder itself.
            if (info.isDir()) folder = info.absoluteFilePath();
        } else {
            dir.setNameFilters({pattern});
            dir.setFilter(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden |
                          QDir::CaseSensitive);
            const QFileInfoList matches = dir.entryInfoList();
            const qsizetype n = std::min<qsizetype>(matches.size(), kMaxPatternEntries);
            for (qsizetype i = 0; i < n; ++i) {
                const QFileInfo& match = matches[i];
                if (match.isDir()) {
                    if (folder.isEmpty()) folder = match.absoluteFilePath();
                    continue;
                }
                const QString path = match.absoluteFilePath();
                // After a load the edit holds the chosen path. Skipping that file means a second
                // press with unchanged text reaches the dialog instead of loading the same picture
                // again.
                if (path.compare(m_strChosenImagePath, Qt::CaseInsensitive) == 0) continue;
                if (LoadImageFile(path)) {
                    m_edit->setText(m_strChosenImagePath);
                    return;
                }
            }
        }
    }
    if (folder.isEmpty())
        folder = FileDialogStartFolder(
            QStringLiteral("Pictures"),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QString chosen;
    // When m_chooser is set it stands in for the file dialog, and the folder is not remembered.
    if (m_chooser) {
        chosen = m_chooser(this, folder);
    } else {
        chosen = QFileDialog::getOpenFileName(
            this, QString(), folder,
            EditCoverString(2021) + QStringLiteral(" (*.jpg *.png *.bmp)"));
        RememberFileDialogFolder(QStringLiteral("Pictures"), chosen);
    }
    if (!chosen.isEmpty()) LoadImageFile(chosen);
    // After a cancel or an unreadable file this drops the typed text and shows the path of the
    // last loaded picture again.
    m_edit->setText(m_strChosenImagePath);
}

// The largest rectangle with the picture's proportions that fits the frame, centred in it. Small
// pictures are enlarged as well. An empty picture or frame gives a null rectangle.
QRect EditCover::FitRect(QSize picture, const QRect& frame) {
    const long long w = picture.width();
    const long long h = picture.height();
    const long long W = frame.width();
    const long long H = frame.height();
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return QRect();
    long long fw = 0;
    long long fh = 0;
    // The longer side is fitted first, and the other side corrects it if it overflows. In the 388
    // x 225 frame a 1000 x 500 picture becomes 388 x 194. A 500 x 500 one first gets 388 x 388,
    // which is too high, and ends at 225 x 225.
    if (h > w) {
        fh = H;
        fw = w * H / h;
        if (fw > W) {
            fw = W;
            fh = h * W / w;
        }
    } else {
        fw = W;
        fh = h * W / w;
        if (fh > H) {
            fh = H;
            fw = w * H / h;
        }
    }
    // The centre of the frame's edges, the right and bottom ones exclusive.
    const int cx = (frame.left() + frame.left() + frame.width()) / 2;
    const int cy = (frame.top() + frame.top() + frame.height()) / 2;
    // At least 1 each way, since the division can reach 0: a picture 1 wide and 4000 high gives 1
    // * 225 / 4000 = 0.
    return QRect(cx - static_cast<int>(fw) / 2, cy - static_cast<int>(fh) / 2,
                 std::max(1, static_cast<int>(fw)), std::max(1, static_cast<int>(fh)));
}

bool EditCover::LoadImageFile(const QString& path) {
    ORVI_LOG(1, kEditCoverLog, "LoadImageFile()");
    const QImage picture = ReadEditCoverPicture(path, kEditCoverPictureSide);
    // An unreadable file changes nothing, so the earlier choice and its flag stay.
    if (picture.isNull()) return false;
    m_strChosenImagePath = path;
    m_edit->setText(path);
    const QRect fitted = FitRect(picture.size(), kImageFrame);
    if (fitted.isEmpty()) return false;
    // The target size already has the picture's proportions apart from rounding, so ignoring the
    // ratio fills it exactly.
    const QImage scaled =
        picture.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) {
        m_bImageChosen = false;
    } else {
        m_imageCrop->setImage(scaled, false, true);
        m_bImageChosen = true;
    }
    EnableOkForSource();
    m_imageCrop->setGeometry(fitted);
    // Shown only while its source is the current one, like the page crop in SelectedPageThum.
    m_imageCrop->setVisible(m_nSource == kExistingFiles);
    m_imageCrop->raise();
    return true;
}

void EditCover::SelectedPageThum(int pageIndex) {
    ORVI_LOG(1, kEditCoverLog, "SelectedPageThum()");
    // A page that has no item in the list is ignored.
    if (!m_pages || m_pages->ItemOfPage(pageIndex) < 0) return;
    QImage picture;
    // A locked note's page is taken from the list, which was given the password. For an unlocked
    // note the page's thumbnail file is made and read.
    if (!m_strPassword.isEmpty()) {
        picture = m_pages->GetPagePicture(pageIndex);
    } else {
        const QString path = NoteRows::makePageThumbnail(m_strNotePath, pageIndex, false);
        picture = ReadEditCoverPicture(path, kEditCoverThumbnailSide);
    }
    if (picture.isNull()) return;
    // Two fixed sizes, with a square page counting as portrait. The page is stretched to them, so
    // its own proportions are kept only roughly.
    const QSize size = picture.width() > picture.height() ? QSize(262, 184) : QSize(184, 262);
    const int cx = (kPageFrame.left() + kPageFrame.left() + kPageFrame.width()) / 2;
    const int cy = (kPageFrame.top() + kPageFrame.top() + kPageFrame.height()) / 2;
    // The frame's centre is (497, 184), so a landscape page lands at (366, 92) and a portrait one
    // at (405, 53), both inside the frame.
    const QRect place(cx - size.width() / 2, cy - size.height() / 2, size.width(), size.height());
    // Hidden while picture and place change, so the new page does not appear in the old rectangle.
    m_pageCrop->hide();
    const QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) {
        m_bPageChosen = false;
    } else {
        m_pageCrop->setImage(scaled, false, true);
        m_bPageChosen = true;
    }
    EnableOkForSource();
    m_pageCrop->setGeometry(place);
    m_pageCrop->setVisible(m_nSource == kNotePages);
    m_pageCrop->raise();
}

// Links a catalogue index to the cover type the note reports: index 0 is type 4, index 1 is type
// 10 and index 9 is type 18.
bool EditCover::IsCurrentCover(int coverIndex, int coverType) {
    return (coverIndex == 0 && coverType == 4) || coverType == coverIndex + 9;
}

// Returns the written file. An empty result has two meanings, told apart by failed: false means
// there is nothing to change, true means the cover could not be made.
QString EditCover::WriteChosenCover(bool& failed) {
    failed = false;
    const QString work = GetWorkFolder();
    // Shared by the two crop sources. A crop that was not chosen counts as nothing to do; a
    // missing work folder or a save result other than 1 counts as a failure.
    auto cut = [&](CCutImageDlg* crop, bool chosen) -> QString {
        if (!chosen || crop == nullptr) return QString();
        if (work.isEmpty() || crop->saveCutImage(work, QLatin1String(kUserCoverName), 0) != 1) {
            failed = true;
            return QString();
        }
        return QDir(work).filePath(QLatin1String(kUserCoverName));
    };
    int coverIndex = -1;
    switch (m_nSource) {
        case kExistingFiles:
            return cut(m_imageCrop, m_bImageChosen);
        case kNotePages:
            return cut(m_pageCrop, m_bPageChosen);
        case kPresets:
            // A row number is not a cover index, so the list has to translate its selection.
            if (m_presets && m_presets->m_nSelectedIndex >= 0)
                coverIndex = m_presets->ItemCoverIndex(m_presets->m_nSelectedIndex);
            break;
        case kAllCovers:
            if (m_allCovers && m_allCovers->m_nSelectedIndex >= 0)
                coverIndex = m_allCovers->ItemCoverIndex(m_allCovers->m_nSelectedIndex);
            break;
        default:
            break;
    }
    if (coverIndex < 0) return QString();
    QString coverPath;
    // The note already has this cover, so nothing is written and the library is not redrawn.
    if (IsCurrentCover(coverIndex, FileInfo::getCoverImage(coverPath, m_strNotePath)))
        return QString();
    // Index 0 has a name of its own, and its picture is made from the note. The other names come
    // from the catalogue and are empty when no cover sources are installed, which counts as a
    // failure below.
    const QString name = coverIndex == 0 ? QLatin1String(kTransparentCoverName)
                                         : DrawCover::coverFileName(coverIndex);
    if (work.isEmpty() || name.isEmpty()) {
        failed = true;
        return QString();
    }
    const QString file = QDir(work).filePath(name);
    bool written = false;
    if (coverIndex == 0) {
        written = MakeNoteCoverImage(file, m_strNotePath);
    } else {
        const QImage cover = DrawCover::programPicture(DrawCover::coverResourceId(coverIndex));
        written = !cover.isNull() && cover.save(file, "PNG");
    }
    if (!written) {
        // A save that stopped halfway may have left part of a file.
        QFile::remove(file);
        failed = true;
        return QString();
    }
    return file;
}

void EditCover::OnBnClickedOk() {
    ORVI_LOG(1, kEditCoverLog, "OnBnClickedOk()");
    // Closes the dialog before the slow part; the object and its crop windows stay usable below.
    // The caller therefore gets the accepted result even if storing fails, and Fail is what tells
    // the user.
    accept();
    EditCoverWaitCursor wait;
    bool failed = false;
    const QString file = WriteChosenCover(failed);
    if (failed) {
        Fail();
        return;
    }
    if (file.isEmpty()) return;
    bool stored = false;
    {
        // The block ends the scope before a message box or refresh runs, so the watcher ignores
        // the note only while it is written and the work file removed.
        EditCoverIgnoreScope ignore(m_strNotePath);
        stored = RowRefresh::setCoverImage(m_strNotePath, m_strPassword, file);
        QFile::remove(file);
    }
    if (!stored) {
        Fail();
        return;
    }
    RefreshLibrary();
}

void EditCover::Fail() {
    ORVI_LOG(0, kEditCoverLog, "OnBnClickedOk() : the cover could not be changed");
    const QString message = QCoreApplication::translate("Kavel", kCoverFailed);
    // A handler that is set takes the message in place of the box.
    if (m_notice) {
        m_notice(message);
        return;
    }
    // Parented to the dialog's own parent, because the dialog itself has been closed by accept().
    COneButtonDialog box(parentWidget());
    box.SetTitle(EditCoverString(3360));
    box.SetMessage(message);
    box.DoModal();
}

void EditCover::RefreshLibrary() {
    // The send's result is the current view type. Search results are redrawn through the
    // registered object, and without one they stay as they are.
    if (SendMessageToMainFrame(UM_GET_LIBRARY_VIEW_TYPE, 0, 0) == kSearchResultsView) {
        if (GetMainFrameWindow() == nullptr) {
            ORVI_LOG(0, kEditCoverLog, "SelectedPageThum() : pFrame is NULL!!");
            return;
        }
        if (IEditCoverSearchRefresh* refresh = EditCoverSearchRefreshSlot())
            refresh->RedrawSelectedThumbnail(GetKvxFileListView(kSearchResultsView));
        return;
    }
    // Any other view ends here: the note list is told to update if it exists, even when it is not
    // the view in front.
    if (QWidget* list = GetKvxFileListView(kNoteListView))
        SendKavelMessage(list, LibraryMsg::kKvxFileViewEvent, 1, 0);
}
