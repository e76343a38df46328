/*
 * Turns Object Pascal text into RTF with two scanners that share the keyword list, the styles and
 * the frames. One steps token by token: SetLine reads the first token, NextToken picks a routine
 * by byte or goes on with an open comment, and GetTokenStyle and FormatToken give the look. The
 * other, WriteBody, runs over whole pieces, writes straight into the output and returns how many
 * bytes it took. Both keep range_, which carries comments, asm blocks and property declarations
 * across lines. A rule changed in one scanner must be changed in the other as well.
 */
#include "syntax/qevPas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/line_breaks.h"

#ifdef NBX_X86_VECTORS
#include <emmintrin.h>
#endif

namespace nbx {

namespace {

// What a matching word does beyond being a keyword.
enum class Rule : std::uint8_t {
    kAlways,      // a keyword in every range
    kInProperty,  // a keyword only inside a property declaration
    kProperty,    // opens a property declaration
    kAsm,         // opens an asm block
    kEnd,         // closes an asm block or a property declaration
};

// The hash is the sum of the letters' places in the alphabet, whatever their case: "End" is 5 + 14
// + 4 = 23, and so is "In" with 9 + 14. Words that share a hash must stand next to each other in
// the list.
struct Keyword {
    std::size_t hash;
    std::string_view word;
    Rule rule;
};

constexpr Rule A = Rule::kAlways;
constexpr Rule P = Rule::kInProperty;

// By hash, in the order each recogniser compares them.
constexpr Keyword kKeywords[] = {
    {15, "If", A},
    {19, "Do", A},
    {19, "And", A},
    {20, "As", A},
    {21, "Of", A},
    {23, "End", Rule::kEnd},
    {23, "In", A},
    {25, "Far", A},
    {27, "Cdecl", A},
    {28, "Is", A},
    {28, "Read", P},
    {28, "Case", A},
    {32, "Label", A},
    {32, "Mod", A},
    {32, "File", A},
    {33, "Or", A},
    {33, "Asm", Rule::kAsm},
    {35, "Nil", A},
    {35, "To", A},
    {35, "Div", A},
    {37, "Begin", A},
    {38, "Near", A},
    {39, "For", A},
    {39, "Shl", A},
    {40, "Packed", A},
    {41, "Else", A},
    {41, "Var", A},
    {44, "Set", A},
    {45, "Shr", A},
    {47, "Then", A},
    {49, "Not", A},
    {52, "Pascal", A},
    {52, "Raise", A},
    {54, "Class", A},
    {55, "Object", A},
    {56, "Index", P},
    {56, "Out", A},
    {57, "Goto", A},
    {57, "While", A},
    {57, "Xor", A},
    {59, "Safecall", A},
    {60, "With", A},
    {61, "Dispid", A},
    {63, "Public", A},
    {63, "Record", A},
    {63, "Array", A},
    {63, "Try", A},
    {63, "Inline", A},
    {64, "Unit", A},
    {64, "Uses", A},
    {65, "Repeat", A},
    {66, "Type", A},
    {69, "Default", A},
    {69, "Dynamic", A},
    {69, "Message", A},
    {71, "Stdcall", A},
    {71, "Const", A},
    {73, "Except", A},
    {75, "Write", P},
    {76, "Until", A},
    {79, "Finally", A},
    {81, "Stored", P},
    {81, "Interface", A},
    {84, "Abstract", A},
    {85, "Forward", A},
    {85, "Library", A},
    {87, "String", A},
    {88, "Program", A},
    {91, "Downto", A},
    {91, "Private", A},
    {92, "Inherited", A},
    {94, "Assembler", A},
    {94, "Readonly", P},
    {95, "Absolute", A},
    {96, "Published", A},
    {96, "Override", A},
    {97, "Threadvar", A},
    {98, "Export", A},
    {98, "Nodefault", P},
    {99, "External", A},
    {100, "Automated", A},
    {101, "Register", A},
    {102, "Function", A},
    {103, "Virtual", A},
    {105, "Procedure", A},
    {106, "Protected", A},
    {117, "Exports", A},
    {129, "Dispinterface", A},
    {133, "Property", Rule::kProperty},
    {136, "Finalization", A},
    {141, "Writeonly", P},
    {143, "Destructor", A},
    {166, "Constructor", A},
    {166, "Implementation", A},
    {168, "Initialization", A},
    {191, "Resourcestring", A},
    {191, "Stringresource", A},
};

constexpr std::size_t kKeywordCount = std::size(kKeywords);

// Run by the compiler, so a new word with a wrong hash or in the wrong place stops the build. The
// ascending order is what lets FirstWithHash and EndOfHash bound the words of one hash; the order
// among words of equal hash is free.
constexpr bool HashesAreRightAndSorted() {
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        if (KeywordHash(kKeywords[i].word) != kKeywords[i].hash || kKeywords[i].hash >= 192 ||
            (i > 0 && kKeywords[i - 1].hash > kKeywords[i].hash)) {
            return false;
        }
    }
    return true;
}
static_assert(kKeywordCount == 97);
static_assert(HashesAreRightAndSorted());

// Index of the first keyword whose hash is not below the given one, or kKeywordCount past the end.
// For 23 this is 5, the place of "End".
constexpr std::size_t FirstWithHash(std::size_t hash) {
    std::size_t i = 0;
    while (i < kKeywordCount && kKeywords[i].hash < hash) {
        ++i;
    }
    return i;
}

// One past the last word of a hash, found as the start of the next higher one: for 23 it is 7, so
// the words 5 and 6, "End" and "In", are compared.
constexpr std::size_t EndOfHash(std::size_t hash) {
    return FirstWithHash(hash + 1);
}

// The hashes that have words, each once.
constexpr std::size_t kHashCount = [] {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        // Adds one at the first word of each run of equal hashes, which is right because the list
        // is sorted.
        count += i == 0 || kKeywords[i - 1].hash != kKeywords[i].hash;
    }
    return count;
}();
static_assert(kHashCount == 66);

constexpr std::array<std::size_t, kHashCount> kHashes = [] {
    std::array<std::size_t, kHashCount> hashes{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        if (i == 0 || kKeywords[i - 1].hash != kKeywords[i].hash) {
            hashes[n++] = kKeywords[i].hash;
        }
    }
    return hashes;
}();

// NUL counts as a line end, so a loop that runs to the end of a line also stops at the end of the
// text without a length check.
constexpr bool IsLineEnd(unsigned char c) {
    return c == 0 || c == '\n' || c == '\r';
}

// Tabs and the other control characters are blanks too. CR and LF are kept out because a line
// break is a token of its own.
constexpr bool IsBlank(unsigned char c) {
    return c >= 1 && c <= 32 && c != '\n' && c != '\r';
}

constexpr bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// By kind: asm 9, comment 1, identifier 2, keyword 3, end 9, number 4,
// space 5, string 6, symbol 7, other 8. A table, not a switch: this runs
// once a token, and the kinds come in no order a branch could learn.
constexpr std::array<std::uint8_t, 10> kStyles = {9, 1, 2, 3, 9, 4, 5, 6, 7, 8};

// What comes before and after the text of each style, eight bytes each,
// copied whole and then counted: no branch on the style.
struct Frame {
    // Neither array ends in a NUL; the lengths say how many of the eight bytes count. The bytes
    // copied beyond them are overwritten by what is written next or cut off when the output is
    // trimmed.
    char before[8];
    std::uint8_t beforeLength;
    char after[8];
    std::uint8_t afterLength;
};

// The digit after \cf is the style number itself. Style 1 becomes "\cf1 \i " before and "\i0 "
// after the text, style 3 the same with bold; the other styles have five bytes before and nothing
// after.
constexpr std::array<Frame, 10> kFrames = [] {
    std::array<Frame, 10> frames{};
    for (int s = 0; s < 10; ++s) {
        const char word[] = {'\\', 'c', 'f', static_cast<char>('0' + s), ' '};
        std::copy(word, word + 5, frames[s].before);
        frames[s].beforeLength = 5;
    }
    const auto italic = std::string_view("\\i \\i0 ");
    const auto bold = std::string_view("\\b \\b0 ");
    for (const auto& [s, marks] : {std::pair{1, italic}, std::pair{3, bold}}) {
        std::copy(marks.begin(), marks.begin() + 3, frames[s].before + 5);
        frames[s].beforeLength = 8;
        std::copy(marks.begin() + 3, marks.end(), frames[s].after);
        frames[s].afterLength = 4;
    }
    return frames;
}();

}  // namespace

