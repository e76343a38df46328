#include "codepage/norbixcore/progress.h"

#include <atomic>
#include <mutex>

namespace nbx::core {
namespace {

std::mutex g_sinkMutex;
void* g_context = nullptr;
NbxSendMessage g_send = nullptr;

std::atomic<bool> g_reporting{false};

// A stop request is a count rather than a flag: each call remembers the count
// it started with, so "clear when a call starts" holds for that call without
// wiping a request aimed at an outer call that a nested one interrupted.
std::atomic<std::uint64_t> g_requests{0};
std::atomic<std::uint64_t> g_clearedAt{0};

}  // namespace

void SetSink(void* context, NbxSendMessage send) noexcept {
    std::lock_guard lock(g_sinkMutex);
    g_context = context;
    g_send = send;
}

void SetReporting(bool on) noexcept {
    g_reporting.store(on);
}

void RequestStop() noexcept {
    g_requests.fetch_add(1);
}

void ClearStopRequest() noexcept {
    g_clearedAt.store(g_requests.load());
}

Call::Call(std::size_t total)
    : step_(std::max(kMinStep, total / 100 + (total % 100 != 0))), baseline_(g_requests.load()) {
    if (g_reporting.load()) {
        std::lock_guard lock(g_sinkMutex);
        context_ = g_context;
        send_ = g_send;
    }
    Send(NBX_STARTED, 0);
}

bool Call::StopRequested() const noexcept {
    const std::uint64_t requests = g_requests.load();
    return requests > baseline_ && requests > g_clearedAt.load();
}

bool Call::Checkpoint(std::size_t done) {
    Send(static_cast<intptr_t>(done), 0);
    return StopRequested();
}

void Call::Finish(bool stopped) {
    Send(NBX_FINISHED, stopped ? 1 : 0);
}

void Call::Send(intptr_t wParam, intptr_t lParam) {
    if (send_ != nullptr) {
        send_(context_, NBX_MSG_PROGRESS, wParam, lParam);
    }
}

}  // namespace nbx::core
