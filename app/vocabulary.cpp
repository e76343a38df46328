// The command vocabulary of the main window: the action list in its order,
// the main menu shown through the menu bar, the pop-up menus, the tool bars,
// the view switches, word wrap and the hints on the status line.
#include "app/main.h"

#include "app/about.h"
#include "app/actions.h"
#include "app/menu_letters.h"
#include "editor/VxRichEdit.h"
#include "editor/VxStatusBar.h"
#include "platform/dialogs.h"
#include "platform/program_data.h"
#include "settings/settings_access.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// The menu bar leaves a lone Alt to the window, which opens the first menu
// at once instead of only lighting its title and taking the focus.
class NoAltNavigationStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        return hint == SH_MenuBar_AltKeyNavigation
                   ? 0
                   : QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// The settings value of each bar, by the bar's tag.
const char* const kBarValueNames[] = {"", "StatBar", "FormatBar", "StdBar", "MenuBar", "EncBar"};

QToolBar* MakeBar(TForm1& form, const char* name, const QString& caption, int tag) {
    auto* bar = new QToolBar(caption, &form);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setProperty("tag", tag);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(true);
    form.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

// The action list in its declaration order.
const std::vector<const char*> kActionList = {
    "ECut",    "ECopy",    "EPaste",    "EnWin1",    "ESelectAll", "EDelete",   "EUndo",  "ERedo",
    "FNew",    "FOpen",    "FSave",     "EnAutoWin", "EnDos",      "EnKoi",     "FPrint", "VStd",
    "VFormat", "VStatBar", "VMenu",     "EFind",     "EReplace",   "EFindNext", "IDTime", "EnUpper",
    "EnLower", "EnDelRet", "EnUnicode", "EnRtf",     "VEncodings", "EnHtlm"};

// The main menu, then the submenus of the pop-up menus. The main menus'
// captions mark their Alt letters, unique, so "Вставка" and "Справка" take a
// letter other than the first.
const nbx::MenuLayout kMenus[] = {
    {"N1",
     "&Файл",
     {"FNew", "FOpen", "N8", "FSave", "N5", "-", "FPrint", "FPrintPreview", "-", "N7"}},
    {"N9",
     "&Правка",
     {"EUndo", "ERedo", "-", "ECut", "ECopy", "EPaste", "ESelectAll", "EDelete", "-", "EFind",
      "EReplace", "EFindNext", "-", "N25"}},
    {"N10", "&Вид", {"N29", "VStatBar", "VMenu", "-", "N28", "-", "N35", "N36"}},
    {"N29", "Панели инструментов", {"VStd", "VFormat", "VEncodings"}},
    {"N11", "Встав&ка", {"IDTime", "N38", "N39"}},
    {"N26", "&Сервис", {"N27", "pascal1", "N73"}},
    {"N12",
     "&Текст",
     {"EnDelRet", "RusEng1", "EngRus1", "-", "EnAutoWin", "EnWin1", "EnDos", "EnKoi", "EnUnicode",
      "Dsltktyysqntrcn1", "LineEnds1", "-", "EnRtf", "EnHtlm", "-", "EnUpper", "EnLower"}},
    {"Dsltktyysqntrcn1",
     "Выделенный текст",
     {"WinKoi1", "WinDos1", "KoiWin1", "DosWin1", "KoiDos1", "DosKoi1"}},
    {"LineEnds1", "Концы строк", {"LineEndLf1", "LineEndCrLf1", "LineEndCr1"}},
    {"N13", "Сп&равка", {"N43", "-", "N45"}},
};
const nbx::MenuLayout kPopupSubmenus[] = {
    {"N53", "Кодировка", {"EnWin1", "EnDos", "EnKoi", "EnUnicode", "EnAutoWin"}},
    {"N54", "Синтаксис", {"ObjectPascal1"}},
};

// The bars' menu, also the status line's, and the editor's menu.
const std::vector<const char*> kBarsMenu = {"VStd",  "VFormat", "VEncodings", "VStatBar",
                                            "VMenu", "-",       "N68"};
const std::vector<const char*> kEditorMenu = {"N53",        "N54",     "EUndo", "ERedo", "-",
                                              "FOpen",      "-",       "ECut",  "ECopy", "EPaste",
                                              "ESelectAll", "EDelete", "-",     "N65",   "N66"};

const std::vector<const char*> kStandardBar = {
    "FNew", "FOpen", "FSave",  "-", "FPrint",       "-",           "EUndo", "ERedo", "-",
    "ECut", "ECopy", "EPaste", "-", "ToolButton13", "ToolButton14"};
const std::vector<const char*> kEncodingsBar = {"EnAutoWin", "EnWin1", "EnKoi", "EnDos",
                                                "EnUnicode", "-",      "EnRtf", "EnHtlm"};

}  // namespace

