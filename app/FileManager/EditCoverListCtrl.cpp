#include "FileManager/EditCoverListCtrl.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTransform>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/KavelMessage.h"
#include "FileManager/DrawCover.h"
#include "LibraryCoreQt.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kCoverListLog = "[APP] ";
constexpr int kCoverListShadow = 870;
constexpr int kCoverListLabelBox = 3916;
constexpr int kCoverListTitle = 59495;
constexpr const char* kCoverListTransparentName = "4_transparentCover.png";
const QColor kCoverListBackground(246, 246, 246);
const QColor kCoverListFrameColour(47, 138, 214);

// Cover types.
constexpr int kCoverListTypeTransparent = 4;
constexpr int kCoverListTypeDark = 7;
constexpr int kCoverListTypeFirst = 10;
constexpr int kCoverListTypeLast = 18;
constexpr int kCoverListDarkIndex = 10;

}  // namespace

QString EditCoverString(int id) {
    const QString text = KavelString(id);
    if (!text.isEmpty()) return text;
    switch (id) {
        case 2021:
            return QCoreApplication::translate("Kavel", "Image Files");
        case 2080:
            return QCoreApplication::translate("Kavel", "page");
        case 2100:
            return QCoreApplication::translate("Kavel", "Existing Files");
        case 2161:
            return QCoreApplication::translate("Kavel", "Note Pages");
        case 2284:
            return QCoreApplication::translate("Kavel", "All Covers");
        case 2360:
            return QCoreApplication::translate("Kavel", "File");
        case 2361:
            return QCoreApplication::translate("Kavel", "Browse...");
        case 3360:
            return QCoreApplication::translate("Kavel", "Edit cover");
        case 3361:
            return QCoreApplication::translate("Kavel", "Presets");
        case 59495:
            return QCoreApplication::translate("Kavel", "Title");
        default:
            return QString();
    }
}

// Paints an item's picture at its icon rectangle, the blue frame over the selected one and a
// quarter of the highlight over the hovered one; no label.
class CEditCoverListBase::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(CEditCoverListBase* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int item = index.row();
        const QPoint origin(option.rect.center().x() - kPictureWidth / 2, option.rect.top());
        painter->save();
        painter->drawImage(origin, m_list->itemImage(item));
        if (option.state.testFlag(QStyle::State_Selected)) {
            QPen pen(kCoverListFrameColour, kFrameWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRect(origin + QPoint(7, 5), origin + QPoint(93, 133)));
        } else if (item == m_list->hoveredItem()) {
            QColor tint = m_list->palette().color(QPalette::Highlight);
            tint.setAlphaF(0.25f);
            painter->fillRect(QRect(origin, QSize(kPictureWidth, kPictureHeight)), tint);
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(kPictureWidth, kPictureHeight);
    }

private:
    CEditCoverListBase* m_list;
};

CEditCoverListBase::CEditCoverListBase(int wParam, const QString& notePath,
                                       const QString& workFolder, QWidget* parent)
    : QListWidget(parent), m_notePath(notePath), m_workFolder(workFolder), m_wParam(wParam) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(kPictureWidth, kPictureHeight));
    setGridSize(QSize(kSpacingX, kSpacingY));
    setUniformItemSizes(true);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new Delegate(this));
    QPalette p = palette();
    p.setColor(QPalette::Base, kCoverListBackground);
    setPalette(p);
    setGeometry(207, 0, 440, 340);
    viewport()->setAttribute(Qt::WA_Hover, false);
}

int CEditCoverListBase::CoverIndexOfType(int coverType) {
    if (coverType == kCoverListTypeTransparent) return 0;
    if (coverType == kCoverListTypeDark) return kCoverListDarkIndex;
    if (coverType >= kCoverListTypeFirst && coverType <= kCoverListTypeLast)
        return coverType - (kCoverListTypeFirst - 1);
    return -1;
}

int CEditCoverListBase::CurrentCoverIndex(const QString& notePath) {
    QString coverPath;
    return CoverIndexOfType(FileInfo::getCoverImage(coverPath, notePath));
}

