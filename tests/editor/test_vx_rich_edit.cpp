// The editor control's 8-bit text model.
#include "editor/VxRichEdit.h"

#include <gtest/gtest.h>

namespace {

TEST(VxRichEditTest, EveryByteSurvivesSettingAndReadingTheText) {
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            bytes += static_cast<char>(byte);
        }
    }
    bytes += "\r\n";
    // No-break space (A0h), the unassigned 98h and NUL among them.
    TVxRichEdit edit;
    edit.SetText(bytes);
    EXPECT_EQ(edit.Text(), bytes);
}

TEST(VxRichEditTest, LineBreaksAreNormalisedToCrLf) {
    struct Case {
        const char* given;
        const char* read;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {"a\n", "a\r\n"},
        {"a\r", "a\r\n"},
        {"a\r\n", "a\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"\r\n\r\n", "\r\n\r\n"},
    };
    for (const Case& c : cases) {
        TVxRichEdit edit;
        edit.SetText(c.given);
        EXPECT_EQ(edit.Text(), c.read) << "given " << testing::PrintToString(std::string(c.given));
    }
}

TEST(VxRichEditTest, LoadingClearsTheModifiedFlag) {
    TVxRichEdit edit;
    edit.SetModified(true);
    edit.SetText("text");
    EXPECT_FALSE(edit.Modified());
    edit.SetModified(true);
    EXPECT_TRUE(edit.Modified());
    edit.Clear();
    EXPECT_EQ(edit.Text(), "");
    EXPECT_FALSE(edit.Modified());
}

}  // namespace
