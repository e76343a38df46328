#include "cli/norbix_tool.h"
#include "platform/file_io.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

int main(int argc, char* argv[]) {
    nbx::ReserveStandardDescriptors();
    std::ios::sync_with_stdio(false);
    const int status = nbx::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                     std::cout, std::cerr);
    // The output is written; its last words may still fail where it goes
    // (a file system that reports errors on close).
    if (status == 0 && ::close(STDOUT_FILENO) != 0 && errno != EBADF) {
        std::cerr << "norbix-tool: " << nbx::cli::WriteError().what() << "\n";
        return 1;
    }
    return status;
}
