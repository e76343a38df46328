/*
 * Passes the arguments after the program's name and the standard streams to `Run` and returns its
 * status.
 */
#include "platform/file_io.h"
#include "tool/norbix_tool.h"

#include <iostream>

int main(int argc, char* argv[]) {
    nbx::ReserveStandardDescriptors();
    std::ios::sync_with_stdio(false);
    return nbx::tool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                          std::cerr);
}
