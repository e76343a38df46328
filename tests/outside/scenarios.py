"""What a user does to the built editor, on paths where text could be lost or
the program could die.

    scenarios.py PROGRAM SCENARIO

runs one scenario against the editor PROGRAM and exits non-zero when it fails.
"""

import contextlib
import os
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import driver
from driver import Atspi, Deadline, wait_until

# The whole scenario, start-up and shut-down included; ctest's own limit is
# above it, so the scenario fails with a reason rather than being killed.
BUDGET_SECONDS = 60

SAVE_QUESTION = "Файл был изменен. Сохранить изменения?"
SAVE_CAPTION = "Сохранение"
SAVE_AS_CAPTION = "Сохранить как"
BARS_MENU = ["Стандартная", "Форматирование", "Кодировки", "Строка состояния", "Меню",
             "Параметры..."]
# The main menu's items as a screen reader reads them, separators left out.
MAIN_MENU = {
    "Файл": ["Создать", "Открыть", "Перечитать с диска", "Сохранить", "Сохранить как...",
             "Печать...", "Предварительный просмотр...", "Выход"],
    "Правка": ["Отменить", "Повторить", "Вырезать", "Копировать", "Вставить",
               "Выделить все", "Удалить", "Найти...", "Заменить...",
               "Найти далее", "Перейти к строке..."],
    "Вид": ["Панели инструментов", "Строка состояния", "Меню", "Параметры...",
            "Перенос по словам", "Шрифт..."],
    "Вставка": ["Текущие дата и время", "Символ...", "Текст из файла..."],
    "Сервис": ["Сохранить выделенный фрагмент в файл...", "Подсветка синтаксиса (pascal)",
               "Статистика..."],
    "Текст": ["Удалить ненужные переводы строк", "Транслит (Rus -> Lat)",
              "Транслит (Lat -> Rus)", "Авто", "Win1251", "Dos866", "KOI-8", "Unicode",
              "Выделенный текст", "Концы строк", "Plain text", "HTML Preview",
              "К верхнему регистру",
              "К нижнему регистру"],
    "Справка": ["Файл справки", "О программе..."],
}


# Each scenario by its name, in the order of this file. ctest makes one test
# of each function marked @scenario (tests/outside/CMakeLists.txt).
SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def cp1251(text):
    return text.replace("\n", "\r\n").encode("cp1251")


