// UTF-8 recognised and decoded into the 8-bit code page without losing a
// character.
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ansi_codepage.h"
#include "tests/support/vector_paths.h"

namespace {

using namespace std::string_literals;

// Validity alone is not enough here: ASCII and the empty text are valid UTF-8 and still give
// false. A byte-order mark counts as a multi-byte character, so it is enough even with nothing or
// only ASCII after it.
TEST(Utf8Text, RecognisedOnlyWhenValidWithAMultiByteCharacter) {
    const struct {
        std::string bytes;
        bool utf8;
        const char* why;
    } cases[] = {
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true, "Russian"},
        {"plain ASCII text\r\n", false, "ASCII only"},
        {"", false, "empty"},
        {"\xEF\xBB\xBF", true, "a byte-order mark only"},
        {"\xEF\xBB\xBFtext", true, "a mark and ASCII"},
        {"\xF0\x9F\x98\x80", true, "four bytes"},
        {"\xC0\xAF", false, "overlong two bytes"},
        {"\xE0\x80\xAF", false, "overlong three bytes"},
        {"\xED\xA0\x80", false, "a surrogate"},
        {"\xF4\x90\x80\x80", false, "beyond U+10FFFF"},
        {"ok \xD0", false, "cut short at the end"},
        {"\xD0\x9F\x80", false, "a stray continuation byte"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", false, "Windows-1251"},
        {"\xF0\xD2\xC9\xD7\xC5\xD4", false, "KOI8-R"},
        {"a\0b\xD0\x96"s, true, "NUL is a character"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nbx::LooksLikeUtf8Text(c.bytes), c.utf8) << c.why;
    }
}

// Unlike LooksLikeUtf8Text, this check accepts ASCII and the empty text. The literal "a\x80" is
// kept apart from "b" because a hex escape takes in every hex digit that follows it, and b is one.
TEST(Utf8Text, ValidWhateverItHolds) {
    for (const std::string& valid : {""s, "ascii"s, "\xD0\x9F\xE2\x80\x94\xF0\x9F\x98\x80"s}) {
        EXPECT_TRUE(nbx::IsValidUtf8(valid)) << valid;
    }
    // Cut short, overlong, a surrogate, a stray continuation byte.
    for (const std::string& invalid : {"A\xC3"s, "\xC0\xAF"s, "\xED\xA0\x80"s,
                                       "a\x80"
                                       "b"s}) {
        EXPECT_FALSE(nbx::IsValidUtf8(invalid)) << testing::PrintToString(invalid);
    }
}

// ASCII is read eight bytes at a time: a lone bad byte at any place of such a
// run, after any lead-in, whole or fed in pieces, still fails the text.
TEST(Utf8Text, ABadByteAnywhereInARunOfAsciiIsSeen) {
    for (std::size_t leadIn = 0; leadIn < 8; ++leadIn) {
        for (std::size_t place = 0; place < 8; ++place) {
            for (const char bad : {'\x80', '\xFF', '\xD0'}) {
                // The leading D0 96 is a valid two-byte letter. Without it the text would be ASCII
                // only and refused for that reason, whether or not the bad byte was noticed.
                std::string text = "\xD0\x96" + std::string(leadIn, 'a') + "12345678" + "tail";
                // The 2 skips the two-byte letter. With lead-in 3 and place 5 the index is 10: the
                // digits fill 5 to 12, so the "6" is overwritten. D0 is bad here because a digit
                // or the "t" of the tail follows it, never a continuation byte.
                text[2 + leadIn + place] = bad;
                EXPECT_FALSE(nbx::LooksLikeUtf8Text(text))
                    << "lead-in " << leadIn << ", place " << place << ", byte " << int(bad);
                nbx::Utf8TextCheck inTwo;
                inTwo.Feed(std::string_view(text).substr(0, 2));
                // The cut falls just after the complete two-byte letter, so this piece starts with
                // ASCII and the checker has to carry over from the first piece that a multi-byte
                // character was seen.
                inTwo.Feed(std::string_view(text).substr(2));
                EXPECT_FALSE(inTwo.Finish()) << "lead-in " << leadIn << ", place " << place;
            }
        }
    }
}

TEST(Utf8Text, DecodesWhatTheCodePageHoldsAndRefusesTheRest) {
    EXPECT_EQ(nbx::Utf8ToAnsi("\xD0\x9F\xD1\x80\xD0\xB8\xD1\x91 \xE2\x82\xAC \xE2\x84\x96"),
              "\xCF\xF0\xE8\xB8 \x88 \xB9");                     // Приё € №
    EXPECT_EQ(nbx::Utf8ToAnsi("\xEF\xBB\xBF\xD0\x96"), "\xC6");  // the mark is no text
    // A question mark that is really in the text must not be taken for a character without a byte.
    EXPECT_EQ(nbx::Utf8ToAnsi("x?y"), "x?y");
    std::size_t missing = 0;
    EXPECT_EQ(nbx::Utf8ToAnsi("ab \xE4\xB8\xAD", &missing), std::nullopt);  // 中
    // The position is a byte offset into the UTF-8 text: "ab " takes bytes 0 to 2, so the refused
    // character starts at 3.
    EXPECT_EQ(missing, 3u);
    EXPECT_EQ(nbx::Utf8ToAnsi("\xF0\x9F\x98\x80", &missing), std::nullopt);
    // The 3 left by the call before must be overwritten even when the fault is at the very start.
    EXPECT_EQ(missing, 0u);
}

// The round trip works only if all 256 bytes stand for different characters. That includes NUL and
// 98h, to which Windows-1251 gives no character.
TEST(Utf8Text, EveryByteGoesToUtf8AndBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string utf8 = nbx::AnsiToUtf8(all);
    EXPECT_TRUE(nbx::LooksLikeUtf8Text(utf8));
    EXPECT_EQ(nbx::Utf8ToAnsi(utf8), all);
    EXPECT_EQ(nbx::AnsiToUtf8("\xCF\xF0\xE8"), "\xD0\x9F\xD1\x80\xD0\xB8");
}

// UTF-8 of every kind a file has, in runs: ASCII, Russian letters, other
// characters of two, three and four bytes, and bytes that are no UTF-8.
std::string MixedUtf8(std::mt19937& random, std::size_t pieces) {
    // The order matters: MixedUtf8 draws three times out of four from the first seven entries
    // only, so a new kind belongs after them unless it should be frequent. Broken pieces may join
    // into valid characters, as D0 followed by 80 gives Ѐ, so a text that holds them is not bound
    // to be invalid.
    static const std::vector<std::string> kinds = {
        "a", " ", ".\r\n", "\xD0\x9F", "\xD1\x80", "\xD0\xB8", "\xD1\x91", "\xD0\x81",
        "\xD0\x80",  // Ѐ, which Windows-1251 lacks
        "\xD1\xA0",  // Ѡ, beyond the letters
        "\xC2\xAB", "\xE2\x80\x94", "\xE2\x84\x96", "\xF0\x9F\x98\x80", "\x80", "\xFF", "\xD0",
        "\xE2\x80", "\xEF\xBB\xBF"};
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Mostly Russian words and blanks, as prose is.
        const std::size_t kind = random() % 4 != 0 ? random() % 7 : random() % kinds.size();
        text += kinds[kind];
    }
    return text;
}

