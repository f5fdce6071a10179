// The pen form over real notes and the real pen modules: choosing pens, colours, sizes and
// alphas, the pens without a module, the preview's cache and presets, and the neutral answers
// without a note.

#include "Note/NoteToolFormPen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "CanvasHelper/CanvasHelper.h"
#include "Note/NotePaletteColor.h"
#include "Note/PresetList.h"
#include "Note/PresetListDialog.h"
#include "Note/PresetListItem.h"
#include "NoteHelper/NoteHelper.h"
#include "SliderDrag.h"
#include "ToolPaneTestRig.h"

namespace {

using tool_pane_test::MessageLog;
using tool_pane_test::ToolPaneTest;

// Stands in for the preset popup and notes each call instead of opening a window. IsVisible()
// follows the latest ShowAt or Hide, so the form sees a popup that behaves consistently, and the
// sizes of the lists tell how often it was opened.
class RecordingPresets : public INotePresetPopup {
public:
    void SetPresetCount(int count) override { counts.push_back(count); }
    void ShowAt(const QPoint& topLeft) override {
        shownAt.push_back(topLeft);
        visible = true;
    }
    void Hide() override {
        ++hides;
        visible = false;
    }
    bool IsVisible() const override { return visible; }

    std::vector<int> counts;
    std::vector<QPoint> shownAt;
    int hides = 0;
    bool visible = false;
};

// Writes each prompt as one line with its parts split by "|", so no box waits for an answer and a
// test can match the kind at the start or the message at the end. The texts go into one arg()
// call, so a percent sign in one is not taken for a place marker.
class RecordingPrompts : public INotePenFormPrompts {
public:
    void ShowLimit(QWidget*, const QString& title, const QString& message,
                   const QString& button) override {
        log << QStringLiteral("limit|%1|%2|%3").arg(title, message, button);
    }
    void ShowExists(QWidget*, const QString& title, const QString& message) override {
        log << QStringLiteral("exists|%1|%2").arg(title, message);
    }
    QStringList log;
};

// Counts the preview's stroke paints and passes them on to the form.
class CountingPreview : public CNotePenButton::INotePenButtonListener {
public:
    // Borrows the form without owning it. The form in turn keeps a plain pointer to this object,
    // so a test that installs one takes it out again before the object goes out of scope.
    explicit CountingPreview(CNoteToolFormPen* form) : m_form(form) {}
    QString GetCurrentPenName() override { return m_form->GetCurrentPenName(); }
    float GetCurrentPenSize() override { return m_form->GetCurrentPenSize(); }
    int GetCurrentPenColor() override { return m_form->GetCurrentPenColor(); }
    int GetCurrentPenAlpha() override { return m_form->GetCurrentPenAlpha(); }
    int GetCurrentPenSizeLevel() override { return m_form->GetCurrentPenSizeLevel(); }
    void DrawPenPreview(QPainter* painter, int left, int top, int right, int bottom) override {
        ++draws;
        m_form->DrawPenPreview(painter, left, top, right, bottom);
    }
    int draws = 0;

private:
    CNoteToolFormPen* m_form;
};

class PenFormTest : public ToolPaneTest {
protected:
    CNoteToolFormPen* Form() const {
        return qobject_cast<CNoteToolFormPen*>(Dialog()->GetForm(CNoteEditModeBar::kPen));
    }
    // A stand-alone form under the test's dialog with recording presets and prompts.
    CNoteToolFormPen* MakeForm() {
        // The test keeps a share of both recorders, so it can read them while the form uses them.
        // The form is a child of the dialog, yet a test may delete it earlier: a QObject leaves
        // its parent's list when destroyed, so it is not deleted twice.
        presets_ = std::make_shared<RecordingPresets>();
        prompts_ = std::make_shared<RecordingPrompts>();
        auto* form = new CNoteToolFormPen(Dialog(), presets_, prompts_);
        form->show();
        return form;
    }
    ControlCore::CanvasHelper* Canvas(CNoteEditView* view) const {
        return view->GetNoteHelper()->getCanvasHelper();
    }
    // Press and release take separate points, which QTest::mouseClick cannot do. That allows a
    // press on the preview's mark with the release outside it, and the reverse.
    static void ClickAt(QWidget* w, QPoint press, QPoint release) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, release);
    }

    std::shared_ptr<RecordingPresets> presets_;
    std::shared_ptr<RecordingPrompts> prompts_;
};

TEST_F(PenFormTest, TheToolDialogHoldsThePenFormWithItsButtonsInPlace) {
    CNoteToolFormPen* form = Form();
    ASSERT_NE(form, nullptr);
    // Two rows of four: columns 42 apart (17, 59, 101, 143), which is one button's width, and rows
    // at 47 and 79. The array order is the pen index, so places[3] belongs to the pencil.
    const QPoint places[8] = {{17, 47}, {59, 47}, {101, 47}, {143, 47},
                              {17, 79}, {59, 79}, {101, 79}, {143, 79}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CNotePenButton* button = form->GetPenButton(i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), QRect(places[i], QSize(42, 27)));
        // The control ids run from 32912 to 32919 in pen order. The tests lean on this when they
        // call OnClickedPen(32912 + 3) to choose the pencil.
        EXPECT_EQ(button->GetCtrlId(), 32912 + i);
        EXPECT_EQ(button->GetPenName(), CNoteToolFormPen::PenNameOf(i));
        EXPECT_FALSE(button->toolTip().isEmpty());
        // The art brush's button is never shown.
        EXPECT_EQ(button->isVisibleTo(form), i != CNoteToolFormPen::kBrush);
    }
    // An index just outside 0 to 7 on either side gives null, not a neighbour's button.
    EXPECT_EQ(form->GetPenButton(8), nullptr);
    EXPECT_EQ(form->GetPenButton(-1), nullptr);
    EXPECT_EQ(form->GetPenButton(3)->toolTip(), QStringLiteral("Pencil"));
    EXPECT_EQ(form->GetPreviewButton()->geometry(), QRect(17, 0, 168, 40));
    EXPECT_EQ(form->GetPreviewButton()->toolTip(), QStringLiteral("Preset"));
    EXPECT_EQ(form->GetPalette()->geometry(), QRect(0, 111, 202, 94));
}

