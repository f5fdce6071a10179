/*
 * Checks how CWebPage calls a script function in a loaded page by its name, and what it reports
 * when it cannot. The fixture loads a small page whose functions note their names in a list; the
 * tests call them through CallJScript and compare the value, the text of GetLastError and that
 * list. The page has to be loaded before the calls, so SetUp waits for it.
 */
#include "WebPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <memory>

#include "WebEngineTestApp.h"

namespace {

// pair reports how many arguments came, which tells a missing one from an empty one. alert is
// replaced by a function that only notes its call, and a and b exist so that a name such as "a;b"
// would leave a trace if it were run.
constexpr const char* kPage = R"(<html><head><script>
var ran = [];
function pair(a, b) { ran.push('pair'); return [arguments.length, a, b].join('|'); }
function codes(s) { ran.push('codes'); var c = []; for (var i = 0; i < s.length; ++i) c.push(s.charCodeAt(i)); return c.join(','); }
function fails() { throw new Error('broken'); }
function alert(x) { ran.push('alert'); }
var a = function() { ran.push('a'); };
var b = function() { ran.push('b'); };
var map = { zoom: 3, getZoom: function() { return this.zoom; } };
function ranList() { return ran.join(','); }
</script></head><body></body></html>)";

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_page = std::make_unique<QWebEnginePage>();
        QSignalSpy loaded(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->setHtml(QString::fromUtf8(kPage));
        // The count is looked at first because wait notices only signals that come after it
        // starts.
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000));
        ASSERT_TRUE(loaded.first().first().toBool());
    }
    // Uses a CWebPage of its own, so the last error of the tested one stays as it was. ranList
    // does not note itself, so asking leaves the list unchanged.
    QString Ran() {
        CWebPage probe;
        EXPECT_TRUE(probe.SetDocument(m_page.get()));
        QVariant value;
        EXPECT_TRUE(probe.CallJScript(QStringLiteral("ranList"), &value))
            << probe.GetLastError().toStdString();
        return value.toString();
    }
    // Lists UTF-16 units as charCodeAt does in the page, so half a surrogate pair is compared as
    // it stands.
    static QString Codes(const QString& text) {
        QStringList codes;
        for (const QChar c : text) codes << QString::number(c.unicode());
        return codes.join(u',');
    }

    std::unique_ptr<QWebEnginePage> m_page;
};

TEST_F(WebPageTest, TheScriptSeesTheArgumentsInOrder) {
    CWebPage web;
    ASSERT_TRUE(web.SetDocument(m_page.get()));
    QVariant value;
    ASSERT_TRUE(
        web.CallJScript(QStringLiteral("pair"), QStringLiteral("a"), QStringLiteral("b"), &value))
        << web.GetLastError().toStdString();
    EXPECT_EQ(value.toString(), QStringLiteral("2|a|b"));
    ASSERT_TRUE(web.CallJScript(QStringLiteral("pair"), QStringLiteral("x"), &value));
    // The absent b is undefined, which join writes as nothing; the 1 shows that no second argument
    // was passed.
    EXPECT_EQ(value.toString(), QStringLiteral("1|x|"));
    // The function returns this.zoom, so 3 comes back only if it is called as a member of map.
    ASSERT_TRUE(web.CallJScript(QStringLiteral("map.getZoom"), &value));
    EXPECT_EQ(value.toInt(), 3);
}

TEST_F(WebPageTest, BeforeTheDocumentThereIsNoScript) {
    CWebPage web;
    EXPECT_FALSE(
        web.CallJScript(QStringLiteral("pair"), QStringLiteral("a"), QStringLiteral("b"), nullptr));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
    EXPECT_FALSE(web.SetDocument(nullptr));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nNULL pointer"));
    // A page that goes is dropped.
    ASSERT_TRUE(web.SetDocument(m_page.get()));
    m_page.reset();
    EXPECT_FALSE(web.CallJScript(QStringLiteral("pair"), nullptr));
    EXPECT_EQ(web.GetLastError(), QStringLiteral("JSCall Error:\nCannot GetScript"));
}

