// Whether the clipboard holds text, kept between asks: asking is a round trip
// to the X server, and the actions ask at every update of the window.
#pragma once

#include <cstdint>
#include <optional>

namespace nbx {

class ClipboardAnswer {
  public:
    // A "no" is asked again after this long: an owner that answered too late
    // for the ask, or a clipboard filled without a change notice, must not
    // leave Paste off until the clipboard changes once more.
    static constexpr std::uint32_t kNoKeptMs = 1000;

    // The answer kept at `nowMs` (a tick count), or nothing when the
    // clipboard must be asked.
    std::optional<bool> Kept(std::uint32_t nowMs) const {
        if (!known_ || (!hasText_ && nowMs - askedAtMs_ >= kNoKeptMs)) {
            return std::nullopt;
        }
        return hasText_;
    }

    void Keep(bool hasText, std::uint32_t nowMs) {
        known_ = true;
        hasText_ = hasText;
        askedAtMs_ = nowMs;
    }

    // The clipboard said it changed.
    void Forget() { known_ = false; }

  private:
    bool known_ = false;
    bool hasText_ = false;
    std::uint32_t askedAtMs_ = 0;
};

}  // namespace nbx
