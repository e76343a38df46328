// The page the HTML view hands the browser.
#include "codepage/page_text.h"
#include "tests/support/iconv_text.h"

#include <gtest/gtest.h>

namespace nbx::test {
namespace {

// The UTF-8 byte-order mark. A browser ranks it above any meta charset, so a page converted to
// UTF-8 reads right even with charset=koi8-r left in its head.
constexpr char kMark[] = "\xEF\xBB\xBF";

TEST(MetaCharsetTest, ReadsBothFormsOfTheMetaElement) {
    // The expected charset is lower case whatever the page writes, and empty when no meta element
    // names one: charset=koi8-r in a paragraph's text does not count.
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

// The word is converted to the page's encoding and must come out in UTF-8. The last check feeds a
// lone byte E0 at the end of a text, which is not valid UTF-8; it is read as the Windows-1251 "а"
// and comes out as D0 B0.
TEST(PageForBrowserTest, DecodesTheFilesBytesOrTakesTheTextAsShown) {
    const std::string word = "Привет, мир";
    const std::string bytes[] = {
        // The meta charset, else the detector.
        "<meta charset=koi8-r>" + Iconv("UTF-8", "KOI8-R", word),
        "<meta charset=utf-8>" + word,
        "<meta charset=ibm866>" + Iconv("UTF-8", "CP866", word),
        "<meta charset=windows-1251>" + Iconv("UTF-8", "CP1251", word),
        "<meta charset=unknown-thing>" + Iconv("UTF-8", "CP1251", word),
        "<p>" + Iconv("UTF-8", "KOI8-R", word + " и снова привет всем"),
        "<p>" + word,
    };
    for (const std::string& text : bytes) {
        const std::string page = PageForBrowser(text, PageText::kFileBytes, "", 50, 300);
        ASSERT_TRUE(page.starts_with(kMark));
        EXPECT_NE(page.find(word), std::string::npos) << page;
    }
    // Decoded by the editor: as shown, whatever the meta says.
    EXPECT_EQ(PageForBrowser("<meta charset=koi8-r>" + word, PageText::kUtf8, "", 50, 300),
              kMark + ("<meta charset=koi8-r>" + word));
    // Called UTF-8 but no UTF-8: every byte stays visible.
    EXPECT_EQ(PageForBrowser("<meta charset=utf-8>\xE0", PageText::kFileBytes, "", 50, 300),
              std::string(kMark) + "<meta charset=utf-8>\xD0\xB0");
}

TEST(PageForBrowserTest, TheBaseGoesAfterTheDocumentTypeAndYieldsToThePagesOwn) {
    const std::string base = "file:///home/u/%D0%B0/page.html";
    // A tag put before the document type would switch the browser to quirks mode, so the base goes
    // right after it.
    EXPECT_EQ(PageForBrowser("<!DOCTYPE html><html>x", PageText::kFileBytes, base, 50, 300),
              std::string(kMark) + "<!DOCTYPE html><base href=\"" + base + "\"><html>x");
    EXPECT_EQ(PageForBrowser("<p>x", PageText::kFileBytes, base, 50, 300),
              std::string(kMark) + "<base href=\"" + base + "\"><p>x");
    // A bare quote would end the href attribute early, so it is written as an entity.
    EXPECT_EQ(PageForBrowser("<p>x", PageText::kFileBytes, "file:///a\"b", 50, 300),
              std::string(kMark) + "<base href=\"file:///a&quot;b\"><p>x");
    // Only the first base element of a page counts in HTML, so one put in front would override the
    // page's own.
    EXPECT_EQ(PageForBrowser("<head><base href=\"http://x/\"></head>", PageText::kFileBytes, base,
                             50, 300),
              std::string(kMark) + "<head><base href=\"http://x/\"></head>");
    EXPECT_EQ(PageForBrowser("<p>x", PageText::kFileBytes, "", 50, 300),
              std::string(kMark) + "<p>x");
}

}  // namespace
}  // namespace nbx::test
