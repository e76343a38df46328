// The letters that open the main menus with Alt. A Russian keyboard and a
// Latin one share the keys, so Alt+A opens the menu whose letter is "Ф", the
// letter on that key in the Russian layout.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nbx {

// The upper-case Russian letter a key stands for: the Cyrillic letter itself,
// or the one on the same key of the Russian layout for a Latin letter or
// punctuation key (in the toolkit's key codes, which are upper-case code
// points); 0 for any other key.
char32_t RussianLetterOfKey(int key);

// The access letters of menu items. `captions` holds every item once (an
// item may stand in several menus); `menus` lists the items of each menu
// with the letters already taken there (a caption marked by hand). The
// answer is, for each item, the place in its caption of the letter chosen:
// one that no other item of any of its menus has, a Russian letter before a
// Latin one, the start of a word before the rest; none when every letter of
// the caption is taken.
struct LetterMenu {
    std::vector<std::size_t> items;
    std::u32string taken;
};
std::vector<std::optional<std::size_t>> ChooseItemLetters(
    const std::vector<std::u32string>& captions, const std::vector<LetterMenu>& menus);

// The letter in upper case, for Russian and Latin letters; 0 for anything else.
char32_t UpperLetter(char32_t c);

}  // namespace nbx