TEST(PenFormTable, PenNamesGiveTheirIndexAndAnyOtherGivesZero) {
    // The lookup minds upper and lower case, so "inkpen" is not found. Not found is 0, which is
    // the fountain pen's index too: the number alone does not tell an unknown name from
    // "FountainPen".
    const struct {
        QString name;
        int index;
    } cases[] = {
        {"FountainPen", 0}, {"ObliquePen", 1}, {"InkPen", 2},
        {"Pencil", 3},      {"Marker", 4},     {"ChineseBrush", 5},
        {"MagicPen", 6},    {"Brush", 7},      {"", 0},
        {"inkpen", 0},      {"Unknown", 0},    {QString(10240, QChar('x')), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        EXPECT_EQ(CNoteToolFormPen::GetPenNumFromName(c.name), c.index);
    }
    EXPECT_EQ(CNoteToolFormPen::PenNameOf(-1), QString());
    EXPECT_EQ(CNoteToolFormPen::PenNameOf(8), QString());
}

TEST(PenFormTable, SizeLevelsAndSizes) {
    // One level is 0.3 of size: level 10 is 3.0 and level -5 is -1.5. The conversion does not
    // clamp; keeping a level within a pen's range is left to others.
    EXPECT_FLOAT_EQ(CNoteToolFormPen::SizeOfLevel(10), 3.0f);
    EXPECT_FLOAT_EQ(CNoteToolFormPen::SizeOfLevel(0), 0.0f);
    EXPECT_FLOAT_EQ(CNoteToolFormPen::SizeOfLevel(-5), -1.5f);
    // Back from size to level the fraction is cut towards zero: 20 / 0.3 = 66.67 gives 66 and -1 /
    // 0.3 = -3.33 gives -3. But 12.9 is 43 levels, and a float quotient a hair under 43 must not
    // fall to 42. A size of 1e9 would be 3.3e9 levels, too many for an int, and is held at
    // 1000000000; NaN and infinity give 0.
    const struct {
        float size;
        int level;
    } cases[] = {
        {4.5f, 15},
        {3.0f, 10},
        // A size's own fraction of a level is dropped; a float's hair below one is not.
        {20.0f, 66},
        {12.9f, 43},
        {12.0f, 40},
        {0.0f, 0},
        {-1.0f, -3},
        {1.0e9f, 1000000000},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(CNoteToolFormPen::SizeLevelOf(c.size), c.level);
    }
}

// Every level the thickness slider sets, and the size the store reads back for it, show that
// level again.
TEST(PenFormTable, EveryLevelReadsBackAsItself) {
    // Steps of 0.3 have no exact float, so plain truncation could lose a level on the way back.
    // Level 7, for instance, is about 2.1, is written as "2.10", and must be read as 7 again and
    // not as 6.
    for (int level = 1; level <= 1000; ++level) {
        const float size = CNoteToolFormPen::SizeOfLevel(level);
        ASSERT_EQ(CNoteToolFormPen::SizeLevelOf(size), level) << size;
        // As the store writes it (two decimals) and reads it back.
        const float stored =
            std::strtof(QString::number(size, 'f', 2).toUtf8().constData(), nullptr);
        ASSERT_EQ(CNoteToolFormPen::SizeLevelOf(stored), level) << stored;
    }
}

TEST(PenFormTable, PaletteWordsAndArgb) {
    // A palette word has red in its low byte and blue in the third, the reverse of ARGB, so
    // converting swaps these two. Traced: 0x12345678 has red 78, green 56 and blue 34; its top
    // byte 12 is dropped, and alpha 0x300 keeps its low byte 00, which gives 0x00785634.
    const struct {
        uint32_t word;
        int alpha;
        uint32_t argb;
    } cases[] = {
        {0x000000FFu, 0x80, 0x80FF0000u},  // red in the low byte
        {0x00FF0000u, 0xFF, 0xFF0000FFu},  // blue in the third byte
        {0x0000FF00u, 0x10, 0x1000FF00u},
        {0u, 0xFF, 0xFF000000u},
        {0xFFFFFFFFu, 0x00, 0x00FFFFFFu},
        {0x12345678u, 0x300, 0x00785634u},  // only the alpha's low byte counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(static_cast<uint32_t>(NotePaletteColor::WordToArgbWithAlpha(c.word, c.alpha)),
                  c.argb);
    }
    // Without an alpha argument the word's own top byte is kept: 0x7F stays 0x7F while red and
    // blue change places. ArgbToWord makes the same swap, so the next line gets the first word
    // back.
    EXPECT_EQ(static_cast<uint32_t>(NotePaletteColor::WordToArgb(0x7F0000FFu)), 0x7FFF0000u);
    EXPECT_EQ(NotePaletteColor::ArgbToWord(0x7FFF0000u), 0x7F0000FFu);
    EXPECT_EQ(NotePaletteColor::ArgbToWord(0xFF123456u), 0xFF563412u);
}

TEST_F(PenFormTest, WithoutANoteEveryQueryIsNeutralAndNothingIsSent) {
    CNoteToolFormPen* form = Form();
    MessageLog log;
    // 32915 is 32912 + 3, the pencil: a valid id, so it is the absence of a note that makes the
    // click do nothing.
    form->OnClickedPen(32915);
    EXPECT_EQ(form->GetCurrentPenName(), QString());
    EXPECT_EQ(form->GetCurrentPenSize(), 0.0f);
    EXPECT_EQ(form->GetCurrentPenColor(), 0);
    EXPECT_EQ(form->GetCurrentPenAlpha(), 0);
    // Without a note the level is -1, since 0 can be a real level; the preset queries use -1 for
    // the same purpose. The plain size, colour and alpha answer 0.
    EXPECT_EQ(form->GetCurrentPenSizeLevel(), -1);
    EXPECT_EQ(form->GetPresetPenSize(0), -1.0f);
    EXPECT_EQ(form->GetPresetPenAlpha(0), -1);
    EXPECT_EQ(form->GetPresetPenName(0), QString());
    // The messages answer differently with a note open: the colour message then gives 1 instead of
    // 0, and the size and alpha messages give 0 instead of -1. A caller can read from that whether
    // anything was set.
    EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_COLOR_CHANGED, 1, 0xFF), 0);
    EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_PEN_SIZE_CHANGED, 0, 10), -1);
    EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_PEN_ALPHA_CHANGED, 0, 10), -1);
    form->SyncFromCanvas();
    form->OnClickedPenPreview();
    EXPECT_TRUE(log.Of(CNoteToolDlg::UM_PEN_CHANGED).empty());
}

