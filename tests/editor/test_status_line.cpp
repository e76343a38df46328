// The status line of the main window: panels, refresh, lock keys.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "editor/document.h"
#include "platform/key_states.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QImage>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace nbx::test {
namespace {

// Builds a fresh TForm1 for each test and reads its status bar in two ways: Panel gives a panel's
// text, and DarkestIn renders the bar and measures how dark the drawing is. Panels change through
// a direct UpdateStatusLine, through the editor's change event or through a tick of Timer2, and
// the tests keep these routes apart. The lock keys are injected, so results do not depend on the
// real keyboard.
class StatusLineTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Set before the form is built, because building it already refreshes the status line.
        InjectKeyStates(std::array<bool, 3>{false, false, false});
        form_ = std::make_unique<TForm1>(QStringList());
    }

    void TearDown() override {
        // The form goes first, so its timer is gone while the injected key states still hold.
        form_.reset();
        InjectKeyStates(std::nullopt);
        WindowTest::TearDown();
    }

    QString Panel(int index) const { return form_->NewStatusBar1->Panels(index).Text; }

    // The darkest grey level drawn inside a panel; text drawn plain is darker
    // than text drawn greyed.
    int DarkestIn(int panel) {
        TVxStatusBar& bar = *form_->NewStatusBar1;
        QImage image(bar.size(), QImage::Format_RGB32);
        bar.render(&image);
        const QRect area = bar.PanelRect(panel);
        int darkest = 255;
        // QRect's bottom() and right() are the last pixels inside the area, hence <= in both
        // loops: a panel 20 wide starting at 0 has right() 19.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
            }
        }
        return darkest;
    }

    std::unique_ptr<TForm1> form_;
};

TEST_F(StatusLineTest, BarHasItsNinePanelsAndHiddenControls) {
    TVxStatusBar* bar = form_->NewStatusBar1;
    EXPECT_EQ(form_->statusBar(), bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("NewStatusBar1"));
    EXPECT_EQ(bar->height(), 19);
    EXPECT_EQ(bar->property("tag").toInt(), 1);
    using Style = TVxStatusBar::PanelStyle;
    const int widths[] = {250, 90, 50, 20, 35, 40, 50, 60, 90};
    const Style styles[] = {Style::Text,      Style::Text,      Style::Text,
                            Style::OwnerDraw, Style::OwnerDraw, Style::OwnerDraw,
                            Style::OwnerDraw, Style::Text,      Style::Text};
    // Stops here on a wrong count, since the loop below indexes all nine panels.
    ASSERT_EQ(bar->PanelCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(bar->Panels(i).Width, widths[i]) << i;
        EXPECT_EQ(bar->Panels(i).Style, styles[i]) << i;
    }
    EXPECT_EQ(bar->Panels(0).Bevel, TVxStatusBar::PanelBevel::Raised);
    EXPECT_EQ(Panel(4), QStringLiteral("-----"));

    EXPECT_EQ(form_->Gauge1->parentWidget(), bar);
    // The gauge lies within the first panel: from 1, 248 wide, it ends at 249 of the panel's 250.
    EXPECT_EQ(form_->Gauge1->geometry(), QRect(1, 3, 248, 14));
    EXPECT_EQ(form_->Gauge1->value(), 0);
    EXPECT_TRUE(form_->Gauge1->isHidden());
    EXPECT_EQ(form_->SpeedButton1->parentWidget(), bar);
    EXPECT_EQ(form_->SpeedButton1->geometry(), QRect(252, 2, 177, 17));
    EXPECT_EQ(form_->SpeedButton1->font().family(), QStringLiteral("Small Fonts"));
    EXPECT_TRUE(form_->SpeedButton1->isHidden());

    EXPECT_EQ(form_->Timer2->interval(), 700);
    EXPECT_TRUE(form_->Timer2->isActive());
}

TEST_F(StatusLineTest, CreationEndsWithARefresh) {
    EXPECT_EQ(Panel(1), QStringLiteral("1: 1  '' '' $00"));
    EXPECT_EQ(Panel(3), QString());
    EXPECT_EQ(Panel(7), QStringLiteral("WIN"));
}

