// An open note's page preview shown before the editor made a page's picture: the picture the
// document receives later fills the tile in.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <vector>

#include "ApplicationDoc.h"
#include "Common/KavelMessage.h"
#include "FileManager/PagePreViewListCtl.h"
#include "FileManager/PagePreview.h"
#include "MainFrameParts.h"
#include "MainFrm.h"

namespace {

// The frame's parts: only the page preview, of an open note of one page without its picture.
class PreviewFactory : public CMainFrameFactory {
public:
    QWidget* CreatePagePreview(CMainFrame& frame, const QString& path, const QRect& rect) override {
        CPagePreviewHost host;
        host.noteIsOpen = [](const QString&) { return true; };
        host.openNotePages = [](const QString&, std::vector<QImage>& pictures,
                                std::vector<int>& colours) {
            pictures.assign(1, QImage());
            colours.assign(1, 0);
            return true;
        };
        return new CPagePreview(path, rect, std::move(host), &frame);
    }
};

QImage Blue() {
    QImage picture(92, 129, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    return picture;
}

TEST(PagePreviewFillIn, ThePictureTheOpenNoteGetsLaterFillsItsTileIn) {
    CMainFrame frame(std::make_unique<PreviewFactory>());
    const QString path = QStringLiteral("/notes/Trip.kvx");
    const QRect tile(10, 10, 124, 165);
    ASSERT_EQ(SendKavelMessage(&frame, UM_SHOW_PAGE_PREVIEW, reinterpret_cast<intptr_t>(&path),
                               reinterpret_cast<intptr_t>(&tile)),
              1);
    auto* preview = qobject_cast<CPagePreview*>(frame.GetPagePreview());
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PageList()->ShownCount(), 2);
    const QRgb blue = QColor(Qt::blue).rgb();
    EXPECT_NE(preview->PageList()->TileAt(0).pixelColor(40, 60).rgb(), blue);

    // Another note's picture leaves it alone; the note's own fills it in.
    CApplicationDoc other(nullptr);
    other.SetPathName(QStringLiteral("/notes/Other.kvx"));
    other.AddPageThumbnail(QImage());
    other.SetPageThumbnailImage(Blue(), 0, 1);
    EXPECT_NE(preview->PageList()->TileAt(0).pixelColor(40, 60).rgb(), blue);
    CApplicationDoc doc(nullptr);
    doc.SetPathName(path);
    doc.AddPageThumbnail(QImage());
    doc.SetPageThumbnailImage(Blue(), 0, 1);
    EXPECT_EQ(preview->PageList()->TileAt(0).pixelColor(40, 60).rgb(), blue);
}

}  // namespace
