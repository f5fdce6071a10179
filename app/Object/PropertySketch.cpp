/*
 * Switches the picture between no effect and a sketch effect, and fills the effect list from a
 * background thread. The first click on "Effect" creates the worker, which queues one preview per
 * table entry; the queue's wake leads to TakePreviews on the UI thread, where the list items are
 * made. A list row, a preview's index and a position in kEffects are the same number, and the code
 * relies on that when it turns a row into an effect for the owner. The worker must be stopped
 * before the pane goes, because its wake calls back into the pane.
 */
#include "Object/PropertySketch.h"

#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QRadioButton>
#include <atomic>
#include <deque>
#include <new>
#include <thread>
#include <utility>

#include "Common/KavelDialog.h"
#include "Common/ThreadName.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyPaneValues.h"
#include "Object/PropertyPanelLayer.h"
#include "ObjectPanelManager/ObjectPanelManager.h"
#include "ThreadWake/WakingQueue.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kSketchLog = "[APP] ";

struct SketchPreview {
    int index = 0;
    QImage picture;  // null when the effect gave nothing
};

// One effect of the source, flattened onto white and scaled to the preview size.
QImage MakeSketchPreview(const Orvi::Bitmap* source, int type, int level) {
    if (!source) return {};
    try {
        std::unique_ptr<Orvi::Bitmap, void (*)(const Orvi::Bitmap*)> effect(
            ImageEffectFilter(source, type, level), Orvi::BitmapFactory::DestroyBitmap);
        if (!effect || !PropertyPaneValues::FlattenInPlace(effect.get())) return {};
        // The view wraps the effect's buffer without copying it, so it is valid only as long as
        // the effect lives; whatever is returned must own its pixels.
        const QImage view(effect->GetBuffer(), effect->GetWidth(), effect->GetHeight(),
                          effect->GetRowBytes(), QImage::Format_ARGB32);
        QImage scaled =
            view.scaled(CObjectPropertySketch::kPreviewWidth, CObjectPropertySketch::kPreviewHeight,
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A picture already of the preview size comes back over the effect's own pixels.
        if (!scaled.isNull() && scaled.constBits() == view.constBits()) scaled = view.copy();
        return scaled;
    } catch (const std::bad_alloc&) {
        // Running out of memory costs this one preview; an exception leaving the thread function
        // would end the whole program.
        return {};
    }
}

}  // namespace

// The type and level go both to the filter and to the owner: row 4 is previewed with type 8, level
// 3 and applied with the same pair. Reordering the rows reorders the list.
const CObjectPropertySketch::Effect CObjectPropertySketch::kEffects[kEffectCount] = {
    {59431, 2, 2},   // Negative
    {59432, 1, 2},   // Grey
    {59433, 33, 2},  // Fusain
    {59434, 5, 2},   // Sepia
    {59435, 8, 3},   // Pencil sketch
    {59436, 9, 2},   // Pen sketch
};

