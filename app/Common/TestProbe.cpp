/*
 * Answers one-line text queries on a local socket with the state of the program's widgets, so that
 * a test in another process can find and check them. InstallTestProbe starts the server and an
 * event filter only when an environment variable gives a socket name. Each connection goes to
 * Serve, which waits for one line, passes it to Answer, writes the reply and disconnects. A tree
 * query walks the visible windows through AddTree, which appends one Describe object per widget to
 * a flat array linked by parent ids. The remaining queries read counts that the event filter
 * gathers.
 */
#include "Common/TestProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>
#include <QtGlobal>

#include "Common/PictureButton.h"

namespace {

// The longest query line; a longer one is refused.
constexpr qint64 kMaxQuery = 256;
// The most entries listed of one item view (rows of a list, a tree's shown rows).
constexpr int kMaxViewItems = 500;

// The object's address serves as its identity, so an id is good only while the object lives; a
// later object may get the same address. Null gives an empty string.
QString Id(const QObject* object) {
    return object ? QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(object), 0, 16)
                  : QString();
}

// Rich text as the user reads it.
QString PlainText(const QString& text) {
    // Plain text is returned untouched, since parsing it as HTML would merge its line breaks and
    // repeated blanks.
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

void PutRect(QJsonObject& out, const QRect& rect) {
    out[QStringLiteral("x")] = rect.x();
    out[QStringLiteral("y")] = rect.y();
    out[QStringLiteral("w")] = rect.width();
    out[QStringLiteral("h")] = rect.height();
}

// The rectangle must be in the widget's own coordinates. Only its corner is mapped; the size
// carries over.
QRect GlobalRect(const QWidget* widget, const QRect& local) {
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

QJsonObject ActionEntry(const QAction* action, const QRect& globalRect) {
    QJsonObject entry;
    entry[QStringLiteral("text")] = action->text();
    entry[QStringLiteral("toolTip")] = action->toolTip();
    entry[QStringLiteral("enabled")] = action->isEnabled();
    entry[QStringLiteral("visible")] = action->isVisible();
    entry[QStringLiteral("checkable")] = action->isCheckable();
    entry[QStringLiteral("checked")] = action->isChecked();
    entry[QStringLiteral("separator")] = action->isSeparator();
    entry[QStringLiteral("submenu")] = action->menu() != nullptr;
    // The portable form does not change with the platform or the interface language, so a test can
    // compare it literally.
    entry[QStringLiteral("shortcut")] = action->shortcut().toString(QKeySequence::PortableText);
    PutRect(entry, globalRect);
    return entry;
}

// Menu and menu bar entries are actions, not child widgets, so AddTree would never reach them;
// their places come from the action geometry instead.
QJsonArray ActionItems(const QWidget* widget) {
    QJsonArray items;
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (QAction* action : menu->actions())
            items.append(ActionEntry(action, GlobalRect(menu, menu->actionGeometry(action))));
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
        for (QAction* action : bar->actions())
            items.append(ActionEntry(action, GlobalRect(bar, bar->actionGeometry(action))));
    } else if (const auto* toolBar = qobject_cast<const QToolBar*>(widget)) {
        for (QAction* action : toolBar->actions()) {
            const QWidget* button = toolBar->widgetForAction(action);
            // An action for which the tool bar has no widget is still listed, with a rectangle of
            // zeros.
            const QRect rect = button ? GlobalRect(toolBar, button->geometry()) : QRect(0, 0, 0, 0);
            items.append(ActionEntry(action, rect));
        }
    }
    return items;
}

QJsonArray TabItems(const QTabBar* bar) {
    QJsonArray items;
    for (int i = 0; i < bar->count(); ++i) {
        QJsonObject entry;
        entry[QStringLiteral("text")] = bar->tabText(i);
        entry[QStringLiteral("toolTip")] = bar->tabToolTip(i);
        entry[QStringLiteral("enabled")] = bar->isTabEnabled(i);
        entry[QStringLiteral("visible")] = bar->isTabVisible(i);
        entry[QStringLiteral("current")] = bar->currentIndex() == i;
        PutRect(entry, GlobalRect(bar, bar->tabRect(i)));
        items.append(entry);
    }
    return items;
}

bool IsIconView(const QAbstractItemView* view) {
    const auto* list = qobject_cast<const QListView*>(view);
    return list != nullptr && list->viewMode() == QListView::IconMode;
}

// Lists column 0 depth first, each parent ahead of its children, and enters only the expanded
// nodes of a tree. The limit counts the shared array, not one level: with 499 entries present one
// more is added, and then the loops at every depth stop.
void AddViewItems(const QAbstractItemView* view, const QModelIndex& parent, QJsonArray& items) {
    const QAbstractItemModel* model = view->model();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const QWidget* viewport = view->viewport();
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows && items.size() < kMaxViewItems; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // In viewport coordinates, which is why the viewport and not the view does the mapping
        // below. A tree row starting at x 40 with a size hint of 170 ends at 210, so it does not
        // fit a viewport 200 wide.
        const QRect rect = view->visualRect(index);
        QJsonObject entry;
        entry[QStringLiteral("text")] = index.data(Qt::DisplayRole).toString();
        entry[QStringLiteral("toolTip")] = index.data(Qt::ToolTipRole).toString();
        entry[QStringLiteral("enabled")] = (model->flags(index) & Qt::ItemIsEnabled) != 0;
        // An item that is only partly scrolled into view counts as visible.
        entry[QStringLiteral("visible")] = rect.isValid() && viewport->rect().intersects(rect);
        entry[QStringLiteral("current")] = view->currentIndex() == index;
        // Whether the item's icon and whole text have room from where it starts to the
        // viewport's right edge (a list or tree row; an icon view's cell is its own).
        if (!IsIconView(view) && rect.isValid())
            entry[QStringLiteral("fits")] =
                rect.left() + view->sizeHintForIndex(index).width() <= viewport->width();
        entry[QStringLiteral("checked")] = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (view->selectionModel())
            entry[QStringLiteral("selected")] = view->selectionModel()->isSelected(index);
        PutRect(entry, GlobalRect(viewport, rect));
        items.append(entry);
        if (tree && tree->isExpanded(index)) AddViewItems(view, index, items);
    }
}