QImage CEditCoverListBase::FitBitmapCover(int coverIndex, const QString& notePath,
                                          const QString& workFolder) {
    ORVI_LOG(0, kCoverListLog, "FitBitmapCover()");
    QImage picture(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect coverRect(7, 5, 86, 133);
    const QImage shadow = DrawCover::programPicture(kCoverListShadow);
    if (!shadow.isNull()) p.drawImage(coverRect, shadow);
    if (coverIndex != 0) {
        const QImage cover = DrawCover::programPicture(DrawCover::coverResourceId(coverIndex));
        if (!cover.isNull()) p.drawImage(coverRect, cover);
    } else {
        // The transparent cover shows the note's first page; it is made in the work folder and
        // removed once drawn.
        QImage page;
        if (!workFolder.isEmpty()) {
            const QString file =
                QDir(workFolder).filePath(QLatin1String(kCoverListTransparentName));
            if (MakeNoteCoverImage(file, notePath)) page = DrawCover::readOutsidePicture(file);
            QFile::remove(file);
        }
        if (page.width() > page.height()) page = page.transformed(QTransform().rotate(270));
        if (!page.isNull()) p.drawImage(QRect(10, 8, 80, 120), page);
        const QImage box = DrawCover::programPicture(kCoverListLabelBox);
        const QRect label(16, 100, 72, 20);
        if (!box.isNull()) p.drawImage(label, box);
        p.setPen(QPen(QColor(0xFFBDD6F9), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(15, 100, 72, 20));
        QFont font;
        const QString family = UiLogFont.family();
        font.setFamily(family.isEmpty() ? QApplication::font().family() : family);
        font.setPixelSize(13);
        font.setWeight(QFont::Normal);
        p.setFont(font);
        p.setPen(QColor(0xFF111111));
        p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, EditCoverString(kCoverListTitle));
    }
    return picture;
}

void CEditCoverListBase::Fill(const std::vector<int>& coverIndices, int selectItem) {
    m_coverIndices = coverIndices;
    m_images.clear();
    m_images.reserve(coverIndices.size());
    for (int index : coverIndices) {
        m_images.push_back(FitBitmapCover(index, m_notePath, m_workFolder));
        addItem(new QListWidgetItem());
    }
    if (selectItem >= 0 && selectItem < count()) {
        setCurrentRow(selectItem);
        item(selectItem)->setSelected(true);
        m_nSelectedIndex = selectItem;
    } else {
        clearSelection();
        m_nSelectedIndex = -1;
    }
}

int CEditCoverListBase::ItemCoverIndex(int item) const {
    if (item < 0 || item >= static_cast<int>(m_coverIndices.size())) return -1;
    return m_coverIndices[static_cast<size_t>(item)];
}

const QImage& CEditCoverListBase::itemImage(int item) const {
    static const QImage kNone;
    if (item < 0 || item >= static_cast<int>(m_images.size())) return kNone;
    return m_images[static_cast<size_t>(item)];
}

void CEditCoverListBase::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QList<QListWidgetItem*> chosen = selectedItems();
    m_nSelectedIndex = chosen.isEmpty() ? -1 : row(chosen.front());
    if (parentWidget() != nullptr)
        SendKavelMessage(parentWidget(), UM_EDIT_COVER_LIST_CLICKED, m_wParam, 0);
}

void CEditCoverListBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QList<QListWidgetItem*> chosen = selectedItems();
        m_nSelectedIndex = chosen.isEmpty() ? -1 : row(chosen.front());
        // The dialog's default button takes the key.
        event->ignore();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CEditCoverListBase::setHovered(int item) {
    m_hovered = item;
    if (m_hovered != m_lastHovered) {
        viewport()->update();
        m_lastHovered = m_hovered;
    }
}

void CEditCoverListBase::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setHovered(index.isValid() ? index.row() : -1);
    QListWidget::mouseMoveEvent(event);
}

void CEditCoverListBase::leaveEvent(QEvent* event) {
    setHovered(-1);
    QListWidget::leaveEvent(event);
}

CEditCoverListCtrl::CEditCoverListCtrl(const QString& notePath, const QString& workFolder,
                                       QWidget* parent)
    : CEditCoverListBase(0, notePath, workFolder, parent) {
    ORVI_LOG(1, kCoverListLog, "CEditCoverListCtrl()");
    std::vector<int> indices;
    for (int i = 0; i < 10; ++i) indices.push_back(i);
    const int current = CurrentCoverIndex(notePath);
    Fill(indices, current >= 0 && current < 10 ? current : -1);
}