// Fills the two dispatch tables of the token scanner, so that NextToken and IdentProc reach their
// routine by one index each.
TqevPasRTF::TqevPasRTF(std::int32_t plain, std::int32_t keyword, std::int32_t comment,
                       std::int32_t literal, const SystemColourFunction& systemColour,
                       std::string_view fontName)
    : TqevRTFSyntax(fontName) {
    // All hashes start out as plain identifiers; the fold below then puts one instance of
    // KeywordFunc at each of the 66 hashes that have words.
    KeywordTable.fill(&TqevPasRTF::AltFunc);
    [this]<std::size_t... I>(std::index_sequence<I...>) {
        ((KeywordTable[kHashes[I]] = &TqevPasRTF::KeywordFunc<kHashes[I]>), ...);
    }
    (std::make_index_sequence<kHashCount>{});

    // The order of the tests matters: NUL, LF and CR are picked out before the test for 32 and
    // below, which would take them as blanks. kStarts sorts the bytes by the same tests for
    // WriteBody, and the two must stay alike.
    for (int c = 0; c < 256; ++c) {
        ScanRoutine routine = &TqevPasRTF::SymbolProc;
        if (c == 0) {
            routine = &TqevPasRTF::NullProc;
        } else if (c == '\n' || c == '\r') {
            routine = &TqevPasRTF::LineBreakProc;
        } else if (c <= 32) {
            routine = &TqevPasRTF::SpaceProc;
        } else if (c == '#') {
            routine = &TqevPasRTF::AsciiCharProc;
        } else if (c == '$') {
            routine = &TqevPasRTF::IntegerProc;
        } else if (c == '\'') {
            routine = &TqevPasRTF::StringProc;
        } else if (c == '(') {
            routine = &TqevPasRTF::RoundOpenProc;
        } else if (c == '.') {
            routine = &TqevPasRTF::PointProc;
        } else if (c == '/') {
            routine = &TqevPasRTF::SlashProc;
        } else if (IsDigit(static_cast<unsigned char>(c))) {
            routine = &TqevPasRTF::NumberProc;
        } else if (c == ':' || c == '>') {
            routine = &TqevPasRTF::ColonOrGreaterProc;
        } else if (c == ';') {
            routine = &TqevPasRTF::SemiColonProc;
        } else if (c == '<') {
            routine = &TqevPasRTF::LowerProc;
        } else if (c == '@') {
            routine = &TqevPasRTF::AddressOpProc;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            routine = &TqevPasRTF::IdentProc;
        } else if (c == '{') {
            routine = &TqevPasRTF::BraceOpenProc;
        } else if (c == '|' || c >= 127) {
            routine = &TqevPasRTF::UnknownProc;
        }
        CharTable[static_cast<std::size_t>(c)] = routine;
    }

    range_ = PasRange::prNormal;
    AsmStart = false;

    // In the order of styles 1 to 8 of kStyles. Numbers (4) and strings (6) thus share the literal
    // colour, identifiers (2) and symbols (7) the plain one.
    const std::int32_t colours[] = {comment, plain, keyword, literal, 0, literal, plain, 0x008000};
    BuildColorTable(colours, systemColour);
}

// Keeps the pointer, not a copy, so the text must end in a NUL and outlive the scan. The range is
// left as it was, which lets a comment go on from the line before. The first token is read here
// already, so a different range has to be set before this call.
void TqevPasRTF::SetLine(const char* text, int line) {
    text_ = text != nullptr ? text : "";
    run_ = 0;
    lineNumber_ = line;
    NextToken();
}

void TqevPasRTF::NextToken() {
    AsmStart = false;
    // Kept so that SaveToStream can scan the current token a second time from the state it was
    // first met in.
    rangeBeforeToken_ = range_;
    tokenStart_ = run_;
    // An open comment is resumed before the byte is looked at, or its words would be scanned as
    // code. Asm blocks and property declarations use the ordinary routines and differ later, in
    // the style or in the keyword rules.
    switch (range_) {
        case PasRange::prAnsiComment:
        case PasRange::prAnsiCommentInAsm:
            AnsiCommentProc();
            break;
        case PasRange::prBraceComment:
        case PasRange::prBraceCommentInAsm:
            BraceCommentProc();
            break;
        default:
            (this->*CharTable[At(run_)])();
            break;
    }
}

bool TqevPasRTF::AtEnd() {
    return tokenKind_ == PasTokenKind::ptEnd;
}

std::string TqevPasRTF::GetToken() {
    return std::string(text_ + tokenStart_, run_ - tokenStart_);
}

int TqevPasRTF::GetTokenStyle() {
    PasTokenKind kind = tokenKind_;
    // The range after the token: the asm that opens a block and the end that
    // closes it keep the keyword style.
    if (!AsmStart && range_ == PasRange::prAsm && kind != PasTokenKind::ptComment &&
        kind != PasTokenKind::ptEnd && kind != PasTokenKind::ptSpace) {
        // In an asm block "mov" thus gets style 9 instead of 2, while a space keeps 5 and a
        // comment 1.
        kind = PasTokenKind::ptAsm;
    }
    return kStyles[static_cast<std::size_t>(kind)];
}

// Puts a backslash before each character that RTF would read as markup: "a{b\c" becomes "a\{b\\c".
void TqevPasRTF::EscapeText(std::string& text) {
    // One pass gives the same as doubling the backslashes first and escaping
    // the braces after.
    std::size_t special = 0;
    while (special < text.size() && text[special] != '\\' && text[special] != '{' &&
           text[special] != '}') {
        ++special;
    }
    // Text without such characters, an empty one included, is left untouched and costs no
    // allocation.
    if (special == text.size()) {
        return;
    }
    std::string escaped(text, 0, special);
    escaped.reserve(text.size() + 8);
    for (; special < text.size(); ++special) {
        const char c = text[special];
        if (c == '\\' || c == '{' || c == '}') {
            escaped += '\\';
        }
        escaped += c;
    }
    text = std::move(escaped);
}

// The room a token takes beside its text: "\\cf1 \\i " and "\\i0 ", each
// written as eight bytes.
constexpr std::size_t kTokenFrame = 16;

// Styles outside 0 to 9 have no frame and go to the base class. The text is written as given,
// without escaping. It must not point into `out`, whose bytes may move when it grows.
void TqevPasRTF::FormatToken(int style, std::string_view text, std::string& out) {
    if (style < 0 || style > 9) {
        TqevRTFSyntax::FormatToken(style, text, out);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + kTokenFrame + text.size());
    // WriteToken copies eight bytes for each half of the frame, so the room taken is larger than
    // the token. The end it returns cuts the rest away: "x" in style 1 takes 17 bytes of room and
    // keeps 8 + 1 + 4 = 13.
    out.resize(static_cast<std::size_t>(WriteToken(style, text, out.data() + at) - out.data()));
}

// Needs a style from 0 to 9 and room for kTokenFrame bytes beside the text, as both halves of the
// frame are copied at full width. Returns the place after the bytes that count.
char* TqevPasRTF::WriteToken(int style, std::string_view text, char* to) {
    const Frame& frame = kFrames[static_cast<std::size_t>(style)];
    std::memcpy(to, frame.before, 8);
    to += frame.beforeLength;
    std::memcpy(to, text.data(), text.size());
    to += text.size();
    std::memcpy(to, frame.after, 8);
    return to + frame.afterLength;
}

// The colour table has to stand before the body, whose \cf words refer to it by number.
void TqevPasRTF::WriteHead(std::string& out) const {
    out += header_;
    out += colorTable_;
    out += paragraphDefaults_;
    out += "\\f2 ";
}