QJsonArray ComboItems(const QComboBox* box) {
    QJsonArray items;
    // The shared limit applies here too, so a current entry beyond the first 500 is not in the
    // list.
    for (int i = 0; i < box->count() && i < kMaxViewItems; ++i) {
        QJsonObject entry;
        entry[QStringLiteral("text")] = box->itemText(i);
        entry[QStringLiteral("current")] = box->currentIndex() == i;
        items.append(entry);
    }
    return items;
}

// Whether a button's text fits the room its style gives the label.
void PutButtonFit(QJsonObject& out, const QAbstractButton* button) {
    const QString text = button->text();
    if (text.isEmpty()) return;
    // With this flag the ampersand that marks a mnemonic takes no width, as when the button is
    // drawn.
    const QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, text);
    // The whole button is the room for kinds not handled below, such as tool buttons.
    QRect room = button->rect();
    QStyleOptionButton option;
    // initFrom copies only general widget state, so the text and icon have to be set by hand
    // before the style is asked for the contents area.
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    int iconWidth = 0;
    // Four pixels stand for the gap between icon and text: a text 60 wide with an icon of 16 needs
    // 80.
    if (!button->icon().isNull()) iconWidth = button->iconSize().width() + 4;
    if (qobject_cast<const QPushButton*>(button)) {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    } else if (qobject_cast<const QCheckBox*>(button)) {
        room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
    } else if (qobject_cast<const QRadioButton*>(button)) {
        room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
    }
    out[QStringLiteral("needW")] = need.width() + iconWidth;
    out[QStringLiteral("needH")] = need.height();
    out[QStringLiteral("fits")] =
        need.width() + iconWidth <= room.width() && need.height() <= room.height();
}

