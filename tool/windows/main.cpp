// norbix-tool's entry on Windows: the arguments as the system holds them
// (UTF-16, so that any file name arrives whole, whatever the code page of
// the system), passed on as UTF-8; standard input and output in binary mode,
// so that the bytes go through as on the other systems.
#include "platform/version.h"
#include "platform/windows/windows_file.h"
#include "tool/norbix_tool.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string_view>

int wmain(int argc, wchar_t* argv[]) {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(nbx::windows::Narrow(argv[i]));
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "norbix-tool " NORBIX_VERSION "\n";
        return 0;
    }
    return nbx::tool::Run(args, std::cin, std::cout, std::cerr);
}
