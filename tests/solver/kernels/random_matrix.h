// Reproducible random complex matrices for the dense linear algebra tests.
#pragma once

#include <complex>
#include <random>
#include <vector>

namespace zebtest {

// rows x cols values, column by column, with real and imaginary parts uniform in [-1, 1).
inline std::vector<std::complex<double>> random_matrix(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::complex<double>> m(static_cast<std::size_t>(rows) * cols);
    for (auto& v : m) v = {u(gen), u(gen)};
    return m;
}

}  // namespace zebtest
