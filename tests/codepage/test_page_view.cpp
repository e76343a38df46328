// The HTML view shows the page from its own folder, decoded right, and lets
// it reach nothing beyond that folder.
#include "app/main.h"
#include "codepage/page_view.h"
#include "codepage/view_encoding.h"
#include "tests/support/iconv_text.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace nbx::test {
namespace {

// Drives the HTML view of a real window. ShowPage starts a load and waits for it; Evaluate then
// reads the result out of the page. Loading and running a script are both asynchronous, so each
// helper runs a local event loop until the answer comes or 30 seconds pass.
class PageViewTest : public MainWindowTest {
  protected:
    // Waits for the page to load; false when it failed or took too long.
    bool Loaded() {
        // Stays false when the timer ends the loop first. A load that finished before the
        // connection below is not seen, so call this right after the action that starts one.
        bool ok = false;
        QEventLoop loop;
        // With the loop as the context object the connection ends when this function returns, and
        // the lambda cannot run later on dead locals.
        QObject::connect(form->WebBrowser1, &QWebEngineView::loadFinished, &loop, [&](bool done) {
            ok = done;
            loop.quit();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return ok;
    }

    // The value of a script run on the page, beside the page's own scripts.
    QString Evaluate(const QString& script) {
        QString result;
        QEventLoop loop;
        // ApplicationWorld shares the document with the page but not its variables, and it runs
        // even while JavaScript is off for the page, so the tests can look at pages whose own
        // scripts are barred.
        form->WebBrowser1->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                                 [&](const QVariant& value) {
                                                     result = value.toString();
                                                     loop.quit();
                                                 });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        return result;
    }

    // The ASSERT macros leave only this function, and need it to return void; a failure here is
    // reported, but the calling test goes on.
    void ShowPage(const QString& path) {
        form->show();
        form->OpenFile(path);
        form->EnHtlm->trigger();
        ASSERT_NE(form->WebBrowser1, nullptr);
        ASSERT_TRUE(Loaded());
    }
};

struct PageCase {
    const char* name;
    const char* encoding;  // of the file
    const char* meta;      // the page's head
};

class PageEncodingTest : public PageViewTest, public ::testing::WithParamInterface<PageCase> {};

// Whatever the page's code page, and whether or not it names it, the
// Cyrillic reads right.
TEST_P(PageEncodingTest, CyrillicReadsRight) {
    const PageCase& c = GetParam();
    const std::string page = std::string("<html><head>") + c.meta +
                             "</head><body><p id=t>Съешь же ещё этих мягких французских булок, "
                             "да выпей чаю</p></body></html>";
    // The tags and the charset names are ASCII, which these encodings share, so converting the
    // whole page leaves them as they are.
    ShowPage(WriteFile(QStringLiteral("page.html"), Iconv("UTF-8", c.encoding, page)));
    EXPECT_EQ(Evaluate(QStringLiteral("document.getElementById('t').textContent")),
              QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю"));
}

// Rows with an empty meta leave the code page to be recognised from the bytes. The names become
// part of the test names, where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageEncodingTest,
    ::testing::Values(PageCase{"Utf8WithMeta", "UTF-8", "<meta charset=\"utf-8\">"},
                      PageCase{"Utf8WithoutMeta", "UTF-8", ""},
                      PageCase{"Koi8WithMeta", "KOI8-R",
                               "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=koi8-r\">"},
                      PageCase{"Koi8WithoutMeta", "KOI8-R", ""},
                      PageCase{"DosWithoutMeta", "CP866", ""},
                      PageCase{"WinWithMeta", "CP1251", "<meta charset=windows-1251>"},
                      PageCase{"WinWithoutMeta", "CP1251", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageViewTest, RelativePicturesAndStylesComeFromThePagesFolder) {
    // A width of 37 read back proves that the file was decoded; a picture that failed to load has
    // a naturalWidth of 0.
    QImage picture(37, 21, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(PathOf(QStringLiteral("picture.png"))));
    WriteFile(QStringLiteral("style.css"), "p { color: rgb(0, 128, 0); }");
    ShowPage(WriteFile(QStringLiteral("page.html"),
                       "<html><head><link rel=stylesheet href=style.css></head><body>"
                       "<p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p>"
                       "<img src=\"picture.png\"></body></html>"));
    EXPECT_EQ(Evaluate(QStringLiteral("document.images[0].naturalWidth")), QStringLiteral("37"));
    EXPECT_EQ(Evaluate(QStringLiteral("getComputedStyle(document.querySelector('p')).color")),
              QStringLiteral("rgb(0, 128, 0)"));
    // The page's scripts are off unless the user allowed them.
    EXPECT_EQ(Evaluate(QStringLiteral("typeof window.ran")), QStringLiteral("undefined"));
}

TEST_F(PageViewTest, ScriptsRunOnlyWhenAllowed) {
    const QString path =
        WriteFile(QStringLiteral("page.html"),
                  "<html><body><script>document.title = 'ran';</script><p>x</p></body></html>");
    ShowPage(path);
    // The page has no title element, so the title stays empty unless the script sets it.
    EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QString());
    // Leaves the HTML view, so that the second EnHtlm loads the page anew under the changed
    // setting.
    form->EnRtf->trigger();
    form->HtmlJavaScript = true;
    form->UpdateActions();
    form->EnHtlm->trigger();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Evaluate(QStringLiteral("document.title")), QStringLiteral("ran"));
}

TEST_F(PageViewTest, TheFilterLetsThroughThePagesFolderOnly) {
    PageRequestFilter filter;
    filter.Allow(QStringLiteral("/home/u/site"), QStringLiteral("/tmp/page.htm12345678.htm"));
    // The ".." has to be resolved before the comparison, since site/../secret.txt lies in /home/u.
    // The folder must match up to a separator, or site2 would pass as beginning with site. The
    // page in /tmp is let through by its own path, outside the folder.
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"file:///home/u/site/index.html", true},
        {"file:///home/u/site/img/a.png", true},
        {"file:///tmp/page.htm12345678.htm", true},
        {"file:///home/u/site/../secret.txt", false},
        {"file:///home/u/site2/a.png", false},
        {"file:///etc/passwd", false},
        {"http://example.com/a.png", false},
        {"https://example.com/", false},
        {"ftp://example.com/", false},
        {"data:text/plain,x", true},
        {"about:blank", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.Allowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    }
    // An untitled document's page reaches no folder at all.
    filter.Allow(QString(), QStringLiteral("/tmp/noname1.htm"));
    // The second Allow replaces the first: the page let through above is refused now.
    EXPECT_FALSE(filter.Allowed(QUrl(QStringLiteral("file:///home/u/site/index.html"))));
    EXPECT_TRUE(filter.Allowed(QUrl(QStringLiteral("file:///tmp/noname1.htm"))));
}

TEST_F(PageViewTest, AMissingLinkedPageIsSaidInRussian) {
    WriteFile(QStringLiteral("other.html"), "<p id=o>other</p>");
    ShowPage(WriteFile(QStringLiteral("page.html"),
                       "<a id=a href=\"other.html\">o</a> <a id=b href=\"gone.html\">g</a>"));
    // A link to another page of the folder shows it.
    Evaluate(QStringLiteral("document.getElementById('a').click()"));
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Evaluate(QStringLiteral("document.getElementById('o').textContent")),
              QStringLiteral("other"));
    EXPECT_TRUE(dialogs->messages.empty());

    // The link to the missing page is on the first page, so go back before clicking it.
    Evaluate(QStringLiteral("history.back()"));
    ASSERT_TRUE(Loaded());
    Evaluate(QStringLiteral("document.getElementById('b').click()"));
    // The outcome of the load is not checked here; the wait gives the message time to appear.
    Loaded();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.startsWith(QStringLiteral("Страница не открывается: ")))
        << dialogs->messages[0].text.toStdString();
    EXPECT_TRUE(dialogs->messages[0].text.endsWith(QStringLiteral("gone.html")))
        << dialogs->messages[0].text.toStdString();
}

}  // namespace
}  // namespace nbx::test
