// Base of everything a Ref can point at: scene objects and components.
// Each object owns a slot in one handle table; a destroyed object's slot changes generation at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    /// Name used in assertions and logs.
    virtual std::string_view DebugName() const = 0;

    uint32_t HandleIndex() const { return index_; }
    uint32_t HandleGeneration() const { return generation_; }
    /// True once Invalidate has run: Refs to this object test false.
    bool IsInvalidated() const { return generation_ == 0; }

protected:
    /// Makes every Ref to this object test false; the memory stays valid until the owner frees it.
    void Invalidate();

private:
    void Release(std::string_view name);

    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

namespace detail {
Object* ResolveHandle(uint32_t index, uint32_t generation);
[[noreturn]] void DeadHandle(uint32_t index, uint32_t generation, const char* type);
/// Live handles, for leak checks in tests.
size_t LiveHandleCount();
}  // namespace detail

}  // namespace engine
