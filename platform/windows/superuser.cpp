/*
 * Answers no on Windows for every user, without asking the system.
 */
#include "platform/superuser.h"

namespace nbx {

bool RunsAsSuperuser() {
    return false;
}

}  // namespace nbx
