// Fixtures of the axisymmetric kernel tests: the rule and ring tables allocated for a given NMAX and
// filled, and an axisymmetric harmonic run state (the sphere meridian comes from the shared sphere cases).
#pragma once

#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/state/run_blocks.h"
#include "tests/support/element_test_support.h"
#include "tests/support/sphere_cases.h"

namespace zebtest {

// The axisymmetric tables for NMAX (gauss1 word 5), rules 1 to NMAX built; released at the end of the scope.
class AxiTablesScope {
public:
    explicit AxiTablesScope(int nmax) {
        zeb::gauss1.nmax = nmax;
        const int64_t sq = int64_t{nmax} * nmax;
        zeb::getsvm(zeb::gauss6, sq, 8);
        zeb::getsvm(zeb::gauss7, sq, 8);
        for (int c = 1; c <= 3; ++c) {
            zeb::getsvm(zeb::gauss8.a(c), c < 3 ? sq : nmax, 8);
            zeb::getsvm(zeb::gauss9.a(c), c < 3 ? sq : nmax, 8);
        }
        zeb::ingaus(zeb::kGeometryAxi, nmax, zeb::gauss6.ptr, zeb::gauss7.ptr);
    }
    ~AxiTablesScope() {
        const int nmax = zeb::gauss1.nmax;
        const int64_t sq = int64_t{nmax} * nmax;
        zeb::freevs(zeb::gauss6, sq, 8);
        zeb::freevs(zeb::gauss7, sq, 8);
        for (int c = 1; c <= 3; ++c) {
            zeb::freevs(zeb::gauss8.a(c), c < 3 ? sq : nmax, 8);
            zeb::freevs(zeb::gauss9.a(c), c < 3 ? sq : nmax, 8);
        }
    }
    AxiTablesScope(const AxiTablesScope&) = delete;
    AxiTablesScope& operator=(const AxiTablesScope&) = delete;
};

// An axisymmetric harmonic run with radiation loads, wave number K, NG1 line points and NG2 ring points:
// the three-dimensional kernel run with the geometry, elliptic ring integrals and harmonic analysis.
inline void axi_run(double k, int ng1, int ng2) {
    kernel_run(k, ng1, ng2);
    zeb::zebct3.geometry = zeb::kGeometryAxi;
    zeb::zebct3.axi_integration = 1;
    zeb::zebct3.harmonic = 0;
    zeb::zebtrn1.analysis = 1;
}

}  // namespace zebtest
