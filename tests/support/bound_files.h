// Hand-made bound files of the two-frequency interpolation, as the storage runs and the coupling program
// leave them: MATAF in framed records of at most four columns per matrix, the B bound files (and the block
// files of the frequency phase) one column of n double complex values a record, VECALP and MEQAP.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/support/file_bytes.h"
#include "tests/support/test_support.h"

namespace zebtest {

// COUNT distinct values for SEED: no two seeds alike, none a multiple of another.
inline std::vector<std::complex<double>> bound_values(int count, int seed) {
    std::vector<std::complex<double>> v;
    for (int k = 0; k < count; ++k) v.emplace_back(std::sin(1.3 * k + seed) * 3.0, std::cos(0.7 * k * seed + 1.0));
    return v;
}

// MATAF: the matrices of A (n x n each, column-major) in groups of at most four columns, a record a group.
inline void write_mataf(const std::filesystem::path& p, int n, const std::vector<std::complex<double>>& a) {
    Bytes file;
    const int nmat = static_cast<int>(a.size()) / (n * n);
    for (int m = 0; m < nmat; ++m)
        for (int j0 = 0; j0 < n; j0 += 4) {
            Bytes r;
            for (int k = j0 * n; k < std::min(n, j0 + 4) * n; ++k) put(r, a[std::size_t(m * n * n + k)]);
            record(file, r);
        }
    write_bytes(p, file);
}

// A direct-access file of unframed values: a B bound file, or a block file of the frequency phase.
inline void write_direct(const std::filesystem::path& p, const std::vector<std::complex<double>>& b) {
    Bytes file;
    for (const auto& v : b) put(file, v);
    write_bytes(p, file);
}

inline std::vector<std::complex<double>> read_direct(const std::filesystem::path& p) {
    const Bytes b = read_bytes(p);
    std::vector<std::complex<double>> v;
    for (std::size_t at = 0; at + 16 <= b.size(); at += 16) v.push_back(complex_at(b, at));
    return v;
}

// VECALP: the pairs {COUNT, alpha(i)}.
inline void write_vecalp(const std::filesystem::path& p, int32_t count, const std::vector<double>& alpha) {
    Bytes r, file;
    for (double a : alpha) {
        put(r, count);
        put(r, a);
    }
    record(file, r);
    write_bytes(p, file);
}

// MEQAP: one record of integers.
inline void write_meqap(const std::filesystem::path& p, const std::vector<int32_t>& words) {
    Bytes r, file;
    for (int32_t w : words) put(r, w);
    record(file, r);
    write_bytes(p, file);
}

}  // namespace zebtest
