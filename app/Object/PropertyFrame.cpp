#include "Object/PropertyFrame.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QRadioButton>

#include "Common/CommonUtil.h"
#include "Common/KavelDialog.h"
#include "Common/RegisteredWindow.h"
#include "Object/AssetPaths.h"
#include "Object/ObjectColorPaletteButton.h"
#include "Object/ObjectColorPaletteDlg.h"
#include "Object/PropertyMain.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kFrameLogPrefix = "[APP] ";
constexpr int kFrameNoText = 59473;      // "No frame"
constexpr int kFramePresetText = 59474;  // "Preset frame"
constexpr int kFrameCreateText = 59475;  // "Create frame"
const QRect kFramePaletteArea(3, 123, 395, 208);
const QRect kFrameListArea(3, 123, 399, 208);
const QSize kFramePreviewSize(100, 122);
const QSize kFrameIconSpacing(125, 135);
// Every preset is a nine-patch picture: its stretchable part and its content inset.
constexpr int kStretchLeft = 99, kStretchTop = 119, kStretchRight = 100, kStretchBottom = 120;
constexpr float kInsetLeft = 22, kInsetTop = 22, kInsetRight = 22, kInsetBottom = 36;

}  // namespace

CObjectPropertyFrame::CObjectPropertyFrame(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent),
      m_palette(new CObjectColorPaletteDlg(this)),
      m_list(new QListWidget(this)),
      m_noFrame(new QRadioButton(this)),
      m_presetFrame(new QRadioButton(this)),
      m_createFrame(new QRadioButton(this)) {
    m_noFrame->setObjectName(QStringLiteral("NoFrame"));
    m_presetFrame->setObjectName(QStringLiteral("PresetFrame"));
    m_createFrame->setObjectName(QStringLiteral("CreateFrame"));
    m_list->setObjectName(QStringLiteral("PresetList"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_noFrame, kNoFrameId);
    group->addButton(m_presetFrame, kPresetFrameId);
    group->addButton(m_createFrame, kCreateFrameId);
    connect(m_noFrame, &QRadioButton::clicked, this, [this] {
        if (m_initialised) onNoFrame();
    });
    connect(m_presetFrame, &QRadioButton::clicked, this, [this] {
        if (m_initialised) onPresetFrame();
    });
    connect(m_createFrame, &QRadioButton::clicked, this, [this] {
        if (m_initialised) onCreateFrame(true);
    });
    m_palette->hide();
    m_list->hide();
}

CObjectPropertyFrame::~CObjectPropertyFrame() = default;

QRadioButton* CObjectPropertyFrame::Button(int id) const {
    switch (id) {
        case kNoFrameId:
            return m_noFrame;
        case kPresetFrameId:
            return m_presetFrame;
        case kCreateFrameId:
            return m_createFrame;
        default:
            return nullptr;
    }
}

void CObjectPropertyFrame::OnInitialUpdate() {
    const QFont font = ButtonFont();
    const int texts[3] = {kFrameNoText, kFramePresetText, kFrameCreateText};
    QRadioButton* buttons[3] = {m_noFrame, m_presetFrame, m_createFrame};
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setText(KavelString(texts[i]));
        buttons[i]->setFont(font);
        buttons[i]->setGeometry(19, 27 + 28 * i, 364, 19);
    }

    m_list->setViewMode(QListView::IconMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setIconSize(kFramePreviewSize);
    m_list->setGridSize(kFrameIconSpacing);
    m_list->setGeometry(kFrameListArea);
    // Each preset keeps its own preview; one that does not load leaves its item without one.
    for (int i = 0; i < kPresetCount; ++i) {
        QImage preview;
        auto* item = new QListWidgetItem(QString(), m_list);
        item->setData(Qt::UserRole, i);
        if (LoadPngResourceToCBitmap(kFirstPreviewPicture + static_cast<unsigned>(i), &preview) &&
            !preview.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(preview.scaled(kFramePreviewSize))));
    }
    const QImage tile = LoadPngResourceImage(kListBackgroundPicture);
    if (!tile.isNull()) {
        QImage opaque(tile.size(), QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QPainter(&opaque).drawImage(0, 0, tile);
        QPalette background = m_list->palette();
        background.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(opaque)));
        m_list->setPalette(background);
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { onPresetChanged(); });

    m_palette->m_bFrameBackground = false;
    m_palette->m_bPageButtons = true;
    m_palette->m_bThicknessRow = true;
    m_palette->m_nSliderMin = 0;
    m_palette->m_nSliderMax = 100;
    auto& layout = m_palette->m_layout;
    layout.colourLabel = {39, 4, 80, 20};
    layout.gridX = 138;
    layout.gridY = 4;
    layout.swatchWidth = 30;
    layout.swatchHeight = 30;
    layout.spectrum = {138, 73, 222, 54};
    layout.thicknessLabel = {39, 146, 80, 30};
    layout.slider = {138, 154, 185, 20};
    layout.valueLabel = {329, 146, 30, 30};
    layout.previousPage = {121, 11, 15, 47};
    layout.nextPage = {364, 11, 15, 47};

    const int type = Owner() ? Owner()->getBorderType() : 0;
    m_colour = Owner() ? ArgbToColorRef(static_cast<QRgb>(Owner()->getBorderColor())) : 0u;
    m_width = Owner() ? Owner()->getBorderWidth() : -1;
    m_palette->SetLineThickness(m_width == -1 ? 0 : m_width);
    m_palette->Create(this);
    m_palette->setGeometry(kFramePaletteArea);

    // The selection's state is shown, nothing is applied.
    if (type == 1) {
        m_createFrame->setChecked(true);
        m_createFrame->setFocus();
        onCreateFrame(false);
    } else if (type == 4) {
        m_presetFrame->setChecked(true);
        m_presetFrame->setFocus();
        onPresetFrame();
    } else {
        m_checked = kNoFrameId;
        m_noFrame->setChecked(true);
        m_noFrame->setFocus();
        m_list->hide();
        m_palette->hide();
    }
}

