/*
 * Drives a find and replace bar over the note open in the frame. A find runs in two stages:
 * StartTextFind gets a flag per page at once and turns to the nearest flagged page, then a worker
 * collects the single hits. The worker's listener puts them into a locked mailbox and wakes the UI
 * thread, where TakeResults accepts just the awaited result. m_nState says whether a text, a
 * search or a set of hits is at hand and so what a button may do, while m_nMode picks the layout
 * and whether hits are stepped through or reported as pages. A worker must be joined, by binding
 * the searcher again, before the next Arm.
 */
#include "Note/NoteReplaceText.h"

#include <QApplication>
#include <QCheckBox>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVariant>
#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "CanvasHelper/CanvasHelper.h"
#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/NoteEditView.h"
#include "NoteHelper/NoteHelper.h"
#include "ThreadWake/ThreadWake.h"
#include "ToolBar/SearchPopup.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kReplaceTextLog = "[APP] ";
constexpr int kReplaceTextTemplate = 1718;
constexpr int kReplaceTextControlHeight = 23;
constexpr int kReplaceTextButtonWidth = 105;
constexpr QRgb kReplaceTextSeparator = 0xFFBEBEBE;

// String ids of the bar's texts.
enum ReplaceTextId : int {
    IDS_FR_REPLACE = 130,
    IDS_FR_FIND_WHAT = 133,
    IDS_FR_FIND_NEXT = 144,
    IDS_FR_FIND_PREVIOUS = 152,
    IDS_FR_REPLACE_ALL = 153,
    IDS_FR_REPLACE_WITH = 154,
    IDS_FR_MATCH_CASE = 155,
    IDS_FR_NO_RESULTS = 156,
    IDS_FR_ONE_REPLACED = 157,
    IDS_FR_MANY_REPLACED = 158,
    IDS_FR_NO_MORE_MATCHES = 159,
    IDS_FR_NO_RESULTS_FOUND = 2185,
    IDS_FR_FIND = 2186,
    IDS_FR_CLOSE = 59448,
    IDS_FR_FIND_ALL = 59640,
};

}  // namespace

// What the searcher's workers hand over: each result by value, tagged with the number of the
// search that was awaited when it was made. Only the UI thread changes the awaited number.
struct NoteReplaceTextMailbox {
    struct Found {
        uint64_t search;
        std::vector<ControlCore::SearchHit> hits;
    };
    struct Replaced {
        uint64_t search;
        int total;
    };

    // Guards the awaited number and both queues, which the workers and the UI thread share.
    std::mutex lock;
    // Zero means that no result is wanted, and the listeners then drop what they get. Arm counts
    // up before it stores, so the first search is not mistaken for this.
    uint64_t awaited = 0;
    std::deque<Found> found;
    std::deque<Replaced> replaced;
    // Set before any worker runs, unchanged until the workers are joined.
    ControlCore::ThreadWake* wake = nullptr;
};

