/*
 * Folds Russian and Latin letters to upper case by code point arithmetic, and on that basis hands
 * out menu access letters and maps key codes to Russian letters. Items are served greedily in
 * caption order: each choice joins the used letters of all the item's menus before the next item
 * is looked at. An earlier choice is never revisited, so the order of the captions affects the
 * result.
 */
#include "app/menu_letters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace nbx {

namespace {

// The Latin keys of the Russian layout, by the key's code.
constexpr std::array<std::pair<char, char32_t>, 33> kRussianKeys = {{
    {'Q', U'Й'}, {'W', U'Ц'},  {'E', U'У'}, {'R', U'К'}, {'T', U'Е'}, {'Y', U'Н'}, {'U', U'Г'},
    {'I', U'Ш'}, {'O', U'Щ'},  {'P', U'З'}, {'[', U'Х'}, {']', U'Ъ'}, {'A', U'Ф'}, {'S', U'Ы'},
    {'D', U'В'}, {'F', U'А'},  {'G', U'П'}, {'H', U'Р'}, {'J', U'О'}, {'K', U'Л'}, {'L', U'Д'},
    {';', U'Ж'}, {'\'', U'Э'}, {'Z', U'Я'}, {'X', U'Ч'}, {'C', U'С'}, {'V', U'М'}, {'B', U'И'},
    {'N', U'Т'}, {'M', U'Ь'},  {',', U'Б'}, {'.', U'Ю'}, {'`', U'Ё'},
}};

// Ё and ё lie outside the unbroken block from А to я, so they need a case of their own; other
// characters come back unchanged.
char32_t UpperRussian(char32_t letter) {
    if (letter >= U'а' && letter <= U'я') {
        return letter - (U'а' - U'А');
    }
    return letter == U'ё' ? U'Ё' : letter;
}

bool IsRussian(char32_t upper) {
    return (upper >= U'А' && upper <= U'Я') || upper == U'Ё';
}

}  // namespace

char32_t UpperLetter(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        return c - (U'a' - U'A');
    }
    if ((c >= U'A' && c <= U'Z') || IsRussian(c)) {
        return c;
    }
    // Capitals have already returned, so an unchanged value here means that c is no letter.
    const char32_t upper = UpperRussian(c);
    return upper != c ? upper : 0;
}

std::vector<std::optional<std::size_t>> ChooseItemLetters(
    const std::vector<std::u32string>& captions, const std::vector<LetterMenu>& menus) {
    std::vector<std::u32string> used;
    std::vector<std::vector<std::size_t>> menusOfItem(captions.size());
    for (std::size_t m = 0; m < menus.size(); ++m) {
        // Compared with upper-case letters below, so a small letter in taken would block nothing.
        used.push_back(menus[m].taken);
        for (const std::size_t item : menus[m].items) {
            menusOfItem[item].push_back(m);
        }
    }
    std::vector<std::optional<std::size_t>> chosen(captions.size());
    for (std::size_t item = 0; item < captions.size(); ++item) {
        const std::u32string& caption = captions[item];
        const auto free = [&](char32_t letter) {
            return std::none_of(
                menusOfItem[item].begin(), menusOfItem[item].end(),
                [&](std::size_t m) { return used[m].find(letter) != std::u32string::npos; });
        };
        // Rank: 0 a Russian word start, 1 another Russian letter, 2 and 3 the
        // same for Latin.
        std::optional<std::size_t> best;
        int bestRank = 4;
        for (std::size_t at = 0; at < caption.size(); ++at) {
            const char32_t letter = UpperLetter(caption[at]);
            if (letter == 0 || !free(letter)) {
                continue;
            }
            // A digit or a hyphen starts a new word just as a space does.
            const bool wordStart = at == 0 || UpperLetter(caption[at - 1]) == 0;
            const int rank = (IsRussian(letter) ? 0 : 2) + (wordStart ? 0 : 1);
            // Strictly less, so the leftmost of equal rank wins. With "Вырезать" before "Вставить"
            // in one menu, the first takes В at 0 and the second С at 1, with rank 1.
            if (rank < bestRank) {
                best = at;
                bestRank = rank;
            }
        }
        if (best) {
            const char32_t letter = UpperLetter(caption[*best]);
            for (const std::size_t m : menusOfItem[item]) {
                used[m] += letter;
            }
        }
        chosen[item] = best;
    }
    return chosen;
}

char32_t RussianLetterOfKey(int key) {
    const auto code = static_cast<char32_t>(key);
    if ((code >= U'А' && code <= U'я') || code == U'Ё' || code == U'ё') {
        return UpperRussian(code);
    }
    // The table holds Latin capitals only, so a small Latin code gives 0.
    for (const auto& [latin, russian] : kRussianKeys) {
        if (code == static_cast<char32_t>(latin)) {
            return russian;
        }
    }
    return 0;
}

}  // namespace nbx