TEST_F(StatusLineTest, CaretPanelShowsPositionCharacterAndCode) {
    struct Case {
        std::string text;
        CaretPoint caret;
        QString panel;
    };
    // Eleven short lines put "abcda" at line index 11, which the panel shows as 12; its caret
    // column 4 shows as 5.
    std::string twelve;
    for (int i = 0; i < 11; ++i) {
        twelve += "x\r\n";
    }
    // The caret is given as column, then line, both from 0, while the panel shows line, then
    // column, both from 1: {0, 2} reads "3: 1". A caret after the last character of a line shows a
    // space and $00, and the line break after it is not shown. The byte $FF appears as the letter
    // it has in CP1251.
    const Case cases[] = {
        {"Hello\r\n", {0, 0}, QStringLiteral("1: 1  ''H'' $48")},
        {"Hello\r\n", {5, 0}, QStringLiteral("1: 6  '' '' $00")},
        {"one\r\ntwo\r\n\r\nfour", {0, 2}, QStringLiteral("3: 1  '' '' $00")},
        {"a\tb", {1, 0}, QStringLiteral("1: 2  ''\t'' $09")},
        {"\xFF", {0, 0}, QStringLiteral("1: 1  ''я'' $FF")},
        {twelve + "abcda", {4, 11}, QStringLiteral("12: 5  ''a'' $61")},
        {"end\r\n", {0, 1}, QStringLiteral("2: 1  '' '' $00")},
    };
    for (const Case& c : cases) {
        form_->redit->SetText(c.text);
        form_->redit->SetCaretPos(c.caret);
        form_->UpdateStatusLine();
        EXPECT_EQ(Panel(1), c.panel) << testing::PrintToString(c.text);
    }
}

TEST_F(StatusLineTest, ModifiedMarkAppearsOnChangeAndGoesWithTheFlag) {
    const QString path = WriteFile(QStringLiteral("doc.txt"), "text");
    form_->OpenFile(path);
    form_->UpdateStatusLine();
    EXPECT_EQ(Panel(3), QString());
    form_->show();
    form_->redit->setFocus();
    // The key goes to the focus proxy, the widget that takes the editor's keyboard input.
    QTest::keyClick(form_->redit->focusProxy(), Qt::Key_A);
    // At once, by the change event, before any refresh.
    EXPECT_EQ(Panel(3), QStringLiteral("*"));
    form_->FSaveExecute();
    // Saving clears the flag but leaves the panel as it was, so the mark stays until the next
    // refresh.
    EXPECT_EQ(Panel(3), QStringLiteral("*"));
    QSignalSpy tick(form_->Timer2, &QTimer::timeout);
    // Two seconds cover two full periods of the 700 ms timer. The form was connected to the timer
    // before the spy, and the wait returns only after the tick has been handled.
    ASSERT_TRUE(tick.wait(2000));
    EXPECT_EQ(Panel(3), QString());
}

// The encoding panel names what Save writes, and the page views their view;
// the next panel names the line ends.
TEST_F(StatusLineTest, EncodingPanelsNameTheFormSaveWrites) {
    const struct {
        nbx::FileEncoding encoding;
        nbx::LineEnd lineEnd;
        bool mixed;
        const char* encodingText;
        const char* lineEndText;
    } cases[] = {
        {nbx::FileEncoding::kWin1251, nbx::LineEnd::kCrLf, false, "WIN", "CR LF"},
        {nbx::FileEncoding::kKoi8r, nbx::LineEnd::kLf, false, "KOI", "LF"},
        {nbx::FileEncoding::kCp866, nbx::LineEnd::kCr, false, "DOS", "CR"},
        {nbx::FileEncoding::kUtf8, nbx::LineEnd::kLf, true, "UTF-8", "LF (смеш.)"},
        {nbx::FileEncoding::kUtf16Le, nbx::LineEnd::kCrLf, false, "UTF-16LE", "CR LF"},
        {nbx::FileEncoding::kUtf16Be, nbx::LineEnd::kLf, false, "UTF-16BE", "LF"},
    };
    for (const auto& c : cases) {
        form_->redit->SetText(std::string(), {c.encoding, false, c.lineEnd, c.mixed});
        // With this view the panel names the file's encoding, so kKoi8r gives "KOI" even though
        // the view is kViewWin.
        form_->Document.viewEncoding = kViewWin;
        form_->UpdateStatusLine();
        // Encoding names are plain ASCII, but the line end text can hold Cyrillic and so has to be
        // read as UTF-8.
        EXPECT_EQ(Panel(7), QString::fromLatin1(c.encodingText));
        EXPECT_EQ(Panel(8), QString::fromUtf8(c.lineEndText));
    }
    // The text still has the UTF-16BE form of the last case, yet the panel says RTF or HTML: these
    // views take precedence over the encoding.
    for (const std::uint8_t view : {kViewRtf, kViewHtml}) {
        form_->Document.viewEncoding = view;
        form_->UpdateStatusLine();
        EXPECT_EQ(Panel(7), QString::fromLatin1(view == kViewRtf ? "RTF" : "HTML"));
    }
}

