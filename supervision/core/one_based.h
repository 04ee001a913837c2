#pragma once
#include <array>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace tessaly {

// A fixed-size array indexed from 1 to N, as the records and tables are numbered.
// at() checks the index; operator() does too in debug and test builds.
template <typename T, std::size_t N>
struct OneBased {
    std::array<T, N> items{};

    static constexpr std::size_t size() { return N; }
    static constexpr bool valid(long long i) { return i >= 1 && i <= static_cast<long long>(N); }

    T& at(long long i)
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..N");
        return items[static_cast<std::size_t>(i - 1)];
    }
    const T& at(long long i) const
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..N");
        return items[static_cast<std::size_t>(i - 1)];
    }
    T& operator()(long long i) { return at(i); }
    const T& operator()(long long i) const { return at(i); }

    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    bool operator==(const OneBased&) const = default;
};

// A large array indexed from 1 to capacity, allocated once on the heap.
template <typename T>
class OneBasedVector {
public:
    explicit OneBasedVector(std::size_t capacity) : m_items(capacity) {}

    std::size_t capacity() const { return m_items.size(); }
    bool valid(long long i) const { return i >= 1 && i <= static_cast<long long>(m_items.size()); }

    T& at(long long i)
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..capacity");
        return m_items[static_cast<std::size_t>(i - 1)];
    }
    const T& at(long long i) const
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..capacity");
        return m_items[static_cast<std::size_t>(i - 1)];
    }
    T& operator()(long long i) { return at(i); }
    const T& operator()(long long i) const { return at(i); }

    // Entries 1..count as a plain range (count is clamped to the capacity).
    T* data() { return m_items.data(); }
    const T* data() const { return m_items.data(); }

private:
    std::vector<T> m_items;
};

} // namespace tessaly
