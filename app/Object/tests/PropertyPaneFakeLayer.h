/*
 * Keeps a selection in memory behind the panel layer interface, so panes can be tested without a
 * document. Text, spacing and size setters store their value where a getter needs it and add a
 * line to calls, which tests then compare. The fill, line and border operations are stubs that
 * record nothing and give fixed answers. Window prepares the layer, hands it to a real property
 * window and initialises that, in this order, while Listener gathers the messages the window sends
 * out.
 */
#pragma once

// A panel layer for the property panes' tests: it holds the selection's text, size and picture
// state as plain values, records every setter as one line ("setTextSize 24"), and answers the
// getters from its state. Its sketch effects filter its own source picture the way the image
// panel does. The window is made over it with the groups a test asks for.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "Common/KavelMessage.h"
#include "Common/RegisteredWindow.h"
#include "ImageEffectFilter/ImageEffectFilter.h"
#include "Object/PropertyMain.h"
#include "Object/PropertyPanelLayer.h"
#include "orvi/Bitmap.h"
#include "orvi/BitmapFactory.h"
#include "orvi/List.h"
#include "orvi/String.h"

namespace property_test {

using BitmapPtr = std::shared_ptr<const Orvi::Bitmap>;

// A source picture of the size, a gradient with some transparency.
inline BitmapPtr MakeSource(int width, int height) {
    // The product is formed in size_t, so large test sizes do not overflow int. Each pixel takes
    // four bytes, with no padding between rows.
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bytes.data() + (size_t(y) * width + x) * 4;
            // Columns 0, 7, 14 and so on are half transparent, so code that mishandles alpha shows
            // up as stripes.
            const uint8_t a = static_cast<uint8_t>(x % 7 == 0 ? 128 : 255);
            // The colour bytes are premultiplied, so none exceeds the alpha. At x = 7 with a width
            // of 14, 7 * 255 / 14 is 127, and 127 * 128 / 255 stores 63.
            p[0] = static_cast<uint8_t>((x * 255 / std::max(1, width)) * a / 255);
            p[1] = static_cast<uint8_t>((y * 255 / std::max(1, height)) * a / 255);
            p[2] = static_cast<uint8_t>(((x + y) & 0xFF) * a / 255);
            p[3] = a;
        }
    // The shared pointer carries DestroyBitmap as its deleter, so the bitmap goes back to the
    // factory that made it when the last holder lets go.
    return BitmapPtr(Orvi::BitmapFactory::CreateBitmap(bytes.data(), width, height, width * 4,
                                                       Orvi::Bitmap::FORMAT_ARGB32, false),
                     Orvi::BitmapFactory::DestroyBitmap);
}

class FakeLayer : public IObjectPropertyPanelLayer {
public:
    FakeLayer() { m_fonts.Construct(); }
    ~FakeLayer() override { ClearFonts(); }

    // The fake owns the strings and the list holds only their addresses. Calling this deletes the
    // previous strings, so entries taken earlier from getFontList() must not be used afterwards.
    void SetFonts(const QStringList& names) {
        ClearFonts();
        m_fonts.Construct();
        for (const QString& name : names) {
            auto* s = new Orvi::String();
            s->Construct(name.toUtf8().constData());
            m_fonts.Add(s);
        }
    }

    // ---- The state the getters answer.
    QString fontName;
    float textSize = -1;
    int textStyle = -1;
    float spacing = -1;
    int spacingMode = -1;
    float objectWidth = -1;
    float objectHeight = -1;
    bool keepRatio = false;
    BitmapPtr source;
    // Whether an applied effect filters the source (as the image panel does).
    bool filterOnApply = false;
    QStringList calls;

    // The window has to cope with a null manager here, for instance when it asks for the note's
    // density.
    ControlCore::ObjectPanelManager* panelManager() const override { return nullptr; }
    void hideObjectPanel() override { calls << "hideObjectPanel"; }

    void setTextFontName(const QString& font) override {
        fontName = font;
        calls << "setTextFontName " + font;
    }
    // When there is no name, out is left untouched and the return value is the only signal, so
    // callers must check it.
    bool getTextFontName(QString& out) override {
        if (fontName.isEmpty()) return false;
        out = fontName;
        return true;
    }
    // The interface wants a changeable list from a const method, hence the cast. The list stays
    // the property of the fake and must not be deleted by the caller.
    Orvi::List* getFontList() const override { return const_cast<Orvi::List*>(&m_fonts); }
    void setTextSize(float size) override {
        textSize = size;
        calls << QStringLiteral("setTextSize %1").arg(size);
    }
    float getTextSize() override { return textSize; }
    // The cast to unsigned keeps a minus sign out of the log: opaque red, -65536 as an int, is
    // written as ffff0000. Zero padding keeps it at eight digits. The colour is logged, not
    // stored.
    void setTextColor(int argb) override {
        calls << QStringLiteral("setTextColor %1")
                     .arg(static_cast<uint32_t>(argb), 8, 16, QLatin1Char('0'));
    }
    // Does not touch textStyle, so getTextStyle() keeps answering with what the test set, whatever
    // styles are switched here.
    void setTextStyle(int style, bool on) override {
        calls << QStringLiteral("setTextStyle %1 %2").arg(style).arg(on ? 1 : 0);
    }
    int getTextStyle() override { return textStyle; }
    void setTextLineSpacing(float value, int mode) override {
        spacing = value;
        spacingMode = mode;
        calls << QStringLiteral("setTextLineSpacing %1 %2").arg(value).arg(mode);
    }
    float getTextLineSpacing() override { return spacing; }
    int getTextLineSpacingMode() override { return spacingMode; }
    void setTextAlign(int align) override { calls << QStringLiteral("setTextAlign %1").arg(align); }

