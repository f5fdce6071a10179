// The pen form's colour panel and its colour cells: pages, swatches, the custom swatch, the
// spectrum's provisional and final picks, the eyedropper over a known pixel and over no picture,
// matching the pen's colour, and how a cell paints its colour and overlays.

#include "Note/NoteColorPalette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "Common/CommonUtil.h"
#include "Common/KavelMessage.h"

namespace {

// The owner's view of the panel: every 1199 it receives.
class RecordingOwner : public QWidget {
public:
    // Holds wParam as the final flag and lParam cut to 32 bits, so a word with its top bit set
    // compares equal even if lParam was sign-extended.
    struct Report {
        intptr_t final;
        uint32_t word;
    };
    std::vector<Report> reports;

protected:
    bool event(QEvent* event) override {
        if (event->type() == CKavelMessageEvent::EventType()) {
            // The cast is valid only because the event type was checked first.
            auto& m = static_cast<CKavelMessageEvent&>(*event);
            if (m.message == CNoteColorPalette::kColorChangedMessage)
                reports.push_back({m.wParam, static_cast<uint32_t>(m.lParam)});
            // Every message event ends here, also one with another message number, which is
            // dropped unrecorded. Other events go on to QWidget.
            return true;
        }
        return QWidget::event(event);
    }
};

// Once set on the panel, this receives the final colours in place of the owner, while provisional
// ones still go to the owner.
class RecordingChange : public NoteColorPaletteDlgChangeListener {
public:
    void onSizeChanged(int size) override { sizes.push_back(size); }
    void onColorChanged(uint32_t colour) override { colours.push_back(colour); }
    std::vector<int> sizes;
    std::vector<uint32_t> colours;
};

class NoteColorPaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadKavelPictures();
        // The custom colour is shared by all panels and outlives each of them, so it is reset
        // before and after every test; otherwise one test's pick would fill the next test's custom
        // swatch.
        CNoteColorPalette::ResetCustomColor();
        owner_ = std::make_unique<RecordingOwner>();
        owner_->resize(202, 94);
        palette_ = new CNoteColorPalette(owner_.get());
        palette_->setGeometry(0, 0, 202, 94);
        owner_->show();
    }
    void TearDown() override {
        owner_.reset();
        CNoteColorPalette::ResetCustomColor();
    }
    // The panel's messages are posted, so they are delivered here before the list is read. The
    // list grows through the whole test: an unchanged count after a further step means that the
    // step reported nothing.
    std::vector<RecordingOwner::Report> Reports() {
        QCoreApplication::sendPostedEvents(owner_.get());
        return owner_->reports;
    }

    std::unique_ptr<RecordingOwner> owner_;
    CNoteColorPalette* palette_ = nullptr;
};

TEST_F(NoteColorPaletteTest, OpensOnPageOneAndThePageButtonsStopAtTheEnds) {
    EXPECT_EQ(palette_->GetPage(), 1);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(palette_->GetSwatch(i)->GetColor(), CNoteColorPalette::kColorTable[1][i]);
    palette_->OnPreviousPage();
    EXPECT_EQ(palette_->GetPage(), 0);
    EXPECT_FALSE(palette_->GetPreviousPage()->isEnabled());
    EXPECT_EQ(palette_->GetSwatch(0)->GetColor(), 0xFFFFFFFFu);
    // A further step back at page 0 is ignored rather than wrapping round.
    palette_->OnPreviousPage();
    EXPECT_EQ(palette_->GetPage(), 0);
    palette_->OnNextPage();
    EXPECT_TRUE(palette_->GetPreviousPage()->isEnabled());
    palette_->OnNextPage();
    palette_->OnNextPage();
    // Three steps forward from page 0 lead to page 3, the last one.
    EXPECT_EQ(palette_->GetPage(), 3);
    EXPECT_FALSE(palette_->GetNextPage()->isEnabled());
    EXPECT_TRUE(palette_->GetPreviousPage()->isEnabled());
    // Words hold red in the low byte, so this one is red 0x66, green 0x30 and blue 0x0A.
    EXPECT_EQ(palette_->GetSwatch(11)->GetColor(), 0xFF0A3066u);
    // A page change reports nothing.
    EXPECT_TRUE(Reports().empty());
}

