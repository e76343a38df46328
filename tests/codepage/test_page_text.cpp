// The page the HTML view hands the browser.
#include "codepage/page_text.h"
#include "codepage/view_encoding.h"
#include "tests/support/iconv_text.h"

#include <gtest/gtest.h>

namespace nbx::test {
namespace {

constexpr char kMark[] = "\xEF\xBB\xBF";

TEST(MetaCharsetTest, ReadsBothFormsOfTheMetaElement) {
    const struct {
        const char* page;
        const char* charset;
    } cases[] = {
        {"<meta charset=\"UTF-8\">", "utf-8"},
        {"<META CHARSET=koi8-r>", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
         "windows-1251"},
        {"<meta http-equiv='Content-Type' content='text/html;charset=ibm866'/>", "ibm866"},
        {"<meta name=\"author\" content=\"x\"><meta charset='cp866'>", "cp866"},
        {"<p>charset=koi8-r</p>", ""},
        {"<meta name=\"description\" content=\"x\">", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MetaCharset(c.page), c.charset) << c.page;
    }
}

TEST(PageForBrowserTest, DecodesTheFilesBytesOrTakesTheTextAsShown) {
    const std::string word = "Привет, мир";
    const struct {
        std::string text;
        std::uint8_t view;
    } cases[] = {
        // Shown as its bytes: the meta charset, else the detector.
        {"<meta charset=koi8-r>" + Iconv("UTF-8", "KOI8-R", word), kViewWin},
        {"<meta charset=utf-8>" + word, kViewWin},
        {"<meta charset=ibm866>" + Iconv("UTF-8", "CP866", word), kViewWin},
        {"<meta charset=windows-1251>" + Iconv("UTF-8", "CP1251", word), kViewWin},
        {"<meta charset=unknown-thing>" + Iconv("UTF-8", "CP1251", word), kViewWin},
        {"<p>" + Iconv("UTF-8", "KOI8-R", word + " и снова привет всем"), kViewWin},
        {"<p>" + word, kViewWin},
        // Shown converted: as the editor shows it, whatever the meta says.
        {"<meta charset=koi8-r>" + Iconv("UTF-8", "CP1251", word), kViewKoi},
        {"<meta charset=utf-8>" + Iconv("UTF-8", "CP1251", word), kViewUtf8},
        {"<meta charset=ibm866>" + Iconv("UTF-8", "CP1251", word), kViewDos},
    };
    for (const auto& c : cases) {
        const std::string page = PageForBrowser(c.text, c.view, "", 50, 300);
        ASSERT_TRUE(page.starts_with(kMark));
        EXPECT_NE(page.find(word), std::string::npos) << page;
    }
    // Called UTF-8 but no UTF-8: every byte stays visible.
    EXPECT_EQ(PageForBrowser("<meta charset=utf-8>\xE0", kViewWin, "", 50, 300),
              std::string(kMark) + "<meta charset=utf-8>\xD0\xB0");
}

TEST(PageForBrowserTest, TheBaseGoesAfterTheDocumentTypeAndYieldsToThePagesOwn) {
    const std::string base = "file:///home/u/%D0%B0/page.html";
    EXPECT_EQ(PageForBrowser("<!DOCTYPE html><html>x", kViewWin, base, 50, 300),
              std::string(kMark) + "<!DOCTYPE html><base href=\"" + base + "\"><html>x");
    EXPECT_EQ(PageForBrowser("<p>x", kViewWin, base, 50, 300),
              std::string(kMark) + "<base href=\"" + base + "\"><p>x");
    EXPECT_EQ(PageForBrowser("<p>x", kViewWin, "file:///a\"b", 50, 300),
              std::string(kMark) + "<base href=\"file:///a&quot;b\"><p>x");
    EXPECT_EQ(PageForBrowser("<head><base href=\"http://x/\"></head>", kViewWin, base, 50, 300),
              std::string(kMark) + "<head><base href=\"http://x/\"></head>");
    EXPECT_EQ(PageForBrowser("<p>x", kViewWin, "", 50, 300), std::string(kMark) + "<p>x");
}

}  // namespace
}  // namespace nbx::test
