// The progress protocol, stop requests and the edge cases of every text function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "codepage/norbixcore/NorbixLib.h"
#include "codepage/norbixcore/NorbixLib.hpp"
#include "support.h"

namespace nbx::test {
namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// Text that every one of the functions changes: each byte value in turn.
std::string Sample(std::size_t size) {
    const std::string all = AllBytes();
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        // The last copy is cut so that the text has exactly `size` bytes; 64 KiB + 1, for example,
        // ends in one byte of a new round.
        text.append(all, 0, std::min(all.size(), size - text.size()));
    }
    return text;
}

// started, progress counts rising and within the input, finished with `lParam`.
void ExpectProtocol(const std::vector<Message>& messages, std::size_t size, intptr_t lParam) {
    // A failed ASSERT leaves only this helper, not the test that called it. It guards front() and
    // back() below, which need a message to be there.
    ASSERT_GE(messages.size(), 2u);
    for (const Message& m : messages) {
        EXPECT_EQ(m.id, static_cast<unsigned>(NBX_MSG_PROGRESS));
    }
    EXPECT_EQ(messages.front().wParam, NBX_STARTED);
    EXPECT_EQ(messages.back().wParam, NBX_FINISHED);
    EXPECT_EQ(messages.back().lParam, lParam);
    intptr_t previous = 0;
    // Only the messages between the first and the last are counts. Starting from 0 also catches a
    // stray started or finished among them, as those codes are negative. With just two messages
    // the loop does not run.
    for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
        EXPECT_GE(messages[i].wParam, previous) << "message " << i;
        EXPECT_LE(messages[i].wParam, static_cast<intptr_t>(size)) << "message " << i;
        previous = messages[i].wParam;
    }
}

// Each TEST_P below runs once for every entry of TextFunctions(), so its expectations must hold
// for all the conversions alike.
class ProgressTest : public LibraryTest, public ::testing::WithParamInterface<TextFunction> {
  protected:
    // What the function makes of `text`, called before reporting is switched on.
    std::string Quietly(const std::string& text) { return GetParam().call(text); }
};

TEST_P(ProgressTest, SendsStartedThenProgressThenFinished) {
    const std::string text = Sample(300 * KiB);
    // The expected text comes from the same function run silently, so the test shows that
    // reporting does not alter the result, not that the conversion itself is right.
    const std::string expected = Quietly(text);
    Recorder recorder;
    recorder.Attach();
    SetShowProgress(1);

    EXPECT_EQ(GetParam().call(text), expected);

    ExpectProtocol(recorder.messages, text.size(), 0);
    const std::vector<intptr_t> progress = recorder.Progress();
    // 300 KiB is four full steps of 64 KiB and a rest of 44 KiB, hence five; the rest is reported
    // too, so the last count is the whole size.
    ASSERT_EQ(progress.size(), 5u);  // one per 64 KiB
    EXPECT_EQ(progress.back(), static_cast<intptr_t>(text.size()));
}

TEST_P(ProgressTest, SendsAboutOneProgressMessagePerPercentButNotMoreOftenThan64KiB) {
    struct Case {
        std::size_t size;
        std::size_t messages;
    };
    // Up to 1 MiB the 64 KiB step decides: one byte over a step costs a second message, and 1 MiB
    // gives 16. At 16 MiB that step would give 256 messages, but one percent is larger, about 164
    // KiB, so 100 are sent.
    const Case cases[] = {{1, 1}, {64 * KiB, 1}, {64 * KiB + 1, 2}, {1 * MiB, 16}, {16 * MiB, 100}};
    SetShowProgress(1);
    for (const Case& c : cases) {
        // A new recorder for each size keeps the counts of the cases apart.
        Recorder recorder;
        recorder.Attach();
        GetParam().call(Sample(c.size));
        EXPECT_EQ(recorder.Progress().size(), c.messages) << c.size << " bytes";
    }
}

TEST_P(ProgressTest, SendsNothingWhileReportingIsOff) {
    const std::string text = Sample(200 * KiB);
    Recorder recorder;
    recorder.Attach();
    const std::string fresh = GetParam().call(text);  // off until switched on
    SetShowProgress(1);
    SetShowProgress(0);
    const std::string afterOff = GetParam().call(text);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(fresh, afterOff);
    // Had the function left the text alone, silence would prove little; this makes sure that it
    // did real work.
    EXPECT_NE(fresh, text);
}

