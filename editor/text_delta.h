// A text held as its difference from another, and the comparison that finds
// that difference. The undo history keeps an older version of a chunk this
// way: the bytes skipped and inserted around the runs it shares with the
// newer one, so that an edit costs its own bytes and a few more.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nbx {

// Lengths of the common start of two texts, and of their common end, the
// latter at most `limit` (so that it need not overlap the start).
std::size_t CommonPrefix(std::string_view a, std::string_view b);
std::size_t CommonSuffix(std::string_view a, std::string_view b, std::size_t limit);

// How far past a difference the comparison looks for the texts to agree
// again, and how many bytes must agree to count.
inline constexpr std::size_t kResyncReach = 256;
inline constexpr std::size_t kResyncAgreeing = 32;

// Where `text` and `base`, differing at `i` and `j`, agree again: the
// nearest pair of places from which kResyncAgreeing bytes are equal, or the
// ends of the parts compared (`textEnd`, `baseEnd`). Nothing beyond
// kResyncReach bytes on either side.
std::optional<std::pair<std::size_t, std::size_t>> Resync(std::string_view text, std::size_t i,
                                                          std::size_t textEnd,
                                                          std::string_view base, std::size_t j,
                                                          std::size_t baseEnd);

// Where `text` differs from `base`, front to back and apart: `removed` bytes
// of the base at `at` stand for `added` bytes of the text at `from`. Their
// common start and end, and between them a walk that after each difference
// finds the texts in step again a few bytes on; a difference the walk cannot
// get past runs to the common end.
struct TextDifference {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::size_t from = 0;
    std::size_t added = 0;
};
std::vector<TextDifference> Differences(std::string_view text, std::string_view base);

// A text as an edit of a base text: a row of steps, each skipping bytes of
// the base, inserting the next bytes of its own and copying bytes of the
// base. The steps are packed as numbers of 7 bits a byte, and a mark every
// so many steps lets a read start in the middle. The delta does not hold its
// base: a read is handed the base's bytes by the caller.
class TextDelta {
  public:
    // The delta that makes `text` from `base`, of their Differences. Nothing
    // when the two share neither start nor end, or the delta would keep as
    // many bytes as `text` has.
    static std::optional<TextDelta> Between(std::string_view text, std::string_view base);

    // Bytes of the text it makes.
    std::size_t size() const { return size_; }
    // Bytes of memory it keeps.
    std::size_t StoredBytes() const;

    // Appends the base's bytes [at, at + count) to `out`.
    using BaseReader = std::function<void(std::size_t at, std::size_t count, std::string& out)>;
    // Appends bytes [from, from + count) of the text to `out`.
    void AppendRange(std::size_t from, std::size_t count, const BaseReader& base,
                     std::string& out) const;

  private:
    struct Mark {
        std::size_t text = 0;    // where the step begins in the text made
        std::size_t base = 0;    // in the base
        std::size_t own = 0;     // in `own_`
        std::size_t script = 0;  // in `script_`
    };
    static constexpr std::size_t kStepsPerMark = 32;

    // skip, insert, copy, skip, ...
    std::string script_;
    std::vector<Mark> marks_;  // one before every kStepsPerMark-th step
    std::string own_;
    std::size_t size_ = 0;
};

}  // namespace nbx