// Whether a label's text fits the label: a wrapped one in its height at its width, another in
// its size. The last line needs the font's height, not its line spacing (the glyphs end there).
void PutLabelFit(QJsonObject& out, const QLabel* label) {
    if (label->text().isEmpty()) return;
    const QFontMetrics metrics = label->fontMetrics();
    // The space between lines that would follow the last one. With a line spacing of 17 and a
    // height of 15 it is 2.
    const int leading = qMax(0, metrics.lineSpacing() - metrics.height());
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        // heightForWidth covers the whole label, margins included, so it is compared with the
        // label's full height and not with the contents rectangle. Three lines at a spacing of 17
        // give 51, less 2 is 49.
        const int needH = label->heightForWidth(label->width()) - leading;
        out[QStringLiteral("needW")] = label->width();
        out[QStringLiteral("needH")] = needH;
        out[QStringLiteral("fits")] = needH <= label->height();
        return;
    }
    QSize need;
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        need = label->sizeHint() - QSize(0, leading);
        // The size hint includes the frame and contents margins, while room does not, so their
        // share is taken off. For a label 102 wide with 100 inside, a hint of 92 becomes 90.
        need -= QSize(label->width() - room.width(), label->height() - room.height());
    } else {
        // The oversized rectangle keeps the measurement from being limited by the label's present
        // size.
        const QRect box =
            metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, label->text());
        const int lines = static_cast<int>(label->text().count(QLatin1Char('\n'))) + 1;
        // Only the gaps between lines use the line spacing: three lines at spacing 17 and height
        // 15 need 2 x 17 + 15 = 49.
        need = QSize(box.width(), (lines - 1) * metrics.lineSpacing() + metrics.height());
        // A negative indent asks Qt to choose one and counts as 0 here. The label's margin lies
        // inside contentsRect, so it is added to the need on both sides.
        const int indent = qMax(0, label->indent());
        need += QSize(2 * label->margin() + indent, 2 * label->margin());
    }
    out[QStringLiteral("needW")] = need.width();
    out[QStringLiteral("needH")] = need.height();
    out[QStringLiteral("fits")] = need.width() <= room.width() && need.height() <= room.height();
}

// Lets a test look for a base class such as QPushButton and still find a subclass of it. The chain
// ends with QWidget, since its own bases are common to every widget.
QJsonArray ClassChain(const QObject* object) {
    QJsonArray chain;
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        chain.append(QString::fromLatin1(meta->className()));
        if (qstrcmp(meta->className(), "QWidget") == 0) break;
    }
    return chain;
}

QString WindowKind(const QWidget* window) {
    switch (window->windowType()) {
        case Qt::Popup:
            return QStringLiteral("popup");
        case Qt::ToolTip:
            return QStringLiteral("tooltip");
        case Qt::Dialog:
        case Qt::Sheet:
            return QStringLiteral("dialog");
        case Qt::Tool:
            return QStringLiteral("tool");
        case Qt::SplashScreen:
            return QStringLiteral("splash");
        default:
            return QStringLiteral("window");
    }
}