TEST_P(ProgressTest, ReportingOnWithoutASinkJustConverts) {
    const std::string text = Sample(200 * KiB);
    const std::string expected = Quietly(text);
    // No recorder is attached here, so reporting is on with nobody to receive the messages.
    SetShowProgress(1);
    EXPECT_EQ(GetParam().call(text), expected);
}

TEST_P(ProgressTest, StopFromTheSinkReturnsTheInputAndTheNextCallRunsNormally) {
    const std::string text = Sample(1 * MiB);
    const std::string expected = Quietly(text);
    SetShowProgress(1);
    Recorder stopping;
    stopping.onMessage = [](const Message& m) {
        // Counts are zero or more while started and finished are negative, so this picks out
        // progress messages alone.
        if (m.wParam >= 0) {
            SetTerminated(1);  // the cancel button, clicked while the handler pumps events
        }
    };
    stopping.Attach();

    // A stopped call gives back its input untouched, not a half-converted text. 1 MiB would bring
    // 16 progress messages; only the first arrives, and finished carries 1 to mark the stop.
    EXPECT_EQ(GetParam().call(text), text);
    ExpectProtocol(stopping.messages, text.size(), 1);
    EXPECT_EQ(stopping.Progress().size(), 1u);

    // The program never clears the request; the next call must not see it.
    Recorder next;
    next.Attach();
    EXPECT_EQ(GetParam().call(text), expected);
    ExpectProtocol(next.messages, text.size(), 0);
}

TEST_P(ProgressTest, StopWhileStartedIsHandledStopsBeforeAnyWork) {
    const std::string text = Sample(1 * MiB);
    SetShowProgress(1);
    Recorder recorder;
    recorder.onMessage = [](const Message& m) {
        // The request is made before the first byte is converted, so the call must look for it
        // right after started is handled; no progress message may follow.
        if (m.wParam == NBX_STARTED) {
            SetTerminated(1);
        }
    };
    recorder.Attach();
    EXPECT_EQ(GetParam().call(text), text);
    ExpectProtocol(recorder.messages, text.size(), 1);
    EXPECT_TRUE(recorder.Progress().empty());
}

TEST_P(ProgressTest, StopRequestMadeBetweenCallsHasNoEffect) {
    const std::string text = Sample(200 * KiB);
    const std::string expected = Quietly(text);
    Recorder recorder;
    recorder.Attach();
    SetShowProgress(1);
    // Set while no call is running, this request must be dropped when the next call starts: the
    // text is converted in full and finished carries 0.
    SetTerminated(1);
    EXPECT_EQ(GetParam().call(text), expected);
    ExpectProtocol(recorder.messages, text.size(), 0);
}

TEST_P(ProgressTest, StopRequestClearedInTheSinkLetsTheCallFinish) {
    const std::string text = Sample(1 * MiB);
    const std::string expected = Quietly(text);
    Recorder recorder;
    recorder.onMessage = [](const Message& m) {
        if (m.wParam >= 0) {
            SetTerminated(1);
            // Withdrawn before the handler returns, the request leaves no trace, so the library
            // may act only on what it finds after the sink is done.
            SetTerminated(0);
        }
    };
    recorder.Attach();
    SetShowProgress(1);
    EXPECT_EQ(GetParam().call(text), expected);
    ExpectProtocol(recorder.messages, text.size(), 0);
}

TEST_P(ProgressTest, EmptyInputGivesEmptyTextAndStillStartsAndFinishes) {
    Recorder recorder;
    recorder.Attach();
    SetShowProgress(1);
    EXPECT_EQ(GetParam().call(""), "");
    // Exactly two messages: with no bytes to convert there is no progress message between started
    // and finished.
    ASSERT_EQ(recorder.messages.size(), 2u);
    ExpectProtocol(recorder.messages, 0, 0);
}

