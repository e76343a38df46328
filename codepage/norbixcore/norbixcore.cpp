// The C entry points of libNorbixCore. Results come from malloc so that the
// program and any other user of the ABI release them the same way (NbxFree).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/huge_pages.h"
#include "codepage/norbixcore/progress.h"
#include "codepage/norbixcore/tables.h"
#include "codepage/norbixcore/translate.h"
#include "codepage/norbixcore/transliteration.h"

namespace nbx::core {
namespace {

// A result at least this big asks for large pages.
constexpr std::size_t kHugeResult = 16u << 20;

// A result under construction; freed unless handed over.
class Output {
  public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { std::free(data_); }

    // Room for `size` bytes plus a terminating zero that callers may rely on
    // for convenience but need not.
    bool Allocate(std::size_t size) noexcept {
        if (size >= static_cast<std::size_t>(PTRDIFF_MAX)) {
            return false;
        }
        data_ = static_cast<unsigned char*>(std::malloc(size + 1));
        capacity_ = data_ != nullptr ? size : 0;
        if (data_ != nullptr && size >= kHugeResult) {
            AskForHugePages(data_, size + 1);
        }
        return data_ != nullptr;
    }

    unsigned char* Data() noexcept { return data_; }

    // What a stopped call returns: the input as it came. Every result is
    // allocated at least as long as its input, so the copy always fits.
    void CopyOf(const unsigned char* in, std::size_t size) noexcept {
        if (size != 0) {
            std::memcpy(data_, in, size);
        }
        Shrink(size);
    }

    NbxText Release(std::size_t size) noexcept {
        data_[size] = '\0';
        NbxText text{reinterpret_cast<char*>(data_), size};
        data_ = nullptr;
        return text;
    }

    // Gives back the unused tail of a result that came out shorter; a failed
    // realloc just keeps the bigger block.
    void Shrink(std::size_t size) noexcept {
        if (size + 64 < capacity_) {
            if (void* smaller = std::realloc(data_, size + 1)) {
                data_ = static_cast<unsigned char*>(smaller);
                capacity_ = size;
            }
        }
    }

  private:
    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

constexpr NbxText kOutOfMemory{nullptr, 0};

const unsigned char* Bytes(const char* text, std::size_t& size) noexcept {
    if (text == nullptr) {
        size = 0;
        return reinterpret_cast<const unsigned char*>("");
    }
    return reinterpret_cast<const unsigned char*>(text);
}

NbxText Recode(const char* text, std::size_t size, const Table& table) {
    const unsigned char* in = Bytes(text, size);
    Call call(size);
    Output out;
    if (!out.Allocate(size)) {
        call.Finish(false);
        return kOutOfMemory;
    }
    bool done = false;
    {
        TranslateTeam team(in, out.Data(), size, table);
        done = Drive(call, size, [&](std::size_t from, std::size_t to) {
            team.Run(from, to);
            return to;
        });
    }
    if (!done) {
        out.CopyOf(in, size);
    }
    call.Finish(!done);
    return out.Release(size);
}

NbxText Latin(const char* text, std::size_t size) {
    const unsigned char* in = Bytes(text, size);
    Call call(size);
    // A code is at most three letters long.
    const std::size_t length =
        size <= static_cast<std::size_t>(PTRDIFF_MAX) / 3 ? LatinLength(in, size) : SIZE_MAX;
    Output out;
    if (!out.Allocate(length)) {
        call.Finish(false);
        return kOutOfMemory;
    }
    std::size_t written = 0;
    const bool done = Drive(call, size, [&](std::size_t from, std::size_t to) {
        return ToLatin(in, size, from, to, out.Data(), written);
    });
    if (!done) {
        out.CopyOf(in, size);
    }
    call.Finish(!done);
    return out.Release(done ? written : size);
}

NbxText Cyrillic(const char* text, std::size_t size) {
    const unsigned char* in = Bytes(text, size);
    Call call(size);
    Output out;
    if (!out.Allocate(size)) {
        call.Finish(false);
        return kOutOfMemory;
    }
    std::size_t written = 0;
    const bool done = Drive(call, size, [&](std::size_t from, std::size_t to) {
        return ToRussian(in, size, from, to, out.Data(), written);
    });
    if (done) {
        out.Shrink(written);
    } else {
        out.CopyOf(in, size);
    }
    call.Finish(!done);
    return out.Release(done ? written : size);
}

// Nothing may unwind into a C caller. In practice only a sink written in C++
// can throw here, and that call then fails as if memory had run out.
template <class F>
NbxText Guarded(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return kOutOfMemory;
    }
}

}  // namespace
}  // namespace nbx::core