// Cells sit 24 pixels apart from x = 18, seven to a row: swatch 6 is at 18 + 6 * 24 = 162 and
// swatch 7 opens the second row. The custom swatch and the eyedropper fill the last two places of
// that row, and the spectrum spans the width of the cells, 18 to 185.
TEST_F(NoteColorPaletteTest, TheLayoutOfTheCells) {
    EXPECT_EQ(palette_->GetSwatch(0)->geometry(), QRect(18, 0, 23, 23));
    EXPECT_EQ(palette_->GetSwatch(6)->geometry(), QRect(162, 0, 23, 23));
    EXPECT_EQ(palette_->GetSwatch(7)->geometry(), QRect(18, 24, 23, 23));
    EXPECT_EQ(palette_->GetSwatch(11)->geometry(), QRect(114, 24, 23, 23));
    EXPECT_EQ(palette_->GetCustomSwatch()->geometry(), QRect(138, 24, 23, 23));
    EXPECT_EQ(palette_->GetEyedropper()->geometry(), QRect(162, 24, 23, 23));
    EXPECT_EQ(palette_->GetSpectrum()->geometry(), QRect(18, 52, 167, 42));
    EXPECT_EQ(palette_->GetPreviousPage()->geometry(), QRect(3, 0, 15, 47));
    EXPECT_EQ(palette_->GetNextPage()->geometry(), QRect(185, 0, 15, 47));
    // An index outside 0 to 11 gives null, so callers can probe without a range check.
    EXPECT_EQ(palette_->GetSwatch(12), nullptr);
    EXPECT_EQ(palette_->GetSwatch(-1), nullptr);
}

TEST_F(NoteColorPaletteTest, ASwatchClickIsCheckedAndReportedOpaque) {
    palette_->OnPreviousPage();
    QTest::mouseClick(palette_->GetSwatch(3), Qt::LeftButton);
    EXPECT_EQ(palette_->GetSelectedSwatch(), 3);
    EXPECT_EQ(palette_->GetSwatch(3)->m_bChecked, 1);
    EXPECT_EQ(palette_->GetSwatch(2)->m_bChecked, 0);
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].final, 1);
    // Red 0xFF, green 0x3B and blue 0x5B, with the top byte set for opaque.
    EXPECT_EQ(reports[0].word, 0xFF5B3BFFu);
    // With a listener the report goes there instead.
    RecordingChange change;
    palette_->SetChangeListener(&change);
    palette_->OnSwatch(11);
    EXPECT_EQ(change.colours, std::vector<uint32_t>{0xFF000000u});
    // Still the one report from the mouse click: the listener's colour was not sent to the owner
    // as well.
    EXPECT_EQ(Reports().size(), 1u);
    // The listener is a local that dies before the panel does, so it must be detached. From here
    // on a wrongly accepted index would show up in the owner's reports.
    palette_->SetChangeListener(nullptr);
    palette_->OnSwatch(12);
    palette_->OnSwatch(-1);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(NoteColorPaletteTest, TheCustomSwatchIsEmptyUntilAPickAndThenSharedByLaterPanels) {
    EXPECT_EQ(palette_->GetCustomSwatch()->GetPictureMode(), 1);
    palette_->OnCustomSwatch();
    // An empty custom swatch reports nothing.
    EXPECT_TRUE(Reports().empty());
    // The click outlines the swatch even though it has no colour to report.
    EXPECT_EQ(palette_->GetCustomSwatch()->m_bChecked, 1);
    palette_->OnSpectrumPicked(0x00123456u, 1);
    EXPECT_EQ(palette_->GetCustomSwatch()->GetPictureMode(), 0);
    // The pick came with a zero top byte; the panel stores it as opaque.
    EXPECT_EQ(palette_->GetCustomSwatch()->GetColor(), 0xFF123456u);
    // Made after the pick, so it can have the colour only from the shared value, not from the
    // first panel.
    CNoteColorPalette later(owner_.get());
    EXPECT_EQ(later.GetCustomSwatch()->GetPictureMode(), 0);
    EXPECT_EQ(later.GetCustomSwatch()->GetColor(), 0xFF123456u);
    // The final pick without a listener went to the owner.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].final, 1);
    // Cleared so that the one report below can only be the later panel's.
    owner_->reports.clear();
    later.OnCustomSwatch();
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].word, 0xFF123456u);
}