TEST_P(ProgressTest, ASinkMayCallTheLibraryAgain) {
    const std::string text = Sample(300 * KiB);
    const std::string expected = Quietly(text);
    const std::string inner = Win("Вложенный вызов");
    std::string innerResult;
    bool called = false;
    Recorder recorder;
    recorder.onMessage = [&](const Message& m) {
        // Without `called`, the progress message of the nested call would start another nested
        // call, and so on without end. It is set before the call for the same reason.
        if (m.wParam >= 0 && !called) {
            called = true;  // the nested call reports to this sink too
            innerResult = lib::WinToKoi8(inner);
        }
    };
    recorder.Attach();
    SetShowProgress(1);

    EXPECT_EQ(GetParam().call(text), expected);
    // If iconv fails, "?" makes the comparison fail instead of reading an empty optional.
    EXPECT_EQ(innerResult, Iconv("CP1251", "KOI8-R", inner).value_or("?"));
    // started, progress, then the nested call's own three messages.
    std::vector<Message> messages = recorder.messages;
    ASSERT_GE(messages.size(), 5u);
    // Index 0 is the outer started and 1 its first progress, so the nested call takes 2 to 4; its
    // 15 bytes need just one progress message. This counts on the recorder storing a message
    // before it runs onMessage.
    const std::vector<Message> nested(messages.begin() + 2, messages.begin() + 5);
    ExpectProtocol(nested, inner.size(), 0);
    messages.erase(messages.begin() + 2, messages.begin() + 5);
    // With the nested three taken out, the outer messages must form an unbroken run, with counts
    // that neither restart nor fall.
    ExpectProtocol(messages, text.size(), 0);
}

TEST_P(ProgressTest, ANestedCallDoesNotSwallowTheStopAimedAtTheOuterOne) {
    const std::string text = Sample(1 * MiB);
    const std::string inner = Win("Вложенный вызов");
    std::string innerResult;
    bool called = false;
    Recorder recorder;
    recorder.onMessage = [&](const Message& m) {
        if (m.wParam >= 0 && !called) {
            called = true;
            // The order matters: the request must already be pending when the nested call starts.
            // That call has to ignore it and yet leave it in force for the outer one.
            SetTerminated(1);
            innerResult = lib::WinToKoi8(inner);  // starts after the request: runs in full
        }
    };
    recorder.Attach();
    SetShowProgress(1);

    EXPECT_EQ(GetParam().call(text), text);
    EXPECT_EQ(innerResult, Iconv("CP1251", "KOI8-R", inner).value_or("?"));
    // The messages of both calls are mixed here, so only the last one, the outer finished, is
    // checked; its 1 marks the stop.
    EXPECT_EQ(recorder.messages.back().wParam, NBX_FINISHED);
    EXPECT_EQ(recorder.messages.back().lParam, 1);
}

TEST_P(ProgressTest, SwitchingReportingOffMidCallStillEndsWithFinished) {
    const std::string text = Sample(1 * MiB);
    Recorder recorder;
    recorder.onMessage = [](const Message& m) {
        if (m.wParam >= 0) {
            SetShowProgress(0);  // the code-page dialog opening
        }
    };
    recorder.Attach();
    SetShowProgress(1);
    GetParam().call(text);
    // Switching off is no stop request: finished still comes, and with 0. Only the call after it
    // is silent from the start.
    ExpectProtocol(recorder.messages, text.size(), 0);
    recorder.messages.clear();
    GetParam().call(text);
    EXPECT_TRUE(recorder.messages.empty());
}

// The name becomes part of the test name, so googletest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(TextFunctions, ProgressTest, ::testing::ValuesIn(TextFunctions()),
                         [](const auto& info) { return std::string(info.param.name); });

using CAbiTest = LibraryTest;

TEST_F(CAbiTest, EmptyAndNullInputGiveAnEmptyStringThatIsNotNull) {
    const char empty[] = "";
    // An empty string and a null pointer of size 0 must be treated alike. Since empty results are
    // not null, null data is left to mean failure.
    const NbxText results[] = {
        WinTo866(empty, 0),    WinToKoi8(nullptr, 0), Koi8ToWin(empty, 0), DosToWin(nullptr, 0, 0),
        DosToWin(empty, 0, 1), english(nullptr, 0),   Russian(empty, 0),
    };
    for (const NbxText& r : results) {
        EXPECT_NE(r.data, nullptr);
        EXPECT_EQ(r.size, 0u);
        NbxFree(r);
    }
}