class Run:
    """One scenario's desktop, folder and editor."""

    def __init__(self, program, folder):
        self.program = program
        self.folder = folder
        self.desktop = driver.Desktop(folder)
        self.editor = None

    def write_file(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(data)
        return path

    def start(self, *arguments):
        self.desktop.start()
        self.editor = driver.Editor(self.program, self.desktop, self.folder, arguments)
        self.editor.start()
        title = wait_until(
            "main window", lambda: (self.editor.title() or "").startswith("Norbix - ")
            and self.editor.title())
        self.editor.focus()
        return title

    def keep_evidence(self, name):
        """A screenshot in the working folder and the editor's output, for
        the failure report."""
        shot = os.path.abspath(f"{name}.png")
        if self.desktop.display:
            try:
                driver.run(["import", "-display", self.desktop.display, "-window",
                            "root", shot])
                print(f"screenshot: {shot}", file=sys.stderr)
            except (OSError, subprocess.SubprocessError) as error:
                print(f"no screenshot: {error}", file=sys.stderr)
        if self.editor and self.editor.process:
            print(f"the editor {self.editor.exit_description()}; its output:\n"
                  f"{self.editor.log_text()}", file=sys.stderr)

    def stop(self):
        if self.editor:
            self.editor.stop()
        self.desktop.stop()

    def wait_text(self, expected, when):
        try:
            return wait_until(f"editor text {expected!r} {when}",
                              lambda: self.editor.editor_text() == expected)
        except Deadline:
            self.editor.assert_alive(when)
            raise AssertionError(f"{when} the editor holds "
                                 f"{self.editor.editor_text()!r}, not {expected!r}") from None

    def wait_dialog(self, caption, when):
        """The dialog captioned `caption`; a program that exits instead fails."""
        def showing():
            self.editor.assert_alive(f"{when}, before the dialog {caption!r} showed")
            return self.editor.dialog(caption)
        return wait_until(f"dialog {caption!r} {when}", showing)

    def wait_dialogs_closed(self, when):
        wait_until(f"all dialogs closed {when}", lambda: not self.editor.dialogs()
                   or self.editor.assert_alive(when))

    def press_button(self, dialog, name):
        button = self.editor.find(dialog, Atspi.Role.PUSH_BUTTON, name)
        check(button is not None, f"no button {name!r} in the dialog")
        self.editor.click_on(button)

    def menu_command(self, menu, item):
        """Chooses `item` of the menu bar's `menu` with the mouse."""
        window = self.editor.main_window()
        button = self.editor.find(window, Atspi.Role.MENU_ITEM, menu)
        check(button is not None, f"no menu {menu!r} on the menu bar")
        self.editor.click_on(button)
        shown = wait_until(f"menu {menu!r}", self.editor.menus)
        entry = self.editor.find(shown[0], Atspi.Role.MENU_ITEM, item)
        check(entry is not None, f"no item {item!r} in the menu {menu!r}")
        self.editor.click_on(entry)

    def stays_alive(self, seconds, when):
        """Fails if the program ends within `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.editor.assert_alive(when)
            time.sleep(0.1)


def check_named_controls(run, window):
    """The controls a reader meets with F6 and the bars, each by a name of its own."""
    for role, name in ((Atspi.Role.COMBO_BOX, "Шрифт"), (Atspi.Role.COMBO_BOX, "Размер шрифта"),
                       (Atspi.Role.TOOL_BAR, "Кодировки"), (Atspi.Role.TOOL_BAR, "Форматирование"),
                       (Atspi.Role.TOOL_BAR, "Стандартная")):
        check(run.editor.find(window, role, name) is not None, f"no {role.value_nick} {name!r}")
    editors = driver.find_all(window, lambda a: driver.role_of(a) == Atspi.Role.TEXT
                              and driver.name_of(a) == "Текст")
    check(len(editors) == 1, "the editor is not named \"Текст\"")


@scenario
def bars_menu_twice(run):
    """The bars' menu shows each time it is asked for, on the tool-bar area
    and on the status line, and the program lives."""
    run.start()
    window = run.editor.main_window()
    bar = run.editor.find(window, Atspi.Role.TOOL_BAR, "Меню")
    check(bar is not None, "no menu bar")
    left, top, width, height = run.editor.extents(bar)
    buttons_end = max(run.editor.extents(child)[0] + run.editor.extents(child)[2]
                      for child in driver.children(bar))
    status = run.editor.find(window, Atspi.Role.STATUS_BAR, "Строка состояния")
    check(status is not None, "no status line")
    check_named_controls(run, window)
    status_left, status_top, _, status_height = run.editor.extents(status)
    places = [
        ("the tool-bar area", ((buttons_end + left + width) // 2, top + height // 2)),
        ("the tool-bar area again", ((buttons_end + left + width) // 2, top + height // 2)),
        ("the status line", (status_left + 20, status_top + status_height // 2)),
    ]
    for place, (x, y) in places:
        run.editor.focus()
        run.editor.click(x, y, button=3)
        when = f"after a right click on {place}"
        menus = wait_until(f"menu {when}", lambda: run.editor.menus()
                           or run.editor.assert_alive(when))
        names = run.editor.item_names(menus[0])
        check(names == BARS_MENU, f"{when} the menu shows {names}, not {BARS_MENU}")
        run.editor.keys("Escape")
        wait_until(f"menu closed by Esc {when}", lambda: not run.editor.menus()
                   or run.editor.assert_alive(when))
    run.stays_alive(1, "after the last menu closed")


@scenario
def main_menu_and_status_line_read(run):
    """A screen reader reads every menu item and the status line; F10 opens
    "Файл", whose "Открыть" opens a KOI8-R file that the status line names."""
    path = run.write_file("koi.txt", "Привет\r\n".encode("koi8-r"))
    run.start()
    window = run.editor.main_window()
    bars = driver.find_all(window, lambda a: driver.role_of(a) == Atspi.Role.MENU_BAR)
    check(len(bars) == 1, f"{len(bars)} menu bars")
    read = {}
    for top in driver.children(bars[0]):
        menus = driver.children(top)
        check(len(menus) == 1, f"the menu {driver.name_of(top)!r} has no items")
        read[driver.name_of(top)] = run.editor.item_names(menus[0])
    check(read == MAIN_MENU, f"the menus read {read}")

    status = run.editor.find(window, Atspi.Role.STATUS_BAR, "Строка состояния")
    check(status is not None, "no status line")
    check_named_controls(run, window)

    def panels():
        return [driver.name_of(panel) for panel in driver.children(status)
                if driver.role_of(panel) == Atspi.Role.LABEL]
    shown = wait_until("status line texts", lambda: len(panels()) == 9 and panels())
    check(shown[1].startswith("1: 1 "), f"the position panel reads {shown[1]!r}")
    # A fresh X server starts with every lock key off.
    check(shown[4:7] == ["NUM выкл.", "CAPS выкл.", "SCROLL выкл."],
          f"the lock panels read {shown[4:7]}")
    # A new document is UTF-8 with LF ends.
    check(shown[7:9] == ["UTF-8", "LF"], f"the code-page panels read {shown[7:9]!r}")

    run.editor.keys("F10")
    menus = wait_until("a menu after F10", run.editor.menus)
    check(run.editor.item_names(menus[0]) == MAIN_MENU["Файл"],
          f"F10 opened {run.editor.item_names(menus[0])}")
    run.editor.keys("F10")
    wait_until("the menu closed by F10 again", lambda: not run.editor.menus())
    for keys, menu in (("alt", "Файл"), ("alt+g", "Правка"), ("alt+h", "Справка")):
        run.editor.keys(keys)
        menus = wait_until(f"a menu after {keys}", run.editor.menus)
        check(run.editor.item_names(menus[0]) == MAIN_MENU[menu],
              f"{keys} opened {run.editor.item_names(menus[0])}, not {menu!r}")
        run.editor.keys("Escape")
        wait_until(f"the menu of {keys} closed by Esc", lambda: not run.editor.menus())
    run.editor.keys("alt+q", "alt+1")
    run.stays_alive(0.5, "after Alt keys")
    check(run.editor.editor_text() == "", f"Alt keys typed {run.editor.editor_text()!r}")
    renamed = []
    listener = Atspi.EventListener.new(
        lambda event: renamed.append(driver.name_of(event.source))
        if driver.role_of(event.source) == Atspi.Role.LABEL else None)
    listener.register("object:property-change:accessible-name")
    run.editor.keys("F10", "Down", "Return")
    dialog = wait_until("the open dialog", lambda: run.editor.dialogs()
                        and run.editor.dialogs()[0])
    run.editor.focus(driver.name_of(dialog))
    run.editor.type(path)
    run.editor.keys("Return")
    run.wait_text("Привет\n", "after opening the KOI8-R file")
    wait_until("KOI on the status line", lambda: panels()[7:8] == ["KOI"])
    # The changes were announced, not only shown.
    wait_until("the new position announced", lambda: driver.pump_events() or any(
        name.startswith("1: 1 ") and name.endswith("$CF") for name in renamed))
    wait_until("KOI announced", lambda: driver.pump_events() or "KOI" in renamed)


def _status_panels(run):
    """The texts of the status line's panels, as a screen reader reads them."""
    status = run.editor.find(run.editor.main_window(), Atspi.Role.STATUS_BAR, "Строка состояния")
    check(status is not None, "no status line")
    return [driver.name_of(panel) for panel in driver.children(status)
            if driver.role_of(panel) == Atspi.Role.LABEL]


@scenario
def upper_case_files_named(run):
    """Files typed in capitals, in Windows-1251 and in KOI8-R with LF line ends, open as
    the text they hold: the status line names each code page."""
    win_text = "ГЛАВА ПЕРВАЯ\nДОМ НА ОКРАИНЕ ГОРОДА\n"
    koi_text = "ВНИМАНИЕ! ПОЕЗД ОТПРАВЛЯЕТСЯ С ПЕРВОГО ПУТИ\n"
    win = run.write_file("glava.txt", win_text.encode("cp1251"))
    koi = run.write_file("vnimanie.txt", koi_text.encode("koi8_r"))
    run.start(win)
    run.wait_text(win_text, "after opening the Windows-1251 file")
    wait_until("WIN on the status line", lambda: _status_panels(run)[7:8] == ["WIN"])
    run.editor.keys("F10", "Down", "Return")
    dialog = wait_until("the open dialog", lambda: run.editor.dialogs()
                        and run.editor.dialogs()[0])
    run.editor.focus(driver.name_of(dialog))
    run.editor.type(koi)
    run.editor.keys("Return")
    run.wait_text(koi_text, "after opening the KOI8-R file")
    wait_until("KOI on the status line", lambda: _status_panels(run)[7:8] == ["KOI"])


@scenario
def cancelled_save_keeps_text(run):
    """Exit, "Да" to saving, Esc in the Save As dialog: nothing is lost."""
    title = run.start()
    check(title == "Norbix - noname", f"the title is {title!r}")
    text = "Черновик письма"
    run.editor.type(text)
    run.wait_text(text, "after typing")
    run.editor.keys("alt+x")
    question = run.wait_dialog(SAVE_CAPTION, "after Alt+X")
    check(run.editor.find(question, Atspi.Role.LABEL, SAVE_QUESTION) is not None,
          f"the dialog {SAVE_CAPTION!r} does not ask {SAVE_QUESTION!r}")
    run.press_button(question, "Да")
    run.wait_dialog(SAVE_AS_CAPTION, "after answering Да")
    run.editor.focus(SAVE_AS_CAPTION)
    run.editor.keys("Escape")
    run.stays_alive(2, "after Esc in the Save As dialog")
    run.wait_dialogs_closed("after Esc in the Save As dialog")
    run.wait_text(text, "after the cancelled save")
    check(run.editor.title() == "Norbix - noname",
          f"the title is {run.editor.title()!r} after the cancelled save")


@scenario
def upper_case_then_exit_asks(run):
    """A command that changes the whole text makes Exit ask about saving."""
    original = "привет, мир\nвторая строка\n"
    path = run.write_file("letter.txt", cp1251(original))
    title = run.start(path)
    check(title == "Norbix - letter.txt", f"the title is {title!r}")
    run.wait_text(original, "after opening the file")
    run.menu_command("Текст", "К верхнему регистру")
    run.wait_text(original.upper(), "after К верхнему регистру")
    run.editor.focus()
    run.editor.keys("alt+x")
    run.wait_dialog(SAVE_CAPTION, "after Alt+X on the changed text")
    with open(path, "rb") as file:
        check(file.read() == cp1251(original), "the file changed without being saved")


@scenario
def html_view_cut_keeps_text(run):
    """Select All and Cut in the HTML view leave the document alone."""
    original = "<p>Текст страницы</p>\nвторая строка\n"
    path = run.write_file("page.htm", cp1251(original))
    run.start(path)
    run.wait_text(original, "after opening the file")
    run.editor.keys("ctrl+F9")
    # The browser engine starts on first use, which takes a while.
    wait_until("page of the HTML view", lambda: run.editor.page_showing()
               or run.editor.assert_alive("in the HTML view"), timeout=30)
    run.editor.focus()
    run.editor.keys("ctrl+a", "ctrl+x")
    # F9, the plain view, is the way back: Ctrl+F9 is off inside the HTML view.
    run.editor.keys("F9")
    run.wait_text(original, "after Ctrl+A, Ctrl+X in the HTML view and back")
    saved = _save_with_ctrl_s(run, path)
    check(saved == cp1251(original), f"the saved file holds {saved!r}")


@scenario
def typed_russian_saved_cp1251(run):
    """Typed Russian text reaches a Windows-1251 CR LF file as Windows-1251
    with CR LF."""
    path = run.write_file("note.txt", cp1251("Первая строка\n"))
    run.start(path)
    run.wait_text("Первая строка\n", "after opening the file")
    run.editor.keys("ctrl+End")
    run.editor.type("Привет")
    run.editor.keys("Return")
    run.editor.type("мир")
    run.wait_text("Первая строка\nПривет\nмир", "after typing")
    saved = _save_with_ctrl_s(run, path)
    # "Первая строка", "Привет" and "мир" in Windows-1251.
    expected = b"\xcf\xe5\xf0\xe2\xe0\xff \xf1\xf2\xf0\xee\xea\xe0\r\n" \
               b"\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xec\xe8\xf0"
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


@scenario
def utf8_file_saved_as_utf8(run):
    """A UTF-8 file is shown decoded and, typed into, saved as UTF-8 again."""
    original = "\ufeffПервая строка\r\n"
    path = run.write_file("note.txt", original.encode("utf-8"))
    run.start(path)
    run.wait_text("Первая строка\n", "after opening the UTF-8 file")
    run.editor.keys("ctrl+End")
    run.editor.type("Ёлка")
    run.wait_text("Первая строка\nЁлка", "after typing")
    saved = _save_with_ctrl_s(run, path)
    expected = "\ufeffПервая строка\r\nЁлка".encode("utf-8")
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


@scenario
def replace_all_in_utf8_file_saved(run):
    """Replace All through the dialog, with the caret at the end, covers the
    whole text of a UTF-8 file, says how many it replaced and saves as UTF-8."""
    path = run.write_file("dogs.txt", "пёс и кот\r\nпёс\r\n".encode("utf-8"))
    run.start(path)
    run.wait_text("пёс и кот\nпёс\n", "after opening the UTF-8 file")
    run.editor.keys("ctrl+End", "ctrl+r")
    dialog = run.wait_dialog("Заменить", "after Ctrl+R")
    run.editor.focus("Заменить")
    run.editor.type("пёс")
    run.editor.keys("Tab")
    run.editor.type("кот")
    run.press_button(dialog, "Заменить все")
    box = run.wait_dialog("Поиск завершен", "after Replace All")
    texts = [driver.name_of(a) for a in driver.find_all(box, lambda a: True)]
    check("Заменено: 2." in texts, f"the message reads {texts}")
    run.press_button(box, "OK")
    run.press_button(run.wait_dialog("Заменить", "after the message"), "Отмена")
    run.wait_text("кот и кот\nкот\n", "after Replace All")
    run.editor.focus()
    saved = _save_with_ctrl_s(run, path)
    expected = "кот и кот\r\nкот\r\n".encode("utf-8")
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


def _typed_at_the_end_saved_in_form(run, name, text, line_end, encoding, typed):
    """Opens `text` written with `line_end` in `encoding`, types `typed` at its
    end and saves: the file must hold the typed text in the same form."""
    def form(shown):
        return shown.replace("\n", line_end).encode(encoding)
    path = run.write_file(name, form(text))
    run.start(path)
    run.wait_text(text.lstrip("\ufeff"), f"after opening the {encoding} file")
    run.editor.keys("ctrl+End")
    run.editor.type(typed)
    run.wait_text((text + typed).lstrip("\ufeff"), "after typing")
    saved = _save_with_ctrl_s(run, path)
    expected = form(text + typed)
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


@scenario
def utf8_lf_file_keeps_every_character(run):
    """A UTF-8 file with LF ends and characters Windows-1251 lacks shows them
    all; typed Russian and a check mark are saved as UTF-8 with LF ends."""
    _typed_at_the_end_saved_in_form(run, "note.txt", "Галочка ✓ и 中\nвторая строка\n", "\n",
                                    "utf-8", "Привет ✓")


@scenario
def koi8_crlf_file_saved_as_koi8(run):
    """A KOI8-R file with CR LF ends, edited, is saved as KOI8-R with CR LF."""
    _typed_at_the_end_saved_in_form(
        run, "koi8.txt", "Съешь же ещё этих мягких французских булок, да выпей чаю.\n" * 4,
        "\r\n", "koi8_r", "Ёлка")


@scenario
def utf16_file_saved_as_utf16(run):
    """A UTF-16LE file with its mark shows decoded and is saved as UTF-16LE
    with the mark, its CR LF ends kept."""
    _typed_at_the_end_saved_in_form(run, "u16.txt", "\ufeffСтрока в UTF-16\n", "\r\n",
                                    "utf-16-le", "ещё")


@scenario
def long_line_typed_into_saved(run):
    """A UTF-8 LF file with one line of megabytes (what line-break removal
    makes of a long text) opens, takes a key at the start of that line and is
    saved byte for byte but for the typed letter."""
    long_line = "Съешь же ещё этих мягких французских булок, да выпей чаю. " * 60000
    text = "Первая строка\n" + long_line + "\nконец\n"
    path = run.write_file("long.txt", text.encode("utf-8"))
    run.start(path)
    wait_until("the long line shown",
               lambda: (run.editor.editor_text() or "").endswith("конец\n"), timeout=30)
    run.editor.keys("ctrl+Home", "Down")
    run.editor.type("Ж")
    wait_until("the typed letter shown",
               lambda: (run.editor.editor_text() or "").startswith("Первая строка\nЖСъешь"),
               timeout=30)
    saved = _save_with_ctrl_s(run, path)
    expected = ("Первая строка\nЖ" + long_line + "\nконец\n").encode("utf-8")
    differs = next((i for i, (a, b) in enumerate(zip(saved, expected)) if a != b),
                   min(len(saved), len(expected)))
    check(saved == expected, f"the saved file of {len(saved)} bytes differs from the expected "
                             f"{len(expected)} from byte {differs}")


@scenario
def save_as_other_encoding(run):
    """Save As writes the encoding and line ends chosen in its lists."""
    path = run.write_file("note.txt", "Привет, мир\nвторая\n".encode("utf-8"))
    target = os.path.join(run.folder, "copy.txt")
    run.start(path)
    run.wait_text("Привет, мир\nвторая\n", "after opening the file")
    run.menu_command("Файл", "Сохранить как...")
    dialog = wait_until("the Save As dialog", lambda: next(iter(run.editor.dialogs()), None))
    # Qt names a list by its current item; each starts on the document's form.
    for current, item in (("UTF-8", "Windows-1251"), ("LF (Linux, macOS)", "CR LF (Windows, DOS)")):
        box = run.editor.find(dialog, Atspi.Role.COMBO_BOX, current)
        check(box is not None, f"no list showing {current!r} in the Save As dialog")
        run.editor.click_on(box)
        entry = wait_until(f"item {item!r}", lambda: run.editor.find(
            box, Atspi.Role.LIST_ITEM, item) or run.editor.find(box, Atspi.Role.MENU_ITEM, item))
        run.editor.click_on(entry)
    name = next((a for a in driver.find_all(dialog, lambda a: driver.role_of(a) == Atspi.Role.TEXT
                                             and a.get_state_set().contains(Atspi.StateType.EDITABLE)
                                             and a.get_state_set().contains(Atspi.StateType.SHOWING))),
                None)
    check(name is not None, "no file name field in the Save As dialog")
    run.editor.click_on(name)
    run.editor.keys("ctrl+a")
    run.editor.type(target)
    run.editor.keys("Return")
    wait_until("the copy saved", lambda: os.path.exists(target) and os.path.getsize(target) > 0)
    with open(target, "rb") as file:
        saved = file.read()
    expected = "Привет, мир\r\nвторая\r\n".encode("cp1251")
    check(saved == expected, f"the copy holds {saved!r}, not {expected!r}")


@scenario
def koi8_file_shown_with_profiles(run):
    """A KOI8-R file named on the command line shows converted, and the
    program finds its syntax profiles wherever it is installed: no message
    about a missing one at start, and each of them in the options dialog."""
    text = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n" * 4
    path = run.write_file("koi8.txt", text.replace("\n", "\r\n").encode("koi8_r"))
    run.desktop.start()
    run.editor = driver.Editor(run.program, run.desktop, run.folder, [path])
    run.editor.start()
    # A missing profile is reported before the main window shows.
    shown = wait_until("main window or error message", lambda: run.editor.dialog("Ошибка") or (
        (run.editor.title() or "").startswith("Norbix - ") and run.editor.title()))
    if not isinstance(shown, str):
        texts = [driver.name_of(a) for a in driver.find_all(shown, lambda a: True)]
        raise AssertionError(f"an error message instead of the main window: {texts}")
    check(shown == "Norbix - koi8.txt", f"the caption is {shown!r}")
    run.wait_text(text, "after opening the KOI8-R file")
    run.editor.focus()
    run.menu_command("Вид", "Параметры...")
    dialog = run.wait_dialog("Параметры", "after choosing Параметры...")
    boxes = driver.find_all(dialog, lambda a: driver.role_of(a) == Atspi.Role.COMBO_BOX)
    listed = {driver.name_of(item) for box in boxes for item in driver.find_all(
        box, lambda a: driver.role_of(a) == Atspi.Role.LIST_ITEM)}
    profiles = {"Default", "Classic", "Grey"}
    check(profiles <= listed, f"the options dialog lists {sorted(listed)}, not {sorted(profiles)}")


@scenario
def file_named_like_an_option(run):
    """After "--" every argument is the program's: a KOI8-R file with LF
    line ends named like one of the toolkit's options opens, not an empty
    document."""
    text = "Съешь же ещё этих мягких французских булок.\n"
    run.write_file("-reverse", text.encode("koi8_r"))
    title = run.start("--", "-reverse")
    check(title.endswith("-reverse"), f"the title is {title!r}")
    run.wait_text(text, "after opening the file named -reverse")


@scenario
def interrupted_save_named_at_start(run):
    """The copy of an old text that a save cut short left behind is named
    by the next start, with the file it belongs to, and stays."""
    path = run.write_file("note.txt", "Половина нового текста".encode("utf-8"))
    backup = os.path.join(run.folder, "home", "state", "norbix", "backup")
    os.makedirs(backup)
    copy = os.path.join(backup, "0A1B2C3D-note.txt")
    with open(copy, "wb") as file:
        file.write("Прежний текст\n".encode("utf-8"))
    with open(os.path.join(backup, "0A1B2C3D.path"), "w", encoding="utf-8") as file:
        file.write(path + "\n")
    run.start(path)
    dialog = run.wait_dialog("Norbix 4.0", "at the start after the cut save")
    said = " ".join(driver.name_of(label) or "" for label in driver.find_all(
        dialog, lambda accessible: copy in (driver.name_of(accessible) or "")))
    check(copy in said and path in said, f"the message says {said!r}")
    run.press_button(dialog, "OK")
    run.wait_dialogs_closed("after the message")
    check(os.path.exists(copy), "the copy of the old text is gone")


def _save_with_ctrl_s(run, path):
    """Saves with Ctrl+S and gives the bytes that reached the file."""
    before = os.stat(path)
    run.editor.keys("ctrl+s")
    wait_until("the file saved", lambda: _changed(path, before))
    with open(path, "rb") as file:
        return file.read()


def _changed(path, before):
    after = os.stat(path)
    return (after.st_ino, after.st_mtime_ns, after.st_size) != (
        before.st_ino, before.st_mtime_ns, before.st_size)


RECOVERY_CAPTION = "Восстановление"
CHANGED_CAPTION = "Файл изменён"
CODE_PAGE_CAPTION = "Выбор кодировки"
PANGRAM = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n"

# What a first start writes, so that a test can change a value or two without
# the program taking the file for a new one and writing its defaults over it.
_FIRST_SETTINGS = {
    "WheelSpeed": 2, "DrawDosTables": 1, "Cp_numpart": 300, "CP_total": 15000,
    "AutoDetectCP": 1, "ShowCPDlg": 0, "WordWrap": 0, "StatBar": 1, "FormatBar": 1,
    "StdBar": 1, "MenuBar": 1, "EncBar": 1, "FilterIndex": 1, "AutoSyntax": 0,
    "ShowFullPath": 0, "AutoSaveDelay": 0,
}
_FONT = "0a,00,00,00,0b,43,6f,75,72,69,65,72,20,4e,65,77" + ",00" * 36


def write_settings(run, **values):
    """The settings file of a first start in the test's home, `values` put in."""
    numbers = dict(_FIRST_SETTINGS, **values)
    lines = ["REGEDIT4", "", "[HKEY_CURRENT_USER\\Software\\Quorvane\\Norbix]",
             f'"Font"=hex:{_FONT}', '"ins"=""', '"FontExample"="AaBbZz123"',
             '"SyntaxFile"="Default.syn"', '"EditColor"="clWindow"',
             '"SyntaxMask"="pas dfm dpr"']
    lines += [f'"{name}"=dword:{value:08x}' for name, value in numbers.items()]
    folder = os.path.join(run.folder, "home", "config", "Quorvane")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Norbix.reg"), "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")


def _stat(path):
    status = os.stat(path)
    return status.st_ino, status.st_mtime_ns, status.st_size


def _unchanged(path, data, before, when):
    with open(path, "rb") as file:
        now = file.read()
    check(now == data, f"{when} the file holds {len(now)} bytes, not its own {len(data)}")
    check(_stat(path) == before, f"{when} the file was written again")


@scenario
def autosave_spares_a_file_being_opened(run):
    """Autosave every second: a KOI8-R file with LF line ends stays as it is
    while the code-page dialog of its opening is open, and after, untouched."""
    text = PANGRAM * 800
    data = text.encode("koi8_r")
    path = run.write_file("kC.txt", data)
    before = _stat(path)
    write_settings(run, AutoSaveDelay=1000, ShowCPDlg=1)
    run.desktop.start()
    run.editor = driver.Editor(run.program, run.desktop, run.folder, [path])
    run.editor.start()
    dialog = run.wait_dialog(CODE_PAGE_CAPTION, "at start")
    time.sleep(3.5)
    _unchanged(path, data, before, "with the code-page dialog open")
    run.press_button(dialog, "OK")
    wait_until("main window", lambda: run.editor.title() == "Norbix - kC.txt")
    run.wait_text(text, "after OK")
    time.sleep(3.5)
    _unchanged(path, data, before, "opened and untouched")


@scenario
def autosave_spares_an_unchanged_utf8_file(run):
    """Autosave every second does not rewrite a UTF-8 file with LF line ends
    that was only opened, and writes it as UTF-8 with LF once it changed."""
    text = "Первая строка\nвторая строка\n"
    data = text.encode("utf-8")
    path = run.write_file("u.txt", data)
    before = _stat(path)
    write_settings(run, AutoSaveDelay=1000)
    run.start(path)
    run.wait_text(text, "after opening")
    time.sleep(3.5)
    _unchanged(path, data, before, "opened and untouched")
    # Changed, it is written by itself, in its own form.
    run.editor.keys("ctrl+End")
    run.editor.type("ещё")
    expected = (text + "ещё").encode("utf-8")

    def saved():
        with open(path, "rb") as file:
            return file.read() == expected
    wait_until("the edit autosaved", saved)


@scenario
def autosave_untitled_opens_no_dialog(run):
    """Autosave every second on an untitled text opens no Save dialog, the
    typed keys keep reaching the text, and the toolkit's hidden editing keys
    (Ctrl+K, Ctrl+D, Ctrl+U, Ctrl+H) delete nothing."""
    write_settings(run, AutoSaveDelay=1000)
    run.start()
    run.editor.type("Первое")
    run.wait_text("Первое", "after typing")
    time.sleep(3.5)
    check(not run.editor.dialogs(), f"dialogs opened: {run.editor.dialogs()}")
    run.editor.type(" второе")
    run.wait_text("Первое второе", "after typing on")
    run.editor.keys("ctrl+Home", "ctrl+k", "ctrl+d", "ctrl+u", "ctrl+h", "End", "ctrl+h")
    run.stays_alive(0.5, "after Ctrl keys")
    check(run.editor.editor_text() == "Первое второе",
          f"Ctrl keys made the text {run.editor.editor_text()!r}")
    check(not run.editor.dialogs(), f"dialogs opened: {run.editor.dialogs()}")


def _ended_then_restored(run, how):
    """Types into a KOI8-R file, ends the program by `how`, and has the next
    start restore the exact text without touching the file."""
    data = (PANGRAM * 2).encode("koi8_r")
    path = run.write_file("note.txt", data)
    run.start(path)
    run.wait_text(PANGRAM * 2, "after opening")
    run.editor.keys("ctrl+End")
    run.editor.type("Ещё строка")
    expected = PANGRAM * 2 + "Ещё строка"
    run.wait_text(expected, "after typing")
    store = os.path.join(run.folder, "home", "state", "norbix")

    def records():
        return [name for name in os.listdir(store) if name.endswith(".recovery")] \
            if os.path.isdir(store) else []
    if how == signal.SIGKILL:
        # Nothing runs at a kill: the whole text must be out already, not a
        # record written while the keys were still coming.
        wait_until("the unsaved text kept",
                   lambda: expected.encode("koi8_r") in _record_texts(store))
    os.kill(run.editor.process.pid, how)
    wait_until("the editor ended", lambda: not run.editor.alive())
    check(records(), f"nothing kept after {signal.Signals(how).name}")
    with open(path, "rb") as file:
        check(file.read() == data, "the file changed without being saved")

    run.editor = driver.Editor(run.program, run.desktop, run.folder, [])
    run.editor.start()
    dialog = run.wait_dialog(RECOVERY_CAPTION, "at the next start")
    run.press_button(dialog, "Да")
    wait_until("the restored document's title",
               lambda: run.editor.title() == "Norbix - note.txt")
    run.wait_text(expected, "after restoring")
    with open(path, "rb") as file:
        check(file.read() == data, "restoring wrote the file")
    # Saved now, the text reaches its file in the file's own form.
    run.editor.focus()
    saved = _save_with_ctrl_s(run, path)
    check(saved == expected.encode("koi8_r"), f"the restored text was saved as {saved!r}")
    # The record goes once the file is written, an instant after the bytes
    # can be seen.
    wait_until("removal of the record after saving", lambda: not records(), timeout=5.0)


@scenario
def sigterm_then_restored(run):
    """SIGTERM (the session's end) keeps the unsaved text for the next start."""
    _ended_then_restored(run, signal.SIGTERM)


@scenario
def sighup_then_restored(run):
    """SIGHUP (a closed terminal) keeps the unsaved text for the next start."""
    _ended_then_restored(run, signal.SIGHUP)


@scenario
def kill_then_restored(run):
    """kill -9 leaves the text written a few seconds after the last change."""
    _ended_then_restored(run, signal.SIGKILL)


def _record_texts(store):
    """The texts that the records in the recovery store `store` hold."""
    texts = []
    for name in os.listdir(store) if os.path.isdir(store) else []:
        if name.endswith(".recovery"):
            with open(os.path.join(store, name), "rb") as file:
                data = file.read()
            texts.append(data[data.index(b"\n", data.index(b"\nchecksum ") + 1) + 1:])
    return texts


@scenario
def kill_while_a_large_text_is_kept_then_restored(run):
    """kill -9 when the unsaved text of a UTF-8 LF file of megabytes is being
    written again, two seconds after the last key: the record in place is
    the one before or the new one, whole, and the next start restores it and
    saves it in UTF-8 LF."""
    body = PANGRAM * 40000
    path = run.write_file("large.txt", body.encode("utf-8"))
    run.start(path)
    wait_until("the text shown",
               lambda: (run.editor.editor_text() or "").endswith(PANGRAM), timeout=30)
    store = os.path.join(run.folder, "home", "state", "norbix")
    first, second = "Один " + body, "Один два " + body
    run.editor.keys("ctrl+Home")
    run.editor.type("Один ")
    wait_until("the first record", lambda: _record_texts(store) == [first.encode("utf-8")],
               timeout=30)
    run.editor.type("два ")
    wait_until("the second word shown",
               lambda: (run.editor.editor_text() or "").startswith("Один два "), timeout=30)
    time.sleep(2.05)
    os.kill(run.editor.process.pid, signal.SIGKILL)
    wait_until("the editor ended", lambda: not run.editor.alive())
    kept = _record_texts(store)
    check(kept in ([first.encode("utf-8")], [second.encode("utf-8")]),
          f"after the kill the store holds records of {[len(text) for text in kept]} bytes")
    with open(path, "rb") as file:
        check(file.read() == body.encode("utf-8"), "the file changed without being saved")

    run.editor = driver.Editor(run.program, run.desktop, run.folder, [])
    run.editor.start()
    dialog = run.wait_dialog(RECOVERY_CAPTION, "at the next start")
    run.press_button(dialog, "Да")
    restored = kept[0].decode("utf-8")
    wait_until("the whole text restored", lambda: run.editor.editor_text() == restored,
               timeout=30)
    run.editor.focus()
    saved = _save_with_ctrl_s(run, path)
    check(saved == kept[0], "the restored text was not saved as UTF-8 with LF")


@scenario
def sigterm_in_a_dialog_then_restored(run):
    """SIGTERM while the Save As dialog of an untitled text is open: the
    program ends, and the next start restores the text, still untitled."""
    run.start()
    text = "Несохранённый черновик"
    run.editor.type(text)
    run.wait_text(text, "after typing")
    run.editor.keys("ctrl+s")
    run.wait_dialog(SAVE_AS_CAPTION, "after Ctrl+S")
    os.kill(run.editor.process.pid, signal.SIGTERM)
    wait_until("the editor ended", lambda: not run.editor.alive())
    run.editor = driver.Editor(run.program, run.desktop, run.folder, [])
    run.editor.start()
    dialog = run.wait_dialog(RECOVERY_CAPTION, "at the next start")
    run.press_button(dialog, "Да")
    run.wait_text(text, "after restoring")
    check(run.editor.title() == "Norbix - noname", f"the title is {run.editor.title()!r}")


@scenario
def two_programs_on_one_file(run):
    """A and B open one UTF-8 file; A saves an edit; B, brought to the front,
    says the file changed, and B's save asks before it would overwrite A's."""
    original = "общий текст\n"
    path = run.write_file("shared.txt", original.encode("utf-8"))
    run.start(path)
    first = run.editor
    other = driver.Editor(run.program, run.desktop, run.folder, [path]).start()
    try:
        wait_until("the second window", lambda: other.title() == "Norbix - shared.txt")
        # Side by side, so that a click can bring either to the front: without
        # a window manager only a click makes a window the active one.
        driver.run(["xdotool", "windowmove", other.focus(), "450", "600"])
        x, y, width, height = run.editor.extents(run.editor.main_window())
        run.editor.click(x + 20, y + 120)
        run.editor.focus()
        run.editor.keys("ctrl+End")
        run.editor.type("от А")
        saved = _save_with_ctrl_s(run, path)
        check(saved.decode("utf-8").endswith("от А"), f"A saved {saved!r}")

        run.editor = other  # the dialogs and keys of B from here on
        x, y, width, height = other.extents(other.main_window())
        other.click(x + width - 100, y + 200)
        question = run.wait_dialog(CHANGED_CAPTION, "when B came to the front")
        run.press_button(question, "Нет")
        run.wait_dialogs_closed("after Нет")
        other.focus()
        other.keys("ctrl+End")
        other.type("от Б")
        run.wait_text(original + "от Б", "after typing in B")
        other.keys("ctrl+s")
        question = run.wait_dialog(CHANGED_CAPTION, "after Ctrl+S in B")
        labels = [driver.name_of(a) for a in driver.find_all(
            question, lambda a: driver.role_of(a) == Atspi.Role.LABEL)]
        check(any((name or "").startswith("Файл изменён другой программой") for name in labels),
              f"the question reads {labels}")
        with open(path, "rb") as file:
            check(file.read() == saved, "B wrote over A's save before asking")
        run.press_button(question, "Отмена")
        run.wait_dialogs_closed("after Отмена")
        run.stays_alive(1, "after Отмена")
        with open(path, "rb") as file:
            check(file.read() == saved, "B wrote over A's save after Отмена")
    finally:
        other.stop()
        run.editor = first




def _stop_on(signum, frame):
    # Raised where the scenario stands, so its processes still get ended.
    if signum == signal.SIGALRM:
        raise Deadline(f"the scenario took over {BUDGET_SECONDS} s")
    raise AssertionError(f"stopped by {signal.Signals(signum).name}")


def main(argv):
    if len(argv) != 3 or argv[2] not in SCENARIOS:
        print(f"usage: {argv[0]} PROGRAM {{{','.join(SCENARIOS)}}}", file=sys.stderr)
        return 2
    program, name = argv[1], argv[2]
    signal.signal(signal.SIGALRM, _stop_on)
    signal.signal(signal.SIGTERM, _stop_on)
    signal.alarm(BUDGET_SECONDS)
    started = time.monotonic()
    # A screenshot left by an earlier failure would mislead.
    with contextlib.suppress(FileNotFoundError):
        os.remove(f"{name}.png")
    with tempfile.TemporaryDirectory(prefix=f"norbix-{name}-") as folder:
        run = Run(program, folder)
        try:
            SCENARIOS[name](run)
            print(f"{name}: passed in {time.monotonic() - started:.1f} s")
            return 0
        except Exception:
            signal.alarm(0)
            traceback.print_exc()
            run.keep_evidence(name)
            return 1
        finally:
            signal.alarm(0)
            run.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
