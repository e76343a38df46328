// The settings' values as round trips: a colour's text reads back as the
// colour, and the Font, Panels and PosData records that decode encode to
// records that decode the same.
#include "settings/colour_text.h"
#include "settings/settings_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

template <class Record>
void RoundTrip(const std::vector<std::uint8_t>& bytes) {
    if (const std::optional<Record> record = Record::Decode(bytes)) {
        const std::optional<Record> again = Record::Decode(record->Encode());
        if (!again || !(*again == *record)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<std::int32_t> colour = nbx::TextToColour(text)) {
        if (nbx::TextToColour(nbx::ColourToText(*colour)) != colour) {
            std::abort();
        }
    }
    if (size >= 4) {
        std::int32_t value = 0;
        std::memcpy(&value, data, sizeof value);
        if (nbx::TextToColour(nbx::ColourToText(value)) != value) {
            std::abort();
        }
    }
    const std::vector<std::uint8_t> bytes(data, data + size);
    RoundTrip<nbx::FontRecord>(bytes);
    RoundTrip<nbx::PanelsRecord>(bytes);
    RoundTrip<nbx::PlacementRecord>(bytes);
    return 0;
}
