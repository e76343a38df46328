// Permissions bind everyone but the superuser: a test running as root acts as
// "nobody" (kNobody) while the guarded part runs, and as itself again after.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

namespace nbx::test {

inline constexpr uid_t kNobody = 65534;

class Unprivileged {
  public:
    Unprivileged() : switched_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    ~Unprivileged() {
        if (switched_) {
            EXPECT_EQ(::seteuid(0), 0);
        }
    }
    // Whether permissions bind now: as nobody, or as a user from the start.
    bool Bound() const { return switched_ || ::geteuid() != 0; }

  private:
    bool switched_;
};

}  // namespace nbx::test
