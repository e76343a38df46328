/*
 * Reads size, kind and attribute bits of one path through a single handle, so they describe the
 * same object; a failed open or query throws.
 */
#include "tools/text_stats.h"

#include "platform/windows/windows_file.h"

#include <windows.h>

namespace nbx {

// Backup semantics let CreateFileW open a folder; the reparse flag yields the facts of a link
// itself, not its target.
FileFacts ReadFileFacts(const std::filesystem::path& path) {
    // Opened for its attributes only (a folder too), which any reader may.
    const HANDLE file = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        windows::ThrowWindowsError("Не удалось открыть файл", path, ::GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info) != 0;
    // Saved before GetFileType and CloseHandle, which may overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    if (!known) {
        windows::ThrowWindowsError("Не удалось открыть файл", path, error);
    }
    FileFacts facts;
    const DWORD bits = info.dwFileAttributes;
    // Widened before the shift to keep the high half: high 1, low 5 gives 4294967301.
    facts.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    // Folders are disk type too, so this excludes pipes and consoles, not directories.
    facts.regular = type == FILE_TYPE_DISK;
    facts.attributes.readOnly = (bits & FILE_ATTRIBUTE_READONLY) != 0;
    facts.attributes.hidden = (bits & FILE_ATTRIBUTE_HIDDEN) != 0;
    facts.attributes.system = (bits & FILE_ATTRIBUTE_SYSTEM) != 0;
    facts.attributes.directory = (bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.attributes.archive = (bits & FILE_ATTRIBUTE_ARCHIVE) != 0;
    facts.attributes.symbolicLink = (bits & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return facts;
}

}  // namespace nbx
