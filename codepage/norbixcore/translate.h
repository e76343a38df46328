// Byte-to-byte translation through a table, on several threads for big texts.
#ifndef NORBIXCORE_TRANSLATE_H
#define NORBIXCORE_TRANSLATE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "codepage/norbixcore/tables.h"
#include "platform/vector_path.h"

namespace nbx::core {

// out[i] = table[in[i]]; `out` may be `in`. Takes the active vector path.
void Translate(const unsigned char* in, unsigned char* out, std::size_t n, const Table& table);
// The same on a path this processor has, for the tests that compare them.
void TranslateOn(VectorPath path, const unsigned char* in, unsigned char* out, std::size_t n,
                 const Table& table);

// Translates in[from, to) into out[from, to) with helper threads that live as
// long as the team. A fresh result of a few hundred megabytes costs more in
// page faults than in table look-ups, and faults on different pages are
// served in parallel, so splitting each step pays for big texts. The calling
// thread takes a share and alone talks to the sink between steps.
class TranslateTeam {
  public:
    // Texts shorter than this are done on the calling thread alone.
    static constexpr std::size_t kMinSize = 16u << 20;
    static constexpr unsigned kMaxThreads = 8;

    TranslateTeam(const unsigned char* in, unsigned char* out, std::size_t size,
                  const Table& table) noexcept;
    ~TranslateTeam();
    TranslateTeam(const TranslateTeam&) = delete;
    TranslateTeam& operator=(const TranslateTeam&) = delete;

    void Run(std::size_t from, std::size_t to) noexcept;

  private:
    void Helper(unsigned part) noexcept;
    void Share(unsigned part, std::size_t from, std::size_t to) const noexcept;

    const unsigned char* in_;
    unsigned char* out_;
    const Table& table_;

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::uint64_t generation_ = 0;
    unsigned pending_ = 0;
    bool quit_ = false;
    std::size_t from_ = 0;
    std::size_t to_ = 0;
    std::vector<std::thread> helpers_;
    std::size_t parts_ = 1;  // helpers and the calling thread
};

}  // namespace nbx::core

#endif  // NORBIXCORE_TRANSLATE_H
