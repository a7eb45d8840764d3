/*
 * Reports a failed check on stderr, then aborts.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
void AssertFailed(const char* file, int line, const char* condition, std::string_view message) {
    // The precision bounds the message, since a string_view need not end in a null.
    std::fprintf(stderr, "engine assertion failed at %s:%d: %s: %.*s\n", file, line, condition, int(message.size()),
                 message.data());
    std::abort();
}
}  // namespace engine
