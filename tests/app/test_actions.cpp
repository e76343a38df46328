// The builder of the command vocabulary, on a window of its own: what a row
// says is what the made action does, wherever the user finds it.
#include "app/actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace nbx::test {
namespace {

// Counts how often each handler runs, so a test can tell which command an action reached.
// MakeCommands fills the two action pointers through the member named in a row; they stay null
// until then.
class Window : public QWidget {
  public:
    void First() { ++firstRuns; }
    void Second() { ++secondRuns; }
    // The update handler copies enableAll into the action, which lets a test separate the
    // handler's decision from that of the needs.
    void Enable(QAction* action) { action->setEnabled(enableAll); }

    QAction* first = nullptr;
    QAction* second = nullptr;
    int firstRuns = 0;
    int secondRuns = 0;
    bool enableAll = true;
};

using Row = CommandRow<Window>;

// The rows differ in what they leave out. "Third" and "Plain" have no member and are reached by
// name, "Idle" has no handler, and just the first row has an update handler. "Third" runs the same
// handler as "First", so firstRuns counts both.
const Row kRows[] = {
    {.member = &Window::first,
     .look = {.name = "First",
              .category = "File",
              .caption = "Первая",
              .hint = "Первая|Первая команда",
              .image = 6,
              .shortcuts = {Qt::Key_F2},
              .tag = 3},
     .execute = &Window::First,
     .update = &Window::Enable,
     .needs = {.needsPlainView = true}},
    {.member = &Window::second,
     .look = {.name = "Second", .caption = "Вторая"},
     .execute = &Window::Second,
     .needs = {.changesText = true}},
    {.look = {.name = "Third", .caption = "Третья"},
     .execute = &Window::First,
     .needs = {.replacesText = true}},
    {.look = {.name = "Plain", .caption = "Простая"}, .execute = &Window::Second},
    {.look = {.name = "Idle", .category = "Edit", .caption = "Без дела"}},
};

class ActionsTest : public ::testing::Test {
  protected:
    // Runs before each test on a fresh window, so the counters start at zero and the rules hold
    // one set of rows.
    void SetUp() override { MakeCommands(window, std::span<const Row>(kRows), rules); }

