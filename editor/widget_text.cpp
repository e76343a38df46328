/*
 * Converts text between the document's bytes and the characters the editor widget holds. Going in,
 * ToWidgetText decodes line by line and chooses for each break whether it stays inside the
 * paragraph or ends it, while GroupLines makes the same choice for text that is already Unicode.
 * CutLongLines then splits overlong lines with breaks that are not in the document, and reports
 * where they are so that they can be told from real ones. Going out, AppendBytes encodes the
 * characters again. Nothing is kept between calls: text handled in parts depends on the caller
 * passing the same length variable along.
 */
#include "editor/widget_text.h"

#include "codepage/shown_characters.h"
#include "platform/line_breaks.h"
#include "platform/utf8_text.h"

#include <algorithm>

namespace nbx {
namespace {

// The widget takes U+2028 and U+2029 for its own line breaks: the same
// characters in a Unicode document stand in it as two noncharacters, which
// no text exchanges and the widget keeps no use for (it marks frames with
// U+FDD0 and U+FDD1), and come back as themselves.
constexpr char16_t kLineSeparatorStandIn = 0xFDEE;
constexpr char16_t kParagraphSeparatorStandIn = 0xFDEF;

char16_t StandInOf(char16_t unit) {
    return unit == QChar::LineSeparator        ? kLineSeparatorStandIn
           : unit == QChar::ParagraphSeparator ? kParagraphSeparatorStandIn
                                               : unit;
}

// Undoes StandInOf. AppendBytes needs it so that a separator belonging to the document is written
// as itself and not as CR LF.
char16_t UnitOf(char16_t shown) {
    return shown == kLineSeparatorStandIn        ? char16_t{QChar::LineSeparator}
           : shown == kParagraphSeparatorStandIn ? char16_t{QChar::ParagraphSeparator}
                                                 : shown;
}

// `paragraphLength` counts the characters before the break, line separators among them: 4095 gives
// a separator, 4096 a paragraph break.
QChar LineBreakAfter(qsizetype paragraphLength) {
    return paragraphLength >= kParagraphCharacters ? QChar(QLatin1Char('\n'))
                                                   : QChar(QChar::LineSeparator);
}

// The characters of a line's bytes, written from `out` on; returns the end.
QChar* ShownLine(std::string_view line, const ShownCharacters& shown, QChar* out) {
    for (const char byte : line) {
        *out++ = QChar(shown.CharacterOf(static_cast<unsigned char>(byte)));
    }
    return out;
}

// A byte that does not decode yields one replacement character and the scan resumes at the very
// next byte, so one bad byte does not swallow the good ones after it.
QChar* Utf8Line(std::string_view line, QChar* out) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            *out++ = QChar(byte);
        } else if (const std::optional<Utf8Char> ch = DecodeUtf8At(line, i)) {
            if (ch->code >= 0x10000) {
                *out++ = QChar(QChar::highSurrogate(ch->code));
                *out++ = QChar(QChar::lowSurrogate(ch->code));
            } else {
                *out++ = QChar(StandInOf(static_cast<char16_t>(ch->code)));
            }
            // The loop's own ++i accounts for the remaining byte.
            i += ch->length - 1;
        } else {
            *out++ = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

}  // namespace

QString ToWidgetText(std::string_view bytes, qsizetype& paragraphLength, TextCharset charset) {
    const ShownCharacters& shown = ShownCharacters::Of(charset);
    // UTF-8 never takes more units than bytes.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    // A negative start counts in what earlier parts left open: with 4000 carried in, a break after
    // 100 characters here sees a length of 4100 and ends the paragraph.
    qsizetype paragraphStart = -paragraphLength;
    const bool utf8 = charset == TextCharset::kUtf8;
    LineBreakScan breaks(bytes);
    for (std::size_t at = 0; at < bytes.size();) {
        const LineBreak next = breaks.Next(at);
        const std::string_view line = bytes.substr(at, next.at - at);
        out = utf8 ? Utf8Line(line, out) : ShownLine(line, shown, out);
        // No further break: the line just written is the last and stays open.
        if (next.length == 0) {
            break;
        }
        *out = LineBreakAfter((out - begin) - paragraphStart);
        if (*out++ == QLatin1Char('\n')) {
            paragraphStart = out - begin;
        }
        at = next.at + next.length;
    }
    // The string was sized for the worst case, one unit per byte, so the unused tail is cut off.
    // The length carried out is measured only after that.
    text.truncate(out - begin);
    paragraphLength = text.size() - paragraphStart;
    return text;
}

QString ToWidgetText(std::string_view bytes, TextCharset charset) {
    qsizetype paragraphLength = 0;
    return ToWidgetText(bytes, paragraphLength, charset);
}

QString GroupLines(QString text) {
    qsizetype paragraphStart = 0;
    // Each search starts past the break just handled, because one that stays '\n' would otherwise
    // be found again.
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0;
         i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        text[i] = LineBreakAfter(i - paragraphStart);
        if (text[i] == QLatin1Char('\n')) {
            paragraphStart = i + 1;
        }
    }
    return text;
}

