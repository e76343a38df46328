#include "tools/text_search.h"

#include <algorithm>
#include <cstring>

#include "platform/ansi_codepage.h"

namespace nbx {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Finds where the bytes of the find text occur in one text, in rising order.
// The next place of each possible first byte is kept between calls, so that
// a Replace All over the whole text scans it about once.
// UTF-8 in small letters where a letter's small form has as many bytes:
// ASCII and the Cyrillic letters of U+0400..U+042F and Ґ.
std::string LowerCaseUtf8(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& byte = reinterpret_cast<unsigned char&>(out[i]);
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<unsigned char>(byte + ('a' - 'A'));
        } else if (i + 1 < out.size() && (byte == 0xD0 || byte == 0xD2)) {
            auto& next = reinterpret_cast<unsigned char&>(out[i + 1]);
            if (byte == 0xD0 && next >= 0x80 && next <= 0x8F) {  // Ѐ..Џ
                byte = 0xD1;
                next = static_cast<unsigned char>(next + 0x10);
            } else if (byte == 0xD0 && next >= 0x90 && next <= 0x9F) {  // А..П
                next = static_cast<unsigned char>(next + 0x20);
            } else if (byte == 0xD0 && next >= 0xA0 && next <= 0xAF) {  // Р..Я
                byte = 0xD1;
                next = static_cast<unsigned char>(next - 0x20);
            } else if (byte == 0xD2 && next == 0x90) {  // Ґ
                next = 0x91;
            }
            ++i;
        }
    }
    return out;
}

class Scanner {
  public:
    // UTF-8 without case is searched in a copy in small letters, whose bytes
    // lie where those of the text do.
    Scanner(std::string_view text, std::string_view what, bool matchCase, bool utf8 = false)
        : folded_(utf8 && !matchCase ? LowerCaseUtf8(text) : std::string()),
          text_(utf8 && !matchCase ? std::string_view(folded_) : text),
          what_(matchCase ? std::string(what)
                : utf8    ? LowerCaseUtf8(what)
                          : ansi::LowerCase(what)),
          matchCase_(matchCase || utf8) {
        first_[0].byte = static_cast<unsigned char>(what_[0]);
        first_[1].byte = matchCase_ ? first_[0].byte : ansi::ToUpper(first_[0].byte);
    }

    // The first p >= from with p + size <= limit where the find text occurs.
    std::size_t Next(std::size_t from, std::size_t limit) {
        const std::size_t size = what_.size();
        while (from + size <= limit) {
            std::size_t p = Place(first_[0], from);
            if (first_[1].byte != first_[0].byte) {
                p = std::min(p, Place(first_[1], from));
            }
            if (p == kNone || p + size > limit) {
                return kNone;
            }
            if (RestMatches(p)) {
                return p;
            }
            from = p + 1;
        }
        return kNone;
    }

  private:
    struct FirstByte {
        unsigned char byte = 0;
        std::size_t searchedFrom = kNone;  // where `at` was looked for; kNone: not yet
        std::size_t at = kNone;            // its first place from there on
    };

    std::size_t Place(FirstByte& first, std::size_t from) const {
        const bool known = first.searchedFrom != kNone && first.searchedFrom <= from &&
                           (first.at == kNone || first.at >= from);
        if (!known) {
            const void* hit = std::memchr(text_.data() + from, first.byte, text_.size() - from);
            first.searchedFrom = from;
            first.at = hit == nullptr
                           ? kNone
                           : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        }
        return first.at;
    }

    bool RestMatches(std::size_t p) const {
        const char* at = text_.data() + p;
        if (matchCase_) {
            return std::memcmp(at + 1, what_.data() + 1, what_.size() - 1) == 0;
        }
        for (std::size_t i = 1; i < what_.size(); ++i) {
            if (ansi::ToLower(static_cast<unsigned char>(at[i])) !=
                static_cast<unsigned char>(what_[i])) {
                return false;
            }
        }
        return true;
    }

    std::string folded_;
    std::string_view text_;
    std::string what_;  // in small letters unless the case matters
    bool matchCase_;
    FirstByte first_[2];
};

bool WordByte(unsigned char byte, bool utf8) {
    return (utf8 && byte >= 0x80) || IsWordCharacter(byte);
}

bool WordCharacterAt(std::string_view text, std::size_t at, bool utf8) {
    return WordByte(static_cast<unsigned char>(text[at]), utf8);
}

// A word boundary lies between two bytes unless both belong to words.
bool EndsOnBoundary(std::string_view text, std::size_t end, bool utf8) {
    return end == text.size() || !WordCharacterAt(text, end - 1, utf8) ||
           !WordCharacterAt(text, end, utf8);
}

bool StartsOnBoundary(std::string_view text, std::size_t start, bool utf8) {
    return start == 0 || !WordCharacterAt(text, start - 1, utf8) ||
           !WordCharacterAt(text, start, utf8);
}

Selection AfterReplacing(std::size_t start, std::size_t inserted, std::size_t newSize) {
    const std::size_t caret = start + inserted;
    return {caret, std::min(inserted, newSize - caret)};
}

}  // namespace

bool IsWordCharacter(unsigned char byte) {
    return byte == '_' || (byte >= '0' && byte <= '9') || ansi::IsLetter(byte);
}

std::optional<std::size_t> FindText(std::string_view text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options) {
    if (what.empty() || from >= text.size()) {
        return std::nullopt;
    }
    const std::size_t limit = text.size() - from < count ? text.size() : from + count;
    Scanner scanner(text, what, options.matchCase, options.utf8);
    for (std::size_t p = scanner.Next(from, limit); p != kNone; p = scanner.Next(p + 1, limit)) {
        if (!options.wholeWord || (StartsOnBoundary(text, p, options.utf8) &&
                                   EndsOnBoundary(text, p + what.size(), options.utf8))) {
            return p;
        }
    }
    return std::nullopt;
}