void TqevPasRTF::SaveToStream(std::string& stream) {
    // The same document as the loop over the tokens writes, from the current
    // token on, without a copy of each.
    WriteHead(stream);
    // The current token has been scanned once and may have changed the range. If it was the end of
    // a comment from an earlier line, such as "text }", the range is already normal, and without
    // this step "text" would come out as an identifier.
    range_ = rangeBeforeToken_;
    const char* rest = text_ + tokenStart_;
    // The whole rest goes in as one last piece, so nothing is held back. The NUL that ends the
    // text serves as the closing byte WriteBody needs at `size`.
    WriteBody(rest, std::strlen(rest), true, stream);
    WriteTail(stream);
}

namespace {

// What the byte at the start of a token begins.
enum Start : std::uint8_t {
    kEndOfText,
    kBlankRun,
    kLineBreak,
    kCharCode,
    kHexNumber,
    kQuote,
    kRoundOpen,
    kPoint,
    kSlash,
    kDigit,
    kColonOrGreater,
    kSemicolon,
    kLower,
    kAddress,
    kLetter,
    kBraceOpen,
    kUnknown,
    kSymbol,
};

constexpr std::array<Start, 256> kStarts = [] {
    // The same classes as CharTable, but as small numbers for the switch in WriteBodyWith, which
    // keeps the scan in one function instead of calling a routine for each token.
    std::array<Start, 256> starts{};
    for (int c = 0; c < 256; ++c) {
        Start start = kSymbol;
        if (c == 0) {
            start = kEndOfText;
        } else if (c == '\n' || c == '\r') {
            start = kLineBreak;
        } else if (c <= 32) {
            start = kBlankRun;
        } else if (c == '#') {
            start = kCharCode;
        } else if (c == '$') {
            start = kHexNumber;
        } else if (c == '\'') {
            start = kQuote;
        } else if (c == '(') {
            start = kRoundOpen;
        } else if (c == '.') {
            start = kPoint;
        } else if (c == '/') {
            start = kSlash;
        } else if (c >= '0' && c <= '9') {
            start = kDigit;
        } else if (c == ':' || c == '>') {
            start = kColonOrGreater;
        } else if (c == ';') {
            start = kSemicolon;
        } else if (c == '<') {
            start = kLower;
        } else if (c == '@') {
            start = kAddress;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            start = kLetter;
        } else if (c == '{') {
            start = kBraceOpen;
        } else if (c == '|' || c >= 127) {
            start = kUnknown;
        }
        starts[static_cast<std::size_t>(c)] = start;
    }
    return starts;
}();

// Bytes of the classes the loops of the scanner run over.
enum ByteClass : std::uint8_t {
    // One bit for each class, so a byte can be in several: "}" is 64 + 128 = 192 and LF is 2 + 128
    // = 130. All eight bits are in use, so a further class needs a wider table.
    kBlankByte = 1,       // 1..32 but CR and LF
    kLineEndByte = 2,     // NUL, CR, LF
    kIdentifierByte = 4,  // IdentifierChar
    kDigitByte = 8,
    kHexByte = 16,
    kNumberByte = 32,   // digits, "E" and "e"
    kEscapedByte = 64,  // "\\", "{", "}"
    kBraceStop = 128,   // "}" and the line ends: where a "{" comment's line stops
};

constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        std::uint8_t bits = 0;
        bits |= IsBlank(byte) ? kBlankByte : 0;
        bits |= IsLineEnd(byte) ? kLineEndByte : 0;
        bits |= IdentifierChar[byte] ? kIdentifierByte : 0;
        bits |= IsDigit(byte) ? kDigitByte : 0;
        bits |= IsHexDigit(byte) ? kHexByte : 0;
        bits |= IsDigit(byte) || c == 'E' || c == 'e' ? kNumberByte : 0;
        bits |= c == '\\' || c == '{' || c == '}' ? kEscapedByte : 0;
        bits |= c == '}' || IsLineEnd(byte) ? kBraceStop : 0;
        classes[byte] = bits;
    }
    return classes;
}();

bool Is(unsigned char c, ByteClass byteClass) {
    return (kByteClasses[c] & byteClass) != 0;
}

// Comes to 14, the length of "Implementation" among others. Staying below 16 keeps each keyword
// within one WordKey and within the small buffer of FindKeyword.
constexpr std::size_t kLongestKeyword = [] {
    std::size_t longest = 0;
    for (const Keyword& keyword : kKeywords) {
        longest = std::max(longest, keyword.word.size());
    }
    return longest;
}();
static_assert(kLongestKeyword < 16);

// A word of up to sixteen ASCII letters as two little-endian words, its
// letters in lower case and zero after its end: a keyword is then found by
// one slot and matched by two compares, where the hash of letter values has
// up to five words to compare letter by letter.
struct WordKey {
    // The first letter is in the lowest byte: "If" gives low = 0x6669, "f" above "i", and high =
    // 0. Letters nine to sixteen go into high.
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    friend constexpr bool operator==(const WordKey&, const WordKey&) = default;
};

constexpr WordKey KeyOfWord(std::string_view word) {
    WordKey key;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Setting bit 0x20 turns an ASCII capital into its small letter and leaves small letters
        // alone. It holds for letters alone, which is all the keyword list contains.
        const std::uint64_t letter = static_cast<unsigned char>(word[i]) | 0x20u;
        (i < 8 ? key.low : key.high) |= letter << (8 * (i % 8));
    }
    return key;
}

// The bytes of a word of `length` letters that the key keeps.
constexpr std::array<WordKey, 17> kKeyMasks = [] {
    // For three letters low keeps 0xFFFFFF and high nothing; for ten, low keeps all its bytes and
    // high 0xFFFF. FindKeyword uses them to clear what follows the word in memory.
    std::array<WordKey, 17> masks{};
    for (std::size_t n = 0; n <= 16; ++n) {
        for (std::size_t i = 0; i < n; ++i) {
            (i < 8 ? masks[n].low : masks[n].high) |= std::uint64_t{0xFF} << (8 * (i % 8));
        }
    }
    return masks;
}();

// One slot per keyword: this multiplier was chosen so that no two share one.
constexpr std::uint64_t kSlotMultiplier = 0xe851472534978f8bULL;
// 512 slots for 97 words, so most slots are empty and most identifiers are turned down without a
// match.
constexpr int kSlotBits = 9;

// The top nine bits of the product are the slot. Only the first eight letters and the length
// enter, so two keywords alike in both would share a slot under any multiplier.
constexpr std::size_t SlotOf(const WordKey& key, std::size_t length) {
    return static_cast<std::size_t>(((key.low ^ length) * kSlotMultiplier) >> (64 - kSlotBits));
}

// The keyword in each slot, as its index in kKeywords plus one; 0 for none.
constexpr std::array<std::uint8_t, std::size_t{1} << kSlotBits> kKeywordSlots = [] {
    std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots{};
    // A second word in a slot would silently replace the first; the check below catches that.
    // Index plus one must fit a byte, which limits the list to 255 words.
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        slots[SlotOf(KeyOfWord(kKeywords[i].word), kKeywords[i].word.size())] =
            static_cast<std::uint8_t>(i + 1);
    }
    return slots;
}();

// Stops the build when two words fall into one slot. After a change to the keyword list this may
// call for another multiplier or more slot bits.
constexpr bool EachKeywordHasItsSlot() {
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        const std::string_view word = kKeywords[i].word;
        if (kKeywordSlots[SlotOf(KeyOfWord(word), word.size())] != i + 1) {
            return false;
        }
    }
    return true;
}
static_assert(EachKeywordHasItsSlot());

// Runs parallel to kKeywords: the same index gives the word's rule there and its key here.
constexpr std::array<WordKey, kKeywordCount> kKeywordKeys = [] {
    std::array<WordKey, kKeywordCount> keys{};
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
        keys[i] = KeyOfWord(kKeywords[i].word);
    }
    return keys;
}();