TEST_F(PenFormTest, ChoosingAPenSetsTheCanvasPenAndTellsTheModeBar) {
    CNoteEditView* view = Open("pens.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    form->SyncFromCanvas();
    MessageLog log;
    QTest::mouseClick(form->GetPenButton(3), Qt::LeftButton);
    EXPECT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("Pencil"));
    EXPECT_EQ(form->GetClickedPen(), 3);
    // The last message to reach the dialog has to be the pen change, with the pen's index in
    // lParam. That index, and not the control id, is what the dialog works with.
    const auto sent = log.To(Dialog());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().message, CNoteToolDlg::UM_PEN_CHANGED);
    EXPECT_EQ(sent.back().lParam, 3);
    EXPECT_TRUE(form->GetPalette()->isEnabled());
    EXPECT_EQ(form->GetCurrentPenName(), QStringLiteral("Pencil"));

    // The correction pen greys the palette; the next pen brings it back.
    QTest::mouseClick(form->GetPenButton(CNoteToolFormPen::kMagicPen), Qt::LeftButton);
    EXPECT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("MagicPen"));
    // The disabled palette is the visible sign of the correction pen; choosing the ink pen next
    // has to undo it, so the state is set at every choice and not just once.
    EXPECT_FALSE(form->GetPalette()->isEnabled());
    QTest::mouseClick(form->GetPenButton(2), Qt::LeftButton);
    EXPECT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("InkPen"));
    EXPECT_TRUE(form->GetPalette()->isEnabled());
    // An id outside the pens changes nothing.
    form->OnClickedPen(32912 + 8);
    // 32920, tried above, is one past the last pen and 32911 is one before the first, so both
    // edges of the id range are covered. The ink pen chosen earlier must stay.
    form->OnClickedPen(32911);
    EXPECT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("InkPen"));
}

// This system's modules are the ink pen, pencil, Chinese brush, correction pen and art brush: the
// fountain pen, the oblique pen and the marker are drawn by their stand-ins. Every button can be
// chosen, the chosen one stays checked, and the preview shows the stand-in's stroke.
TEST_F(PenFormTest, PensWithoutAModuleAreChosenAndDrawnByTheirStandIns) {
    CNoteEditView* view = Open("modules.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    // Starting from the correction pen leaves the palette disabled, so the loop below proves that
    // each pen it chooses enables the palette again.
    QTest::mouseClick(form->GetPenButton(6), Qt::LeftButton);
    form->SyncFromCanvas();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(form->GetPenButton(i)->isEnabled());
        EXPECT_FALSE(form->GetPenButton(i)->toolTip().isEmpty());
        EXPECT_EQ(form->GetPenButton(i)->m_bChecked, i == 6 ? 1 : 0);
    }
    ASSERT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("MagicPen"));
    ASSERT_FALSE(form->GetPalette()->isEnabled());
    // The oblique pen, index 1, comes last on purpose of the closing checks: after
    // SyncFromCanvas() the canvas must still name it and its button alone must be checked.
    for (int pen : {4, 0, 1}) {
        SCOPED_TRACE(pen);
        // A new log for each pen, so that exactly one pen-changed message per click can be
        // demanded.
        MessageLog log;
        QTest::mouseClick(form->GetPenButton(pen), Qt::LeftButton);
        EXPECT_EQ(Canvas(view)->getSettingPenName(), CNoteToolFormPen::PenNameOf(pen));
        EXPECT_TRUE(form->GetPalette()->isEnabled());
        const auto sent = log.Of(CNoteToolDlg::UM_PEN_CHANGED);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.back().lParam, pen);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(form->GetPenButton(i)->m_bChecked, i == pen ? 1 : 0);
        // The preview is the stand-in's stroke, never empty.
        QImage shown(168, 43, QImage::Format_ARGB32_Premultiplied);
        shown.fill(Qt::white);
        QPainter painter(&shown);
        form->DrawPenPreview(&painter, 0, 6, 168, 43);
        painter.end();
        // A second picture of the same size and format, left white. Comparing two QImages compares
        // their pixels, so any visible stroke makes them differ.
        QImage white(168, 43, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        EXPECT_NE(shown, white);
    }
    // The form shows again what the canvas has, and keeps that pen checked.
    form->SyncFromCanvas();
    EXPECT_EQ(Canvas(view)->getSettingPenName(), QStringLiteral("ObliquePen"));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form->GetPenButton(i)->m_bChecked, i == 1 ? 1 : 0);
}

TEST_F(PenFormTest, OnlyAFinalColourChangesThePenAndItKeepsThePensAlpha) {
    CNoteEditView* view = Open("colour.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    form->OnClickedPen(32912 + 3);
    ControlCore::CanvasHelper* canvas = Canvas(view);
    // Gives the pen alpha 0x90, which must turn up in the top byte of all the expected colours:
    // word 0x000000FF is red and becomes 0x90FF0000. The word's own top byte is ignored, as
    // 0xFFFFFFFF giving 0x90FFFFFF shows.
    canvas->setSettingPenColor(static_cast<int>(0x90102030u));
    const struct {
        uint32_t word;
        uint32_t argb;
    } cases[] = {
        {0x000000FFu, 0x90FF0000u},
        {0x00FF0000u, 0x900000FFu},
        {0u, 0x90000000u},
        {0xFFFFFFFFu, 0x90FFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // Remembered to compare after the provisional pick. That pick sends the word with its
        // colour bits flipped by 0x00ABCDEF, so it differs from the final one and would be noticed
        // if it reached the canvas.
        const uint32_t before = static_cast<uint32_t>(canvas->getSettingPenColor());
        // A provisional pick changes nothing.
        EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_COLOR_CHANGED, 0,
                                   static_cast<intptr_t>(c.word ^ 0x00ABCDEFu)),
                  1);
        EXPECT_EQ(static_cast<uint32_t>(canvas->getSettingPenColor()), before);
        // A wParam of 1 marks the pick as final, 0 as provisional. Both answer 1, so the answer
        // says that the message was handled, not that the colour changed.
        EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_COLOR_CHANGED, 1,
                                   static_cast<intptr_t>(c.word)),
                  1);
        EXPECT_EQ(static_cast<uint32_t>(canvas->getSettingPenColor()), c.argb);
    }
    // A negative word (as a sign-extended message argument) is the same word.
    EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_COLOR_CHANGED, 1, -1), 1);
    // As 32 bits, -1 is 0xFFFFFFFF, so the result is the same white with alpha 0x90 as in the last
    // row.
    EXPECT_EQ(static_cast<uint32_t>(canvas->getSettingPenColor()), 0x90FFFFFFu);
}

