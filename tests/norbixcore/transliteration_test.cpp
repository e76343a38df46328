// Transliteration: the letter table, capitals, and exact reversibility.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codepage/norbixcore/NorbixLib.hpp"
#include "support.h"

namespace nbx::test {
namespace {

// C0..FF holds 64 letters, А to я without Ё. Ё and ё sit apart at A8 and B8, which makes 66.
bool IsRussianLetter(unsigned char b) {
    return b >= 0xC0 || b == 0xA8 || b == 0xB8;
}
bool IsLatinLetter(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Windows-1251 case mapping of the Russian letters.
std::string Upper(std::string text) {
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Small letters lie 0x20 above their capitals, so E6 (ж) becomes C6 (Ж). Ё and ё do not
        // follow that distance and need their own case. Other bytes, capitals among them, stay as
        // they are.
        if (b >= 0xE0) {
            c = static_cast<char>(b - 0x20);
        } else if (b == 0xB8) {
            c = static_cast<char>(0xA8);
        }
    }
    return text;
}

struct Pair {
    const char* russian;  // UTF-8 here, Windows-1251 for the library
    const char* latin;
};

void PrintTo(const Pair& p, std::ostream* os) {
    *os << p.latin;
}

class BothWaysTest : public ::testing::TestWithParam<Pair> {};

// Pairs here must use the spelling that english() itself writes. Spellings that Russian() merely
// accepts, such as "kh", belong in the one-way list further down.
TEST_P(BothWaysTest, TransliteratesAndComesBack) {
    const std::string russian = Win(GetParam().russian);
    EXPECT_EQ(lib::english(russian), GetParam().latin);
    EXPECT_EQ(lib::Russian(GetParam().latin), russian);
}

// A capital's code is all capitals when a capital letter follows, else only its first letter is:
// "ЖЖ" gives "ZHZh", as the second Ж ends the text. The letter х is written x, so that "шхуна"
// becomes "shxuna"; with h it would start "shh", which reads back as щ.
const Pair kBothWays[] = {
    {"щука", "shhuka"},  {"Щука", "Shhuka"},
    {"ЩУКА", "SHHUKA"},  {"жук", "zhuk"},
    {"Жук", "Zhuk"},     {"ЖУК", "ZHUK"},
    {"Ж", "Zh"},         {"ЖЖ", "ZHZh"},
    {"ёж", "yozh"},      {"ЁЖ", "YOZh"},
    {"Ёлка", "Yolka"},   {"ВЫ", "VYi"},
    {"ВЫХОД", "VYIXOD"}, {"Ы", "Yi"},
    {"выход", "vyixod"}, {"объявление", "obwyavlenie"},
    {"съешь", "sweshq"}, {"ЪЬ", "WQ"},
    {"цех", "cex"},      {"чаща", "chashha"},
    {"ЧАЩА", "CHASHHA"}, {"шхуна", "shxuna"},
    {"схема", "sxema"},  {"эхо", "ehxo"},
    {"ЭХО", "EHXO"},     {"Юрий", "Yurij"},
    {"ЯЩИК", "YASHHIK"}, {"Москва, 12 мая 2024 г.", "Moskva, 12 maya 2024 g."},
};

INSTANTIATE_TEST_SUITE_P(Words, BothWaysTest, ::testing::ValuesIn(kBothWays), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so the rest is replaced. The index
    // keeps names apart that the replacement could make equal.
    for (const char* c = info.param.latin; *c != '\0'; ++c) {
        name += IsLatinLetter(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name + "_" + std::to_string(info.index);
});

TEST(Russian, ParsesLongestCodeFirstWithTheCaseOfItsFirstLetter) {
    // The longest match decides: "shhh" is shh and h, so щх, while "sch" has no longer code and
    // gives сч. Only the first letter's case counts, so "zH" is ж and "ZH" is Ж. A lone "y" is
    // read as ы, though english() writes "yi".
    const Pair cases[] = {
        {"Ж", "Zh"},      {"Ж", "ZH"},  {"ж", "zH"},
        {"Щ", "SHh"},     {"щ", "sHH"}, {"щх", "shhh"},
        {"сч", "sch"},    {"х", "h"},   {"Х", "H"},
        {"ы", "y"},       {"ыы", "yy"}, {"Ы.", "Y."},
        {"ё-ё", "yo-yo"}, {"с", "s"},   {"ш", "sh"},
        {"х", "x"},       {"кх", "kh"}, {"Привет, мир!", "Privet, mir!"},
    };
    for (const Pair& c : cases) {
        EXPECT_EQ(lib::Russian(c.latin), Win(c.russian)) << c.latin;
    }
}

TEST(Transliteration, LeavesEveryOtherByteAlone) {
    int russianLetters = 0;
    int latinLetters = 0;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        if (IsRussianLetter(static_cast<unsigned char>(b))) {
            ++russianLetters;
            EXPECT_NE(lib::english(byte), byte) << b;
        } else {
            EXPECT_EQ(lib::english(byte), byte) << b;  // Latin, і ї є ґ ў, 98, NUL...
        }
        if (IsLatinLetter(static_cast<unsigned char>(b))) {
            ++latinLetters;
            EXPECT_NE(lib::Russian(byte), byte) << b;
        } else {
            EXPECT_EQ(lib::Russian(byte), byte) << b;
        }
    }
    // Twice 33 and twice 26 letters. The totals check the two helper predicates, on which the
    // choice of branch above depends.
    EXPECT_EQ(russianLetters, 66);
    EXPECT_EQ(latinLetters, 52);
}

TEST(Transliteration, EnglishIsAsciiForRussianLetters) {
    std::string letters;
    for (int b = 0; b < 256; ++b) {
        if (IsRussianLetter(static_cast<unsigned char>(b))) {
            letters += static_cast<char>(b);
        }
    }
    // A Russian byte that passed through unchanged would be 0x80 or higher, and so fail as not
    // Latin.
    for (char c : lib::english(letters)) {
        EXPECT_TRUE(IsLatinLetter(static_cast<unsigned char>(c))) << static_cast<int>(c);
    }
}

// Letter runs in one case and in mixed case, between bytes that are not Latin
// letters (Cyrillic of other languages, digits, punctuation, controls).
TEST(Transliteration, RussianUndoesEnglishForAnyTextWithoutLatinLetters) {
    // Latin letters go in neither list: Russian() would turn them into Cyrillic, so a text that
    // holds them cannot come back.
    std::vector<char> russian;
    std::vector<char> other;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        if (IsRussianLetter(byte)) {
            russian.push_back(static_cast<char>(b));
        } else if (!IsLatinLetter(byte)) {
            other.push_back(static_cast<char>(b));
        }
    }
    std::mt19937 random(7791);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int n = 0; n < 5000; ++n) {
        std::string text;
        int mode = 0;  // 0 small, 1 capitals, 2 mixed
        for (int i = length(random); i > 0; --i) {
            // The mode changes in about one step of ten, so runs of one mode form. They exercise
            // the look-ahead at a capital both inside a run and at its end.
            if (percent(random) < 10) {
                mode = percent(random) % 3;
            }
            if (percent(random) < 25) {
                text += other[static_cast<std::size_t>(percent(random)) * other.size() / 100];
                continue;
            }
            // The percentage is at most 99, so the index stays inside the list: 99 * 66 / 100 is
            // 65, the last letter.
            std::string letter(
                1, russian[static_cast<std::size_t>(percent(random)) * russian.size() / 100]);
            const bool capital = mode == 1 || (mode == 2 && percent(random) < 50);
            text += capital ? Upper(letter) : letter;
        }
        ASSERT_EQ(lib::Russian(lib::english(text)), text) << "string " << n;
    }
}