namespace {

// Whether no line of the text is longer than kLongLine; then `lineLength`
// becomes the length of its open line. Qt finds a character with vector
// instructions, which a loop over every character would not use.
bool NoLongLine(QStringView text, qsizetype& lineLength) {
    if (lineLength > kLongLine) {
        return false;  // the open line is being cut
    }
    qsizetype lineStart = -lineLength;
    qsizetype feed = text.indexOf(QLatin1Char('\n'));
    qsizetype separator = text.indexOf(QChar(QChar::LineSeparator));
    while (feed >= 0 || separator >= 0) {
        const qsizetype next = feed < 0        ? separator
                               : separator < 0 ? feed
                                               : std::min(feed, separator);
        if (next - lineStart > kLongLine) {
            // `lineLength` is left untouched on failure, since PieceCuts goes on to read the value
            // carried in.
            return false;
        }
        lineStart = next + 1;
        // Only the kind of break just used is searched for again. The other position still lies
        // ahead, so the text is scanned once for each kind.
        if (next == feed) {
            feed = text.indexOf(QLatin1Char('\n'), next + 1);
        } else {
            separator = text.indexOf(QChar(QChar::LineSeparator), next + 1);
        }
    }
    if (text.size() - lineStart > kLongLine) {
        return false;
    }
    lineLength = text.size() - lineStart;
    return true;
}

}  // namespace

std::vector<qsizetype> PieceCuts(QStringView text, qsizetype& lineLength) {
    std::vector<qsizetype> cuts;
    if (NoLongLine(text, lineLength)) {
        return cuts;
    }
    // While a line is on its first piece, its length and its piece's are one.
    qsizetype piece = lineLength <= kLongLine ? lineLength : lineLength - kLongLine - 1;
    // Both count the characters before `i`, one from the line's start and one from the piece's.
    // They are equal exactly while the line is uncut; a carried length above kLongLine keeps them
    // apart.
    qsizetype line = lineLength <= kLongLine ? piece : lineLength;
    for (qsizetype i = 0; i < text.size(); ++i, ++line, ++piece) {
        if (IsLineBreak(text[i]) || text[i] == QLatin1Char('\n')) {
            // The loop's increments bring both to 0 for the first character of the next line.
            line = piece = -1;
            continue;
        }
        // The first piece of a line is as long as a line may be uncut.
        if (piece < (piece == line ? kLongLine : kPieceCharacters)) {
            continue;
        }
        // Cut after the last blank of the piece's last tenth, or here.
        qsizetype cut = i;
        // Neither the start of the piece nor the start of this text may be passed. When the piece
        // began in an earlier part, i - piece is negative and the 0 in the loop's bound takes
        // over.
        const qsizetype lowest = std::max<qsizetype>(i - piece, i - kPieceCharacters / 10);
        for (qsizetype back = i; back > std::max<qsizetype>(lowest, 0); --back) {
            if (text[back - 1] == QLatin1Char(' ')) {
                cut = back;
                break;
            }
        }
        // Moves the cut before the whole surrogate pair, unless that would leave the piece empty
        // or reach the start of the text.
        if (text[cut].isLowSurrogate() && cut - 1 > std::max<qsizetype>(i - piece, 0)) {
            --cut;
        }
        cuts.push_back(cut);
        // The characters from the cut up to `i` already belong to the new piece. If a line from 0
        // fills its first piece at i = 10000 and its last blank is at 9950, the cut is 9951 and
        // the new piece starts with 49 characters.
        piece = i - cut;
    }
    // A cut line is stored as 10001 plus its piece's length, so a value up to 10000 can only mean
    // an uncut one.
    lineLength = line == piece ? piece : kLongLine + 1 + piece;
    return cuts;
}

