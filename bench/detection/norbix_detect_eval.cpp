// norbix-detect-eval FILE...: the thorough detector's verdict on each file, read in blocks,
// as "N Name" lines (with the file's name after it when there are several files).
#include "codepage/thorough_detector.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* CodePageName(nbx::CodePageId id) {
    switch (id) {
        case nbx::kCp866:
            return "CP866";
        case nbx::kKoi8r:
            return "KOI8-R";
        case nbx::kUnicode:
            return "UTF-16";
        case nbx::kUtf8:
            return "UTF-8";
        case nbx::kWin1251:
            break;
    }
    return "Windows-1251";
}

// False, with a message, when the file cannot be read.
bool Detect(const char* name, nbx::CodePageId& id) {
    std::FILE* file = std::fopen(name, "rb");
    if (!file) {
        std::fprintf(stderr, "norbix-detect-eval: %s: %s\n", name, std::strerror(errno));
        return false;
    }
    nbx::ThoroughDetector detector;
    std::vector<char> block(1 << 16);
    std::size_t got = 0;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
        detector.Feed({block.data(), got});
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "norbix-detect-eval: %s: %s\n", name, std::strerror(error));
        return false;
    }
    id = detector.Result();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: norbix-detect-eval FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        nbx::CodePageId id = nbx::kWin1251;
        if (!Detect(argv[i], id)) {
            status = 1;
            continue;
        }
        if (argc == 2) {
            std::printf("%d %s\n", static_cast<int>(id), CodePageName(id));
        } else {
            std::printf("%d %s %s\n", static_cast<int>(id), CodePageName(id), argv[i]);
        }
    }
    return status;
}
