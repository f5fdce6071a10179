/*
 * Lets the user choose a page's background picture and pattern from thumbnails, and has the editor
 * preview each choice. The runner collects the folders, downloads, orientation and page size,
 * hands the dialog the current names and the template, and only then calls Run, which fills the
 * dialog before its modal loop. BuildList makes two parallel lists, thumbnails and pictures, whose
 * index is also the row in the view. Chosen paths reach the editor as messages; the runner returns
 * just the acceptance and the apply-to-all flag. Once m_ended is set, the click, tab and button
 * handlers do nothing.
 */
#include "Note/PageOptionBackground.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTabBar>
#include <algorithm>
#include <utility>

#include "AppPaths/AppPaths.h"
#include "Common/FileDialogFolder.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditView.h"
#include "Note/PageOptionBackgroundAddImage.h"
#include "NoteDocHelper/NoteDocHelper.h"
#include "NoteHelper/NoteHelper.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLog = "[APP] ";
enum : int {
    UM_BACKGROUND_PREVIEW = 1213,
    UM_PATTERN_PATH = 1256,
    UM_PICTURE_PATH = 1257,
};
// The longest side in pixels that ReadPicture accepts, checked before and after decoding.
constexpr int kMaxSide = 16384;
// Pictures from outside are decoded within this many megabytes.
constexpr int kAllocationLimitMb = 1100;

// The template backgrounds: the name searched in the template name and the picture's file.
struct TemplateBackground {
    bool landscape;
    const char* name;
    const char* file;
};
// The first row that matches wins, so the order counts: "meetingnote.kvx" contains "note.kvx" and
// has to stand before it, or meeting notes would get the plain note's picture.
constexpr TemplateBackground kTemplateBackgrounds[] = {
    {true, "landscape_meetingnote.kvx", "landscape_meeting_bg.png"},
    {true, "landscape_2columnnote.kvx", "landscape_2_column_bg.png"},
    {true, "landscape_note.kvx", "landscape_note_bg.png"},
    {true, "landscape_schedule.kvx", "landscape_schedule.png"},
    {false, "anniversary.kvx", "anniversary_bg.png"},
    {false, "meetingnote.kvx", "meeting_bg.png"},
    {false, "checklist.kvx", "checklist_bg.png"},
    {false, "diary.kvx", "diary_bg.png"},
    {false, "recipe.kvx", "recipe_bg.png"},
    {false, "travel.kvx", "travel_bg.png"},
    {false, "baby.kvx", "baby_bg.png"},
    {false, "movie.kvx", "movie_bg.png"},
    {false, "wine.kvx", "wine_bg.png"},
    {false, "magazine.kvx", "magazine_bg.png"},
    {false, "note.kvx", "note_bg.png"},
    {false, "schedule.kvx", "schedule_bg.png"},
};

// True for a regular file or a link to one; an empty path, a folder or a dangling link gives
// false.
bool Exists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QImage Thumbnail(const QString& path) {
    QImage icon(CPageOptionBackground::kThumbnailSide, CPageOptionBackground::kThumbnailSide,
                QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QImage picture = PageOptionBackgroundFiles::ReadPicture(path);
    // An unreadable picture still gives an icon, a transparent one, so the row stays and the rows
    // keep matching the list.
    if (picture.isNull()) return icon;
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to this square whatever its proportions.
    p.drawImage(QRect(2, 2, 128, 128), picture);
    return icon;
}

QImage PatternThumbnail(const QString& path) {
    const int side = CPageOptionBackground::kThumbnailSide;
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QImage picture = PageOptionBackgroundFiles::ReadPicture(path);
    QPainter p(&icon);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture.isNull()) p.drawImage(QRect(0, 0, side, side), picture);
    // The pen is centred on the image's edge, so about half of its 4 pixels fall outside and are
    // cut off. The frame is drawn even when the pattern can't be read.
    p.setPen(QPen(QColor::fromRgba(0xFF010101u), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(0, 0, side, side));
    return icon;
}

}  // namespace

namespace PageOptionBackgroundFiles {

// Gives full paths sorted by name, hidden files included, at most kMaxFolderFiles of them. An
// empty or absent folder gives an empty list. BuildList pairs some folders by position and so
// depends on this order.
QStringList ListPlainFiles(const QString& folder) {
    QStringList out;
    if (folder.isEmpty()) return out;
    const QDir dir(folder);
    if (!dir.exists()) return out;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // A dangling link is no file; a link to a file is taken as the file.
        if (!entry.isFile()) continue;
        out.push_back(dir.filePath(entry.fileName()));
        if (out.size() >= kMaxFolderFiles) break;
    }
    return out;
}