TEST_F(WebPageTest, AnUnknownNameFailsAtTheLookUp) {
    CWebPage web;
    ASSERT_TRUE(web.SetDocument(m_page.get()));
    // An unknown name, an unknown member, a member that is a number, and a path that breaks at its
    // first part all give the same error.
    for (const char* name : {"nothingHere", "map.nothing", "map.zoom", "nothing.at.all"}) {
        EXPECT_FALSE(web.CallJScript(QString::fromLatin1(name), nullptr)) << name;
        EXPECT_EQ(web.GetLastError(),
                  QStringLiteral("JSCall Error:\n") + CWebPage::GetSystemErrorMessage(-1))
            << name;
    }
    // This function is found but throws, so the message carries the script's own text instead.
    EXPECT_FALSE(web.CallJScript(QStringLiteral("fails"), nullptr));
    EXPECT_TRUE(web.GetLastError().contains(QStringLiteral("broken")));
}

TEST_F(WebPageTest, NamesThatAreNoIdentifierPathRunNothing) {
    CWebPage web;
    ASSERT_TRUE(web.SetDocument(m_page.get()));
    for (const char* name :
         {"a;b", "alert(1)//", "a b", "", ".a", "a.", "a..b", "a[0]", "1a", "a\nb", "a/*x*/"}) {
        EXPECT_FALSE(web.CallJScript(QString::fromLatin1(name), QStringLiteral("x"), nullptr))
            << name;
        EXPECT_TRUE(web.GetLastError().startsWith(QStringLiteral("JSCall Error:\n")));
    }
    // 300 letters make a well-formed identifier, so this one is refused for its length.
    EXPECT_FALSE(web.CallJScript(QString(300, u'a'), nullptr));
    EXPECT_EQ(Ran(), QString());
}

TEST_F(WebPageTest, ArgumentsArriveAsTextWhateverTheyHold) {
    CWebPage web;
    ASSERT_TRUE(web.SetDocument(m_page.get()));
    // Quotes, backslashes and a closing script tag could end a literal early; line separators, a
    // zero character and lone surrogates are easily lost on the way.
    const QString texts[] = {
        QStringLiteral("'); alert(1); ('"),
        QStringLiteral("\"); alert(1); (\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("</script><script>alert(1)</script>"),
        QString(QChar(0x2028)) + QChar(0x2029) + u'\n' + u'\r' + QChar(0),
        QString(QChar(0xd800)),
        QString(QChar(0xdc00)) + u'x' + QChar(0xd83d),
        QStringLiteral("Köln 東京 😀"),
        QString(),
    };
    for (const QString& text : texts) {
        QVariant value;
        ASSERT_TRUE(web.CallJScript(QStringLiteral("codes"), text, &value))
            << web.GetLastError().toStdString();
        EXPECT_EQ(value.toString(), Codes(text));
    }
    const QString ran = Ran();
    EXPECT_FALSE(ran.contains(QStringLiteral("alert")));
    // One call for each text, nine in all: none was dropped or run twice.
    EXPECT_EQ(ran.count(QStringLiteral("codes")), int(std::size(texts)));
}

TEST(WebPageErrorTest, SystemMessages) {
    // 0 and a number the system does not know give the fixed text; 2 is a known error and has its
    // own.
    EXPECT_EQ(CWebPage::GetSystemErrorMessage(0), QStringLiteral("FormatMessage Netive Error"));
    EXPECT_EQ(CWebPage::GetSystemErrorMessage(999999),
              QStringLiteral("FormatMessage Netive Error"));
    EXPECT_FALSE(CWebPage::GetSystemErrorMessage(2).isEmpty());
    EXPECT_NE(CWebPage::GetSystemErrorMessage(2), QStringLiteral("FormatMessage Netive Error"));
}

}  // namespace
