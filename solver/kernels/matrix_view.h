// 1-based views of dense arrays: a column-major matrix with a leading dimension and a plain vector.
// Numerical routines follow formulas written with indices from 1; these views let them read as written
// (a(i, j), b(k)) and hand BLAS the address of an element without scattered "- 1" adjustments.
#pragma once

#include <cstddef>

namespace zeb {

// Element (i, j) of an array stored column by column with leading dimension ld; i, j from 1.
template <class T>
class MatrixView {
public:
    MatrixView(T* data, std::ptrdiff_t ld) : data_(data), ld_(ld) {}

    T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return data_[(j - 1) * ld_ + (i - 1)]; }
    // Address of element (i, j), the start of a column segment for BLAS.
    T* ptr(std::ptrdiff_t i, std::ptrdiff_t j) const { return data_ + ((j - 1) * ld_ + (i - 1)); }
    T* data() const { return data_; }
    std::ptrdiff_t ld() const { return ld_; }

private:
    T* data_;
    std::ptrdiff_t ld_;
};

// Element i of a vector; i from 1.
template <class T>
class VectorView {
public:
    explicit VectorView(T* data) : data_(data) {}

    T& operator()(std::ptrdiff_t i) const { return data_[i - 1]; }
    T* ptr(std::ptrdiff_t i) const { return data_ + (i - 1); }
    T* data() const { return data_; }

private:
    T* data_;
};

}  // namespace zeb
