#include "tools/text_search.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ansi_codepage.h"
#include "platform/line_breaks.h"

namespace nbx {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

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

// The find text as it is compared: in small letters unless the case
// matters, and whether the text searched must be folded the same way first.
struct Pattern {
    Pattern(std::string_view what, SearchOptions options)
        : foldText(options.utf8 && !options.matchCase),
          exact(options.matchCase || options.utf8),
          utf8(options.utf8),
          what(options.matchCase ? std::string(what)
               : options.utf8    ? LowerCaseUtf8(what)
                                 : ansi::LowerCase(what)) {
        first[0] = static_cast<unsigned char>(this->what[0]);
        first[1] = exact ? first[0] : ansi::ToUpper(first[0]);
    }

    bool foldText;  // UTF-8 without case: searched in a copy in small letters
    bool exact;     // the bytes compare as they are
    bool utf8;
    std::string what;
    unsigned char first[2];
};

// Finds where the find text occurs in one piece of text, in rising order.
// The next place of each possible first byte is kept between calls, so that
// a piece with many occurrences is scanned about once.
class Scanner {
  public:
    Scanner(const Pattern& pattern, std::string_view text) : pattern_(pattern), text_(text) {}

    // The first p >= from with p + size <= limit where the find text occurs.
    std::size_t Next(std::size_t from, std::size_t limit) {
        const std::size_t size = pattern_.what.size();
        while (from + size <= limit) {
            std::size_t p = Place(0, from);
            if (pattern_.first[1] != pattern_.first[0]) {
                p = std::min(p, Place(1, from));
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
        std::size_t searchedFrom = kNone;  // where `at` was looked for; kNone: not yet
        std::size_t at = kNone;            // its first place from there on
    };

    std::size_t Place(int which, std::size_t from) {
        FirstByte& first = firsts_[which];
        const bool known = first.searchedFrom != kNone && first.searchedFrom <= from &&
                           (first.at == kNone || first.at >= from);
        if (!known) {
            const void* hit =
                std::memchr(text_.data() + from, pattern_.first[which], text_.size() - from);
            first.searchedFrom = from;
            first.at = hit == nullptr
                           ? kNone
                           : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        }
        return first.at;
    }

    bool RestMatches(std::size_t p) const {
        const char* at = text_.data() + p;
        const std::string& what = pattern_.what;
        if (pattern_.exact) {
            return std::memcmp(at + 1, what.data() + 1, what.size() - 1) == 0;
        }
        for (std::size_t i = 1; i < what.size(); ++i) {
            if (ansi::ToLower(static_cast<unsigned char>(at[i])) !=
                static_cast<unsigned char>(what[i])) {
                return false;
            }
        }
        return true;
    }

    const Pattern& pattern_;
    std::string_view text_;
    FirstByte firsts_[2];
};

bool WordByte(unsigned char byte, bool utf8) {
    return (utf8 && byte >= 0x80) || IsWordCharacter(byte);
}

// An occurrence found, and whether the bytes beside it belong to words
// (false at either end of the text).
struct Candidate {
    std::size_t at;
    bool wordBefore;
    bool wordAfter;
};

// Calls `found` with each occurrence that starts in [from, before) and ends
// by `limit`, in rising order, while it returns true. The text is read one
// piece at a time; an occurrence across the end of a piece is looked for in
// a few bytes copied from both sides.
template <class Found>
void ScanPieces(PiecedText& text, const Pattern& pattern, std::size_t from, std::size_t before,
                std::size_t limit, Found found) {
    const std::size_t size = text.size();
    const std::size_t m = pattern.what.size();
    limit = std::min(limit, size);
    before = std::min(before, limit >= m ? limit - m + 1 : 0);
    if (from >= before) {
        return;
    }
    const auto isWord = [&](char byte) {
        return WordByte(static_cast<unsigned char>(byte), pattern.utf8);
    };
    std::size_t start = 0;
    // The byte before the piece scanned, for the boundary of an occurrence at its start.
    char previous = 0;
    if (from > 0) {
        const std::string_view piece = text.PieceAt(from - 1, start);
        previous = piece[from - 1 - start];
    }
    std::string folded;
    std::string seam;
    for (std::size_t at = from; at < before;) {
        const std::string_view piece = text.PieceAt(at, start);
        const std::size_t end = start + piece.size();
        // Occurrences that start from here on need a byte or more of the next piece.
        const std::size_t seamFrom = end < size ? std::max(start, end - std::min(end, m)) : end;
        std::string_view searched = piece;
        if (pattern.foldText) {
            folded = LowerCaseUtf8(piece);
            searched = folded;
        }
        const std::size_t inPieceBefore = std::min(before, seamFrom);
        Scanner scanner(pattern, searched);
        const std::size_t pieceLimit = std::min(limit, end) - start;
        for (std::size_t p = scanner.Next(at - start, pieceLimit);
             p != kNone && start + p < inPieceBefore; p = scanner.Next(p + 1, pieceLimit)) {
            const bool wordBefore = start + p > 0 && isWord(p > 0 ? piece[p - 1] : previous);
            const bool wordAfter = start + p + m < size && isWord(piece[p + m]);
            if (!found(Candidate{start + p, wordBefore, wordAfter})) {
                return;
            }
        }
        const char last = piece.back();
        if (seamFrom < before && seamFrom < end) {
            // The bytes from one before seamFrom to one past the longest
            // occurrence that starts before the end of the piece.
            const std::size_t seamStart = seamFrom > 0 ? seamFrom - 1 : 0;
            if (seamFrom > start) {
                seam.assign(piece.substr(seamStart - start));
            } else {
                seam.assign(seamFrom > 0 ? 1 : 0, previous);
                seam.append(piece);
            }
            const std::size_t seamEnd = std::min(size, end + m);
            for (std::size_t next = end; next < seamEnd;) {
                std::size_t nextStart = 0;
                const std::string_view more = text.PieceAt(next, nextStart);
                const std::size_t take = std::min(seamEnd - next, nextStart + more.size() - next);
                seam.append(more.substr(next - nextStart, take));
                next += take;
            }
            if (pattern.foldText) {
                seam = LowerCaseUtf8(seam);
            }
            const std::size_t seamLimit = std::min(limit, seamEnd) - seamStart;
            Scanner seamScanner(pattern, seam);
            for (std::size_t p = seamScanner.Next(std::max(at, seamFrom) - seamStart, seamLimit);
                 p != kNone && seamStart + p < std::min(before, end);
                 p = seamScanner.Next(p + 1, seamLimit)) {
                const std::size_t position = seamStart + p;
                const bool wordBefore = position > 0 && isWord(seam[p - 1]);
                const bool wordAfter = position + m < size && isWord(seam[p + m]);
                if (!found(Candidate{position, wordBefore, wordAfter})) {
                    return;
                }
            }
        }
        previous = last;
        at = end;
    }
}

}  // namespace

bool IsWordCharacter(unsigned char byte) {
    return byte == '_' || (byte >= '0' && byte <= '9') || ansi::IsLetter(byte);
}

namespace {

// Whether an occurrence found is a whole word: a boundary lies between two
// bytes unless both belong to words.
bool IsWholeWord(const Candidate& c, std::string_view what, bool utf8) {
    return (!c.wordBefore || !WordByte(static_cast<unsigned char>(what.front()), utf8)) &&
           (!c.wordAfter || !WordByte(static_cast<unsigned char>(what.back()), utf8));
}

}  // namespace

std::optional<std::size_t> FindText(PiecedText& text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options) {
    if (what.empty() || from >= text.size()) {
        return std::nullopt;
    }
    const std::size_t limit = text.size() - from < count ? text.size() : from + count;
    std::optional<std::size_t> hit;
    ScanPieces(text, Pattern(what, options), from, limit, limit, [&](const Candidate& c) {
        if (options.wholeWord && !IsWholeWord(c, what, options.utf8)) {
            return true;
        }
        hit = c.at;
        return false;
    });
    return hit;
}

std::optional<std::size_t> FindText(std::string_view text, std::string_view what, std::size_t from,
                                    std::size_t count, SearchOptions options) {
    WholeText whole(text);
    return FindText(whole, what, from, count, options);
}

std::optional<std::size_t> FindLastText(PiecedText& text, std::string_view what, std::size_t before,
                                        SearchOptions options) {
    before = std::min(before, text.size());
    if (what.empty()) {
        return std::nullopt;
    }
    const Pattern pattern(what, options);
    // Piece by piece from the end, the last occurrence in the first piece that has one.
    while (before > 0) {
        std::size_t start = 0;
        text.PieceAt(before - 1, start);
        std::optional<std::size_t> last;
        ScanPieces(text, pattern, start, before, text.size(), [&](const Candidate& c) {
            if (!options.wholeWord || IsWholeWord(c, what, options.utf8)) {
                last = c.at;
            }
            return true;
        });
        if (last) {
            return last;
        }
        before = start;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindLastText(std::string_view text, std::string_view what,
                                        std::size_t before, SearchOptions options) {
    WholeText whole(text);
    return FindLastText(whole, what, before, options);
}

std::optional<Selection> FindNextOccurrence(PiecedText& text, Selection selection,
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

std::optional<Selection> FindNextOccurrence(std::string_view text, Selection selection,
                                            std::string_view what, SearchOptions options) {
    WholeText whole(text);
    return FindNextOccurrence(whole, selection, what, options);
}

std::optional<Selection> FindPreviousOccurrence(PiecedText& text, Selection selection,
                                                std::string_view what, SearchOptions options) {
    const auto p = FindLastText(text, what, selection.start, options);
    if (!p) {
        return std::nullopt;
    }
    return Selection{*p, what.size()};
}

std::vector<std::size_t> ReplacedPlaces(PiecedText& text, std::size_t begin, std::size_t end,
                                        std::string_view what, std::string_view with,
                                        SearchOptions options) {
    std::vector<std::size_t> places;
    end = std::min(end, text.size());
    if (what.empty() || begin >= end) {
        return places;
    }
    std::size_t pos = begin;  // where the text after the last replacement goes on
    // Step by step, the byte before an occurrence right after a replacement
    // is the last one of the text so far, not the one it replaced: whether
    // it belongs to a word, once there is such a text. The text inserted
    // is the same each time, so only whether it ends in a word matters.
    std::optional<bool> wordBeforePos;
    const bool withEndsInWord =
        !with.empty() && WordByte(static_cast<unsigned char>(with.back()), options.utf8);
    ScanPieces(text, Pattern(what, options), begin, end, end, [&](Candidate c) {
        if (c.at < pos) {
            return true;  // inside the text just replaced
        }
        if (c.at == pos && wordBeforePos) {
            c.wordBefore = *wordBeforePos;
        }
        if (options.wholeWord && !IsWholeWord(c, what, options.utf8)) {
            return true;
        }
        places.push_back(c.at);
        pos = c.at + what.size();
        wordBeforePos = with.empty() ? c.wordBefore : withEndsInWord;
        return true;
    });
    return places;
}

ReplaceAllResult ReplaceAll(std::string_view text, std::size_t begin, std::size_t end,
                            std::string_view what, std::string_view with, SearchOptions options) {
    WholeText whole(text);
    const std::vector<std::size_t> places = ReplacedPlaces(whole, begin, end, what, with, options);
    ReplaceAllResult result;
    std::string& out = result.text;
    out.reserve(text.size() - places.size() * what.size() + places.size() * with.size());
    std::size_t copied = 0;
    for (const std::size_t at : places) {
        out.append(text.substr(copied, at - copied));
        out.append(with);
        copied = at + what.size();
    }
    result.count = places.size();
    result.lastEnd = out.size();
    end = std::min(end, text.size());
    result.end = places.empty() ? end : out.size() + (end - copied);
    out.append(text.substr(copied));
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
std::optional<Selection> Search(SearchTarget& target, PiecedText& text, Selection selection,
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
bool SelectionIsOccurrence(PiecedText& text, Selection selection, const SearchDialogState& dialog) {
    return selection.length == dialog.findText.size() &&
           FindText(text, dialog.findText, selection.start, selection.length, dialog.options) ==
               selection.start;
}

void ReplaceEverywhere(SearchTarget& target, PiecedText& text, Selection selection,
                       const SearchDialogState& dialog, const std::string& with) {
    // A selection made by hand bounds the replacement; one the search made
    // is only the occurrence last found.
    const bool inSelection =
        selection.length > 0 && !SelectionIsOccurrence(text, selection, dialog);
    const std::size_t begin = inSelection ? selection.start : 0;
    const std::size_t end = inSelection ? selection.start + selection.length : text.size();
    const std::string& what = dialog.findText;
    const std::vector<std::size_t> places =
        ReplacedPlaces(text, begin, end, what, with, dialog.options);
    if (places.empty()) {
        target.Tell(SearchNote::kNotFound, what, 0);
        return;
    }
    target.BeginUndoStep();
    target.ReplacePlaces(places, what.size(), with);
    // Each replacement moves what follows it on by the same difference.
    const auto moved = [&](std::size_t at, std::size_t before) {
        return at + before * with.size() - before * what.size();
    };
    if (inSelection) {
        target.SetSelection({begin, moved(end, places.size()) - begin});
    } else {
        target.SetSelection({moved(places.back(), places.size() - 1) + with.size(), 0});
    }
    target.Tell(SearchNote::kReplaced, what, places.size());
}

}  // namespace

void SearchSession::Find(SearchTarget& target, const SearchDialogState& dialog,
                         bool replaceDialog) {
    last_ = replaceDialog ? SearchKind::kFindWithReplaceDialog : SearchKind::kFind;
    if (dialog.findText.empty()) {
        return;
    }
    const std::unique_ptr<PiecedText> text = target.Text();
    if (const auto found =
            Search(target, *text, {target.SelectionStart(), target.SelectionLength()}, dialog)) {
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
    const std::unique_ptr<PiecedText> text = target.Text();
    const Selection selection{target.SelectionStart(), target.SelectionLength()};
    if (replaceDialog.replaceAll) {
        ReplaceEverywhere(target, *text, selection, replaceDialog, with);
        replaceDialog.replaceAll = false;
        return;
    }

    // The occurrence selected is replaced; otherwise the next one in the
    // direction chosen, found as Find finds it.
    std::optional<Selection> found;
    if (SelectionIsOccurrence(*text, selection, replaceDialog)) {
        found = selection;
    } else {
        const Selection from =
            replaceDialog.up ? Selection{selection.start + 1, 0} : Selection{selection.start, 0};
        found = Search(target, *text, from, replaceDialog);
    }
    if (!found) {
        return;
    }
    target.SetSelection(*found);
    target.ReplaceSelection(with);
    // The next occurrence is selected, so that the next press replaces it
    // and a key typed meanwhile overwrites nothing else.
    const std::unique_ptr<PiecedText> after = target.Text();
    const std::optional<Selection> next =
        replaceDialog.up ? FindPreviousOccurrence(*after, {found->start, 0}, replaceDialog.findText,
                                                  replaceDialog.options)
                         : FindNextOccurrence(*after, {found->start + with.size(), 0},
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
