#include "platform/file_io.h"

#include "platform/windows/windows_file.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace nbx {
namespace {

using windows::ThrowWindowsError;

constexpr const char* kWriteFailed = "Не удалось записать файл";
constexpr const char* kReadFailed = "Не удалось прочитать файл";

// Closes the handle when the scope ends, whatever path leaves it.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Closes now; false when closing failed (the last write may be lost).
    bool Close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

  private:
    HANDLE handle_;
};

bool IsMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(L".") : folder;
}

// The name beside `target` that a new file takes before it replaces
// the old one: ".<name>.XXXXXX", as on the other systems.
std::wstring TemporaryName(const std::filesystem::path& target) {
    return L"." + target.filename().native() + L"." + windows::RandomSuffix();
}

// A writer killed between making its new file and moving it over the old
// one leaves that file behind: the next save beside it removes it.
void RemoveLeftoverFiles(const std::filesystem::path& target) {
    const std::wstring prefix = L"." + target.filename().native() + L".";
    const std::wstring pattern = (FolderOf(target) / (prefix + L"??????")).native();
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        const bool ours = name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
                          std::all_of(name.end() - 6, name.end(), [](wchar_t c) {
                              return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') ||
                                     (c >= L'a' && c <= L'z');
                          });
        const DWORD plainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (ours && (found.dwFileAttributes & plainFile) == 0) {
            ::DeleteFileW((FolderOf(target) / name).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Writes `bytes` to a new file beside `target` and flushes it. Gives
// its path, or nothing with `error` set when the file could not be made (the
// folder takes no new file); a failed write removes it and throws.
std::optional<std::filesystem::path> WriteNewFile(const std::filesystem::path& target,
                                                  const std::filesystem::path& shown,
                                                  std::string_view bytes, DWORD& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path temp = FolderOf(target) / TemporaryName(target);
        Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return std::nullopt;
        }
        DWORD failure = windows::WriteAll(file.get(), bytes);
        if (failure == ERROR_SUCCESS && !::FlushFileBuffers(file.get())) {
            failure = ::GetLastError();
        }
        if (!file.Close() && failure == ERROR_SUCCESS) {
            failure = ::GetLastError();
        }
        if (failure != ERROR_SUCCESS) {
            ::DeleteFileW(temp.c_str());
            ThrowWindowsError(kWriteFailed, shown, failure);
        }
        return temp;
    }
    error = ERROR_FILE_EXISTS;
    return std::nullopt;
}

// Gives the new file what belonged to the old one: its attributes and its
// access rights. (ReplaceFileW would too, but not in one step: under Wine a
// save killed inside it left no file under the name.)
void TakeOverMetadata(const std::filesystem::path& target, const std::filesystem::path& temp) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        ::SetFileAttributesW(temp.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &access, nullptr, &descriptor) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ::GetSecurityDescriptorControl(descriptor, &control, &revision);
        const SECURITY_INFORMATION what =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        // A file system without access lists refuses: nothing to keep then.
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(temp.c_str()), SE_FILE_OBJECT, what, nullptr,
                                nullptr, access, nullptr);
        ::LocalFree(descriptor);
    }
}

// Moves the new file over the old one in one step, so that whenever the
// program stops the name holds the old text or the new. Gives ERROR_SUCCESS,
// or the error with the new file removed and the old one untouched.
DWORD ReplaceByNewFile(const std::filesystem::path& target, const std::filesystem::path& temp,
                       bool replacing) {
    if (replacing) {
        TakeOverMetadata(target, temp);
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return error;
    }
    return ERROR_SUCCESS;
}

// Writes the file in place: space first (without changing the size), so a
// full disk is found before the old text is touched, then the bytes, the
// new length and a flush.
void WriteInPlace(const std::filesystem::path& target, const std::filesystem::path& shown,
                  std::string_view bytes) {
    Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        ThrowWindowsError(kWriteFailed, shown, ::GetLastError());
    }
    FILE_ALLOCATION_INFO space{};
    space.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (!bytes.empty() &&
        !::SetFileInformationByHandle(file.get(), FileAllocationInfo, &space, sizeof space)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
            error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
            ThrowWindowsError(kWriteFailed, shown, error);
        }
    }
    if (const DWORD error = windows::WriteAll(file.get(), bytes)) {
        ThrowWindowsError(kWriteFailed, shown, error);
    }
    if (!::SetEndOfFile(file.get()) || !::FlushFileBuffers(file.get()) || !file.Close()) {
        ThrowWindowsError(kWriteFailed, shown, ::GetLastError());
    }
}

}  // namespace

void ReserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        // -2: the C run time's mark for a stream that a program without a
        // console has no handle for.
        const intptr_t handle = ::_get_osfhandle(fd);
        if (handle != -1 && handle != -2) {
            continue;
        }
        // Opened the wrong way round: input that cannot be read, output that
        // cannot be written.
        const int standIn = ::_wopen(L"NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
        if (standIn >= 0 && standIn != fd) {
            ::_dup2(standIn, fd);
            ::_close(standIn);
        }
    }
}

bool FileExists(const std::filesystem::path& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileError TooLongError(const std::filesystem::path& path, std::size_t limit) {
    return FileError("Не удалось прочитать файл \"" + windows::Narrow(path.native()) +
                     "\": он длиннее " + std::to_string(limit) + " байт");
}

std::optional<std::string> ReadFileIfExists(const std::filesystem::path& path, std::size_t limit) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowWindowsError(kReadFailed, path, ERROR_DIRECTORY);
    }
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error)) {
            return std::nullopt;
        }
        ThrowWindowsError("Не удалось открыть файл", path, error);
    }
    std::string content;
    LARGE_INTEGER size{};
    if (::GetFileType(file.get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file.get(), &size) &&
        size.QuadPart > 0) {
        if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
            throw TooLongError(path, limit);
        }
        content.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_BROKEN_PIPE) {
                break;  // the writer of a pipe is done
            }
            ThrowWindowsError(kReadFailed, path, error);
        }
        if (got == 0) {
            break;
        }
        if (content.size() + got > limit) {
            throw TooLongError(path, limit);
        }
        content.append(buffer, got);
    }
    return content;
}

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit) {
    std::optional<std::string> content = ReadFileIfExists(path, limit);
    if (!content) {
        ThrowWindowsError("Не удалось открыть файл", path, ERROR_FILE_NOT_FOUND);
    }
    return std::move(*content);
}

std::filesystem::path FinalTarget(std::filesystem::path path) {
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) {
            return path;
        }
        std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return path;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    ThrowWindowsError(kWriteFailed, path, ERROR_CANT_RESOLVE_FILENAME);
}

void WriteFileReplacing(const std::filesystem::path& requested, std::string_view bytes, FileMode) {
    // A file in the user's own folders is the user's alone already: its
    // access rights come from the folder, so OwnerOnly needs nothing more.
    const std::filesystem::path target = FinalTarget(requested);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowWindowsError(kWriteFailed, requested, ERROR_DIRECTORY);
    }
    DWORD error = ERROR_SUCCESS;
    const std::optional<std::filesystem::path> temp = WriteNewFile(target, requested, bytes, error);
    if (!temp) {
        ThrowWindowsError(kWriteFailed, requested, error);
    }
    if (const DWORD failure =
            ReplaceByNewFile(target, *temp, attributes != INVALID_FILE_ATTRIBUTES)) {
        ThrowWindowsError(kWriteFailed, requested, failure);
    }
}

void SaveFile(const std::filesystem::path& requested, std::string_view bytes) {
    const std::filesystem::path target = FinalTarget(requested);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (!IsMissing(error)) {
            ThrowWindowsError(kWriteFailed, requested, error);
        }
        RemoveLeftoverFiles(target);
        WriteFileReplacing(target, bytes);
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ThrowWindowsError(kWriteFailed, requested, ERROR_DIRECTORY);
    }
    // A file marked read-only stays so, for an administrator too.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ThrowWindowsError(kWriteFailed, requested, ERROR_ACCESS_DENIED);
    }
    // The user must be allowed to write the file itself, and nobody may hold
    // it shut: asked before anything is written.
    DWORD links = 1;
    {
        Handle probe(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe.valid()) {
            ThrowWindowsError(kWriteFailed, requested, ::GetLastError());
        }
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(probe.get(), &info)) {
            links = info.nNumberOfLinks;
        }
    }
    RemoveLeftoverFiles(target);

    // A new file in the old one's place keeps everything where the folder
    // takes it and the file has no other name; otherwise in place.
    if (links == 1) {
        DWORD error = ERROR_SUCCESS;
        const auto temp = WriteNewFile(target, requested, bytes, error);
        if (temp && ReplaceByNewFile(target, *temp, true) == ERROR_SUCCESS) {
            return;
        }
    }
    WriteInPlace(target, requested, bytes);
}

}  // namespace nbx