std::span<const TForm1::Command> TForm1::VocabularyCommands() {
    static const Command rows[] = {
        {.member = &TForm1::VStd,
         .look = {.name = "VStd", .category = "View", .caption = "Стандартная"},
         .execute = &TForm1::VStdExecute},
        {.member = &TForm1::VFormat,
         .look = {.name = "VFormat", .category = "View", .caption = "Форматирование"},
         .execute = &TForm1::VStdExecute},
        {.member = &TForm1::VStatBar,
         .look = {.name = "VStatBar", .category = "View", .caption = "Строка состояния"},
         .execute = &TForm1::VStdExecute},
        {.member = &TForm1::VMenu,
         .look = {.name = "VMenu", .category = "View", .caption = "Меню"},
         .execute = &TForm1::VStdExecute},
        {.member = &TForm1::VEncodings,
         .look = {.name = "VEncodings", .category = "View", .caption = "Кодировки"},
         .execute = &TForm1::VStdExecute},
        {.member = &TForm1::N28,
         .look = {.name = "N28", .caption = "Параметры...", .image = 26},
         .execute = &TForm1::N28Click,
         .needs = {.changesSettings = true}},
        {.member = &TForm1::N68,
         .look = {.name = "N68", .caption = "Параметры...", .image = 26},
         .execute = &TForm1::N28Click,
         .needs = {.changesSettings = true}},
        {.member = &TForm1::N35,
         .look = {.name = "N35", .caption = "Перенос по словам"},
         .execute = &TForm1::N35Click},
        {.member = &TForm1::N43,
         .look = {.name = "N43",
                  .caption = "Файл справки",
                  .hint = "Справка|Вызов файла справки",
                  .image = 16,
                  .shortcuts = {QKeySequence(Qt::Key_F1)}},
         .execute = &TForm1::N43Click},
        {.look = {.name = "ToolButton13",
                  .caption = "Справка",
                  .hint = "Справка|Вызов файла справки",
                  .image = 16},
         .execute = &TForm1::N43Click},
        {.member = &TForm1::N45,
         .look = {.name = "N45", .caption = "О программе...", .image = 17},
         .execute = &TForm1::N45Click},
        {.look = {.name = "ToolButton14",
                  .caption = "О программе",
                  .hint = "О программе|Информация о программе",
                  .image = 17},
         .execute = &TForm1::N45Click},
    };
    return rows;
}

void TForm1::CreateVocabulary() {
    for (const std::span<const Command> rows :
         {FileCommands(), PrintCommands(), EditCommands(), SearchCommands(), TextCommands(),
          CodePageCommands(), ViewCommands(), HighlightingCommands(), FontCommands(),
          VocabularyCommands()}) {
        nbx::MakeCommands(*this, rows, EnablingRules);
    }
    for (const char* name : kActionList) {
        ActionList1.push_back(nbx::FindAction(*this, name));
    }
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TForm1::UpdateActions);
    CreateBars();
    CreateMenus();
    redit->focusProxy()->setAccessibleName(QStringLiteral("Текст"));
}

