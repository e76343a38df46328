/*
 * Turns RTF into plain text plus runs of equal colour, bold and italic, in a single forward pass.
 * Reader dispatches on each byte: braces save and restore the group state, control words change
 * that state or produce characters, and everything else is plain text. What belongs to the body
 * passes through Append, which first writes a paragraph mark still held back, then extends the
 * last run or starts a new one. Colours are looked up at that moment, so the colour table has to
 * come before the text that uses it.
 */
#include "syntax/rtf_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/ansi_codepage.h"
#include "platform/hex_digit.h"

namespace nbx {

namespace {

// Where the text of the current group goes. The body is kept, the colour table is read only for
// its entries, and the text of the other two is dropped.
enum class Destination : std::uint8_t { kBody, kSkip, kFontTable, kColourTable };

// Copied on "{" and put back on "}", so a change made inside a group, its destination included,
// ends with that group.
struct GroupState {
    int colour = -1;  // index into the colour table; -1 for none
    bool bold = false;
    bool italic = false;
    Destination destination = Destination::kBody;
    int unicodeFallback = 1;  // \uc: characters that stand in for each \u
};

// The formatting with the colour already looked up, compared to decide whether two pieces share a
// run. The colour stays 0 while defaultColour is set, so two default formats compare equal.
struct Format {
    std::uint32_t colour = 0;
    bool defaultColour = true;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const Format&, const Format&) = default;
};

// Deeper groups are counted but share the state of the deepest one kept, so
// a flood of "{" costs no memory.
constexpr std::size_t kMaxDepth = 1024;
// Parameters beyond this are clamped; real ones are 16-bit or 32-bit.
constexpr long long kMaxParameter = 2'000'000'000;

// Destinations whose text is not part of the document.
constexpr std::string_view kSkippedDestinations[] = {
    "annotation",   "atnauthor",
    "atnid",        "author",
    "bkmkend",      "bkmkstart",
    "buptim",       "colorschememapping",
    "comment",      "company",
    "creatim",      "datastore",
    "do",           "doccomm",
    "filetbl",      "fldinst",
    "footer",       "footerf",
    "footerl",      "footerr",
    "footnote",     "generator",
    "header",       "headerf",
    "headerl",      "headerr",
    "info",         "keywords",
    "latentstyles", "listoverridetable",
    "listtable",    "manager",
    "mmathPr",      "nonshppict",
    "object",       "objdata",
    "operator",     "pgdsctbl",
    "pict",         "printim",
    "private",      "revtbl",
    "revtim",       "rsidtbl",
    "rxe",          "shp",
    "shppict",      "stylesheet",
    "subject",      "tc",
    "themedata",    "title",
    "txe",          "xe",
    "xmlnstbl",
};

bool IsSkippedDestination(std::string_view word) {
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Windows-1251 bytes of the named special characters.
std::optional<char> SpecialCharacter(std::string_view word) {
    struct Special {
        std::string_view word;
        unsigned char byte;
    };
    static constexpr Special kSpecials[] = {
        {"tab", '\t'},    {"emdash", 0x97}, {"endash", 0x96},    {"bullet", 0x95},
        {"lquote", 0x91}, {"rquote", 0x92}, {"ldblquote", 0x93}, {"rdblquote", 0x94},
        {"emspace", ' '}, {"enspace", ' '}, {"qmspace", ' '},
    };
    for (const Special& special : kSpecials) {
        if (special.word == word) {
            return static_cast<char>(special.byte);
        }
    }
    return std::nullopt;
}

// Good for one Read, which moves the document out. It keeps only a view of the input, so the bytes
// must outlive it.
class Reader {
  public:
    explicit Reader(std::string_view rtf) : rtf_(rtf) {}

    RtfDocument Read() {
        // Each branch consumes at least one byte, so the loop ends even on malformed input.
        while (pos_ < rtf_.size() && !ended_) {
            const char c = rtf_[pos_];
            if (c == '{') {
                ++pos_;
                OpenGroup();
            } else if (c == '}') {
                ++pos_;
                CloseGroup();
            } else if (c == '\\') {
                ++pos_;
                ControlSequence();
            } else if (c == '\r' || c == '\n') {
                ++pos_;  // raw line breaks are not text in RTF
            } else {
                PlainText();
            }
        }
        // A paragraph mark at the very end is the document's own end.
        return std::move(document_);
    }

  private:
    void OpenGroup() {
        fallbackLeft_ = 0;
        if (stack_.size() >= kMaxDepth) {
            ++overflowDepth_;
        } else {
            stack_.push_back(state_);
        }
    }

    void CloseGroup() {
        fallbackLeft_ = 0;
        if (overflowDepth_ > 0) {
            // Pairs this brace with one that pushed nothing: after 1026 opening braces the count
            // is 2, so the first two closing ones restore no state and the third pops the stack.
            --overflowDepth_;
            return;
        }
        if (stack_.empty()) {
            return;  // no group is open: nothing to close
        }
        state_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty()) {
            ended_ = true;  // the group that opened the document is closed
        }
    }

    void PlainText() {
        // Takes everything up to the next byte with a meaning of its own, so that a stretch of
        // text is appended in one piece.
        std::size_t end = pos_;
        while (end < rtf_.size()) {
            const char c = rtf_[end];
            if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n') {
                break;
            }
            ++end;
        }
        std::string_view text = rtf_.substr(pos_, end - pos_);
        pos_ = end;
        switch (state_.destination) {
            case Destination::kBody: {
                // With one fallback character due, "?abc" loses its "?" and only "abc" is
                // appended; a shorter text leaves the rest of the count for what follows.
                const std::size_t skipped = std::min<std::size_t>(fallbackLeft_, text.size());
                fallbackLeft_ -= static_cast<int>(skipped);
                text.remove_prefix(skipped);
                Append(text);
                break;
            }
            case Destination::kColourTable:
                // The colours themselves come from control words; in the text between them only
                // the semicolons that end entries matter.
                for (const char c : text) {
                    if (c == ';') {
                        EndColourEntry();
                    }
                }
                break;
            case Destination::kFontTable:
            case Destination::kSkip:
                break;
        }
    }

