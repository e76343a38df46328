/*
 * Turns a file's bytes into the text the editor holds and back, and moves that text between UTF-8
 * and one-byte Windows-1251 form. On reading, ReadAsUnicode picks a decoder, and the form built
 * beside the text keeps what saving needs: encoding, byte-order mark and line end. On writing,
 * FileBytesStream applies that form block by block; it carries state from one block to the next,
 * so blocks must come in text order and Finish must follow the last. Changes that know only
 * one-byte text reach UTF-8 text through AsAnsiText, which sets the other characters aside, and
 * ChangeAsAnsi, which puts them back.
 */
#include "codepage/document_bytes.h"

#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/shown_characters.h"
#include "platform/ansi_codepage.h"
#include "platform/line_breaks.h"
#include "platform/utf16_text.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <vector>

namespace nbx {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// `bytes` must already be free of the mark and, for UTF-16, decoded to UTF-8, because the line
// ends are counted byte by byte. The braces fill DocumentForm in the order of its members.
DocumentForm FormOf(std::string_view bytes, FileEncoding encoding, bool mark, LineEnd newLineEnd) {
    LineEndCounts counts;
    counts.Count(bytes);
    return {encoding, mark, counts.MostFrequent(newLineEnd), counts.Mixed()};
}

void AppendUtf16(char32_t code, bool bigEndian, std::string& out) {
    const auto unit = [&](char16_t u) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    // Above U+FFFF the character becomes a surrogate pair: U+1F600 less 10000h is F600h, whose
    // upper bits 3Dh give D83Dh and lower ten bits 200h give DE00h. Little-endian, that is written
    // 3D D8 00 DE.
    if (code >= 0x10000) {
        code -= 0x10000;
        unit(static_cast<char16_t>(0xD800 + (code >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(code));
    }
}

}  // namespace

// The loop only validates: the text is returned as it stood, line ends included, less the mark,
// which lives on in the form. One broken sequence rejects the whole file, while empty and plain
// ASCII input pass.
std::optional<UnicodeFile> DecodeUtf8File(std::string_view bytes, LineEnd newLineEnd) {
    const bool mark = bytes.starts_with(kUtf8Mark);
    const std::string_view text = mark ? bytes.substr(kUtf8Mark.size()) : bytes;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
        } else if (const std::optional<Utf8Char> ch = DecodeUtf8At(text, at)) {
            at += ch->length;
        } else {
            return std::nullopt;
        }
    }
    return UnicodeFile{std::string(text), FormOf(text, FileEncoding::kUtf8, mark, newLineEnd)};
}

UnicodeFile DecodeUtf16File(std::string_view bytes, bool bigEndian, LineEnd newLineEnd) {
    const std::string_view mark = bigEndian ? kUtf16BeMark : kUtf16LeMark;
    const bool marked = bytes.starts_with(mark);
    const std::string_view units = marked ? bytes.substr(2) : bytes;
    std::string text;
    text.reserve(units.size());
    const auto unitAt = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(units[at]);
        const auto second = static_cast<unsigned char>(units[at + 1]);
        return static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    };
    // An odd byte at the end makes no unit and is dropped. A high half joins the next unit only if
    // that is a low half: D801h DC37h gives 10000h + 400h + 37h = U+10437. Otherwise the next unit
    // is left to be read on its own.
    for (std::size_t at = 0; at + 1 < units.size(); at += 2) {
        const char16_t unit = unitAt(at);
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 3 < units.size()) {
            const char16_t low = unitAt(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), text);
                at += 2;
                continue;
            }
        }
        // A lone half of a pair has no character; it shows as U+FFFD.
        AppendUtf8(unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit, text);
    }
    // The text is moved in first and the form filled afterwards, since the line ends are counted
    // in the decoded text; in the raw bytes each CR or LF has a second byte beside it.
    UnicodeFile file{std::move(text), {}};
    file.form = FormOf(file.text, bigEndian ? FileEncoding::kUtf16Be : FileEncoding::kUtf16Le,
                       marked, newLineEnd);
    return file;
}

