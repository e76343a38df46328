// The command vocabulary of the main window: the action list in its order,
// the main menu shown through the menu bar, the pop-up menus, the tool bars,
// the view switches, word wrap and the hints on the status line.
#include "app/main.h"

#include "app/about.h"
#include "app/actions.h"
#include "app/image_list.h"
#include "editor/VxRichEdit.h"
#include "platform/dialogs.h"
#include "settings/settings_access.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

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

// A plain menu item with a handler of its own (or none).
QAction* MakeItem(TForm1& form, const char* name, const char* caption, const char* hint = "",
                  int image = -1) {
    QAction* item = nbx::MakeAction(form, {name, "", caption, hint, image});
    item->setIcon(nbx::ImageListIcon(image));
    return item;
}

}  // namespace

void TForm1::CreateVocabulary() {
    using nbx::ActionSpec;
    struct Command {
        QAction* TForm1::*member;
        ActionSpec entry;
    };
    // The actions that the subsystems did not make themselves.
    const Command commands[] = {
        {&TForm1::FNew,
         {"FNew",
          "File",
          "Создать",
          "Создать|Создать новый файл",
          6,
          {QKeySequence(Qt::CTRL | Qt::Key_N)}}},
        {&TForm1::FOpen,
         {"FOpen",
          "File",
          "Открыть",
          "Открыть|Открыть файл с диска",
          7,
          {QKeySequence(Qt::CTRL | Qt::Key_O)}}},
        {&TForm1::FSave,
         {"FSave",
          "File",
          "Сохранить",
          "Сохранить|Сохранить текст в файл",
          8,
          {QKeySequence(Qt::CTRL | Qt::Key_S)}}},
        {&TForm1::FPrint,
         {"FPrint", "File", "Печать...", "", 14, {QKeySequence(Qt::CTRL | Qt::Key_P)}}},
        {&TForm1::VStd, {"VStd", "View", "Стандартная", ""}},
        {&TForm1::VFormat, {"VFormat", "View", "Форматирование", ""}},
        {&TForm1::VStatBar, {"VStatBar", "View", "Строка состояния", ""}},
        {&TForm1::VMenu, {"VMenu", "View", "Меню", ""}},
        {&TForm1::EFind,
         {"EFind",
          "Edit",
          "Найти...",
          "Найти|Искать текст",
          12,
          {QKeySequence(Qt::CTRL | Qt::Key_F)}}},
        {&TForm1::EReplace,
         {"EReplace", "Edit", "Заменить...", "Заменить", 13, {QKeySequence(Qt::CTRL | Qt::Key_R)}}},
        {&TForm1::EFindNext,
         {"EFindNext", "Edit", "Найти далее", "", -1, {QKeySequence(Qt::Key_F3)}}},
        {&TForm1::IDTime,
         {"IDTime", "insert", "Текущие дата и время", "", -1, {QKeySequence(Qt::Key_F5)}}},
        {&TForm1::EnUpper,
         {"EnUpper", "Encoding", "К верхнему регистру", "Преобразовать текст к верхнему регистру"}},
        {&TForm1::EnLower,
         {"EnLower", "Encoding", "К нижнему регистру", "Преобразовать текст к нижнему регистру"}},
        {&TForm1::EnDelRet,
         {"EnDelRet", "Encoding", "Удалить ненужные переводы строк",
          "Удадить ненужные переводы строк"}},
        {&TForm1::VEncodings, {"VEncodings", "View", "Кодировки", ""}},
    };
    for (const Command& command : commands) {
        this->*command.member = nbx::MakeAction(*this, command.entry);
    }
    connect(FNew, &QAction::triggered, this, &TForm1::FNewExecute);
    connect(FOpen, &QAction::triggered, this, &TForm1::FOpenExecute);
    connect(FSave, &QAction::triggered, this, &TForm1::FSaveExecute);

    // Declaration order of the list.
    ActionList1 = {ECut,    ECopy,    EPaste,    EnWin1,    ESelectAll, EDelete,   EUndo,  ERedo,
                   FNew,    FOpen,    FSave,     EnAutoWin, EnDos,      EnKoi,     FPrint, VStd,
                   VFormat, VStatBar, VMenu,     EFind,     EReplace,   EFindNext, IDTime, EnUpper,
                   EnLower, EnDelRet, EnUnicode, EnRtf,     VEncodings, EnHtlm};
    for (QAction* action : ActionList1) {
        action->setIcon(nbx::ImageListIcon(action->property("imageIndex").toInt()));
    }
    // "Печать..." has no handler at all.
    connect(EnDelRet, &QAction::triggered, this, &TForm1::EnDelRetExecute);
    connect(EnUpper, &QAction::triggered, this, &TForm1::EnUpperExecute);
    connect(EnLower, &QAction::triggered, this, &TForm1::EnLowerExecute);
    connect(IDTime, &QAction::triggered, this, &TForm1::N37Click);
    connect(EFind, &QAction::triggered, this, &TForm1::N23Click);
    connect(EReplace, &QAction::triggered, this, &TForm1::EReplace88Click);
    connect(EFindNext, &QAction::triggered, this, &TForm1::EFindNext99Click);
    FPrint->setEnabled(false);
    CreateSearchDialogs();

    // The bars.
    MenuBar1 = MakeBar(*this, "MenuBar1", QStringLiteral("Меню"), 4);
    addToolBarBreak();
    ToolBar1 = MakeBar(*this, "ToolBar1", QStringLiteral("Стандартная"), 3);
    ToolBar3 = MakeBar(*this, "ToolBar3", QStringLiteral("Форматирование"), 5);
    ToolBar2 = MakeBar(*this, "ToolBar2", QStringLiteral("Форматирование"), 2);

    recent = new QMenu(this);
    recent->setObjectName(QStringLiteral("recent"));
    recent->addAction(QStringLiteral("1"))->setObjectName(QStringLiteral("N110"));
    ToolBar1->addAction(FNew);
    ToolBar1->addAction(FOpen);
    if (auto* openButton = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(FOpen))) {
        openButton->setMenu(recent);
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    ToolBar1->addAction(FSave);
    ToolButton3 = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(FSave));
    ToolBar1->addSeparator();
    ToolBar1->addAction(FPrint);
    ToolBar1->addSeparator();
    ToolBar1->addAction(EUndo);
    ToolBar1->addAction(ERedo);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ECut);
    ToolBar1->addAction(ECopy);
    ToolBar1->addAction(EPaste);
    ToolBar1->addSeparator();
    QAction* help = ToolBar1->addAction(nbx::ImageListIcon(16), QStringLiteral("Справка"));
    help->setObjectName(QStringLiteral("ToolButton13"));
    help->setStatusTip(QStringLiteral("Вызов файла справки"));
    QAction* about = ToolBar1->addAction(nbx::ImageListIcon(17), QStringLiteral("О программе"));
    about->setObjectName(QStringLiteral("ToolButton14"));
    about->setStatusTip(QStringLiteral("Информация о программе"));
    connect(about, &QAction::triggered, this, &TForm1::N45Click);

    for (QAction* action : {EnAutoWin, EnWin1, EnKoi, EnDos, EnUnicode}) {
        ToolBar3->addAction(action);
    }
    ToolBar3->addSeparator();
    ToolBar3->addAction(EnRtf);
    ToolBar3->addAction(EnHtlm);

    CreateFontBoxes();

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
        connect(action, &QAction::triggered, this, &TForm1::VStdExecute);
    }
    NewStatusBar1->setProperty("tag", 1);

    CreateMainMenu();

    // The bars' menu, also the status line's.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (QAction* action : {VStd, VFormat, VEncodings, VStatBar, VMenu}) {
        PopupMenu1->addAction(action);
    }
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(N68);
    NewStatusBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(NewStatusBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(NewStatusBar1->mapToGlobal(at)); });

    // The long part of the current hint goes to the first panel.
    connect(NewStatusBar1, &QStatusBar::messageChanged, this, &TForm1::ApplicationEvents1Hint);
}

