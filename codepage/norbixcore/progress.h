// Progress reports and stop requests of one running text function.
#ifndef NORBIXCORE_PROGRESS_H
#define NORBIXCORE_PROGRESS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "codepage/norbixcore/NorbixLib.h"

namespace nbx::core {

// Shared settings, set through SetHandle, SetShowProgress and SetTerminated.
void SetSink(void* context, NbxSendMessage send) noexcept;
void SetReporting(bool on) noexcept;
void RequestStop() noexcept;
void ClearStopRequest() noexcept;

// The per-call state lives here, on the caller's stack: the sink may call back
// into the library (the cancel button does), and a nested call must neither
// reset nor report on behalf of the one it interrupted.
class Call {
  public:
    // At least this many bytes between two progress points.
    static constexpr std::size_t kMinStep = 64 * 1024;

    // Takes a snapshot of the sink and of the reporting switch, forgets any
    // stop request made before now, and sends "started".
    explicit Call(std::size_t total);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Bytes between two progress points: 1 % of the input, at least kMinStep,
    // so that even a huge input sends about a hundred messages.
    std::size_t Step() const noexcept { return step_; }

    // True when a stop was requested after this call started and not cleared.
    bool StopRequested() const noexcept;

    // A progress point: reports `done` input bytes, then checks for a stop.
    bool Checkpoint(std::size_t done);

    // Sends "finished"; lParam says whether the call was stopped.
    void Finish(bool stopped);

  private:
    void Send(intptr_t wParam, intptr_t lParam);

    std::size_t step_;
    std::uint64_t baseline_;
    void* context_ = nullptr;
    NbxSendMessage send_ = nullptr;
};

// Runs `kernel` over an input of `size` bytes one step at a time, with a
// progress point after each step and a stop check before the first (the sink
// may have asked to stop while handling "started"). kernel(from, to) must process input
// from `from` at least up to `to` and return where it stopped, which may lie a
// little beyond `to` when a multi-byte unit straddles the boundary. Returns
// false when the call was stopped.
template <class Kernel>
bool Drive(Call& call, std::size_t size, Kernel&& kernel) {
    if (call.StopRequested()) {
        return false;
    }
    std::size_t done = 0;
    while (done < size) {
        done = kernel(done, done + std::min(call.Step(), size - done));
        if (call.Checkpoint(done)) {
            return false;
        }
    }
    return true;
}

}  // namespace nbx::core

#endif  // NORBIXCORE_PROGRESS_H
