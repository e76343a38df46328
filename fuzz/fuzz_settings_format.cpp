// The settings file's text: whatever is read, writing it and reading that
// again gives the same document, so a rewrite never changes a meaning.
#include "platform/registry_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string once;
    try {
        once = nbx::SerializeRegistryText(
            nbx::ParseRegistryText(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const nbx::MalformedRegistryText&) {
        return 0;
    }
    try {
        if (nbx::SerializeRegistryText(nbx::ParseRegistryText(once)) != once) {
            std::abort();
        }
    } catch (const nbx::MalformedRegistryText&) {
        std::abort();  // what was written must read back
    }
    return 0;
}
