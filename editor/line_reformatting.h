// The editor's side of formatting lines anew as they are edited: which
// lines an edit touches, the widget's positions of a line's bytes, and the
// formats set without the edit being taken for one of the user's.
#pragma once

#include <QObject>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/document_form.h"
#include "editor/line_formatter.h"
#include "syntax/rtf_reader.h"

class QTextDocument;

namespace nbx::detail {

// The widget's format for a run the highlighter's document gives.
QTextCharFormat CharFormatOf(const RtfRun& run);

class LineReformatter : public QObject {
  public:
    // `lineStates` holds the state each line of `document` ends in;
    // `changingFormats` is set while the formats change.
    LineReformatter(QTextDocument* document, TextCharset charset,
                    std::unique_ptr<LineFormatter> formatter, const std::vector<int>& lineStates,
                    bool& changingFormats);

    // The characters from `position` on changed, `added` of them now there.
    void Edited(int position, int added);

  private:
    // Lines left for later: from one line through the last one an edit
    // changed, their cursors following the edits in between.
    struct Pending {
        QTextCursor from;
        QTextCursor through;
    };

    // Formats the lines that hold a character of [changedFrom, changedTo]
    // and the line after them, then on while the state a line starts in
    // differs from the one it was formatted in; a long way on, the rest is
    // left for the event loop.
    void Reformat(int changedFrom, int changedTo);
    void ReformatPending();
    // The states of a paragraph's lines, one for each.
    std::vector<std::int8_t>& EndsOf(const QTextBlock& block, const QString& text);
    // Sets the formats of one line of a paragraph, `at` its first character,
    // on the characters from `from` to `to`.
    void ApplyFormats(int at, QStringView line, int from, int to);

    QTextDocument* document_;
    TextCharset charset_;
    std::unique_ptr<LineFormatter> formatter_;
    bool& changingFormats_;
    // By paragraph, the state each of its lines ends in; kUnknown for a line
    // not formatted since an edit made it. (The layout has the paragraphs'
    // own user data.)
    std::vector<std::vector<std::int8_t>> lineEnds_;
    std::vector<Pending> pending_;
    bool scheduled_ = false;
    std::string bytes_;
    std::vector<RtfRun> runs_;
};

}  // namespace nbx::detail
