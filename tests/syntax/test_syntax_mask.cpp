/*
 * Checks two lookups in a space-separated word list. ExtensionInMask takes an extension with its
 * leading dot, while FileNameInMask takes a whole path and has to find the extension itself. One
 * test walks a table of extension, mask and expected answer; the other covers letter case and dots
 * elsewhere in the path.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "syntax/syntax_mask.h"

namespace nbx {
namespace {

struct MaskCase {
    std::string_view extension;
    std::string_view mask;
    bool match;
};

TEST(ExtensionInMask, Table) {
    const MaskCase cases[] = {
        {".pas", "pas dfm dpr", true},
        {".dfm", "pas dfm dpr", true},
        {".dpr", "pas dfm dpr", true},
        // The beginning of a listed three-letter word matches.
        {".pa", "pas dfm dpr", true},
        {".p", "pas dfm dpr", true},
        {".d", "pas dfm dpr", true},
        {".dp", "pas dfm dpr", true},
        {".txt", "pas dfm dpr", false},
        {".as", "pas dfm dpr", false},
        {".fm", "pas dfm dpr", false},
        {".pass", "pas dfm dpr", false},
        {"", "pas dfm dpr", false},
        {".", "pas dfm dpr", false},
        {".html", "html pas", false},
        {".html", "pas html", true},
        // Only the first occurrence counts, and it lies inside "html".
        {".htm", "html htm", false},
        {".htm", "htm html", true},
        {".pas", "", false},
        {".pas", "pas", true},
        {".pas", "xpas", false},
        {".c", "c", true},
        {".c", "c cpp", true},
        {".inc", "pas inc", true},
    };
    for (const MaskCase& c : cases) {
        // The rows share this one expectation, so the message names the pair that failed.
        EXPECT_EQ(ExtensionInMask(c.extension, c.mask), c.match)
            << "\"" << c.extension << "\" in \"" << c.mask << "\"";
    }
}

TEST(ExtensionInMask, FileNamesAreLowerCasedFirst) {
    EXPECT_TRUE(FileNameInMask("/src/Unit1.PAS", "pas dfm dpr"));
    // Capitals in the mask must not matter either.
    EXPECT_TRUE(FileNameInMask("Main.Dfm", "PAS DFM DPR"));
    EXPECT_TRUE(FileNameInMask("/home/a.b/project.dpr", "pas dfm dpr"));
    // The dot belongs to the folder; README itself has no extension.
    EXPECT_FALSE(FileNameInMask("/home/a.pas/README", "pas dfm dpr"));
    EXPECT_FALSE(FileNameInMask("notes.txt", "pas dfm dpr"));
    // The last dot decides, giving ".txt".
    EXPECT_FALSE(FileNameInMask("archive.pas.txt", "pas dfm dpr"));
}

}  // namespace
}  // namespace nbx
