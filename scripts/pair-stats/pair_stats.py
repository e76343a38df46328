"""What the generator and the evaluation of the thorough code-page detector share:
the Russian alphabet as the detector folds it, the byte classes of the three 8-bit
code pages, and the Russian text taken from Debian packages."""

import gzip
import os
import re
import subprocess
import sys
import unicodedata
from pathlib import Path

# Letter classes: 0 is a word boundary (anything that is no Russian letter), then the
# 33 letters folded to lower case.
ALPHABET = "абвгдежзийклмнопрстуфхцчшщъыьэюяё"
BOUNDARY = 0
LETTERS = len(ALPHABET) + 1  # with the boundary

# Classes of the bytes that are no Russian letter in a code page, as the detector
# scores them (the numbers are shared with codepage/thorough_detector.cpp).
SIGN = 34  # punctuation a Russian text uses: « » — … № and the like
RARE_SIGN = 35  # any other sign: ¤ ¦ ¬ ‰ ≈ ⌠ …
BOX = 36  # box drawing, blocks and geometric shapes
ODD = 37  # a control, an unassigned byte, a letter of another alphabet
UPPER = 0x40  # added to a letter class for a capital

CODE_PAGES = {"Windows-1251": "cp1251", "CP866": "cp866", "KOI8-R": "koi8_r"}

COMMON_SIGNS = set("«»—–…“”„‘’‚№°·•\u00a0")

TRAINING_PACKAGES = ["debian-faq-ru", "maint-guide-ru", "developers-reference-ru"]
TRAINING_FILES = [
    "/usr/share/doc/debian/FAQ/debian-faq.ru.txt.gz",
    "/usr/share/doc/maint-guide-ru/maint-guide.ru.txt.gz",
    "/usr/share/developers-reference/ru/developers-reference.txt.gz",
]
HELDOUT_PACKAGES = ["fortunes-ru", "manpages-ru"]
FORTUNE_FOLDER = "/usr/share/games/fortunes/ru"
MANUAL_FOLDER = "/usr/share/man/ru"