std::uint64_t LittleEndianWord(const unsigned char* bytes) {
    std::uint64_t word = 0;
    // Copied rather than read through a cast pointer, since the letters may start at any address.
    // The swap on big-endian machines puts the first letter in the lowest byte, as KeyOfWord does.
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The keyword that the `length` ASCII letters at `letters` spell, ignoring
// case; nullptr for none. `readable` bytes from `letters` on may be read.
[[gnu::always_inline]] inline const Keyword* FindKeyword(const unsigned char* letters,
                                                         std::size_t length, std::size_t readable) {
    // Comes first because the length is an index into kKeyMasks, which ends at 16.
    if (length > kLongestKeyword) {
        return nullptr;
    }
    unsigned char near[16] = {};
    // Near the end of the piece a read of sixteen bytes would pass its closing NUL, so the letters
    // alone are copied into a zeroed buffer. Elsewhere the sixteen bytes are read in place and the
    // mask removes what follows the word.
    if (readable < 16) {
        std::memcpy(near, letters, length);
        letters = near;
    }
    constexpr std::uint64_t kLower = 0x2020202020202020ULL;
    const WordKey& mask = kKeyMasks[length];
    const WordKey key{(LittleEndianWord(letters) | kLower) & mask.low,
                      (LittleEndianWord(letters + 8) | kLower) & mask.high};
    // Letters are never zero, so equal keys are words of one length.
    const std::size_t slot = kKeywordSlots[SlotOf(key, length)];
    // A slot can be hit by a word that is no keyword, so the keys are compared in full. The slot
    // holds the index plus one, hence the step back.
    return slot != 0 && kKeywordKeys[slot - 1] == key ? &kKeywords[slot - 1] : nullptr;
}

// The longest token carried whole into the next piece; a longer one is
// written in parts, so that no token is ever held whole.
constexpr std::size_t kLongestCarried = 16 << 10;

#ifdef NBX_X86_VECTORS
// The bytes of `v` from `low` to `high`, as unsigned numbers.
__m128i InRange(__m128i v, unsigned char low, unsigned char high) {
    // SSE2 has no unsigned "less than" for bytes. After the subtraction the bytes of the range are
    // 0 to high - low, and those below it wrap to large values; a byte is inside when the minimum
    // with high - low is the byte itself. For "a" to "z", "c" gives 2 and is in, while the byte
    // before "a" gives 255 and is out.
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low)));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(static_cast<char>(high - low))),
                          shifted);
}

__m128i Equal(__m128i v, char c) {
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}

__m128i LineEnds(__m128i v) {
    return _mm_or_si128(_mm_or_si128(Equal(v, '\0'), Equal(v, '\n')), Equal(v, '\r'));
}

// The classes of kByteClasses, sixteen bytes at a time.
struct BlankBytes {
    __m128i operator()(__m128i v) const {
        return _mm_andnot_si128(_mm_or_si128(Equal(v, '\n'), Equal(v, '\r')), InRange(v, 1, 32));
    }
};
struct LetterBytes {
    __m128i operator()(__m128i v) const {
        // Setting 0x20 folds capitals onto small letters and brings no neighbour in: "@" becomes
        // 0x60 and "[" becomes "{", both just outside the range.
        return InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    }
};
struct IdentifierBytes {
    __m128i operator()(__m128i v) const {
        return _mm_or_si128(_mm_or_si128(LetterBytes{}(v), InRange(v, '0', '9')), Equal(v, '_'));
    }
};
// NUL belongs to this class, unlike the others here, so Skip does not halt at the closing NUL. A
// caller has to pass a `stop` and cut the result back to it.
struct UnescapedBytes {
    __m128i operator()(__m128i v) const {
        return _mm_xor_si128(
            _mm_or_si128(_mm_or_si128(Equal(v, '\\'), Equal(v, '{')), Equal(v, '}')),
            _mm_set1_epi8(-1));
    }
};
// The bytes up to which a line's part of a token runs.
template <char kStop = '\0'>
struct BeforeLineEnd {
    __m128i operator()(__m128i v) const {
        // With the default stop the second test adds nothing, as NUL is among the line ends
        // already.
        return _mm_xor_si128(_mm_or_si128(LineEnds(v), Equal(v, kStop)), _mm_set1_epi8(-1));
    }
};

// Bit i of the result tells whether byte i is in the class. Sixteen bytes from `at` on must be
// readable, at any alignment.
template <class Member>
unsigned Members(const unsigned char* at, Member member) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(member(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)))));
}
#endif

// Moves `run` over the bytes of `Member` sixteen at a time, as far as the
// piece and its closing NUL (at `size`) have sixteen, and not past `stop`
// by more than a step; the caller's byte loop goes on from there.
template <bool kVectors, class Member>
[[gnu::always_inline]] inline std::size_t Skip(const unsigned char* text, std::size_t run,
                                               std::size_t size, std::size_t stop = SIZE_MAX) {
#ifdef NBX_X86_VECTORS
    if constexpr (kVectors) {
        // The closing NUL at `size` may be read as well, hence size + 1. With a size of 20 the
        // last step can start at 5 and covers the bytes 5 to 20.
        while (run < stop && run + 16 <= size + 1) {
            // Turned round, the lowest set bit is the first byte outside the class. The mask with
            // 0xFFFF drops the upper bits that the complement sets.
            if (const unsigned outside = ~Members(text + run, Member{}) & 0xFFFF; outside != 0) {
                return run + static_cast<std::size_t>(std::countr_zero(outside));
            }
            run += 16;
        }
    }
#endif
    (void)text;
    (void)size;
    (void)stop;
    return run;
}

#ifndef NBX_X86_VECTORS
// Without vectors nothing is skipped; the names stand for the classes.
struct BlankBytes {};
struct IdentifierBytes {};
struct UnescapedBytes {};
template <char kStop = '\0'>
struct BeforeLineEnd {};
#endif

// The loops over the rest of a token that may be long: each returns where
// the token ends. The byte at `size` is NUL, which ends every token.
template <bool kVectors>
[[gnu::always_inline]] inline std::size_t BlanksEnd(const unsigned char* text, std::size_t run,
                                                    std::size_t size) {
    run = Skip<kVectors, BlankBytes>(text, run, size);
    // Finishes the last bytes, for which Skip had no full step, and does all the work without
    // vectors. It needs no bound because the closing NUL is not a blank.
    while (Is(text[run], kBlankByte)) {
        ++run;
    }
    return run;
}

template <bool kVectors>
[[gnu::always_inline]] inline std::size_t IdentifierEnd(const unsigned char* text, std::size_t run,
                                                        std::size_t size) {
    run = Skip<kVectors, IdentifierBytes>(text, run, size);
    while (Is(text[run], kIdentifierByte)) {
        ++run;
    }
    return run;
}

bool IsLetter(unsigned char c) {
    // The subtraction wraps in a byte, so one compare covers both ends: "_" gives 30 and a digit
    // more than 200, neither below 26.
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// Where the ASCII letters that start an identifier end, and where it ends.
struct IdentifierRun {
    // Both ends are needed to tell a keyword from a longer name: in "begin2" the letters end after
    // 5 bytes and the identifier after 6, so it is not "begin".
    std::size_t lettersEnd;
    std::size_t end;
};

template <bool kVectors>
[[gnu::always_inline]] inline IdentifierRun ScanIdentifier(const unsigned char* text,
                                                           std::size_t run, std::size_t size) {
#ifdef NBX_X86_VECTORS
    if constexpr (kVectors) {
        if (run + 16 <= size + 1) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + run));
            const auto notLetters =
                ~static_cast<unsigned>(_mm_movemask_epi8(LetterBytes{}(v))) & 0xFFFF;
            const auto notIdentifier =
                ~static_cast<unsigned>(_mm_movemask_epi8(IdentifierBytes{}(v))) & 0xFFFF;
            // The identifier ends within these sixteen bytes, so one load gives both ends. The
            // letters then end here too, because each letter is also an identifier byte. A longer
            // name goes to the loops below.
            if (notIdentifier != 0) {
                return {run + static_cast<std::size_t>(std::countr_zero(notLetters)),
                        run + static_cast<std::size_t>(std::countr_zero(notIdentifier))};
            }
        }
    }
