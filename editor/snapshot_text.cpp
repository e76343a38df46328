#include "editor/snapshot_text.h"

#include "editor/text_delta.h"
#include "platform/line_breaks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace nbx {
namespace detail {

// A piece of text, held whole, as bytes of a store that other pieces may
// share, or as an edit of another piece. A piece changes only in how it
// holds its text, never in the text, so every text may share it.
struct TextPiece {
    bool Whole() const { return !base; }
    std::string_view View() const { return {store->data() + offset, size}; }

    std::shared_ptr<std::string> store;
    std::size_t offset = 0;
    std::shared_ptr<TextPiece> base;
    TextDelta delta;  // with a base only
    std::size_t size = 0;
    // The piece this one was last packed against, or tried to be.
    std::weak_ptr<TextPiece> triedWith;
    // Readers on other threads (PinnedText) that may read it now: while
    // there are any, it stays exactly as it is held.
    std::atomic<std::uint32_t> readers{0};
};

struct TextChunk {
    std::shared_ptr<TextPiece> piece;
    // In the text on show: the piece of the text frozen last that this chunk
    // was copied from, so that the two can be packed against each other.
    std::weak_ptr<TextPiece> madeFrom;
    // Its bytes beyond one per character of the widget: its CR LF pairs, and
    // in UTF-8 text the bytes of each character beyond its UTF-16 units.
    std::size_t breaks = 0;
};

struct TextChunks {
    std::vector<TextChunk> list;
    std::size_t size = 0;
};

}  // namespace detail

using detail::TextChunk;
using detail::TextChunks;
using detail::TextPiece;