TEST_F(PenFormTest, SizeLevelsAndAlphasReachTheCanvas) {
    CNoteEditView* view = Open("size.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    form->OnClickedPen(32912 + 3);
    ControlCore::CanvasHelper* canvas = Canvas(view);
    EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_PEN_SIZE_CHANGED, 0, 10), 0);
    EXPECT_FLOAT_EQ(canvas->getSettingPenSize(), 3.0f);
    // Set on the canvas directly, past the form. The level must then be 4.5 / 0.3 = 15 and not the
    // 10 sent before, so the form reads it from the canvas each time.
    canvas->setSettingPenSize(4.5f);
    EXPECT_EQ(form->GetCurrentPenSizeLevel(), 15);
    // The alpha is clamped to 0 to 255, not cut to its low byte as in the palette conversion: 256
    // is stored as 255, where masking would make it 0 and the pen invisible.
    const struct {
        intptr_t alpha;
        int stored;
    } alphas[] = {{128, 128}, {-1, 0}, {256, 255}, {INT_MAX, 255}, {0, 0}, {255, 255}};
    for (const auto& a : alphas) {
        SCOPED_TRACE(a.alpha);
        EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_PEN_ALPHA_CHANGED, 0, a.alpha), 0);
        EXPECT_EQ(canvas->getSettingPenAlpha(), a.stored);
        EXPECT_EQ(form->GetCurrentPenAlpha(), a.stored);
    }
    // Levels out of any pen's range reach the canvas without harm.
    for (intptr_t level : {intptr_t(-5), intptr_t(0), intptr_t(1000)})
        EXPECT_EQ(SendKavelMessage(form, CNoteToolFormPen::UM_PEN_SIZE_CHANGED, 0, level), 0);
}

TEST_F(PenFormTest, ThePreviewIsDrawnOncePerInvalidation) {
    CNoteEditView* view = Open("preview.kvx", 1);
    ASSERT_NE(view, nullptr);
    // The form has to be on screen for this test, since repaint() on a hidden widget paints
    // nothing and the counts would stay at 0.
    Dialog()->ShowFormForMode();
    CNoteToolFormPen* form = Form();
    ASSERT_TRUE(form->isVisible());
    form->OnClickedPen(32912 + 2);
    CountingPreview counting(form);
    form->SetPenButtonListener(&counting);
    CNotePenButton* preview = form->GetPreviewButton();
    // repaint() paints at once, while update() would merge the ten requests into one. So there are
    // ten real paints here, and a count of 1 means nine of them used the kept picture.
    for (int i = 0; i < 10; ++i) preview->repaint();
    EXPECT_EQ(counting.draws, 1);
    EXPECT_TRUE(preview->HasCachedPreview());
    // A size change draws it again, once.
    SendKavelMessage(form, CNoteToolFormPen::UM_PEN_SIZE_CHANGED, 0, 12);
    // The kept picture is dropped by the size message itself, before any paint, so the old stroke
    // cannot be shown once more.
    EXPECT_FALSE(preview->HasCachedPreview());
    for (int i = 0; i < 10; ++i) preview->repaint();
    EXPECT_EQ(counting.draws, 2);
    // The correction pen is shown by its picture, not the engine's stroke.
    form->OnClickedPen(32912 + 6);
    preview->repaint();
    EXPECT_EQ(counting.draws, 2);
    // The counter is a local variable and the form belongs to the dialog, which lives longer.
    // Without this line the form would keep a pointer to a destroyed object.
    form->SetPenButtonListener(nullptr);
}

TEST_F(PenFormTest, ThePreviewOpensThePresetsAndItsMarkAddsThePenFirst) {
    CNoteEditView* view = Open("presets.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = MakeForm();
    form->setGeometry(Dialog()->GetForm(0)->geometry());
    form->OnClickedPen(32912 + 3);
    ControlCore::CanvasHelper* canvas = Canvas(view);
    CNotePenButton* preview = form->GetPreviewButton();
    const QPoint mark = preview->AddMarkRect().center();
    const QPoint elsewhere(20, 20);
    // The starting number of presets is measured, not taken as 0, and the next counts are relative
    // to it.
    const int start = canvas->getPresetCount();

    // Outside the mark, or a press and release of which only one is on it: only the list opens.
    const struct {
        QPoint press;
        QPoint release;
    } plain[] = {{elsewhere, elsewhere}, {mark, elsewhere}, {elsewhere, mark}};
    // Both ends of a click must lie on the mark for a pen to be added. Each of the three clicks
    // opens the list, which is why three openings are expected below.
    for (const auto& c : plain) {
        ClickAt(preview, c.press, c.release);
        EXPECT_EQ(canvas->getPresetCount(), start);
    }
    EXPECT_EQ(presets_->shownAt.size(), 3u);
    EXPECT_TRUE(prompts_->log.isEmpty());
    // The list opens at (-2, 39) from the preview's corner. The preview is 40 high, so 39 is its
    // last row and the list sits directly under it.
    EXPECT_EQ(presets_->shownAt.back(), preview->mapToGlobal(QPoint(-2, 39)));

    // On the mark: a new preset, then the list with the new count.
    canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(17));
    ClickAt(preview, mark, mark);
    EXPECT_EQ(canvas->getPresetCount(), start + 1);
    EXPECT_EQ(presets_->counts.back(), start + 1);
    EXPECT_EQ(presets_->shownAt.size(), 4u);
    // The preset just added is found at index 0: the newest comes first.
    EXPECT_EQ(form->GetPresetPenName(0), QStringLiteral("Pencil"));

    // The same pen again: "Pen already exists" and no list.
    ClickAt(preview, mark, mark);
    EXPECT_EQ(canvas->getPresetCount(), start + 1);
    // Still four openings: after the "already exists" prompt the list is not shown, unlike after
    // the limit's prompt further down.
    EXPECT_EQ(presets_->shownAt.size(), 4u);
    ASSERT_EQ(prompts_->log.size(), 1);
    EXPECT_TRUE(prompts_->log.back().endsWith(QStringLiteral("|Pen already exists")));

    // Up to the limit; then the mark gives the limit's message and still opens the list.
    for (int level = 20; canvas->getPresetCount() < CNoteToolFormPen::kMaxPresets; ++level) {
        // Each level gives a different size and so a different pen, which keeps the duplicate
        // check out of the way; counting from 20 also avoids the 17 already stored. addPreset()
        // answers false when it has added the pen, and the bound of 200 ends the loop if the count
        // ever stops growing.
        canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(level));
        ASSERT_FALSE(canvas->addPreset());
        ASSERT_LT(level, 200);
    }
    prompts_->log.clear();
    // Level 5 is not among the stored sizes, so the refusal comes from the limit and not from a
    // duplicate.
    canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(5));
    ClickAt(preview, mark, mark);
    EXPECT_EQ(canvas->getPresetCount(), CNoteToolFormPen::kMaxPresets);
    ASSERT_EQ(prompts_->log.size(), 1);
    EXPECT_TRUE(prompts_->log.back().startsWith(QStringLiteral("limit|")));
    EXPECT_TRUE(prompts_->log.back().contains(
        QStringLiteral("Maximum number of preset pens (36) reached|OK")));
    // Five openings in all: three plain clicks, one with the added preset, one at the limit.
    EXPECT_EQ(presets_->shownAt.size(), 5u);
    EXPECT_EQ(presets_->counts.back(), CNoteToolFormPen::kMaxPresets);

    // The pane's close request hides the list.
    SendKavelMessage(form, CNoteToolDlg::UM_CLOSE_POPUPS, 0, 0);
    EXPECT_FALSE(presets_->visible);
    // Deletes from the last index down. Going upwards, each removal would shift the rest and every
    // second preset would be skipped.
    for (int i = canvas->getPresetCount() - 1; i >= 0; --i) form->DeletePresetByIndex(i);
    EXPECT_EQ(canvas->getPresetCount(), 0);
    delete form;
}

