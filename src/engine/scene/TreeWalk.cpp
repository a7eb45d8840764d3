#include "engine/scene/TreeWalk.h"

#include <memory>

namespace engine::detail {
namespace {
// One stack per nesting depth; unique_ptr keeps a stack in place while the pool grows.
std::vector<std::unique_ptr<std::vector<WalkFrame>>>& Pool() {
    static std::vector<std::unique_ptr<std::vector<WalkFrame>>> pool;
    return pool;
}
size_t depth = 0;
}  // namespace

WalkStack::WalkStack() {
    auto& pool = Pool();
    if (depth == pool.size()) pool.push_back(std::make_unique<std::vector<WalkFrame>>());
    frames_ = pool[depth++].get();
    frames_->clear();
}

WalkStack::~WalkStack() {
    frames_->clear();
    --depth;
}

}  // namespace engine::detail