void CObjectPropertyFrame::onNoFrame() {
    m_checked = kNoFrameId;
    m_list->hide();
    m_palette->hide();
    if (Owner()) Owner()->setBorderNone();
}

void CObjectPropertyFrame::onPresetFrame() {
    m_checked = kPresetFrameId;
    {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    m_list->show();
    m_palette->hide();
}

void CObjectPropertyFrame::onCreateFrame(bool apply) {
    m_checked = kCreateFrameId;
    m_list->hide();
    if (apply && Owner()) {
        Owner()->setBorderColor(static_cast<int>(ColorRefToArgb(m_colour)));
        if (m_width != -1) Owner()->setBorderWidth(m_width);
    }
    m_palette->show();
}

void CObjectPropertyFrame::onPresetChanged() {
    QListWidgetItem* item = m_list->currentItem();
    const int index = item ? m_list->row(item) : -1;
    ORVI_LOG(1, kFrameLogPrefix, "OnLvnItemchangedListFrame(*pNMHDR =%p, index =%d)",
             static_cast<void*>(item), index);
    if (!m_initialised || !item || !item->isSelected() || !Owner()) return;
    const int preset = item->data(Qt::UserRole).toInt();
    const QString path = GetFrameImagePath(preset);
    if (path.isEmpty()) return;
    Owner()->setImageBorder(path, preset, kStretchLeft, kStretchTop, kStretchRight, kStretchBottom,
                            kInsetLeft, kInsetTop, kInsetRight, kInsetBottom);
}

bool CObjectPropertyFrame::OnKavelMessage(int message, intptr_t wParam, intptr_t,
                                          intptr_t* result) {
    if (!Owner()) return false;
    if (message == CObjectColorPaletteDlg::kColourMessage ||
        message == CObjectColorPaletteDlg::kSpectrumMessage) {
        m_colour = static_cast<unsigned>(wParam) & 0x00FFFFFFu;
        const unsigned argb = ColorRefToArgb(m_colour);
        Owner()->setBorderColor(static_cast<int>(argb));
        PostToSubscribedWindows(kLineColourMessage, static_cast<int>(argb));
        *result = 0;
        return true;
    }
    if (message == CObjectColorPaletteDlg::kThicknessMessage) {
        m_width = static_cast<int>(wParam);
        Owner()->setBorderWidth(m_width);
        *result = 0;
        return true;
    }
    return false;
}

bool CObjectPropertyFrame::FocusFromTab() {
    QRadioButton* button = Button(m_checked);
    if (!button) return false;
    button->setChecked(true);
    button->setFocus(Qt::TabFocusReason);
    return true;
}

bool CObjectPropertyFrame::PreTranslateKey(QKeyEvent* event) {
    return PreTranslateChoiceKey(event, [this] {
        QWidget* focus = window()->focusWidget();
        if ((focus == m_noFrame || focus == m_presetFrame || focus == m_createFrame) && Owner())
            Owner()->focusCloseButton();
    });
}
