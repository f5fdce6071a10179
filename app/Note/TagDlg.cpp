#include "Note/TagDlg.h"

#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <algorithm>
#include <string>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"
#include "Note/ACEdit.h"
#include "Note/NoteEditView.h"
#include "Note/NoteTagStore.h"
#include "NoteHelper/NoteHelper.h"
#include "TagManager/TagManager.h"
#include "orvi/Log.h"

namespace {

constexpr const char* kLogPrefix = "[APP] ";

// Only the blank (code 32) is trimmed, as the tag strip trims.
QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

bool HasRefusedChar(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return CACEdit::IsRefusedChar(c); });
}

// Rows sort as a sorted list box sorts them: letter case ignored first, then code order.
class TagRow : public QListWidgetItem {
public:
    explicit TagRow(const QString& text) : QListWidgetItem(text) {}
    bool operator<(const QListWidgetItem& other) const override {
        const int folded = text().compare(other.text(), Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : text() < other.text();
    }
};

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The current page's tags of the active note; empty without one.
QStringList CurrentPageTags() {
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    if (!NoteTagTarget::Active().Resolve(&note, &page)) return {};
    return CNoteTagStore::PageTags(page);
}

QString ActiveNotePath() {
    ControlCore::NoteHelper* note = nullptr;
    Orvi::PageDoc* page = nullptr;
    if (!NoteTagTarget::Active().Resolve(&note, &page)) return {};
    return note->getCurrentNoteFullPath();
}

}  // namespace

CTagDlg::CTagDlg(QWidget* parent) : CKavelDialog(kTemplateId, parent) {
    setObjectName(QStringLiteral("TagDlg"));
    setWindowTitle(KavelString(2079));
    resize(461, 329);

    QFont font = UiLogFont;
    font.setPixelSize(16);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("TagList"));
    m_list->setFont(font);
    m_list->setSortingEnabled(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setUniformItemSizes(true);
    m_list->installEventFilter(this);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("TagEdit"));
    m_edit->setFont(font);
    m_edit->setMaxLength(kMaxTagLength);
    m_edit->installEventFilter(this);

    m_add = new QPushButton(KavelString(2032), this);
    m_add->setObjectName(QStringLiteral("AddButton"));
    m_add->setEnabled(false);
    m_ok = new QPushButton(KavelString(59441), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setEnabled(false);
    m_cancel = new QPushButton(KavelString(59442), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* button : {m_add, m_ok, m_cancel}) button->setAutoDefault(false);
    m_ok->setDefault(true);

    const int h = height();
    m_cancel->setGeometry(351, h - 34, 86, 26);
    m_ok->setGeometry(255, h - 34, 86, 26);
    m_add->setGeometry(351, 213, 86, 26);
    m_edit->setGeometry(24, 213, 317, 30);
    m_list->setGeometry(24, 24, 410, 169);

    connect(m_add, &QPushButton::clicked, this, &CTagDlg::OnAdd);
    connect(m_ok, &QPushButton::clicked, this, &CTagDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CTagDlg::reject);
    connect(m_edit, &QLineEdit::textChanged, this, &CTagDlg::OnEditChanged);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { OnTickChanged(); });

    FillTagList();
}

CTagDlg::~CTagDlg() = default;

QString CTagDlg::RowTag(const QString& rowText) {
    return rowText.mid(1);
}

void CTagDlg::ShowMessage(const QString& title, const QString& message, const QString& button) {
    COneButtonDialog box(this);
    box.m_strTitle = title;
    box.m_strMessage = message;
    box.m_strButtonText = button;
    box.DoModal();
}

QListWidgetItem* CTagDlg::AddRow(const QString& tag, bool ticked) {
    auto* row = new TagRow(QLatin1Char(' ') + tag);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    m_list->addItem(row);
    return row;
}

void CTagDlg::FillTagList() {
    const int n = TagManager::getLibraryTagCount();
    if (n <= 0) return;
    std::vector<std::string> tags;
    tags.reserve(static_cast<size_t>(std::min(n, 100000)));
    TagManager::getLibraryTagList(tags);
    QSet<QString> seen;
    for (const std::string& tag : tags) {
        const QString text = FromUtf8(tag);
        if (text.isEmpty() || seen.contains(text)) continue;
        seen.insert(text);
        m_libraryTags << text;
    }
    const QStringList pageTags = CurrentPageTags();
    const QSignalBlocker quiet(m_list);
    for (const QString& tag : m_libraryTags) AddRow(tag, pageTags.contains(tag));
}