// A panel widens to hold its text, and in a narrow window the hint panel
// gives way so that the view encoding stays in sight.
TEST_F(StatusLineTest, PanelsFitTheirTextAndTheEncodingStaysInSight) {
    form_->show();
    TVxStatusBar& bar = *form_->NewStatusBar1;
    // Measured before the long text is set, so the comparison does not rest on a fixed pixel
    // width.
    const int usual = bar.PanelRect(1).width();
    bar.SetPanelText(1, QStringLiteral("2016001: 1  \" \" $20"));
    EXPECT_GT(bar.PanelRect(1).width(), usual);
    EXPECT_GE(bar.PanelRect(1).width(),
              bar.fontMetrics().horizontalAdvance(QStringLiteral("2016001: 1  \" \" $20")));
    // The gaps on both sides of panel 2 must match, which shows that the panels after the widened
    // one moved along and were not covered by it.
    EXPECT_EQ(bar.PanelRect(2).left() - bar.PanelRect(1).right(),
              bar.PanelRect(3).left() - bar.PanelRect(2).right());
    // Narrower than the 685 pixels the nine panel widths add up to, so something has to give way.
    form_->resize(520, form_->height());
    QApplication::processEvents();
    // A minimum size could keep the window wider, and then the checks below would prove nothing.
    ASSERT_LE(bar.width(), 520);
    EXPECT_LE(bar.PanelRect(7).right(), bar.width());
    // Being inside the bar is not enough: a panel squeezed to a sliver would pass the check above,
    // so more than half its usual 60 pixels must remain.
    EXPECT_GT(bar.PanelRect(7).width(), 30);
}

TEST_F(StatusLineTest, LockKeyChangeIsSeenWithinOneTimerPeriod) {
    // Wide enough for all the panels at their usual widths, so the lock key panels are drawn in
    // full.
    form_->resize(798, 495);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->UpdateStatusLine();
    // Taken with every lock key off. Later drawings are compared with these values and not with
    // fixed greys, which would depend on the font and palette.
    const int capsOff = DarkestIn(5);
    const int numOff = DarkestIn(4);
    EXPECT_EQ(form_->KeyState, (std::array<std::int32_t, 3>{0, 0, 0}));

    // Switched on while the keyboard focus is elsewhere: only the timer sees it.
    InjectKeyStates(std::array<bool, 3>{false, true, false});
    // UpdateStatusLine is not called after the keys change, so only a timer tick can bring
    // KeyState and the drawing up to date. Entry 1 of the states belongs to panel 5, and entry 0
    // to panel 4.
    QSignalSpy tick(form_->Timer2, &QTimer::timeout);
    ASSERT_TRUE(tick.wait(2000));
    EXPECT_EQ(form_->KeyState, (std::array<std::int32_t, 3>{0, 1, 0}));
    // Plain now, and darker than the greyed look; Num Lock stays greyed.
    EXPECT_LT(DarkestIn(5), capsOff);
    EXPECT_EQ(DarkestIn(4), numOff);
}

TEST_F(StatusLineTest, ModifiedMarkIsDrawnInItsPanel) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    // With no mark this is the darkest part of the empty panel itself, so anything darker
    // afterwards must be the drawn star.
    const int unmarked = DarkestIn(3);
    form_->redit->SetModified(true);
    form_->UpdateStatusLine();
    EXPECT_LT(DarkestIn(3), unmarked);
}

}  // namespace
}  // namespace nbx::test