TEST_F(PenFormTest, APresetChosenBecomesThePenAndTheModeBarShowsIt) {
    CNoteEditView* view = Open("choose.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    ControlCore::CanvasHelper* canvas = Canvas(view);
    form->OnClickedPen(32912 + 6);
    canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(30));
    canvas->setSettingPenAlpha(77);
    ASSERT_FALSE(canvas->addPreset());
    // Another pen in between, with the palette enabled, so that choosing the preset has a name and
    // a palette state to change.
    form->OnClickedPen(32912 + 3);
    ASSERT_TRUE(form->GetPalette()->isEnabled());
    // Created after the two clicks above, whose pen-changed messages would otherwise be counted
    // with the preset's own.
    MessageLog log;
    form->SelectPresetByIndex(0);
    EXPECT_EQ(canvas->getSettingPenName(), QStringLiteral("MagicPen"));
    EXPECT_FALSE(form->GetPalette()->isEnabled());
    const auto sent = log.Of(CNoteToolDlg::UM_PEN_CHANGED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lParam, CNoteToolFormPen::kMagicPen);
    EXPECT_EQ(form->GetPresetPenAlpha(0), 77);
    EXPECT_FLOAT_EQ(form->GetPresetPenSize(0), CNoteToolFormPen::SizeOfLevel(30));
    // The count is one past the last valid index, so this asks for a preset that is not there and
    // must get -1.
    EXPECT_EQ(form->GetPresetPenAlpha(canvas->getPresetCount()), -1);
    form->DeletePresetByIndex(0);
    form->DeletePresetByIndex(5);
}

TEST_F(PenFormTest, ThePresetPopupSavesAPenAndGivesItBack) {
    CNoteEditView* view = Open("popup.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    ControlCore::CanvasHelper* canvas = Canvas(view);
    // This test uses the popup the form makes for itself, found as its child, and not the recorder
    // of the test before.
    CPresetListDialog* popup = form->findChild<CPresetListDialog*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->isVisible());
    CPresetList* list = popup->GetList();
    const int start = canvas->getPresetCount();

    // The pencil at level 17, saved with the preview's mark: the popup opens below the preview
    // and lists it first, with its stroke.
    form->OnClickedPen(32912 + 3);
    canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(17));
    // Kept to compare later: a preset must bring back the colour as well as the pen and its size.
    const int colour = canvas->getSettingPenColor();
    CNotePenButton* preview = form->GetPreviewButton();
    const QPoint mark = preview->AddMarkRect().center();
    ClickAt(preview, mark, mark);
    ASSERT_EQ(canvas->getPresetCount(), start + 1);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->pos(), preview->mapToGlobal(QPoint(-2, 39)));
    ASSERT_EQ(list->GetItemCount(), start + 1);
    // Has the row draw itself into its kept picture now, so that the picture can be read without
    // waiting for a paint.
    list->GetItem(0)->Compose();
    const QImage stroke = list->GetItem(0)->CachedPreview();
    // Counts the pixels that are not fully transparent. More than 20 of them means a stroke was
    // drawn and not just a stray dot.
    int inked = 0;
    for (int y = 0; y < stroke.height(); ++y)
        for (int x = 0; x < stroke.width(); ++x) inked += qAlpha(stroke.pixel(x, y)) != 0;
    EXPECT_GT(inked, 20);

    // Another pen; the popup again, then the preset: the pencil comes back and the popup hides.
    popup->hide();
    form->OnClickedPen(32912 + 2);
    // Both the pen and its level now differ from the preset, so neither check after the click can
    // pass by leftover state.
    canvas->setSettingPenSize(CNoteToolFormPen::SizeOfLevel(4));
    ASSERT_EQ(canvas->getSettingPenName(), QStringLiteral("InkPen"));
    ClickAt(preview, QPoint(20, 20), QPoint(20, 20));
    ASSERT_TRUE(popup->isVisible());
    MessageLog log;
    // The click goes to the body of the row. Its delete button, tried further down, is a widget of
    // its own and has the other effect.
    QTest::mouseClick(list->GetItem(0), Qt::LeftButton, {}, QPoint(60, 20));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(canvas->getSettingPenName(), QStringLiteral("Pencil"));
    EXPECT_FLOAT_EQ(canvas->getSettingPenSize(), CNoteToolFormPen::SizeOfLevel(17));
    EXPECT_EQ(canvas->getSettingPenColor(), colour);
    const auto sent = log.Of(CNoteToolDlg::UM_PEN_CHANGED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lParam, 3);

    // Its delete box removes it from the store.
    ClickAt(preview, QPoint(20, 20), QPoint(20, 20));
    QTest::mouseClick(list->GetItem(0)->GetDeleteButton(), Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(canvas->getPresetCount(), start);
    EXPECT_EQ(list->GetItemCount(), start);
    // Deleting leaves the popup open with a shorter list, while choosing a preset hides it.
    EXPECT_TRUE(popup->isVisible());

    // The pane's close request hides the popup.
    SendKavelMessage(form, CNoteToolDlg::UM_CLOSE_POPUPS, 0, 0);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PenFormTest, APositionPastTheStoredPresetsChoosesAndDeletesNothing) {
    CNoteEditView* view = Open("past.kvx", 1);
    ASSERT_NE(view, nullptr);
    CNoteToolFormPen* form = Form();
    ControlCore::CanvasHelper* canvas = Canvas(view);
    form->OnClickedPen(32912 + 4);
    ASSERT_FALSE(canvas->addPreset());
    // The stored preset is the marker and the pen in use is the pencil, so a preset applied by
    // mistake would show in the pen's name.
    form->OnClickedPen(32912 + 3);
    const int count = canvas->getPresetCount();
    MessageLog log;
    // The count itself is the nearest index with no preset behind it; the others try the negative
    // side and both ends of int, where adding or subtracting one would overflow.
    for (int index : {count, count + 1, -1, INT_MAX, INT_MIN}) {
        form->SelectPresetByIndex(index);
        form->DeletePresetByIndex(index);
    }
    EXPECT_TRUE(log.Of(CNoteToolDlg::UM_PEN_CHANGED).empty());
    EXPECT_EQ(canvas->getSettingPenName(), QStringLiteral("Pencil"));
    EXPECT_EQ(canvas->getPresetCount(), count);
    for (int i = canvas->getPresetCount() - 1; i >= 0; --i) form->DeletePresetByIndex(i);
    EXPECT_EQ(canvas->getPresetCount(), 0);
}

