/*
 * Converts text between the program's UTF-8 and the UTF-16 of Windows, words system errors and
 * writes whole buffers. ThrowWindowsError joins two of the helpers, Narrow for the path and
 * SystemMessage for the code. WriteAll returns its error instead of throwing, so the caller can
 * close the handle and clean up first.
 */
#include "platform/windows/windows_file.h"

#include "platform/file_io.h"
#include "platform/system_error_text.h"
#include "platform/temp_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace nbx::windows {

// Converts in two calls: the first has no buffer and returns the size needed, the second fills it.
// Empty text is answered early, since the system call treats a length of zero as an error.
std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // With an explicit length the view needs no terminating zero, and the count returned includes
    // none.
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int bytes =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long error) {
    // The everyday errors in the words the other systems use; the rest as
    // the system words them.
    static const std::pair<unsigned long, int> kAsErrno[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_DIRECTORY, ENOTDIR},
    };
    for (const auto& [code, value] : kAsErrno) {
        if (code == error) {
            return SystemErrorText(value);
        }
    }
    wchar_t* buffer = nullptr;
    // The system allocates this buffer, hence the LocalFree below. IGNORE_INSERTS leaves marks
    // such as %1 as they are, since no arguments are passed for them. On failure the length is 0
    // and the text stays empty, so the result is "error " and the number.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    // System messages usually end in a full stop and a line break, which do not belong inside a
    // longer message.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' ||
                             text.back() == L' ')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(error) : Narrow(text);
}

void ThrowWindowsError(const char* what, const std::filesystem::path& path, unsigned long error) {
    throw FileError(std::string(what) + " \"" + Narrow(path.native()) +
                    "\": " + SystemMessage(error));
}

unsigned long WriteAll(void* file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so a piece is at most 1 GiB; 2.5 GiB needs at least
        // three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return ::GetLastError();
        }
        // Moves on by what was really written, so a short write is continued in the next round.
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

std::wstring RandomSuffix() {
    static constexpr wchar_t kLetters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Six characters out of 62 allow about 5.7e10 suffixes, more than one 32-bit draw (about
    // 4.3e9) could reach, so two draws are joined.
    std::uint64_t bits = (std::uint64_t{NextRandom()} << 32) | NextRandom();
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kLetters[bits % 62];
        bits /= 62;
    }
    return suffix;
}

}  // namespace nbx::windows
