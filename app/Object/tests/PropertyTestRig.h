/*
 * Puts a property window on top of a layer that has no real objects behind it. Each setter call
 * becomes one entry of text in a list the test owns, and the value getters read a LayerAnswers the
 * test owns too. MakeWindow joins the parts, and Changes cuts the list down to the edits. Both the
 * list and the answers are reached through bare pointers, so a test may clear the one or alter the
 * other between steps and the layer works with the new contents at once.
 */
#pragma once

// What the property window tests share: a panel layer that records every call as text and
// answers the getters with values a test sets, and a window over it.

#include <QString>
#include <QStringList>
#include <memory>

#include "Object/PropertyMain.h"
#include "Object/PropertyPanelLayer.h"

namespace property_test {

// The initial values are what the getters return when a test sets nothing. No setter writes here:
// after setKeepRatio(true), getKeepRatio() goes on returning the old value until the test changes
// the field.
struct LayerAnswers {
    // Handed out just while hasFontName is true; filling in the name alone changes nothing for the
    // window.
    QString fontName;
    bool hasFontName = false;
    float textSize = -1.0f;
    int textStyle = -1;
    float lineSpacing = -1.0f;
    int lineSpacingMode = -1;
    // Unsigned, unlike borderColor: 0xFF000000 is a positive number here, while the same bits in
    // borderColor are a negative int.
    unsigned fill = 0;
    int lineSize = -1;
    int minLineSize = -1;
    int maxLineSize = -1;
    int borderColor = -1;
    float borderWidth = -1.0f;
    int borderType = 0;
    float objectWidth = 0.0f;
    float objectHeight = 0.0f;
    bool keepRatio = false;
};

// Getters leave no trace in the list, so its contents don't depend on how often the window reads a
// value.
class RecordingPanelLayer : public IObjectPropertyPanelLayer {
public:
    explicit RecordingPanelLayer(QStringList* calls, const LayerAnswers* answers)
        : m_calls(calls), m_answers(answers) {}

