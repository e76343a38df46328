#include "app/menu_letters.h"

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

char32_t UpperRussian(char32_t letter) {
    if (letter >= U'а' && letter <= U'я') {
        return letter - (U'а' - U'А');
    }
    return letter == U'ё' ? U'Ё' : letter;
}

}  // namespace

char32_t RussianLetterOfKey(int key) {
    const auto code = static_cast<char32_t>(key);
    if ((code >= U'А' && code <= U'я') || code == U'Ё' || code == U'ё') {
        return UpperRussian(code);
    }
    for (const auto& [latin, russian] : kRussianKeys) {
        if (code == static_cast<char32_t>(latin)) {
            return russian;
        }
    }
    return 0;
}

}  // namespace nbx