void TForm1::CreateBars() {
    MenuBar1 = MakeBar(*this, "MenuBar1", QStringLiteral("Меню"), 4);
    addToolBarBreak();
    ToolBar1 = MakeBar(*this, "ToolBar1", QStringLiteral("Стандартная"), 3);
    // Named as its view switch: a screen reader reads the caption, and
    // "Форматирование" is the font bar's.
    ToolBar3 = MakeBar(*this, "ToolBar3", QStringLiteral("Кодировки"), 5);
    ToolBar2 = MakeBar(*this, "ToolBar2", QStringLiteral("Форматирование"), 2);
    nbx::FillBar(*ToolBar1, *this, kStandardBar);
    nbx::FillBar(*ToolBar3, *this, kEncodingsBar);
    CreateFontBoxes();

    recent = new QMenu(this);
    recent->setObjectName(QStringLiteral("recent"));
    recent->addAction(QStringLiteral("1"))->setObjectName(QStringLiteral("N110"));
    if (auto* openButton = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(FOpen))) {
        openButton->setMenu(recent);
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ToolButton3 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(FSave));

    // The view switches, each bound to its bar.
    const std::pair<QAction*, QWidget*> views[] = {{VStd, ToolBar1},
                                                   {VFormat, ToolBar2},
                                                   {VStatBar, NewStatusBar1},
                                                   {VMenu, MenuBar1},
                                                   {VEncodings, ToolBar3}};
    for (const auto& [action, bar] : views) {
        action->setCheckable(true);
        action->setChecked(true);
        action->setData(QVariant::fromValue(static_cast<QObject*>(bar)));
    }
    NewStatusBar1->setProperty("tag", 1);
    N35->setCheckable(true);
}

void TForm1::CreateMenus() {
    // The main menu shows only through the menu bar: a desktop menu bar
    // placed on the band, so F10, Alt and the screen reader reach it. It
    // stays horizontal, so the band goes only above or below the editor.
    MainMenu1 = nbx::MakeMenus(*this, kMenus);
    MainMenuBar = new QMenuBar(MenuBar1);
    MainMenuBar->setObjectName(QStringLiteral("MainMenuBar"));
    MainMenuBar->setNativeMenuBar(false);
    auto* style = new NoAltNavigationStyle;
    style->setParent(MainMenuBar);
    MainMenuBar->setStyle(style);
    for (QMenu* menu : MainMenu1) {
        MainMenuBar->addMenu(menu);
    }
    MenuBar1->addWidget(MainMenuBar);
    MenuBar1->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    nbx::MakeMenus(*this, kPopupSubmenus);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    nbx::FillMenu(*PopupMenu1, *this, kBarsMenu);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    nbx::FillMenu(*PopupMenu2, *this, kEditorMenu);
    // With the menu bar hidden, F10 and the Alt letters open the menus here.
    MainMenuPopup = new QMenu(this);
    MainMenuPopup->setObjectName(QStringLiteral("MainMenuPopup"));
    MainMenuPopup->setTitle(QStringLiteral("Меню"));
    for (QMenu* menu : MainMenu1) {
        MainMenuPopup->addMenu(menu);
    }
    MarkItemLetters();
}

void TForm1::MarkItemLetters() {
    std::vector<QAction*> items;
    std::vector<std::u32string> captions;
    std::vector<nbx::LetterMenu> menus;
    for (QMenu* menu : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        nbx::LetterMenu letters;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                continue;
            }
            const QString text = action->text();
            if (const qsizetype mark = text.indexOf(QLatin1Char('&')); mark >= 0) {
                // Marked by hand: the main menus.
                letters.taken += nbx::UpperLetter(text.at(mark + 1).unicode());
                continue;
            }
            const auto known = std::find(items.begin(), items.end(), action);
            letters.items.push_back(static_cast<std::size_t>(known - items.begin()));
            if (known == items.end()) {
                items.push_back(action);
                captions.push_back(text.toStdU32String());
            }
        }
        menus.push_back(std::move(letters));
    }
    const auto chosen = nbx::ChooseItemLetters(captions, menus);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (chosen[i]) {
            std::u32string caption = captions[i];
            caption.insert(*chosen[i], 1, U'&');
            items[i]->setText(QString::fromStdU32String(caption));
        }
    }
}

void TForm1::UpdateActions() {
    nbx::ApplyEnablingRules(*this, EnablingRules,
                            {.converting = ConversionsRunning > 0, .pageShown = PageShown()});
}