namespace {

// Chunks of the text on show are cut about this long, and split when an
// edit makes one longer than kMaxChunkBytes: a step copies the chunk it
// changes, and Undo reads the chunks that differ.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kMaxChunkBytes = 4 * kChunkBytes;
// Room left in a chunk copied for an edit, for the keys that follow.
constexpr std::size_t kChunkSlack = 1024;
// The most that ChangesTo reads before it leaves the job to a reload.
constexpr std::size_t kMaxChangeReading = 16 * 1024 * 1024;

// Appends bytes [from, from + count) of the text that `piece` holds.
void AppendRange(const TextPiece& piece, std::size_t from, std::size_t count, std::string& out) {
    if (piece.Whole()) {
        out.append(piece.View().substr(from, count));
        return;
    }
    piece.delta.AppendRange(
        from, count,
        [&piece](std::size_t at, std::size_t length, std::string& into) {
            AppendRange(*piece.base, at, length, into);
        },
        out);
}

// The text of a piece: a view of its store when it is held whole, else put
// together in `scratch`.
std::string_view ViewOf(const TextPiece& piece, std::string& scratch) {
    if (piece.Whole()) {
        return piece.View();
    }
    scratch.clear();
    scratch.reserve(piece.size);
    AppendRange(piece, 0, piece.size, scratch);
    return scratch;
}

// Whether a CR LF begins at `at`.
bool CrLfAt(std::string_view text, std::size_t at) {
    return at + 1 < text.size() && IsLfOfCrLf(text.data(), at + 1, false);
}

std::size_t CountBreaks(std::string_view text) {
    std::size_t breaks = 0;
    for (std::size_t at = text.find('\r'); at != std::string_view::npos;
         at = text.find('\r', at + 1)) {
        if (CrLfAt(text, at)) {
            ++breaks;
        }
    }
    return breaks;
}

std::shared_ptr<TextPiece> WholePiece(std::shared_ptr<std::string> store, std::size_t offset,
                                      std::size_t size) {
    auto piece = std::make_shared<TextPiece>();
    piece->store = std::move(store);
    piece->offset = offset;
    piece->size = size;
    return piece;
}

// Whether a reader on another thread may read the piece now. The load
// acquires what that reader did before it let go.
bool Pinned(const TextPiece& piece) {
    return piece.readers.load(std::memory_order_acquire) != 0;
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether a cut at `at` would part one character of the widget: the CR and
// the LF of a break, or the bytes of a UTF-8 character.
bool InsideCharacter(std::string_view text, std::size_t at, TextCharset charset) {
    return at > 0 && at < text.size() &&
           (IsLfOfCrLf(text.data(), at, false) ||
            (charset == TextCharset::kUtf8 && IsContinuation(text[at])));
}

// The bytes of `text` beyond one per character of the widget.
std::size_t CountDeficit(std::string_view text, TextCharset charset) {
    std::size_t deficit = CountBreaks(text);
    if (charset == TextCharset::kUtf8) {
        for (const char byte : text) {
            const auto b = static_cast<unsigned char>(byte);
            // A continuation byte adds no unit; a four-byte lead adds two.
            deficit += (b & 0xC0) == 0x80 ? 1 : 0;
            deficit -= b >= 0xF0 ? 1 : 0;
        }
    }
    return deficit;
}

TextChunk ChunkOf(std::shared_ptr<TextPiece> piece, TextCharset charset = TextCharset::kAnsi) {
    TextChunk chunk;
    chunk.breaks = CountDeficit(piece->View(), charset);
    chunk.piece = std::move(piece);
    return chunk;
}

// A pack put off while a reader held the piece to be packed.
struct DeferredPack {
    std::weak_ptr<TextPiece> mine;
    std::weak_ptr<TextPiece> base;
};

// Tried again each time texts are packed. Packing runs on one thread at a
// time, but not always the window's: a load packs the newest snapshot on a
// thread of its own, which ends with it.
std::mutex deferredPacksMutex;
std::vector<DeferredPack> deferredPacks;

void DeferPack(const std::shared_ptr<TextPiece>& mine, const std::shared_ptr<TextPiece>& base) {
    const std::lock_guard lock(deferredPacksMutex);
    deferredPacks.push_back({mine, base});
}

std::vector<DeferredPack> TakeDeferredPacks() {
    const std::lock_guard lock(deferredPacksMutex);
    return std::exchange(deferredPacks, {});
}

// Holds `mine` from now on as its difference from `base` (same content, or
// not: the text of `mine` stays what it is), unless that saves nothing or
// `base` rests on `mine`. A piece a reader holds stays as it is until then.
void Pack(const std::shared_ptr<TextPiece>& mine, const std::shared_ptr<TextPiece>& base) {
    if (!mine || !base || mine == base || mine->triedWith.lock() == base) {
        return;  // nothing to do, or done before: the base never changes
    }
    if (Pinned(*mine)) {
        DeferPack(mine, base);
        return;
    }
    mine->triedWith = base;
    for (const TextPiece* p = base.get(); p != nullptr; p = p->base.get()) {
        if (p == mine.get()) {
            return;  // the base is held through this piece: no loops
        }
    }
    std::string mineScratch;
    std::string baseScratch;
    std::optional<TextDelta> delta =
        TextDelta::Between(ViewOf(*mine, mineScratch), ViewOf(*base, baseScratch));
    if (!delta) {
        return;
    }
    mine->base = base;
    mine->delta = std::move(*delta);
    mine->store.reset();
    mine->offset = 0;
}

// Reads a row of chunks by byte positions, one chunk put together at a time.
class ChunkReader {
  public:
    explicit ChunkReader(const std::vector<TextChunk>& chunks) : chunks_(chunks) {
        std::size_t at = 0;
        for (const TextChunk& chunk : chunks_) {
            starts_.push_back(at);
            at += chunk.piece->size;
        }
        size_ = at;
    }

    std::size_t size() const { return size_; }
    const std::vector<std::size_t>& Starts() const { return starts_; }

    // The bytes from `at` to the end of the chunk holding it.
    std::string_view RestOfChunk(std::size_t at) {
        const auto index = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1);
        if (index != cached_) {
            cached_ = index;
            view_ = ViewOf(*chunks_[index].piece, scratch_);
        }
        return view_.substr(at - starts_[index]);
    }

    // Up to `count` bytes from `at`, across chunks.
    std::string Copy(std::size_t at, std::size_t count) {
        std::string out;
        while (out.size() < count && at < size_) {
            const std::string_view rest = RestOfChunk(at);
            const std::size_t take = std::min(rest.size(), count - out.size());
            out.append(rest.substr(0, take));
            at += take;
        }
        return out;
    }

    // Bytes equal from `at` on here and from `j` on in `text`, up to `limit`.
    std::size_t MatchForward(std::size_t at, std::string_view text, std::size_t j,
                             std::size_t limit) {
        std::size_t same = 0;
        while (same < limit) {
            const std::string_view rest = RestOfChunk(at + same);
            const std::size_t length = std::min(rest.size(), limit - same);
            const std::size_t n = CommonPrefix(rest.substr(0, length), text.substr(j + same));
            same += n;
            if (n < length) {
                break;
            }
        }
        return same;
    }

    // Bytes equal before `end` here and before `j` in `text`, up to `limit`.
    std::size_t MatchBackward(std::size_t end, std::string_view text, std::size_t j,
                              std::size_t limit) {
        std::size_t same = 0;
        while (same < limit) {
            const std::size_t last = end - same - 1;
            const auto index = static_cast<std::size_t>(
                std::upper_bound(starts_.begin(), starts_.end(), last) - starts_.begin() - 1);
            const std::string_view head =
                RestOfChunk(starts_[index]).substr(0, last - starts_[index] + 1);
            const std::size_t length = std::min(head.size(), limit - same);
            const std::size_t n = CommonSuffix(head, text.substr(0, j - same), length);
            same += n;
            if (n < length) {
                break;
            }
        }
        return same;
    }

  private:
    const std::vector<TextChunk>& chunks_;
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
    std::size_t cached_ = static_cast<std::size_t>(-1);
    std::string scratch_;
    std::string_view view_;
};

// For each chunk of `old` after the first, the place in `text` where the
// bytes that followed its start in `old` are found now: exact where the two
// agree, near where they differ.
std::vector<std::size_t> FollowChunkStarts(const std::vector<TextChunk>& old,
                                           std::string_view text) {
    ChunkReader reader(old);
    const std::vector<std::size_t>& starts = reader.Starts();
    std::vector<std::size_t> mapped(starts.size(), 0);
    const std::size_t oldSize = reader.size();
    const std::size_t prefix = reader.MatchForward(0, text, 0, std::min(oldSize, text.size()));
    const std::size_t suffix =
        reader.MatchBackward(oldSize, text, text.size(), std::min(oldSize, text.size()) - prefix);
    const std::size_t oldEnd = oldSize - suffix;
    const std::size_t textEnd = text.size() - suffix;
    std::size_t next = 1;
    // Old bytes [from, from + length) became text bytes from `to` on, of
    // `toLength` bytes: equal when `copied`.
    const auto place = [&](std::size_t from, std::size_t length, std::size_t to,
                           std::size_t toLength) {
        while (next < starts.size() && starts[next] < from + length) {
            mapped[next] = to + std::min(starts[next] - from, toLength);
            ++next;
        }
    };
    place(0, prefix, 0, prefix);
    std::size_t i = prefix;
    std::size_t j = prefix;
    while (i < oldEnd || j < textEnd) {
        const std::string window =
            reader.Copy(i, std::min(oldEnd - i, 2 * kResyncReach + kResyncAgreeing));
        const auto agree = Resync(window, 0, oldEnd - i, text, j, textEnd);
        const auto [p, q] = agree.value_or(std::pair{oldEnd - i, textEnd});
        place(i, p, j, q - j);
        const std::size_t same =
            reader.MatchForward(i + p, text, q, std::min(oldEnd - i - p, textEnd - q));
        place(i + p, same, q, same);
        i += p + same;
        j = q + same;
    }
    while (next < starts.size()) {
        mapped[next] = starts[next] - oldSize + text.size();
        ++next;
    }
    return mapped;
}

// The byte `characters` characters on in `text`, a CR LF counting as one.
std::size_t ByteOfCharacterIn(std::string_view text, std::size_t characters, TextCharset charset) {
    std::size_t at = 0;
    if (charset == TextCharset::kUtf8) {
        while (characters > 0 && at < text.size()) {
            const auto b = static_cast<unsigned char>(text[at]);
            if (b == '\r' && CrLfAt(text, at)) {
                at += 2;
                --characters;
                continue;
            }
            const std::size_t units = (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
            if (units > characters) {
                break;  // inside a surrogate pair: the character's start
            }
            characters -= units;
            ++at;
        }
        // The rest of a character whose units are all counted.
        while (at < text.size() && IsContinuation(text[at])) {
            ++at;
        }
        return at;
    }
    while (characters > 0 && at < text.size()) {
        const std::size_t cr = text.find('\r', at);
        const std::size_t plain = (cr == std::string_view::npos ? text.size() : cr) - at;
        if (plain >= characters) {
            return at + characters;
        }
        characters -= plain;
        at += plain;
        at += CrLfAt(text, at) ? 2 : 1;
        --characters;
    }
    return at;
}

// Positions where chunks begin when `size` bytes of `text` from `from` on
// are cut into chunks of about kChunkBytes, never inside a CR LF.
std::vector<std::size_t> CutPositions(std::string_view text, std::size_t from, std::size_t size,
                                      TextCharset charset) {
    std::vector<std::size_t> cuts{from};
    // A short end goes with the chunk before it.
    for (std::size_t at = from + kChunkBytes; at + kChunkBytes / 2 < from + size;
         at += kChunkBytes) {
        // A character stays whole, so every chunk is text of its own.
        std::size_t cut = at;
        while (cut < from + size && InsideCharacter(text, cut, charset)) {
            ++cut;
        }
        if (cut < from + size) {
            cuts.push_back(cut);
            at = cut;
        }
    }
    return cuts;
}

}  // namespace

// ---- SnapshotText ------------------------------------------------------

SnapshotText::SnapshotText(std::string text) {
    auto chunks = std::make_shared<TextChunks>();
    chunks->size = text.size();
    if (!text.empty()) {
        const std::size_t size = text.size();
        chunks->list.push_back(
            ChunkOf(WholePiece(std::make_shared<std::string>(std::move(text)), 0, size)));
    }
    chunks_ = std::move(chunks);
}

std::size_t SnapshotText::size() const {
    return chunks_ ? chunks_->size : 0;
}

std::string SnapshotText::str() const {
    std::string text;
    if (chunks_) {
        text.reserve(chunks_->size);
        for (const TextChunk& chunk : chunks_->list) {
            AppendRange(*chunk.piece, 0, chunk.piece->size, text);
        }
    }
    return text;
}

void SnapshotText::ShareWith(const SnapshotText& newer) const {
    if (!chunks_ || !newer.chunks_ || chunks_ == newer.chunks_) {
        return;
    }
    for (const DeferredPack& pack : TakeDeferredPacks()) {
        Pack(pack.mine.lock(), pack.base.lock());
    }
    const std::vector<TextChunk>& mine = chunks_->list;
    const std::vector<TextChunk>& theirs = newer.chunks_->list;
    std::unordered_set<const TextPiece*> unpaired;
    for (const TextChunk& chunk : mine) {
        unpaired.insert(chunk.piece.get());
    }
    for (const TextChunk& chunk : theirs) {
        unpaired.erase(chunk.piece.get());  // shared already
    }
    for (const TextChunk& chunk : theirs) {
        const std::shared_ptr<TextPiece> from = chunk.madeFrom.lock();
        if (from && unpaired.erase(from.get()) > 0) {
            Pack(from, chunk.piece);
        }
    }
    // Texts made whole say nothing of where they came from: chunks in the
    // same place are taken to be versions of each other.
    if (mine.size() == theirs.size()) {
        for (std::size_t k = 0; k < mine.size(); ++k) {
            if (unpaired.erase(mine[k].piece.get()) > 0) {
                Pack(mine[k].piece, theirs[k].piece);
            }
        }
    }
}

std::size_t SnapshotText::StoredBytes(std::unordered_set<const void*>& seen) const {
    if (!chunks_ || !seen.insert(chunks_.get()).second) {
        return 0;
    }
    std::size_t bytes = sizeof(TextChunks) + chunks_->list.capacity() * sizeof(TextChunk);
    for (const TextChunk& chunk : chunks_->list) {
        for (const TextPiece* p = chunk.piece.get(); p != nullptr; p = p->base.get()) {
            if (!seen.insert(p).second) {
                break;  // this piece and everything it rests on are counted
            }
            bytes += sizeof(TextPiece) + p->delta.StoredBytes();
            // A large store may have room it never touched, which costs no
            // memory; a chunk's has little.
            if (p->store && seen.insert(p->store.get()).second) {
                bytes += p->store->size();
            }
        }
    }
    return bytes;
}

bool operator==(const SnapshotText& text, std::string_view bytes) {
    return text.size() == bytes.size() && text.str() == bytes;
}

// ---- PinnedText --------------------------------------------------------

PinnedText::PinnedText(SnapshotText text) : text_(std::move(text)) {
    if (!text_.chunks_) {
        return;
    }
    for (const TextChunk& chunk : text_.chunks_->list) {
        for (TextPiece* p = chunk.piece.get(); p != nullptr; p = p->base.get()) {
            p->readers.fetch_add(1, std::memory_order_relaxed);
            pinned_.push_back(p);
        }
    }
}

PinnedText::~PinnedText() {
    // Every read of this thread comes before the pieces are let go.
    for (TextPiece* p : pinned_) {
        p->readers.fetch_sub(1, std::memory_order_release);
    }
}

void PinnedText::ForEachPiece(const std::function<void(std::string_view)>& take) const {
    if (!text_.chunks_) {
        return;
    }
    std::string scratch;
    for (const TextChunk& chunk : text_.chunks_->list) {
        take(ViewOf(*chunk.piece, scratch));
    }
}

// ---- LiveText ----------------------------------------------------------

LiveText::LiveText() = default;
LiveText::~LiveText() = default;

void LiveText::Load(std::string bytes, bool followPrevious) {
    MakeBreaksCrLf(bytes);
    Load(std::make_shared<std::string>(std::move(bytes)), followPrevious);
}

void LiveText::Load(std::shared_ptr<std::string> store, bool followPrevious) {
    const std::string_view text = *store;
    // Where chunks begin, and the old chunk each one follows.
    std::vector<std::pair<std::size_t, std::shared_ptr<TextPiece>>> starts;
    if (followPrevious && !chunks_.empty() && !text.empty()) {
        const std::vector<std::size_t> mapped = FollowChunkStarts(chunks_, text);
        starts.emplace_back(0, chunks_.front().piece);
        for (std::size_t k = 1; k < mapped.size(); ++k) {
            std::size_t at = mapped[k];
            while (InsideCharacter(text, at, charset_)) {
                ++at;
            }
            if (at > starts.back().first && at < text.size()) {
                starts.emplace_back(at, chunks_[k].piece);
            }
        }
    } else if (!text.empty()) {
        starts.emplace_back(0, nullptr);
    }
    chunks_.clear();
    size_ = text.size();
    breaks_ = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t from = starts[k].first;
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1].first : text.size();
        const std::vector<std::size_t> cuts = end - from > kMaxChunkBytes || !starts[k].second
                                                  ? CutPositions(text, from, end - from, charset_)
                                                  : std::vector<std::size_t>{from};
        for (std::size_t c = 0; c < cuts.size(); ++c) {
            const std::size_t cutEnd = c + 1 < cuts.size() ? cuts[c + 1] : end;
            TextChunk chunk = ChunkOf(WholePiece(store, cuts[c], cutEnd - cuts[c]), charset_);
            if (c == 0) {
                chunk.madeFrom = starts[k].second;
            }
            breaks_ += chunk.breaks;
            chunks_.push_back(std::move(chunk));
        }
    }
}

