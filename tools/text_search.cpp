#include "tools/text_search.h"

#include <algorithm>
#include <cstring>

#include "platform/ansi_codepage.h"
#include "platform/line_breaks.h"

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

std::optional<std::size_t> FindLastText(std::string_view text, std::string_view what,
                                        std::size_t before, SearchOptions options) {
    before = std::min(before, text.size());
    std::optional<std::size_t> last;
    // Forwards from the start, so that whole words are judged as a forward search judges them.
    for (std::size_t from = 0; from < before;) {
        const auto p = FindText(text, what, from, text.size() - from, options);
        if (!p || *p >= before) {
            break;
        }
        last = p;
        from = *p + 1;
    }
    return last;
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

std::optional<Selection> FindPreviousOccurrence(std::string_view text, Selection selection,
                                                std::string_view what, SearchOptions options) {
    const auto p = FindLastText(text, what, selection.start, options);
    if (!p) {
        return std::nullopt;
    }
    return Selection{*p, what.size()};
}

ReplaceAllResult ReplaceAll(std::string_view text, std::size_t begin, std::size_t end,
                            std::string_view what, std::string_view with, SearchOptions options) {
    ReplaceAllResult result;
    end = std::min(end, text.size());
    result.end = end;
    if (what.empty() || begin >= end) {
        result.text = text;
        return result;
    }
    std::string& out = result.text;
    out.reserve(with.size() > what.size() ? text.size() + text.size() / 4 : text.size());
    out.append(text, 0, begin);

    Scanner scanner(text, what, options.matchCase, options.utf8);
    std::size_t pos = begin;  // in `text`; out holds the new text before it
    std::size_t from = pos;
    for (std::size_t p; (p = scanner.Next(from, end)) != kNone;) {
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
        const std::size_t start = out.size();
        out.append(with);
        result.lastEnd = out.size();
        if (++result.count <= ReplaceAllResult::kRecordedStarts) {
            result.starts.push_back(start);
        }
        pos = from = p + what.size();
    }
    result.end = out.size() + (end - pos);
    out.append(text, pos);
    if (result.count > ReplaceAllResult::kRecordedStarts) {
        result.starts.clear();
    }
    return result;
}

std::string WithCrLf(std::string_view text) {
    return WithLineBreak(text, "\r\n");
}

// ---------------------------------------------------------------------------

std::string SearchNoteText(SearchNote note, std::string_view what, std::size_t count) {
    switch (note) {
        case SearchNote::kNoOtherOccurrence:
            return kEndOfDocumentText;
        case SearchNote::kWrapAtEnd:
            return std::string(kEndOfDocumentText) + "Продолжить поиск с начала?";
        case SearchNote::kWrapAtStart:
            return "Достигнуто начало документа. Продолжить поиск с конца?";
        case SearchNote::kNotFound:
            return "Не найдено: «" + std::string(what) + "».";
        case SearchNote::kReplaced:
            return "Заменено: " + std::to_string(count) + ".";
    }
    return {};
}

namespace {

// The occurrence a search in the dialog's direction selects, going round the
// other end when the user agrees; nothing when there is none to select.
std::optional<Selection> Search(SearchTarget& target, std::string_view text, Selection selection,
                                const SearchDialogState& dialog) {
    const std::string& what = dialog.findText;
    auto found = dialog.up ? FindPreviousOccurrence(text, selection, what, dialog.options)
                           : FindNextOccurrence(text, selection, what, dialog.options);
    if (found) {
        return found;
    }
    const auto round = dialog.up ? FindLastText(text, what, text.size(), dialog.options)
                                 : FindText(text, what, 0, text.size(), dialog.options);
    if (!round) {
        target.Tell(SearchNote::kNotFound, what, 0);
        return std::nullopt;
    }
    if (*round == selection.start && selection.length == what.size()) {
        target.Tell(SearchNote::kNoOtherOccurrence, what, 0);
        return std::nullopt;
    }
    if (!target.Tell(dialog.up ? SearchNote::kWrapAtStart : SearchNote::kWrapAtEnd, what, 0)) {
        return std::nullopt;
    }
    return Selection{*round, what.size()};
}

// Whether the selection holds exactly one occurrence of the find text.
bool SelectionIsOccurrence(std::string_view text, Selection selection,
                           const SearchDialogState& dialog) {
    return selection.length == dialog.findText.size() &&
           FindText(text, dialog.findText, selection.start, selection.length, dialog.options) ==
               selection.start;
}

void ReplaceEverywhere(SearchTarget& target, const std::string& text, Selection selection,
                       const SearchDialogState& dialog, const std::string& with) {
    // A selection made by hand bounds the replacement; one the search made
    // is only the occurrence last found.
    const bool inSelection =
        selection.length > 0 && !SelectionIsOccurrence(text, selection, dialog);
    const std::size_t begin = inSelection ? selection.start : 0;
    const std::size_t end = inSelection ? selection.start + selection.length : text.size();
    const std::string& what = dialog.findText;
    const ReplaceAllResult result = ReplaceAll(text, begin, end, what, with, dialog.options);
    if (result.count == 0) {
        target.Tell(SearchNote::kNotFound, what, 0);
        return;
    }
    target.BeginUndoStep();
    if (result.count > ReplaceAllResult::kRecordedStarts) {
        // Many edits of the widget one by one would be quadratic.
        target.SetText(result.text);
    } else {
        // Few: edit in place, as the user would, keeping the rest untouched.
        for (const std::size_t at : result.starts) {
            target.SetSelection({at, what.size()});
            target.ReplaceSelection(with);
        }
    }
    if (inSelection) {
        target.SetSelection({begin, result.end - begin});
    } else {
        target.SetSelection({result.lastEnd, 0});
    }
    target.Tell(SearchNote::kReplaced, what, result.count);
}

}  // namespace

void SearchSession::Find(SearchTarget& target, const SearchDialogState& dialog,
                         bool replaceDialog) {
    last_ = replaceDialog ? SearchKind::kFindWithReplaceDialog : SearchKind::kFind;
    if (dialog.findText.empty()) {
        return;
    }
    const std::string text = target.Text();
    if (const auto found =
            Search(target, text, {target.SelectionStart(), target.SelectionLength()}, dialog)) {
        target.SetSelection(*found);
    }
}

void SearchSession::Replace(SearchTarget& target, SearchDialogState& replaceDialog) {
    last_ = SearchKind::kReplace;
    if (replaceDialog.findText.empty()) {
        replaceDialog.replaceAll = false;
        return;
    }
    const std::string with = WithCrLf(replaceDialog.replaceText);
    const std::string text = target.Text();
    const Selection selection{target.SelectionStart(), target.SelectionLength()};
    if (replaceDialog.replaceAll) {
        ReplaceEverywhere(target, text, selection, replaceDialog, with);
        replaceDialog.replaceAll = false;
        return;
    }

    // The occurrence selected is replaced; otherwise the next one in the
    // direction chosen, found as Find finds it.
    std::optional<Selection> found;
    if (SelectionIsOccurrence(text, selection, replaceDialog)) {
        found = selection;
    } else {
        const Selection from =
            replaceDialog.up ? Selection{selection.start + 1, 0} : Selection{selection.start, 0};
        found = Search(target, text, from, replaceDialog);
    }
    if (!found) {
        return;
    }
    target.SetSelection(*found);
    target.ReplaceSelection(with);
    // The next occurrence is selected, so that the next press replaces it
    // and a key typed meanwhile overwrites nothing else.
    const std::string after = target.Text();
    const std::optional<Selection> next =
        replaceDialog.up ? FindPreviousOccurrence(after, {found->start, 0}, replaceDialog.findText,
                                                  replaceDialog.options)
                         : FindNextOccurrence(after, {found->start + with.size(), 0},
                                              replaceDialog.findText, replaceDialog.options);
    if (next) {
        target.SetSelection(*next);
    }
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
