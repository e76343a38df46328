// A document's text and its file's bytes, both ways, in the file's own form.
// The text is as the editor holds it: CR LF line breaks, Windows-1251 bytes
// for the 8-bit code pages and UTF-8 for the Unicode encodings.
#pragma once

#include "editor/document_form.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nbx {

// A file opened as a Unicode document: its text and form.
struct UnicodeFile {
    std::string text;
    DocumentForm form;
};

// The file's bytes as a Unicode document when they are one: a UTF-8 or
// UTF-16 byte-order mark, valid UTF-8 with a character of more than one
// byte, or unmarked UTF-16LE text. Plain ASCII (an empty file too) says
// nothing of its code page: it is taken as UTF-8 when `asciiAsUtf8` (new
// documents are Unicode), and stays byte for byte what it was either way.
// Nothing for 8-bit text. A file without line ends takes `newLineEnd`.
std::optional<UnicodeFile> ReadAsUnicode(std::string_view bytes, LineEnd newLineEnd,
                                         bool asciiAsUtf8);

// The bytes of valid UTF-8 or of UTF-16 as a Unicode document of that form;
// nothing when they are no such text (UTF-8 with a broken sequence).
std::optional<UnicodeFile> DecodeUtf8File(std::string_view bytes, LineEnd newLineEnd);
UnicodeFile DecodeUtf16File(std::string_view bytes, bool bigEndian, LineEnd newLineEnd);

// The form of 8-bit file bytes in `encoding`: its line ends counted.
DocumentForm EightBitForm(std::string_view bytes, FileEncoding encoding, LineEnd newLineEnd);

// The bytes Save writes for `text` in `form`.
std::string FileBytes(std::string_view text, const DocumentForm& form);

// The same for a text that comes block by block, such as the pieces the
// editor keeps it in: the same bytes wherever the blocks end. It sets none
// of the conversion library's progress or stop, so it may run on any thread.
class FileBytesStream {
  public:
    explicit FileBytesStream(const DocumentForm& form) : form_(form) {}

    // The most bytes a text of `size` bytes makes.
    static std::size_t MostBytes(std::size_t size, const DocumentForm& form);

    // Appends the bytes of `block` to `out`, but for a CR or a UTF-8
    // character at its end whose bytes depend on what follows.
    void Append(std::string_view block, std::string& out);
    // Appends what the last block left.
    void Finish(std::string& out);

  private:
    void Write(std::string_view block, bool last, std::string& out);
    // `lines` with the form's line ends appended to `out`.
    void AppendLines(std::string_view lines, std::string& out) const;

    DocumentForm form_;
    bool marked_ = false;
    bool heldCr_ = false;
    // For UTF-16: the block's lines, after the UTF-8 bytes the last one left.
    std::string lines_;
};

// `text` (CR LF, of the charset of `from`) held in the charset of `to`;
// nothing, with the byte position of the first, when `to` is an 8-bit code
// page that lacks some of its characters.
std::optional<std::string> TextInCharset(std::string_view text, TextCharset from, TextCharset to,
                                         std::size_t* firstMissing = nullptr);

// UTF-8 text as Windows-1251 text: each character Windows-1251 lacks (and
// U+0098, whose byte this is) stands in as the byte 98h, which is no letter,
// and is kept in `others` in its order.
inline constexpr char kAnsiStandIn = '\x98';
struct AnsiStandIns {
    std::string text;
    std::vector<std::string_view> others;  // into the UTF-8 text
};
AnsiStandIns AsAnsiText(std::string_view text);

// A change written for Windows-1251 text (case, transliteration, line-break
// removal, the code-page conversions) applied to text of `charset`. UTF-8
// text is changed in its Windows-1251 characters; every other character
// passes through unchanged where it stood.
std::string ChangeAsAnsi(std::string_view text, TextCharset charset,
                         const std::function<std::string(std::string_view)>& change);

}  // namespace nbx
