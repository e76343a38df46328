#include "syntax/qevPas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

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

constexpr std::size_t FirstWithHash(std::size_t hash) {
    std::size_t i = 0;
    while (i < kKeywordCount && kKeywords[i].hash < hash) {
        ++i;
    }
    return i;
}

constexpr std::size_t EndOfHash(std::size_t hash) {
    return FirstWithHash(hash + 1);
}

// The hashes that have words, each once.
constexpr std::size_t kHashCount = [] {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kKeywordCount; ++i) {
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

bool IsLineEnd(unsigned char c) {
    return c == 0 || c == '\n' || c == '\r';
}

bool IsBlank(unsigned char c) {
    return c >= 1 && c <= 32 && c != '\n' && c != '\r';
}

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

TqevPasRTF::TqevPasRTF(std::int32_t plain, std::int32_t keyword, std::int32_t comment,
                       std::int32_t literal, const SystemColourFunction& systemColour,
                       std::string_view fontName)
    : TqevRTFSyntax(fontName) {
    KeywordTable.fill(&TqevPasRTF::AltFunc);
    [this]<std::size_t... I>(std::index_sequence<I...>) {
        ((KeywordTable[kHashes[I]] = &TqevPasRTF::KeywordFunc<kHashes[I]>), ...);
    }
    (std::make_index_sequence<kHashCount>{});

    for (int c = 0; c < 256; ++c) {
        ScanRoutine routine = &TqevPasRTF::SymbolProc;
        if (c == 0) {
            routine = &TqevPasRTF::NullProc;
        } else if (c == '\n') {
            routine = &TqevPasRTF::LFProc;
        } else if (c == '\r') {
            routine = &TqevPasRTF::CRProc;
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

    const std::int32_t colours[] = {comment, plain, keyword, literal, 0, literal, plain, 0x008000};
    BuildColorTable(colours, systemColour);
}

void TqevPasRTF::SetLine(const char* text, int line) {
    text_ = text != nullptr ? text : "";
    run_ = 0;
    lineNumber_ = line;
    NextToken();
}

void TqevPasRTF::NextToken() {
    AsmStart = false;
    tokenStart_ = run_;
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
    // By kind: asm 9, comment 1, identifier 2, keyword 3, end 9, number 4,
    // space 5, string 6, symbol 7, other 8. A table, not a switch: this runs
    // once a token, and the kinds come in no order a branch could learn.
    static constexpr std::array<std::uint8_t, 10> kStyles = {9, 1, 2, 3, 9, 4, 5, 6, 7, 8};
    PasTokenKind kind = tokenKind_;
    // The range after the token: the asm that opens a block and the end that
    // closes it keep the keyword style.
    if (!AsmStart && range_ == PasRange::prAsm && kind != PasTokenKind::ptComment &&
        kind != PasTokenKind::ptEnd && kind != PasTokenKind::ptSpace) {
        kind = PasTokenKind::ptAsm;
    }
    return kStyles[static_cast<std::size_t>(kind)];
}

void TqevPasRTF::EscapeText(std::string& text) {
    // One pass gives the same as doubling the backslashes first and escaping
    // the braces after.
    std::size_t special = 0;
    while (special < text.size() && text[special] != '\\' && text[special] != '{' &&
           text[special] != '}') {
        ++special;
    }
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

void TqevPasRTF::FormatToken(int style, std::string_view text, std::string& out) {
    if (style < 0 || style > 9) {
        TqevRTFSyntax::FormatToken(style, text, out);
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + kTokenFrame + text.size());
    out.resize(static_cast<std::size_t>(WriteToken(style, text, out.data() + at) - out.data()));
}

char* TqevPasRTF::WriteToken(int style, std::string_view text, char* to) {
    // What comes before and after the text of each style, eight bytes each,
    // copied whole and then counted: no branch on the style.
    struct Frame {
        char before[8];
        std::uint8_t beforeLength;
        char after[8];
        std::uint8_t afterLength;
    };
    static constexpr std::array<Frame, 10> kFrames = [] {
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
    const Frame& frame = kFrames[static_cast<std::size_t>(style)];
    std::memcpy(to, frame.before, 8);
    to += frame.beforeLength;
    std::memcpy(to, text.data(), text.size());
    to += text.size();
    std::memcpy(to, frame.after, 8);
    return to + frame.afterLength;
}

void TqevPasRTF::WriteHead(std::string& out) const {
    out += header_;
    out += colorTable_;
    out += paragraphDefaults_;
    out += "\\f2 ";
}

std::size_t TqevPasRTF::WriteBody(const char* piece, std::size_t size, bool last,
                                  std::string& out) {
    text_ = piece;
    run_ = 0;
    // The tokens are written into room taken a large step at a time, so that
    // neither an append per part nor zeroing far more than is written costs.
    char* to = out.data() + out.size();
    char* end = to;
    const auto makeRoom = [&](std::size_t need) {
        if (static_cast<std::size_t>(end - to) < need) {
            const std::size_t used = static_cast<std::size_t>(to - out.data());
            out.resize(used + std::max<std::size_t>(need, 64 << 10));
            to = out.data() + used;
            end = out.data() + out.size();
        }
    };
    const auto done = [&](std::size_t taken) {
        out.resize(static_cast<std::size_t>(to - out.data()));
        return taken;
    };
    for (;;) {
        const PasRange range = range_;
        const std::size_t begin = run_;
        NextToken();
        if (tokenKind_ == PasTokenKind::ptEnd) {
            return done(run_);
        }
        if (!last && run_ == size) {
            range_ = range;
            return done(begin);
        }
        // What SaveToStream does for a token, without a copy of it when it
        // has nothing to escape.
        std::string_view token(text_ + tokenStart_, run_ - tokenStart_);
        if (std::any_of(token.begin(), token.end(),
                        [](char c) { return c == '\\' || c == '{' || c == '}'; })) {
            escaped_.assign(token);
            TqevPasRTF::EscapeText(escaped_);
            token = escaped_;
        }
        // A paragraph mark, the frame, and the text (its escapes doubled at most).
        makeRoom(5 + kTokenFrame + token.size());
        if (token == "\r\n") {
            std::memcpy(to, "\\par ", 5);
            to += 5;
        }
        to = WriteToken(TqevPasRTF::GetTokenStyle(), token, to);
    }
}

void TqevPasRTF::WriteTail(std::string& out) const {
    out += "\\par }";
}

void TqevPasRTF::NullProc() {
    tokenKind_ = PasTokenKind::ptEnd;
}

void TqevPasRTF::SpaceProc() {
    tokenKind_ = PasTokenKind::ptSpace;
    ++run_;
    while (IsBlank(At(run_))) {
        ++run_;
    }
}

void TqevPasRTF::LFProc() {
    tokenKind_ = PasTokenKind::ptSpace;
    ++run_;
}

void TqevPasRTF::CRProc() {
    tokenKind_ = PasTokenKind::ptSpace;
    ++run_;
    if (At(run_) == '\n') {
        ++run_;
    }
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
    identLength_ = letters + (IsDigit(after) || after == '_' ? 1 : 0);
    tokenKind_ =
        hash < KeywordTable.size() ? (this->*KeywordTable[hash])() : PasTokenKind::ptIdentifier;
    run_ += identLength_;
    while (IdentifierChar[At(run_)]) {
        ++run_;
    }
}

void TqevPasRTF::BraceOpenProc() {
    range_ = range_ == PasRange::prAsm ? PasRange::prBraceCommentInAsm : PasRange::prBraceComment;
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
        if (At(run_) == '*' && At(run_ + 1) == ')') {
            run_ += 2;
            range_ = range_ == PasRange::prAnsiCommentInAsm ? PasRange::prAsm : PasRange::prNormal;
            return;
        }
        ++run_;
        if (IsLineEnd(At(run_))) {
            return;
        }
    }
}

void TqevPasRTF::BraceCommentProc() {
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

PasTokenKind TqevPasRTF::AltFunc() {
    return PasTokenKind::ptIdentifier;
}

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
                AsmStart = true;
                return PasTokenKind::ptKeyword;
            case Rule::kEnd:
                range_ = PasRange::prNormal;
                return PasTokenKind::ptKeyword;
        }
    }
    return PasTokenKind::ptIdentifier;
}

}  // namespace nbx