void LiveText::Assign(const SnapshotText& text) {
    chunks_ = text.chunks_ ? text.chunks_->list : std::vector<TextChunk>{};
    size_ = text.size();
    breaks_ = 0;
    for (TextChunk& chunk : chunks_) {
        chunk.madeFrom.reset();
        breaks_ += chunk.breaks;
    }
}

void LiveText::ReleaseLeftStores() {
    // A text loaded whole rests on one store. Once a third of its chunks have
    // been copied for edits, and the snapshots hold the older versions as
    // differences, the few chunks still on the store get stores of their
    // own, and the large one goes.
    struct Use {
        std::size_t bytes = 0;
        long pieces = 0;
    };
    std::unordered_map<const std::string*, Use> uses;
    for (const TextChunk& chunk : chunks_) {
        const TextPiece& piece = *chunk.piece;
        if (piece.Whole() && piece.size < piece.store->size()) {
            Use& use = uses[piece.store.get()];
            use.bytes += piece.size;
            ++use.pieces;
        }
    }
    std::unordered_set<const std::string*> released;
    for (const TextChunk& chunk : chunks_) {
        const TextPiece& piece = *chunk.piece;
        const auto use = uses.find(piece.Whole() ? piece.store.get() : nullptr);
        // Only where nothing but these chunks holds the store.
        if (use != uses.end() && use->second.pieces == piece.store.use_count() &&
            3 * use->second.bytes < 2 * piece.store->size()) {
            released.insert(use->first);
        }
    }
    for (TextChunk& chunk : chunks_) {
        TextPiece& piece = *chunk.piece;
        if (piece.Whole() && released.count(piece.store.get()) > 0 && !Pinned(piece)) {
            piece.store = std::make_shared<std::string>(piece.View());
            piece.offset = 0;
        }
    }
}

