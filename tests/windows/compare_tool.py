"""norbix-tool.exe under Wine writes byte for byte what the Linux build writes,
with the same exit status, for every command on the detection corpus, the
highlighter's golden sources and a few made inputs, all under Russian file
names, from a file and from standard input.

    compare_tool.py WINE WINDOWS_TOOL LINUX_TOOL SOURCE_FOLDER
"""
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

COMMANDS = [
    ["detect"],
    ["detect", "--thorough"],
    ["detect", "--total", "3000", "--parts", "100"],
    ["convert", "--from", "win", "--to", "dos"],
    ["convert", "--from", "dos", "--to", "win"],
    ["convert", "--from", "dos", "--to", "win", "--draw-tables"],
    ["convert", "--from", "koi", "--to", "win"],
    ["convert", "--from", "win", "--to", "koi"],
    ["convert", "--from", "win", "--to", "utf8"],
    ["convert", "--from", "koi", "--to", "utf8"],
    ["convert", "--from", "utf8", "--to", "win"],
    ["convert", "--from", "utf8", "--to", "dos", "--replace"],
    ["translit", "lat"],
    ["translit", "rus"],
    ["highlight", "--font", "Courier New", "--profile", "Профиль цветов.syn"],
    ["unwrap"],
    ["stats"],
]
ARCHIVE_ROW = "Атрибуты\tАрхивный\n".encode("utf-8")
# Whole command lines: the help texts, wrong usage, a file that is not there.
COMMAND_LINES = [
    ["--version"], ["--help"], ["convert", "--help"], ["stats", "--help"], [],
    ["convert", "--from", "win", "Файл №0 .gitattributes"], ["frobnicate", "x"],
    ["detect", "Нет такого файла.txt"], ["convert", "--from", "koi", "--to", "win", "нет"],
    ["detect", "Папка"],
]
# Read from standard input as well as from the named file.
PIPED = {"detect", "convert", "unwrap"}


def made_inputs():
    """Inputs that the fixtures lack: the empty text, every byte, lone line
    breaks, texts that cross many blocks, UTF-8 beyond Windows-1251."""
    every_byte = bytes(range(256))
    long_text = ("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"
                 "Второй абзац\rс одиночным CR\nи LF.\r\n\r\n").encode("cp1251") * 20000
    return {
        "пустой.txt": b"",
        "все байты.bin": every_byte * 4,
        "переводы строк.txt": b"\r\r\n\n\r\n\n\r",
        "длинный текст.txt": long_text,
        "юникод.txt": "Ελληνικά и русский — €\n".encode("utf-8") * 50,
        # Past what convert from UTF-8 holds in memory: the rest waits in a
        # temporary file.
        "длинный юникод.txt": "Съешь же ещё этих мягких булок.\n".encode("utf-8") * 80000,
    }


def run(command, cwd, stdin_path=None):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        done = subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True, timeout=120)
    finally:
        if stdin_path:
            stdin.close()
    return done.returncode, done.stdout, done.stderr


def main():
    wine, windows_tool, linux_tool, source = sys.argv[1:5]
    source = pathlib.Path(source)
    work = pathlib.Path(tempfile.mkdtemp(prefix="norbix-compare-"))
    try:
        shutil.copy(source / "syntax" / "Default.syn", work / "Профиль цветов.syn")
        names = []
        fixtures = sorted((source / "tests" / "codepage" / "corpus").iterdir())
        fixtures += sorted((source / "tests" / "syntax" / "golden").glob("*.pas"))
        for number, fixture in enumerate(fixtures):
            name = f"Файл №{number} {fixture.name}"
            shutil.copy(fixture, work / name)
            names.append(name)
        for name, data in made_inputs().items():
            (work / name).write_bytes(data)
            names.append(name)

        (work / "Папка").mkdir()
        cases = [(line, None) for line in COMMAND_LINES]
        for name in names:
            for command in COMMANDS:
                cases.append((command + [name], None))
                if command[0] in PIPED:
                    cases.append((command + ["-"], name))

        def run_windows(args, stdin):
            status, out, err = run([wine, windows_tool] + args, work, stdin)
            # A file on Windows carries the mark for archiving, which Linux
            # has not: the attributes row is the one that may differ.
            if args[:1] == ["stats"] and stdin is None:
                out = out.replace(ARCHIVE_ROW, b"")
            return status, out, err

        retried = []

        def compare(case):
            args, piped = case
            stdin = work / piped if piped else None
            linux = run([linux_tool] + args, work, stdin)
            windows = run_windows(args, stdin)
            shown = " ".join(args or ["(no arguments)"]) + (f" < {piped}" if piped else "")
            # Wine, busy starting many programs at once, now and then ends
            # one before it ran, silently: such a case runs once more.
            if windows != linux and windows[0] != 0 and not windows[1] and not windows[2]:
                retried.append(shown)
                windows = run_windows(args, stdin)
            if linux[0] != windows[0]:
                return f"{shown}: exit status {windows[0]}, Linux {linux[0]}: {windows[2]!r}"
            if linux[1] != windows[1]:
                return (f"{shown}: output differs ({len(windows[1])} bytes, Linux "
                        f"{len(linux[1])}): {windows[1][:200]!r} / {linux[1][:200]!r}")
            if bool(linux[2]) != bool(windows[2]):
                return f"{shown}: messages {windows[2]!r}, Linux {linux[2]!r}"
            return None

        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            failures = [f for f in pool.map(compare, cases) if f]
        for failure in failures:
            print(failure)
        for case in retried:
            print(f"ran again after Wine ended it silently: {case}")
        print(f"{len(cases) - len(failures)} passed, {len(failures)} failed "
              f"(norbix-tool.exe against the Linux build, {len(names)} files)")
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
