// The detection corpus: real texts of several shapes in corpus/, each named for its right
// answer ("koi8r-letter.txt").
#pragma once

#include "codepage/detector.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nbx::test {

inline std::filesystem::path CorpusPath(const std::string& name) {
    return std::filesystem::path(NORBIX_DETECTION_CORPUS) / name;
}

inline std::vector<std::string> CorpusFiles() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(NORBIX_DETECTION_CORPUS)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The answer the name gives, or nothing for a name that gives none.
inline std::optional<CodePageId> ExpectedFromName(const std::string& name) {
    const std::map<std::string, CodePageId> prefixes = {
        {"win1251", kWin1251}, {"cp866", kCp866}, {"koi8r", kKoi8r},
        {"utf16", kUnicode},   {"utf8", kUtf8},
    };
    const auto found = prefixes.find(name.substr(0, name.find('-')));
    if (found == prefixes.end()) {
        return std::nullopt;
    }
    return found->second;
}

// "koi8r-letter.txt" as a test name: "koi8r_letter".
inline std::string CorpusTestName(const std::string& file) {
    std::string name = file.substr(0, file.rfind('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace nbx::test