SnapshotText LiveText::Freeze() {
    ReleaseLeftStores();
    auto frozen = std::make_shared<TextChunks>();
    frozen->list = chunks_;
    frozen->size = size_;
    for (TextChunk& chunk : chunks_) {
        chunk.madeFrom.reset();
    }
    SnapshotText text;
    text.chunks_ = std::move(frozen);
    return text;
}

SnapshotText LiveText::Share() const {
    auto shared = std::make_shared<TextChunks>();
    shared->list = chunks_;
    shared->size = size_;
    SnapshotText text;
    text.chunks_ = std::move(shared);
    return text;
}

std::size_t LiveText::Characters() const {
    return size_ - breaks_;
}

std::size_t LiveText::ByteOfCharacter(std::size_t character) const {
    std::size_t bytes = 0;
    std::string scratch;
    for (const TextChunk& chunk : chunks_) {
        const std::size_t characters = chunk.piece->size - chunk.breaks;
        if (character < characters) {
            return bytes + ByteOfCharacterIn(ViewOf(*chunk.piece, scratch), character, charset_);
        }
        character -= characters;
        bytes += chunk.piece->size;
    }
    return size_;
}

std::size_t LiveText::ChunkCount() const {
    return chunks_.size();
}

std::size_t LiveText::ChunkSize(std::size_t k) const {
    return chunks_[k].piece->size;
}

