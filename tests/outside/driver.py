"""Drives the built editor as a user does: a private X server, session bus and
accessibility bus per test, real X input through xdotool, and the windows read
back through AT-SPI.

Every wait has a deadline and every process started here is ended when the
test ends, however it ends, so a fault fails the test instead of hanging it.
"""

import ctypes
import os
import select
import signal
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
gi.require_version("Gio", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

# xdotool and the bus calls answer in well under a second; this only stops a
# stuck helper from eating the scenario's whole budget.
COMMAND_TIMEOUT = 10


class Deadline(AssertionError):
    """A wait ran out of time."""


def wait_until(what, check, timeout=10.0, interval=0.1):
    """Polls `check` until it returns something true and returns that."""
    end = time.monotonic() + timeout
    while True:
        pump_events()
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Deadline(f"no {what} after {timeout:g} s")
        time.sleep(interval)


def pump_events():
    """Lets the AT-SPI client take in the events queued for it, so the names
    and states it caches are current."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_driver():
    # Runs in the child: even a driver killed outright takes its X server and
    # buses along instead of leaving them to the next test run.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def start_process(argv, log_path, env=None, **options):
    """Starts `argv` in a process group of its own, its output in `log_path`."""
    with open(log_path, "ab") as log:
        return subprocess.Popen(
            argv,
            stdin=subprocess.DEVNULL,
            stdout=options.pop("stdout", log),
            stderr=log,
            env=env,
            start_new_session=True,
            preexec_fn=_die_with_driver,
            **options,
        )


def end_process(process, grace=3.0):
    """Ends the process and what else runs in its group: politely, then not."""
    if process is None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        # The second round also takes the helpers in the group (the browser
        # engine's, the bus's) that outlive their leader.
        _signal_group(process, sig)
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass


def _signal_group(process, sig):
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass


def read_line(stream, timeout, what):
    """One line from a child's pipe, within `timeout` seconds."""
    end = time.monotonic() + timeout
    line = b""
    while not line.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise Deadline(f"no {what} after {timeout:g} s")
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            raise AssertionError(f"no {what}: the process closed its output")
        line += chunk
    return line.decode().strip()


def run(argv, timeout=COMMAND_TIMEOUT):
    """Runs a short helper command and returns its output."""
    return subprocess.run(
        argv, check=True, capture_output=True, text=True, timeout=timeout
    ).stdout


class Desktop:
    """A private X server with a session bus and an accessibility bus on it.

    The editor's toolkit turns its accessibility bridge on only when it finds
    the accessibility bus through the session bus (not through
    AT_SPI_BUS_ADDRESS) and the bus says a reader is there.
    """

    def __init__(self, folder):
        self.folder = folder
        self.processes = []
        self.display = None
        self.bus_address = None
        self.runtime_dir = os.path.join(folder, "runtime")
        os.mkdir(self.runtime_dir, 0o700)

    def log(self, name):
        return os.path.join(self.folder, name + ".log")

    def start(self):
        self._start_x_server()
        self._start_session_bus()
        self._start_accessibility_bus()
        # This process is the reader: its AT-SPI client, which connects on
        # its first call, finds the same buses.
        os.environ.update(self.environment())
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    def stop(self):
        for process in reversed(self.processes):
            end_process(process)
        self.processes.clear()

    def environment(self):
        return {
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "XDG_RUNTIME_DIR": self.runtime_dir,
        }

    def _start_x_server(self):
        # -displayfd: the server picks a free display and writes its number.
        read_end, write_end = os.pipe()
        try:
            self.processes.append(
                start_process(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                    self.log("xvfb"),
                    pass_fds=[write_end],
                )
            )
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end, "rb", buffering=0) as numbers:
                read_end = None
                self.display = ":" + read_line(numbers, 20, "X display number")
            # A second layout holds the Cyrillic letters, so xdotool types
            # them by switching the group instead of rebinding a key for
            # each, which the toolkit sometimes reads before the binding.
            run(["setxkbmap", "-display", self.display, "-layout", "us,ru"])
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)

    def _start_session_bus(self):
        bus = start_process(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--print-address=1"],
            self.log("session-bus"),
            stdout=subprocess.PIPE,
        )
        self.processes.append(bus)
        self.bus_address = read_line(bus.stdout, 10, "session bus address")

    def _start_accessibility_bus(self):
        env = dict(os.environ, **self.environment())
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.processes.append(
            start_process(["/usr/libexec/at-spi-bus-launcher"],
                          self.log("at-spi-bus-launcher"), env=env)
        )
        bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None,
            None,
        )
        try:
            wait_until(
                "accessibility bus launcher on the session bus",
                lambda: bus.call_sync(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus",
                    "org.freedesktop.DBus", "NameHasOwner",
                    GLib.Variant("(s)", ("org.a11y.Bus",)),
                    None, Gio.DBusCallFlags.NONE, COMMAND_TIMEOUT * 1000, None,
                ).unpack()[0],
            )
            # What a screen reader does on start: applications that ask
            # whether anyone reads them are told yes.
            bus.call_sync(
                "org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties", "Set",
                GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                       GLib.Variant("b", True))),
                None, Gio.DBusCallFlags.NONE, COMMAND_TIMEOUT * 1000, None,
            )
        finally:
            bus.close_sync(None)