    void ControlSequence() {
        if (pos_ >= rtf_.size()) {
            return;
        }
        const auto c = static_cast<unsigned char>(rtf_[pos_]);
        if (IsLetter(c)) {
            ControlWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            while (digits < 2 && pos_ < rtf_.size()) {
                const int digit = HexDigitValue(static_cast<unsigned char>(rtf_[pos_]));
                if (digit < 0) {
                    break;
                }
                value = value * 16 + digit;
                ++digits;
                ++pos_;
            }
            if (digits > 0) {
                Character(static_cast<char>(value));
            }
            return;
        }
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;  // a control symbol counts as one fallback character
            return;
        }
        switch (c) {
            case '\\':
            case '{':
            case '}':
                Character(static_cast<char>(c));
                break;
            case '~':
                Character(static_cast<char>(0xA0));
                break;
            case '_':
                Character('-');
                break;
            case '*':
                // Only destinations we do not read are marked this way.
                if (state_.destination == Destination::kBody) {
                    state_.destination = Destination::kSkip;
                }
                break;
            // A backslash before a line break means \par. Of a CR LF only the CR is consumed here;
            // Read then drops the LF as a raw break.
            case '\r':
            case '\n':
                ParagraphMark();
                break;
            default:
                break;  // optional hyphen, index and formula symbols
        }
    }

    void ControlWord() {
        const std::size_t start = pos_;
        while (pos_ < rtf_.size() && IsLetter(static_cast<unsigned char>(rtf_[pos_]))) {
            ++pos_;
        }
        const std::string_view word = rtf_.substr(start, pos_ - start);
        std::optional<long long> parameter;
        bool negative = false;
        // The minus belongs to the word only when a digit follows; in "\b-x" it stays in the text.
        if (pos_ + 1 < rtf_.size() && rtf_[pos_] == '-' &&
            IsDigit(static_cast<unsigned char>(rtf_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        if (pos_ < rtf_.size() && IsDigit(static_cast<unsigned char>(rtf_[pos_]))) {
            long long value = 0;
            while (pos_ < rtf_.size() && IsDigit(static_cast<unsigned char>(rtf_[pos_]))) {
                // Clamping after every digit keeps the next multiplication far from overflow,
                // however long the number is, and lets the result fit an int below.
                value = std::min(kMaxParameter, value * 10 + (rtf_[pos_] - '0'));
                ++pos_;
            }
            parameter = negative ? -value : value;
        }
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ') {
            ++pos_;  // the delimiter belongs to the word
        }

        if (word == "bin") {
            // Binary data is skipped whatever the state: it may hold any byte.
            const auto length = static_cast<std::size_t>(std::max(0LL, parameter.value_or(0)));
            // A length beyond the input stops at its end, and a missing or negative one skips
            // nothing.
            pos_ += std::min(length, rtf_.size() - pos_);
            return;
        }
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;  // a control word counts as one fallback character
            return;
        }
        const int value = static_cast<int>(parameter.value_or(0));
        switch (state_.destination) {
            case Destination::kSkip:
                return;
            // Groups nested in the table inherit this destination, so the font entries are dropped
            // as well.
            case Destination::kFontTable:
                return;
            case Destination::kColourTable:
                if (word == "red") {
                    entry_[0] = Clamp(value);
                } else if (word == "green") {
                    entry_[1] = Clamp(value);
                } else if (word == "blue") {
                    entry_[2] = Clamp(value);
                } else {
                    return;
                }
                // Reached only by the three colour words; it tells an explicit black from an entry
                // that names no colour.
                entryHasColour_ = true;
                return;
            case Destination::kBody:
                break;
        }

        if (word == "par" || word == "line") {
            ParagraphMark();
        } else if (word == "cf") {
            state_.colour = value;
        } else if (word == "b") {
            // \b alone or with a nonzero number switches on, \b0 switches off; \i works alike.
            state_.bold = !parameter || value != 0;
        } else if (word == "i") {
            state_.italic = !parameter || value != 0;
        } else if (word == "plain") {
            state_.colour = -1;
            state_.bold = false;
            state_.italic = false;
        } else if (word == "u") {
            if (parameter) {
                UnicodeCharacter(value);
            }
        } else if (word == "uc") {
            // A negative count would otherwise reach fallbackLeft_, which PlainText converts to an
            // unsigned size.
            state_.unicodeFallback = std::max(0, value);
        } else if (word == "fonttbl") {
            state_.destination = Destination::kFontTable;
        } else if (word == "colortbl") {
            state_.destination = Destination::kColourTable;
            // A later table replaces the earlier one; runs already written keep their colours,
            // since they hold values and not indices.
            colours_.clear();
            StartColourEntry();
        } else if (IsSkippedDestination(word)) {
            state_.destination = Destination::kSkip;
        } else if (const std::optional<char> special = SpecialCharacter(word)) {
            Character(*special);
        }
    }

    static int Clamp(int value) { return std::clamp(value, 0, 255); }

    void StartColourEntry() {
        entry_ = {0, 0, 0};
        entryHasColour_ = false;
    }

    void EndColourEntry() {
        if (entryHasColour_) {
            // Packed as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0xFF8000.
            colours_.push_back(static_cast<std::uint32_t>(entry_[0]) << 16 |
                               static_cast<std::uint32_t>(entry_[1]) << 8 |
                               static_cast<std::uint32_t>(entry_[2]));
        } else {
            colours_.push_back(std::nullopt);  // ";" alone: the default colour
        }
        StartColourEntry();
    }

    void UnicodeCharacter(int value) {
        // The parameter is a signed 16-bit number.
        const auto unit = static_cast<char16_t>(static_cast<unsigned>(value) & 0xFFFFu);
        const bool lowSurrogate = unit >= 0xDC00 && unit <= 0xDFFF;
        if (!(lowSurrogate && afterHighSurrogate_)) {
            Character(static_cast<char>(ansi::FromUnicode(unit)));
        }
        // A character outside the 16-bit range comes as two units; one "?"
        // stands for the pair.
        afterHighSurrogate_ = unit >= 0xD800 && unit <= 0xDBFF;
        // Set after the call to Character, which would otherwise count this very character as its
        // own fallback. The flag above also has to come after it, because Append clears it.
        fallbackLeft_ = state_.unicodeFallback;
    }

    // Common path of escaped and special characters: a pending fallback swallows the character
    // first, whatever the destination.
    void Character(char c) {
        if (fallbackLeft_ > 0) {
            --fallbackLeft_;
            return;
        }
        if (state_.destination == Destination::kBody) {
            Append(std::string_view(&c, 1));
        } else if (state_.destination == Destination::kColourTable && c == ';') {
            EndColourEntry();
        }
    }

    // Holds the break back until more text or another mark follows, so "a\par b\par }" gives "a",
    // CR LF, "b" with nothing after it. Of several marks at the end only the last is lost.
    void ParagraphMark() {
        if (state_.destination != Destination::kBody) {
            return;
        }
        FlushBreak();
        pendingBreak_ = true;
        // The break keeps the formatting in force at the mark, not that of the text that later
        // flushes it.
        breakFormat_ = CurrentFormat();
    }

    Format CurrentFormat() const {
        Format format;
        format.bold = state_.bold;
        format.italic = state_.italic;
        // An index outside the table, or an entry without a colour, falls back to the default
        // colour.
        if (state_.colour >= 0 && static_cast<std::size_t>(state_.colour) < colours_.size() &&
            colours_[static_cast<std::size_t>(state_.colour)]) {
            format.colour = *colours_[static_cast<std::size_t>(state_.colour)];
            format.defaultColour = false;
        }
        return format;
    }

    void FlushBreak() {
        if (pendingBreak_) {
            pendingBreak_ = false;
            AppendFormatted("\r\n", breakFormat_);
        }
    }

    void Append(std::string_view text) {
        // Returning before the flag is cleared matters: a fallback "?" between two surrogates
        // arrives here as empty text and must not part the pair.
        if (text.empty()) {
            return;
        }
        afterHighSurrogate_ = false;
        // The held break belongs before this text; appending in that order also keeps the runs in
        // step with the text.
        FlushBreak();
        AppendFormatted(text, CurrentFormat());
    }

    void AppendFormatted(std::string_view text, const Format& format) {
        const std::size_t start = document_.text.size();
        document_.text += text;
        // Before the first run last_ equals the default format, so the check for an empty list is
        // needed: there is no run to extend yet. Since each append either extends the last run or
        // starts one at the old end, the runs cover the text without gaps.
        if (!document_.runs.empty() && last_ == format) {
            document_.runs.back().length += text.size();
            return;
        }
        RtfRun run;
        run.start = start;
        run.length = text.size();
        run.colour = format.colour;
        run.defaultColour = format.defaultColour;
        run.bold = format.bold;
        run.italic = format.italic;
        document_.runs.push_back(run);
        last_ = format;
    }

    std::string_view rtf_;
    std::size_t pos_ = 0;
    bool ended_ = false;

    GroupState state_;
    std::vector<GroupState> stack_;
    std::size_t overflowDepth_ = 0;
    int fallbackLeft_ = 0;
    bool afterHighSurrogate_ = false;

    // Kept outside the group state, so the table outlasts the group that declared it.
    std::vector<std::optional<std::uint32_t>> colours_;
    std::array<int, 3> entry_{};
    bool entryHasColour_ = false;

    bool pendingBreak_ = false;
    Format breakFormat_;
    Format last_;

    RtfDocument document_;
};

}  // namespace

// A new Reader for each call, so no formatting or colours carry over between documents.
RtfDocument ReadRtf(std::string_view rtf) {
    return Reader(rtf).Read();
}

}  // namespace nbx
