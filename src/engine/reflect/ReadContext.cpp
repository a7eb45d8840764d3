/*
 * Turns failures met while reading a level into LevelError messages short enough to show. Step
 * guards keep pointer_ at the value being read, and Fail, FailWith and CheckKeys combine it with
 * file_ when they throw. Every part a file can make long passes through a shortening helper on its
 * way into the text. Pointers are stored escaped, so tokens go in through PointerToken and come
 * back out through LastStep.
 */
#include "engine/reflect/ReadContext.h"

#include <nlohmann/json.hpp>

namespace engine {

// One pass over the key, so an escape just written is never escaped again: "a/b~c" gives
// "a~1b~0c".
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

std::string Abridged(std::string_view text) {
    constexpr size_t kShown = 100;
    if (text.size() <= kShown) return std::string(text);
    // Cut on a character boundary, so the message stays valid UTF-8.
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view text) {
    // Appended, not `"\"" + ...`: GCC 12 at -O2 takes that insert at the front for an overlapping
    // copy (a false -Wrestrict).
    std::string quoted = "\"";
    quoted += Abridged(text);
    quoted += '"';
    return quoted;
}

std::string ShownPath(std::string_view path) {
    constexpr size_t kHead = 80, kTail = 70;
    // The extra 10 ensures that cutting shortens the text: 161 bytes become about 80 + 3 + 70.
    if (path.size() <= kHead + kTail + 10) return std::string(path);
    // Cut on character boundaries, so the message stays valid UTF-8.
    size_t head = kHead, tail = path.size() - kTail;
    while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80) --head;
    while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80) ++tail;
    return std::string(path.substr(0, head)) + "..." + std::string(path.substr(tail));
}

std::string Describe(const nlohmann::ordered_json& value) {
    // Invalid UTF-8 in a string is replaced rather than thrown about while reporting it.
    return Abridged(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string ShownPointer(std::string_view pointer) {
    if (pointer.empty()) return "/";
    std::string out;
    size_t levels = 0;
    // Starts after the leading slash. The `<=` keeps an empty last token, so "/a/" counts as two
    // levels.
    for (size_t at = 1; at <= pointer.size(); ++levels) {
        size_t next = pointer.find('/', at);
        if (next == std::string_view::npos) next = pointer.size();
        out += '/';
        out += Abridged(pointer.substr(at, next - at));
        at = next + 1;
    }
    constexpr size_t kHead = 100, kTail = 60;
    if (out.size() <= kHead + kTail + 20) return out;
    // Cut at token boundaries, so what is shown still reads as steps of the pointer.
    const size_t head = out.rfind('/', kHead), tail = out.find('/', out.size() - kTail);
    return out.substr(0, head + 1) + "...(" + std::to_string(levels) + " levels)..." + out.substr(tail + 1);
}

// Finds the total by linear search and starts a new name at 0. The reference points into a vector,
// so a later call that adds a name can invalidate it.
size_t& ReadContext::Tally(std::string_view name) {
    for (auto& [key, total] : tallies_)
        if (key == name) return total;
    return tallies_.emplace_back(std::string(name), 0).second;
}

void ReadContext::Fail(std::string_view expected, const nlohmann::ordered_json& got) const {
    throw LevelError(ShownPath(file_) + ": " + ShownPointer(pointer_) + ": expected " + std::string(expected) +
                     ", got " + Describe(got));
}

void ReadContext::FailWith(std::string_view message) const {
    throw LevelError(ShownPath(file_) + ": " + ShownPointer(pointer_) + ": " + std::string(message));
}

// Undoes PointerToken: "/meshes/a~1b" gives "a/b". Each escape is consumed whole, so "~01" becomes
// "~1" and not "/". At the root rfind finds nothing, npos + 1 wraps to 0 and the result is empty.
std::string ReadContext::LastStep() const {
    const std::string token = pointer_.substr(pointer_.rfind('/') + 1);
    std::string name;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '~' && i + 1 < token.size()) {
            name += token[i + 1] == '1' ? '/' : '~';
            ++i;
        } else {
            name += token[i];
        }
    }
    return name;
}

void ReadContext::CheckKeys(const nlohmann::ordered_json& value, std::initializer_list<const char*> known,
                            std::string_view what) {
    if (!value.is_object())
        Fail(what.empty() ? std::string("an object") : std::string("an object of ").append(what), value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool ok = false;
        std::string list;
        // No early exit: the list must be complete before the message below uses it.
        for (const char* k : known) {
            ok = ok || it.key() == k;
            list += (list.empty() ? "" : ", ") + std::string(k);
        }
        if (!ok) {
            // Entered before failing so that the message's pointer names the offending key itself.
            Step step(*this, it.key());
            FailWith("unknown key " + Quoted(it.key()) + " (expected " + list + ")");
        }
    }
}

// length_ is taken before the body appends anything, which is what lets the destructor restore the
// pointer.
ReadContext::Step::Step(ReadContext& ctx, std::string_view token) : ctx_(ctx), length_(ctx.pointer_.size()) {
    ctx_.pointer_ += '/';
    ctx_.pointer_ += PointerToken(token);
}

ReadContext::Step::Step(ReadContext& ctx, size_t index) : ctx_(ctx), length_(ctx.pointer_.size()) {
    ctx_.pointer_ += '/';
    ctx_.pointer_ += std::to_string(index);
}

// Also runs while a LevelError unwinds; its message was already built with the full pointer. Steps
// must end in reverse order of creation, as nested scopes do.
ReadContext::Step::~Step() { ctx_.pointer_.resize(length_); }

}  // namespace engine