bool CTagDlg::TicksMatchPage() const {
    const QStringList pageTags = CurrentPageTags();
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* row = m_list->item(i);
        if (row->checkState() == Qt::PartiallyChecked) continue;
        const bool ticked = row->checkState() == Qt::Checked;
        if (ticked != pageTags.contains(RowTag(row->text()))) return false;
    }
    return true;
}

void CTagDlg::OnTickChanged() {
    if (!NoteTagTarget::Active().view) return;
    m_ok->setEnabled(!TicksMatchPage());
}

void CTagDlg::SetDefaultButton(int id) {
    m_add->setDefault(id == kAddId);
    m_ok->setDefault(false);
    m_cancel->setDefault(id == IDCANCEL);
}

void CTagDlg::ShowRefusedBox() {
    ShowMessage(KavelString(57344), KavelString(59460), KavelString(59441));
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CTagDlg::OnEditChanged() {
    if (m_reverting) return;
    const QString text = m_edit->text();
    if (HasRefusedChar(text)) {
        // A paste, a drop or an input method's commit brought a refused character in: the edit
        // goes back to what it held before.
        m_reverting = true;
        const int caret = std::min<int>(m_edit->cursorPosition(), m_accepted.size());
        m_edit->setText(m_accepted);
        m_edit->setCursorPosition(caret);
        m_reverting = false;
        ShowRefusedBox();
        return;
    }
    m_accepted = text;
    const bool blank = TrimBlanks(text).isEmpty();
    m_add->setEnabled(!blank);
    SetDefaultButton(blank ? IDCANCEL : kAddId);
}

void CTagDlg::OnAdd() {
    m_strTag = TrimBlanks(m_edit->text());
    for (int i = 0; i < m_list->count(); ++i) {
        const QString tag = RowTag(m_list->item(i)->text());
        if (tag == m_strTag) {
            COneButtonDialog texts;
            texts.SetDuplicateTagMessage(tag);
            ShowMessage(KavelString(110), texts.m_strMessage, KavelString(59448));
            return;
        }
    }
    if (!m_strTag.isEmpty() && CNoteTagStore::IsStorableTag(m_strTag)) {
        const QByteArray utf8 = m_strTag.toUtf8();
        if (TagManager::createTag(
                std::string(utf8.constData(), static_cast<size_t>(utf8.size())))) {
            SendToLibraryBar(kLibraryChanged, 0, 0);
            const QSignalBlocker quiet(m_list);
            m_libraryTags << m_strTag;
            AddRow(m_strTag, false);
        }
    }
    m_strTag.clear();
    m_add->setEnabled(false);
    {
        const QSignalBlocker quiet(m_edit);
        m_edit->clear();
        m_accepted.clear();
    }
    SetDefaultButton(IDCANCEL);
    m_cancel->setFocus(Qt::OtherFocusReason);
}

void CTagDlg::AddTagToNote(const QString& tag) {
    CNoteTagStore::AddTagToNote(NoteTagTarget::Active(), tag, "AddTagToNote()",
                                " : NoteHelper is NULL");
}

void CTagDlg::DeleteTagToNote(const QString& tag) {
    CNoteTagStore::DeleteTagToNote(NoteTagTarget::Active(), tag, "DeleteTagToNote()",
                                   " : NoteHelper is NULL");
}

void CTagDlg::accept() {
    ORVI_LOG(1, kLogPrefix, "CTagDlg::OnOK()");
    const QStringList pageTags = CurrentPageTags();
    const QString notePath = ActiveNotePath();
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* row = m_list->item(i);
        const QString tag = RowTag(row->text());
        if (row->checkState() == Qt::Checked) {
            if (!pageTags.contains(tag)) AddTagToNote(tag);
        } else if (row->checkState() == Qt::Unchecked && pageTags.contains(tag)) {
            DeleteTagToNote(tag);
            CNoteTagStore::ForgetTagIfUnused(tag, notePath);
        }
    }
    SendMessageToMainFrame(UM_RELOAD_TAG_BAR, 0, 0);
    done(IDOK);
}

bool CTagDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_edit && HasRefusedChar(key->text())) {
            ShowRefusedBox();
            return true;
        }
        // The space bar never toggles a tick.
        if (watched == m_list && key->key() == Qt::Key_Space) return true;
    }
    return CKavelDialog::eventFilter(watched, event);
}

void CTagDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(240, 240, 240));
    painter.setPen(QColor(180, 180, 180));
    painter.drawLine(0, h - 46, w, h - 46);
    painter.setPen(QColor(216, 216, 216));
    painter.drawLine(0, h - 45, w, h - 45);
}
