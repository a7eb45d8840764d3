// Info and error log lines: printed to stderr and kept in memory so tests can read them.
// The last 1000 lines are kept in a ring: once it is full, a line allocates nothing unless it
// is longer than every line its slot held before.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace engine::Log {

enum class Level { Info, Error };

struct Line {
    Level level;
    std::string text;
};

/// The kept lines, oldest first. A view: valid until the next line is logged or Clear runs.
class KeptLines {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Line;
        using difference_type = std::ptrdiff_t;
        using pointer = const Line*;
        using reference = const Line&;
        Iterator() = default;
        Iterator(const KeptLines* lines, size_t at) : lines_(lines), at_(at) {}
        const Line& operator*() const { return (*lines_)[at_]; }
        const Line* operator->() const { return &(*lines_)[at_]; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const KeptLines* lines_ = nullptr;
        size_t at_ = 0;
    };

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// The `i`th oldest line kept; `i` below size().
    const Line& operator[](size_t i) const;
    const Line& front() const { return (*this)[0]; }
    const Line& back() const { return (*this)[count_ - 1]; }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

private:
    friend KeptLines Lines();
    KeptLines(const Line* slots, size_t capacity, size_t oldest, size_t count)
        : slots_(slots), capacity_(capacity), oldest_(oldest), count_(count) {}
    const Line* slots_;
    size_t capacity_, oldest_, count_;
};

void Info(std::string_view text);
void Error(std::string_view text);
/// Lines logged since the last Clear (at most the last 1000).
KeptLines Lines();
void Clear();
/// Stops or resumes printing to stderr; lines are kept either way.
void SetQuiet(bool quiet);

}  // namespace engine::Log