namespace {

// Runs on the searcher's worker, so it touches no widget and no member of the bar. The tag it
// writes is the number awaited at delivery, not at the start of the search: a worker still running
// after a new Arm would pass its old hits off as the new ones.
class FindListenerImpl : public ControlCore::Searcher::OnSearchListener {
public:
    explicit FindListenerImpl(std::shared_ptr<NoteReplaceTextMailbox> mailbox)
        : m_mailbox(std::move(mailbox)) {}
    void onSearchFinished(std::vector<ControlCore::SearchHit>* hits) override {
        if (hits == nullptr) return;
        {
            std::lock_guard<std::mutex> hold(m_mailbox->lock);
            if (m_mailbox->awaited == 0) return;
            // The hits are copied while the worker is still in its callback, so the queue does not
            // depend on how long the searcher keeps its vector.
            m_mailbox->found.push_back({m_mailbox->awaited, *hits});
        }
        // Woken after the lock is released, so that TakeResults does not have to wait for this
        // thread to let go of it.
        if (m_mailbox->wake != nullptr) m_mailbox->wake->Wake();
    }
    void onSearchProgress(int) override {}

private:
    std::shared_ptr<NoteReplaceTextMailbox> m_mailbox;
};

// Hands over the count of a finished replace-all in the same way as the find listener does its
// hits. Both share one awaited number, so just one kind of result can be expected at a time.
class ReplaceListenerImpl : public ControlCore::Searcher::OnReplaceListener {
public:
    explicit ReplaceListenerImpl(std::shared_ptr<NoteReplaceTextMailbox> mailbox)
        : m_mailbox(std::move(mailbox)) {}
    void onReplaceAllFinished(int total) override {
        {
            std::lock_guard<std::mutex> hold(m_mailbox->lock);
            if (m_mailbox->awaited == 0) return;
            m_mailbox->replaced.push_back({m_mailbox->awaited, total});
        }
        if (m_mailbox->wake != nullptr) m_mailbox->wake->Wake();
    }

private:
    std::shared_ptr<NoteReplaceTextMailbox> m_mailbox;
};

QPushButton* MakeReplaceTextButton(QWidget* parent, const char* name, int id) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("controlId", id);
    // An auto-default button may be clicked by its dialog on Enter. HandleKey decides what Enter
    // does here, depending on the focus and the two texts.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CNoteReplaceText::CNoteReplaceText(QWidget* frame)
    : CKavelDialog(kReplaceTextTemplate, frame),
      m_mailbox(std::make_shared<NoteReplaceTextMailbox>()) {
    setObjectName(QStringLiteral("NoteReplaceText"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The bar stays open while the user works: File > Open and the other commands that wait
    // for dialogs to close run while it shows.
    SetModelessBar(true);
    m_normalFont = KavelDialogFont(500);
    m_italicFont = m_normalFont;
    m_italicFont.setItalic(true);
    setFont(m_normalFont);

    m_label = new QLabel(KavelString(IDS_FR_FIND_WHAT), this);
    m_label->setObjectName(QStringLiteral("FindLabel"));
    m_label->setGeometry(15, 15, 250, 20);
    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("FindEdit"));
    m_findEdit->setFont(m_normalFont);
    m_findEdit->setMaxLength(kMaxTextLength);
    m_findNext = MakeReplaceTextButton(this, "FindNext", IDC_FIND_NEXT);
    m_findPrev = MakeReplaceTextButton(this, "FindPrevious", IDC_FIND_PREV);
    m_findPrev->setText(KavelString(IDS_FR_FIND_PREVIOUS));
    m_replaceEdit = new QLineEdit(this);
    m_replaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    m_replaceEdit->setMaxLength(kMaxTextLength);
    m_replaceEdit->setFont(m_italicFont);
    m_replaceEdit->setPlaceholderText(KavelString(IDS_FR_REPLACE_WITH));
    m_replace = MakeReplaceTextButton(this, "Replace", IDC_REPLACE);
    m_replace->setText(KavelString(IDS_FR_REPLACE));
    m_replaceAll = MakeReplaceTextButton(this, "ReplaceAll", IDC_REPLACE_ALL);
    m_replaceAll->setText(KavelString(IDS_FR_REPLACE_ALL));
    m_matchCase = new QCheckBox(QLatin1Char(' ') + KavelString(IDS_FR_MATCH_CASE), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCase"));
    m_matchCase->hide();
    m_close = MakeReplaceTextButton(this, "Close", IDC_CLOSE);
    m_close->setText(KavelString(IDS_FR_CLOSE));
    // Enter on the Close button clicks it.
    m_close->setAutoDefault(true);

    connect(m_findEdit, &QLineEdit::textChanged, this, [this] { OnChangeNoteReplaceFindEdit(); });
    connect(m_replaceEdit, &QLineEdit::textChanged, this,
            [this] { OnChangeNoteReplaceReplaceEdit(); });
    connect(m_findNext, &QPushButton::clicked, this, [this] { OnClickedNoteReplaceFindNextBtn(); });
    connect(m_findPrev, &QPushButton::clicked, this, [this] { OnClickedNoteReplaceFindPrevBtn(); });
    connect(m_replace, &QPushButton::clicked, this, [this] { OnClickedNoteReplaceReplaceBtn(); });
    connect(m_replaceAll, &QPushButton::clicked, this,
            [this] { OnClickedNoteReplaceReplaceAllBtn(); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this](bool on) { m_bMatchCase = on; });
    connect(m_close, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
    // Key events go to the child that has the focus, not to the bar, so each of these is watched
    // and its keys end up in HandleKey.
    for (QWidget* child : std::initializer_list<QWidget*>{
             m_findEdit, m_findNext, m_findPrev, m_replaceEdit, m_replace, m_replaceAll, m_close})
        child->installEventFilter(this);

    // The searcher and its listeners; the wake is the workers' way back to this thread.
    m_wake = std::make_unique<ControlCore::ThreadWake>([this] { TakeResults(); });
    // The wake must be in the mailbox before the searcher can start a worker, as the listeners
    // read this pointer without the lock.
    m_mailbox->wake = m_wake.get();
    m_searcher = std::make_unique<ControlCore::Searcher>();
    m_searcher->init(nullptr);
    m_replaceListener = std::make_unique<ReplaceListenerImpl>(m_mailbox);
    m_findListener = std::make_unique<FindListenerImpl>(m_mailbox);
    m_searcher->setOnReplaceListener(m_replaceListener.get());
    m_searcher->setOnSearchListener(m_findListener.get());
    // If the list can't be made, searching still works and pages are still turned to, but
    // DrawHighlightList leaves without marking a hit.
    m_highlightListMade = m_highlightList.Construct();

    DisableActions();
    SetModeTexts();
    setFixedSize(515, 140);
    Layout();
}

CNoteReplaceText::~CNoteReplaceText() {
    // With nothing awaited, a worker that finishes during the teardown drops its result instead of
    // queueing it for a bar that is going away.
    Disarm();
    if (ControlCore::isSearchHighlighted()) EndSearch();
    // The canvas must not keep the list that goes with the bar, whoever ended the search.
    if (m_listOnCanvas && m_note != nullptr) ControlCore::clearCanvasHighlight(m_note);
    ClearShownHighlight();
    // The worker goes before the listeners and the queue it reports to.
    m_searcher.reset();
    m_mailbox->wake = nullptr;
}

QPushButton* CNoteReplaceText::GetButton(int id) const {
    switch (id) {
        case IDC_FIND_NEXT:
            return m_findNext;
        case IDC_FIND_PREV:
            return m_findPrev;
        case IDC_REPLACE:
            return m_replace;
        case IDC_REPLACE_ALL:
            return m_replaceAll;
        case IDC_CLOSE:
            return m_close;
        default:
            return nullptr;
    }
}

// ---- Binding and the results of the workers

QWidget* CNoteReplaceText::Frame() const {
    return parentWidget();
}

// Asks the frame anew for its view, so a note that was opened or closed since the last call is
// noticed. Returns null when the view is no note editor or its note is not constructed yet.
// Callers must check m_nCurrentHit after this call, as a changed note empties the hits.
ControlCore::NoteHelper* CNoteReplaceText::BindNote() {
    QWidget* view = WidgetFromAnswer(SendKavelMessage(Frame(), UM_GET_EDITOR_VIEW, 0, 0, {}, 0));
    auto* editor = qobject_cast<CNoteEditView*>(view);
    ControlCore::NoteHelper* note = editor != nullptr ? editor->GetNoteHelper() : nullptr;
    if (note != nullptr && !note->isConstructed()) note = nullptr;
    if (note != m_note) {
        // Another note: nothing known of the old one applies (its canvas went with it).
        m_listOnCanvas = false;
        Disarm();
        ClearHits();
        // -1 stands for no chosen hit. OnNoteFindFinished picks one when it finds this value, and
        // the stepping methods do nothing with it.
        m_nCurrentHit = -1;
        m_searcher->setNoteHelper(note);
    }
    m_note = note;
    return note;
}

uint64_t CNoteReplaceText::GetAwaitedSearch() const {
    // Read without the lock because the UI thread is the one that writes the number, and this is
    // called from its event handler.
    return m_mailbox->awaited;
}

// Call it before the worker starts: a quick worker could otherwise finish while zero is still
// awaited, and its result would be dropped.
uint64_t CNoteReplaceText::Arm() {
    std::lock_guard<std::mutex> hold(m_mailbox->lock);
    m_mailbox->awaited = ++m_nextSearch;
    return m_mailbox->awaited;
}

// Besides refusing later results it throws away those already queued. A wake still on its way then
// finds zero awaited in TakeResults and does nothing.
void CNoteReplaceText::Disarm() {
    std::lock_guard<std::mutex> hold(m_mailbox->lock);
    m_mailbox->awaited = 0;
    m_mailbox->found.clear();
    m_mailbox->replaced.clear();
}

// Runs on the UI thread after a wake. At most one result is handled, since just one number is
// awaited. With 5 awaited and results tagged 4 and 5 in the queue, 4 is skipped and 5 is shown.
void CNoteReplaceText::TakeResults() {
    std::deque<NoteReplaceTextMailbox::Found> found;
    std::deque<NoteReplaceTextMailbox::Replaced> replaced;
    uint64_t awaited = 0;
    {
        // The queues are swapped out so that the handlers run without the lock. They may open a
        // popup or reach Disarm, which takes the same lock and would block on it.
        std::lock_guard<std::mutex> hold(m_mailbox->lock);
        found.swap(m_mailbox->found);
        replaced.swap(m_mailbox->replaced);
        awaited = m_mailbox->awaited;
    }
    if (awaited == 0) return;
    for (const auto& result : found) {
        if (result.search != awaited) continue;
        {
            // Zeroed before the handler runs, so the search counts as answered even if the handler
            // leads to further events.
            std::lock_guard<std::mutex> hold(m_mailbox->lock);
            m_mailbox->awaited = 0;
        }
        OnNoteFindFinished(&result.hits);
        return;
    }
    for (const auto& result : replaced) {
        if (result.search != awaited) continue;
        {
            std::lock_guard<std::mutex> hold(m_mailbox->lock);
            m_mailbox->awaited = 0;
        }
        OnNoteReplaceAllFinished(result.total);
        return;
    }
}

void CNoteReplaceText::SendCloseObjectPanel() {
    SendKavelMessage(Frame(), UM_CLOSE_OBJECT_PANEL, 0, 0, {}, 0);
}

// ---- Messages, showing and hiding

bool CNoteReplaceText::event(QEvent* event) {
    // The frame's own messages arrive as one Qt event type and are told apart by their number.
    // Each of them counts as handled, known or not, and the sender reads the answer from the
    // result field.
    if (event->type() != CKavelMessageEvent::EventType()) return CKavelDialog::event(event);
    auto& message = static_cast<CKavelMessageEvent&>(*event);
    switch (message.message) {
        case UM_FIND_FINISHED:
            // Only while a search is awaited: a list of an earlier one has nothing to show.
            if (message.wParam == 0 || GetAwaitedSearch() == 0) {
                message.result = 0;
                break;
            }
            // The sender's list settles the search, so a worker's result for the same search must
            // not be shown a second time.
            Disarm();
            OnNoteFindFinished(
                reinterpret_cast<const std::vector<ControlCore::SearchHit>*>(message.wParam));
            message.result = 1;
            break;
        case UM_REPLACE_ALL_FINISHED:
            if (GetAwaitedSearch() == 0) break;
            Disarm();
            OnNoteReplaceAllFinished(static_cast<int>(message.wParam));
            message.result = 1;
            break;
        case UM_SET_MODE:
            SetMode(static_cast<int>(message.wParam));
            message.result = 1;
            break;
        case UM_FIND_NEXT:
            OnClickedNoteReplaceFindNextBtn();
            message.result = 1;
            break;
        case UM_MAY_FIND_NEXT:
            // The answer goes out through the sender's int. It is 1 when there is another hit to
            // step to: a highlight is on, at least two hits are known, and the mode steps through
            // hits instead of listing pages.
            if (auto* enabled = reinterpret_cast<int*>(message.wParam)) {
                *enabled = ControlCore::isSearchHighlighted() && m_hits.size() > 1 &&
                                   (m_nMode == 1 || m_nMode == 3)
                               ? 1
                               : 0;
            }
            message.result = 1;
            break;
        case UM_RESET:
            if (isVisible())
                Initialize(static_cast<int>(message.wParam), static_cast<int>(message.lParam));
            message.result = 1;
            break;
        case UM_VIEW_CHANGE:
            OnNoteTextFindModeChange(static_cast<int>(message.wParam));
            message.result = 1;
            break;
        default:
            break;
    }
    return true;
}

void CNoteReplaceText::showEvent(QShowEvent* event) {
    CKavelDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored. The texts and hits are kept then.
    if (event->spontaneous()) return;
    // Ends a stroke still being drawn before the bar takes the focus.
    if (ControlCore::NoteHelper* note = BindNote()) note->cancelStroke();
    Initialize(1, 1);
}

void CNoteReplaceText::hideEvent(QHideEvent* event) {
    CKavelDialog::hideEvent(event);
    if (event->spontaneous()) return;
    // Results still on their way are for a bar no longer shown.
    Disarm();
    if (ControlCore::isSearchHighlighted()) EndSearch();
}

// Each argument acts on the value 1: the first empties the texts and everything known of a search,
// the second moves the focus to the find text. The note is bound and a shown highlight ended in
// either case.
void CNoteReplaceText::Initialize(int clear, int focus) {
    if (clear == 1) {
        Disarm();
        // Clearing an edit that held text runs its change handler at once, so the fields below are
        // set after it and have the last word.
        m_findEdit->clear();
        m_replaceEdit->clear();
        DisableActions();
        m_strLastSearch.clear();
        m_strAcceptedReplace.clear();
        m_nState = kNoText;
        ClearHits();
        m_nCurrentHit = -1;
        m_nPagesWithHits = 0;
    }
    if (focus == 1) {
        activateWindow();
        m_findEdit->setFocus();
    }
    BindNote();
    if (ControlCore::isSearchHighlighted()) EndSearch();
}

void CNoteReplaceText::OnBnClickedCancel() {
    if (ControlCore::isSearchHighlighted()) EndSearch();
    // The focus leaves the edits before the bar hides. The hide event ends a search as well, which
    // covers the bar being hidden in another way.
    m_close->setFocus();
    hide();
}

// Ends the search for good: nothing is awaited afterwards and the canvas no longer shows the list.
void CNoteReplaceText::EndSearch() {
    Disarm();
    ClearShownHighlight();
    ControlCore::clearSearchHighlight(m_note, false);
    // Without a note there was no canvas to clear, so the mark stays and the destructor can still
    // act on it.
    if (m_note != nullptr) m_listOnCanvas = false;
}

// Takes the highlight off between two steps of the work, for example before a new search. Unlike
// EndSearch it leaves the awaited number alone, so a caller that wants no more results must call
// Disarm itself.
void CNoteReplaceText::RemoveHighlightKeep() {
    ClearShownHighlight();
    ControlCore::clearSearchHighlight(m_note, true);
    if (m_note != nullptr) m_listOnCanvas = false;
}

void CNoteReplaceText::ClearShownHighlight() {
    if (m_highlightListMade) m_highlightList.RemoveAll();
}

void CNoteReplaceText::ClearHits() {
    m_hits.clear();
}

// ---- Modes, texts and layout

void CNoteReplaceText::SetMode(int mode) {
    // Modes 1 and 3 are find and replace with stepping from hit to hit; 2 and 4 are their partners
    // while the page list shows. Other numbers change nothing.
    if (mode < 1 || mode > 4) return;
    m_nMode = mode;
    switch (mode) {
        case 1:
            setFixedSize(515, 140);
            m_findPrev->show();
            m_replaceEdit->hide();
            m_replace->hide();
            m_replaceAll->hide();
            break;
        case 2:
            setFixedSize(408, 140);
            m_findPrev->hide();
            m_replaceEdit->hide();
            m_replace->hide();
            m_replaceAll->hide();
            break;
        case 3:
            setFixedSize(515, 180);
            m_findPrev->show();
            m_replaceEdit->show();
            m_replace->show();
            m_replaceAll->show();
            break;
        default:
            // Mode 4 has no layout of its own: the bar closes but remembers the mode, so a later
            // change of view can lead back to 3. SetMode does not show a hidden bar again.
            OnBnClickedCancel();
            return;
    }
    // Both read m_nMode, so they must come after it is set. Find Previous, for one, is off in mode
    // 2 even with a text.
    ApplyFindEnabling();
    ApplyReplaceEnabling();
    SetModeTexts();
    Layout();
    update();
}

void CNoteReplaceText::SetModeTexts() {
    setWindowTitle(KavelString(m_nMode == 3 ? IDS_FR_REPLACE : IDS_FR_FIND));
    m_findNext->setText(KavelString(m_nMode == 2 ? IDS_FR_FIND_ALL : IDS_FR_FIND_NEXT));
}

void CNoteReplaceText::resizeEvent(QResizeEvent* event) {
    CKavelDialog::resizeEvent(event);
    // Resize events can come while the constructor is still at work. The searcher is made after
    // the children, so its presence means that Layout has widgets to move.
    if (m_searcher) Layout();
}

// The buttons stand at fixed places and the edits fill the rest. At width 515 the find edit is 265
// wide and ends at 280, before the button at 292; at 408 with the page list it is 268 wide and
// ends at 283. A new width in SetMode must keep this gap.
void CNoteReplaceText::Layout() {
    const int w = width();
    const int h = height();
    const bool pageList = m_nMode == 2;
    m_findEdit->setGeometry(15, 42, pageList ? w - 140 : w - 250, kReplaceTextControlHeight);
    m_findNext->setGeometry(292, 42, kReplaceTextButtonWidth, kReplaceTextControlHeight);
    if (!pageList)
        m_findPrev->setGeometry(400, 42, kReplaceTextButtonWidth, kReplaceTextControlHeight);
    if (m_nMode >= 3) m_replaceEdit->setGeometry(15, 90, w - 250, kReplaceTextControlHeight);
    if (m_nMode == 3) {
        m_replace->setGeometry(292, 90, kReplaceTextButtonWidth, kReplaceTextControlHeight);
        m_replaceAll->setGeometry(400, 90, kReplaceTextButtonWidth, kReplaceTextControlHeight);
    }
    m_close->setGeometry(w - 91, h - 26, 86, 21);
}

void CNoteReplaceText::paintEvent(QPaintEvent*) {
    QImage canvas(size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setPen(QColor::fromRgba(kReplaceTextSeparator));
        // Lies 4 pixels above the Close button: at height 140 the line is at 110 and the button
        // starts at 114. Change both offsets together.
        painter.drawLine(0, height() - 30, width(), height() - 30);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, canvas);
}

// ---- Enabling

bool CNoteReplaceText::TextsDiffer(const QString& a, const QString& b) const {
    // Follows the match case setting: "cat" and "Cat" are the same text while it is off and two
    // texts while it is on.
    return a.compare(b, m_bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0;
}

void CNoteReplaceText::DisableActions() {
    for (QPushButton* button : {m_findNext, m_findPrev, m_replace, m_replaceAll})
        button->setEnabled(false);
}

void CNoteReplaceText::ApplyFindEnabling() {
    if (!m_findEdit->text().isEmpty()) {
        m_findNext->setEnabled(true);
        m_findPrev->setEnabled(m_nMode != 2 && m_nMode != 4);
        return;
    }
    m_findNext->setEnabled(false);
    m_findPrev->setEnabled(false);
    // With no text left there is nothing the highlight could belong to.
    if (ControlCore::isSearchHighlighted()) RemoveHighlightKeep();
}

// Replace needs a known hit to work on, while Replace All looks for its matches itself and needs
// just two texts that differ. In modes 1 and 2 the buttons are hidden and left as they are.
void CNoteReplaceText::ApplyReplaceEnabling() {
    if (m_nMode != 3 && m_nMode != 4) return;
    const QString find = m_findEdit->text();
    const QString replacement = m_replaceEdit->text();
    const bool differ = !find.isEmpty() && !replacement.isEmpty() && TextsDiffer(find, replacement);
    m_replace->setEnabled(differ && m_nState == kHitsKnown && m_nMode == 3);
    m_replaceAll->setEnabled(differ);
    // Replace later uses this stored text, not the edit, so it puts in a text that has passed the
    // checks above.
    if (m_replace->isEnabled() || m_replaceAll->isEnabled()) m_strAcceptedReplace = replacement;
}

void CNoteReplaceText::OnChangeNoteReplaceFindEdit() {
    const QString text = m_findEdit->text();
    if (!text.isEmpty()) {
        // A change that is none under the match case setting keeps the known hits. Once a search
        // is marked as needed, typing the old text again does not bring the hits back; the next
        // click searches anew.
        if (TextsDiffer(text, m_strLastSearch)) {
            // A running search looks for the old text: its hits are not wanted.
            if (m_nState == kSearching) Disarm();
            m_nState = kSearchNeeded;
        }
        ApplyFindEnabling();
        ApplyReplaceEnabling();
        return;
    }
    Disarm();
    m_nState = kNoText;
    // Forgotten so that typing the same text again differs from it and asks for a new search.
    m_strLastSearch.clear();
    DisableActions();
    RemoveHighlightKeep();
}

void CNoteReplaceText::OnChangeNoteReplaceReplaceEdit() {
    if (!m_replaceEdit->text().isEmpty()) {
        m_replaceEdit->setFont(m_normalFont);
        ApplyReplaceEnabling();
        return;
    }
    m_strAcceptedReplace.clear();
    // An empty replacement is not accepted, so matches can't be deleted through the buttons.
    m_replace->setEnabled(false);
    m_replaceAll->setEnabled(false);
    m_replaceEdit->setFont(m_italicFont);
    m_replaceEdit->setPlaceholderText(KavelString(IDS_FR_REPLACE_WITH));
}

// ---- Finding

void CNoteReplaceText::OnClickedNoteReplaceFindNextBtn() {
    // The first click on a new text searches, later ones move on. While a search runs or no text
    // is known a click does nothing, so a double click can't start two searches.
    if (m_nState == kSearchNeeded) {
        ReadyTextFind();
    } else if (m_nState == kHitsKnown) {
        // With the page list shown there is no stepping; the frame is sent the flagged pages
        // again.
        if (m_nMode == 2 || m_nMode == 4)
            DrawThumbnailList();
        else
            NextTextFind();
    }
}

void CNoteReplaceText::OnClickedNoteReplaceFindPrevBtn() {
    // Nothing is known without a text or while the search runs.
    if (m_nState == kSearchNeeded)
        ReadyTextFind();
    else if (m_nState == kHitsKnown)
        PrevTextFind();
}

void CNoteReplaceText::ReadyTextFind() {
    SendCloseObjectPanel();
    // The state is looked at again because the message to the frame has run in between.
    if (m_nState == kSearchNeeded) StartTextFind();
}

int CNoteReplaceText::FirstHitOnPage(int page) const {
    for (size_t i = 0; i < m_hits.size(); ++i) {
        if (m_hits[i].pageIndex == page) return static_cast<int>(i);
    }
    return -1;
}

// Finds the page to show at once and leaves the single hits to the worker. The state is kSearching
// from the page search until OnNoteFindFinished, unless no page matches.
void CNoteReplaceText::StartTextFind() {
    ControlCore::NoteHelper* note = BindNote();
    if (note == nullptr) return;
    // Binding joins a search still running: no result of it can come after this.
    m_searcher->setNoteHelper(note);
    // Comes after the join to clear out what the joined worker may still have queued.
    Disarm();
    m_pageFlags.clear();
    m_strLastSearch = m_findEdit->text();
    if (m_strLastSearch.isEmpty()) return;
    m_nState = kSearching;
    const std::vector<uint8_t>* flags = m_searcher->searchPageIndex(m_strLastSearch, false);
    if (flags == nullptr) {
        m_nState = kNoText;
        return;
    }
    m_pageFlags = *flags;
    const int current = note->getCurrentPageIndex();
    // The flags and the note may disagree on the number of pages, so the smaller count bounds the
    // index into both.
    const int pages =
        std::min(static_cast<int>(m_pageFlags.size()), std::max(0, note->getTotalPageCount()));
    m_nPagesWithHits = 0;
    int target = -1;
    for (int i = 0; i < pages; ++i) {
        if (m_pageFlags[static_cast<size_t>(i)] != 1) continue;
        ++m_nPagesWithHits;
        // The first flagged page from the current one on wins. With five pages and flags on 1 and
        // 3, page 2 leads to 3, while page 4 finds none here and wraps around to 1 below.
        if (target < 0 && i >= current) target = i;
    }
    ClearHits();
    m_nCurrentHit = -1;
    if (target < 0) {
        // Wrap around: the first flagged page before the current one.
        for (int i = 0; i < std::min(current, pages); ++i) {
            if (m_pageFlags[static_cast<size_t>(i)] == 1) {
                target = i;
                break;
            }
        }
    }
    if (target < 0) {
        // Set before the popup, which may let other events in. The same text can then be searched
        // again with another click.
        m_nState = kSearchNeeded;
        RemoveHighlightKeep();
        ShowPopup(IDS_FR_FIND, IDS_FR_NO_RESULTS_FOUND);
        m_findEdit->setFocus();
        return;
    }
    RemoveHighlightKeep();
    // The page is turned before the worker reports, because OnNoteFindFinished chooses the first
    // hit by the page that is then current.
    if (target != current) SetFindPage(target);
    if (m_nPagesWithHits >= 1) {
        Arm();
        // The worker is given the address of the member, so the flags must not be rewritten while
        // it may run. StartTextFind and Replace All both join it before they touch them.
        m_searcher->run1(m_strLastSearch, &m_pageFlags);
    }
}

// Takes hits from TakeResults or from a frame message. They are copied, so the caller's list may
// go afterwards. An empty list still counts as known hits, with none chosen and nothing drawn.
void CNoteReplaceText::OnNoteFindFinished(const std::vector<ControlCore::SearchHit>* hits) {
    if (hits == nullptr) return;
    ORVI_LOG(1, kReplaceTextLog, "CNoteReplaceText::OnNoteFindFinished() count = %zu",
             hits->size());
    m_hits = *hits;
    m_nState = kHitsKnown;
    ClearShownHighlight();
    if (m_nCurrentHit == -1 && !m_hits.empty()) {
        const int current = m_note != nullptr ? m_note->getCurrentPageIndex() : 0;
        m_nCurrentHit = FirstHitOnPage(current);
        // The page turned to may have given no measurable hit: the next page's, else the first.
        if (m_nCurrentHit < 0) {
            const auto after = std::find_if(m_hits.begin(), m_hits.end(), [&](const auto& hit) {
                return hit.pageIndex > current;
            });
            // Relies on the hits being in page order. With hits on pages 1, 1 and 4, current page
            // 1 chooses index 0, page 2 chooses index 2, and page 5 starts over at 0.
            m_nCurrentHit = after != m_hits.end() ? static_cast<int>(after - m_hits.begin()) : 0;
        }
    }
    if (m_nMode == 2 || m_nMode == 4)
        DrawThumbnailList();
    else
        DrawHighlightList();
    ApplyReplaceEnabling();
}

void CNoteReplaceText::NextTextFind() {
    if (m_nCurrentHit < 0 || m_hits.empty()) return;
    // Wraps at the end: with three hits, index 2 goes to (2 + 1) % 3 = 0.
    m_nCurrentHit = (m_nCurrentHit + 1) % static_cast<int>(m_hits.size());
    DrawHighlightList();
}

void CNoteReplaceText::PrevTextFind() {
    if (m_nCurrentHit < 0 || m_hits.empty()) return;
    // The first hit is followed by the last one. A plain subtraction would give -1, which stands
    // for no hit.
    m_nCurrentHit = m_nCurrentHit == 0 ? static_cast<int>(m_hits.size()) - 1 : m_nCurrentHit - 1;
    DrawHighlightList();
}

void CNoteReplaceText::SetFindPage(int page) {
    if (m_note == nullptr) return;
    // Redrawn just when the page was really turned. Callers that depend on the page must compare
    // it again, as the failure is not reported.
    if (m_note->setCurrentPage(page)) m_note->updateNote(0);
}

// Shows the chosen hit alone: turns to its page, marks it in its own colour and pans to its top
// left corner. It does not choose a hit, so m_nCurrentHit must be set beforehand.
void CNoteReplaceText::DrawHighlightList() {
    ControlCore::NoteHelper* note = m_note;
    if (m_hits.empty() || note == nullptr || !m_highlightListMade) return;
    if (m_nCurrentHit < 0 || m_nCurrentHit >= static_cast<int>(m_hits.size())) return;
    ClearShownHighlight();
    const ControlCore::SearchHit& hit = m_hits[static_cast<size_t>(m_nCurrentHit)];
    if (hit.pageIndex != note->getCurrentPageIndex()) SetFindPage(hit.pageIndex);
    m_shownRecord = hit.info;
    m_shownRecord.color = kCurrentHitColor;
    // The list is given the address of a member, not of the entry in m_hits, which moves when hits
    // are erased or inserted. The list is emptied above before this record is written anew.
    m_highlightList.Add(&m_shownRecord);
    ControlCore::showSearchHighlight(note, &m_highlightList);
    // Tells the destructor that the canvas has the bar's list and must be made to let go of it.
    m_listOnCanvas = true;
    note->setPan(Orvi::PointF{m_shownRecord.rect.left, m_shownRecord.rect.top});
    note->updateScreenFrameBuffer();
}

// Sends the frame the zero-based numbers of the flagged pages, so flags 0, 1, 0, 1 become 1 and 3.
// Nothing is sent when no page is flagged. It needs just the page flags, not the hits.
void CNoteReplaceText::DrawThumbnailList() {
    const int pages = m_note != nullptr ? std::max(0, m_note->getTotalPageCount()) : 0;
    QList<uint> flagged;
    for (int i = 0; i < std::min(pages, static_cast<int>(m_pageFlags.size())); ++i) {
        if (m_pageFlags[static_cast<size_t>(i)] == 1) flagged.push_back(static_cast<uint>(i));
    }
    if (!flagged.isEmpty())
        SendKavelMessage(Frame(), UM_PAGES_WITH_HITS, flagged.size(), 0,
                         QVariant::fromValue(flagged), 0);
    m_findNext->setFocus();
}

// ---- Replacing

void CNoteReplaceText::OnClickedNoteReplaceReplaceBtn() {
    SendCloseObjectPanel();
    // Tested here as well because Enter in the replacement edit calls this method without asking
    // whether the button is enabled.
    if (m_nState != kHitsKnown) {
        ShowPopup(IDS_FR_FIND, IDS_FR_NO_RESULTS);
        return;
    }
    ControlCore::NoteHelper* note = BindNote();
    // The range is checked after binding, since BindNote resets the chosen hit when the note has
    // changed.
    if (note == nullptr || m_nCurrentHit < 0 || m_nCurrentHit >= static_cast<int>(m_hits.size()))
        return;
    // The hit's own page, turned back to when the user turned away since.
    const int page = m_hits[static_cast<size_t>(m_nCurrentHit)].pageIndex;
    if (page != note->getCurrentPageIndex()) SetFindPage(page);
    // Turning the page can fail, and the replacement must not be made while another page is shown.
    if (page != note->getCurrentPageIndex()) return;
    // The searcher counts hits within the page, m_hits over the whole note. With hits on pages 0,
    // 0, 2, 2, 2 and index 3 chosen, page 2 starts at index 2, so this is its hit number 1.
    const int index = m_nCurrentHit - FirstHitOnPage(page);
    ORVI_LOG(1, kReplaceTextLog, "CNoteReplaceText::GetCurrentReplaceIndex() : nReplaceIndex = %d",
             index);
    if (!m_searcher->ReplaceText(m_strLastSearch, m_strAcceptedReplace, page, index, m_bMatchCase))
        return;
    // That was the last known hit. The state goes back to needing a search, so the next click
    // looks through the note again.
    if (m_hits.size() < 2) {
        RemoveHighlightKeep();
        note->updateNote(0);
        m_nState = kSearchNeeded;
        ClearHits();
        m_nCurrentHit = -1;
        m_replace->setEnabled(false);
        m_replaceAll->setEnabled(false);
        ShowPopup(IDS_FR_REPLACE, IDS_FR_NO_MORE_MATCHES);
        return;
    }
    note->updateNote(0);
    if (GetNextDrawHighlightList()) DrawHighlightList();
}

// Drops the replaced hit from m_hits and moves on to the one after it. Removing an entry shifts
// the next one into its index, so m_nCurrentHit grows in neither branch; it goes back to 0 when
// the last hit was replaced. False means there is nothing to draw.
bool CNoteReplaceText::GetNextDrawHighlightList() {
    const int count = static_cast<int>(m_hits.size());
    if (m_nCurrentHit < 0 || m_nCurrentHit >= count || m_note == nullptr) return false;
    int next = m_nCurrentHit + 1;
    const bool wrapped = next >= count;
    if (wrapped) next = 0;
    const int page = m_hits[static_cast<size_t>(m_nCurrentHit)].pageIndex;
    if (m_hits[static_cast<size_t>(next)].pageIndex == page) {
        // The replacement may have moved the text that follows on this page, so the rectangles of
        // its hits are read again instead of reused.
        if (!GetTextSearchingList()) return false;
        if (wrapped) m_nCurrentHit = 0;
    } else {
        // The next hit is on another page, so removing this one entry is enough. With hits on
        // pages 0, 0, 1 and index 1 replaced, index 1 then names the hit on page 1.
        m_hits.erase(m_hits.begin() + m_nCurrentHit);
        m_note->updateNote(0);
        if (wrapped) m_nCurrentHit = 0;
        if (m_nCurrentHit < static_cast<int>(m_hits.size()))
            SetFindPage(m_hits[static_cast<size_t>(m_nCurrentHit)].pageIndex);
    }
    if (m_hits.empty()) return false;
    // The page read again may have given fewer hits than before, which can leave the index past
    // the end.
    if (m_nCurrentHit >= static_cast<int>(m_hits.size())) m_nCurrentHit = 0;
    return true;
}

// Swaps the current page's hits for freshly read ones and leaves those of other pages alone. The
// page replaced on must still be the current one.
bool CNoteReplaceText::GetTextSearchingList() {
    if (m_findEdit->text().isEmpty() || m_note == nullptr) return false;
    m_strLastSearch = m_findEdit->text();
    const int page = m_note->getCurrentPageIndex();
    // The first hit at or after the page marks the place to insert, even if the page has none.
    // With hits on pages 0, 2, 2, 3 and page 2 current, indexes 1 and 2 go and the fresh ones
    // enter at 1.
    auto first = std::find_if(m_hits.begin(), m_hits.end(),
                              [&](const auto& hit) { return hit.pageIndex >= page; });
    auto last =
        std::find_if(first, m_hits.end(), [&](const auto& hit) { return hit.pageIndex != page; });
    // Erasing makes the old iterators invalid; the returned one is where the fresh hits belong.
    first = m_hits.erase(first, last);
    std::vector<ControlCore::SearchHit> fresh;
    if (Orvi::List* records = m_searcher->GetSearchingList(m_strLastSearch, m_bMatchCase)) {
        for (int i = 0; i < records->GetCount(); ++i) {
            if (const auto* info = static_cast<const Orvi::OrviHighlightInfo*>(records->Get(i)))
                fresh.push_back(ControlCore::SearchHit{page, *info});
        }
    }
    m_hits.insert(first, fresh.begin(), fresh.end());
    return true;
}

void CNoteReplaceText::OnClickedNoteReplaceReplaceAllBtn() {
    SendCloseObjectPanel();
    const QString find = m_findEdit->text();
    const QString replacement = m_replaceEdit->text();
    // An exact comparison, whatever the match case setting: equal texts would change nothing in
    // the note.
    if (find == replacement) return;
    ControlCore::NoteHelper* note = BindNote();
    if (note == nullptr) return;
    RemoveHighlightKeep();
    // Joins a worker still running: no result of it can come after this.
    m_searcher->setNoteHelper(note);
    Disarm();
    // Asks for the page flags first, so a text that is not in the note gives a popup at once and
    // no worker is started.
    if (!OnTextSearching()) {
        ShowPopup(IDS_FR_FIND, IDS_FR_NO_RESULTS);
        return;
    }
    Arm();
    m_searcher->RunReplaceAllText(find, replacement, m_bMatchCase);
}

// Tells whether a page of the note has the text and leaves the new flags in m_pageFlags. The
// caller must have joined the worker before.
bool CNoteReplaceText::OnTextSearching() {
    m_strLastSearch = m_findEdit->text();
    if (m_strLastSearch.isEmpty()) {
        m_pageFlags.clear();
        return false;
    }
    const std::vector<uint8_t>* flags = m_searcher->searchPageIndex(m_strLastSearch, m_bMatchCase);
    m_pageFlags = flags != nullptr ? *flags : std::vector<uint8_t>();
    // The flags are read just up to the note's page count, and without a note the answer is false.
    const int pages = m_note != nullptr ? std::max(0, m_note->getTotalPageCount()) : 0;
    for (int i = 0; i < std::min(pages, static_cast<int>(m_pageFlags.size())); ++i) {
        if (m_pageFlags[static_cast<size_t>(i)] == 1) return true;
    }
    return false;
}

void CNoteReplaceText::OnNoteReplaceAllFinished(int total) {
    ORVI_LOG(1, kReplaceTextLog, "CNoteReplaceText::OnNoteReplaceAllFinished() total = %d", total);
    if (total <= 0) return;
    if (ControlCore::NoteHelper* note = BindNote()) note->updateNote(0);
    // The known hits point at text that has been replaced, so they are dropped and a new search is
    // asked for. This is done before the popup, which may let other events in.
    m_nState = kSearchNeeded;
    ClearHits();
    m_nCurrentHit = -1;
    m_replace->setEnabled(false);
    m_replaceAll->setEnabled(false);
    // One replacement has a text of its own. For more, the number is put into the text here, so it
    // is passed as text with the id 0.
    if (total == 1)
        ShowPopup(IDS_FR_REPLACE, IDS_FR_ONE_REPLACED);
    else
        ShowPopup(
            IDS_FR_REPLACE, 0,
            KavelString(IDS_FR_MANY_REPLACED).replace(QLatin1String("%d"), QString::number(total)));
}

// ---- View changes, popups and keys

void CNoteReplaceText::OnNoteTextFindModeChange(int pageListShown) {
    // The value 2 means that the page list shows and turns 1 into 2 and 3 into 4; other values
    // turn them back. Going from 3 to 4 closes the bar, as SetMode does for mode 4.
    int mode = m_nMode;
    if (pageListShown == 2) {
        if (mode == 1) mode = 2;
        if (mode == 3) mode = 4;
    } else {
        if (mode == 2) mode = 1;
        if (mode == 4) mode = 3;
    }
    SetMode(mode);
}

void CNoteReplaceText::ShowPopup(int titleId, int textId, const QString& text) {
    CSearchPopup popup(this);
    popup.SetTitle(KavelString(titleId));
    // The passed text counts just when the id is 0.
    popup.SetMessage(textId != 0 ? KavelString(textId) : text);
    // A function set in m_runModal runs the popup in place of its own modal loop.
    if (m_runModal)
        m_runModal(popup);
    else
        popup.DoModal();
}

bool CNoteReplaceText::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The bar's own keys are not the frame's shortcuts while it has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() == Qt::ControlModifier;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_F3 ||
            (ctrl && (key->key() == Qt::Key_H || key->key() == Qt::Key_F))) {
            // Accepting the override makes Qt send the key on as an ordinary key press, which then
            // comes back through this filter to HandleKey.
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress)
        return HandleKey(watched, static_cast<QKeyEvent*>(event));
    return CKavelDialog::eventFilter(watched, event);
}

// True swallows the key, false lets the focused child have it. The slots are called directly, past
// the enabled state of the buttons, so they check for themselves whether they can act. Ctrl must
// be the one modifier held, so Ctrl+Shift+F is left alone.
bool CNoteReplaceText::HandleKey(QObject* watched, QKeyEvent* key) {
    const bool ctrl = key->modifiers() == Qt::ControlModifier;
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Left to the button, which is auto-default and clicks itself.
            if (watched == m_close) return false;
            const bool findText = !m_findEdit->text().isEmpty();
            const bool replaceText = !m_replaceEdit->text().isEmpty();
            if ((watched == m_findEdit || watched == m_findNext) && findText) {
                OnClickedNoteReplaceFindNextBtn();
                return true;
            }
            if (watched == m_findPrev && findText) {
                OnClickedNoteReplaceFindPrevBtn();
                return true;
            }
            // A replacement the buttons refused (equal but for case) is not made by Enter.
            const bool differ = TextsDiffer(m_findEdit->text(), m_replaceEdit->text());
            if ((watched == m_replaceEdit || watched == m_replace) && replaceText && differ) {
                OnClickedNoteReplaceReplaceBtn();
                return true;
            }
            if (watched == m_replaceAll && replaceText && differ) {
                OnClickedNoteReplaceReplaceAllBtn();
                return true;
            }
            const bool anyEnabled = m_findNext->isEnabled() || m_findPrev->isEnabled() ||
                                    m_replace->isEnabled() || m_replaceAll->isEnabled();
            // Enter that fits no action closes the bar while a button is enabled. This happens,
            // for example, in an empty replacement edit when there is a text to find.
            if (anyEnabled) {
                OnBnClickedCancel();
                return true;
            }
            if (!findText && !replaceText) {
                OnBnClickedCancel();
                return false;
            }
            // Reached with just one text filled in and no button enabled, for example Enter in an
            // empty find edit beside a replacement. The key is swallowed and the bar stays open.
            return true;
        }
        case Qt::Key_H:
            if (!ctrl) return false;
            // Ctrl+H and Ctrl+F switch between finding and replacing. The key is swallowed even if
            // the mode already fits.
            if (m_nMode == 1) SetMode(3);
            return true;
        case Qt::Key_F:
            if (!ctrl) return false;
            if (m_nMode == 3)
                SetMode(1);
            else if (m_nMode == 4)
                SetMode(2);
            return true;
        case Qt::Key_F3:
            // Steps to the next hit in each mode, also where the Find Next button would send the
            // page list.
            if (m_nState == kSearchNeeded)
                ReadyTextFind();
            else if (m_nState == kHitsKnown)
                NextTextFind();
            return true;
        default:
            return false;
    }
}
