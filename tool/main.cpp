#include "platform/version.h"
#include "tool/norbix_tool.h"

#include <iostream>
#include <string_view>

int main(int argc, char* argv[]) {
    std::ios::sync_with_stdio(false);
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "norbix-tool " NORBIX_VERSION "\n";
        return 0;
    }
    return nbx::tool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                          std::cerr);
}