// The order of the tests decides. Marks come first, and a UTF-16 mark counts only when the size is
// even. ASCII is settled next because it would also pass as UTF-8, and the guess at unmarked
// UTF-16 comes last, for bytes that are not valid UTF-8.
std::optional<UnicodeFile> ReadAsUnicode(std::string_view bytes, LineEnd newLineEnd,
                                         bool asciiAsUtf8) {
    if (bytes.starts_with(kUtf16LeMark) && bytes.size() % 2 == 0) {
        return DecodeUtf16File(bytes, false, newLineEnd);
    }
    if (bytes.starts_with(kUtf16BeMark) && bytes.size() % 2 == 0) {
        return DecodeUtf16File(bytes, true, newLineEnd);
    }
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    if (ascii) {
        return asciiAsUtf8 ? DecodeUtf8File(bytes, newLineEnd) : std::nullopt;
    }
    if (std::optional<UnicodeFile> utf8 = DecodeUtf8File(bytes, newLineEnd)) {
        return utf8;
    }
    if (LooksLikeUtf16Text(bytes)) {
        return DecodeUtf16File(bytes, false, newLineEnd);
    }
    return std::nullopt;
}

DocumentForm EightBitForm(std::string_view bytes, FileEncoding encoding, LineEnd newLineEnd) {
    return FormOf(bytes, encoding, false, newLineEnd);
}

std::string FileBytes(std::string_view text, const DocumentForm& form) {
    std::string out;
    out.reserve(FileBytesStream::MostBytes(text.size(), form));
    FileBytesStream stream(form);
    stream.Append(text, out);
    stream.Finish(out);
    return out;
}

// An upper bound for reserving, with room for the mark. Line ends never add to it, as a break is
// written as it is or as a single byte, and a broken UTF-8 byte becomes one unit, two bytes, like
// an ASCII one.
std::size_t FileBytesStream::MostBytes(std::size_t size, const DocumentForm& form) {
    switch (form.encoding) {
        case FileEncoding::kUtf16Le:
        case FileEncoding::kUtf16Be:
            // A UTF-8 byte is at most one unit; a four-byte character two.
            return 2 * size + kUtf16LeMark.size();
        case FileEncoding::kUtf8:
            return size + kUtf8Mark.size();
        default:
            return size;
    }
}

void FileBytesStream::Append(std::string_view block, std::string& out) {
    Write(block, false, out);
}

void FileBytesStream::Finish(std::string& out) {
    Write({}, true, out);
}

// For CR LF the text is copied as it is, so a lone CR or LF in it would stay. For the other two
// each break, of one or two bytes, is replaced by one byte.
void FileBytesStream::AppendLines(std::string_view lines, std::string& out) const {
    if (form_.lineEnd == LineEnd::kCrLf) {
        out.append(lines);
        return;
    }
    const std::string_view lineEnd = form_.lineEnd == LineEnd::kLf ? "\n" : "\r";
    ForEachLine(lines, [&](std::string_view line, std::size_t breakLength) {
        out.append(line);
        if (breakLength > 0) {
            out.append(lineEnd);
        }
    });
}

void FileBytesStream::Write(std::string_view block, bool last, std::string& out) {
    const bool utf16 =
        form_.encoding == FileEncoding::kUtf16Le || form_.encoding == FileEncoding::kUtf16Be;
    const bool bigEndian = form_.encoding == FileEncoding::kUtf16Be;
    // The mark goes out once, ahead of everything else, and also for an empty text, since Finish
    // comes through here too.
    if (!marked_) {
        marked_ = true;
        if (form_.byteOrderMark && form_.encoding == FileEncoding::kUtf8) {
            out += kUtf8Mark;
        } else if (form_.byteOrderMark && utf16) {
            out += bigEndian ? kUtf16BeMark : kUtf16LeMark;
        }
    }
    // The line ends: a CR at the end of a block may be the first half of a
    // CR LF, which counts as one break.
    std::string& lines = utf16 ? lines_ : out;
    // What lies before `start` in `out` was converted by earlier calls or belongs to the caller;
    // the in-place 8-bit conversions below must begin here or they would convert it again.
    const std::size_t start = lines.size();
    // With LF ends, "a\r" then "\nb" writes "a" and holds the CR; the next block completes the
    // pair, writes one LF, drops its own "\n" and adds "b". An empty block in between is skipped,
    // as it would otherwise release the CR as a break of its own.
    if (form_.lineEnd != LineEnd::kCrLf && (last || !block.empty())) {
        if (heldCr_ && !block.starts_with('\n')) {
            AppendLines("\r", lines);
        } else if (heldCr_) {
            AppendLines("\r\n", lines);
            block.remove_prefix(1);
        }
        heldCr_ = !last && block.ends_with('\r');
        if (heldCr_) {
            block.remove_suffix(1);
        }
    }
    AppendLines(block, lines);
    switch (form_.encoding) {
        case FileEncoding::kKoi8r:
            WinToKoi8Block(out.data() + start, out.size() - start, out.data() + start);
            return;
        case FileEncoding::kCp866:
            WinTo866Block(out.data() + start, out.size() - start, out.data() + start);
            return;
        case FileEncoding::kWin1251:
        case FileEncoding::kUtf8:
            return;
        case FileEncoding::kUtf16Le:
        case FileEncoding::kUtf16Be:
            break;
    }
    // A character reads at most four bytes: fewer at the end wait for the
    // rest of it, unless this is the end.
    std::size_t at = 0;
    // With 10 bytes waiting, characters may start at 0 to 6, and one starting at 6 still has its
    // four bytes. Taking the maximum first keeps the unsigned subtraction from wrapping when fewer
    // than 3 bytes wait.
    const std::size_t decoded = last ? lines.size() : std::max<std::size_t>(lines.size(), 3) - 3;
    while (at < decoded) {
        const std::optional<Utf8Char> ch = DecodeUtf8At(lines, at);
        AppendUtf16(ch ? ch->code : U'\uFFFD', bigEndian, out);
        at += ch ? ch->length : 1;
    }
    // Up to three undecoded bytes stay at the front of lines_, and the next block is appended
    // behind them.
    lines.erase(0, at);
}