#endif
    std::size_t lettersEnd = run;
    while (IsLetter(text[lettersEnd])) {
        ++lettersEnd;
    }
    return {lettersEnd, IdentifierEnd<kVectors>(text, lettersEnd, size)};
}

std::size_t DigitsEnd(const unsigned char* text, std::size_t run) {
    while (Is(text[run], kDigitByte)) {
        ++run;
    }
    return run;
}

std::size_t HexDigitsEnd(const unsigned char* text, std::size_t run) {
    while (Is(text[run], kHexByte)) {
        ++run;
    }
    return run;
}

// A point belongs to the number unless another follows, so "1.5" is one token while "1..10" gives
// "1", "..", "10". Looking one byte ahead stays inside the text, since the point itself is not the
// closing NUL.
std::size_t NumberEnd(const unsigned char* text, std::size_t run) {
    for (;;) {
        if (Is(text[run], kNumberByte)) {
            ++run;
        } else if (text[run] == '.' && text[run + 1] != '.') {
            ++run;
        } else {
            return run;
        }
    }
}

template <bool kVectors>
std::size_t StringEnd(const unsigned char* text, std::size_t run, std::size_t size) {
    // Starts after the opening apostrophe. A doubled one is passed over as a pair: in 'a''b' the
    // scan meets it at 2, goes on at 4, and ends at 6 after the closing one. Without a closing
    // apostrophe the string ends before the line break.
    for (;;) {
        run = Skip<kVectors, BeforeLineEnd<'\''>>(text, run, size);
        const unsigned char c = text[run];
        if (Is(c, kLineEndByte)) {
            return run;
        }
        ++run;
        if (c == '\'') {
            if (text[run] != '\'') {
                return run;
            }
            ++run;
        }
    }
}

template <bool kVectors>
std::size_t LineEnd(const unsigned char* text, std::size_t run, std::size_t size) {
    run = Skip<kVectors, BeforeLineEnd<>>(text, run, size);
    while (!Is(text[run], kLineEndByte)) {
        ++run;
    }
    return run;
}

// A comment's first byte is never a line end; its close sets the range.
template <bool kVectors>
std::size_t BraceCommentEnd(const unsigned char* text, std::size_t run, std::size_t size,
                            PasRange& range) {
    run = Skip<kVectors, BeforeLineEnd<'}'>>(text, run, size);
    while (!Is(text[run], kBraceStop)) {
        ++run;
    }
    // When the scan stops at a line end instead, the range stays that of the comment. The break is
    // then written as its own token and the next line goes on as comment.
    if (text[run] == '}') {
        ++run;
        range = range == PasRange::prBraceCommentInAsm ? PasRange::prAsm : PasRange::prNormal;
    }
    return run;
}

template <bool kVectors>
std::size_t AnsiCommentEnd(const unsigned char* text, std::size_t run, std::size_t size,
                           PasRange& range) {
    for (;;) {
        run = Skip<kVectors, BeforeLineEnd<'*'>>(text, run, size);
        while (text[run] != '*' && !Is(text[run], kLineEndByte)) {
            ++run;
        }
        if (text[run] != '*') {
            return run;
        }
        // Just the star is passed, and the byte after it is looked at again in the next round if
        // it is no ")". That is how "**)" closes at its second star.
        ++run;
        if (text[run] == ')') {
            range = range == PasRange::prAnsiCommentInAsm ? PasRange::prAsm : PasRange::prNormal;
            return run + 1;
        }
    }
}

bool InComment(PasRange range) {
    // One bit for each comment range, so the four cases are tested by a single shift.
    constexpr unsigned kComments = 1u << static_cast<int>(PasRange::prAnsiComment) |
                                   1u << static_cast<int>(PasRange::prAnsiCommentInAsm) |
                                   1u << static_cast<int>(PasRange::prBraceComment) |
                                   1u << static_cast<int>(PasRange::prBraceCommentInAsm);
    return (kComments >> static_cast<int>(range) & 1u) != 0;
}

// Makes room for at least `need` bytes at `to` in `out`, whose bytes from
// `to` on are not yet written; returns where `to` is now, and sets `room`
// to the end of the room. Out of line: it is seldom called.
[[gnu::noinline]] char* MoreRoom(std::string& out, char* to, std::size_t need, char*& room) {
    const auto used = static_cast<std::size_t>(to - out.data());
    // What lies between `to` and the old end is spare room, so growth is counted from `to`. The
    // step of at least 65536 bytes keeps the calls rare. Growing may move the string, so pointers
    // into it from before the call are no longer valid.
    out.resize(used + std::max<std::size_t>(need, 64 << 10));
    room = out.data() + out.size();
    return out.data() + used;
}

}  // namespace

template <bool kVectors>
std::size_t TqevPasRTF::RestEnd(OpenToken rest, const unsigned char* text, std::size_t run,
                                std::size_t size, PasRange& range) {
    // Goes on with a token from the middle, whether it was cut at the end of a piece or is a
    // comment from an earlier line. Only the two comment loops can change the range.
    switch (rest) {
        case OpenToken::kNone:
            break;
        case OpenToken::kBlanks:
            return BlanksEnd<kVectors>(text, run, size);
        case OpenToken::kIdentifier:
            return IdentifierEnd<kVectors>(text, run, size);
        case OpenToken::kDigits:
            return DigitsEnd(text, run);
        case OpenToken::kHexDigits:
            return HexDigitsEnd(text, run);
        case OpenToken::kNumber:
            return NumberEnd(text, run);
        case OpenToken::kString:
            return StringEnd<kVectors>(text, run, size);
        case OpenToken::kLineComment:
            return LineEnd<kVectors>(text, run, size);
        case OpenToken::kBraceComment:
            return BraceCommentEnd<kVectors>(text, run, size, range);
        case OpenToken::kAnsiComment:
            return AnsiCommentEnd<kVectors>(text, run, size, range);
    }
    return run;
}

// The byte at piece[size] must be a NUL. The result is the number of bytes taken; unless `last` is
// set it can be less than `size`, and the caller must put the rest at the start of the next piece.
// Output is appended to `out`.
std::size_t TqevPasRTF::WriteBody(const char* piece, std::size_t size, bool last, std::string& out,
                                  LineBreaks breaks, [[maybe_unused]] VectorPath path) {
#ifdef NBX_X86_VECTORS
    // The two instances differ in Skip and ScanIdentifier, which look at sixteen bytes at once
    // where the vector path is present.
    if (path >= VectorPath::kSsse3 && HasVectorPath(path)) {
        return WriteBodyWith<true>(piece, size, last, out, breaks);
    }
#endif
    return WriteBodyWith<false>(piece, size, last, out, breaks);
}