std::string_view LiveText::ChunkBytes(std::size_t k, std::string& scratch) const {
    return ViewOf(*chunks_[k].piece, scratch);
}

std::size_t LiveText::ChunkAt(std::size_t byte, std::size_t& start) const {
    start = 0;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        if (byte < start + chunks_[k].piece->size || k + 1 == chunks_.size()) {
            return k;
        }
        start += chunks_[k].piece->size;
    }
    return 0;
}

void LiveText::ReplaceChunks(std::size_t first, std::size_t end, std::string bytes,
                             const std::shared_ptr<TextPiece>& from) {
    for (std::size_t k = first; k < end; ++k) {
        size_ -= chunks_[k].piece->size;
        breaks_ -= chunks_[k].breaks;
    }
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                  chunks_.begin() + static_cast<std::ptrdiff_t>(end));
    if (bytes.empty()) {
        return;
    }
    std::vector<TextChunk> made;
    const std::vector<std::size_t> cuts = bytes.size() > kMaxChunkBytes
                                              ? CutPositions(bytes, 0, bytes.size(), charset_)
                                              : std::vector<std::size_t>{0};
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const std::size_t cutEnd = c + 1 < cuts.size() ? cuts[c + 1] : bytes.size();
        // Each its own store, so that the next edit can change it in place.
        auto store = cuts.size() == 1
                         ? std::make_shared<std::string>(std::move(bytes))
                         : std::make_shared<std::string>(
                               std::string_view(bytes).substr(cuts[c], cutEnd - cuts[c]));
        const std::size_t size = store->size();
        TextChunk chunk = ChunkOf(WholePiece(std::move(store), 0, size), charset_);
        if (c == 0) {
            chunk.madeFrom = from;
        }
        size_ += chunk.piece->size;
        breaks_ += chunk.breaks;
        made.push_back(std::move(chunk));
    }
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(first),
                   std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
}

