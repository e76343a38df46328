/*
 * Creates a new file under a random name in a given folder, fills it and returns its path. The
 * caller supplies the source of numbers, for which NextRandom has the right shape. A name already
 * taken leads to another draw; other errors from Windows end in an exception, after an attempt to
 * delete a file that was created but not fully written.
 */
#include "platform/temp_files.h"

#include "platform/file_io.h"
#include "platform/windows/windows_file.h"

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>

namespace nbx {

// Strips slashes of both kinds first, so "C:\Temp" and "C:\Temp\/" both give "C:\Temp\". An empty
// folder gives a lone "\".
std::string WithOneTrailingSeparator(std::string folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    return folder + '\\';
}

std::uint32_t NextRandom() {
    std::uint32_t value = 0;
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw FileError("Системный источник случайных чисел недоступен");
    }
    return value;
}

std::filesystem::path CreateTempFile(const std::filesystem::path& folder, std::string_view prefix,
                                     std::string_view suffix, std::string_view content,
                                     const std::function<std::uint32_t()>& draw) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Eight hex digits and the terminating zero; a draw of 0x1F is padded to "0000001F".
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(draw()));
        const std::filesystem::path path =
            folder / windows::Widen(std::string(prefix) + digits + std::string(suffix));
        // CREATE_NEW fails on any name that exists, a planted link included.
        const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            windows::ThrowWindowsError("Не удалось создать файл", path, error);
        }
        DWORD error = windows::WriteAll(file, content);
        // The first error is the one reported, so a failed close counts only after a good write.
        // The handle must be closed before the delete, because the file was opened without
        // sharing.
        if (!::CloseHandle(file) && error == ERROR_SUCCESS) {
            error = ::GetLastError();
        }
        if (error != ERROR_SUCCESS) {
            ::DeleteFileW(path.c_str());
            windows::ThrowWindowsError("Не удалось записать файл", path, error);
        }
        return path;
    }
    // Reached only when a hundred names in a row were taken.
    windows::ThrowWindowsError("Не удалось создать временный файл в", folder, ERROR_FILE_EXISTS);
}

}  // namespace nbx