def ensure_packages(packages):
    """Installs the Debian packages that are missing (as root, or through sudo)."""
    missing = []
    for package in packages:
        status = subprocess.run(
            ["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True
        )
        if "install ok installed" not in status.stdout:
            missing.append(package)
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    print("installing " + " ".join(missing), file=sys.stderr)
    subprocess.run(sudo + ["apt-get", "update"], check=True, env=env)
    subprocess.run(
        sudo + ["apt-get", "install", "-y", "--no-install-recommends"] + missing,
        check=True,
        env=env,
    )


def letter_class(char):
    """The class of one character: 1..33 for a Russian letter (UPPER added for a
    capital), else BOUNDARY."""
    lower = char.lower()
    index = ALPHABET.find(lower) if len(lower) == 1 else -1
    if index < 0:
        return BOUNDARY
    return index + 1 + (UPPER if char != lower else 0)


def byte_class(code_page, byte):
    """The class of one byte in one code page, from its Unicode character."""
    if byte < 0x80:
        return BOUNDARY
    try:
        char = bytes([byte]).decode(code_page)
    except UnicodeDecodeError:
        return ODD
    if letter_class(char) != BOUNDARY:
        return letter_class(char)
    category = unicodedata.category(char)
    if 0x2500 <= ord(char) <= 0x25FF:
        return BOX
    if category.startswith("L") or category.startswith("C"):
        return ODD
    if char in COMMON_SIGNS:
        return SIGN
    return RARE_SIGN


def read_gzip_text(path):
    with gzip.open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def training_texts():
    ensure_packages(TRAINING_PACKAGES)
    return [read_gzip_text(path) for path in TRAINING_FILES]


_ROFF_ESCAPES = [
    (re.compile(r"\\f(\[[^\]]*\]|\(..|.)"), ""),
    (re.compile(r"\\\((em|en)"), "—"),
    (re.compile(r"\\\((lq|rq|Fo|Fc)"), '"'),
    (re.compile(r"\\\(..|\\\[[^\]]*\]"), ""),
    (re.compile(r"\\[-]"), "-"),
    (re.compile(r"\\e"), "\\\\"),
    (re.compile(r"\\[&,/%:|^ ]"), ""),
    (re.compile(r"\\[sS][-+]?\d"), ""),
    (re.compile(r"\\\*(\(..|\[[^\]]*\]|.)"), ""),
]
_TEXT_MACROS = {"SH", "SS", "B", "I", "BR", "IR", "RB", "BI", "IB", "RI", "SM", "SB", "IP", "TP"}


def manual_page_text(source):
    """The words of a manual page's roff source, without the markup."""
    lines = []
    for line in source.splitlines():
        if line.startswith(".") or line.startswith("'"):
            parts = line[1:].split(None, 1)
            if not parts or parts[0] not in _TEXT_MACROS or len(parts) < 2:
                continue
            line = parts[1].replace('"', "")
        for pattern, replacement in _ROFF_ESCAPES:
            line = pattern.sub(replacement, line)
        lines.append(line)
    return "\n".join(lines)


def heldout_texts():
    """The fortunes, one text each, and the manual pages, one text each."""
    ensure_packages(HELDOUT_PACKAGES)
    texts = []
    for path in sorted(Path(FORTUNE_FOLDER).iterdir()):
        if path.suffix in (".dat", ".u8") or path.is_symlink() or not path.is_file():
            continue
        content = path.read_bytes().decode("utf-8", errors="replace")
        texts.extend(t.strip("\n") for t in re.split(r"^%$", content, flags=re.M) if t.strip())
    for path in sorted(Path(MANUAL_FOLDER).rglob("*.gz")):
        if path.is_symlink():
            continue
        texts.append(manual_page_text(read_gzip_text(path)))
    return texts


# Russian text of Debian packages that neither build nor check the table: the message
# catalogues and Qt translations of what is installed, and Vim's Russian files, whose
# keymaps hold letters standing alone among Latin text.
OTHER_GLOBS = [
    "/usr/share/locale/ru/LC_MESSAGES/*.mo",
    "/usr/share/vim/vim*/lang/ru*/LC_MESSAGES/*.mo",
    "/usr/share/qt*/translations/*_ru.qm",
    "/usr/share/vim/vim*/tutor/tutor.ru.utf-8",
    "/usr/share/vim/vim*/keymap/russian-*.vim",
    "/usr/share/vim/vim*/lang/menu_ru*.utf-8.vim",
    "/usr/share/gnupg/help.ru.txt",
]


def message_catalogue_text(path):
    """The translations of a gettext catalogue, one a line."""
    import gettext

    with open(path, "rb") as f:
        catalogue = gettext.GNUTranslations(f)
    return "\n".join(t for key, t in sorted(catalogue._catalog.items(), key=lambda kv: str(kv[0]))
                     if key and t)


def qt_translation_text(path):
    """The translations of a Qt .qm file (UTF-16BE strings of tag 3), one a line."""
    data = Path(path).read_bytes()
    found = []
    at = 16  # the magic number
    while at + 5 <= len(data):
        tag, length = data[at], int.from_bytes(data[at + 1:at + 5], "big")
        at += 5
        if tag == 0x69:  # the messages
            block, i = data[at:at + length], 0
            while i < len(block):
                item = block[i]
                i += 1
                if item == 1:  # end of a message
                    continue
                if item == 5:
                    i += 4
                    continue
                size = int.from_bytes(block[i:i + 4], "big")
                i += 4
                if size == 0xFFFFFFFF:
                    continue
                if item == 3:
                    found.append(block[i:i + size].decode("utf-16-be", errors="replace"))
                i += size
        at += length
    return "\n".join(found)


def other_texts():
    """One text per file of OTHER_GLOBS that holds Russian letters."""
    import glob

    texts = []
    for pattern in OTHER_GLOBS:
        for path in sorted(glob.glob(pattern)):
            if path.endswith(".mo"):
                text = message_catalogue_text(path)
            elif path.endswith(".qm"):
                text = qt_translation_text(path)
            else:
                text = Path(path).read_bytes().decode("utf-8", errors="replace")
            if re.search("[а-яё]", text, re.I):
                texts.append(text)
    return texts
