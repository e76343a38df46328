// The characters of the DOS code page 866 and of KOI8-R, as their published
// tables give them: each byte's Unicode character.
#pragma once

namespace nbx {

char16_t Cp866Character(unsigned char byte);
char16_t Koi8rCharacter(unsigned char byte);

}  // namespace nbx