void LiveText::ReplaceCharacters(std::size_t at, std::size_t removed, std::string_view added) {
    const std::size_t from = ByteOfCharacter(at);
    const std::size_t to = ByteOfCharacter(at + removed);
    if (chunks_.empty()) {
        ReplaceChunks(0, 0, std::string(added), nullptr);
        return;
    }
    std::size_t firstStart = 0;
    const std::size_t first = ChunkAt(from, firstStart);
    std::size_t lastStart = firstStart;
    const std::size_t last = to > from ? ChunkAt(to - 1, lastStart) : first;
    TextChunk& chunk = chunks_[first];
    TextPiece& piece = *chunk.piece;
    // A chunk made since the text was frozen last, and held by nothing else,
    // is changed in place.
    const bool own = first == last && chunk.piece.use_count() == 1 && piece.Whole() &&
                     piece.store.use_count() == 1 && piece.offset == 0 &&
                     piece.size == piece.store->size() && !Pinned(piece);
    const std::size_t newSize = piece.size - (to - from) + added.size();
    if (own && newSize <= kMaxChunkBytes) {
        std::string& bytes = *piece.store;
        if (newSize > bytes.capacity()) {
            // Room for a few more edits; growing by itself it would double.
            std::string larger;
            larger.reserve(newSize + kChunkSlack);
            larger = bytes;
            bytes.swap(larger);
        }
        bytes.replace(from - firstStart, to - from, added);
        size_ += bytes.size() - piece.size;
        piece.size = bytes.size();
        breaks_ -= chunk.breaks;
        chunk.breaks = CountDeficit(bytes, charset_);
        breaks_ += chunk.breaks;
        if (bytes.empty()) {
            chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first));
        }
        return;
    }
    std::string scratch;
    std::string bytes;
    bytes.reserve((to > from ? lastStart + chunks_[last].piece->size : firstStart + piece.size) -
                  firstStart - (to - from) + added.size() + kChunkSlack);
    bytes.append(ViewOf(piece, scratch).substr(0, from - firstStart));
    bytes.append(added);
    bytes.append(ViewOf(*chunks_[last].piece, scratch).substr(to - lastStart));
    std::shared_ptr<TextPiece> madeFrom = chunk.madeFrom.lock();
    if (!madeFrom) {
        madeFrom = chunk.piece;
    }
    ReplaceChunks(first, last + 1, std::move(bytes), madeFrom);
}

