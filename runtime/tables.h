// Fixed tables of the global blocks, indexed from 1 as the formulas and the files number their entries:
// t(i) is entry i of a Table, t(i, j) entry (i, j) of a Table2 stored column by column (all of column j
// together), t(i, j, k) entry (i, j, k) of a Table3 with the first index running fastest. Each holds
// nothing but its array, so a block keeps the same bytes and word numbers as with a plain array (the
// blocks' static_asserts pin them). Debug builds check every index against the table's bounds.
#pragma once

#include <cassert>
#include <cstdint>
#include <span>

namespace zeb {

template <class T, int32_t N>
struct Table {
    T v[N];

    T& operator()(int32_t i) {
        assert(i >= 1 && i <= N);
        return v[i - 1];
    }
    const T& operator()(int32_t i) const {
        assert(i >= 1 && i <= N);
        return v[i - 1];
    }
    T* data() { return v; }
    const T* data() const { return v; }
    // Address of entry i, for routines that take the rest of the table from there.
    T* ptr(int32_t i) { return v + (i - 1); }
    const T* ptr(int32_t i) const { return v + (i - 1); }
    static constexpr int32_t size() { return N; }
    std::span<T, N> span() { return std::span<T, N>(v); }
    std::span<const T, N> span() const { return std::span<const T, N>(v); }
    T* begin() { return v; }
    T* end() { return v + N; }
    const T* begin() const { return v; }
    const T* end() const { return v + N; }
};

template <class T, int32_t N1, int32_t N2>
struct Table2 {
    T v[N2][N1];

    T& operator()(int32_t i, int32_t j) {
        assert(i >= 1 && i <= N1 && j >= 1 && j <= N2);
        return v[j - 1][i - 1];
    }
    const T& operator()(int32_t i, int32_t j) const {
        assert(i >= 1 && i <= N1 && j >= 1 && j <= N2);
        return v[j - 1][i - 1];
    }
    // Column j (its N1 entries one after the other).
    T* column(int32_t j) {
        assert(j >= 1 && j <= N2);
        return v[j - 1];
    }
    const T* column(int32_t j) const {
        assert(j >= 1 && j <= N2);
        return v[j - 1];
    }
    T* data() { return &v[0][0]; }
    const T* data() const { return &v[0][0]; }
    static constexpr int32_t rows() { return N1; }
    static constexpr int32_t columns() { return N2; }
};

template <class T, int32_t N1, int32_t N2, int32_t N3>
struct Table3 {
    T v[N3][N2][N1];

    T& operator()(int32_t i, int32_t j, int32_t k) {
        assert(i >= 1 && i <= N1 && j >= 1 && j <= N2 && k >= 1 && k <= N3);
        return v[k - 1][j - 1][i - 1];
    }
    const T& operator()(int32_t i, int32_t j, int32_t k) const {
        assert(i >= 1 && i <= N1 && j >= 1 && j <= N2 && k >= 1 && k <= N3);
        return v[k - 1][j - 1][i - 1];
    }
    // Column (j, k): its N1 entries one after the other.
    T* column(int32_t j, int32_t k) {
        assert(j >= 1 && j <= N2 && k >= 1 && k <= N3);
        return v[k - 1][j - 1];
    }
    const T* column(int32_t j, int32_t k) const {
        assert(j >= 1 && j <= N2 && k >= 1 && k <= N3);
        return v[k - 1][j - 1];
    }
    T* data() { return &v[0][0][0]; }
    const T* data() const { return &v[0][0][0]; }
};

}  // namespace zeb
