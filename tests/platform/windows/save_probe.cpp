// Saves over FILE without end, each time a text of SIZE bytes of one letter,
// 'A' and 'B' in turn, as the editor's Save does, until it is killed:
//   save_probe FILE SIZE
// A test kills it midway and looks at what the file holds.
#include "platform/file_io.h"

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_probe FILE SIZE\n");
        return 2;
    }
    const std::size_t size = std::wcstoul(argv[2], nullptr, 10);
    const std::string texts[] = {std::string(size, 'A'), std::string(size, 'B')};
    try {
        for (unsigned long turn = 0;; ++turn) {
            nbx::SaveFile(argv[1], texts[turn % 2]);
        }
    } catch (const nbx::FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
