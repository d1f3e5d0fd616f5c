// Fixtures of the axisymmetric kernel tests: the rule and ring tables allocated for a given NMAX and
// filled, and a sphere meridian of 3-node generating-line elements with outward normals.
#pragma once

#include <cmath>
#include <vector>

#include "solver/control/blocks.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/gauss_rules.h"

namespace zebtest {

// The axisymmetric tables for NMAX (gauss1 word 5), rules 1 to NMAX built; released at the end of the scope.
class AxiTablesScope {
public:
    explicit AxiTablesScope(int nmax) {
        zeb::gauss1.nmax = nmax;
        const int64_t sq = int64_t{nmax} * nmax;
        zeb::getsvm(zeb::gauss6, sq, 8);
        zeb::getsvm(zeb::gauss7, sq, 8);
        for (int c = 0; c < 3; ++c) {
            zeb::getsvm(zeb::gauss8.a[c], c < 2 ? sq : nmax, 8);
            zeb::getsvm(zeb::gauss9.a[c], c < 2 ? sq : nmax, 8);
        }
        zeb::ingaus(zeb::kGeometryAxi, nmax, zeb::gauss6.ptr, zeb::gauss7.ptr);
    }
    ~AxiTablesScope() {
        const int nmax = zeb::gauss1.nmax;
        const int64_t sq = int64_t{nmax} * nmax;
        zeb::freevs(zeb::gauss6, sq, 8);
        zeb::freevs(zeb::gauss7, sq, 8);
        for (int c = 0; c < 3; ++c) {
            zeb::freevs(zeb::gauss8.a[c], c < 2 ? sq : nmax, 8);
            zeb::freevs(zeb::gauss9.a[c], c < 2 ? sq : nmax, 8);
        }
    }
    AxiTablesScope(const AxiTablesScope&) = delete;
    AxiTablesScope& operator=(const AxiTablesScope&) = delete;
};

// An axisymmetric harmonic run with radiation loads, wave number K, NG1 line points and NG2 ring points.
inline void axi_run(double k, int ng1, int ng2) {
    zeb::zebct1 = {};
    zeb::zebct1.pi = 3.141592653589793;
    zeb::zebct2 = {};
    zeb::zebct2.k = k;
    zeb::zebct3.formulation = zeb::kHelmholtz;
    zeb::zebct3.load_kinds = 1;
    zeb::zebct3.generation = 0;
    zeb::zebct3.interpolation = 0;
    zeb::zebct3.geometry = zeb::kGeometryAxi;
    zeb::zebct3.axi_integration = 1;
    zeb::zebct3.harmonic = 0;
    zeb::zebct3.load_cases = 0;
    zeb::zebct3.storage = zeb::kMemory;
    zeb::zebct3.pages = 1;
    zeb::zebct3.current_page = 1;
    zeb::zebct4.fluid_side = 1;
    zeb::zebtrn1.analysis = 1;
    zeb::gauss1.ng1 = ng1;
    zeb::gauss1.ng2 = ng2;
}

// The meridian of a sphere of radius A centred at the origin, from the north pole to the south pole, in
// NE elements of 3 nodes at equal polar-angle steps: node i (from 1) at polar angle (i - 1) pi / (2 NE),
// radius A sin, axial coordinate A cos. The normal (-z', r') then points outwards.
struct Meridian {
    std::vector<float> r, z;  // node i at [i-1]
    int ne = 0;

    int nodes(int e, int a) const { return 2 * (e - 1) + a; }  // global node of local node a of element e
    void element(int e, float* re, float* ze) const {
        for (int a = 1; a <= 3; ++a) {
            re[a - 1] = r[nodes(e, a) - 1];
            ze[a - 1] = z[nodes(e, a) - 1];
        }
    }
};

inline Meridian sphere_meridian(int ne, double a = 1.0) {
    Meridian m;
    m.ne = ne;
    const double pi = 3.141592653589793;
    for (int i = 0; i <= 2 * ne; ++i) {
        const double t = i * pi / (2 * ne);
        m.r.push_back(static_cast<float>(i == 2 * ne ? 0.0 : a * std::sin(t)));
        m.z.push_back(static_cast<float>(a * std::cos(t)));
    }
    m.r[0] = 0.0f;
    return m;
}

}  // namespace zebtest