TEST_F(PenFormTest, ThePenListenerFollowsTheNoteTheFormShows) {
    CNoteEditView* first = Open("first.kvx", 1);
    ASSERT_NE(first, nullptr);
    CNoteToolFormPen* form = Form();
    Dialog()->ShowFormForMode();
    EXPECT_TRUE(form->ListensTo(Canvas(first)));
    CNoteEditView* second = Open("second.kvx", 1);
    ASSERT_NE(second, nullptr);
    Dialog()->ShowFormForMode();
    EXPECT_TRUE(form->ListensTo(Canvas(second)));
    // Both notes are still open, so the first canvas could go on sending its changes. The form
    // must have left it when it turned to the second, or a hidden note would change what the form
    // shows.
    EXPECT_FALSE(form->ListensTo(Canvas(first)));
}

}  // namespace

namespace {

// The size panel's questions answered by the test.
class FakeSizeListener : public CNotePenSizeDlg::INotePenSizeDlgListener {
public:
    // Answers from plain public fields. The panel does not notice when a test changes one, so
    // Reload() has to follow before the controls are read.
    QString GetCurrentPenName() override { return name; }
    float GetCurrentPenSize() override { return size; }
    int GetCurrentPenAlpha() override { return alpha; }
    QString name = QStringLiteral("InkPen");
    float size = 3.0f;
    int alpha = 255;
};

class PenSizeDlgTest : public PenFormTest {
protected:
    // A panel of its own with the fake listener, its messages going to owner_.
    void MakePanel() {
        // A bare widget as owner receives the panel's messages in place of the pen form. They can
        // be logged there, and nothing passes them on to the canvas.
        owner_ = std::make_unique<QWidget>();
        panel_ = std::make_unique<CNotePenSizeDlg>(owner_.get());
        panel_->SetListener(&listener_);
        panel_->show();
    }
    FakeSizeListener listener_;
    // The order of these members matters. They are destroyed from the last to the first, so the
    // panel goes before its owner; the other way round the owner would delete its child and panel_
    // would delete it again. The listener, declared first, outlives both.
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<CNotePenSizeDlg> panel_;
};

TEST(PenSizeTexts, AlphaTextsArePercentages) {
    // The percentage is alpha times 100 / 255 without its fraction: 128 is 50.2 and shows 50%, 3
    // is 1.2 and shows 1%. Values outside 0 to 255 are clamped first, so -1 is 0% and 256 is 100%.
    const struct {
        int alpha;
        const char* text;
    } cases[] = {{128, "50%"},  {255, "100%"},     {0, "0%"}, {-1, "0%"},
                 {256, "100%"}, {INT_MAX, "100%"}, {3, "1%"}};
    for (const auto& c : cases) EXPECT_EQ(CNotePenSizeDlg::AlphaText(c.alpha), c.text);
}

TEST_F(PenSizeDlgTest, OnlyTheMarkerAndTheCorrectionPenTakeATransparency) {
    ASSERT_NE(Open("alpha.kvx", 1), nullptr);
    MakePanel();
    listener_.alpha = 128;
    // The listener says 128 for all the pens. One that takes no transparency must still show "0%"
    // with the thumb at 0, so the pen decides and not the value alone.
    const struct {
        const char* pen;
        bool alpha;
        const char* text;
    } cases[] = {{"InkPen", false, "0%"},
                 // This system has no marker module: the ink pen draws it, without transparency.
                 {"Marker", false, "0%"},
                 {"Pencil", false, "0%"},
                 {"MagicPen", true, "50%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pen);
        listener_.name = QLatin1String(c.pen);
        panel_->Reload();
        EXPECT_EQ(panel_->GetAlphaSlider()->isEnabled(), c.alpha);
        EXPECT_EQ(panel_->GetAlphaValueLabel()->isEnabled(), c.alpha);
        EXPECT_EQ(panel_->GetTransparencyLabel()->isEnabled(), c.alpha);
        EXPECT_EQ(panel_->GetAlphaText(), QLatin1String(c.text));
        EXPECT_EQ(panel_->GetAlphaSlider()->GetPosition(), c.alpha ? 128 : 0);
    }
    EXPECT_EQ(panel_->size(), QSize(180, 111));
}

TEST_F(PenSizeDlgTest, TheThumbStaysInsideThePensRange) {
    CNoteEditView* view = Open("range.kvx", 1);
    ASSERT_NE(view, nullptr);
    MakePanel();
    ControlCore::CanvasHelper* canvas = Canvas(view);
    listener_.name = QStringLiteral("InkPen");
    // A pen's limits are in setting values, with ten levels to one. That is another scale than the
    // canvas size at 0.3 per level: level 10 is setting value 1.0 but size 3.0.
    const int minLevel = static_cast<int>(canvas->getPenMinSettingValue(listener_.name) * 10.0f);
    const int maxLevel = static_cast<int>(canvas->getPenMaxSettingValue(listener_.name) * 10.0f);
    ASSERT_LE(minLevel, maxLevel);
    // A size outside the pen's range ends at the nearer limit. NaN counts as level 0 and is then
    // raised to the smallest level; the last row lies inside the range and passes unchanged.
    const struct {
        float size;
        int level;
    } cases[] = {
        {1.0e9f, maxLevel},
        {-1.0f, minLevel},
        {std::numeric_limits<float>::quiet_NaN(), minLevel},
        {CNoteToolFormPen::SizeOfLevel(minLevel + 1), minLevel + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        listener_.size = c.size;
        panel_->Reload();
        EXPECT_EQ(panel_->GetSizeSlider()->GetMinimum(), minLevel);
        EXPECT_EQ(panel_->GetSizeSlider()->GetMaximum(), maxLevel);
        EXPECT_EQ(panel_->GetSizeSlider()->GetPosition(), c.level);
        EXPECT_EQ(panel_->GetSizeText(), QString::number(c.level));
    }
    // A pen without a module has its stand-in's limits (the marker's is the ink pen).
    listener_.name = QStringLiteral("Marker");
    listener_.size = CNoteToolFormPen::SizeOfLevel(minLevel + 2);
    panel_->Reload();
    EXPECT_EQ(panel_->GetSizeSlider()->GetMinimum(), minLevel);
    EXPECT_EQ(panel_->GetSizeSlider()->GetMaximum(), maxLevel);
    // Two above the minimum, where the ink pen's last row was one above, so the position shows
    // that the panel has really been reloaded for the marker.
    EXPECT_EQ(panel_->GetSizeSlider()->GetPosition(), minLevel + 2);
    // A name that is no pen of the system has no limits: the panel keeps its whole range.
    listener_.name = QStringLiteral("NoSuchPen");
    listener_.size = 3.0f;
    panel_->Reload();
    EXPECT_EQ(panel_->GetSizeSlider()->GetMinimum(), 1);
    EXPECT_EQ(panel_->GetSizeSlider()->GetMaximum(), 100);
    // Size 3.0 is level 10, inside the panel's own range of 1 to 100, so it is shown unclamped.
    EXPECT_EQ(panel_->GetSizeSlider()->GetPosition(), 10);
}

TEST_F(PenSizeDlgTest, AThicknessMoveSendsOnlyTheSizeAndKeepsTheInkPenVisible) {
    CNoteEditView* view = Open("thick.kvx", 1);
    ASSERT_NE(view, nullptr);
    Dialog()->ShowFormForMode();
    CNoteToolFormPen* form = Form();
    form->OnClickedPen(32912 + 2);
    ControlCore::CanvasHelper* canvas = Canvas(view);
    canvas->setSettingPenAlpha(255);
    CNotePenSizeDlg* panel = form->GetSizeDialog();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(17, 205, 180, 111));
    ASSERT_FALSE(panel->GetAlphaSlider()->isEnabled());
    MessageLog log;
    const int level = panel->GetSizeSlider()->GetMinimum() + 1;
    ASSERT_TRUE(note_test::DragSliderTo(panel->GetSizeSlider(), level));
    // The move must send 1194, the size, without 1195, the alpha. The ink pen's transparency
    // slider stands at 0, so sending its position along would set the pen's alpha to 0 and make
    // its strokes invisible.
    EXPECT_EQ(log.IdsTo(form, {1194, 1195}), std::vector<int>{1194});
    EXPECT_EQ(canvas->getSettingPenAlpha(), 255);
    EXPECT_FLOAT_EQ(canvas->getSettingPenSize(), CNoteToolFormPen::SizeOfLevel(level));
    EXPECT_EQ(panel->GetSizeText(), QString::number(level));
}

TEST_F(PenSizeDlgTest, TheArrowKeysMoveTheSliderLastClicked) {
    ASSERT_NE(Open("keys.kvx", 1), nullptr);
    MakePanel();
    // The correction pen is used because its transparency slider is enabled, so both sliders can
    // be clicked and moved by key.
    listener_.name = QStringLiteral("MagicPen");
    listener_.alpha = 100;
    panel_->Reload();
    MessageLog log;
    CNoteZoomInStatusSlider* size = panel_->GetSizeSlider();
    CNoteZoomInStatusSlider* alpha = panel_->GetAlphaSlider();
    const int start = size->GetPosition();
    // Before any click the keys move the thickness.
    QTest::keyClick(panel_.get(), Qt::Key_Right);
    EXPECT_EQ(size->GetPosition(), start + 1);
    // Clicking a thumb is what hands the arrow keys to its slider: the key target becomes 1 for
    // the transparency and 0 for the thickness.
    QTest::mouseClick(alpha->GetThumb(), Qt::LeftButton);
    EXPECT_EQ(panel_->GetKeyTarget(), 1);
    const int alphaStart = alpha->GetPosition();
    // The first key press has already sent a size message. Clearing the log lets the next check
    // ask for the alpha message alone.
    log.entries.clear();
    QTest::keyClick(panel_.get(), Qt::Key_Left);
    EXPECT_EQ(alpha->GetPosition(), alphaStart - 1);
    EXPECT_EQ(log.IdsTo(owner_.get(), {1194, 1195}), std::vector<int>{1195});
    EXPECT_EQ(size->GetPosition(), start + 1);
    // The thickness stops at the pen's smallest level.
    QTest::mouseClick(size->GetThumb(), Qt::LeftButton);
    EXPECT_EQ(panel_->GetKeyTarget(), 0);
    for (int i = 0; i < 300; ++i) QTest::keyClick(panel_.get(), Qt::Key_Left);
    EXPECT_EQ(size->GetPosition(), size->GetMinimum());
    // The transparency stops at 0.
    QTest::mouseClick(alpha->GetThumb(), Qt::LeftButton);
    // The transparency stands at most 100 or so above 0 here, so 300 presses go well past the end
    // and show that it stops there.
    for (int i = 0; i < 300; ++i) QTest::keyClick(panel_.get(), Qt::Key_Left);
    EXPECT_EQ(alpha->GetPosition(), 0);
    EXPECT_EQ(panel_->GetAlphaText(), QStringLiteral("0%"));
}

}  // namespace

namespace {

TEST_F(PenFormTest, APaletteSwatchColoursThePenAndThePensColourChecksItsSwatch) {
    CNoteEditView* view = Open("swatch.kvx", 1);
    ASSERT_NE(view, nullptr);
    Dialog()->ShowFormForMode();
    CNoteToolFormPen* form = Form();
    form->OnClickedPen(32912 + 3);
    ControlCore::CanvasHelper* canvas = Canvas(view);
    // Alpha 200 is 0xC8, the top byte expected in the colour below. Choosing a swatch replaces
    // red, green and blue and leaves this byte.
    canvas->setSettingPenAlpha(200);
    CNoteColorPalette* palette = form->GetPalette();
    // The checks depend on the palette page: the expected colour and kColorTable[1] both belong to
    // page 1.
    ASSERT_EQ(palette->GetPage(), 1);
    QTest::mouseClick(palette->GetSwatch(0), Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    // Word 0xFFD03803: red 0x03, green 0x38, blue 0xD0; the pen keeps its alpha.
    EXPECT_EQ(static_cast<uint32_t>(canvas->getSettingPenColor()), 0xC80338D0u);
    // The canvas's own colour change checks the matching swatch of the panel.
    canvas->setSettingPenColor(
        NotePaletteColor::WordToArgbWithAlpha(CNoteColorPalette::kColorTable[1][5], 200));
    // Delivers what the colour change has posted; the palette may not have followed the canvas
    // before that.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(palette->GetSelectedSwatch(), 5);
    EXPECT_EQ(palette->GetSwatch(5)->m_bChecked, 1);
    EXPECT_EQ(static_cast<uint32_t>(canvas->getSettingPenColor()),
              static_cast<uint32_t>(NotePaletteColor::WordToArgbWithAlpha(
                  CNoteColorPalette::kColorTable[1][5], 200)));
}

}  // namespace

namespace {

TEST_F(PenSizeDlgTest, TheReplayMessageLeavesTheSlidersOfAStillNoteUsable) {
    CNoteEditView* view = Open("replay.kvx", 1);
    ASSERT_NE(view, nullptr);
    Dialog()->ShowFormForMode();
    CNoteToolFormPen* form = Form();
    form->OnClickedPen(32912 + 2);
    CNotePenSizeDlg* panel = form->GetSizeDialog();
    ASSERT_EQ(view->GetNoteHelper()->getReplayState(), 0);
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(panel->GetSizeSlider()->isEnabled());
    EXPECT_TRUE(panel->GetThicknessLabel()->isEnabled());
    // The ink pen's transparency stays off.
    EXPECT_FALSE(panel->GetAlphaSlider()->isEnabled());
    EXPECT_EQ(panel->GetAlphaText(), QStringLiteral("0%"));
    // The correction pen does take a transparency, so the same message on the same still note must
    // now leave that slider enabled. The ink pen's was off because of the pen, not because of the
    // message.
    form->OnClickedPen(32912 + 6);
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(panel->GetAlphaSlider()->isEnabled());
}

// During a replay the replay-state message greys the thickness and the transparency; after it
// both come back (the marker takes a transparency).
TEST_F(PenSizeDlgTest, TheReplayMessageGreysTheSlidersDuringAReplay) {
    CNoteEditView* view = Open("replaying.kvx", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ControlCore::NoteHelper* note = view->GetNoteHelper();
    // A replay needs something to play, so one stroke is drawn before the form is shown and the
    // replay started.
    UseThinInkPen(note);
    PenStroke(note->getView(), QPointF(60.5, 80.5), QPointF(300.5, 100.5));
    QCoreApplication::sendPostedEvents();
    Dialog()->ShowFormForMode();
    CNoteToolFormPen* form = Form();
    // Index 6 is the correction pen, whose transparency slider is enabled beforehand. With the ink
    // pen it would be off anyway and the check during the replay would prove nothing.
    form->OnClickedPen(32912 + 6);
    CNotePenSizeDlg* panel = form->GetSizeDialog();
    ASSERT_NE(panel, nullptr);
    editor_test::StartPausedReplay(note);
    ASSERT_NE(note->getReplayState(), 0);
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_FALSE(panel->GetSizeSlider()->isEnabled());
    EXPECT_FALSE(panel->GetThicknessLabel()->isEnabled());
    EXPECT_FALSE(panel->GetAlphaSlider()->isEnabled());
    note->stopReplay();
    ASSERT_EQ(note->getReplayState(), 0);
    // Stopping the replay does not by itself bring the sliders back in this test; the message
    // makes the form ask the note again and enable them.
    SendKavelMessage(Dialog(), CNoteToolDlg::UM_REPLAY_STATE, 0, 0);
    EXPECT_TRUE(panel->GetSizeSlider()->isEnabled());
    EXPECT_TRUE(panel->GetThicknessLabel()->isEnabled());
    EXPECT_TRUE(panel->GetAlphaSlider()->isEnabled());
}

}  // namespace

namespace {

TEST_F(PenSizeDlgTest, EveryValueShowsWholeBesideItsSlider) {
    MakePanel();
    // The widest texts each value takes, in the label's own font, within its room and clear of
    // its slider.
    const std::pair<QLabel*, const char*> values[] = {{panel_->GetAlphaValueLabel(), "100%"},
                                                      {panel_->GetSizeValueLabel(), "100"}};
    for (const auto& [label, text] : values) {
        // The text is put straight into the label, so the widest case is measured without a note,
        // a pen or a slider position that would produce it.
        label->setText(QString::fromLatin1(text));
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                  label->contentsRect().width())
            << text << " is cut";
        EXPECT_GE(label->geometry().left(), 121) << text << " reaches into its slider";
        // right() is the last pixel column inside the label, so it must be less than the panel's
        // width, not equal to it.
        EXPECT_LT(label->geometry().right(), CNotePenSizeDlg::kWidth) << text << " off the panel";
    }
    // Ties the measured text to the real one: full alpha does give the "100%" used above as the
    // widest value.
    EXPECT_EQ(CNotePenSizeDlg::AlphaText(255), QStringLiteral("100%"));
}

}  // namespace