def children(accessible):
    try:
        count = accessible.get_child_count()
    except GLib.Error:
        return []
    found = []
    for index in range(count):
        try:
            child = accessible.get_child_at_index(index)
        except GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def role_of(accessible):
    """The accessible's role, or None when it is gone."""
    try:
        return accessible.get_role()
    except GLib.Error:
        return None


def name_of(accessible):
    """The accessible's name, or None when it is gone."""
    try:
        return accessible.get_name()
    except GLib.Error:
        return None


def _showing(accessible):
    try:
        return accessible.get_state_set().contains(Atspi.StateType.SHOWING)
    except GLib.Error:
        return False


def _showing_now(accessible):
    # Not every hiding sends an event: the state is asked afresh.
    try:
        accessible.clear_cache()
    except GLib.Error:
        return False
    return _showing(accessible)


def find_all(root, match, depth=12):
    """The accessibles under `root` (itself included) for which `match` holds."""
    found = []
    if match(root):
        found.append(root)
    if depth > 0:
        for child in children(root):
            found.extend(find_all(child, match, depth - 1))
    return found


_WINDOW_ROLES = {Atspi.Role.FRAME, Atspi.Role.DIALOG, Atspi.Role.ALERT,
                 Atspi.Role.FILE_CHOOSER, Atspi.Role.WINDOW}


