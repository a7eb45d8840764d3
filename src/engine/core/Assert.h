// Programmer-error checks: on in every build, they print the message and abort.
#pragma once

#include <string_view>

namespace engine {
[[noreturn]] void AssertFailed(const char* file, int line, const char* condition, std::string_view message);
}

#define ENGINE_ASSERT(condition, message)                                                    \
    do {                                                                                     \
        if (!(condition)) ::engine::AssertFailed(__FILE__, __LINE__, #condition, (message)); \
    } while (false)