// Scans one token per round. The common ones are written inside the switch and start the next
// round at once; the others leave the switch for the checks on the piece's end, the style and the
// escaping below it.
template <bool kVectors>
std::size_t TqevPasRTF::WriteBodyWith(const char* piece, std::size_t size, bool last,
                                      std::string& out, LineBreaks breaks) {
    const auto* text = reinterpret_cast<const unsigned char*>(piece);
    // The tokens are written into room taken a large step at a time, so that
    // neither an append per part nor zeroing far more than is written costs.
    char* to = out.data() + out.size();
    // No room yet, so the first token calls MoreRoom.
    char* room = to;
    const auto makeRoom = [&](std::size_t need) __attribute__((always_inline)) {
        if (static_cast<std::size_t>(room - to) < need) [[unlikely]] {
            to = MoreRoom(out, to, need, room);
        }
    };
    // The range in a local of its own: the writes through `to` could be
    // to any member, which would be read again after each of them.
    PasRange range = range_;
    OpenToken open = open_;
    std::vector<int>* const lineEndRanges = lineEndRanges_;
    // The way out for each return: it cuts the unused room off the output and stores the range and
    // the open token for the next piece. Without it the output would end in bytes that belong to
    // no token.
    const auto done = [&](std::size_t taken) {
        out.resize(static_cast<std::size_t>(to - out.data()));
        range_ = range;
        open_ = open;
        return taken;
    };
    // Most tokens are a few bytes: copied as sixteen, where the piece has
    // them, the copy takes no call.
    constexpr std::size_t kShortCopy = 16;
    const auto copy = [&](std::size_t from, std::size_t length) {
        // The short copy reads sixteen bytes whatever the length, so they must lie in the piece,
        // and it writes as many, which is why each makeRoom before a copy counts kShortCopy.
        if (length <= kShortCopy && from + kShortCopy <= size) {
            std::memcpy(to, text + from, kShortCopy);
        } else {
            std::memcpy(to, text + from, length);
        }
        to += length;
    };
    // The common tokens, whole and outside asm, are written where they are
    // scanned, past the checks that a token cut by the piece's end needs.
    const std::size_t wholeBefore = last ? SIZE_MAX : size - (size > 0);
    const auto whole = [&](std::size_t end) { return end < wholeBefore; };
    const auto writeWhole = [&](std::size_t style, std::size_t from, std::size_t length)
        __attribute__((always_inline)) {
        makeRoom(kTokenFrame + kShortCopy + length);
        const Frame& frame = kFrames[style];
        std::memcpy(to, frame.before, 8);
        to += frame.beforeLength;
        copy(from, length);
        std::memcpy(to, frame.after, 8);
        to += frame.afterLength;
    };
    // A whole token outside asm, written now; false leaves it to the checks
    // that follow the scan.
    const auto wroteOutsideAsm = [&](std::size_t style, std::size_t from, std::size_t end)
        __attribute__((always_inline)) {
        // Inside asm the style would be 9 and not the one passed in, so the token is left to the
        // general path.
        if (range == PasRange::prAsm || !whole(end)) {
            return false;
        }
        writeWhole(style, from, end - from);
        return true;
    };
    const auto writeParagraph = [&]() __attribute__((always_inline)) {
        makeRoom(kTokenFrame);
        // Twelve bytes, within the room of sixteen asked for. The new line starts in the colour of
        // spaces, style 5.
        constexpr std::string_view kParagraph = "\\par \\cf5 \r\n";
        std::memcpy(to, kParagraph.data(), kParagraph.size());
        to += kParagraph.size();
        // The range a line ends in is the one its successor starts from, so a line inside a brace
        // comment records that comment.
        if (lineEndRanges != nullptr) {
            lineEndRanges->push_back(static_cast<int>(range));
        }
    };

    std::size_t run = 0;
    for (;;) {
        const std::size_t start = run;
        // Scanning may change the range before it is known that the token must be handed back;
        // this value undoes it.
        const PasRange rangeBefore = range;
        bool asmStart = false;
        bool lineBreak = false;
        PasTokenKind kind = PasTokenKind::ptSymbol;
        // The loop that scans the rest of a token; a token written in parts
        // goes on with it in the next piece.
        OpenToken rest = OpenToken::kNone;
        bool continued = false;
        // Either a token was written in part by the last call, or a comment runs on from the line
        // before. At a line end inside a comment nothing is set, and the switch below writes the
        // break while the range stays.
        if (open != OpenToken::kNone || InComment(range)) [[unlikely]] {
            continued = open != OpenToken::kNone;
            if (continued) {
                rest = open;
                kind = openKind_;
            } else if (!Is(text[run], kLineEndByte)) {
                kind = PasTokenKind::ptComment;
                rest = range == PasRange::prAnsiComment || range == PasRange::prAnsiCommentInAsm
                           ? OpenToken::kAnsiComment
                           : OpenToken::kBraceComment;
            }
        }
        if (rest != OpenToken::kNone) [[unlikely]] {
            run = RestEnd<kVectors>(rest, text, run, size, range);
        } else {
            const unsigned char c = text[run];
            switch (kStarts[c]) {
                case kEndOfText:
                    tokenKind_ = PasTokenKind::ptEnd;
                    // No break follows the last line, so its range is added here, and not at the
                    // end of the earlier pieces, where the line may still go on.
                    if (lineEndRanges != nullptr && last) {
                        lineEndRanges->push_back(static_cast<int>(range));
                    }
                    return done(run);
                case kBlankRun:
                    kind = PasTokenKind::ptSpace;
                    ++run;
                    // A single blank, the common case between words, is done without the longer
                    // scan.
                    if (Is(text[run], kBlankByte)) {
                        run = BlanksEnd<kVectors>(text, run + 1, size);
                    }
                    // Spaces keep their style in asm.
                    if (whole(run)) {
                        writeWhole(5, start, run - start);
                        continue;
                    }
                    rest = OpenToken::kBlanks;
                    break;
                case kLineBreak: {
                    kind = PasTokenKind::ptSpace;
                    const std::size_t length =
                        LineBreakLengthAt(std::string_view(piece, size), run);
                    run += length;
                    // Only a CR LF is a paragraph as the base writes it.
                    lineBreak = breaks == LineBreaks::kEachCrLf || length == 2;
                    // A CR at the very end of a piece is held back, since the next piece may begin
                    // with its LF.
                    if (whole(run)) {
                        if (lineBreak) {
                            writeParagraph();
                        } else {
                            writeWhole(5, start, 1);
                        }
                        continue;
                    }
                    break;
                }
                case kCharCode:
                    kind = PasTokenKind::ptString;
                    run = DigitsEnd(text, run + 1);
                    if (wroteOutsideAsm(6, start, run)) {
                        continue;
                    }
                    rest = OpenToken::kDigits;
                    break;
                case kHexNumber:
                    kind = PasTokenKind::ptNumber;
                    run = HexDigitsEnd(text, run + 1);
                    if (wroteOutsideAsm(4, start, run)) {
                        continue;
                    }
                    rest = OpenToken::kHexDigits;
                    break;
                case kQuote:
                    kind = PasTokenKind::ptString;
                    run = StringEnd<kVectors>(text, run + 1, size);
                    // Strings take the general path even when whole, because their text may hold
                    // characters to escape.
                    rest = OpenToken::kString;
                    break;
                case kRoundOpen:
                    ++run;
                    if (text[run] == '*') {
                        ++run;
                        range = range == PasRange::prAsm ? PasRange::prAnsiCommentInAsm
                                                         : PasRange::prAnsiComment;
                        kind = PasTokenKind::ptComment;
                        // With a line end right after it, "(*" is a token by itself; the range
                        // carries the comment to the next line.
                        if (!Is(text[run], kLineEndByte)) {
                            run = AnsiCommentEnd<kVectors>(text, run, size, range);
                            rest = OpenToken::kAnsiComment;
                        }
                    } else {
                        run += text[run] == '.';
                        if (wroteOutsideAsm(7, start, run)) {
                            continue;
                        }
                    }
                    break;
                case kPoint:
                    ++run;
                    run += text[run] == ')' || text[run] == '.';
                    if (wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
                case kSlash:
                    ++run;
                    if (text[run] == '/') {
                        kind = PasTokenKind::ptComment;
                        run = LineEnd<kVectors>(text, run, size);
                        rest = OpenToken::kLineComment;
                    }
                    break;
                case kDigit:
                    kind = PasTokenKind::ptNumber;
                    run = NumberEnd(text, run + 1);
                    if (wroteOutsideAsm(4, start, run)) {
                        continue;
                    }
                    rest = OpenToken::kNumber;
                    break;
                case kColonOrGreater:
                    ++run;
                    run += text[run] == '=';
                    if (wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
                case kSemicolon:
                    ++run;
                    // The semicolon ends the declaration, so "read" is a keyword in "property X: T
                    // read F;" and a plain name after it.
                    if (range == PasRange::prProperty) {
                        range = PasRange::prNormal;
                    }
                    if (wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
                case kLower:
                    ++run;
                    run += text[run] == '=' || text[run] == '>';
                    if (wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
                case kAddress:
                    ++run;
                    run += text[run] == '@';
                    if (wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
                case kLetter: {
                    kind = PasTokenKind::ptIdentifier;
                    const IdentifierRun identifier = ScanIdentifier<kVectors>(text, run, size);
                    const std::size_t letters = identifier.lettersEnd - run;
                    // A digit or underscore after the letters rules out a keyword, as in "end_1".
                    // This also keeps a name that starts with an underscore, and so has no leading
                    // letters, from being looked up with length 0. The readable count includes the
                    // closing NUL.
                    const Keyword* keyword = Is(text[run + letters], kIdentifierByte)
                                                 ? nullptr
                                                 : FindKeyword(text + run, letters, size + 1 - run);
                    if (keyword != nullptr) {
                        kind = PasTokenKind::ptKeyword;
                        switch (keyword->rule) {
                            case Rule::kAlways:
                                break;
                            case Rule::kInProperty:
                                if (range != PasRange::prProperty) {
                                    kind = PasTokenKind::ptIdentifier;
                                }
                                break;
                            case Rule::kProperty:
                                range = PasRange::prProperty;
                                break;
                            case Rule::kAsm:
                                range = PasRange::prAsm;
                                // The range is asm from here on, but the word itself must look
                                // like a keyword; this flag makes the exception.
                                asmStart = true;
                                break;
                            case Rule::kEnd:
                                range = PasRange::prNormal;
                                break;
                        }
                    }
                    run = identifier.end;
                    if ((asmStart || range != PasRange::prAsm) && whole(run)) {
                        writeWhole(kind == PasTokenKind::ptKeyword ? 3 : 2, start, run - start);
                        continue;
                    }
                    rest = OpenToken::kIdentifier;
                    break;
                }
                case kBraceOpen:
                    range = range == PasRange::prAsm ? PasRange::prBraceCommentInAsm
                                                     : PasRange::prBraceComment;
                    kind = PasTokenKind::ptComment;
                    run = BraceCommentEnd<kVectors>(text, run, size, range);
                    rest = OpenToken::kBraceComment;
                    break;
                case kUnknown:
                    kind = PasTokenKind::ptOther;
                    ++run;
                    break;
                case kSymbol:
                    ++run;
                    // A backslash or a closing brace needs a backslash before it, which writeWhole
                    // does not add.
                    if (!Is(c, kEscapedByte) && wroteOutsideAsm(7, start, run)) {
                        continue;
                    }
                    break;
            }
        }

        // A token that reaches the end of a piece, or whose end was told by
        // the byte after the piece, may go on in the next one.
        std::size_t end = run;
        bool closes = true;
        if (!last && run + 1 >= size) {
            // Up to 16384 bytes are simply handed back with the old range and scanned again with
            // the next block. Tokens without a loop are one or two bytes long and are handed back
            // at any size of the piece.
            if (size - start <= kLongestCarried || rest == OpenToken::kNone) {
                range = rangeBefore;
                return done(start);
            }
            // Too long to carry: written up to a place where its loop can go
            // on, two bytes before the end, at an even count of doubled
            // apostrophes in a string.
            end = size - 2;
            // Of three apostrophes before the cut, one is held back, because the byte after it may
            // be its partner. Cut between the two, a doubled apostrophe would look like the end of
            // the string.
            if (rest == OpenToken::kString) {
                std::size_t quotes = end;
                while (quotes > start + 1 && text[quotes - 1] == '\'') {
                    --quotes;
                }
                end -= (end - quotes) % 2;
            }
            // Within the token, the range of a comment it opened.
            range = rangeBefore;
            // When this very token opened the comment, the saved range is the one from outside it;
            // the next piece has to start inside.
            if (!InComment(range) && rest == OpenToken::kBraceComment) {
                range = range == PasRange::prAsm ? PasRange::prBraceCommentInAsm
                                                 : PasRange::prBraceComment;
            } else if (!InComment(range) && rest == OpenToken::kAnsiComment) {
                range = range == PasRange::prAsm ? PasRange::prAnsiCommentInAsm
                                                 : PasRange::prAnsiComment;
            }
            closes = false;
        }

        // Its style from the range after it: the asm that opens a block and
        // the end that closes it keep the keyword style.
        PasTokenKind effective = kind;
        if (!asmStart && range == PasRange::prAsm && kind != PasTokenKind::ptComment &&
            kind != PasTokenKind::ptSpace) {
            effective = PasTokenKind::ptAsm;
        }
        const int style = kStyles[static_cast<std::size_t>(effective)];
        const std::size_t length = end - start;
        // Twice the length, since each byte of a comment or string may need a backslash; the rest
        // covers the frame, the wide copies and the symbol's backslash.
        makeRoom(kTokenFrame + 8 + kShortCopy + 2 * length);
        if (lineBreak) {
            writeParagraph();
        } else {
            // A later part keeps the style its first part was written with. The words before the
            // text are written with the first part and those after it with the last, so italics
            // stay on in between.
            const Frame& frame = kFrames[static_cast<std::size_t>(continued ? openStyle_ : style)];
            if (!continued) {
                std::memcpy(to, frame.before, 8);
                to += frame.beforeLength;
            }
            if (kind == PasTokenKind::ptSymbol) {
                // One or two bytes, and of the two-byte ones none is escaped.
                *to = '\\';
                // The backslash is written each time but counted just for a character that needs
                // it; otherwise the copy writes over it. This avoids a branch for each symbol.
                to += Is(text[start], kEscapedByte);
                copy(start, length);
            } else if (kind == PasTokenKind::ptComment || kind == PasTokenKind::ptString) {
                // Copies a stretch without special characters, then one escaped character, and so
                // on: "a{b" is written as "a", "\{", "b". Skip may run beyond the end of the
                // token, so its result is cut back to it.
                for (std::size_t at = start;;) {
                    std::size_t plain =
                        std::min(Skip<kVectors, UnescapedBytes>(text, at, size, end), end);
                    while (plain < end && !Is(text[plain], kEscapedByte)) {
                        ++plain;
                    }
                    copy(at, plain - at);
                    if (plain == end) {
                        break;
                    }
                    *to++ = '\\';
                    *to++ = static_cast<char>(text[plain]);
                    at = plain + 1;
                }
            } else {
                copy(start, length);
            }
            if (closes) {
                std::memcpy(to, frame.after, 8);
                to += frame.afterLength;
            }
        }
        if (!closes) {
            // The style is fixed by the first part; later parts must not replace it.
            if (!continued) {
                openStyle_ = static_cast<std::uint8_t>(style);
            }
            open = rest;
            openKind_ = kind;
            return done(end);
        }
        // Reached when the token is complete, so the next round starts afresh.
        open = OpenToken::kNone;
    }
}

void TqevPasRTF::WriteTail(std::string& out) const {
    out += "\\par }";
}

void TqevPasRTF::NullProc() {
    // The position does not move, so further calls of NextToken stay at the end.
    tokenKind_ = PasTokenKind::ptEnd;
}

void TqevPasRTF::SpaceProc() {
    tokenKind_ = PasTokenKind::ptSpace;
    ++run_;
    while (IsBlank(At(run_))) {
        ++run_;
    }
}

void TqevPasRTF::LineBreakProc() {
    tokenKind_ = PasTokenKind::ptSpace;
    // The byte after a CR is there: the text ends at a NUL.
    run_ += LineBreakLengthAt(std::string_view(text_ + run_, 2), 0);
}

void TqevPasRTF::AsciiCharProc() {
    tokenKind_ = PasTokenKind::ptString;
    ++run_;
    while (IsDigit(At(run_))) {
        ++run_;
    }
}

void TqevPasRTF::IntegerProc() {
    tokenKind_ = PasTokenKind::ptNumber;
    // The dollar sign alone already counts as a number, with the hexadecimal digits, if there are
    // some, added to it.
    ++run_;
    while (IsHexDigit(At(run_))) {
        ++run_;
    }
}

void TqevPasRTF::StringProc() {
    tokenKind_ = PasTokenKind::ptString;
    ++run_;
    for (;;) {
        const unsigned char c = At(run_);
        if (IsLineEnd(c)) {
            break;  // unterminated: the string ends before the line break
        }
        ++run_;
        if (c == '\'') {
            // An apostrophe followed by another stands for one inside the string, so 'it''s' is a
            // single token.
            if (At(run_) != '\'') {
                break;
            }
            ++run_;
        }
    }
}

void TqevPasRTF::RoundOpenProc() {
    ++run_;
    switch (At(run_)) {
        case '*':
            ++run_;
            range_ =
                range_ == PasRange::prAsm ? PasRange::prAnsiCommentInAsm : PasRange::prAnsiComment;
            tokenKind_ = PasTokenKind::ptComment;
            // At a line end AnsiCommentProc runs that byte's own routine. Called here, it would
            // add the break to this token and turn the comment into a space or the end of the
            // text.
            if (!IsLineEnd(At(run_))) {
                AnsiCommentProc();
            }
            break;
        case '.':
            ++run_;
            tokenKind_ = PasTokenKind::ptSymbol;
            break;
        default:
            tokenKind_ = PasTokenKind::ptSymbol;
            break;
    }
}

void TqevPasRTF::PointProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
    if (At(run_) == ')' || At(run_) == '.') {
        ++run_;
    }
}

void TqevPasRTF::SlashProc() {
    ++run_;
    if (At(run_) == '/') {
        tokenKind_ = PasTokenKind::ptComment;
        while (!IsLineEnd(At(run_))) {
            ++run_;
        }
    } else {
        tokenKind_ = PasTokenKind::ptSymbol;
    }
}

void TqevPasRTF::NumberProc() {
    tokenKind_ = PasTokenKind::ptNumber;
    ++run_;
    for (;;) {
        const unsigned char c = At(run_);
        if (IsDigit(c) || c == 'E' || c == 'e') {
            ++run_;
        } else if (c == '.' && At(run_ + 1) != '.') {
            ++run_;
        } else {
            break;
        }
    }
}

void TqevPasRTF::ColonOrGreaterProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
    if (At(run_) == '=') {
        ++run_;
    }
}

void TqevPasRTF::SemiColonProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
    // Words such as "read" and "index" go back to being identifiers after this semicolon.
    if (range_ == PasRange::prProperty) {
        range_ = PasRange::prNormal;
    }
}

void TqevPasRTF::LowerProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
    if (At(run_) == '=' || At(run_) == '>') {
        ++run_;
    }
}

void TqevPasRTF::AddressOpProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
    if (At(run_) == '@') {
        ++run_;
    }
}