std::optional<std::vector<std::size_t>> LiveText::CharactersOfBytes(
    const std::vector<std::size_t>& bytes) const {
    std::vector<std::size_t> characters;
    characters.reserve(bytes.size());
    std::size_t k = 0;
    std::size_t start = 0;    // where chunk k begins
    std::size_t before = 0;   // the characters before it
    std::size_t at = 0;       // how far into it the bytes are counted
    std::size_t deficit = 0;  // the bytes up to there beyond one per character
    std::string scratch;
    std::string_view view;
    bool read = false;
    for (const std::size_t byte : bytes) {
        while (k + 1 < chunks_.size() && byte >= start + chunks_[k].piece->size) {
            before += chunks_[k].piece->size - chunks_[k].breaks;
            start += chunks_[k].piece->size;
            ++k;
            at = 0;
            deficit = 0;
            read = false;
        }
        if (chunks_.empty()) {
            characters.push_back(0);
            continue;
        }
        if (!read) {
            view = ViewOf(*chunks_[k].piece, scratch);
            read = true;
        }
        const std::size_t local = std::min(byte - start, view.size());
        deficit += CountDeficit(view.substr(at, local - at), charset_);
        at = local;
        if (InsideCharacter(view, local, charset_)) {
            return std::nullopt;
        }
        characters.push_back(before + local - deficit);
    }
    return characters;
}

void LiveText::ApplyChanges(const std::vector<TextChange>& changes) {
    if (chunks_.empty()) {
        std::string bytes;
        for (const TextChange& change : changes) {
            bytes += change.added;
        }
        ReplaceChunks(0, 0, std::move(bytes), nullptr);
        return;
    }
    std::vector<TextChunk> result;
    result.reserve(chunks_.size() + 1);
    std::string scratch;
    std::size_t c = 0;
    std::size_t start = 0;  // where chunk k begins
    size_ = 0;
    breaks_ = 0;
    const auto keep = [&](TextChunk chunk) {
        size_ += chunk.piece->size;
        breaks_ += chunk.breaks;
        result.push_back(std::move(chunk));
    };
    for (std::size_t k = 0; k < chunks_.size();) {
        const std::size_t end = start + chunks_[k].piece->size;
        // A change belongs to the chunk it begins in; one at the very end, to the last.
        const auto beginsBefore = [&](std::size_t limit, bool last) {
            return c < changes.size() &&
                   (changes[c].at < limit || (changes[c].at == limit && last));
        };
        if (!beginsBefore(end, k + 1 == chunks_.size())) {
            keep(std::move(chunks_[k]));
            start = end;
            ++k;
            continue;
        }
        // The chunk, and those after it that a change reaches into, made anew.
        std::shared_ptr<TextPiece> from = chunks_[k].madeFrom.lock();
        if (!from) {
            from = chunks_[k].piece;
        }
        const std::size_t runStart = start;
        std::string original(ViewOf(*chunks_[k].piece, scratch));
        std::size_t next = k + 1;
        std::vector<std::size_t> oldStarts;  // of the further chunks, in `original`
        std::vector<std::size_t> newStarts;  // where they begin in `bytes`
        std::string bytes;
        std::size_t copied = 0;  // in `original`
        // Old chunk starts up to `to` that were copied lie as far into `bytes`.
        const auto placeCopied = [&](std::size_t to) {
            while (newStarts.size() < oldStarts.size() && oldStarts[newStarts.size()] <= to) {
                const std::size_t old = oldStarts[newStarts.size()];
                newStarts.push_back(bytes.size() + (old > copied ? old - copied : 0));
            }
        };
        while (beginsBefore(runStart + original.size(), next == chunks_.size())) {
            const TextChange& change = changes[c++];
            while (change.at + change.removed > runStart + original.size()) {
                oldStarts.push_back(original.size());
                original.append(ViewOf(*chunks_[next++].piece, scratch));
            }
            placeCopied(change.at - runStart);
            bytes.append(original, copied, change.at - runStart - copied);
            bytes.append(change.added);
            copied = change.at + change.removed - runStart;
            placeCopied(copied);  // the starts it removed: after what it inserted
        }
        placeCopied(original.size());
        bytes.append(original, copied);
        start = runStart + original.size();
        k = next;
        if (bytes.empty()) {
            continue;
        }
        // As many chunks as before, where the old ones began, so that Undo
        // finds them in pairs; cut anew only where one would grow too large.
        std::vector<std::size_t> cuts{0};
        for (std::size_t at : newStarts) {
            while (InsideCharacter(bytes, at, charset_)) {
                ++at;
            }
            if (at > cuts.back() && at < bytes.size()) {
                cuts.push_back(at);
            }
        }
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::size_t cutEnd = i + 1 < cuts.size() ? cuts[i + 1] : bytes.size();
            if (cutEnd - cuts[i] > kMaxChunkBytes) {
                cuts = CutPositions(bytes, 0, bytes.size(), charset_);
                break;
            }
        }
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::size_t cutEnd = i + 1 < cuts.size() ? cuts[i + 1] : bytes.size();
            auto store = std::make_shared<std::string>(
                std::string_view(bytes).substr(cuts[i], cutEnd - cuts[i]));
            const std::size_t size = store->size();
            TextChunk chunk = ChunkOf(WholePiece(std::move(store), 0, size), charset_);
            if (i == 0) {
                chunk.madeFrom = from;
            }
            keep(std::move(chunk));
        }
    }
    chunks_ = std::move(result);
}

