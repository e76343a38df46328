#include "editor/line_reformatting.h"

#include "editor/VxRichEdit.h"
#include "editor/widget_text.h"

#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace nbx::detail {

namespace {

constexpr std::int8_t kUnknown = -1;

// Lines formatted at one go, before the event loop has its turn.
constexpr int kLinesAtOnce = 2000;

// Characters of a line beyond which only those near an edit are formatted,
// this many on either side.
constexpr int kLongLine = 1 << 12;

// Characters of the widget a UTF-8 sequence starting with `lead` stands for.
int WidgetLength(unsigned char lead, int& bytes) {
    bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return bytes == 4 ? 2 : 1;
}

}  // namespace

QTextCharFormat CharFormatOf(const RtfRun& run) {
    QTextCharFormat format;
    if (!run.defaultColour) {
        format.setForeground(QColor::fromRgb(static_cast<QRgb>(run.colour)));
    }
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    return format;
}

LineReformatter::LineReformatter(QTextDocument* document, TextCharset charset,
                                 std::unique_ptr<LineFormatter> formatter,
                                 const std::vector<int>& lineStates, bool& changingFormats)
    : document_(document),
      charset_(charset),
      formatter_(std::move(formatter)),
      changingFormats_(changingFormats) {
    lineEnds_.resize(static_cast<std::size_t>(document->blockCount()));
    std::size_t line = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (std::int8_t& end : EndsOf(block, block.text())) {
            end = line < lineStates.size() ? static_cast<std::int8_t>(lineStates[line]) : kUnknown;
            ++line;
        }
    }
}

std::vector<std::int8_t>& LineReformatter::EndsOf(const QTextBlock& block, const QString& text) {
    std::vector<std::int8_t>& ends = lineEnds_[static_cast<std::size_t>(block.blockNumber())];
    ends.resize(static_cast<std::size_t>(text.count(QChar::LineSeparator) + 1), kUnknown);
    return ends;
}

void LineReformatter::Edited(int position, int added) {
    // The paragraphs the edit made stand where those it took away stood;
    // the first keeps the states of its lines before the edit.
    const int last = document_->characterCount() - 1;
    const auto first = static_cast<std::size_t>(document_->findBlock(position).blockNumber());
    const auto lastNew = static_cast<std::size_t>(
        document_->findBlock(std::clamp(position + added, 0, last)).blockNumber());
    const auto blocks = static_cast<std::size_t>(document_->blockCount());
    const std::size_t removedAfterFirst = lastNew + lineEnds_.size() - blocks - first;
    if (first < lineEnds_.size() && lastNew >= first &&
        lastNew + lineEnds_.size() >= blocks + first &&
        first + 1 + removedAfterFirst <= lineEnds_.size()) {
        const auto from = lineEnds_.begin() + static_cast<std::ptrdiff_t>(first + 1);
        lineEnds_.erase(from, from + static_cast<std::ptrdiff_t>(removedAfterFirst));
        lineEnds_.insert(lineEnds_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                         lastNew - first, {});
    } else {
        lineEnds_.assign(blocks, {});  // never seen: every state is unknown
    }
    Reformat(position, position + added);
}