// The blocks a reader takes, cut anywhere.
std::vector<std::string_view> Cut(std::mt19937& random, std::string_view text) {
    std::vector<std::string_view> blocks;
    for (std::size_t at = 0; at < text.size();) {
        // Lengths run from 0 to 89, so empty blocks occur and a character of several bytes may be
        // split between blocks. The blocks are views, so the text must outlive them.
        const std::size_t length = std::min<std::size_t>(text.size() - at, random() % 90);
        blocks.push_back(text.substr(at, length));
        at += length;
    }
    return blocks;
}

// What one run over the blocks gave: text, ok and fault come from decoding, checked and checkFault
// from checking without output, and looksLikeUtf8 from the separate recogniser.
struct Decoded {
    std::string text;
    bool ok = true;
    std::uint64_t fault = 0;
    bool checked = true;
    std::uint64_t checkFault = 0;
    bool looksLikeUtf8 = false;
};

Decoded DecodeOn(nbx::VectorPath path, const nbx::Utf8CodePage& page, bool replace,
                 const std::vector<std::string_view>& blocks) {
    Decoded result;
    nbx::Utf8Decoder decoder(page, replace, path);
    // This one never replaces, whatever the decoder beside it does, so the two can be expected to
    // agree only when replace is false.
    nbx::Utf8Decoder check(page, false, path);
    nbx::Utf8TextCheck utf8(path);
    // One turn more than there are blocks: the extra turn feeds an empty block marked as last, so
    // a character cut short at the end of the text is judged there and not taken as still to be
    // continued.
    for (std::size_t i = 0; i <= blocks.size(); ++i) {
        const std::string_view block = i < blocks.size() ? blocks[i] : std::string_view();
        const bool last = i == blocks.size();
        // After a failure the decoder is not fed again, so the fault read after the loop belongs
        // to the first failure. The recogniser below is fed every block regardless.
        result.ok = result.ok && decoder.Feed(block, last, result.text);
        result.checked = result.checked && check.Check(block, last);
        utf8.Feed(block);
    }
    result.fault = decoder.Fault();
    result.checkFault = check.Fault();
    result.looksLikeUtf8 = utf8.Finish();
    return result;
}