TEST(Transliteration, RealParagraphInAnyCaseComesBack) {
    const std::string lower =
        Win("съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"
            "широкая электрификация южных губерний даст мощный толчок подъёму "
            "сельского хозяйства. в чащах юга жил бы цитрус? да, но фальшивый экземпляр!");
    // The first 68 bytes are the 67 of the opening sentence and its CR. The LF is left out.
    EXPECT_EQ(lib::english(lower).substr(0, 68),
              "sweshq zhe eshhyo ehtix myagkix francuzskix bulok, da vyipej chayu.\r");

    std::string mixed = lower;
    std::mt19937 random(42);
    for (char& c : mixed) {
        if (random() % 2 != 0) {
            // The text is one byte per letter, so it can be changed letter by letter without
            // moving the rest.
            c = Upper(std::string(1, c))[0];
        }
    }
    for (const std::string& text : {lower, Upper(lower), mixed}) {
        EXPECT_EQ(lib::Russian(lib::english(text)), text);
    }
}

// Both functions work in steps of 64 KiB; a code or a capital's look-ahead
// that straddles a step must come out as if there were none.
TEST(Transliteration, CodesStraddlingAStepAreNotCut) {
    const std::string small = Win("а");
    const std::size_t step = 64 * 1024;
    // Each а becomes one a and back, so the filler has the same length on both sides and puts the
    // next byte at index 65535, the last of the first step.
    const std::string before(step - 1, small[0]);
    // Ж ends the first step and У opens the second. "ZH" instead of "Zh" shows that the look-ahead
    // crossed over.
    EXPECT_EQ(lib::english(before + Win("ЖУ")), std::string(step - 1, 'a') + "ZHU");
    // Here s ends the step and "hha" follows; read apart they would give сxx with х for each h.
    EXPECT_EQ(lib::Russian(std::string(step - 1, 'a') + "shha"), before + Win("ща"));
    // Now "sh" ends the step, and a cut there would give шх instead of щ.
    EXPECT_EQ(lib::Russian(std::string(step - 2, 'a') + "shha"),
              std::string(step - 2, small[0]) + Win("ща"));
}

}  // namespace
}  // namespace nbx::test
