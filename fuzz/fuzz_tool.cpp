// norbix-tool's argument handling and commands on any arguments and input:
// no crash, and nothing on the output when a command fails. The arguments
// are the NUL-separated pieces before the first "\0\0"; the rest is the
// standard input. Names with a "/" are left out, so that no file of the
// machine is read.
#include "cli/norbix_tool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find(std::string_view("\0\0", 2));
    const std::string_view head = bytes.substr(0, split);
    std::vector<std::string> args;
    for (std::size_t start = 0; start <= head.size();) {
        const std::size_t end = std::min(head.find('\0', start), head.size());
        const std::string arg(head.substr(start, end - start));
        if (arg.find('/') == std::string::npos && !arg.empty()) {
            args.push_back(arg);
        }
        start = end + 1;
    }
    // Every file argument reads the standard input.
    for (std::string& arg : args) {
        if (arg.front() != '-' && arg.find('.') != std::string::npos) {
            arg = "-";
        }
    }
    std::istringstream in(split == std::string_view::npos ? std::string()
                                                          : std::string(bytes.substr(split + 2)));
    std::ostringstream out;
    std::ostringstream err;
    if (nbx::cli::Run(args, in, out, err) != 0 && !out.str().empty()) {
        std::abort();
    }
    return 0;
}