TEST_F(NoteColorPaletteTest, ASpectrumDragPostsProvisionalPicksAndOneFinal) {
    RecordingChange change;
    palette_->SetChangeListener(&change);
    CColorPalette* spectrum = palette_->GetSpectrum();
    QTest::mousePress(spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    for (int x = 20; x <= 100; x += 20) {
        // Built by hand so that the move carries the held left button, which makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 20), spectrum->mapToGlobal(QPointF(x, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(spectrum, &move);
    }
    QTest::mouseRelease(spectrum, Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    const auto reports = Reports();
    // The press and the five moves, x from 20 to 100, give at least six provisional picks. They
    // reach the owner although a listener is set.
    ASSERT_GE(reports.size(), 6u);
    for (const auto& r : reports) EXPECT_EQ(r.final, 0);
    // The final pick goes to the listener, once.
    ASSERT_EQ(change.colours.size(), 1u);
    EXPECT_EQ(change.colours[0], palette_->GetCurrentColor());
    // Widened from an unsigned value, so a colour with its top byte set stays positive in the
    // comparison.
    EXPECT_EQ(static_cast<int64_t>(change.colours[0]), CNoteColorPalette::CustomColor());
    EXPECT_EQ(palette_->GetCustomSwatch()->m_bChecked, 1);
    palette_->SetChangeListener(nullptr);
}

TEST_F(NoteColorPaletteTest, TheEyedropperTakesThePixelUnderTheClickOrCancels) {
    std::vector<QPoint> asked;
    std::optional<uint32_t> answer = 0xFF0AC81Eu;  // RGB(10, 200, 30)
    // The reader holds both locals by reference, so changing the answer later changes what the
    // next click finds.
    palette_->SetPixelReader([&](const QPoint& at) {
        asked.push_back(at);
        return answer;
    });
    QTest::mouseClick(palette_->GetEyedropper(), Qt::LeftButton);
    ASSERT_TRUE(palette_->IsEyedropperActive());
    EXPECT_EQ(palette_->GetEyedropper()->m_bChecked, 1);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseClick(palette_, Qt::LeftButton, Qt::NoModifier, QPoint(190, 80));
    EXPECT_FALSE(palette_->IsEyedropperActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_EQ(asked.size(), 1u);
    // The reader is asked in screen coordinates, not the panel's own.
    EXPECT_EQ(asked[0], palette_->mapToGlobal(QPoint(190, 80)));
    // The palette word has red in the low byte.
    EXPECT_EQ(palette_->GetCustomSwatch()->GetColor(), 0xFF1EC80Au);
    auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].word, 0xFF1EC80Au);
    EXPECT_EQ(reports[0].final, 1);

    // No picture under the point: nothing changes.
    answer.reset();
    palette_->OnEyedropper();
    QTest::mouseClick(palette_, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(palette_->IsEyedropperActive());
    EXPECT_EQ(palette_->GetCustomSwatch()->GetColor(), 0xFF1EC80Au);
    // The count is unchanged, so the click without a pixel reported nothing, though it did end the
    // eyedropper.
    EXPECT_EQ(Reports().size(), 1u);

    // Escape cancels.
    palette_->OnEyedropper();
    QTest::keyClick(palette_, Qt::Key_Escape);
    EXPECT_FALSE(palette_->IsEyedropperActive());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Only the two clicks read a pixel; Escape leaves without asking the reader.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(NoteColorPaletteTest, TheDefaultReaderGivesAWidgetsKnownColour) {
    QWidget area;
    // Makes Qt fill the widget with its palette's window colour, which gives the screen a known
    // pixel to read.
    area.setAutoFillBackground(true);
    QPalette colours = area.palette();
    colours.setColor(QPalette::Window, QColor(10, 200, 30));
    area.setPalette(colours);
    area.setGeometry(50, 50, 40, 40);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const std::optional<uint32_t> pixel = ReadScreenPixel(area.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(pixel.has_value());
    // The reader's value is ARGB, with red 0x0A above green and blue; the panel swaps red and blue
    // when it turns this into a word.
    EXPECT_EQ(*pixel, 0xFF0AC81Eu);
}

TEST_F(NoteColorPaletteTest, ThePensColourChecksEveryMatchingSwatchWhateverItsAlpha) {
    palette_->OnPreviousPage();
    // ARGB of the page's third swatch (word 0xFF5D83FF), transparent.
    palette_->SelectMatchingSwatch(static_cast<int>(0x00FF835Du));
    // ARGB 0x00FF835D has red 0xFF, green 0x83 and blue 0x5D, which as an opaque word is
    // 0xFF5D83FF. The zero alpha plays no part in the match.
    EXPECT_EQ(palette_->GetSelectedSwatch(), 2);
    EXPECT_EQ(palette_->GetSwatch(2)->m_bChecked, 1);
    auto reports = Reports();
    // A match is reported to the owner just as a click is.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].word, 0xFF5D83FFu);
    // A colour on no swatch changes nothing.
    palette_->SelectMatchingSwatch(static_cast<int>(0xFF010203u));
    EXPECT_EQ(palette_->GetSelectedSwatch(), 2);
    EXPECT_EQ(Reports().size(), 1u);
}

// The swatches of the shown page that are outlined.
std::vector<int> Checked(CNoteColorPalette* palette) {
    std::vector<int> checked;
    for (int i = 0; i < CNoteColorPalette::kSwatches; ++i)
        if (palette->GetSwatch(i)->m_bChecked != 0) checked.push_back(i);
    return checked;
}

TEST_F(NoteColorPaletteTest, OnlyAPageHoldingTheCurrentColourOutlinesIt) {
    // Page 1's first swatch chosen: no other page outlines that position.
    QTest::mouseClick(palette_->GetSwatch(0), Qt::LeftButton);
    EXPECT_EQ(Checked(palette_), std::vector<int>{0});
    palette_->OnNextPage();
    EXPECT_EQ(Checked(palette_), std::vector<int>{});
    palette_->OnNextPage();
    EXPECT_EQ(Checked(palette_), std::vector<int>{});
    palette_->OnPreviousPage();
    palette_->OnPreviousPage();
    // The outline returns with the page, since it follows from comparing the current colour with
    // the page's colours.
    EXPECT_EQ(Checked(palette_), std::vector<int>{0});
    palette_->OnPreviousPage();
    EXPECT_EQ(Checked(palette_), std::vector<int>{});
    // Paging reports nothing and keeps the colour.
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(palette_->GetCurrentColor(), CNoteColorPalette::kColorTable[1][0]);

    // A colour shown without a pick: black, on page 0's last swatch only.
    palette_->ShowColour(static_cast<int>(0xFF000000u));
    // The panel is on page 0 here, and the unchanged report count below shows that ShowColour only
    // displays the colour.
    EXPECT_EQ(Checked(palette_), std::vector<int>{11});
    palette_->OnNextPage();
    EXPECT_EQ(Checked(palette_), std::vector<int>{});
    EXPECT_EQ(Reports().size(), 1u);
    // A pen colour on no swatch of the page leaves none outlined.
    palette_->OnPreviousPage();
    palette_->SelectMatchingSwatch(static_cast<int>(0xFF010203u));
    // Swatch 11 of this page was outlined for black; the unmatched colour takes that outline away.
    EXPECT_EQ(Checked(palette_), std::vector<int>{});

    // The custom colour keeps its outline while it is the colour, on every page.
    palette_->OnSpectrumPicked(0x00112233u, 1);
    EXPECT_EQ(palette_->GetCustomSwatch()->m_bChecked, 1);
    palette_->OnNextPage();
    EXPECT_EQ(palette_->GetCustomSwatch()->m_bChecked, 1);
    EXPECT_EQ(Checked(palette_), std::vector<int>{});
}

// Reads the picture the cell prepares for painting, so the cell need not be shown or grabbed.
QRgb PixelOf(CPaletteColorButton* cell, int x, int y) {
    return cell->PreparedPicture().pixel(x, y);
}

TEST_F(NoteColorPaletteTest, ACellPaintsItsWordOpaqueWithRedAndBlueInPlace) {
    CPaletteColorButton cell(owner_.get());
    cell.Create(QString(), 0, QRect(0, 60, 23, 23), owner_.get(), 1305, 0);
    cell.InitImages();
    // Never given a colour: the spectrum picture, which is not a flat colour.
    EXPECT_NE(PixelOf(&cell, 2, 11), PixelOf(&cell, 20, 11));
    // The low byte is painted as red and the third byte as blue, so 0x000000FF comes out as red.
    // The top byte is ignored: 0x7F00FF00 is painted as fully opaque green.
    const struct {
        uint32_t word;
        QRgb painted;
    } cases[] = {
        {0x000000FFu, 0xFFFF0000u}, {0x00FF0000u, 0xFF0000FFu}, {0x7F00FF00u, 0xFF00FF00u}};
    // Switches from the spectrum picture to the flat colour, which the pixel checks below depend
    // on.
    cell.SetPictureMode(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        cell.SetColor(c.word);
        EXPECT_EQ(PixelOf(&cell, 11, 11), c.painted);
    }
    // At rest the faint outline, on hover or checked the black one.
    const QRgb rest = PixelOf(&cell, 0, 11);
    EXPECT_NE(rest, 0xFF000000u);
    cell.SetCheck(1);
    EXPECT_EQ(PixelOf(&cell, 0, 11), 0xFF000000u);
    // The cell's colour is green by now, so the white pixel next to the edge belongs to the
    // overlay.
    EXPECT_EQ(PixelOf(&cell, 1, 11), 0xFFFFFFFFu);
    cell.SetCheck(0);
    // Setting the field is enough, because the next prepared picture takes it into account.
    cell.m_bHover = 1;
    EXPECT_EQ(PixelOf(&cell, 0, 11), 0xFF000000u);
    cell.m_bHover = 0;
    // Back to the first outline exactly: each picture is built afresh and keeps nothing of the
    // earlier overlays.
    EXPECT_EQ(PixelOf(&cell, 0, 11), rest);
    // The eyedropper's overlays replace them.
    cell.SetOverlays(855, 856, 857);
    // With the cell still green, neither checked nor hovered, this grey can only come from the new
    // overlay.
    EXPECT_EQ(PixelOf(&cell, 5, 5), 0xFFFAFAFAu);
}

}  // namespace
