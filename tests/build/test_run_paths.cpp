// The built programs and the conversion library look for libraries only in
// fixed places: no empty entry (the current folder) and no relative one in
// their run paths, so a library planted where the user stands is never loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The RUNPATH and RPATH entries of an ELF file, as readelf prints them.
std::vector<std::string> RunPathEntries(const std::string& file) {
    const std::string command = "readelf -d '" + file + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
        output += buffer;
    }
    std::vector<std::string> entries;
    for (const char* tag : {"Library runpath: [", "Library rpath: ["}) {
        for (std::size_t at = output.find(tag); at != std::string::npos;
             at = output.find(tag, at + 1)) {
            const std::size_t start = at + std::string(tag).size();
            const std::string list = output.substr(start, output.find(']', start) - start);
            std::size_t from = 0;
            while (true) {
                const std::size_t colon = list.find(':', from);
                entries.push_back(list.substr(from, colon - from));
                if (colon == std::string::npos) {
                    break;
                }
                from = colon + 1;
            }
        }
    }
    return entries;
}

TEST(RunPathTest, EveryEntryIsAbsoluteOrBesideTheBinary) {
    for (const char* file : {NORBIX_PROGRAM, NORBIX_TOOL, NORBIX_CORE}) {
        const std::vector<std::string> entries = RunPathEntries(file);
        EXPECT_FALSE(entries.empty()) << file << " has no run path to find libNorbixCore";
        for (const std::string& entry : entries) {
            EXPECT_TRUE(entry.starts_with("/") || entry.starts_with("$ORIGIN"))
                << file << ": run path entry \"" << entry << "\"";
        }
    }
}

}  // namespace