bool TForm1::MoveFocusAlong(const QKeyEvent& key) {
    // Tab belongs to the editor, which types it: F6 and Ctrl+Tab go round
    // the editor and the font and size boxes, so the font can be chosen
    // without a mouse.
    const bool along = (key.key() == Qt::Key_F6 && key.modifiers() == Qt::NoModifier) ||
                       (key.key() == Qt::Key_Tab && key.modifiers() == Qt::ControlModifier);
    if (!along) {
        return false;
    }
    std::vector<QWidget*> ring;
    for (QWidget* stop : {static_cast<QWidget*>(redit), static_cast<QWidget*>(cfonts),
                          static_cast<QWidget*>(csize)}) {
        if (stop->isVisible()) {
            ring.push_back(stop);
        }
    }
    if (ring.size() < 2) {
        return false;
    }
    QWidget* focused = QApplication::focusWidget();
    std::size_t at = 0;
    while (at < ring.size() &&
           !(focused && (focused == ring[at] || ring[at]->isAncestorOf(focused)))) {
        ++at;
    }
    ring[at < ring.size() ? (at + 1) % ring.size() : 0]->setFocus(Qt::TabFocusReason);
    return true;
}

void TForm1::OpenMainMenu(QMenu* menu) {
    if (!MenuBar1->isVisible()) {
        // No bar to open it from: the menus as a pop-up at the window's
        // corner, the menu's own open beside it.
        MainMenuPopup->popup(mapToGlobal(QPoint(0, 0)));
        MainMenuPopup->setActiveAction(menu->menuAction());
        return;
    }
    MainMenuBar->setActiveAction(menu->menuAction());
    // The first item lit, as the Down key lights it: a submenu stays closed.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(menu, &down);
}

