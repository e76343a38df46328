// Saves the text of its second argument over the file of its first, as the
// editor's Save does, so that a test can watch the calls it makes from
// outside and make them fail. Exit status 1 and the message on failure.
#include "platform/file_io.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_file_probe FILE TEXT\n");
        return 2;
    }
    try {
        nbx::SaveFile(argv[1], argv[2]);
    } catch (const nbx::FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
