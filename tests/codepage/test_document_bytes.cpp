// The bytes Save writes, made from a text in one piece or block by block:
// the same bytes wherever the blocks end, a CR LF or a character cut or not.
#include "codepage/document_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nbx {
namespace {

std::string Streamed(const std::vector<std::string_view>& blocks, const DocumentForm& form) {
    std::string out;
    FileBytesStream stream(form);
    for (const std::string_view block : blocks) {
        stream.Append(block, out);
    }
    stream.Finish(out);
    return out;
}

TEST(FileBytesTest, TheFormsLineEndsAndCodePage) {
    const struct {
        std::string text;
        DocumentForm form;
        std::string bytes;
    } cases[] = {
        {"a\r\nb", {FileEncoding::kWin1251, false, LineEnd::kCrLf}, "a\r\nb"},
        {"a\r\nb\r\n", {FileEncoding::kWin1251, false, LineEnd::kLf}, "a\nb\n"},
        {"a\r\nb\r\n", {FileEncoding::kWin1251, false, LineEnd::kCr}, "a\rb\r"},
        // A lone CR or LF is a break too, and at the very end as well.
        {"a\rb\nc\r", {FileEncoding::kWin1251, false, LineEnd::kLf}, "a\nb\nc\n"},
        {"\xFF\r\n", {FileEncoding::kKoi8r, false, LineEnd::kLf}, "\xD1\n"},
        {"\xFF\r\n", {FileEncoding::kCp866, false, LineEnd::kCrLf}, "\xEF\r\n"},
        {"", {FileEncoding::kUtf8, true, LineEnd::kCrLf}, "\xEF\xBB\xBF"},
        {"я\r\n", {FileEncoding::kUtf8, true, LineEnd::kLf}, "\xEF\xBB\xBFя\n"},
        {"я\r\n",
         {FileEncoding::kUtf16Le, true, LineEnd::kLf},
         std::string("\xFF\xFE\x4F\x04\n\0", 6)},
        {"\U0001F600",
         {FileEncoding::kUtf16Be, false, LineEnd::kCrLf},
         std::string("\xD8\x3D\xDE\x00", 4)},
        // A byte that is no UTF-8 becomes the replacement character.
        {"\xC3", {FileEncoding::kUtf16Le, false, LineEnd::kCrLf}, "\xFD\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileBytes(c.text, c.form), c.bytes) << testing::PrintToString(c.text);
        EXPECT_LE(c.bytes.size(), FileBytesStream::MostBytes(c.text.size(), c.form));
    }
}

// Every text cut into three blocks at every two places, in every form.
TEST(FileBytesTest, BlocksGiveTheBytesOfTheWholeText) {
    const std::string eightBit[] = {"\xCF\xF0\xE8\r\n\r\nb\r\n", "a\rb\r\r\n", "\r\n\r", "x\ny\r"};
    const std::string unicode[] = {
        "Привет,\r\nмир \U0001F600\r\n",
        "a\xC3 \xE2\x82\r\n\xF0\x9F\x98",  // characters cut short, and at the end
        "\xFF\xFE\r\xE2\x82\xAC\r",
    };
    for (const LineEnd lineEnd : {LineEnd::kCrLf, LineEnd::kLf, LineEnd::kCr}) {
        for (const FileEncoding encoding :
             {FileEncoding::kWin1251, FileEncoding::kCp866, FileEncoding::kKoi8r,
              FileEncoding::kUtf8, FileEncoding::kUtf16Le, FileEncoding::kUtf16Be}) {
            const DocumentForm form{encoding, CharsetOf(encoding) == TextCharset::kUtf8, lineEnd};
            for (const std::string& text :
                 CharsetOf(encoding) == TextCharset::kUtf8
                     ? std::vector<std::string>(std::begin(unicode), std::end(unicode))
                     : std::vector<std::string>(std::begin(eightBit), std::end(eightBit))) {
                const std::string whole = FileBytes(text, form);
                const std::string_view all = text;
                for (std::size_t i = 0; i <= text.size(); ++i) {
                    for (std::size_t j = i; j <= text.size(); ++j) {
                        ASSERT_EQ(
                            Streamed({all.substr(0, i), all.substr(i, j - i), all.substr(j)}, form),
                            whole)
                            << testing::PrintToString(text) << " cut at " << i << " and " << j
                            << ", form " << static_cast<int>(encoding) << "/"
                            << static_cast<int>(lineEnd);
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace nbx