// Sums the letters to a hash, lets the table's entry decide on a keyword, and then passes over the
// rest of the name. The start and length must be set before the call through KeywordTable, as
// KeyComp reads both.
void TqevPasRTF::IdentProc() {
    identStart_ = text_ + run_;
    std::size_t hash = 0;
    std::size_t letters = 0;
    for (;;) {
        const std::uint8_t value = LetterValue[At(run_ + letters)];
        if (value == 0 || value > 26) {
            break;
        }
        hash += value;
        ++letters;
    }
    const unsigned char after = At(run_ + letters);
    // A digit or underscore after the letters adds one, so "end1" has length 4 and fails against
    // "End" although the hash is 23. For a name starting with an underscore this one also moves
    // the scan on.
    identLength_ = letters + (IsDigit(after) || after == '_' ? 1 : 0);
    tokenKind_ =
        hash < KeywordTable.size() ? (this->*KeywordTable[hash])() : PasTokenKind::ptIdentifier;
    // A hash beyond the table cannot be a keyword's. This step and the loop then take in the rest
    // of the name, digits and underscores included.
    run_ += identLength_;
    while (IdentifierChar[At(run_)]) {
        ++run_;
    }
}

void TqevPasRTF::BraceOpenProc() {
    range_ = range_ == PasRange::prAsm ? PasRange::prBraceCommentInAsm : PasRange::prBraceComment;
    // Called with the position still on the opening brace, which is no line end and no "}", so the
    // brace becomes part of the comment token.
    BraceCommentProc();
}