std::optional<std::string> TextInCharset(std::string_view text, TextCharset from, TextCharset to,
                                         std::size_t* firstMissing) {
    const bool fromUtf8 = from == TextCharset::kUtf8;
    const bool toUtf8 = to == TextCharset::kUtf8;
    if (fromUtf8 == toUtf8) {
        return std::string(text);  // 8-bit text is always Windows-1251 bytes
    }
    std::string out;
    out.reserve(text.size());
    if (toUtf8) {
        const ShownCharacters& shown = ShownCharacters::Of(from);
        for (const char byte : text) {
            AppendUtf8(shown.CharacterOf(static_cast<unsigned char>(byte)), out);
        }
        return out;
    }
    const ShownCharacters& shown = ShownCharacters::Of(to);
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Utf8Char> ch = DecodeUtf8At(text, at);
        // A broken sequence and a character above U+FFFF count as missing, just like one the code
        // page lacks. Past the test below, `ch` therefore holds a value.
        const int byte =
            ch && ch->code < 0x10000 ? shown.ByteOf(static_cast<char16_t>(ch->code)) : -1;
        if (byte < 0) {
            if (firstMissing) {
                *firstMissing = at;
            }
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        at += ch->length;
    }
    return out;
}

// `others` points into `text`, which must outlive the result. A broken byte is set aside too, as a
// piece one byte long, so nothing of the input is lost.
AnsiStandIns AsAnsiText(std::string_view text) {
    AnsiStandIns result;
    result.text.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<Utf8Char> ch = DecodeUtf8At(text, at);
        const std::size_t length = ch ? ch->length : 1;
        const unsigned char byte =
            ch && ch->code < 0x10000 ? ansi::FromUnicode(static_cast<char16_t>(ch->code)) : '?';
        if (ch && ch->code < 0x10000 && byte != 0x98 && ansi::ToUnicode(byte) == ch->code) {
            result.text += static_cast<char>(byte);
        } else {
            result.text += kAnsiStandIn;
            result.others.push_back(text.substr(at, length));
        }
        at += length;
    }
    return result;
}

// `change` may be called several times for UTF-8 text, first on the whole and then on each run, so
// it must depend on nothing but its argument.
std::string ChangeAsAnsi(std::string_view text, TextCharset charset,
                         const std::function<std::string(std::string_view)>& change) {
    if (charset != TextCharset::kUtf8) {
        return change(text);
    }
    const AnsiStandIns projected = AsAnsiText(text);
    const std::string& ansi = projected.text;
    const std::vector<std::string_view>& others = projected.others;
    const std::string changed = change(ansi);
    if (static_cast<std::size_t>(std::count(changed.begin(), changed.end(), kAnsiStandIn)) ==
        others.size()) {
        std::string out;
        out.reserve(changed.size() + text.size() - ansi.size());
        std::size_t next = 0;
        for (const char byte : changed) {
            if (byte == kAnsiStandIn) {
                out.append(others[next++]);
            } else {
                AppendUtf8(ansi::ToUnicode(static_cast<unsigned char>(byte)), out);
            }
        }
        return out;
    }
    // The change did something to the stand-ins: each run of Windows-1251
    // characters is changed on its own instead.
    std::string out;
    std::size_t next = 0;
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t runEnd) {
        if (runEnd > runStart) {
            out += AnsiToUtf8(change(std::string_view(ansi).substr(runStart, runEnd - runStart)));
        }
    };
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        if (ansi[i] == kAnsiStandIn) {
            flush(i);
            out.append(others[next++]);
            runStart = i + 1;
        }
    }
    flush(ansi.size());
    return out;
}

}  // namespace nbx
