#include "engine/reflect/ReadContext.h"

#include <nlohmann/json.hpp>

namespace engine {

std::string PointerToken(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string Describe(const nlohmann::ordered_json& value) {
    std::string text = value.dump();
    if (text.size() > 60) text = text.substr(0, 57) + "...";
    return text;
}

void ReadContext::Fail(std::string_view expected, const nlohmann::ordered_json& got) const {
    throw LevelError(file_ + ": " + (pointer_.empty() ? "/" : pointer_) + ": expected " + std::string(expected) +
                     ", got " + Describe(got));
}

void ReadContext::FailWith(std::string_view message) const {
    throw LevelError(file_ + ": " + (pointer_.empty() ? "/" : pointer_) + ": " + std::string(message));
}

ReadContext::Step::Step(ReadContext& ctx, std::string_view token) : ctx_(ctx), length_(ctx.pointer_.size()) {
    ctx_.pointer_ += '/';
    ctx_.pointer_ += PointerToken(token);
}

ReadContext::Step::Step(ReadContext& ctx, size_t index) : ctx_(ctx), length_(ctx.pointer_.size()) {
    ctx_.pointer_ += '/';
    ctx_.pointer_ += std::to_string(index);
}

ReadContext::Step::~Step() { ctx_.pointer_.resize(length_); }

}  // namespace engine