// The preview thread of one pane: it holds the source snapshot for as long as it runs and hands
// its previews, in list order, through a queue that wakes the UI thread.
class CObjectPropertySketch::PreviewWorker {
public:
    // The wake is built before the queue that is given its address; the member order below decides
    // this, not the order written here.
    PreviewWorker(std::shared_ptr<const Orvi::Bitmap> source, std::function<void()> onWake)
        : m_wake(std::move(onWake)), m_queue(&m_wake), m_source(std::move(source)) {}
    ~PreviewWorker() { Stop(); }
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void Start() {
        // Set before the thread exists, so that it cannot overwrite the false the thread stores at
        // its end.
        m_running.store(true);
        m_thread = std::thread([this] { Run(); });
    }
    bool Running() const { return m_running.load(); }
    // Owner: asks the thread to stop after the effect in progress and waits for it; what it
    // left in the queue is dropped and the wake calls nothing more.
    void Stop() {
        // The order matters: the flag lets the loop end, the join guarantees that nothing more is
        // pushed, and only then are the callback cleared and the queue emptied.
        m_queue.running.store(false);
        Join();
        m_wake.SetCallback({});
        std::deque<SketchPreview> dropped;
        m_queue.Take(dropped);
    }
    bool Take(std::deque<SketchPreview>& out) { return m_queue.Take(out); }
    // Owner: waits for a thread that has finished its list.
    void Join() {
        // A thread can be joined only once; the test lets Stop follow a Join already made by
        // TakePreviews, or another Stop.
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void Run() {
        SetDebuggerThreadName("SketchPreview");
        // The flag is looked at between effects only, so a stop during effect 2 still finishes and
        // queues that one and skips 3 to 5.
        for (int i = 0; i < kEffectCount && m_queue.running.load(); ++i)
            m_queue.Push(
                {i, MakeSketchPreview(m_source.get(), kEffects[i].type, kEffects[i].level)});
        m_queue.Finish();
        m_running.store(false);
    }

    ControlCore::ThreadWake m_wake;
    ControlCore::WakingQueue<SketchPreview> m_queue;
    std::shared_ptr<const Orvi::Bitmap> m_source;
    std::atomic<bool> m_running{false};
    // A standard thread, joined, so that every hand-over is one ThreadSanitizer sees.
    std::thread m_thread;
};

CObjectPropertySketch::CObjectPropertySketch(CObjectPropertyMain* owner, QWidget* parent)
    : CObjectPropertyPane(kTemplateId, owner, parent) {}

CObjectPropertySketch::~CObjectPropertySketch() {
    StopPreviews();
    if (Owner()) Owner()->removeEventFilter(this);
}

bool CObjectPropertySketch::previewRunning() const {
    return m_worker && m_worker->Running();
}

void CObjectPropertySketch::StopPreviews() {
    if (m_worker) m_worker->Stop();
}

void CObjectPropertySketch::SetPreviewObserver(std::function<void(int, const QImage&)> observer) {
    m_observer = std::move(observer);
}

void CObjectPropertySketch::OnInitialUpdate() {
    const auto makeRadio = [this](int id, int text, QRect rect) {
        auto* radio = new QRadioButton(KavelString(text), this);
        radio->setObjectName(QStringLiteral("Radio%1").arg(id));
        radio->setFont(ButtonFont());
        radio->setAutoFillBackground(true);
        QPalette palette = radio->palette();
        palette.setColor(QPalette::Window, Qt::white);
        radio->setPalette(palette);
        radio->setGeometry(rect);
        radio->show();
        connect(radio, &QRadioButton::clicked, this, [this, id] { OnRadioClicked(id); });
        return radio;
    };
    // The corners are inclusive: 18 to 55 makes this button 38 pixels tall, and the next one,
    // starting at 43, covers its last 13 rows.
    m_noEffect = makeRadio(kNoEffectId, 59489, QRect(QPoint(19, 18), QPoint(382, 55)));
    m_effect = makeRadio(kEffectId, 59490, QRect(QPoint(19, 43), QPoint(382, 86)));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("EffectList"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(kPreviewWidth, kPreviewHeight));
    m_list->setGridSize(QSize(125, 125));
    m_list->setFrameShape(QFrame::StyledPanel);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setGeometry(1, 100, 401, 233);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnItemStateChanged(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { OnItemStateChanged(); });

    m_currentRadio = kNoEffectId;
    m_noEffect->setChecked(true);
    m_noEffect->setFocus(Qt::OtherFocusReason);
    m_list->hide();
    if (Owner()) {
        Owner()->installEventFilter(this);
        connect(Owner(), &QDialog::finished, this, [this] { StopPreviews(); });
    }
}

void CObjectPropertySketch::OnRadioClicked(int id) {
    if (id == m_currentRadio) {
        (id == kNoEffectId ? m_noEffect : m_effect)->setChecked(true);
        return;
    }
    m_currentRadio = id;
    if (id == kNoEffectId) {
        m_noEffect->setChecked(true);
        m_list->hide();
        if (Owner()) Owner()->setSketchEffect(0, 0);
        return;
    }
    m_effect->setChecked(true);
    m_list->show();
    // At first m_chosen is -1 and the picture stays unchanged until a row is picked; later, a
    // remembered row 2 applies type 33, level 2.
    if (m_chosen >= 0 && m_chosen < kEffectCount && Owner())
        Owner()->setSketchEffect(kEffects[m_chosen].type, kEffects[m_chosen].level);
    if (!m_previewStarted) {
        m_previewStarted = true;
        StartPreviews();
    }
}

void CObjectPropertySketch::StartPreviews() {
    IObjectPropertyPanelLayer* layer = Owner() ? Owner()->panelLayer() : nullptr;
    if (!layer) return;
    // The panel publishes its source copy when it takes one; have it taken now.
    if (!layer->getSketchPreviewSource())
        if (ControlCore::ObjectPanelManager* panels = layer->panelManager())
            panels->getObjectBitmap();
    // The source is asked for again after the panel's copy was requested. If it is still null, the
    // worker hands over six null pictures and the list shows names only.
    m_worker = std::make_unique<PreviewWorker>(layer->getSketchPreviewSource(),
                                               [this] { TakePreviews(); });
    m_worker->Start();
}

void CObjectPropertySketch::TakePreviews() {
    if (!m_worker) return;
    std::deque<SketchPreview> previews;
    const bool finished = m_worker->Take(previews);
    for (const SketchPreview& p : previews) {
        if (p.index < 0 || p.index >= kEffectCount) continue;
        auto* item = new QListWidgetItem(KavelString(kEffects[p.index].nameId));
        // A failed preview leaves its own item without a picture.
        if (!p.picture.isNull()) item->setIcon(QIcon(QPixmap::fromImage(p.picture)));
        // Inserting at the preview's index keeps rows and kEffects in step; with previews coming
        // in order 0 to 5 the index equals the count each time. The list owns the item from here
        // on.
        m_list->insertItem(p.index < m_list->count() ? p.index : m_list->count(), item);
        if (m_observer) m_observer(p.index, p.picture);
    }
    if (finished) {
        m_worker->Join();
        if (m_currentRadio == kEffectId) m_list->show();
    }
}

void CObjectPropertySketch::OnItemStateChanged() {
    const int row = m_list->currentRow();
    const QListWidgetItem* item = row >= 0 ? m_list->item(row) : nullptr;
    // A row counts only when it is both current and selected. If row 3 becomes current first and
    // selected second, the first signal still gives -1 and the second gives 3.
    const int active = item && item->isSelected() ? row : -1;
    if (active == m_activeRow) return;
    m_activeRow = active;
    if (row >= 0) m_chosen = row;
    ORVI_LOG(0, kSketchLog, "OnLvnItemchangedListSketch(*pNMHDR =%p, index =%d)",
             static_cast<const void*>(m_list->selectionModel()), row);
    if (active >= 0 && active < kEffectCount && Owner())
        Owner()->setSketchEffect(kEffects[active].type, kEffects[active].level);
}

bool CObjectPropertySketch::eventFilter(QObject* watched, QEvent* event) {
    // The window closing (not minimised) stops the previews before the panel can go.
    if (watched == Owner() && event->type() == QEvent::Hide && !event->spontaneous())
        StopPreviews();
    return CObjectPropertyPane::eventFilter(watched, event);
}

bool CObjectPropertySketch::FocusFromTab() {
    if (!m_noEffect) return false;
    // Set directly and not through OnRadioClicked, so no effect is sent to the owner; a later
    // click on "Effect" counts as a change and applies m_chosen again.
    m_currentRadio = kNoEffectId;
    m_noEffect->setFocus(Qt::TabFocusReason);
    m_noEffect->setChecked(true);
    m_list->hide();
    return true;
}

bool CObjectPropertySketch::PreTranslateKey(QKeyEvent* event) {
    return PreTranslateChoiceKey(event, [this] {
        // The list is a stop of its own, but only from a focused "Effect" button with the list
        // showing; otherwise the focus goes on to the close button.
        if (m_effect && m_effect->hasFocus() && m_list && m_list->isVisible())
            m_list->setFocus(Qt::TabFocusReason);
        else if (Owner())
            Owner()->focusCloseButton();
    });
}
