// The text on show, followed edit by edit, and the snapshots frozen from it:
// every text must stay byte for byte what the edits made of it, and a step
// of typing must cost about the chunk it changed.
#include "editor/snapshot_text.h"

#include "editor/dyn_list.h"
#include "editor/undo_history.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace nbx {
namespace {

// Lines of a few words, CR LF after each, about `size` bytes.
std::string Lines(std::size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line) {
        text += "line " + std::to_string(line) + " of some words\r\n";
    }
    return text;
}

// The character position of byte `byte` in a text whose breaks are CR LF.
std::size_t CharacterOf(const std::string& text, std::size_t byte) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < byte; ++i) {
        if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r')) {
            ++characters;
        }
    }
    return characters;
}

TEST(LiveTextTest, LoadingMakesEveryLineBreakCrLf) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\r\nb"},
        {"a\nb\rc\r\n\n\r", "a\r\nb\r\nc\r\n\r\n\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n"},
    };
    for (const auto& c : cases) {
        LiveText live;
        live.Load(c.bytes, false);
        EXPECT_EQ(live.Freeze().str(), c.text) << c.bytes;
        EXPECT_EQ(live.size(), c.text.size());
    }
}

// Random edits of every size, across chunks and within one, with snapshots
// frozen and texts put back between them: the text, its positions and every
// snapshot must stay as a plain string says.
TEST(LiveTextTest, EditsAndSnapshotsKeepTheirTexts) {
    std::mt19937 random(4711);
    const auto number = [&random](std::size_t below) {
        return std::uniform_int_distribution<std::size_t>(0, below - 1)(random);
    };
    std::string model = Lines(700'000);
    LiveText live;
    live.Load(model, false);
    std::vector<std::pair<SnapshotText, std::string>> frozen;
    const std::string insertions[] = {
        "x", "word ", "\r\n", "two\r\nlines\r\n", Lines(300'000), Lines(70'000)};
    for (int step = 0; step < 300; ++step) {
        const std::size_t characters = CharacterOf(model, model.size());
        ASSERT_EQ(live.Characters(), characters);
        const std::size_t at = number(characters + 1);
        std::size_t removed = 0;
        switch (number(4)) {
            case 0:
                removed = std::min<std::size_t>(characters - at, number(5));
                break;
            case 1:
                removed = std::min<std::size_t>(characters - at, number(200'000));
                break;
            default:
                break;
        }
        const std::string& added = number(3) == 0 ? insertions[number(6)] : insertions[number(4)];
        const std::size_t from = live.ByteOfCharacter(at);
        const std::size_t to = live.ByteOfCharacter(at + removed);
        ASSERT_EQ(live.CharactersOfBytes({from, to}), (std::vector<std::size_t>{at, at + removed}));
        live.ReplaceCharacters(at, removed, added);
        model.replace(from, to - from, added);
        if (number(3) == 0) {
            frozen.emplace_back(live.Freeze(), model);
        }
        if (number(20) == 0 && !frozen.empty()) {
            const auto& [text, bytes] = frozen[number(frozen.size())];
            live.Assign(text);
            model = bytes;
        }
        ASSERT_EQ(live.size(), model.size()) << "step " << step;
    }
    EXPECT_EQ(live.Freeze().str(), model);
    for (const auto& [text, bytes] : frozen) {
        EXPECT_TRUE(text == bytes);
    }
}

// A text loaded anew follows the old chunk starts; a start that would land
// between the CR and the LF of a new line break moves past it, so the
// break counts once and every position still maps.
TEST(LiveTextTest, FollowedChunkStartsStayOutOfNewLineBreaks) {
    const std::string old(300'000, 'a');
    constexpr std::size_t kStart = 64 * 1024;  // where the old text's second chunk begins
    const struct {
        std::size_t at;
        std::size_t removed;
        std::string added;
    } cases[] = {
        {kStart - 1, 2, "\r\n"},
        {kStart - 3, 6, "\r\n\r\n\r\n"},
        {kStart - 1, 1, "\r\n"},
    };
    for (const auto& c : cases) {
        LiveText live;
        live.Load(old, false);
        std::string text = old;
        text.replace(c.at, c.removed, c.added);
        live.Load(text, true);
        const std::size_t characters = CharacterOf(text, text.size());
        ASSERT_EQ(live.Characters(), characters) << c.at;
        for (std::size_t byte = kStart - 8; byte < kStart + 8; ++byte) {
            if (text[byte - 1] == '\r' && text[byte] == '\n') {
                continue;
            }
            EXPECT_EQ(live.CharactersOfBytes({byte}),
                      std::vector<std::size_t>{CharacterOf(text, byte)})
                << byte;
            EXPECT_EQ(live.ByteOfCharacter(CharacterOf(text, byte)), byte) << byte;
        }
        live.ReplaceCharacters(CharacterOf(text, kStart + 4), 1, "b");
        text.replace(kStart + 4, 1, "b");
        EXPECT_TRUE(live.Freeze() == text) << c.at;
    }
}

TEST(LiveTextTest, ChangesToASnapshotAreTheEditsBetween) {
    std::string model = Lines(1'000'000);
    LiveText live;
    live.Load(model, false);
    const SnapshotText before = live.Freeze();
    // Two words far apart and a line taken out.
    live.ReplaceCharacters(100, 0, "one ");
    live.ReplaceCharacters(600'000, 0, "two ");
    live.ReplaceCharacters(800'000, 20, "");

    const auto changes = live.ChangesTo(before, 1 << 20);
    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->size(), 3u);
    std::string now = live.Freeze().str();
    for (auto change = changes->rbegin(); change != changes->rend(); ++change) {
        now.replace(change->at, change->removed, change->added);
    }
    EXPECT_EQ(now, model);
    EXPECT_EQ((*changes)[0].removed, 4u);
    EXPECT_EQ((*changes)[0].added, "");

    // More than the limit: nothing, and the caller loads the text anew.
    EXPECT_FALSE(live.ChangesTo(before, 10).has_value());
    EXPECT_TRUE(live.ChangesTo(live.Freeze(), 0).value().empty());
}

// The editor's way of taking steps: freeze the text on show, hand it to the
// history, edit on.
struct Steps {
    LiveText live;
    UndoHistory history;
    std::uint32_t now = 0;
    void Begin() {
        now += 5000;
        history.BeginStep(
            [this] {
                TUndoItem item;
                item.Text = live.Freeze();
                return item;
            },
            now);
    }
    double Stored() const {
        return static_cast<double>(history.Records().StoredBytes()) /
               static_cast<double>(live.size());
    }
};

TEST(LiveTextTest, FiftyStepsOfTypingCostLittleMoreThanTheText) {
    for (const std::size_t size : {300'000u, 8'000'000u}) {
        Steps steps;
        steps.live.Load(Lines(size), false);
        std::mt19937 random(5);
        for (int step = 0; step < 60; ++step) {
            steps.Begin();
            steps.live.ReplaceCharacters(random() % steps.live.Characters(), 0, "word ");
        }
        EXPECT_LT(steps.Stored(), 1.4) << size;
    }
}

// A Replace All loads the whole text anew; its chunks follow the old ones,
// so each old chunk is held as its few differences.
TEST(LiveTextTest, AWholeNewTextSharesWithTheSnapshotsBeforeIt) {
    std::string text = Lines(4'000'000);
    Steps steps;
    steps.live.Load(text, false);
    std::vector<std::string> texts;
    for (int round = 0; round < 6; ++round) {
        steps.Begin();
        texts.push_back(text);
        std::string replaced;
        // Once in ten lines.
        const std::string what = round % 2 ? "0 of several" : "0 of some";
        const std::string with = round % 2 ? "0 of some" : "0 of several";
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t hit = text.find(what, at);
            if (hit == std::string::npos) {
                replaced.append(text, at);
                break;
            }
            replaced.append(text, at, hit - at);
            replaced += with;
            at = hit + what.size();
        }
        text = std::move(replaced);
        steps.live.Load(text, true);
    }
    steps.Begin();
    texts.push_back(text);
    EXPECT_LT(steps.Stored(), 1.5);
    const TDynaList& records = steps.history.Records();
    ASSERT_EQ(records.Count(), static_cast<std::int32_t>(texts.size()));
    for (std::int32_t n = 1; n <= records.Count(); ++n) {
        EXPECT_TRUE(records.Get(n).Text == texts[static_cast<std::size_t>(n - 1)]) << n;
    }
}

// Many changes at once all over the text, as Replace All makes them, and
// back again as Undo finds them: every text stays what a plain string says,
// the positions agree, and the changes found take in whole line breaks.
TEST(LiveTextTest, ManyChangesAtOnceAndTheWayBack) {
    std::mt19937 random(99);
    for (int round = 0; round < 30; ++round) {
        const std::string text = Lines(300 * 1024 + random() % 50000);
        LiveText live;
        live.Load(text, false);
        const SnapshotText before = live.Freeze();
        std::vector<TextChange> changes;
        std::string expected;
        std::size_t copied = 0;
        for (std::size_t at = random() % 200; at < text.size(); at += 1 + random() % 3000) {
            const std::size_t removed = std::min<std::size_t>(random() % 9, text.size() - at);
            if (text[at] == '\n' || (at + removed < text.size() && text[at + removed] == '\n')) {
                continue;  // never inside a line break
            }
            changes.push_back({at, removed, round % 3 == 0 ? "\r\nxy" : "zz"});
            expected.append(text, copied, at - copied).append(changes.back().added);
            copied = at + removed;
            at += removed;
        }
        expected.append(text, copied);

        std::vector<std::size_t> bytes;
        for (const TextChange& change : changes) {
            bytes.push_back(change.at);
        }
        const auto characters = live.CharactersOfBytes(bytes);
        ASSERT_TRUE(characters);
        for (std::size_t k = 0; k < bytes.size(); k += 97) {
            ASSERT_EQ((*characters)[k], CharacterOf(text, bytes[k])) << k;
        }

        live.ApplyChanges(changes);
        ASSERT_EQ(live.size(), expected.size());
        ASSERT_EQ(live.Freeze().str(), expected) << "round " << round;
        ASSERT_EQ(live.Characters(), CharacterOf(expected, expected.size()));

        const auto back = live.ChangesTo(before, expected.size());
        ASSERT_TRUE(back) << "round " << round;
        std::string undone;
        copied = 0;
        for (const TextChange& change : *back) {
            ASSERT_FALSE(change.at > 0 && expected[change.at - 1] == '\r' &&
                         expected[change.at] == '\n');
            undone.append(expected, copied, change.at - copied).append(change.added);
            copied = change.at + change.removed;
        }
        undone.append(expected, copied);
        ASSERT_EQ(undone, text) << "round " << round;
    }
}

// Steps, typing and Undo go on while another thread reads texts handed to
// it, as the writer of unsaved text does: each must read as it was when it
// was handed over, and no piece it reads may change meanwhile (which the
// thread sanitizer checks, where the suite runs under it). Once the reader
// lets go, packing goes on: the history stays near the text's size.
TEST(PinnedTextTest, StepsPackAroundWhatAnotherThreadReads) {
    std::mt19937 random(21);
    std::string model = Lines(1'500'000);
    Steps steps;
    steps.live.Load(model, false);
    // Some of the snapshots taken, with their texts.
    std::vector<std::pair<SnapshotText, std::string>> frozen;
    const auto snapshot = [&] {
        TUndoItem item;
        item.Text = steps.live.Freeze();
        if (random() % 8 == 0) {
            frozen.emplace_back(item.Text, model);
        }
        return item;
    };

    std::mutex lock;
    std::condition_variable handed;
    std::deque<std::pair<std::unique_ptr<PinnedText>, std::string>> queue;
    bool done = false;
    std::atomic<int> read{0};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        for (;;) {
            std::unique_lock waiting(lock);
            handed.wait(waiting, [&] { return done || !queue.empty(); });
            if (queue.empty()) {
                return;
            }
            auto [text, expected] = std::move(queue.front());
            queue.pop_front();
            waiting.unlock();
            std::string bytes;
            text->ForEachPiece([&](std::string_view piece) { bytes.append(piece); });
            wrong += bytes != expected || text->size() != expected.size();
            ++read;
            text.reset();  // let go here, as the writer does
        }
    });

    for (int step = 0; step < 300; ++step) {
        const std::size_t at = random() % (steps.live.Characters() + 1);
        const std::size_t byte = steps.live.ByteOfCharacter(at);
        steps.live.ReplaceCharacters(at, 0, "word ");
        model.insert(byte, "word ");
        if (step % 3 == 0) {
            const std::lock_guard handing(lock);
            queue.emplace_back(std::make_unique<PinnedText>(steps.live.Share()), model);
            handed.notify_one();
        }
        steps.now += 5000;
        steps.history.BeginStep(snapshot, steps.now);
        if (step % 29 == 28) {
            // Undo: the text on show becomes a record's, with pieces among it
            // held as edits of newer ones.
            const auto record = steps.history.Undo(snapshot);
            ASSERT_TRUE(record);
            steps.live.Assign(record->Text);
            model = record->Text.str();
        }
    }
    {
        const std::lock_guard finishing(lock);
        done = true;
        handed.notify_one();
    }
    reader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read, 100);
    EXPECT_EQ(steps.live.Share().str(), model);
    for (const auto& [text, bytes] : frozen) {
        EXPECT_TRUE(text == bytes);
    }
    frozen.clear();
    for (int step = 0; step < 20; ++step) {
        steps.live.ReplaceCharacters(random() % steps.live.Characters(), 0, "word ");
        steps.Begin();
    }
    EXPECT_LT(steps.Stored(), 1.5);
}

// A load packs the newest snapshot on a thread of its own, which ends with
// the load: a pack it put off for a reader is done at a later packing.
TEST(PinnedTextTest, APackPutOffOnAThreadThatEndedIsDoneLater) {
    LiveText live;
    live.Load(Lines(4'000'000), false);
    // A chunk of its own, no longer part of the loaded store.
    live.ReplaceCharacters(10, 0, "word ");
    const SnapshotText older = live.Freeze();
    const std::string olderText = older.str();
    auto pinned = std::make_unique<PinnedText>(older);
    live.ReplaceCharacters(20, 0, "word ");
    const SnapshotText newer = live.Freeze();
    std::thread([&] { older.ShareWith(newer); }).join();
    const auto stored = [&] {
        std::unordered_set<const void*> seen;
        return older.StoredBytes(seen) + newer.StoredBytes(seen);
    };
    const std::size_t whileRead = stored();
    pinned.reset();
    // Packing texts of another document, on this thread.
    LiveText other;
    other.Load(Lines(1000), false);
    const SnapshotText before = other.Freeze();
    other.ReplaceCharacters(0, 0, "word ");
    before.ShareWith(other.Freeze());
    EXPECT_LT(stored(), whileRead);
    EXPECT_EQ(older.str(), olderText);
}

TEST(LiveTextTest, APlaceInsideALineBreakHasNoCharacter) {
    LiveText live;
    live.Load("ab\r\ncd", false);
    EXPECT_EQ(live.CharactersOfBytes({0, 2, 4, 6}), (std::vector<std::size_t>{0, 2, 3, 5}));
    EXPECT_EQ(live.CharactersOfBytes({3}), std::nullopt);
}

}  // namespace
}  // namespace nbx