QImage ReadPicture(const QString& path) {
    if (path.isEmpty()) return {};
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0) return {};
    QImageReader reader(path);
    // In Qt this limit is static: it stays in force for the image readers used later in the
    // process too.
    reader.setAllocationLimit(kAllocationLimitMb);
    // The size comes from the file's header, so an oversized picture is refused before memory is
    // spent on decoding it. A format that doesn't tell its size gives an invalid one and passes on
    // to the check after decoding.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
                           size.height() > kMaxSide))
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull()) return {};
    if (image.width() <= 0 || image.height() <= 0 || image.width() > kMaxSide ||
        image.height() > kMaxSide)
        return {};
    return image;
}

// Looks for each row's name anywhere in the template name, as written and with a capital first
// letter; other spellings don't match. For a portrait page, a name ending in "Meetingnote.kvx"
// gives "meeting_bg.png". No match gives an empty string.
QString TemplateBackgroundName(const QString& templateName, bool landscape) {
    for (const TemplateBackground& row : kTemplateBackgrounds) {
        if (row.landscape != landscape) continue;
        const QString lower = QString::fromLatin1(row.name);
        QString capital = lower;
        capital[0] = capital[0].toUpper();
        // Here the second spelling has two capitals, which raising the first letter alone would
        // not produce.
        if (lower == QLatin1String("checklist.kvx")) capital = QStringLiteral("CheckList.kvx");
        if (templateName.contains(lower) || templateName.contains(capital))
            return QString::fromLatin1(row.file);
    }
    return {};
}

QString FileNameOf(const QString& path) {
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole string.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

PageBackgroundList BuildList(const PageBackgroundPlaces& places, bool landscape,
                             const QString& templateThumbnail, const QString& templatePicture) {
    // The order is built-in, extra, own, then downloaded pictures. The insert handler counts back
    // from the end past the downloads, so these have to stay last.
    PageBackgroundList list;
    const QString background = places.templateFolder + QStringLiteral("/background/");
    const QStringList builtIn = ListPlainFiles(background + QStringLiteral("thumbnail"));
    const QStringList eight =
        landscape ? QStringList()
                  : ListPlainFiles(background + QStringLiteral("thumbnail/thumbnail_08"));
    const QStringList extraThumbnails =
        ListPlainFiles(background + (landscape ? QStringLiteral("thumbnail_landscape")
                                               : QStringLiteral("thumbnail_portrait")));
    const QStringList extraPictures =
        ListPlainFiles(background + (landscape ? QStringLiteral("background_landscape")
                                               : QStringLiteral("background_portrait")));
    const QStringList own = ListPlainFiles(places.OwnFolder(landscape));
    // Adds to both lists or to neither, which keeps a thumbnail and its picture at the same index.
    const auto add = [&list](const QString& thumbnail, const QString& picture) {
        // A file gone since it was listed is left out.
        if (!Exists(thumbnail) || !Exists(picture)) return;
        list.thumbnails.push_back(thumbnail);
        list.pictures.push_back(picture);
    };
    for (const QString& thumbnail : builtIn) {
        const QString name = FileNameOf(thumbnail);
        // The template's background takes the place of this entry when both its files exist.
        // Otherwise the name falls through to the last branch, where the thumbnail is its own
        // picture.
        if (name == QLatin1String("thumbnail_00.png") && !templatePicture.isEmpty() &&
            Exists(templateThumbnail) && Exists(templatePicture)) {
            add(templateThumbnail, templatePicture);
        } else if (name == QLatin1String("thumbnail_08.png")) {
            // This entry exists for portrait pages only. Its picture is searched for in the
            // thumbnail_08 folder, and without a match the entry is left out.
            if (landscape) continue;
            for (const QString& picture : eight) {
                if (picture.contains(QLatin1String("background_8.png"))) {
                    add(thumbnail, picture);
                    break;
                }
            }
        } else if (name.size() == 16 && name.startsWith(QLatin1String("thumbnail_0")) &&
                   name.endsWith(QLatin1String(".png")) && name[11] >= QLatin1Char('1') &&
                   name[11] <= QLatin1Char('9')) {
            // The twelfth character is the number's second digit: "thumbnail_03.png" pairs with
            // "background/03_pattern.png" below the background folder.
            add(thumbnail, background + QStringLiteral("background/0") + name[11] +
                               QStringLiteral("_pattern.png"));
        } else {
            add(thumbnail, thumbnail);
        }
    }
    // Extra pictures pair with their thumbnails by position, as far as both lists go.
    for (qsizetype i = 0, n = std::min(extraThumbnails.size(), extraPictures.size()); i < n; ++i)
        add(extraThumbnails[i], extraPictures[i]);
    for (const QString& picture : own) add(picture, picture);
    // Downloads are taken from last to first, so the one at the end of the list shows first.
    for (auto it = places.downloads.rbegin(); it != places.downloads.rend(); ++it) {
        // The files are checked here as well as in add, so that downloaded counts only entries
        // that go into the list.
        if (it->landscape != landscape || !Exists(it->thumbnail) || !Exists(it->picture)) continue;
        add(it->thumbnail, it->picture);
        ++list.downloaded;
    }
    return list;
}

}  // namespace PageOptionBackgroundFiles

