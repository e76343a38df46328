// The main menu from the keyboard: F10, a lone Alt, Alt with a menu's letter
// on a Russian or a Latin layout, the arrows and Esc.
#include "app/main.h"
#include "app/menu_letters.h"
#include "editor/VxRichEdit.h"
#include "tests/support/window_test.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <tuple>

namespace nbx::test {
namespace {

class MenuKeysTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->redit->SetText("text");
        form->redit->SetModified(false);
        form->redit->setFocus();
    }

    // Where the keys go now: the open menu, or the focused control.
    static QWidget* KeyTarget() {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? popup : QApplication::focusWidget();
    }
    static void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (key < 0x80 || key >= Qt::Key_Escape) {
            QTest::keyClick(KeyTarget(), static_cast<Qt::Key>(key), modifiers);
            return;
        }
        // The test library knows only Latin keys: a Russian one as the
        // platform delivers it.
        const QString text(QChar(static_cast<char16_t>(key)).toLower());
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(KeyTarget(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(KeyTarget(), &release);
    }
    QMenu* OpenMenu() const {
        for (QMenu* menu : form->MainMenu1) {
            if (menu->isVisible()) {
                return menu;
            }
        }
        return nullptr;
    }
    QString OpenTitle() const {
        QMenu* menu = OpenMenu();
        return menu ? menu->title().remove(QLatin1Char('&')) : QString();
    }
    bool EditorHasFocus() const {
        QWidget* focused = QApplication::focusWidget();
        return focused && (focused == form->redit || form->redit->isAncestorOf(focused));
    }
};

TEST_F(MenuKeysTest, F10OpensTheFileMenuAndTheArrowsAndEscWalkIt) {
    Key(Qt::Key_F10);
    ASSERT_EQ(OpenTitle(), QStringLiteral("Файл"));
    // The first item is lit, so Enter runs it.
    EXPECT_EQ(OpenMenu()->activeAction(), form->FNew);
    Key(Qt::Key_Right);
    EXPECT_EQ(OpenTitle(), QStringLiteral("Правка"));
    Key(Qt::Key_Right);
    EXPECT_EQ(OpenTitle(), QStringLiteral("Вид"));
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(OpenTitle(), QStringLiteral("Справка"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(EditorHasFocus());
    EXPECT_EQ(form->MainMenuBar->activeAction(), nullptr);
    // Typing goes on in the editor at once.
    Key(Qt::Key_X);
    EXPECT_EQ(form->redit->Text(), "xtext");
}

TEST_F(MenuKeysTest, UpDownAndEnterRunAnItem) {
    Key(Qt::Key_F10);
    Key(Qt::Key_Down);  // "Открыть"
    Key(Qt::Key_Down);  // "Перечитать с диска"
    Key(Qt::Key_Up);
    ASSERT_EQ(OpenMenu()->activeAction(), form->FOpen);
    Key(Qt::Key_Up);
    Key(Qt::Key_Return);  // "Создать"
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(form->redit->Text(), "");
}

TEST_F(MenuKeysTest, ALoneAltOpensTheFirstMenuAndClosesIt) {
    Key(Qt::Key_Alt);
    EXPECT_EQ(OpenTitle(), QStringLiteral("Файл"));
    Key(Qt::Key_Alt);
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(EditorHasFocus());
    // Alt held for another key is no lone Alt.
    QTest::keyPress(KeyTarget(), Qt::Key_Alt);
    QTest::keyClick(KeyTarget(), Qt::Key_1, Qt::AltModifier);
    QTest::keyRelease(KeyTarget(), Qt::Key_Alt);
    EXPECT_EQ(OpenMenu(), nullptr);
}

// Each menu opens with its letter on either layout: the Russian letter, or
// the Latin key it sits on.
TEST_F(MenuKeysTest, AltWithTheMenusLetterOpensItOnEitherLayout) {
    const struct {
        int russian;
        Qt::Key latin;
        const char* title;
    } rows[] = {
        {0x424, Qt::Key_A, "Файл"},    {0x41F, Qt::Key_G, "Правка"}, {0x412, Qt::Key_D, "Вид"},
        {0x41A, Qt::Key_R, "Вставка"}, {0x421, Qt::Key_C, "Сервис"}, {0x422, Qt::Key_N, "Текст"},
        {0x420, Qt::Key_H, "Справка"},
    };
    for (const auto& row : rows) {
        for (const int key : {row.russian, static_cast<int>(row.latin)}) {
            Key(key, Qt::AltModifier);
            EXPECT_EQ(OpenTitle(), QString::fromUtf8(row.title)) << key;
            Key(Qt::Key_Escape);
            EXPECT_EQ(OpenMenu(), nullptr) << key;
        }
    }
    EXPECT_EQ(form->redit->Text(), "text");
    EXPECT_FALSE(form->redit->Modified());
}

// Ctrl+Alt with a menu's letter is AltGr on many layouts: it opens no menu,
// and types the character the layout puts there.
TEST_F(MenuKeysTest, CtrlAltWithAMenusLetterOpensNoMenu) {
    for (const int key : {0x424, static_cast<int>(Qt::Key_A), 0x41F, static_cast<int>(Qt::Key_G),
                          0x422, static_cast<int>(Qt::Key_N)}) {
        Key(key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(OpenMenu(), nullptr) << key;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
    }
    EXPECT_EQ(form->redit->Text(),
              "\xF4"
              "a\xEFg\xF2ntext");  // фaпgтn
}

// No Alt key types, whether a menu answers to it or not.
TEST_F(MenuKeysTest, NoAltLetterChangesTheDocument) {
    std::vector<std::pair<int, QString>> keys;
    for (char latin = 'A'; latin <= 'Z'; ++latin) {
        keys.emplace_back(latin, QString(QLatin1Char(latin)).toLower());
    }
    for (char16_t russian = u'А'; russian <= u'Я'; ++russian) {
        keys.emplace_back(russian, QString(QChar(russian)).toLower());
    }
    for (const auto& [key, text] : keys) {
        if (key == 'X' || key == 0x427) {
            continue;  // Alt+X is "Выход"
        }
        Key(key, Qt::AltModifier);
        if (QMenu* open = OpenMenu()) {
            Key(Qt::Key_Escape);
            EXPECT_EQ(OpenMenu(), nullptr) << open->title().toStdString();
        }
        EXPECT_EQ(form->redit->Text(), "text") << text.toStdString();
        EXPECT_FALSE(form->redit->Modified()) << text.toStdString();
    }
}

// With the menu bar hidden the menu keys open the menus as a pop-up, and
// the commands' own shortcuts still work.
TEST_F(MenuKeysTest, WithTheMenuBarHiddenTheMenuKeysOpenThePopUp) {
    form->VMenu->trigger();
    ASSERT_TRUE(form->MenuBar1->isHidden());
    for (const auto& [key, modifiers, submenu] :
         {std::tuple{Qt::Key_F10, Qt::KeyboardModifiers(), "Файл"},
          std::tuple{Qt::Key_Alt, Qt::KeyboardModifiers(), "Файл"},
          std::tuple{Qt::Key_G, Qt::KeyboardModifiers(Qt::AltModifier), "Правка"}}) {
        Key(key, modifiers);
        ASSERT_TRUE(form->MainMenuPopup->isVisible()) << key;
        ASSERT_NE(form->MainMenuPopup->activeAction(), nullptr) << key;
        EXPECT_EQ(form->MainMenuPopup->activeAction()->text().remove(QLatin1Char('&')),
                  QString::fromUtf8(submenu))
            << key;
        Key(Qt::Key_F10);  // F10 again closes it all
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
        EXPECT_TRUE(EditorHasFocus()) << key;
    }
    // From the pop-up the bar comes back: "Вид", then "Меню".
    Key(Qt::Key_F10);
    ASSERT_EQ(OpenTitle(), QStringLiteral("Файл"));
    Key(Qt::Key_Left);  // back to the list of menus
    Key(Qt::Key_D);     // В on a Latin layout
    ASSERT_EQ(OpenTitle(), QStringLiteral("Вид"));
    Key(0x41C);  // М
    EXPECT_FALSE(form->MenuBar1->isHidden());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(form->redit->Text(), "text");
    EXPECT_FALSE(form->redit->Modified());
    Key(Qt::Key_N, Qt::ControlModifier);  // "Создать"
    EXPECT_EQ(form->redit->Text(), "");
}

TEST_F(MenuKeysTest, F10AgainClosesTheOpenMenu) {
    Key(Qt::Key_F10);
    ASSERT_EQ(OpenTitle(), QStringLiteral("Файл"));
    Key(Qt::Key_F10);
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(EditorHasFocus());
    // Also from a submenu.
    Key(Qt::Key_D, Qt::AltModifier);  // "Вид"
    Key(Qt::Key_Return);              // "Панели инструментов"
    ASSERT_TRUE(form->findChild<QMenu*>(QStringLiteral("N29"))->isVisible());
    Key(Qt::Key_F10);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(EditorHasFocus());
}

// Inside a menu an item's letter runs it, on either layout.
TEST_F(MenuKeysTest, AnItemsLetterRunsIt) {
    form->redit->SetText("abc");
    form->redit->SetModified(false);
    // "Выделить все" has Ы: the key S on a Latin layout.
    const QString caption = form->ESelectAll->text();
    ASSERT_EQ(caption.at(caption.indexOf(QLatin1Char('&')) + 1), QChar(u'ы'))
        << caption.toStdString();
    for (const int key : {0x42B, static_cast<int>(Qt::Key_S)}) {
        form->redit->SetSelStart(0);
        Key(0x41F, Qt::AltModifier);  // "Правка"
        ASSERT_EQ(OpenTitle(), QStringLiteral("Правка"));
        Key(key);
        EXPECT_EQ(OpenMenu(), nullptr);
        EXPECT_EQ(form->redit->SelLength(), 3) << key;
    }
}

TEST_F(MenuKeysTest, EveryItemHasALetterOfItsOwnInEachMenu) {
    for (const QMenu* menu : form->findChildren<QMenu*>()) {
        std::set<QChar> letters;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator() || menu->objectName() == QLatin1String("recent")) {
                continue;
            }
            const QString text = action->text();
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            ASSERT_GE(mark, 0) << text.toStdString() << " in " << menu->objectName().toStdString();
            EXPECT_TRUE(letters.insert(text.at(mark + 1).toUpper()).second)
                << text.toStdString() << " in " << menu->objectName().toStdString();
            // Russian where the caption has a Russian letter.
            const bool russian = std::any_of(text.begin(), text.end(), [](QChar c) {
                return c.script() == QChar::Script_Cyrillic;
            });
            EXPECT_EQ(text.at(mark + 1).script() == QChar::Script_Cyrillic, russian)
                << text.toStdString();
        }
    }
}

TEST_F(MenuKeysTest, TheRtfViewLeavesTheFocusInTheEditor) {
    Key(Qt::Key_F9);
    EXPECT_TRUE(EditorHasFocus());
    Key(Qt::Key_X);
    EXPECT_EQ(form->redit->Text(), "xtext");
}

TEST_F(MenuKeysTest, TheMenuLettersAreUniqueAndUnderlined) {
    std::set<char32_t> letters;
    for (std::size_t i = 0; i < form->MainMenu1.size(); ++i) {
        const QString title = form->MainMenu1[i]->title();
        const qsizetype mark = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(mark, 0) << title.toStdString();
        letters.insert(nbx::RussianLetterOfKey(title.at(mark + 1).toUpper().unicode()));
    }
    EXPECT_EQ(letters.size(), form->MainMenu1.size());
    EXPECT_EQ(letters.count(0), 0U);
}

TEST(MenuLetters, LatinKeysStandForTheRussianLettersOnThem) {
    const std::pair<int, char32_t> rows[] = {
        {'A', U'Ф'},   {'Q', U'Й'}, {'M', U'Ь'}, {';', U'Ж'},   {'\'', U'Э'},  {',', U'Б'},
        {'.', U'Ю'},   {'[', U'Х'}, {'`', U'Ё'}, {0x424, U'Ф'}, {0x444, U'Ф'}, {0x451, U'Ё'},
        {0x42F, U'Я'}, {'1', 0},    {0x20AC, 0}, {'/', 0},
    };
    for (const auto& [key, letter] : rows) {
        EXPECT_EQ(nbx::RussianLetterOfKey(key), letter) << key;
    }
}

}  // namespace
}  // namespace nbx::test
