// Transliteration between the Russian letters of Windows-1251 and ASCII Latin.
//
// Letters only, ASCII only, so that Latin -> Russian undoes Russian -> Latin
// exactly for any text without Latin letters of its own:
//
//   а a   б b   в v   г g   д d   е e   ё yo  ж zh  з z   и i   й j
//   к k   л l   м m   н n   о o   п p   р r   с s   т t   у u   ф f
//   х x   ц c   ч ch  ш sh  щ shh ъ w   ы yi  ь q   э eh  ю yu  я ya
//
// A capital with a one-letter code gives its capital. A capital with a longer
// code is written in capitals when the next character is a Russian capital too
// (ЖУК -> ZHUK) and in title case otherwise (Жук -> Zhuk, Ж -> Zh).
//
// Back to Russian the longest code wins (shh, then sh, zh, ch, eh, yo, yu, ya,
// yi), matched without regard to case; the first Latin letter of a code gives
// the case (Zh, ZH -> Ж; zh, zH -> ж). Letters that begin no longer code use
// the one-letter codes above, and the two that have none map so: h -> х,
// y -> ы. Reversibility rests on h never being a code of its own and y only
// ever starting one. Every other byte passes unchanged in both directions.
#ifndef NORBIXCORE_TRANSLITERATION_H
#define NORBIXCORE_TRANSLITERATION_H

#include <cstddef>

namespace nbx::core {

// Length of the Latin text for `in`.
std::size_t LatinLength(const unsigned char* in, std::size_t size) noexcept;

// Writes the Latin text for in[from, to) at out + outPos and advances outPos;
// `size` is the whole input, for the look-ahead at a capital. Returns `to`.
std::size_t ToLatin(const unsigned char* in, std::size_t size, std::size_t from, std::size_t to,
                    unsigned char* out, std::size_t& outPos) noexcept;

// Writes the Russian text for the input from `from` on, until at least `to`,
// at out + outPos and advances outPos. The output never grows past the input
// length. Returns where parsing stopped (a code may straddle `to`).
std::size_t ToRussian(const unsigned char* in, std::size_t size, std::size_t from, std::size_t to,
                      unsigned char* out, std::size_t& outPos) noexcept;

}  // namespace nbx::core

#endif  // NORBIXCORE_TRANSLITERATION_H