void TqevPasRTF::UnknownProc() {
    tokenKind_ = PasTokenKind::ptOther;
    ++run_;
}

void TqevPasRTF::SymbolProc() {
    tokenKind_ = PasTokenKind::ptSymbol;
    ++run_;
}

void TqevPasRTF::AnsiCommentProc() {
    if (IsLineEnd(At(run_))) {
        // The line break or the end of the text; the range stays, so the
        // next line goes on with the comment.
        (this->*CharTable[At(run_)])();
        return;
    }
    tokenKind_ = PasTokenKind::ptComment;
    for (;;) {
        // Reading the byte after the star is within the text, as the star is not the closing NUL.
        // The end of a comment inside asm leads back to asm, not to normal code.
        if (At(run_) == '*' && At(run_ + 1) == ')') {
            run_ += 2;
            range_ = range_ == PasRange::prAnsiCommentInAsm ? PasRange::prAsm : PasRange::prNormal;
            return;
        }
        ++run_;
        // The token ends before the line break with the range unchanged, so the next call finds
        // the break first and the following line continues the comment.
        if (IsLineEnd(At(run_))) {
            return;
        }
    }
}

void TqevPasRTF::BraceCommentProc() {
    // As in AnsiCommentProc, a line break inside the comment becomes a token of its own and leaves
    // the range alone.
    if (IsLineEnd(At(run_))) {
        (this->*CharTable[At(run_)])();
        return;
    }
    tokenKind_ = PasTokenKind::ptComment;
    for (;;) {
        if (At(run_) == '}') {
            ++run_;
            range_ = range_ == PasRange::prBraceCommentInAsm ? PasRange::prAsm : PasRange::prNormal;
            return;
        }
        ++run_;
        if (IsLineEnd(At(run_))) {
            return;
        }
    }
}

// The entry for hashes without a word in the list.
PasTokenKind TqevPasRTF::AltFunc() {
    return PasTokenKind::ptIdentifier;
}

// Letters are compared by their place in the alphabet, so case does not matter. The length test
// comes first and keeps the loop inside the identifier.
bool TqevPasRTF::KeyComp(std::string_view word) const {
    if (identLength_ != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (LetterValue[static_cast<unsigned char>(identStart_[i])] !=
            LetterValue[static_cast<unsigned char>(word[i])]) {
            return false;
        }
    }
    return true;
}

// One instance for each hash, with the bounds of its words worked out by the compiler. At most
// five are compared, as for 63: Public, Record, Array, Try and Inline. A match may also change the
// range for the tokens that follow.
template <std::size_t Hash>
PasTokenKind TqevPasRTF::KeywordFunc() {
    constexpr std::size_t first = FirstWithHash(Hash);
    constexpr std::size_t end = EndOfHash(Hash);
    static_assert(end - first >= 1 && end - first <= 5);
    for (std::size_t i = first; i < end; ++i) {
        if (!KeyComp(kKeywords[i].word)) {
            continue;
        }
        switch (kKeywords[i].rule) {
            case Rule::kAlways:
                return PasTokenKind::ptKeyword;
            case Rule::kInProperty:
                return range_ == PasRange::prProperty ? PasTokenKind::ptKeyword
                                                      : PasTokenKind::ptIdentifier;
            case Rule::kProperty:
                range_ = PasRange::prProperty;
                return PasTokenKind::ptKeyword;
            case Rule::kAsm:
                range_ = PasRange::prAsm;
                // GetTokenStyle reads this to keep the word in the keyword style although the
                // range is asm by now; NextToken clears it.
                AsmStart = true;
                return PasTokenKind::ptKeyword;
            case Rule::kEnd:
                range_ = PasRange::prNormal;
                return PasTokenKind::ptKeyword;
        }
    }
    // The hash alone proves nothing: "ni" also adds up to 23 but is neither "End" nor "In".
    return PasTokenKind::ptIdentifier;
}

}  // namespace nbx