// Windows-1251 with its upper half reversed: the letters elsewhere.
nbx::Utf8CodePage ReversedPage() {
    std::array<char16_t, 256> characters{};
    for (int byte = 0; byte < 256; ++byte) {
        // The upper half is mirrored: byte 80h gets the character of FFh, and FFh that of 80h.
        // ASCII stays in place.
        characters[byte] = nbx::ansi::ToUnicode(
            static_cast<unsigned char>(byte < 0x80 ? byte : 0x17F - byte));
    }
    return nbx::Utf8CodePage(characters);
}

// Windows-1251 without "р", which the texts hold often: a letter a code
// page lacks is looked up, not taken for one of the run А..я.
nbx::Utf8CodePage PageWithoutEr() {
    std::array<char16_t, 256> characters{};
    for (int byte = 0; byte < 256; ++byte) {
        characters[byte] = nbx::ansi::ToUnicode(static_cast<unsigned char>(byte));
    }
    // F0h is р in Windows-1251. With U+2603 in its place, р has no byte in this page, while its
    // neighbours п and с keep theirs.
    characters[0xF0] = u'\u2603';
    return nbx::Utf8CodePage(characters);
}

// The portable path is the reference: each path gets the same page, blocks and replace flag, and
// must give the same results, faults included. The fixed seed makes a failure repeatable.
TEST(Utf8Paths, EveryPathDecodesChecksAndEncodesAsThePortableOne) {
    const nbx::Utf8CodePage reversed = ReversedPage();
    const nbx::Utf8CodePage withoutEr = PageWithoutEr();
    const nbx::Utf8CodePage* pages[] = {&nbx::Utf8CodePage::Ansi(), &reversed, &withoutEr};
    std::mt19937 random(5);
    for (const nbx::VectorPath path : nbx::test::VectorPathsHere()) {
        for (const nbx::Utf8CodePage* page : pages) {
            for (const std::size_t size : nbx::test::SizesToCompare()) {
                // Pieces are one to four bytes long, so for an even size the text has between half
                // and twice that many bytes.
                const std::string utf8 = MixedUtf8(random, size / 2);
                // Cut anywhere, and whole, where the widest steps run far.
                const std::vector<std::string_view> cut = Cut(random, utf8);
                const std::vector<std::string_view> whole = {utf8};
                const std::string where =
                    std::string(nbx::VectorPathName(path)) + ", " + std::to_string(size);
                for (const auto& [blocks, replace] :
                     {std::pair{cut, false}, std::pair{cut, true}, std::pair{whole, false},
                      std::pair{whole, true}}) {
                    const Decoded got = DecodeOn(path, *page, replace, blocks);
                    const Decoded expected =
                        DecodeOn(nbx::VectorPath::kPortable, *page, replace, blocks);
                    ASSERT_EQ(got.ok, expected.ok) << where;
                    ASSERT_EQ(got.fault, expected.fault) << where;
                    ASSERT_EQ(got.checked, expected.checked) << where;
                    ASSERT_EQ(got.checkFault, expected.checkFault) << where;
                    // Only without replacement do decoding and checking follow the same rule, so
                    // only then must they stop at the same place.
                    if (!replace) {
                        ASSERT_EQ(got.checked, got.ok) << where;
                        ASSERT_EQ(got.checkFault, got.fault) << where;
                    }
                    ASSERT_EQ(got.looksLikeUtf8, expected.looksLikeUtf8) << where;
                    // Text appended before a failure is not compared; the paths have to agree on
                    // the fault, not on how much they had written by then.
                    if (expected.ok) {
                        ASSERT_EQ(got.text, expected.text) << where;
                    }
                }
                // The way back, from bytes that are mostly letters.
                const std::string bytes = nbx::test::RandomBytes(
                    random, size, "  ,\xC0\xE0\xEF\xF0\xFF\xB8\xA8\x80\x98\xB9");
                std::string encoded;
                std::string expected;
                // F0h is among these bytes, and the page without р turns it into U+2603, three
                // bytes of UTF-8 where the other letters take two.
                page->AppendUtf8(bytes, encoded, path);
                page->AppendUtf8(bytes, expected, nbx::VectorPath::kPortable);
                ASSERT_EQ(encoded, expected) << where;
            }
        }
    }
}

// Comparing paths with the portable one cannot show a mistake they all share, so here the portable
// path is held against a known answer: all 256 bytes must come back.
TEST(Utf8Paths, ThePortablePathKeepsEveryCharacterOfItsPage) {
    const nbx::Utf8CodePage reversed = ReversedPage();
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    std::string utf8;
    reversed.AppendUtf8(all, utf8, nbx::VectorPath::kPortable);
    nbx::Utf8Decoder decoder(reversed, false, nbx::VectorPath::kPortable);
    std::string back;
    // The whole text comes in one call that is already marked as last, so no closing empty block
    // is needed.
    ASSERT_TRUE(decoder.Feed(utf8, true, back));
    EXPECT_EQ(back, all);
}

}  // namespace
