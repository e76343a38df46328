// norbix-tool's entry on Windows: the arguments as the system holds them
// (UTF-16, so that any file name arrives whole, whatever the code page of
// the system), passed on as UTF-8; standard input and output in binary mode,
// so that the bytes go through as on the other systems.
#include "cli/norbix_tool.h"
#include "platform/file_io.h"
#include "platform/windows/windows_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// The messages are UTF-8. A console shows them through its wide call,
// whatever its own code page; a file or a pipe takes the bytes as they are.
class ConsoleMessages : public std::streambuf {
  public:
    explicit ConsoleMessages(HANDLE console) : console_(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }
    // Whole characters only: a sequence cut at the end waits for the rest.
    int sync() override {
        std::size_t whole = pending_.size();
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const unsigned char byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0xC0) {
                const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                whole = length > back ? pending_.size() - back : whole;
                break;
            }
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        const std::wstring wide = nbx::windows::Widen(std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        DWORD written = 0;
        return wide.empty() || ::WriteConsoleW(console_, wide.data(),
                                               static_cast<DWORD>(wide.size()), &written, nullptr)
                   ? 0
                   : -1;
    }

  private:
    HANDLE console_;
    std::string pending_;
};

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    nbx::ReserveStandardDescriptors();
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    std::ios::sync_with_stdio(false);
    const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    ConsoleMessages console(errors);
    if (::GetConsoleMode(errors, &mode)) {
        std::cerr.rdbuf(&console);
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(nbx::windows::Narrow(argv[i]));
    }
    return nbx::cli::Run(args, std::cin, std::cout, std::cerr);
}
