// Writes a file as the program does, so that a test can watch the calls it
// makes from outside and make them fail:
//   file_probe save FILE TEXT     saves TEXT over FILE, as the editor's Save
//   file_probe temp FOLDER TEXT   makes a temporary file of TEXT in FOLDER
// Exit status 1 and the message on failure.
#include "platform/file_io.h"
#include "platform/temp_files.h"

#include <cstdio>
#include <string_view>

int main(int argc, char* argv[]) {
    const std::string_view mode = argc == 4 ? argv[1] : "";
    if (mode != "save" && mode != "temp") {
        std::fprintf(stderr, "usage: file_probe {save FILE|temp FOLDER} TEXT\n");
        return 2;
    }
    try {
        if (mode == "save") {
            nbx::SaveFile(argv[2], argv[3]);
        } else {
            nbx::CreateTempFile(argv[2], "noname", ".htm", argv[3]);
        }
    } catch (const nbx::FileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
