/*
 * Drives the dialog that asks whether an existing file is to be replaced, and checks its shortened
 * names, its two layouts and the messages it sends with an answer. Each layout or answer case sets
 * the public members first, then calls Prepare to read the geometry or DoModal to answer. For the
 * answers, an AnswerSink handed to the constructor receives the notify events, while a zero timer
 * clicks a button inside the modal loop. The modal result, the apply-to-all member and the
 * recorded messages are then compared.
 */
#include "Common/FileExistDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "Common/KavelMessage.h"

namespace {

// A notify window that keeps the answers it is sent.
class AnswerSink : public QWidget {
public:
    bool event(QEvent* event) override {
        if (event->type() != CKavelMessageEvent::EventType()) return QWidget::event(event);
        auto& message = static_cast<CKavelMessageEvent&>(*event);
        answers.push_back({message.message, message.wParam});
        return true;
    }
    std::vector<std::pair<int, intptr_t>> answers;
};

int RunFileExist(FileExistDialog& box, const std::function<void()>& action) {
    // Queued before DoModal blocks, so the action runs from the modal loop once the box is up. It
    // has to end the box, or DoModal does not return.
    QTimer::singleShot(0, &box, [&box, action] {
        if (box.isVisible()) action();
    });
    return box.DoModal();
}

// A surrogate pair counts as one character. Names of up to 20 characters stay whole, longer ones
// become 18 and three dots: 17 x and 4 faces are 21 characters in 25 units, so 17 x, one whole
// face and the dots remain.
TEST(FileExistDialogTest, NamesAreCutOnWholeCharacters) {
    const QString face = QString::fromUtf16(u"\U0001F600");  // one character, two units
    const struct {
        QString path;
        QString shown;
    } cases[] = {
        {QStringLiteral("/a/b/") + QString(20, QLatin1Char('x')), QString(20, QLatin1Char('x'))},
        {QStringLiteral("C:\\d\\") + QString(21, QLatin1Char('x')),
         QString(18, QLatin1Char('x')) + QStringLiteral("...")},
        {face.repeated(20), face.repeated(20)},
        {face.repeated(21), face.repeated(18) + QStringLiteral("...")},
        {QString(17, QLatin1Char('x')) + face.repeated(4),
         QString(17, QLatin1Char('x')) + face + QStringLiteral("...")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExistDialog::ShownName(c.path), c.shown) << c.path.size();
}

TEST(FileExistDialogTest, LayoutsForOneItemAndForSeveral) {
    InitDialogGlobals();
    FileExistDialog single;
    single.m_bSingleItem = true;
    single.m_nMessageKind = 1;
    single.m_strPath = QStringLiteral("/notes/Trip.kvx");
    single.Prepare();
    EXPECT_EQ(single.size(), QSize(458, CaptionHeight + 133));
    EXPECT_FALSE(single.GetApplyAll()->isVisibleTo(&single));
    EXPECT_EQ(single.GetMessageLabel()->text(),
              QStringLiteral("A file with the same name (Trip.kvx) already exists on the device. "
                             "Replace this file?"));
    EXPECT_EQ(single.GetYesButton()->geometry(), QRect(262, 97, 86, 26));
    EXPECT_EQ(single.windowTitle(), QStringLiteral("Kavel"));

    FileExistDialog several;
    several.m_nMessageKind = 2;
    several.m_strPath = QStringLiteral("/notes/Work");
    several.Prepare();
    const int width = QFontMetrics(KavelDialogFont(QFont::Normal))
                          .horizontalAdvance(several.GetMessageLabel()->text());
    // A rest of up to 29 pixels gets no line of its own: a text 660 wide gives 2 lines and h 32,
    // one 700 wide leaves 60 over and gives 3 lines and h 48.
    const int lines = width / 320;
    const int h = (width - lines * 320 > 29 ? lines + 1 : lines) * 16;
    EXPECT_EQ(several.size(), QSize(458, CaptionHeight + h + 146));
    EXPECT_TRUE(several.GetApplyAll()->isVisibleTo(&several));
    EXPECT_EQ(several.GetApplyAll()->geometry(), QRect(86, h + 53, 320, 17));
    EXPECT_EQ(several.GetYesButton()->geometry(), QRect(264, h + 109, 86, 26));
    EXPECT_EQ(several.GetNoButton()->geometry(), QRect(358, h + 109, 86, 26));
}

TEST(FileExistDialogTest, AnswersGoToTheNotifyWindowUnlessSuppressed) {
    InitDialogGlobals();
    const struct {
        bool single, apply, suppress;
        bool yes;
        int result;
        std::vector<std::pair<int, intptr_t>> answers;
    } cases[] = {
        {false, true, false, true, IDOK, {{1170, 1}}},
        {false, false, false, false, IDCANCEL, {{1171, 0}}},
        {true, true, false, true, IDOK, {{1170, 0}}},  // no box for one item
        {false, true, true, true, IDOK, {}},
    };
    for (const auto& c : cases) {
        // Declared before the box, so the window that is notified outlives it.
        AnswerSink sink;
        FileExistDialog box(&sink);
        box.m_bSingleItem = c.single;
        box.m_bNoNotify2 = c.suppress;
        box.m_strPath = QStringLiteral("/n/a.kvx");
        const int result = RunFileExist(box, [&box, c] {
            // Ticked even for a single item, where the check box is hidden: the tick must then
            // reach neither m_bApplyAll nor wParam.
            box.GetApplyAll()->setChecked(c.apply);
            (c.yes ? box.GetYesButton() : box.GetNoButton())->click();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(box.m_bApplyAll, c.apply && !c.single);
        EXPECT_EQ(sink.answers, c.answers);
    }
}

}  // namespace
