// Saves over FILE without end, as the editor's Save does, until it is
// killed: SIZE bytes of 'A' and SIZE / 4 bytes of 'B' in turn, from the
// letter FIRST (two lengths, so that a new text written only partly over
// the old one shows):
//   save_probe FILE SIZE FIRST
// A test kills it midway and looks at what the file holds.
#include "platform/file_io.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 4 || (argv[3][0] != L'A' && argv[3][0] != L'B')) {
        std::fprintf(stderr, "usage: save_probe FILE SIZE {A|B}\n");
        return 2;
    }
    const std::size_t size = std::wcstoul(argv[2], nullptr, 10);
    const char first = static_cast<char>(argv[3][0]);
    const std::string a(size, 'A');
    const std::string b(size / 4, 'B');
    const std::string* texts[] = {first == 'A' ? &a : &b, first == 'A' ? &b : &a};
    try {
        for (unsigned long turn = 0;; ++turn) {
            nbx::SaveFile(argv[1], *texts[turn % 2]);
        }
    } catch (const nbx::FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