    void setFill(int) override {}
    unsigned getFill() override { return 0; }
    void setLineColor(int) override {}
    void setLineSize(int) override {}
    int getLineSize() override { return -1; }
    int getMinLineSize() override { return -1; }
    int getMaxLineSize() override { return -1; }
    void setBorderNone() override {}
    void setBorderColor(int) override {}
    int getBorderColor() override { return -1; }
    void setBorderWidth(float) override {}
    float getBorderWidth() override { return -1; }
    int getBorderType() override { return 0; }
    void setImageBorder(const QString&, int, int, int, int, int, float, float, float,
                        float) override {}

    void setSketchEffect(int type, int level) override {
        calls << QStringLiteral("setSketchEffect %1 %2").arg(type).arg(level);
        // Filtering is opt-in and needs a source and a type other than 0. The call is logged in
        // either case. The filtered bitmap is destroyed at once, because only the work and its
        // count matter to a test.
        if (filterOnApply && source && type != 0) {
            Orvi::BitmapFactory::DestroyBitmap(ImageEffectFilter(source.get(), type, level));
            ++filtered;
        }
    }
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap*, int, int) override { return nullptr; }
    // Returns a shared copy of the pointer, so a caller can go on reading the picture even if
    // source is replaced meanwhile.
    std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const override {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        return source;
    }
    // Atomic, so a test can read the count while an effect is being applied on another thread.
    std::atomic<int> filtered{0};

    void setObjectRect(float width, float height) override {
        objectWidth = width;
        objectHeight = height;
        calls << QStringLiteral("setObjectRect %1 %2").arg(width).arg(height);
    }
    float getObjectWidth() override { return objectWidth; }
    float getObjectHeight() override { return objectHeight; }
    void setKeepRatio(bool keep) override {
        keepRatio = keep;
        calls << QStringLiteral("setKeepRatio %1").arg(keep ? 1 : 0);
    }
    bool getKeepRatio() override { return keepRatio; }

    // The calls whose line starts with the prefix.
    QStringList CallsOf(const QString& prefix) const { return calls.filter(prefix); }

private:
    // The list stores untyped pointers, so the cast is needed for the right destructor to run.
    void ClearFonts() {
        for (int i = 0; i < m_fonts.GetCount(); ++i)
            delete static_cast<Orvi::String*>(m_fonts.Get(i));
    }

    Orvi::List m_fonts;
    mutable std::mutex m_sourceMutex;
};

// A window over a fake layer with the given groups, initialised but not shown.
struct Window {
    // The setUp function runs before the window exists, and the mask is set before OnInitDialog(),
    // so initialisation already finds the final state and groups. A test that changes the layer
    // later has to trigger any refresh itself.
    explicit Window(unsigned mask, std::function<void(FakeLayer&)> setUp = {}) {
        auto owned = std::make_unique<FakeLayer>();
        // Taken before the move, since owned is empty afterwards.
        layer = owned.get();
        if (setUp) setUp(*layer);
        window = std::make_unique<CObjectPropertyMain>(std::move(owned), nullptr);
        window->setTitle(QStringLiteral("Properties"));
        window->setPropertyMask(mask);
        window->OnInitDialog();
    }
    // Gives null when the group is not in the mask and also when the pane is of another type, so a
    // wrong group shows up as a failed check, not as a bad cast.
    template <typename Pane>
    Pane* pane(CObjectPropertyMain::Group group) const {
        return dynamic_cast<Pane*>(window->pane(group));
    }

    // Not owned: the window holds the layer, so this pointer is valid only as long as the window
    // lives.
    FakeLayer* layer = nullptr;
    std::unique_ptr<CObjectPropertyMain> window;
};

// A window subscribed to messages, keeping each as "id wParam lParam payload".
class Listener : public QObject {
public:
    explicit Listener(std::initializer_list<int> messages) {
        for (int m : messages) SubscribeWindowMessage(this, m);
    }
    QStringList heard;

protected:
    bool event(QEvent* e) override {
        if (e->type() != CKavelMessageEvent::EventType()) return QObject::event(e);
        auto* m = static_cast<CKavelMessageEvent*>(e);
        // This general form prints wParam as a number. For 1317 that number would be an address
        // that changes from run to run, so the line is replaced by the text it points to.
        QString line = QStringLiteral("%1 %2 %3").arg(m->message).arg(m->wParam).arg(m->lParam);
        // The face rides as a string's address, alive for the send, and as the payload.
        if (m->message == 1317)
            line = QStringLiteral("1317 %1 %2")
                       .arg(*reinterpret_cast<const QString*>(m->wParam), m->payload.toString());
        heard << line;
        m->result = 1;
        return true;
    }
};

}  // namespace property_test