void LineReformatter::Reformat(int changedFrom, int changedTo) {
    const int last = document_->characterCount() - 1;
    changedFrom = std::clamp(changedFrom, 0, last);
    changedTo = std::clamp(changedTo, changedFrom, last);

    QTextBlock block = document_->findBlock(changedFrom);
    QString text = block.text();
    std::vector<std::int8_t>* ends = &EndsOf(block, text);
    // The line that holds the first changed character, and the state the
    // line before it ended in.
    const qsizetype offset = std::min<qsizetype>(changedFrom - block.position(), text.size());
    qsizetype lineStart = offset == 0 ? 0 : text.lastIndexOf(QChar::LineSeparator, offset - 1) + 1;
    std::size_t line =
        static_cast<std::size_t>(QStringView(text).left(lineStart).count(QChar::LineSeparator));
    int before = formatter_->FirstState();
    if (line > 0) {
        before = (*ends)[line - 1];
    } else if (const QTextBlock previous = block.previous(); previous.isValid()) {
        before = EndsOf(previous, previous.text()).back();
    }
    if (before == kUnknown) {
        before = formatter_->FirstState();
    }
    // The state the line was formatted from, while that is known.
    int formattedFrom = before;
    bool previousChanged = false;

    const bool modified = document_->isModified();
    changingFormats_ = true;
    QTextCursor edit(document_);
    edit.beginEditBlock();
    for (int budget = kLinesAtOnce;; --budget) {
        const int at = block.position() + static_cast<int>(lineStart);
        qsizetype lineEnd = text.indexOf(QChar::LineSeparator, lineStart);
        if (lineEnd < 0) {
            lineEnd = text.size();
        }
        const bool changed = at <= changedTo && block.position() + lineEnd >= changedFrom;
        if (!changed && !previousChanged && before == formattedFrom) {
            break;  // from here on every line is as it was formatted
        }
        if (budget == 0) {
            pending_.push_back({QTextCursor(document_), QTextCursor(document_)});
            pending_.back().from.setPosition(at);
            pending_.back().through.setPosition(std::max(at, changedTo));
            if (!scheduled_) {
                scheduled_ = true;
                QTimer::singleShot(0, this, [this] { ReformatPending(); });
            }
            break;
        }

        const QStringView lineText = QStringView(text).mid(lineStart, lineEnd - lineStart);
        bytes_.clear();
        AppendBytes(lineText, bytes_, charset_);
        const int after = formatter_->FormatLine(bytes_, before, runs_);
        // A long line has its formats set only around the change: the rest
        // of it would cost far more than a key may.
        const bool longLine = lineText.size() > kLongLine;
        ApplyFormats(at, lineText, longLine ? changedFrom - kLongLine : at,
                     longLine ? changedTo + kLongLine : at + static_cast<int>(lineText.size()));
        formattedFrom = (*ends)[line];
        (*ends)[line] = static_cast<std::int8_t>(after);
        before = after;
        previousChanged = changed;

        if (lineEnd < text.size()) {
            lineStart = lineEnd + 1;
            ++line;
            continue;
        }
        block = block.next();
        if (!block.isValid()) {
            break;
        }
        text = block.text();
        ends = &EndsOf(block, text);
        lineStart = 0;
        line = 0;
    }
    edit.endEditBlock();
    changingFormats_ = false;
    if (document_->isModified() != modified) {
        document_->setModified(modified);
    }
}

void LineReformatter::ReformatPending() {
    scheduled_ = false;
    if (pending_.empty()) {
        return;
    }
    const Pending next = pending_.front();
    pending_.erase(pending_.begin());
    Reformat(next.from.position(), next.through.position());
    if (!pending_.empty() && !scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] { ReformatPending(); });
    }
}

void LineReformatter::ApplyFormats(int at, QStringView line, int from, int to) {
    QTextCursor cursor(document_);
    // Byte positions of the runs as the widget's: one character per byte in
    // an 8-bit document, one per UTF-8 sequence (two beyond U+FFFF).
    std::size_t byte = 0;
    int widget = 0;
    const auto widgetAt = [&](std::size_t target) {
        while (byte < target && byte < bytes_.size()) {
            int bytes = 1;
            widget += charset_ == TextCharset::kUtf8
                          ? WidgetLength(static_cast<unsigned char>(bytes_[byte]), bytes)
                          : 1;
            byte += static_cast<std::size_t>(bytes);
        }
        return std::min(widget, static_cast<int>(line.size()));
    };
    for (const RtfRun& run : runs_) {
        const int start = std::max(at + widgetAt(run.start), from);
        const int end = std::min(at + widgetAt(run.start + run.length), to);
        if (start >= end) {
            if (start >= to) {
                break;
            }
            continue;
        }
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(CharFormatOf(run));
    }
}

}  // namespace nbx::detail

void TVxRichEdit::FormatLinesAsEdited(std::unique_ptr<nbx::LineFormatter> formatter,
                                      const std::vector<int>& lineStates) {
    reformatter_ = std::make_unique<nbx::detail::LineReformatter>(
        Document(), Charset(), std::move(formatter), lineStates, changingFormats_);
}