// The first matching branch below decides the text and the extra keys, so the order of the casts
// matters. Keys that do not apply to a widget are left out, except for the text, which is written
// even when empty.
QJsonObject Describe(const QWidget* widget) {
    QJsonObject out;
    out[QStringLiteral("id")] = Id(widget);
    // A window gets no parent id even when it has a parent widget, so parent links never cross
    // from one window into another.
    out[QStringLiteral("parent")] = widget->isWindow() ? QString() : Id(widget->parentWidget());
    out[QStringLiteral("window")] = Id(widget->window());
    out[QStringLiteral("class")] = QString::fromLatin1(widget->metaObject()->className());
    out[QStringLiteral("classes")] = ClassChain(widget);
    out[QStringLiteral("name")] = widget->objectName();
    out[QStringLiteral("toolTip")] = widget->toolTip();
    out[QStringLiteral("accessibleName")] = widget->accessibleName();
    out[QStringLiteral("visible")] = widget->isVisible();
    out[QStringLiteral("enabled")] = widget->isEnabled();
    out[QStringLiteral("focus")] = widget->hasFocus();
    PutRect(out, GlobalRect(widget, widget->rect()));
    if (widget->isWindow()) {
        out[QStringLiteral("title")] = widget->windowTitle();
        out[QStringLiteral("kind")] = WindowKind(widget);
        out[QStringLiteral("modal")] = widget->isModal();
        out[QStringLiteral("active")] = widget->isActiveWindow();
        // internalWinId gives 0 when there is no native window yet; winId would create one and so
        // change the program being observed.
        out[QStringLiteral("winId")] = QString::number(widget->internalWinId());
    }
    QString text;
    // Stands outside the chain so that a picture button also passes through whichever branch below
    // suits it.
    if (const auto* picture = qobject_cast<const CPictureButton*>(widget))
        out[QStringLiteral("command")] = picture->GetCtrlId();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
        out[QStringLiteral("checkable")] = button->isCheckable();
        out[QStringLiteral("checked")] = button->isChecked();
        PutButtonFit(out, button);
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = PlainText(label->text());
        PutLabelFit(out, label);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        text = edit->text();
        out[QStringLiteral("placeholder")] = edit->placeholderText();
    } else if (const auto* textEdit = qobject_cast<const QTextEdit*>(widget)) {
        text = textEdit->toPlainText();
    } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        text = plain->toPlainText();
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        text = group->title();
        out[QStringLiteral("checkable")] = group->isCheckable();
        out[QStringLiteral("checked")] = group->isChecked();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        text = combo->currentText();
        out[QStringLiteral("items")] = ComboItems(combo);
    } else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        text = spin->text();
    } else if (const auto* slider = qobject_cast<const QAbstractSlider*>(widget)) {
        // Qt's sliders have a sliderPosition property too, so they must be caught before the
        // branch that tests for it, or their range would be lost.
        out[QStringLiteral("value")] = slider->value();
        out[QStringLiteral("minimum")] = slider->minimum();
        out[QStringLiteral("maximum")] = slider->maximum();
    } else if (const QVariant position = widget->property("sliderPosition"); position.isValid()) {
        // The program's own picture slider.
        out[QStringLiteral("value")] = position.toInt();
    } else if (const auto* progress = qobject_cast<const QProgressBar*>(widget)) {
        out[QStringLiteral("value")] = progress->value();
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
        out[QStringLiteral("items")] = TabItems(tabs);
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
        QJsonArray items;
        // A view without a model reports an empty list. The walk starts at the view's root index,
        // which need not be the top of the model.
        if (view->model()) AddViewItems(view, view->rootIndex(), items);
        out[QStringLiteral("items")] = items;
    }
    if (qobject_cast<const QMenu*>(widget) || qobject_cast<const QMenuBar*>(widget) ||
        qobject_cast<const QToolBar*>(widget))
        out[QStringLiteral("items")] = ActionItems(widget);
    out[QStringLiteral("text")] = text;
    return out;
}

// Appends the widget before its children, so a parent id refers to an entry already in the array.
void AddTree(const QWidget* widget, bool all, QJsonArray& widgets) {
    widgets.append(Describe(widget));
    for (const QObject* child : widget->children()) {
        const auto* childWidget = qobject_cast<const QWidget*>(child);
        // Child windows are reached through the application's top-level list; following them here
        // as well would list them twice.
        if (!childWidget || childWidget->isWindow()) continue;
        // Skipping a hidden widget skips its whole subtree, whose widgets cannot be visible
        // either.
        if (!all && !childWidget->isVisible()) continue;
        AddTree(childWidget, all, widgets);
    }
}

// Counts the pointer button releases the program's windows get, so that a test can wait until
// a click it sent has arrived before it sends keys (a window manager may hold a click while it
// focuses the window, and keys sent meanwhile would arrive first). Counts as well how often a
// label came to show each text (painted with it after another text or none), so that a test sees
// a text the program shows only for a moment (a "Saved" in the status bar) even when none of its
// looks falls in that moment.
class InputCounter : public QObject {
public:
    using QObject::QObject;
    qint64 releases() const { return m_releases; }
    qint64 showings(const QString& text) const { return m_showings.value(text, 0); }

protected:
    // Installed on the application, so it sees events before their receivers do; returning false
    // lets each one go on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt delivers a release to the QWindow and then again to the widget under it. Counting
        // only window objects makes one click count once.
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType()) ++m_releases;
        if (event->type() == QEvent::Paint) {
            if (const auto* label = qobject_cast<const QLabel*>(watched)) painted(label);
        }
        return false;
    }

