// The Object Pascal half of the syntax highlighter: one pass over the text,
// cutting it into tokens through a table of scanning routines indexed by the
// current byte, classifying identifiers through a table of keyword
// recognisers indexed by a hash of their letters. A small range state carries
// open comments, asm blocks and property declarations across tokens and line
// breaks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vector_path.h"
#include "syntax/qevSyntax.h"

namespace nbx {

// True for "0".."9", "A".."Z", "a".."z" and "_"; false for every other byte,
// Cyrillic letters included.
inline constexpr std::array<bool, 256> IdentifierChar = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] =
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    return table;
}();

// "A".."Z" and "a".."z" are 1..26, "_" is 31, every other byte 0.
inline constexpr std::array<std::uint8_t, 256> LetterValue = [] {
    std::array<std::uint8_t, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = static_cast<std::uint8_t>(c - 'A' + 1);
        table[c - 'A' + 'a'] = table[c];
    }
    table['_'] = 31;
    return table;
}();

// Sum of LetterValue over the unbroken run of ASCII letters at the start of
// `word` (0 when it starts with anything else).
constexpr std::size_t KeywordHash(std::string_view word) {
    std::size_t hash = 0;
    for (const char ch : word) {
        const std::uint8_t value = LetterValue[static_cast<unsigned char>(ch)];
        if (value == 0 || value > 26) {
            break;
        }
        hash += value;
    }
    return hash;
}

enum class PasTokenKind : std::uint8_t {
    ptAsm = 0,  // inside an asm block; only GetTokenStyle assigns it
    ptComment = 1,
    ptIdentifier = 2,
    ptKeyword = 3,
    ptEnd = 4,
    ptNumber = 5,
    ptSpace = 6,
    ptString = 7,
    ptSymbol = 8,
    ptOther = 9,
};

enum class PasRange : std::uint8_t {
    prAnsiComment = 1,
    prAnsiCommentInAsm = 2,
    prAsm = 3,
    prBraceComment = 4,
    prBraceCommentInAsm = 5,
    prProperty = 6,
    prNormal = 7,
};

class TqevPasRTF : public TqevRTFSyntax {
  public:
    // The four colours (0x00BBGGRR, or negative for a system colour resolved
    // through `systemColour`): identifiers and symbols, keywords, comments,
    // numbers and strings. `fontName` is the body's font, as the base takes it.
    TqevPasRTF(std::int32_t plain, std::int32_t keyword, std::int32_t comment, std::int32_t literal,
               const SystemColourFunction& systemColour = {}, std::string_view fontName = {});

    void EscapeText(std::string& text) override;
    void FormatToken(int style, std::string_view text, std::string& out) override;
    void NextToken() override;
    bool AtEnd() override;
    std::string GetToken() override;
    int GetTokenStyle() override;
    void SetLine(const char* text, int line) override;
    // The same bytes as the loop over the tokens, written without a copy of
    // each.
    void SaveToStream(std::string& stream) override;

    // How WriteBody writes a line break: a CR LF as a paragraph and a lone CR
    // or LF as a space, as SaveToStream does; or every kind as the CR LF the
    // editor would make of it.
    enum class LineBreaks : std::uint8_t { kAsTheyAre, kEachCrLf };

    // The document written piece by piece, for a source too big to hold:
    // WriteHead, WriteBody for each piece of the text SetText would take, then
    // WriteTail; the same bytes as SaveToStream. The range carries over.
    void WriteHead(std::string& out) const;
    // Writes the tokens of `piece`, whose byte at `size` must be NUL (the only
    // one). Unless `last`, the end of the piece may cut a token: the result
    // says where the bytes not yet written start, so that the caller passes
    // them again in front of the next piece. Those are never many: a long
    // token is written in parts and goes on in the next piece.
    // Its byte scans take `path`'s vectors, or none.
    std::size_t WriteBody(const char* piece, std::size_t size, bool last, std::string& out,
                          LineBreaks breaks = LineBreaks::kAsTheyAre,
                          VectorPath path = ActiveVectorPath());
    void WriteTail(std::string& out) const;

    // The scanner's state after the current token, for callers that walk the
    // tokens themselves: where the token starts and how long it is.
    PasTokenKind GetTokenKind() const { return tokenKind_; }
    PasRange GetRange() const { return range_; }
    std::size_t GetTokenStart() const { return tokenStart_; }
    std::size_t GetTokenLength() const { return run_ - tokenStart_; }
    // The range the next SetLine starts in: the one a line before ended in.
    void SetRange(PasRange range) { range_ = range; }
    // While set, WriteBody appends the range at each paragraph mark it
    // writes, and at the end of the text: the state each line ends in.
    void RecordLineEndRanges(std::vector<int>* ranges) { lineEndRanges_ = ranges; }

  private:
    using ScanRoutine = void (TqevPasRTF::*)();
    using Recogniser = PasTokenKind (TqevPasRTF::*)();

    unsigned char At(std::size_t position) const {
        return static_cast<unsigned char>(text_[position]);
    }

    // Scanning routines of CharTable.
    void NullProc();
    void SpaceProc();
    void LineBreakProc();
    void AsciiCharProc();
    void IntegerProc();
    void StringProc();
    void RoundOpenProc();
    void PointProc();
    void SlashProc();
    void NumberProc();
    void ColonOrGreaterProc();
    void SemiColonProc();
    void LowerProc();
    void AddressOpProc();
    void IdentProc();
    void BraceOpenProc();
    void UnknownProc();
    void SymbolProc();
    // The rest of a comment, up to its end or the end of the line.
    void AnsiCommentProc();
    void BraceCommentProc();

    // Recognisers of KeywordTable.
    PasTokenKind AltFunc();
    template <std::size_t Hash>
    PasTokenKind KeywordFunc();
    bool KeyComp(std::string_view word) const;

    bool AsmStart = false;
    PasRange range_ = PasRange::prNormal;
    const char* text_ = "";
    int lineNumber_ = 0;
    std::array<ScanRoutine, 256> CharTable{};
    std::size_t run_ = 0;
    std::size_t identLength_ = 0;
    const char* identStart_ = "";
    std::array<Recogniser, 192> KeywordTable{};
    std::size_t tokenStart_ = 0;
    PasTokenKind tokenKind_ = PasTokenKind::ptEnd;
    PasRange rangeBeforeToken_ = PasRange::prNormal;
    std::vector<int>* lineEndRanges_ = nullptr;
    // The loop that scans the rest of a token WriteBody has written in part,
    // with the token's kind and style.
    enum class OpenToken : std::uint8_t {
        kNone,
        kBlanks,
        kIdentifier,
        kDigits,
        kHexDigits,
        kNumber,
        kString,
        kLineComment,
        kBraceComment,
        kAnsiComment,
    };
    OpenToken open_ = OpenToken::kNone;
    PasTokenKind openKind_ = PasTokenKind::ptEnd;
    std::uint8_t openStyle_ = 0;
    // Where the rest of a token ends, scanned from `run`.
    template <bool kVectors>
    static std::size_t RestEnd(OpenToken rest, const unsigned char* text, std::size_t run,
                               std::size_t size, PasRange& range);
    // WriteBody with the byte scans sixteen bytes a step, or a byte a step.
    template <bool kVectors>
    std::size_t WriteBodyWith(const char* piece, std::size_t size, bool last, std::string& out,
                              LineBreaks breaks);
    // A token of style 0..9 at `to`, which has room for it; returns its end.
    static char* WriteToken(int style, std::string_view text, char* to);
};

}  // namespace nbx
