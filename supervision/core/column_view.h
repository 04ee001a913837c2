#pragma once
#include <compare>
#include <cstddef>
#include <iterator>

namespace tessaly {

// A read-only view of count objects of type T spaced stride bytes apart: one
// field of every element of an array of records, read in place. Indexes run
// from 0 to size() - 1; the iterators are random-access, so standard
// algorithms and a plot's data container can walk the view without a copy.
template <typename T>
class strided_span {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        iterator() = default;
        iterator(const char* at, std::ptrdiff_t stride) : m_at(at), m_stride(stride) {}

        reference operator*() const { return *reinterpret_cast<const T*>(m_at); }
        pointer operator->() const { return reinterpret_cast<const T*>(m_at); }
        reference operator[](difference_type n) const { return *(*this + n); }

        iterator& operator++() { m_at += m_stride; return *this; }
        iterator operator++(int) { iterator old = *this; ++*this; return old; }
        iterator& operator--() { m_at -= m_stride; return *this; }
        iterator operator--(int) { iterator old = *this; --*this; return old; }
        iterator& operator+=(difference_type n) { m_at += n * m_stride; return *this; }
        iterator& operator-=(difference_type n) { m_at -= n * m_stride; return *this; }
        friend iterator operator+(iterator i, difference_type n) { return i += n; }
        friend iterator operator+(difference_type n, iterator i) { return i += n; }
        friend iterator operator-(iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const iterator& a, const iterator& b)
        {
            return a.m_stride == 0 ? 0 : (a.m_at - b.m_at) / a.m_stride;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.m_at <=> b.m_at; }

    private:
        const char* m_at = nullptr;
        std::ptrdiff_t m_stride = 0;
    };

    strided_span() = default;
    strided_span(const T* first, std::size_t count, std::ptrdiff_t stride)
        : m_first(reinterpret_cast<const char*>(first)), m_count(first ? count : 0), m_stride(stride)
    {
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const T& operator[](std::size_t i) const
    {
        return *reinterpret_cast<const T*>(m_first + static_cast<std::ptrdiff_t>(i) * m_stride);
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[m_count - 1]; }
    iterator begin() const { return iterator(m_first, m_stride); }
    iterator end() const { return iterator(m_first + static_cast<std::ptrdiff_t>(m_count) * m_stride, m_stride); }
    // The first count entries (count clamped to the size).
    strided_span first(std::size_t count) const
    {
        strided_span s = *this;
        s.m_count = count < m_count ? count : m_count;
        return s;
    }

private:
    const char* m_first = nullptr;
    std::size_t m_count = 0;
    std::ptrdiff_t m_stride = 0;
};

} // namespace tessaly