// Each result is followed by a zero byte. Results of falling lengths come
// one after another, so that a result is likely to reuse the memory of a
// longer one before it, whose text stands where the zero must.
TEST_F(CAbiTest, EveryResultIsFollowedByAZeroByte) {
    using Call = NbxText (*)(const char*, std::size_t);
    // DosToWin takes a third argument, so captureless lambdas fix it to 0 and to 1 and fit the
    // same pointer type as the others.
    const std::pair<const char*, Call> calls[] = {
        {"WinTo866", WinTo866},
        {"WinToKoi8", WinToKoi8},
        {"Koi8ToWin", Koi8ToWin},
        {"DosToWin", [](const char* text, std::size_t size) { return DosToWin(text, size, 0); }},
        {"DosToWin drawn",
         [](const char* text, std::size_t size) { return DosToWin(text, size, 1); }},
        {"english", english},
        {"Russian", Russian},
    };
    // Russian letters, Latin codes that Russian makes shorter, box drawing.
    const std::string text = Win("щука и ёж ") + "shch zh yo " + "\xC4\xCD\xB3" + Win("Жук");
    for (const auto& [name, call] : calls) {
        // The comparison comes before the decrement, so the body sees text.size() - 1 down to 0
        // and the unsigned counter never wraps inside it.
        for (std::size_t size = text.size(); size-- > 0;) {
            const NbxText result = call(text.data(), size);
            ASSERT_NE(result.data, nullptr) << name;
            EXPECT_EQ(result.data[result.size], '\0') << name << " of " << size << " bytes";
            // Freed before the next, shorter call, so that its memory can be handed out again.
            NbxFree(result);
        }
    }
}

TEST_F(CAbiTest, OutOfMemoryGivesNullAndStillFinishes) {
    Recorder recorder;
    recorder.Attach();
    SetShowProgress(1);
    const char byte = 'x';
    // Far more than any machine has; nothing past the first byte is read.
    const std::size_t huge = static_cast<std::size_t>(PTRDIFF_MAX) / 2;
    // A braced list is evaluated from left to right, so the messages of the four calls are
    // recorded one call after another.
    const NbxText results[] = {WinTo866(&byte, huge), DosToWin(&byte, huge, 1),
                               Russian(&byte, huge), english(&byte, huge)};
    for (const NbxText& r : results) {
        EXPECT_EQ(r.data, nullptr);
        EXPECT_EQ(r.size, 0u);
        NbxFree(r);
    }
    // Four calls with two messages each. Every pair is started and finished without progress, and
    // the 0 in finished shows that running out of memory is not reported as a stop.
    ASSERT_EQ(recorder.messages.size(), 8u);
    for (std::size_t i = 0; i < recorder.messages.size(); i += 2) {
        const std::vector<Message> call(recorder.messages.begin() + i,
                                        recorder.messages.begin() + i + 2);
        ExpectProtocol(call, 0, 0);
    }
}

TEST_F(CAbiTest, WrapperTurnsNullIntoBadAlloc) {
    // The failed result is built by hand, so no allocation has to fail here.
    EXPECT_THROW(lib::detail::Take(NbxText{nullptr, 0}), std::bad_alloc);
}

TEST_F(CAbiTest, ASinkThatThrowsFailsTheCallInsteadOfUnwindingIntoC) {
    Recorder recorder;
    recorder.onMessage = [](const Message& m) {
        if (m.wParam >= 0) {
            throw std::runtime_error("sink failed");
        }
    };
    recorder.Attach();
    SetShowProgress(1);
    const std::string text = Win("текст");
    // The C function is called directly, as the exception must end inside the library and come out
    // as null data.
    const NbxText r = Koi8ToWin(text.data(), text.size());
    EXPECT_EQ(r.data, nullptr);
    NbxFree(r);
    // The library is still usable afterwards.
    SetHandle(nullptr, nullptr);
    // Reporting is still on, so the throwing sink had to be detached first or these calls would
    // fail too. Going to Windows-1251 and back must restore every byte.
    EXPECT_EQ(lib::WinToKoi8(lib::Koi8ToWin(text)), text);
}

}  // namespace
}  // namespace nbx::test