private:
    // The labels and texts remembered are bounded: a program that makes labels without end
    // (a list of thousands) keeps the probe's memory small, and counts only what fits.
    static constexpr int kMaxLabels = 4096;
    static constexpr int kMaxTexts = 4096;

    // Counts changes of text, not paints. A label showing "Saved", then nothing, then "Saved"
    // again adds 2, while repainting it with the same text adds none.
    void painted(const QLabel* label) {
        const QString text = PlainText(label->text());
        auto last = m_lastPainted.find(label);
        if (last == m_lastPainted.end()) {
            // At the limit new labels are ignored, but those already remembered go on being
            // counted.
            if (m_lastPainted.size() >= kMaxLabels) return;
            last = m_lastPainted.insert(label, QString());
            // Forgetting a destroyed label frees its place and keeps a new label at the same
            // address from inheriting the old text.
            connect(label, &QObject::destroyed, this,
                    [this, label] { m_lastPainted.remove(label); });
        }
        if (*last == text) return;
        *last = text;
        // The empty text has already been stored at this point, so the same words coming back
        // later count as a new showing.
        if (text.isEmpty()) return;
        auto count = m_showings.find(text);
        if (count == m_showings.end()) {
            if (m_showings.size() >= kMaxTexts) return;
            count = m_showings.insert(text, 0);
        }
        ++*count;
    }

    qint64 m_releases = 0;
    QHash<const QLabel*, QString> m_lastPainted;
    QHash<QString, qint64> m_showings;
};

// Null until InstallTestProbe has a listening server; the application object owns the counter.
InputCounter* g_inputCounter = nullptr;

QByteArray Answer(const QByteArray& query) {
    if (query == "ping") return QByteArrayLiteral("pong\n");
    if (query == "input")
        return "releases " +
               QByteArray::number(g_inputCounter != nullptr ? g_inputCounter->releases() : 0) +
               '\n';
    if (query.startsWith("shown ")) {
        // Drops the six characters of the keyword and its blank: "shown Saved" asks for "Saved".
        // The text must match exactly, in the plain form the label was counted under.
        const QString text = QString::fromUtf8(query.mid(6));
        return "shown " +
               QByteArray::number(g_inputCounter != nullptr ? g_inputCounter->showings(text) : 0) +
               '\n';
    }
    if (query != "tree" && query != "tree all") return QByteArrayLiteral("error unknown query\n");
    // This adds the hidden widgets inside visible windows; hidden windows are left out of both
    // forms.
    const bool all = query == "tree all";
    QJsonArray widgets;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) AddTree(window, all, widgets);
    QJsonObject reply;
    // These four ids are empty strings when there is no such widget.
    reply[QStringLiteral("active")] = Id(QApplication::activeWindow());
    reply[QStringLiteral("modal")] = Id(QApplication::activeModalWidget());
    reply[QStringLiteral("popup")] = Id(QApplication::activePopupWidget());
    reply[QStringLiteral("focus")] = Id(QApplication::focusWidget());
    reply[QStringLiteral("widgets")] = widgets;
    // Compact JSON holds no line breaks, as those within texts are escaped, so the reply is a
    // single line ended by this newline.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n';
}

// One query is served per connection. The socket is the context of its own handlers and deletes
// itself once disconnected.
void Serve(QLocalSocket* socket) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        // A line may arrive in pieces, so nothing is read until its newline is there. More than
        // 256 bytes without one end the connection, which bounds what is buffered.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > kMaxQuery) socket->abort();
            return;
        }
        const QByteArray query = socket->readLine(kMaxQuery).trimmed();
        socket->write(Answer(query));
        // Qt finishes writing the pending reply before it closes the connection.
        socket->disconnectFromServer();
    });
}

}  // namespace

// Without the variable, or with an empty one, neither the server nor the event filter is created
// and the program runs as usual.
void InstallTestProbe(QObject* application) {
    const QString path = qEnvironmentVariable("KAVEL_TEST_PROBE");
    if (path.isEmpty()) return;
    auto* server = new QLocalServer(application);
    // Limits the socket to the user running the program; it has to be set before listen to take
    // effect.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // On Unix a crashed run leaves its socket file behind, and listen would fail on the name still
    // in use.
    QLocalServer::removeServer(path);
    if (!server->listen(path)) {
        delete server;
        return;
    }
    g_inputCounter = new InputCounter(application);
    application->installEventFilter(g_inputCounter);
    // Connected only after the counter exists, so queries find it in place. Several connections
    // can be waiting at one signal, hence the loop.
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) Serve(socket);
    });
}
