/*
 * Compares the effective user id with 0, so a set-user-ID start counts too.
 */
#include "platform/superuser.h"

#include <unistd.h>

namespace nbx {

bool RunsAsSuperuser() {
    return ::geteuid() == 0;
}

}  // namespace nbx