QMenu* TForm1::OpenMainMenuShown() const {
    if (MainMenuPopup->isVisible()) {
        return MainMenuPopup;
    }
    for (QMenu* menu : MainMenu1) {
        if (menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

void TForm1::CloseMainMenu(QMenu* menu) {
    // The menu and the submenus open from it.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    menu->close();
    MainMenuBar->setActiveAction(nullptr);
    redit->setFocus(Qt::PopupFocusReason);
}

bool TForm1::MenuKey(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        AltAlone = false;
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    // Only where the key arrives first: an open menu of this window, or its
    // focused control. Compared, never asked: the browser of the HTML view
    // passes keys through objects of its own that are not fit to be asked.
    QMenu* const open = OpenMainMenuShown();
    QWidget* const focus = QApplication::focusWidget();
    auto* const menu = qobject_cast<QMenu*>(watched);
    const bool inOpenMenu = menu && menu->isVisible() && menu->parent() == this;
    if (!inOpenMenu && (open || !focus || watched != focus || !isAncestorOf(focus))) {
        return false;
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyRelease) {
        // A lone Alt opens the menu, or closes the one open.
        const bool lone = key.key() == Qt::Key_Alt && AltAlone && !key.isAutoRepeat();
        AltAlone = false;
        if (!lone) {
            return false;
        }
        open ? CloseMainMenu(open) : OpenMainMenu(MainMenu1.front());
        return true;
    }
    if (!key.isAutoRepeat()) {
        // The press of Alt comes with or without its own modifier, as the
        // platform and the accessibility bridge each report it.
        AltAlone = key.key() == Qt::Key_Alt && (key.modifiers() & ~Qt::AltModifier) == 0;
    }
    const bool f10 = key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier;
    if (inOpenMenu) {
        if ((f10 || key.key() == Qt::Key_Escape) && menu == open) {
            // F10 again, or Esc, gives the keys back to the editor, not to
            // the menu bar.
            if (type == QEvent::KeyPress) {
                CloseMainMenu(open);
            }
            return true;
        }
        if (f10) {
            if (type == QEvent::KeyPress) {
                CloseMainMenu(menu);
            }
            return true;
        }
        return type == QEvent::KeyPress && ChooseByLetter(*menu, key);
    }
    QMenu* target = nullptr;
    if (f10) {
        target = MainMenu1.front();
    } else if (key.modifiers() == Qt::AltModifier) {
        const char32_t letter = nbx::RussianLetterOfKey(key.key());
        for (std::size_t i = 0; letter != 0 && i < MainMenu1.size(); ++i) {
            if (MenuLetter(i) == letter) {
                target = MainMenu1[i];
            }
        }
    }
    if (!target) {
        return false;
    }
    // Taken before it can reach a shortcut, and opened on the key itself.
    event->accept();
    if (type == QEvent::KeyPress) {
        OpenMainMenu(target);
    }
    return true;
}

bool TForm1::ChooseByLetter(QMenu& menu, const QKeyEvent& key) {
    if ((key.modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier)) != 0) {
        return false;
    }
    // The key counts, not the letter it types: the Russian letter on it,
    // else the Latin one, so that the letters work on either layout.
    const char32_t russian = nbx::RussianLetterOfKey(key.key());
    const char32_t latin = nbx::UpperLetter(static_cast<char32_t>(key.key()));
    for (const char32_t wanted : {russian, latin}) {
        for (QAction* action : menu.actions()) {
            const QString text = action->text();
            const qsizetype mark = text.indexOf(QLatin1Char('&'));
            if (wanted == 0 || mark < 0 || !action->isEnabled() || !action->isVisible() ||
                nbx::UpperLetter(text.at(mark + 1).unicode()) != wanted) {
                continue;
            }
            menu.setActiveAction(action);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&menu, &enter);
            return true;
        }
    }
    return false;
}

char32_t TForm1::MenuLetter(std::size_t menu) const {
    const QString caption = MainMenu1[menu]->title();
    const qsizetype at = caption.indexOf(QLatin1Char('&'));
    return static_cast<char32_t>(caption.at(at + 1).toUpper().unicode());
}

void TForm1::N43Click() {
    // The user guide comes with the program, in the desktop's browser.
    const QString guide = nbx::ProgramDataFolder() + QStringLiteral("/help/guide.html");
    if (!QFileInfo::exists(guide) || !QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) {
        nbx::ShowError(this, QStringLiteral("Не удалось открыть файл справки ") + guide);
    }
    redit->setFocus();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // The bars' menu over the bar area and the bars themselves, never over
    // the editor. (Qt's own handler deletes the menu it shows, and this one
    // lives with the window.)
    for (QWidget* under = childAt(event->pos()); under; under = under->parentWidget()) {
        if (under == centralWidget()) {
            return;
        }
        if (qobject_cast<QToolBar*>(under)) {
            break;
        }
    }
    PopupMenu1->popup(event->globalPos());
    event->accept();
}

void TForm1::VStdExecute() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) {
        return;
    }
    // The action toggled its own mark when it was triggered.
    auto* bar = qobject_cast<QWidget*>(action->data().value<QObject*>());
    bar->setVisible(action->isChecked());
    const int tag = bar->property("tag").toInt();
    const char* name = kBarValueNames[tag];
    if (auto key = nbx::OpenSettingsKey(this, true)) {
        nbx::WriteSetting(this, name, [&] { key->WriteInteger(name, action->isChecked()); });
    }
}

void TForm1::N35Click() {
    // The item toggled its own mark when it was chosen.
    redit->SetWordWrap(N35->isChecked());
    if (auto key = nbx::OpenSettingsKey(this, true)) {
        nbx::WriteSetting(this, "WordWrap",
                          [&] { key->WriteInteger("WordWrap", redit->WordWrap()); });
    }
}

void TForm1::ApplicationEvents1Hint(const QString& hint) {
    NewStatusBar1->SetPanelText(0, hint);
}

void TForm1::ShowBarsFromSettings(bool std, bool format, bool status, bool menu, bool encodings) {
    const std::pair<QAction*, bool> views[] = {
        {VStd, std}, {VFormat, format}, {VStatBar, status}, {VMenu, menu}, {VEncodings, encodings}};
    for (const auto& [action, shown] : views) {
        qobject_cast<QWidget*>(action->data().value<QObject*>())->setVisible(shown);
        action->setChecked(shown);
    }
}

void TForm1::N45Click() {
    TAboutForm about(this);
    nbx::Dialogs().ExecModal(about);
}
