// The texts of the undo history, and the text on show that they are taken
// from. A text is a row of chunks of some tens of kilobytes; chunks that two
// texts have in common are shared, and an older chunk is held as the bytes in
// which it differs from its newer version. So a step of typing costs the
// chunk it changed, not a copy of the document, and Undo finds what changed
// without reading the rest.
#pragma once

#include "editor/document_form.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nbx {

namespace detail {
struct TextPiece;
struct TextChunk;
struct TextChunks;
}  // namespace detail

// The whole text of one snapshot, an immutable value; copies share storage.
class SnapshotText {
  public:
    SnapshotText() = default;
    explicit SnapshotText(std::string text);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // The whole text, put together from the pieces it is held in.
    std::string str() const;

    // Holds the chunks of this text that `newer` was made from (or, for texts
    // made whole, the chunk in the same place) from now on as their
    // difference from their newer versions, where that saves bytes. The text
    // stays the same.
    void ShareWith(const SnapshotText& newer) const;

    // Bytes of storage this text keeps alive that are not yet in `seen`;
    // adds them to `seen`. Summed over several texts, shared bytes count once.
    std::size_t StoredBytes(std::unordered_set<const void*>& seen) const;

    friend bool operator==(const SnapshotText& text, std::string_view bytes);

  private:
    friend class LiveText;
    friend class PinnedText;
    std::shared_ptr<const detail::TextChunks> chunks_;
};

// A text handed to a reader on another thread. While it lives, the thread
// that edits the text and keeps its snapshots leaves every piece this text
// is read from as it is: packing passes them by, and the text on show
// copies them before it changes them. Made on that thread; read and
// dropped on any one thread.
class PinnedText {
  public:
    explicit PinnedText(SnapshotText text);
    ~PinnedText();
    PinnedText(const PinnedText&) = delete;
    PinnedText& operator=(const PinnedText&) = delete;

    std::size_t size() const { return text_.size(); }
    // `take(bytes)` for each piece of the text, front to back; a piece held
    // as an edit of another is put together first.
    void ForEachPiece(const std::function<void(std::string_view)>& take) const;

  private:
    SnapshotText text_;
    // Every piece it is read from, those its pieces rest on too.
    std::vector<detail::TextPiece*> pinned_;
};

// One change of a text: `removed` bytes at `at` replaced by `added`.
struct TextChange {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::string added;
};

// The text on show in the editor, changed edit by edit as the widget reports
// them. Its positions are bytes, or characters of the widget, where a CR LF
// is one character. Every line break in it is CR LF.
class LiveText {
  public:
    LiveText();
    ~LiveText();

    // How the bytes stand for the widget's characters; set before Load.
    void SetCharset(TextCharset charset) { charset_ = charset; }
    TextCharset Charset() const { return charset_; }

    // Takes `bytes` as the whole text, each lone CR or LF made CR LF. With
    // `followPrevious`, chunks begin where those of the text held until now
    // begin wherever the two agree, so that snapshots of the one pack well
    // against snapshots of the other.
    void Load(std::string bytes, bool followPrevious);
    // The same for bytes whose breaks are all CR LF, which it only reads:
    // another thread may read them meanwhile.
    void Load(std::shared_ptr<std::string> store, bool followPrevious);
    // The text becomes `text`, sharing its storage.
    void Assign(const SnapshotText& text);
    // The text as it is now; chunks changed from now on are copied first.
    SnapshotText Freeze();
    // The same for a reader that is no undo step: the next snapshot still
    // pairs its chunks with those of the last one.
    SnapshotText Share() const;

    std::size_t size() const { return size_; }
    std::size_t Characters() const;
    std::size_t ByteOfCharacter(std::size_t character) const;
    // Replaces `removed` characters from character `at` by `added`, whose
    // line breaks are CR LF.
    void ReplaceCharacters(std::size_t at, std::size_t removed, std::string_view added);

    // The characters before each of `bytes` (rising); nothing when one of
    // them falls inside a CR LF or a UTF-8 character.
    std::optional<std::vector<std::size_t>> CharactersOfBytes(
        const std::vector<std::size_t>& bytes) const;
    // Makes the changes (front to back and apart, at positions of the text
    // before, line breaks CR LF), rebuilding only the chunks they touch.
    void ApplyChanges(const std::vector<TextChange>& changes);

    // The chunks the text is held in, to read it where it is: their number,
    // the bytes of each, and chunk k's bytes, put together in `scratch` when
    // held as an edit.
    std::size_t ChunkCount() const;
    std::size_t ChunkSize(std::size_t k) const;
    std::string_view ChunkBytes(std::size_t k, std::string& scratch) const;

    // The changes that turn this text into `to`, front to back and apart
    // from one another, none cutting a CR LF or a UTF-8 character; nothing
    // when they would take more than `limit` bytes, or reading more than
    // some megabytes to find where the chunks of the two do not pair.
    std::optional<std::vector<TextChange>> ChangesTo(const SnapshotText& to,
                                                     std::size_t limit) const;

  private:
    // The chunk holding byte `byte` (the last one for the end) and where it
    // begins.
    std::size_t ChunkAt(std::size_t byte, std::size_t& start) const;
    // Chunks left on a store that the text mostly no longer uses get stores
    // of their own, so that the large one can go.
    void ReleaseLeftStores();
    // Chunks `first` up to `end` replaced by `bytes` cut into chunks.
    void ReplaceChunks(std::size_t first, std::size_t end, std::string bytes,
                       const std::shared_ptr<detail::TextPiece>& from);

    std::vector<detail::TextChunk> chunks_;
    std::size_t size_ = 0;
    std::size_t breaks_ = 0;
    TextCharset charset_ = TextCharset::kAnsi;
};

}  // namespace nbx
