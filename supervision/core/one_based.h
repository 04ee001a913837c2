#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaly {

// Asks the system to back [data, data + bytes) with large pages where it can
// (a hint only; nothing changes where it cannot).
void advise_large_pages(void* data, std::size_t bytes);

// Blocks of kLargeBlockBytes or more start on a large-page boundary (2 MiB),
// so that large pages can back them from their first byte; smaller ones come
// from the ordinary allocator. (A block's end, short of a whole large page,
// stays on small pages: no memory beyond the block is ever filled.)
constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;
constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;
void* allocate_large_block(std::size_t bytes);
void free_large_block(void* block) noexcept;

// A number given to no storage before: every one_based_vector's entries carry
// one, so a reader can tell a new set of entries from the old one even when
// the new one sits at the old one's address (a freed large block is often
// handed out again for the next).
std::uint64_t next_storage_id() noexcept;

template <typename T>
struct large_block_allocator {
    using value_type = T;
    large_block_allocator() = default;
    template <typename U>
    large_block_allocator(const large_block_allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < kLargeBlockBytes)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(allocate_large_block(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kLargeBlockBytes)
            std::allocator<T>().deallocate(p, n);
        else
            free_large_block(p);
    }
    template <typename U>
    bool operator==(const large_block_allocator<U>&) const noexcept
    {
        return true;
    }
};

// A fixed-size array indexed from 1 to N, as the records and tables are numbered.
// at() checks the index; operator() does too in debug and test builds.
template <typename T, std::size_t N>
struct one_based {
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
    bool operator==(const one_based&) const = default;
};

// A large array indexed from 1 to capacity. Nothing is allocated until an entry is
// written: writing entry i stores entries 1..i, and entries never written read as
// default values. So a program that never downloads pays nothing for the arrays,
// and a small data set costs only the pages its entries fill.
template <typename T>
class one_based_vector {
public:
    explicit one_based_vector(std::size_t capacity) : m_capacity(capacity), m_id(next_storage_id()) {}
    // A copy is other entries (its own number); a move takes the number with
    // the entries and leaves the emptied array a new one.
    one_based_vector(const one_based_vector& other)
        : m_capacity(other.m_capacity), m_id(next_storage_id()), m_items(other.m_items)
    {
    }
    one_based_vector(one_based_vector&& other) noexcept
        : m_capacity(other.m_capacity), m_id(other.m_id), m_writes(other.m_writes), m_items(std::move(other.m_items))
    {
        other.m_items.clear();
        other.m_id = next_storage_id();
    }
    one_based_vector& operator=(const one_based_vector& other)
    {
        if (this != &other) {
            m_items = other.m_items;
            m_capacity = other.m_capacity;
            m_id = next_storage_id();
        }
        return *this;
    }
    one_based_vector& operator=(one_based_vector&& other) noexcept
    {
        if (this != &other) {
            one_based_vector gone(std::move(*this));
            swap(other);
        }
        return *this;
    }
    ~one_based_vector() = default;

    std::size_t capacity() const { return m_capacity; }
    // Entries stored so far; those above read as default values.
    std::size_t stored() const { return m_items.size(); }
    // Bytes reserved for entries (0 until the first write, then the capacity's
    // worth of address space), not counting what the entries own (texts).
    std::size_t allocatedBytes() const { return m_items.capacity() * sizeof(T); }
    bool valid(long long i) const { return i >= 1 && i <= static_cast<long long>(m_capacity); }
    // Which entries these are: the number changes when they are released and
    // goes with them when they are swapped into another array, never when an
    // entry is written or the entries grow.
    std::uint64_t storage_id() const { return m_id; }
    // Counts the times the entries were opened for writing (any non-const
    // access); it goes with the entries when they are swapped. Something found
    // of the entries holds while their number and this count are unchanged.
    std::uint64_t write_count() const { return m_writes; }

    T& at(long long i)
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..capacity");
        ++m_writes;
        const auto n = static_cast<std::size_t>(i);
        if (n > m_items.size())
            grow(n);
        return m_items[n - 1];
    }
    const T& at(long long i) const
    {
        if (!valid(i))
            throw std::out_of_range("index outside 1..capacity");
        const auto n = static_cast<std::size_t>(i);
        if (n > m_items.size())
            return emptyItem();
        return m_items[n - 1];
    }
    T& operator()(long long i) { return at(i); }
    const T& operator()(long long i) const { return at(i); }

    // Entries 1..count as one contiguous range (count clamped to the capacity);
    // entries not stored yet are stored as default values first.
    std::span<T> first(std::size_t count)
    {
        ++m_writes;
        count = std::min(count, m_capacity);
        if (count > m_items.size())
            grow(count);
        return {m_items.data(), count};
    }
    // Entries 1..count that are stored (count clamped to what is stored).
    std::span<const T> first(std::size_t count) const
    {
        return {m_items.data(), std::min(count, m_items.size())};
    }

    // Room for count entries (clamped to the capacity), reserved once before a
    // reader appends them: address space only, as grow() reserves it.
    void reserve(std::size_t count) { reserveRoom(std::min(count, m_capacity)); }
    // Stores item as entry stored() + 1, written once (nothing is filled ahead
    // of it); false when the array is full.
    bool append(const T& item)
    {
        if (m_items.size() >= m_capacity)
            return false;
        ++m_writes;
        if (m_items.size() == m_items.capacity())
            reserveRoom(std::max<std::size_t>(m_items.size() * 2, 1024));
        m_items.push_back(item);
        return true;
    }

    // Drops every entry and releases the memory.
    void release()
    {
        std::vector<T, large_block_allocator<T>>().swap(m_items);
        m_id = next_storage_id();
    }
    void swap(one_based_vector& other) noexcept
    {
        m_items.swap(other.m_items);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_id, other.m_id);
        std::swap(m_writes, other.m_writes);
    }

private:
    // A large set reserves the whole capacity at once: that is address space
    // only, the system backs a page with memory when an entry on it is written.
    void grow(std::size_t n)
    {
        if (n > m_items.capacity())
            reserveRoom(std::max<std::size_t>({n, m_items.capacity() * 2, 1024}));
        m_items.resize(n);
    }
    // Small sets (a file of a few thousand rows) take what they ask for; past
    // kDirectReserve entries the whole capacity is reserved at once, so a large
    // set never moves and is never held twice while it grows. That large block
    // is backed by large pages where the system offers them (fewer faults as
    // it fills).
    void reserveRoom(std::size_t n)
    {
        constexpr std::size_t kDirectReserve = 65536;
        if (n <= m_items.capacity())
            return;
        if (n <= kDirectReserve) {
            m_items.reserve(std::min(n, m_capacity));
            return;
        }
        m_items.reserve(m_capacity);
        advise_large_pages(m_items.data(), m_capacity * sizeof(T));
    }
    static const T& emptyItem()
    {
        static const T empty{};
        return empty;
    }

    std::size_t m_capacity;
    std::uint64_t m_id;
    std::uint64_t m_writes = 0;
    std::vector<T, large_block_allocator<T>> m_items;
};

} // namespace tessaly