using nbx::core::Guarded;

NbxText WinTo866(const char* text, size_t size) {
    return Guarded([&] { return nbx::core::Recode(text, size, nbx::core::kWinTo866); });
}

NbxText WinToKoi8(const char* text, size_t size) {
    return Guarded([&] { return nbx::core::Recode(text, size, nbx::core::kWinToKoi8); });
}

NbxText Koi8ToWin(const char* text, size_t size) {
    return Guarded([&] { return nbx::core::Recode(text, size, nbx::core::kKoi8ToWin); });
}

NbxText DosToWin(const char* text, size_t size, int drawTables) {
    return Guarded([&] {
        return nbx::core::Recode(text, size,
                                 drawTables ? nbx::core::kDosToWinDrawn : nbx::core::kDosToWin);
    });
}

NbxText english(const char* text, size_t size) {
    return Guarded([&] { return nbx::core::Latin(text, size); });
}

NbxText Russian(const char* text, size_t size) {
    return Guarded([&] { return nbx::core::Cyrillic(text, size); });
}

namespace {

void RecodeBlock(const char* text, std::size_t size, char* out, const nbx::core::Table& table) {
    nbx::core::Translate(reinterpret_cast<const unsigned char*>(text),
                         reinterpret_cast<unsigned char*>(out), size, table);
}

// A code is at most three letters, and a capital looks at one byte after it:
// this much at the end of a block waits for the next one.
constexpr std::size_t kLatinLookAhead = 1;
constexpr std::size_t kRussianLookAhead = 2;

}  // namespace

void WinTo866Block(const char* text, size_t size, char* out) {
    RecodeBlock(text, size, out, nbx::core::kWinTo866);
}

void WinToKoi8Block(const char* text, size_t size, char* out) {
    RecodeBlock(text, size, out, nbx::core::kWinToKoi8);
}

void Koi8ToWinBlock(const char* text, size_t size, char* out) {
    RecodeBlock(text, size, out, nbx::core::kKoi8ToWin);
}

void DosToWinBlock(const char* text, size_t size, int drawTables, char* out) {
    RecodeBlock(text, size, out, drawTables ? nbx::core::kDosToWinDrawn : nbx::core::kDosToWin);
}

size_t englishBlock(const char* text, size_t size, int last, char* out, size_t* consumed) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::size_t to = size;
    if (!last) {
        to = size > kLatinLookAhead ? size - kLatinLookAhead : 0;
    }
    std::size_t written = 0;
    *consumed = nbx::core::ToLatin(in, size, 0, to, reinterpret_cast<unsigned char*>(out), written);
    return written;
}

size_t RussianBlock(const char* text, size_t size, int last, char* out, size_t* consumed) {
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    std::size_t written = 0;
    std::size_t taken = 0;
    if (last) {
        taken =
            nbx::core::ToRussian(in, size, 0, size, reinterpret_cast<unsigned char*>(out), written);
    } else if (size > kRussianLookAhead) {
        // A code starting before `to` sees all its letters; one may run past it.
        taken = nbx::core::ToRussian(in, size, 0, size - kRussianLookAhead,
                                     reinterpret_cast<unsigned char*>(out), written);
    }
    *consumed = taken;
    return written;
}

void SetHandle(void* context, NbxSendMessage send) {
    nbx::core::SetSink(context, send);
}

void SetShowProgress(int show) {
    nbx::core::SetReporting(show != 0);
}

void SetTerminated(int terminated) {
    if (terminated != 0) {
        nbx::core::RequestStop();
    } else {
        nbx::core::ClearStopRequest();
    }
}

void NbxFree(NbxText text) {
    std::free(text.data);
}
