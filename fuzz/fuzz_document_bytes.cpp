// A file's bytes read as a document and written back in its form: writing
// what was read and reading it again changes nothing more, and the tools'
// passage of a Unicode text through Windows-1251 keeps every character.
#include "codepage/document_bytes.h"
#include "tools/text_search.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<nbx::UnicodeFile> first =
        nbx::ReadAsUnicode(bytes, nbx::LineEnd::kLf, size % 2 == 0);
    if (!first) {
        // 8-bit text comes back byte for byte in a single kind of line end.
        const nbx::DocumentForm form =
            nbx::EightBitForm(bytes, nbx::FileEncoding::kWin1251, nbx::LineEnd::kLf);
        if (!form.mixedLineEnds) {
            Check(nbx::FileBytes(nbx::WithCrLf(bytes), form) == bytes);
        }
        return 0;
    }
    const std::string text = nbx::WithCrLf(first->text);
    const std::string written = nbx::FileBytes(text, first->form);
    // Unmarked UTF-16 is told by its letters, which a new line end can tip:
    // it is read back as what it was written as.
    const bool unmarkedUtf16 =
        first->form.encoding != nbx::FileEncoding::kUtf8 && !first->form.byteOrderMark;
    const std::optional<nbx::UnicodeFile> second =
        unmarkedUtf16
            ? nbx::DecodeUtf16File(written, first->form.encoding == nbx::FileEncoding::kUtf16Be,
                                   nbx::LineEnd::kLf)
            : nbx::ReadAsUnicode(written, nbx::LineEnd::kLf, true);
    Check(second.has_value());
    Check(nbx::WithCrLf(second->text) == text);
    Check(nbx::FileBytes(nbx::WithCrLf(second->text), second->form) == written);
    const auto same = [](std::string_view ansi) { return std::string(ansi); };
    Check(nbx::ChangeAsAnsi(text, nbx::TextCharset::kUtf8, same) == text);
    return 0;
}