std::optional<Selection> FindNextOccurrence(std::string_view text, Selection selection,
                                            std::string_view what, SearchOptions options) {
    const std::size_t from = selection.start + (selection.length > 0 ? 1 : 0);
    if (from >= text.size()) {
        return std::nullopt;
    }
    const auto p = FindText(text, what, from, text.size() - from, options);
    if (!p) {
        return std::nullopt;
    }
    return Selection{*p, what.size()};
}

std::optional<Replacement> ReplaceOnce(std::string_view text, std::size_t selectionStart,
                                       std::string_view what, std::string_view with,
                                       SearchOptions options) {
    if (selectionStart >= text.size()) {
        return std::nullopt;
    }
    const auto p = FindText(text, what, selectionStart, text.size() - selectionStart, options);
    if (!p) {
        return std::nullopt;
    }
    const std::size_t newSize = text.size() - what.size() + with.size();
    return Replacement{{*p, what.size()}, AfterReplacing(*p, with.size(), newSize)};
}

ReplaceAllResult ReplaceAll(std::string_view text, std::size_t selectionStart,
                            std::string_view what, std::string_view with, SearchOptions options) {
    ReplaceAllResult result;
    if (what.empty() || selectionStart >= text.size()) {
        result.text = text;
        return result;
    }
    std::string& out = result.text;
    out.reserve(with.size() > what.size() ? text.size() + text.size() / 4 : text.size());
    out.append(text, 0, selectionStart);

    Scanner scanner(text, what, options.matchCase, options.utf8);
    std::size_t pos = selectionStart;  // in `text`; out holds the new text before it
    std::size_t lastStart = 0;
    std::size_t from = pos;
    for (std::size_t p; (p = scanner.Next(from, text.size())) != kNone;) {
        if (options.wholeWord) {
            // Step by step, the byte before an occurrence right at the caret
            // is the last inserted one, not the one it replaced.
            const bool startOk =
                p > pos ? StartsOnBoundary(text, p, options.utf8)
                        : out.empty() ||
                              !WordByte(static_cast<unsigned char>(out.back()), options.utf8) ||
                              !WordCharacterAt(text, p, options.utf8);
            if (!startOk || !EndsOnBoundary(text, p + what.size(), options.utf8)) {
                from = p + 1;
                continue;
            }
        }
        out.append(text, pos, p - pos);
        lastStart = out.size();
        out.append(with);
        if (++result.count <= ReplaceAllResult::kRecordedStarts) {
            result.starts.push_back(lastStart);
        }
        pos = from = p + what.size();
    }
    out.append(text, pos);
    if (result.count > ReplaceAllResult::kRecordedStarts) {
        result.starts.clear();
    }
    if (result.count > 0) {
        result.selection = AfterReplacing(lastStart, with.size(), out.size());
    }
    return result;
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

void SearchSession::Find(SearchTarget& target, const SearchDialogState& dialog,
                         bool replaceDialog) {
    last_ = replaceDialog ? SearchKind::kFindWithReplaceDialog : SearchKind::kFind;
    const std::string text = target.Text();
    const auto found = FindNextOccurrence(text, {target.SelectionStart(), target.SelectionLength()},
                                          dialog.findText, dialog.options);
    if (found) {
        target.SetSelection(*found);
    } else {
        target.ShowEndOfDocument();
    }
}

void SearchSession::Replace(SearchTarget& target, SearchDialogState& replaceDialog) {
    last_ = SearchKind::kReplace;
    const bool all = replaceDialog.replaceAll;
    const std::string& what = replaceDialog.findText;
    const std::string with = WithCrLf(replaceDialog.replaceText);
    const std::string text = target.Text();
    const std::size_t start = target.SelectionStart();

    if (!all) {
        const auto step = ReplaceOnce(text, start, what, with, replaceDialog.options);
        if (!step) {
            target.ShowEndOfDocument();
            return;
        }
        target.SetSelection(step->replaced);
        target.ReplaceSelection(with);
        target.SetSelection(step->after);
        return;
    }

    const ReplaceAllResult result = ReplaceAll(text, start, what, with, replaceDialog.options);
    if (result.count > 0) {
        target.BeginUndoStep();
    }
    if (result.count > ReplaceAllResult::kRecordedStarts) {
        // Many edits of the widget one by one would be quadratic.
        target.SetText(result.text);
        target.SetSelection(result.selection);
    } else {
        // Few: edit in place, as the user would, keeping the rest untouched.
        std::size_t size = text.size();
        for (const std::size_t at : result.starts) {
            target.SetSelection({at, what.size()});
            target.ReplaceSelection(with);
            size = size - what.size() + with.size();
            target.SetSelection(AfterReplacing(at, with.size(), size));
        }
    }
    target.ShowEndOfDocument();
    replaceDialog.replaceAll = false;
}

void SearchSession::FindNext(SearchTarget& target, const SearchDialogState& findDialog,
                             SearchDialogState& replaceDialog) {
    switch (last_) {
        case SearchKind::kNone:
            break;
        case SearchKind::kFind:
            Find(target, findDialog, false);
            break;
        case SearchKind::kReplace:
            Replace(target, replaceDialog);
            break;
        case SearchKind::kFindWithReplaceDialog:
            Find(target, replaceDialog, true);
            break;
    }
}

}  // namespace nbx
