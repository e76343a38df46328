// The status line for a screen reader: each panel a label in order, changes
// announced (seen by the outside tests: the offscreen platform has no
// accessibility bus), the gauge's value and the cancel button's caption readable.
#include "app/main.h"
#include "codepage/view_encoding.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "platform/key_states.h"
#include "tests/support/window_test.h"

#include <QAccessible>
#include <QProgressBar>
#include <QToolButton>

#include <array>
#include <optional>
#include <vector>

namespace nbx::test {
namespace {

// Checks what a screen reader can get from the main window's status bar by querying Qt's
// accessibility interfaces directly. SetUp shows the form and fetches the bar's interface, and
// Labels turns its text children into a list that the tests compare with the panels. Editor and
// lock key states reach the labels through UpdateStatusLine, so a test calls it after changing
// them and before reading.
class StatusLineAccessTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->show();
        bar = QAccessible::queryAccessibleInterface(form->NewStatusBar1);
        // A fatal failure in SetUp keeps the test body from running, so the tests use bar without
        // a null check.
        ASSERT_NE(bar, nullptr);
    }
    // Filtering by role leaves out children such as the gauge and the cancel button, so an index
    // in the list is a panel number.
    QStringList Labels() const {
        QStringList names;
        for (int i = 0; i < bar->childCount(); ++i) {
            if (bar->child(i)->role() == QAccessible::StaticText) {
                names << bar->child(i)->text(QAccessible::Name);
            }
        }
        return names;
    }

    // Belongs to Qt's accessibility cache, so the fixture must not delete it.
    QAccessibleInterface* bar = nullptr;
};

TEST_F(StatusLineAccessTest, EachPanelIsALabelInOrder) {
    form->redit->SetText("ab\r\ncd");
    form->redit->SetCaretPos({1, 1});
    form->redit->SetModified(true);
    form->redit->SetForm({FileEncoding::kKoi8r, false, LineEnd::kCrLf, false});
    form->UpdateStatusLine();
    const QStringList labels = Labels();
    ASSERT_EQ(labels.size(), form->NewStatusBar1->PanelCount());
    // The caret is set from zero but shown from one: {1, 1} stands before the "d" of the second
    // line and reads "2: 2 ". The panel ends in that letter's code, hexadecimal 64.
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("2: 2 "))) << labels[1].toStdString();
    EXPECT_TRUE(labels[1].endsWith(QStringLiteral("$64"))) << labels[1].toStdString();
    EXPECT_EQ(labels[3], QStringLiteral("*"));
    for (int panel = 4; panel <= 6; ++panel) {
        // No key states are injected here, so only the start is compared: a key that is off adds a
        // word after its name.
        EXPECT_TRUE(labels[panel].startsWith(QStringList({"NUM", "CAPS", "SCROLL"})[panel - 4]))
            << labels[panel].toStdString();
    }
    EXPECT_EQ(labels[7], QStringLiteral("KOI"));
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Строка состояния"));
    // Each label lies over its panel.
    const QRect panel = form->NewStatusBar1->PanelRect(7);
    // PanelRect is relative to the bar while accessible rectangles are in screen coordinates,
    // hence the mapping.
    EXPECT_EQ(bar->child(7)->rect().topLeft(), form->NewStatusBar1->mapToGlobal(panel.topLeft()));
}

// The lock panels show their key's name greyed while it is off; a screen
// reader hears "выкл." after the name then.
TEST_F(StatusLineAccessTest, TheLockPanelsSayWhetherTheirKeyIsOn) {
    const struct {
        std::array<bool, 3> states;
        QStringList spoken;
    } cases[] = {
        {{true, false, true}, {"NUM", "CAPS выкл.", "SCROLL"}},
        {{false, true, false}, {"NUM выкл.", "CAPS", "SCROLL выкл."}},
    };
    for (const auto& c : cases) {
        InjectKeyStates(c.states);
        form->UpdateStatusLine();
        EXPECT_EQ(Labels().mid(4, 3), c.spoken) << Labels().join(", ").toStdString();
    }
    // Drops the injected states so that they do not carry over into later tests.
    InjectKeyStates(std::nullopt);
}

TEST_F(StatusLineAccessTest, TheGaugeAndTheCancelButtonAreRead) {
    form->Gauge1->show();
    form->Gauge1->setValue(42);
    form->SpeedButton1->setText(QStringLiteral("[Преобразование текста] ESC - отмена"));
    form->SpeedButton1->show();
    QAccessibleInterface* gauge = QAccessible::queryAccessibleInterface(form->Gauge1);
    ASSERT_NE(gauge->valueInterface(), nullptr);
    EXPECT_EQ(gauge->valueInterface()->currentValue().toInt(), 42);
    // indexOfChild gives -1 for an interface that is no child, so this also proves that the gauge
    // belongs to the bar.
    EXPECT_GE(bar->indexOfChild(gauge), form->NewStatusBar1->PanelCount());
    QAccessibleInterface* cancel = QAccessible::queryAccessibleInterface(form->SpeedButton1);
    EXPECT_EQ(cancel->text(QAccessible::Name),
              QStringLiteral("[Преобразование текста] ESC - отмена"));
    EXPECT_EQ(bar->child(bar->indexOfChild(cancel)), cancel);
}

}  // namespace
}  // namespace nbx::test
