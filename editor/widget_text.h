// The document's text as the editor widget's Unicode text, and back. The
// document's text has CR LF line breaks and is either Windows-1251 bytes, one
// widget character per byte, or UTF-8 (the Unicode documents). The widget
// holds one character per line break. Going in, a line break is a line
// separator (U+2028) inside a paragraph or, once the paragraph is long
// enough, a paragraph break ('\n', which the widget reads back as U+2029).
#pragma once

#include "editor/document_form.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// A line break going into the widget ends a paragraph once the paragraph
// holds this many characters, and is a line separator inside it otherwise.
// Qt spends a layout object and a few microseconds on each paragraph, which
// for a file of short lines costs more than the text; an edit lays out again
// only the paragraph it is in.
inline constexpr qsizetype kParagraphCharacters = 4096;

// A line of more characters than kLongLine is held in pieces, each a paragraph
// of its own, which the widget draws as wrapped lines: Qt lays out and draws a
// paragraph whole, and a line of megabytes would take it seconds per key. The
// first piece holds kLongLine characters, each other at most kPieceCharacters.
// The paragraph breaks between the pieces are no characters of the document.
inline constexpr qsizetype kLongLine = 10000;
inline constexpr qsizetype kPieceCharacters = 1000;

// Whether a character of the widget's text ends a line.
inline bool IsLineBreak(QChar ch) {
    return ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator;
}

// The document's text as the widget takes it: in kAnsi each byte its
// Windows-1251 character, in kUtf8 each UTF-8 character (a byte that is no
// UTF-8 U+FFFD); CR LF, a lone CR and a lone LF each one line break.
// `paragraphLength` carries the length of the open paragraph from one piece
// of a text to the next.
QString ToWidgetText(std::string_view bytes, qsizetype& paragraphLength,
                     TextCharset charset = TextCharset::kAnsi);
QString ToWidgetText(std::string_view bytes, TextCharset charset = TextCharset::kAnsi);

// Where the lines of widget text longer than kLongLine are cut into pieces:
// before each offset returned, preferably after a blank near the end of a
// piece, never inside a surrogate pair nor at the end of the text.
// `lineLength` carries where the open line stands from one part of a text to
// the next: its length while it is uncut, kLongLine + 1 + the length of its
// last piece once cut.
std::vector<qsizetype> PieceCuts(QStringView text, qsizetype& lineLength);

// `text` with a paragraph break at each of its PieceCuts; `breaks` receives
// the offsets of those breaks in the result.
QString CutLongLines(const QString& text, std::vector<qsizetype>& breaks, qsizetype& lineLength);

// Turns the '\n' line breaks of text going into the widget into line
// separators and paragraph breaks, as ToWidgetText does.
QString GroupLines(QString text);

// Appends the bytes of widget text, in which U+2029 and U+2028 end lines:
// each line break becomes CR LF; in kAnsi each character Windows-1251 lacks
// "?" (text the widget took in through ToDocumentCharacters has none). An
// 8-bit charset's characters are those of its ShownCharacters.
void AppendBytes(QStringView text, std::string& bytes, TextCharset charset = TextCharset::kAnsi);

// The first character of widget text that a document of `charset` cannot
// hold; -1 when it can hold them all.
qsizetype FirstMissing(QStringView text, TextCharset charset);

// Text from outside (clipboard, input method, typing) as the document can
// hold it: every kind of line break becomes '\n'; in kAnsi every character
// Windows-1251 lacks is left out (a surrogate pair counting as one) and
// `refused`, when given, is set.
QString ToDocumentCharacters(const QString& text, TextCharset charset = TextCharset::kAnsi,
                             bool* refused = nullptr);

}  // namespace nbx