void TForm1::CreateMainMenu() {
    N8 = MakeItem(*this, "N8", "Перечитать с диска", "Перечитать открытый файл с диска");
    N5 = MakeItem(*this, "N5", "Сохранить как...", "Сохранить под другим именем");
    N7 = MakeItem(*this, "N7", "Выход", "Выход|Выход из программы");
    // Works also while the menu bar is hidden: the item belongs to the window.
    N7->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    N25 = MakeItem(*this, "N25", "Перейти к строке...");
    N28 = MakeItem(*this, "N28", "Параметры...", "", 26);
    connect(N28, &QAction::triggered, this, &TForm1::N28Click);
    N68 = MakeItem(*this, "N68", "Параметры...", "", 26);
    connect(N68, &QAction::triggered, this, &TForm1::N28Click);
    N35 = MakeItem(*this, "N35", "Перенос по словам");
    N35->setCheckable(true);
    connect(N35, &QAction::triggered, this, &TForm1::N35Click);
    N36 = MakeItem(*this, "N36", "Шрифт...");
    connect(N36, &QAction::triggered, this, &TForm1::Ihban1Click);
    N38 = MakeItem(*this, "N38", "Символ...");
    N39 = MakeItem(*this, "N39", "Текст из файла...");
    N27 = MakeItem(*this, "N27", "Сохранить выделенный фрагмент в файл...");
    pascal1 = MakeItem(*this, "pascal1", "Подсветка синтаксиса (pascal)");
    N73 = MakeItem(*this, "N73", "Статистика...");
    N43 = MakeItem(*this, "N43", "Файл справки", "Справка|Вызов файла справки", 16);
    N43->setShortcut(QKeySequence(Qt::Key_F1));  // there is no help file: it does nothing
    N45 = MakeItem(*this, "N45", "О программе...", "", 17);
    connect(N45, &QAction::triggered, this, &TForm1::N45Click);
    connect(N8, &QAction::triggered, this, &TForm1::N8Click);
    connect(N5, &QAction::triggered, this, &TForm1::N5Click);
    connect(N27, &QAction::triggered, this, &TForm1::N27Click);
    connect(N39, &QAction::triggered, this, &TForm1::N39Click);
    connect(N73, &QAction::triggered, this, &TForm1::N73Click);
    connect(N38, &QAction::triggered, this, &TForm1::N38Click);
    connect(N25, &QAction::triggered, this, &TForm1::N25Click);
    connect(pascal1, &QAction::triggered, this, &TForm1::pascal1Click);

    auto menu = [this](const char* name, const QString& caption) {
        auto* top = new QMenu(caption, this);
        top->setObjectName(QString::fromLatin1(name));
        MainMenu1.push_back(top);
        return top;
    };
    QMenu* file = menu("N1", QStringLiteral("Файл"));
    file->addAction(FNew);
    file->addAction(FOpen);
    file->addAction(N8);
    file->addAction(FSave);
    file->addAction(N5);
    file->addSeparator();
    // "Печать..." with the item's own hint.
    QAction* print = file->addAction(FPrint->icon(), FPrint->text());
    print->setObjectName(QStringLiteral("N48"));
    print->setStatusTip(QStringLiteral("Печать"));
    print->setEnabled(false);
    file->addSeparator();
    file->addAction(N7);

    QMenu* edit = menu("N9", QStringLiteral("Правка"));
    edit->addActions({EUndo, ERedo});
    edit->addSeparator();
    // "Копировать" a second time (N33): an item of its own that runs ECopy.
    N33 = new QAction(ECopy->icon(), ECopy->text(), this);
    N33->setObjectName(QStringLiteral("N33"));
    N33->setStatusTip(ECopy->statusTip());
    connect(N33, &QAction::triggered, ECopy, &QAction::trigger);
    connect(ECopy, &QAction::changed, N33, [this] { N33->setEnabled(ECopy->isEnabled()); });
    edit->addActions({ECut, ECopy, EPaste, N33, ESelectAll, EDelete});
    edit->addSeparator();
    edit->addActions({EFind, EReplace, EFindNext});
    edit->addSeparator();
    edit->addAction(N25);

    QMenu* view = menu("N10", QStringLiteral("Вид"));
    QMenu* bars = view->addMenu(QStringLiteral("Панели инструментов"));
    bars->setObjectName(QStringLiteral("N29"));
    bars->addActions({VStd, VFormat, VEncodings});
    view->addActions({VStatBar, VMenu});
    view->addSeparator();
    view->addAction(N28);
    view->addSeparator();
    view->addActions({N35, N36});

    QMenu* insert = menu("N11", QStringLiteral("Вставка"));
    insert->addActions({IDTime, N38, N39});

    QMenu* service = menu("N26", QStringLiteral("Сервис"));
    service->addActions({N27, pascal1, N73});

    QMenu* text = menu("N12", QStringLiteral("Текст"));
    text->addActions({EnDelRet, RusEng1, EngRus1});
    text->addSeparator();
    text->addActions({EnAutoWin, EnWin1, EnDos, EnKoi, EnUnicode});
    QMenu* selected = text->addMenu(QStringLiteral("Выделенный текст"));
    selected->setObjectName(QStringLiteral("Dsltktyysqntrcn1"));
    selected->addActions({WinKoi1, WinDos1, KoiWin1, DosWin1, KoiDos1, DosKoi1});
    text->addSeparator();
    text->addActions({EnRtf, EnHtlm});
    text->addSeparator();
    text->addActions({EnUpper, EnLower});

    QMenu* helpMenu = menu("N13", QStringLiteral("Справка"));
    helpMenu->addAction(N43);
    helpMenu->addSeparator();
    helpMenu->addAction(N45);

    // The menu shows only through the menu bar: one flat button per item.
    for (QMenu* top : MainMenu1) {
        auto* button = new QToolButton(MenuBar1);
        button->setText(top->title());
        button->setMenu(top);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setMinimumHeight(21);
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        MenuBar1->addWidget(button);
    }

    // The editor's menu, whole.
    PopupMenu2->clear();
    QMenu* encoding = PopupMenu2->addMenu(QStringLiteral("Кодировка"));
    encoding->setObjectName(QStringLiteral("N53"));
    encoding->addActions({EnWin1, EnDos, EnKoi, EnUnicode, EnAutoWin});
    QMenu* syntax = PopupMenu2->addMenu(QStringLiteral("Синтаксис"));
    syntax->setObjectName(QStringLiteral("N54"));
    QAction* objectPascal = syntax->addAction(QStringLiteral("ObjectPascal"));
    objectPascal->setObjectName(QStringLiteral("ObjectPascal1"));
    connect(objectPascal, &QAction::triggered, this, &TForm1::pascal1Click);
    PopupMenu2->addActions({EUndo, ERedo});
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(FOpen);
    PopupMenu2->addSeparator();
    PopupMenu2->addActions({ECut, ECopy, EPaste, ESelectAll, EDelete});
    PopupMenu2->addSeparator();
    QAction* saveSelection = PopupMenu2->addAction(N27->text());
    saveSelection->setObjectName(QStringLiteral("N65"));
    connect(saveSelection, &QAction::triggered, this, &TForm1::N27Click);
    QAction* insertFile = PopupMenu2->addAction(QStringLiteral("Вставить текст из файла..."));
    insertFile->setObjectName(QStringLiteral("N66"));
    connect(insertFile, &QAction::triggered, this, &TForm1::N39Click);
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
    nbx::Dialogs().execModal(about);
}
