// The letters that open the main menus with Alt. A Russian keyboard and a
// Latin one share the keys, so Alt+A opens the menu whose letter is "Ф", the
// letter on that key in the Russian layout.
#pragma once

namespace nbx {

// The upper-case Russian letter a key stands for: the Cyrillic letter itself,
// or the one on the same key of the Russian layout for a Latin letter or
// punctuation key (in the toolkit's key codes, which are upper-case code
// points); 0 for any other key.
char32_t RussianLetterOfKey(int key);

}  // namespace nbx