class Editor:
    """The editor started as a process of its own on the desktop."""

    def __init__(self, program, desktop, folder, arguments=()):
        self.program = program
        self.desktop = desktop
        self.folder = folder
        self.arguments = list(arguments)
        self.process = None
        self.application = None
        self.log_path = os.path.join(folder, "norbix.log")

    def start(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "XDG_", "LC_", "AT_SPI"))}
        home = os.path.join(self.folder, "home")
        env.update(self.desktop.environment())
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
            "TMPDIR": os.path.join(home, "tmp"),
            # xdotool types Cyrillic only into a UTF-8 locale.
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "QT_ACCESSIBILITY": "1",
            # The suite runs offscreen; this program needs the X server.
            "QT_QPA_PLATFORM": "xcb",
            # Xvfb has no GPU for the browser engine of the HTML view.
            "QTWEBENGINE_CHROMIUM_FLAGS": "--disable-gpu",
        })
        # A second editor, or the next start, finds the first one's folders.
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TMPDIR"):
            os.makedirs(env[key], exist_ok=True)
        self._watch_menus()
        # The file dialogs open on the working folder: the test's own.
        self.process = start_process([self.program, *self.arguments],
                                     self.log_path, env=env, cwd=self.folder)
        self.application = wait_until("editor on the accessibility bus",
                                      self._find_application, timeout=30)
        return self

    def stop(self):
        end_process(self.process)

    # The process.

    def alive(self):
        return self.process.poll() is None

    def exit_description(self):
        code = self.process.poll()
        if code is None:
            return "running"
        if code < 0:
            return f"killed by {signal.Signals(-code).name}"
        return f"exited with status {code}"

    def log_text(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                return log.read()
        except OSError:
            return ""

    def assert_alive(self, when):
        if not self.alive():
            raise AssertionError(f"the editor is gone {when}: {self.exit_description()}")

    # The windows, through AT-SPI.

    def _find_application(self):
        self.assert_alive("while starting")
        desktop = Atspi.get_desktop(0)
        for application in children(desktop):
            try:
                if application.get_process_id() == self.process.pid:
                    return application
            except GLib.Error:
                continue
        return None

    def windows(self):
        """The editor's top-level windows that show, fresh from the program."""
        self.application.clear_cache()
        return [window for window in children(self.application)
                if role_of(window) in _WINDOW_ROLES and _showing(window)]

    def main_window(self):
        for window in self.windows():
            if role_of(window) == Atspi.Role.FRAME and (
                    name_of(window) or "").startswith("Norbix"):
                return window
        return None

    def title(self):
        window = self.main_window()
        return name_of(window) if window else None

    def dialog(self, caption):
        """The showing dialog captioned `caption`, or None."""
        for window in self.windows():
            if role_of(window) != Atspi.Role.FRAME and name_of(window) == caption:
                return window
        return None

    def dialogs(self):
        return [window for window in self.windows()
                if role_of(window) != Atspi.Role.FRAME]

    def editor_text(self):
        """The text of the editor control, as the program shows it."""
        window = self.main_window()
        if window is None:
            return None
        boxes = [box for box in find_all(
                    window, lambda a: role_of(a) == Atspi.Role.TEXT
                    and _showing(a) and _has_text(a)) if _is_editor(box)]
        if not boxes:
            return None
        text = boxes[0].get_text_iface()
        shown = text.get_text(0, text.get_character_count())
        # The editor ends its lines with line separators.
        return shown.replace("\u2028", "\n").replace("\u2029", "\n")

    def page_showing(self):
        """Whether the main window shows a web page."""
        window = self.main_window()
        return window is not None and bool(find_all(
            window, lambda a: role_of(a) == Atspi.Role.DOCUMENT_WEB and _showing(a)))

    def _watch_menus(self):
        # The toolkit leaves pop-up menus out of the application's windows;
        # they are seen through the events of their showing and hiding.
        self._menus = {}

        def showing_changed(event):
            if role_of(event.source) in (Atspi.Role.POPUP_MENU, Atspi.Role.MENU):
                self._menus[event.source] = bool(event.detail1)

        self._menu_listener = Atspi.EventListener.new(showing_changed)
        self._menu_listener.register("object:state-changed:showing")

    def menus(self):
        """The pop-up menus that show now."""
        pump_events()
        return [menu for menu, showing in self._menus.items()
                if showing and _showing_now(menu)]

    def item_names(self, menu):
        return [name_of(item) for item in children(menu)
                if role_of(item) == Atspi.Role.MENU_ITEM]

    def extents(self, accessible):
        """(x, y, width, height) of `accessible` on the screen."""
        box = accessible.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        return box.x, box.y, box.width, box.height

    def find(self, root, role, name):
        found = find_all(root, lambda a: role_of(a) == role and name_of(a) == name
                         and _showing(a))
        return found[0] if found else None

    # X input. Without a window manager the focus is given by hand, and the
    # keys go to the focused window: Qt ignores events sent to a window.

    def x_windows(self):
        """(id, title) of each mapped X window of the editor's, pop-ups left out."""
        ids = subprocess.run(
            # --all: both conditions, or a second editor's windows would be
            # taken for this one's.
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
             "--name", ""],
            capture_output=True, text=True, timeout=COMMAND_TIMEOUT).stdout.split()
        windows = []
        for window in ids:
            try:
                info = run(["xwininfo", "-id", window])
            except subprocess.CalledProcessError:
                continue  # gone since the search
            if "Override Redirect State: yes" in info:
                continue  # a menu or a tool tip
            title = info.split('"')[1] if info.count('"') >= 2 else ""
            windows.append((window, title))
        return windows

    def focus(self, title="Norbix - "):
        """Gives the focus to the window whose title starts with `title`."""
        window = wait_until(f"X window titled {title!r}", lambda: next(
            (window for window, name in self.x_windows() if name.startswith(title)), None))
        run(["xdotool", "windowfocus", "--sync", window])
        return window

    def keys(self, *keys):
        run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        # Cyrillic letters come from the second layout (see Desktop).
        run(["xdotool", "type", "--delay", "80", text], timeout=COMMAND_TIMEOUT + len(text))

    def click_on(self, accessible, button=1):
        x, y, width, height = self.extents(accessible)
        self.click(x + width // 2, y + height // 2, button)

    def click(self, x, y, button=1):
        # The pointer comes from beside the spot, so the window sees it arrive
        # even when it was there already, and rests a moment before the
        # click. (No --sync: xdotool then waits forever for a pointer that
        # does not move.)
        run(["xdotool", "mousemove", str(x + 8), str(y + 8), "sleep", "0.1",
             "mousemove", str(x), str(y), "sleep", "0.2", "click", str(button)])


def _has_text(accessible):
    try:
        return accessible.get_text_iface() is not None
    except GLib.Error:
        return False


def _is_editor(accessible):
    # The font boxes of the tool bars are text too; the editor is the one
    # outside any tool bar.
    parent = accessible
    while parent is not None:
        if role_of(parent) in (Atspi.Role.TOOL_BAR, Atspi.Role.COMBO_BOX):
            return False
        try:
            parent = parent.get_parent()
        except GLib.Error:
            return False
    return True
