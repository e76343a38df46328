// Golden files: every Pascal source in tests/syntax/golden/ is highlighted
// with the default profile, as `norbix-tool highlight --profile
// syntax/Default.syn` writes it, and must equal the .rtf file beside it byte
// for byte. When the highlighter's output changes on purpose, rewrite the
// expected files with tests/syntax/golden/regenerate.sh and read the diff
// before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/norbix_tool.h"
#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenFolder = NORBIX_GOLDEN_FOLDER;

std::vector<fs::path> FilesEndingIn(const std::string& extension) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(kGoldenFolder)) {
        if (entry.path().extension() == extension) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string Highlighted(const fs::path& source) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int status = nbx::cli::Run(
        {"highlight", "--profile", NORBIX_DEFAULT_PROFILE, source.string()}, in, out, err);
    EXPECT_EQ(status, 0) << source.filename() << ": " << err.str();
    return out.str();
}

// A line for a message, with CR, LF, tabs and every byte outside printable
// ASCII (the Windows-1251 letters among them) written as escapes, so that a
// difference in them shows.
std::string Visible(std::string_view line) {
    std::string visible;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            visible += "\\r";
        } else if (c == '\n') {
            visible += "\\n";
        } else if (c == '\t') {
            visible += "\\t";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            visible += escape;
        } else {
            visible += c;
        }
    }
    return visible;
}

// The line of `text` that starts at `start`, with its LF.
std::string_view LineFrom(std::string_view text, std::size_t start) {
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? end : end + 1 - start);
}

// Where `actual` first departs from `expected`: the line's number, both
// lines and a caret under the first byte that differs.
std::string FirstDifference(std::string_view expected, std::string_view actual) {
    const std::size_t at =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin();
    const std::size_t lineStart = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;
    const std::size_t lineNumber =
        1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + at, '\n'));
    std::ostringstream message;
    message << "line " << lineNumber << " differs (expected " << expected.size()
            << " bytes, highlighted " << actual.size() << ")\n"
            << "  expected:    " << Visible(LineFrom(expected, lineStart)) << "\n"
            << "  highlighted: " << Visible(LineFrom(actual, lineStart)) << "\n"
            << "               "
            << std::string(Visible(expected.substr(lineStart, at - lineStart)).size(), ' ') << "^";
    return message.str();
}

TEST(HighlighterGoldenFiles, EverySourceHighlightsAsItsExpectedFile) {
    const std::vector<fs::path> sources = FilesEndingIn(".pas");
    ASSERT_FALSE(sources.empty()) << "no Pascal sources in " << kGoldenFolder;
    for (const fs::path& source : sources) {
        fs::path expectedFile = source;
        expectedFile.replace_extension(".rtf");
        if (!fs::exists(expectedFile)) {
            ADD_FAILURE() << source.filename() << " has no " << expectedFile.filename()
                          << "; write it with regenerate.sh";
            continue;
        }
        const std::string expected = nbx::ReadWholeFile(expectedFile);
        const std::string actual = Highlighted(source);
        if (actual != expected) {
            ADD_FAILURE() << expectedFile.filename() << ": " << FirstDifference(expected, actual);
        }
    }
}

TEST(HighlighterGoldenFiles, EveryExpectedFileHasItsSource) {
    for (const fs::path& expectedFile : FilesEndingIn(".rtf")) {
        fs::path source = expectedFile;
        EXPECT_TRUE(fs::exists(source.replace_extension(".pas")))
            << expectedFile.filename() << " is expected of no source";
    }
}

}  // namespace
