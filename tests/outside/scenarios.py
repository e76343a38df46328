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
             "Печать...\tCtrl+P", "Выход"],
    "Правка": ["Отменить", "Повторить", "Вырезать", "Копировать", "Вставить",
               "Копировать\tCtrl+C", "Выделить все", "Удалить", "Найти...", "Заменить...",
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


def main_menu_and_status_line_read(run):
    """A screen reader reads every menu item and the status line; F10 opens
    "Файл", whose "Открыть" opens a KOI8-R file that the status line names."""
    path = run.write_file("koi.txt", "Привет\r\n".encode("koi8-r"))
    run.start()
    window = run.editor.main_window()
    bars = driver.find_all(window, lambda a: driver._role(a) == Atspi.Role.MENU_BAR)
    check(len(bars) == 1, f"{len(bars)} menu bars")
    read = {}
    for top in driver.children(bars[0]):
        menus = driver.children(top)
        check(len(menus) == 1, f"the menu {driver._name(top)!r} has no items")
        read[driver._name(top)] = run.editor.item_names(menus[0])
    check(read == MAIN_MENU, f"the menus read {read}")

    status = run.editor.find(window, Atspi.Role.STATUS_BAR, "Строка состояния")
    check(status is not None, "no status line")

    def panels():
        return [driver._name(panel) for panel in driver.children(status)
                if driver._role(panel) == Atspi.Role.LABEL]
    shown = wait_until("status line texts", lambda: len(panels()) == 9 and panels())
    check(shown[1].startswith("1: 1 "), f"the position panel reads {shown[1]!r}")
    check([name.split()[0] for name in shown[4:7]] == ["NUM", "CAPS", "SCROLL"],
          f"the lock panels read {shown[4:7]}")
    # A new document is UTF-8 with LF ends.
    check(shown[7:9] == ["UTF-8", "LF"], f"the code-page panels read {shown[7:9]!r}")

    run.editor.keys("F10")
    menus = wait_until("a menu after F10", run.editor.menus)
    check(run.editor.item_names(menus[0]) == MAIN_MENU["Файл"],
          f"F10 opened {run.editor.item_names(menus[0])}")
    run.editor.keys("Escape")
    wait_until("the menu closed by Esc", lambda: not run.editor.menus())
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
        lambda event: renamed.append(driver._name(event.source))
        if driver._role(event.source) == Atspi.Role.LABEL else None)
    listener.register("object:property-change:accessible-name")
    run.editor.keys("F10", "Down", "Return")
    dialog = wait_until("the open dialog", lambda: run.editor.dialogs()
                        and run.editor.dialogs()[0])
    run.editor.focus(driver._name(dialog))
    run.editor.type(path)
    run.editor.keys("Return")
    run.wait_text("Привет\n", "after opening the KOI8-R file")
    wait_until("KOI on the status line", lambda: panels()[7:8] == ["KOI"])
    # The changes were announced, not only shown.
    wait_until("the new position announced", lambda: driver.pump_events() or any(
        name.startswith("1: 1 ") and name.endswith("$CF") for name in renamed))
    wait_until("KOI announced", lambda: driver.pump_events() or "KOI" in renamed)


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


def utf8_lf_file_keeps_every_character(run):
    """A UTF-8 file with LF ends and characters Windows-1251 lacks shows them
    all; typed Russian and a check mark are saved as UTF-8 with LF ends."""
    path = run.write_file("note.txt", "Галочка ✓ и 中\nвторая строка\n".encode("utf-8"))
    run.start(path)
    run.wait_text("Галочка ✓ и 中\nвторая строка\n", "after opening the UTF-8 file")
    run.editor.keys("ctrl+End")
    run.editor.type("Привет ✓")
    run.wait_text("Галочка ✓ и 中\nвторая строка\nПривет ✓", "after typing")
    saved = _save_with_ctrl_s(run, path)
    expected = "Галочка ✓ и 中\nвторая строка\nПривет ✓".encode("utf-8")
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


def koi8_crlf_file_saved_as_koi8(run):
    """A KOI8-R file with CR LF ends, edited, is saved as KOI8-R with CR LF."""
    text = "Съешь же ещё этих мягких французских булок, да выпей чаю.\n" * 4
    path = run.write_file("koi8.txt", text.replace("\n", "\r\n").encode("koi8_r"))
    run.start(path)
    run.wait_text(text, "after opening the KOI8-R file")
    run.editor.keys("ctrl+End")
    run.editor.type("Ёлка")
    run.wait_text(text + "Ёлка", "after typing")
    saved = _save_with_ctrl_s(run, path)
    expected = (text + "Ёлка").replace("\n", "\r\n").encode("koi8_r")
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


def utf16_file_saved_as_utf16(run):
    """A UTF-16LE file with its mark shows decoded and is saved as UTF-16LE
    with the mark, its CR LF ends kept."""
    path = run.write_file("u16.txt", "\ufeffСтрока в UTF-16\r\n".encode("utf-16-le"))
    run.start(path)
    run.wait_text("Строка в UTF-16\n", "after opening the UTF-16 file")
    run.editor.keys("ctrl+End")
    run.editor.type("ещё")
    run.wait_text("Строка в UTF-16\nещё", "after typing")
    saved = _save_with_ctrl_s(run, path)
    expected = "\ufeffСтрока в UTF-16\r\nещё".encode("utf-16-le")
    check(saved == expected, f"the saved file holds {saved!r}, not {expected!r}")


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
    name = next((a for a in driver.find_all(dialog, lambda a: driver._role(a) == Atspi.Role.TEXT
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
        texts = [driver._name(a) for a in driver.find_all(shown, lambda a: True)]
        raise AssertionError(f"an error message instead of the main window: {texts}")
    check(shown == "Norbix - koi8.txt", f"the caption is {shown!r}")
    run.wait_text(text, "after opening the KOI8-R file")
    run.editor.focus()
    run.menu_command("Вид", "Параметры...")
    dialog = run.wait_dialog("Параметры", "after choosing Параметры...")
    boxes = driver.find_all(dialog, lambda a: driver._role(a) == Atspi.Role.COMBO_BOX)
    listed = {driver._name(item) for box in boxes for item in driver.find_all(
        box, lambda a: driver._role(a) == Atspi.Role.LIST_ITEM)}
    profiles = {"Default", "Classic", "Grey"}
    check(profiles <= listed, f"the options dialog lists {sorted(listed)}, not {sorted(profiles)}")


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


SCENARIOS = {
    "bars_menu_twice": bars_menu_twice,
    "main_menu_and_status_line_read": main_menu_and_status_line_read,
    "cancelled_save_keeps_text": cancelled_save_keeps_text,
    "upper_case_then_exit_asks": upper_case_then_exit_asks,
    "html_view_cut_keeps_text": html_view_cut_keeps_text,
    "typed_russian_saved_cp1251": typed_russian_saved_cp1251,
    "utf8_file_saved_as_utf8": utf8_file_saved_as_utf8,
    "koi8_file_shown_with_profiles": koi8_file_shown_with_profiles,
    "utf8_lf_file_keeps_every_character": utf8_lf_file_keeps_every_character,
    "koi8_crlf_file_saved_as_koi8": koi8_crlf_file_saved_as_koi8,
    "utf16_file_saved_as_utf16": utf16_file_saved_as_utf16,
    "save_as_other_encoding": save_as_other_encoding,
}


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