using namespace PageOptionBackgroundFiles;

// The built-in pictures come from the program's folder, the user's own from the writable data
// location. The downloads stay empty here; the runner fills them in.
PageBackgroundPlaces PageBackgroundPlaces::Installed() {
    PageBackgroundPlaces places;
    places.templateFolder =
        QString::fromStdString(getProgramFolder()) + QStringLiteral("/Template");
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Kavel/Template/background/");
    places.ownFolderPortrait = data + QStringLiteral("background_portrait/BackgroundImage");
    places.ownFolderLandscape = data + QStringLiteral("background_landscape/BackgroundImage");
    return places;
}

CPageOptionBackground::CPageOptionBackground(QObject* editor, PageBackgroundPlaces places,
                                             int orientation, QSize canvas, QWidget* parent)
    : CKavelDialog(kDialogTemplate, parent),
      m_editor(editor),
      m_places(std::move(places)),
      m_orientation(orientation),
      m_canvas(canvas),
      m_font(KavelDialogFont(QFont::Normal)),
      m_tabs(new QTabBar(this)),
      m_view(new QListWidget(this)),
      m_applyAll(new QCheckBox(this)),
      m_insert(new QPushButton(QStringLiteral("+"), this)),
      m_ok(new QPushButton(this)),
      m_cancel(new QPushButton(this)) {
    // The default way to add an own picture: run the dialog for it and report whether it ended
    // with IDOK. The picture is passed by address and has to outlive that run.
    m_addOwnPicture = [](QWidget* owner, const QImage& picture, const QString& folder,
                         QSize canvas) {
        CPageOptionBackgroundAddImage dialog(&picture, folder, canvas, owner);
        return dialog.Run() == IDOK;
    };
    m_tabs->setObjectName(QStringLiteral("BackgroundTabs"));
    m_view->setObjectName(QStringLiteral("BackgroundList"));
    m_applyAll->setObjectName(QStringLiteral("ApplyToAll"));
    m_insert->setObjectName(QStringLiteral("Insert"));
    m_ok->setObjectName(QStringLiteral("OK"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    // The tabs are added before currentChanged is connected: adding the first one makes it current
    // and emits the signal, which would run the tab handler on a dialog not yet filled.
    m_tabs->addTab(KavelString(2003));
    m_tabs->addTab(KavelString(2004));
    m_view->setViewMode(QListView::IconMode);
    m_view->setMovement(QListView::Static);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setWrapping(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    m_view->setGridSize(QSize(kIconSpacing, kIconSpacing));
    // Both are watched because keys arrive at the list itself and mouse events at its viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int tab) { OnTcnSelchangePageOptionBackgroundTab(tab); });
    connect(m_view, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnItemClicked(m_view->row(item)); });
    connect(m_view, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { OnBnClickedOk(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_insert, &QPushButton::clicked, this,
            [this] { OnBnClickedPageOptionBackgroundInsert(); });
}

CPageOptionBackground::~CPageOptionBackground() = default;

// The receiver gets the address of the string, which holds only during the call since callers also
// pass temporaries. It has to copy the text to keep it.
void CPageOptionBackground::Send(int message, const QString& path) {
    SendKavelMessage(m_editor, message, reinterpret_cast<intptr_t>(&path), 0);
}

// Has to be called before Run, as the list is built during initialisation. The paths are only put
// together here; BuildList checks that the files exist.
void CPageOptionBackground::SetTemplateBackground(const QString& templateName) {
    m_bTemplateBackground = true;
    if (m_orientation < 0) return;
    const QString file = TemplateBackgroundName(templateName, Landscape());
    // A template without a background of its own clears the flag, so that the ordinary first entry
    // stays.
    if (file.isEmpty()) {
        m_bTemplateBackground = false;
        return;
    }
    const QString folder = m_places.templateFolder + QStringLiteral("/background/");
    m_strTemplateThumbnail = folder + QStringLiteral("template_thumbnail/") + file;
    m_strTemplatePicture = folder + QStringLiteral("template_background/") + file;
}

// Initialises before exec, so a dialog that fails or ends while being filled returns IDCANCEL
// without entering the modal loop. The flag keeps showEvent from doing it a second time.
int CPageOptionBackground::Run() {
    if (!m_initialised) {
        m_initialised = true;
        if (!OnInitDialog() || m_ended) return IDCANCEL;
    }
    return exec();
}

void CPageOptionBackground::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    // Covers a dialog that is shown without Run.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

// Returns false only when a thumbnail's file was missing, in which case FileMissing has already
// ended the dialog.
bool CPageOptionBackground::OnInitDialog() {
    ORVI_LOG(1, kLog, "CPageOptionBackground::OnInitDialog()");
    setWindowTitle(KavelString(3409));
    setFixedSize(kClientWidth, kClientHeight);
    if (parentWidget() != nullptr) MoveCentredOver(this, parentWidget());
    const int w = width();
    const int h = height();
    m_tabs->setGeometry(10, 10, 595, 30);
    m_view->setGeometry(15, 40, 580, 330);
    m_applyAll->setGeometry(10, 383, w, 20);
    m_insert->setGeometry(w - 37, 5, 26, 23);
    m_ok->setGeometry(w - 193, h - 31, 86, 26);
    m_cancel->setGeometry(w - 99, h - 31, 86, 26);
    m_applyAll->setText(KavelString(3408));
    m_ok->setText(KavelString(59441));
    m_cancel->setText(KavelString(59442));
    for (QWidget* control : {static_cast<QWidget*>(m_tabs), static_cast<QWidget*>(m_applyAll),
                             static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        control->setFont(m_font);
    if (!getReadBackground()) return false;
    {
        // Signals are blocked so that a change of tab doesn't run the handler, which would draw
        // the list again before the current picture has been looked up.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(kImageTab);
    }
    // Both look-ups search the lists that getReadBackground has just filled, so they can't come
    // earlier.
    CheckBgFileName();
    CheckPatternFileName();
    // Without a current picture OK stays off until one is chosen.
    if (m_nSelectedPicture < 0) {
        m_ok->setEnabled(false);
        return true;
    }
    SelectItem(m_nSelectedPicture);
    m_view->setFocus();
    // The editor is told the starting paths, without a preview message as nothing has been changed
    // yet.
    Send(UM_PICTURE_PATH, m_strCurrentPicturePath);
    if (m_nSelectedPattern >= 0) Send(UM_PATTERN_PATH, m_strCurrentPatternPath);
    return true;
}

// Reads the folders again and redraws the picture tab; it also runs after an own picture was
// added. With a negative orientation, when no note is open, the picture list stays empty.
bool CPageOptionBackground::getReadBackground() {
    m_list = {};
    if (m_orientation >= 0) {
        m_list = BuildList(m_places, Landscape(),
                           m_bTemplateBackground ? m_strTemplateThumbnail : QString(),
                           m_bTemplateBackground ? m_strTemplatePicture : QString());
        m_patterns = ListPlainFiles(m_places.templateFolder + QStringLiteral("/pattern"));
    }
    return DrawBackgroundImage();
}

bool CPageOptionBackground::DrawBackgroundImage() {
    m_view->clear();
    for (const QString& thumbnail : std::as_const(m_list.thumbnails)) {
        if (!Exists(thumbnail)) {
            // The message ends the dialog, so after false a caller has to return without touching
            // the list or the selection.
            FileMissing();
            return false;
        }
        // Constructed with the view as parent, the item appends itself and belongs to the view.
        // One item per path in order makes the row equal to the list index.
        auto* item = new QListWidgetItem(m_view);
        item->setIcon(QIcon(QPixmap::fromImage(Thumbnail(thumbnail))));
    }
    return true;
}

bool CPageOptionBackground::DrawBackgroundPattern() {
    m_view->clear();
    for (const QString& pattern : std::as_const(m_patterns)) {
        if (!Exists(pattern)) {
            FileMissing();
            return false;
        }
        auto* item = new QListWidgetItem(m_view);
        item->setIcon(QIcon(QPixmap::fromImage(PatternThumbnail(pattern))));
    }
    return true;
}

// Finds the page's picture by file name alone, so of two files with the same name in different
// folders the earlier entry is taken. -1 and an empty path mean that none was found.
void CPageOptionBackground::CheckBgFileName() {
    m_nSelectedPicture = -1;
    m_strCurrentPicturePath.clear();
    if (m_strCurrentPictureName.isEmpty()) return;
    for (qsizetype i = 0; i < m_list.pictures.size(); ++i) {
        if (FileNameOf(m_list.pictures[i]) == m_strCurrentPictureName) {
            m_nSelectedPicture = static_cast<int>(i);
            m_strCurrentPicturePath = m_list.pictures[i];
            return;
        }
    }
}

void CPageOptionBackground::CheckPatternFileName() {
    m_nSelectedPattern = -1;
    m_strCurrentPatternPath.clear();
    if (m_strCurrentPatternName.isEmpty()) return;
    for (qsizetype i = 0; i < m_patterns.size(); ++i) {
        if (FileNameOf(m_patterns[i]) == m_strCurrentPatternName) {
            m_nSelectedPattern = static_cast<int>(i);
            m_strCurrentPatternPath = m_patterns[i];
            return;
        }
    }
}

// Makes a row current without previewing it: setCurrentRow emits no itemClicked. A row out of
// range, such as the -1 for no selection, changes nothing.
void CPageOptionBackground::SelectItem(int row) {
    if (row < 0 || row >= m_view->count()) return;
    m_view->setCurrentRow(row);
    m_view->scrollToItem(m_view->item(row));
}

void CPageOptionBackground::OnTcnSelchangePageOptionBackgroundTab(int tab) {
    ORVI_LOG(1, kLog, "OnTcnSelchangePageOptionBackgroundTab(): %d", tab);
    if (m_ended) return;
    // A pattern can be chosen only once there is a picture. The tab is put back silently before
    // the message; the list needs no redraw because it still shows the pictures.
    if (tab == kPatternTab && m_nSelectedPicture < 0) {
        {
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(kImageTab);
        }
        COneButtonDialog box(this);
        box.SetTitle(KavelString(57344));
        box.SetMessage(KavelString(123));
        box.m_strButtonText = KavelString(59441);
        box.DoModal();
        return;
    }
    if (tab == kImageTab) {
        if (!DrawBackgroundImage()) return;
        // Redrawing cleared the view and its selection with it, so the remembered row is selected
        // again.
        SelectItem(m_nSelectedPicture);
        m_insert->show();
        m_ok->setEnabled(m_nSelectedPicture != -1);
    } else {
        if (!DrawBackgroundPattern()) return;
        // The first pattern is offered when none was chosen. It isn't sent to the editor here, but
        // OnBnClickedOk sends it if the user accepts.
        if (m_nSelectedPattern < 0 && !m_patterns.isEmpty()) m_nSelectedPattern = 0;
        SelectItem(m_nSelectedPattern);
        m_insert->hide();
        m_ok->setEnabled(m_nSelectedPattern != -1);
    }
}

bool CPageOptionBackground::PreviewBackground(int index) {
    if (index < 0 || index >= m_list.pictures.size()) return false;
    const QString& picture = m_list.pictures[index];
    // The file may have gone since the list was read; in that case the dialog ends.
    if (!Exists(picture)) {
        FileMissing();
        return false;
    }
    m_nSelectedPicture = index;
    m_ok->setEnabled(true);
    m_strChosenPicture = picture;
    // The path goes first and the preview request second, so that the editor knows the new picture
    // by the time it is asked to show it.
    Send(UM_PICTURE_PATH, m_strChosenPicture);
    Send(UM_BACKGROUND_PREVIEW, QString());
    return true;
}

bool CPageOptionBackground::PreviewPattern(int index) {
    if (index < 0 || index >= m_patterns.size()) return false;
    const QString& pattern = m_patterns[index];
    if (!Exists(pattern)) {
        FileMissing();
        return false;
    }
    m_nSelectedPattern = index;
    m_ok->setEnabled(true);
    m_strChosenPattern = pattern;
    Send(UM_PATTERN_PATH, m_strChosenPattern);
    Send(UM_BACKGROUND_PREVIEW, QString());
    return true;
}

// The index belongs to the tab in front. A negative row, which the event filter sends for a click
// beside the items, turns OK off.
void CPageOptionBackground::OnItemClicked(int row) {
    if (m_ended) return;
    if (row < 0) {
        m_ok->setEnabled(false);
        return;
    }
    if (m_tabs->currentIndex() == kImageTab)
        PreviewBackground(row);
    else
        PreviewPattern(row);
}

void CPageOptionBackground::OnBnClickedOk() {
    if (m_ended) return;
    // The row has to be read before Finish, which clears the view.
    const int row = m_view->currentRow();
    // With nothing selected the dialog still ends with IDOK, but no path is sent and the
    // apply-to-all box is not read.
    if (row >= 0 && m_view->currentItem() != nullptr && m_view->currentItem()->isSelected()) {
        if (m_tabs->currentIndex() == kImageTab) {
            if (row < m_list.pictures.size()) {
                m_strChosenPicture = m_list.pictures[row];
                Send(UM_PICTURE_PATH, m_strChosenPicture);
            }
        } else if (m_nSelectedPattern >= 0 && m_nSelectedPattern < m_patterns.size()) {
            m_strChosenPattern = m_patterns[m_nSelectedPattern];
            Send(UM_PATTERN_PATH, m_strChosenPattern);
        }
        m_bApplyToAll = m_applyAll->isChecked();
    }
    Finish(IDOK);
}

// Qt also sends Escape and the closing of the window here, so each way of cancelling goes through
// Finish.
void CPageOptionBackground::reject() {
    if (m_ended) return;
    Finish(IDCANCEL);
}

void CPageOptionBackground::Finish(int result) {
    // Set before the view is cleared and the dialog closed, so that handlers run by those steps
    // return at once.
    m_ended = true;
    m_view->clear();
    done(result);
}

void CPageOptionBackground::FileMissing() {
    COneButtonDialog box(this);
    box.SetTitle(KavelString(57344));
    box.SetMessage(KavelString(145));
    box.m_strButtonText = KavelString(59441);
    box.DoModal();
    // The dialog can't go on with a list that no longer matches the disk, so it ends as cancelled
    // once the message is closed.
    Finish(IDCANCEL);
}

void CPageOptionBackground::OnBnClickedPageOptionBackgroundInsert() {
    if (m_ended || m_chooser == nullptr) return;
    const QString filter = KavelString(2021) + QStringLiteral(" (*.jpg *.png *.bmp)");
    const QString folder =
        FileDialogStartFolder(QStringLiteral("Pictures"),
                              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // A picture that can't be read brings a message and then the file dialog again, in the same
    // folder. An empty path, meaning the user cancelled, ends the loop.
    for (;;) {
        const QString path = m_chooser->ChoosePicture(this, filter, folder);
        if (path.isEmpty()) return;
        QImage picture = ReadPicture(path);
        if (picture.isNull()) {
            COneButtonDialog box(this);
            box.SetTitle(KavelString(57344));
            box.SetMessage(QStringLiteral("File cannot found '") + path + QStringLiteral("'"));
            box.m_strButtonText = KavelString(59441);
            box.DoModal();
            continue;
        }
        const bool saved =
            m_addOwnPicture &&
            m_addOwnPicture(this, picture, m_places.OwnFolder(Landscape()), m_canvas);
        // Frees the decoded picture, which can be large, before the thumbnails are all read again.
        picture = QImage();
        if (!saved || m_orientation < 0) return;
        {
            // Blocked because getReadBackground below redraws the list itself; the tab handler
            // would do it a second time.
            const QSignalBlocker quiet(m_tabs);
            m_tabs->setCurrentIndex(kImageTab);
        }
        m_insert->show();
        if (!getReadBackground()) return;
        // The last row before the downloads: of 20 pictures with 3 downloads it is 20 - 3 - 1 =
        // 16, the end of the user's own pictures.
        const int row = static_cast<int>(m_list.pictures.size()) - m_list.downloaded - 1;
        if (row < 0) return;
        m_nSelectedPicture = row;
        SelectItem(row);
        m_view->setFocus();
        PreviewBackground(row);
        return;
    }
}

// Returns true when the key is used up. Arrow keys are used up even when they can't move, so that
// the list's own handling doesn't move the selection without a preview.
bool CPageOptionBackground::HandleKey(int key) {
    const int count = m_view->count();
    const int at = m_view->currentRow();
    int next = -1;
    switch (key) {
        case Qt::Key_Left:
            if (at > 0) next = at - 1;
            break;
        case Qt::Key_Right:
            if (at >= 0 && at + 1 < count) next = at + 1;
            break;
        case Qt::Key_Up:
            // In the top row there is nothing above, so next stays -1 and the selection doesn't
            // move.
            if (at >= kPerRow) next = at - kPerRow;
            break;
        case Qt::Key_Down:
            // Going down past the end stops at the last item. With 10 items and row 9 current,
            // next is 9 again and nothing is previewed.
            if (at >= 0 && count > 0) next = std::min(at + kPerRow, count - 1);
            break;
        case Qt::Key_Tab:
            // On the picture tab the first picture is chosen if there is none yet. The key is then
            // passed on, so that it still moves the focus.
            if (m_tabs->currentIndex() == kImageTab && m_nSelectedPicture < 0 &&
                !m_list.pictures.isEmpty())
                PreviewBackground(0);
            if (!m_ended) SelectItem(m_nSelectedPicture);
            return false;
        default:
            return false;
    }
    // Previews the new row just as a mouse click on it would.
    if (next >= 0 && next != at) {
        SelectItem(next);
        OnItemClicked(next);
    }
    // The preview may have ended the dialog over a missing file, hence the check.
    if (!m_ended) m_view->setFocus();
    return true;
}

bool CPageOptionBackground::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    }
    // A click beside the thumbnails chooses nothing and disables OK.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_view->itemAt(mouse->position().toPoint()) == nullptr)
            OnItemClicked(-1);
    }
    return CKavelDialog::eventFilter(watched, event);
}

void CPageOptionBackground::paintEvent(QPaintEvent*) {
    // The background and the line above the buttons are drawn into an image first and copied to
    // the window in one step.
    QImage back(size(), QImage::Format_ARGB32_Premultiplied);
    if (back.isNull()) return;
    back.fill(palette().window().color());
    {
        QPainter p(&back);
        p.setPen(QPen(QColor::fromRgba(0xFFA0A0A0u), 1));
        p.drawLine(0, height() - 35, width(), height() - 35);
    }
    QPainter p(this);
    p.drawImage(0, 0, back);
}

QString CPictureFileDialogChooser::ChoosePicture(QWidget* parent, const QString& filter,
                                                 const QString& folder) {
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    RememberFileDialogFolder(QStringLiteral("Pictures"), chosen);
    return chosen;
}

PageBackgroundAnswer CPageBackgroundDialogRunner::Run(CNoteEditView& view, const QString& picture,
                                                      const QString& pattern,
                                                      const QString& templateUri) {
    PageBackgroundPlaces places = PageBackgroundPlaces::Installed();
    if (m_downloads) places.downloads = m_downloads();
    // -1 means no note is open: the dialog then lists no pictures. Otherwise 1 stands for
    // landscape and 0 for portrait.
    int orientation = -1;
    QSize canvas;
    if (view.IsNoteOpen()) {
        ControlCore::NoteHelper* note = view.GetNoteHelper();
        if (ControlCore::CNoteDocHelper* doc = note->getNoteDocHelper())
            orientation = doc->GetOrientation() != 0 ? 1 : 0;
        canvas = QSize(note->getWidth(), note->getHeight());
    }
    CPageOptionBackground dialog(&view, std::move(places), orientation, canvas, view.window());
    // The names, template and chooser are set before Run, because initialisation already looks up
    // the names and builds the list.
    dialog.m_strCurrentPictureName = picture;
    dialog.m_strCurrentPatternName = pattern;
    dialog.SetTemplateBackground(templateUri);
    dialog.SetFileChooser(&m_chooser);
    PageBackgroundAnswer answer;
    answer.accepted = dialog.Run() == IDOK;
    // The flag counts only for an accepted dialog, so a cancelled one never asks for all pages.
    answer.applyToAll = answer.accepted && dialog.m_bApplyToAll;
    return answer;
}