std::optional<std::vector<TextChange>> LiveText::ChangesTo(const SnapshotText& to,
                                                           std::size_t limit) const {
    static const std::vector<TextChunk> kNone;
    const std::vector<TextChunk>& a = chunks_;
    const std::vector<TextChunk>& b = to.chunks_ ? to.chunks_->list : kNone;
    std::unordered_map<const TextPiece*, std::size_t> inB;
    for (std::size_t j = 0; j < b.size(); ++j) {
        inB.emplace(b[j].piece.get(), j);
    }
    std::vector<TextChange> changes;
    std::size_t i = 0;
    std::size_t j = 0;
    std::size_t at = 0;
    std::size_t read = 0;
    std::size_t changed = 0;
    std::string x;
    std::string y;
    // Adds the changes that turn `from`, at byte `at` of this text, into
    // `into`, each taking in whole characters of the widget: a CR LF, a
    // UTF-8 character. False once they take more than `limit` bytes.
    const auto addDifferences = [&](std::string_view from, std::string_view into) {
        const auto inside = [&](std::size_t p) { return InsideCharacter(from, p, charset_); };
        struct Range {
            std::size_t start, end, intoStart, intoEnd;
        };
        std::optional<Range> open;
        const auto close = [&] {
            if (!open) {
                return true;
            }
            TextChange change{
                at + open->start, open->end - open->start,
                std::string(into.substr(open->intoStart, open->intoEnd - open->intoStart))};
            changed += change.removed + change.added.size();
            changes.push_back(std::move(change));
            open.reset();
            return changed <= limit;
        };
        for (const TextDifference& d : Differences(into, from)) {
            Range range{d.at, d.at + d.removed, d.from, d.from + d.added};
            while (inside(range.start)) {
                --range.start;
                --range.intoStart;
            }
            while (inside(range.end)) {
                ++range.end;
                ++range.intoEnd;
            }
            if (open && range.start <= open->end) {
                open->end = std::max(open->end, range.end);
                open->intoEnd = std::max(open->intoEnd, range.intoEnd);
                continue;
            }
            if (!close()) {
                return false;
            }
            open = range;
        }
        return close();
    };
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i].piece == b[j].piece) {
            at += a[i].piece->size;
            ++i;
            ++j;
            continue;
        }
        // The chunks up to the next one both texts hold.
        std::size_t nextI = i;
        std::size_t nextJ = b.size();
        for (; nextI < a.size(); ++nextI) {
            const auto found = inB.find(a[nextI].piece.get());
            if (found != inB.end() && found->second >= j) {
                nextJ = found->second;
                break;
            }
        }
        if (nextI - i == nextJ - j) {
            // Chunks in pairs, as an edit all over the text leaves them:
            // compared pair by pair, so that no more is read than differs.
            for (; i < nextI; ++i, ++j) {
                if (!addDifferences(ViewOf(*a[i].piece, x), ViewOf(*b[j].piece, y))) {
                    return std::nullopt;
                }
                at += a[i].piece->size;
            }
            continue;
        }
        x.clear();
        y.clear();
        for (; i < nextI; ++i) {
            read += a[i].piece->size;
            if (read > kMaxChangeReading) {
                return std::nullopt;
            }
            AppendRange(*a[i].piece, 0, a[i].piece->size, x);
        }
        for (; j < nextJ; ++j) {
            read += b[j].piece->size;
            if (read > kMaxChangeReading) {
                return std::nullopt;
            }
            AppendRange(*b[j].piece, 0, b[j].piece->size, y);
        }
        if (!addDifferences(x, y)) {
            return std::nullopt;
        }
        at += x.size();
    }
    return changes;
}

}  // namespace nbx
