// Helpers shared by the conversion library's tests.
#ifndef NORBIX_TESTS_NORBIXCORE_SUPPORT_H
#define NORBIX_TESTS_NORBIXCORE_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "codepage/norbixcore/NorbixLib.hpp"

namespace nbx::test {

// `in` converted by glibc iconv(3); nullopt when iconv cannot convert all of it.
std::optional<std::string> Iconv(const char* from, const char* to, std::string_view in);

// A UTF-8 literal in Windows-1251.
std::string Win(std::string_view utf8);

// Every byte 00..FF once, in order.
std::string AllBytes();

struct Message {
    unsigned id;
    intptr_t wParam;
    intptr_t lParam;
};

// A message sink that records what it gets and can act on each message the
// way the main window's handler does.
class Recorder {
  public:
    std::vector<Message> messages;
    std::function<void(const Message&)> onMessage;

    void Attach() { SetHandle(this, &Recorder::Send); }

    // The progress values (wParam >= 0) in the order received.
    std::vector<intptr_t> Progress() const;

  private:
    static void Send(void* context, unsigned id, intptr_t wParam, intptr_t lParam);
};

// Leaves the library's shared settings as a fresh process has them, before and
// after each test, so that no test depends on another's order.
class LibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        SetHandle(nullptr, nullptr);
        SetShowProgress(0);
        SetTerminated(0);
    }
};

// One of the six text functions, by name, for tests that cover them all.
struct TextFunction {
    const char* name;
    std::function<std::string(std::string_view)> call;
};

inline void PrintTo(const TextFunction& f, std::ostream* os) {
    *os << f.name;
}

std::vector<TextFunction> TextFunctions();

}  // namespace nbx::test

#endif  // NORBIX_TESTS_NORBIXCORE_SUPPORT_H