    ControlCore::ObjectPanelManager* panelManager() const override { return nullptr; }
    void hideObjectPanel() override { add("hideObjectPanel()"); }
    void setTextFontName(const QString& font) override { add("setTextFontName(" + font + ")"); }
    bool getTextFontName(QString& out) override {
        // Without a font name the caller's string is left as it was, so the window has to go by
        // the return value.
        if (m_answers->hasFontName) out = m_answers->fontName;
        return m_answers->hasFontName;
    }
    Orvi::List* getFontList() const override { return nullptr; }
    // A float is written in its short form: 12.0f is recorded as setTextSize(12) and 10.5f as
    // setTextSize(10.5). Expected strings must be spelled that way.
    void setTextSize(float size) override { add(QString("setTextSize(%1)").arg(size)); }
    float getTextSize() override { return m_answers->textSize; }
    void setTextColor(int argb) override { add(QString("setTextColor(%1)").arg(Hex(argb))); }
    void setTextStyle(int style, bool on) override {
        // The flag becomes a digit, so style 2 switched on is recorded as setTextStyle(2,1).
        add(QString("setTextStyle(%1,%2)").arg(style).arg(on ? 1 : 0));
    }
    int getTextStyle() override { return m_answers->textStyle; }
    void setTextLineSpacing(float spacing, int mode) override {
        add(QString("setTextLineSpacing(%1,%2)").arg(spacing).arg(mode));
    }
    float getTextLineSpacing() override { return m_answers->lineSpacing; }
    int getTextLineSpacingMode() override { return m_answers->lineSpacingMode; }
    void setTextAlign(int align) override { add(QString("setTextAlign(%1)").arg(align)); }
    void setFill(int argb) override { add(QString("setFill(%1)").arg(Hex(argb))); }
    unsigned getFill() override { return m_answers->fill; }
    void setLineColor(int argb) override { add(QString("setLineColor(%1)").arg(Hex(argb))); }
    void setLineSize(int size) override { add(QString("setLineSize(%1)").arg(size)); }
    int getLineSize() override { return m_answers->lineSize; }
    int getMinLineSize() override { return m_answers->minLineSize; }
    int getMaxLineSize() override { return m_answers->maxLineSize; }
    void setBorderNone() override { add("setBorderNone()"); }
    void setBorderColor(int argb) override { add(QString("setBorderColor(%1)").arg(Hex(argb))); }
    int getBorderColor() override { return m_answers->borderColor; }
    void setBorderWidth(float width) override { add(QString("setBorderWidth(%1)").arg(width)); }
    float getBorderWidth() override { return m_answers->borderWidth; }
    int getBorderType() override { return m_answers->borderType; }
    void setImageBorder(const QString& path, int index, int sl, int st, int sr, int sb, float il,
                        float it, float ir, float ib) override {
        // Each arg() fills the lowest numbered marker still left, so the order of this chain
        // decides which value lands where. The four ints stand in the first inner pair of brackets
        // and the four floats in the second.
        add(QString("setImageBorder(%1,%2,(%3,%4,%5,%6),(%7,%8,%9,%10))")
                .arg(path)
                .arg(index)
                .arg(sl)
                .arg(st)
                .arg(sr)
                .arg(sb)
                .arg(il)
                .arg(it)
                .arg(ir)
                .arg(ib));
    }
    void setSketchEffect(int type, int level) override {
        add(QString("setSketchEffect(%1,%2)").arg(type).arg(level));
    }
    Orvi::Bitmap* getSketchEffect(Orvi::Bitmap*, int, int) override { return nullptr; }
    std::shared_ptr<const Orvi::Bitmap> getSketchPreviewSource() const override { return {}; }
    void setObjectRect(float width, float height) override {
        add(QString("setObjectRect(%1,%2)").arg(width).arg(height));
    }
    float getObjectWidth() override { return m_answers->objectWidth; }
    float getObjectHeight() override { return m_answers->objectHeight; }
    void setKeepRatio(bool keep) override { add(QString("setKeepRatio(%1)").arg(keep ? 1 : 0)); }
    bool getKeepRatio() override { return m_answers->keepRatio; }

    // The cast keeps a colour with its top bit set from being printed with a minus sign: -65536
    // gives 0xFFFF0000. Shorter values are padded to eight digits, so 255 gives 0x000000FF.
    // toUpper() also raises the x of the prefix, which the last replace puts back.
    static QString Hex(int value) {
        return QStringLiteral("0x%1")
            .arg(static_cast<unsigned>(value), 8, 16, QChar('0'))
            .toUpper()
            .replace("0X", "0x");
    }

private:
    // Appends, so the list holds the calls in the order they were made, repeats included.
    void add(const QString& call) { m_calls->push_back(call); }
    QStringList* m_calls;
    const LayerAnswers* m_answers;
};

// A window over a recording layer; calls and answers outlive it.
inline std::unique_ptr<CObjectPropertyMain> MakeWindow(
    unsigned mask, QStringList* calls, const LayerAnswers* answers,
    ControlCore::ObjectManager* objects = nullptr) {
    // The window takes ownership of the layer, so a test has no handle on it afterwards and works
    // through calls and answers instead.
    auto window = std::make_unique<CObjectPropertyMain>(
        std::make_unique<RecordingPanelLayer>(calls, answers), objects);
    window->setTitle(QStringLiteral("Properties"));
    window->setPropertyMask(mask);
    return window;
}

// The calls that change the objects (every one but hideObjectPanel).
inline QStringList Changes(const QStringList& calls) {
    // Builds a new list and leaves the recorded one alone; order and repeats stay. The text
    // compared must match what hideObjectPanel() records, letter for letter.
    QStringList out;
    for (const QString& call : calls)
        if (call != QLatin1String("hideObjectPanel()")) out.push_back(call);
    return out;
}

}  // namespace property_test