QString CutLongLines(const QString& text, std::vector<qsizetype>& breaks, qsizetype& lineLength) {
    const std::vector<qsizetype> cuts = PieceCuts(text, lineLength);
    if (cuts.empty()) {
        return text;
    }
    QString cut;
    cut.reserve(text.size() + static_cast<qsizetype>(cuts.size()));
    qsizetype from = 0;
    for (const qsizetype at : cuts) {
        cut += QStringView(text).sliced(from, at - from);
        // Offsets are added to what `breaks` holds already. They count the breaks inserted before
        // them: cuts at 10000 and 11000 give 10000 and 11001.
        breaks.push_back(cut.size());
        cut += QLatin1Char('\n');
        from = at;
    }
    cut += QStringView(text).sliced(from);
    return cut;
}

void AppendBytes(QStringView text, std::string& bytes, TextCharset charset) {
    const std::size_t start = bytes.size();
    // The first pass only measures, so that the string grows once. The writes below go through a
    // bare pointer, so BytesOfUnit must add up to exactly what they produce; a change to one needs
    // the same change in the other.
    std::size_t size = 0;
    for (const QChar ch : text) {
        size += static_cast<std::size_t>(BytesOfUnit(ch.unicode(), charset));
    }
    bytes.resize(start + size);
    char* out = bytes.data() + start;
    if (charset != TextCharset::kUtf8) {
        const ShownCharacters& shown = ShownCharacters::Of(charset);
        for (const QChar ch : text) {
            if (IsLineBreak(ch)) {
                *out++ = '\r';
                *out++ = '\n';
            } else {
                const int byte = shown.ByteOf(ch.unicode());
                *out++ = static_cast<char>(byte < 0 ? '?' : byte);
            }
        }
        return;
    }
    // The order of the tests matters. Line breaks must be caught before the three-byte form, which
    // would encode U+2028 as a character, and whole pairs before lone halves.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (IsLineBreak(text[i])) {
            *out++ = '\r';
            *out++ = '\n';
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | unit >> 6);
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            // The pair D83D DE00 is U+1F600 and becomes F0 9F 98 80, four bytes for two units.
            const char32_t code = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            *out++ = static_cast<char>(0xF0 | code >> 18);
            *out++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A lone half of a pair has no UTF-8 form; its two bytes' worth
            // stay counted as "??" so that positions agree.
            *out++ = '?';
            *out++ = '?';
        } else {
            // Three-byte form: U+20AC becomes E2 82 AC.
            const char16_t character = UnitOf(unit);
            *out++ = static_cast<char>(0xE0 | character >> 12);
            *out++ = static_cast<char>(0x80 | (character >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (character & 0x3F));
        }
    }
}

qsizetype FirstMissing(QStringView text, TextCharset charset) {
    if (charset == TextCharset::kUtf8) {
        return -1;
    }
    const ShownCharacters& shown = ShownCharacters::Of(charset);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Line breaks are passed over because they are written as CR LF and need no character of
        // the charset.
        if (!IsLineBreak(text[i]) && shown.ByteOf(text[i].unicode()) < 0) {
            return i;
        }
    }
    return -1;
}

// The result is never longer than `text`, as each turn adds at most one character. `refused` is
// only ever set to true, so the caller must clear it beforehand.
QString ToDocumentCharacters(const QString& text, TextCharset charset, bool* refused) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == '\r') {
            result += QLatin1Char('\n');
            // Takes the LF of a CR LF along, so that the pair gives one break.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
        } else if (unit == '\n' || unit == QChar::LineSeparator ||
                   unit == QChar::ParagraphSeparator) {
            result += QLatin1Char('\n');
        } else if (charset == TextCharset::kUtf8) {
            result += text[i];
        } else if (QChar::isHighSurrogate(unit) || ShownCharacters::Of(charset).ByteOf(unit) < 0) {
            // Drops the low half together with the high one, so that a character outside the
            // 16-bit range goes as a whole.
            if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                text[i + 1].isLowSurrogate()) {
                ++i;
            }
            if (refused) {
                *refused = true;
            }
        } else {
            result += text[i];
        }
    }
    return result;
}

}  // namespace nbx
