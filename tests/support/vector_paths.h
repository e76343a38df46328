// For the tests that compare every vector path of a scan with the portable one.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vector_path.h"

namespace nbx::test {

// The vector paths this processor runs, the portable one first. The test's
// output names them, and those the processor lacks.
inline std::vector<VectorPath> VectorPathsHere() {
    std::vector<VectorPath> paths;
    std::string ran;
    std::string lacking;
    for (const VectorPath path : kVectorPaths) {
        (HasVectorPath(path) ? ran : lacking) += std::string(" ") + VectorPathName(path);
        if (HasVectorPath(path)) {
            paths.push_back(path);
        }
    }
    std::cout << "vector paths compared:" << ran
              << (lacking.empty() ? "" : "; not on this processor:" + lacking) << "\n";
    ::testing::Test::RecordProperty("vector_paths", ran);
    return paths;
}

// Random bytes, half of them drawn from `common`, so that the bytes a scan
// looks for come often and in runs.
inline std::string RandomBytes(std::mt19937& random, std::size_t size, std::string_view common) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = random() % 2 == 0 && !common.empty() ? common[random() % common.size()]
                                                    : static_cast<char>(random() % 256);
    }
    return bytes;
}

// Sizes around every step the paths take (16, 32 and 64 bytes) and one big text.
inline std::vector<std::size_t> SizesToCompare() {
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 200; ++size) {
        sizes.push_back(size);
    }
    sizes.push_back(100003);
    return sizes;
}

}  // namespace nbx::test
