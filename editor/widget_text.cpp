#include "editor/widget_text.h"

#include "platform/ansi_codepage.h"

#include <algorithm>

namespace nbx {
namespace {

// Windows-1251 both ways, as tables here: the loops below run once per
// character of files of any size.
struct CodePageTables {
    char16_t toUnicode[256];
    unsigned char fromUnicode[0x10000];
    CodePageTables() {
        for (int byte = 0; byte < 256; ++byte) {
            toUnicode[byte] = ansi::ToUnicode(static_cast<unsigned char>(byte));
        }
        for (int unit = 0; unit < 0x10000; ++unit) {
            fromUnicode[unit] = ansi::FromUnicode(static_cast<char16_t>(unit));
        }
    }
};

const CodePageTables& Tables() {
    static const CodePageTables tables;
    return tables;
}

QChar LineBreakAfter(qsizetype paragraphLength) {
    return paragraphLength >= kParagraphCharacters ? QChar(QLatin1Char('\n'))
                                                   : QChar(QChar::LineSeparator);
}

}  // namespace

QString ToWidgetText(std::string_view bytes, qsizetype& paragraphLength) {
    const char16_t* toUnicode = Tables().toUnicode;
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    qsizetype paragraphStart = -paragraphLength;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' || byte == '\n') {
            *out = LineBreakAfter((out - begin) - paragraphStart);
            if (*out++ == QLatin1Char('\n')) {
                paragraphStart = out - begin;
            }
            if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            *out++ = QChar(toUnicode[byte]);
        }
    }
    text.truncate(out - begin);
    paragraphLength = text.size() - paragraphStart;
    return text;
}

QString ToWidgetText(std::string_view bytes) {
    qsizetype paragraphLength = 0;
    return ToWidgetText(bytes, paragraphLength);
}

QString GroupLines(QString text) {
    qsizetype paragraphStart = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0;
         i = text.indexOf(QLatin1Char('\n'), i + 1)) {
        text[i] = LineBreakAfter(i - paragraphStart);
        if (text[i] == QLatin1Char('\n')) {
            paragraphStart = i + 1;
        }
    }
    return text;
}

void AppendBytes(QStringView text, std::string& bytes) {
    const unsigned char* fromUnicode = Tables().fromUnicode;
    const std::size_t start = bytes.size();
    const auto breaks =
        std::count_if(text.begin(), text.end(), [](QChar ch) { return IsLineBreak(ch); });
    bytes.resize(start + static_cast<std::size_t>(text.size() + breaks));
    char* out = bytes.data() + start;
    for (const QChar ch : text) {
        if (IsLineBreak(ch)) {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            *out++ = static_cast<char>(fromUnicode[ch.unicode()]);
        }
    }
}

QString ToDocumentCharacters(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == '\r') {
            result += QLatin1Char('\n');
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
        } else if (unit == '\n' || unit == QChar::LineSeparator ||
                   unit == QChar::ParagraphSeparator) {
            result += QLatin1Char('\n');
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            result += QLatin1Char('?');
            ++i;
        } else {
            result += QChar(ansi::ToUnicode(ansi::FromUnicode(unit)));
        }
    }
    return result;
}

}  // namespace nbx