    Window window;
    EnablingRules<Window> rules;
};

TEST_F(ActionsTest, RowsBecomeActionsThatRunTheirHandler) {
    ASSERT_NE(window.first, nullptr);
    EXPECT_EQ(window.first->objectName(), QStringLiteral("First"));
    EXPECT_EQ(window.first->text(), QStringLiteral("Первая"));
    // The hint is split at the bar: the part before it becomes the tool tip, the part after it the
    // status tip.
    EXPECT_EQ(window.first->toolTip(), QStringLiteral("Первая"));
    EXPECT_EQ(window.first->statusTip(), QStringLiteral("Первая команда"));
    EXPECT_EQ(window.first->property("category").toString(), QStringLiteral("File"));
    EXPECT_EQ(window.first->property("tag").toInt(), 3);
    EXPECT_EQ(window.first->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_FALSE(window.first->icon().isNull());
    EXPECT_TRUE(window.actions().contains(window.first));  // its shortcut works unshown

    window.first->trigger();
    window.second->trigger();
    // Two is expected in firstRuns below, one run from "First" and one from "Third".
    FindAction(window, "Third")->trigger();
    EXPECT_EQ(window.firstRuns, 2);
    EXPECT_EQ(window.secondRuns, 1);
    // Without a handler there is nothing to run: the action is off.
    EXPECT_FALSE(FindAction(window, "Idle")->isEnabled());
    EXPECT_TRUE(window.second->isEnabled());
}

// Each row gives the answer for a conversion alone and for a shown page alone. The answers for
// neither and for both follow from these, so the table doesn't list them.
TEST(CommandAllowedTest, AConversionStopsWhatChangesTheTextThePageWhatWorksOnIt) {
    const struct {
        CommandNeeds needs;
        bool whileConverting;
        bool whilePageShown;
    } cases[] = {
        {{}, true, true},
        {{.changesText = true}, false, false},
        {{.needsPlainView = true}, true, false},
        {{.replacesText = true}, false, true},
        {{.needsPlainView = true, .replacesText = true}, false, false},
        {{.readsText = true}, false, false},
        {{.changesSettings = true}, false, true},
    };
    for (const auto& c : cases) {
        const CommandNeeds& n = c.needs;
        // Names the failing row by its five flags, in the order written here.
        SCOPED_TRACE(testing::Message() << n.changesText << n.needsPlainView << n.replacesText
                                        << n.readsText << n.changesSettings);
        EXPECT_TRUE(CommandAllowed(n, {}));
        EXPECT_EQ(CommandAllowed(n, {.converting = true}), c.whileConverting);
        EXPECT_EQ(CommandAllowed(n, {.pageShown = true}), c.whilePageShown);
        // Both states together allow a command when each alone does. needsPlainView is allowed
        // while converting but not with the page shown, so the pair must refuse it.
        EXPECT_EQ(CommandAllowed(n, {.converting = true, .pageShown = true}),
                  c.whileConverting && c.whilePageShown);
    }
}

TEST_F(ActionsTest, EnablingFollowsTheNeedsThenTheUpdateHandler) {
    // The commands that need nothing keep their state: no rule of theirs.
    ASSERT_EQ(rules.size(), 3u);
    QAction* third = FindAction(window, "Third");
    ApplyEnablingRules(window, rules, {.converting = true});
    EXPECT_TRUE(window.first->isEnabled());
    EXPECT_FALSE(window.second->isEnabled());
    EXPECT_FALSE(third->isEnabled());
    // A disabled QAction ignores trigger(), so the handler's counter must stay at zero.
    third->trigger();
    EXPECT_EQ(window.firstRuns, 0);

    // enableAll is still true here, so "First" being off shows that the needs win over the update
    // handler.
    ApplyEnablingRules(window, rules, {.pageShown = true});
    EXPECT_FALSE(window.first->isEnabled());
    EXPECT_FALSE(window.second->isEnabled());
    EXPECT_TRUE(third->isEnabled());

    // Allowed again, the update handler decides.
    window.enableAll = false;
    ApplyEnablingRules(window, rules, {});
    EXPECT_FALSE(window.first->isEnabled());
    // "Second" has no update handler, so its needs alone turn it back on.
    EXPECT_TRUE(window.second->isEnabled());
    window.enableAll = true;
    ApplyEnablingRules(window, rules, {});
    EXPECT_TRUE(window.first->isEnabled());
    // No rule covers "Plain", so none of the passes above may have touched it.
    EXPECT_TRUE(FindAction(window, "Plain")->isEnabled());
}

// A name in a list can stand for an action, or for another layout, which then becomes a submenu at
// that place; "-" makes a separator. The same QAction objects go into menus and bars, so "Second"
// can sit in two menus and a bar at once.
TEST_F(ActionsTest, MenusAndBarsAreFilledByName) {
    const MenuLayout layouts[] = {
        {"Top", "Верх", {"First", "-", "Sub", "Second"}},
        {"Sub", "Под", {"Third"}},
        {"Other", "Другое", {"Second"}},
    };
    const std::vector<QMenu*> top = MakeMenus(window, layouts);
    ASSERT_EQ(top.size(), 2u);  // "Sub" is a submenu, not a menu of its own
    EXPECT_EQ(top[0]->objectName(), QStringLiteral("Top"));
    EXPECT_EQ(top[1]->title(), QStringLiteral("Другое"));
    const QList<QAction*> items = top[0]->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], window.first);
    EXPECT_TRUE(items[1]->isSeparator());
    // Guards the next line, which would otherwise dereference a null menu.
    ASSERT_NE(items[2]->menu(), nullptr);
    EXPECT_EQ(items[2]->menu()->objectName(), QStringLiteral("Sub"));
    EXPECT_EQ(items[3], window.second);

    QToolBar bar(&window);
    FillBar(bar, window, {"Second", "-", "First"});
    window.show();
    auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(window.second));
    ASSERT_NE(button, nullptr);
    // secondRuns is never reset, so the button brings it to 1 and the menu key below to 2.
    button->click();
    EXPECT_EQ(window.secondRuns, 1);

    // Chosen from its menu with the keyboard.
    top[1]->popup(QPoint(0, 0));
    // Return acts on the menu's active item, so one has to be chosen before the key is sent.
    top[1]->setActiveAction(window.second);
    QTest::keyClick(top[1], Qt::Key_Return);
    EXPECT_EQ(window.secondRuns, 2);
}

TEST_F(ActionsTest, ANameWithoutAnActionIsAFaultOfTheTables) {
    EXPECT_THROW(FindAction(window, "Missing"), std::logic_error);
    QMenu menu;
    // "First" exists, so the exception comes from the second name.
    EXPECT_THROW(FillMenu(menu, window, {"First", "Missing"}), std::logic_error);
}

}  // namespace
}  // namespace nbx::test
