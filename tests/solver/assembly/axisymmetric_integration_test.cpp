// The generating-line driver on sphere meridians: the pulsating sphere solved from the assembled rows by
// both kernels, the ring and line counts with their warnings, the exchange and time-domain records, and the
// same numbers and records to the bit whatever the number of threads.
#include "solver/assembly/axisymmetric_integration.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "runtime/blocks.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/assembly/element_driver.h"
#include "solver/kernels/linpack.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "tests/support/axisymmetric_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
using zebtest::Meridian;

constexpr double kPi = 3.141592653589793;

// The arrays of one assembly in MEMORY storage on the meridian's nodes (x the radius, z the axis): A, B of
// one load case of unit radial displacement, the free terms at 1.
struct Assembly {
    int n = 0;
    std::vector<cplx> a, b, ux, uz;

    explicit Assembly(const Meridian& m) {
        n = int(m.r.size());
        zeb::zebct3.n = n;
        zeb::zebct3.rows = n;
        for (int i = 1; i <= n; ++i) {
            zeb::xyzpt1.xyz(1, i) = m.r[i - 1];
            zeb::xyzpt1.xyz(2, i) = 0.0f;
            zeb::xyzpt1.xyz(3, i) = m.z[i - 1];
            zeb::matr13(i) = 1.0;
        }
        a.assign(size_t(n) * n, 0.0);
        b.assign(n, 0.0);
        ux.assign(m.r.begin(), m.r.end());
        uz.assign(m.z.begin(), m.z.end());
        zeb::matri1.ptr = a.data();
        zeb::matri9.b.ptr = b.data();
        zeb::matri9.ld = n;
        zeb::depla1.data(1).ptr = ux.data();
        zeb::depla3.data(1).ptr = uz.data();
    }
    ~Assembly() {
        zeb::matri1.ptr = zeb::matri9.b.ptr = nullptr;
        zeb::depla1.data(1).ptr = zeb::depla3.data(1).ptr = nullptr;
    }
    cplx& at(int i, int j) { return a[size_t(j - 1) * n + (i - 1)]; }

    void run(const Meridian& m) {
        for (int e = 1; e <= m.ne; ++e) {
            int nodes[3];
            float re[3], ze[3];
            for (int k = 1; k <= 3; ++k) nodes[k - 1] = m.nodes(e, k);
            m.element(e, re, ze);
            zeb::ElementLoads dep{};
            double unrm[3][3];
            zeb::dpsi3(1, nodes, re, ze, dep, unrm);
            zeb::eiwaxi(nodes, re, ze, dep, e);
        }
    }
};

// A harmonic run at wave number K with one displacement load case, unit density and sound speed.
void radiation_run(double k, int ng1, int ng2, int scheme) {
    zebtest::axi_run(k, ng1, ng2);
    zeb::zebct2.omega = k;
    zeb::zebct2.c = 1.0;
    zeb::zebct2.wavelength = 2.0 * kPi / k;
    zeb::zebct2.time_sign = -1.0f;
    zeb::mater.density = 1.0f;
    zeb::zebct3.load_cases = 1;
    zeb::zebct3.load_kind(1) = 2;
    zeb::zebct3.axi_integration = scheme;
    zeb::ctrimp.print_level = 0;
}

// The pulsating sphere of radius 1 (rho omega^2 = k^2): p = k^2/(ik - 1) on the surface, from the rows
// (H - c) p = G DEP with the free term c on the diagonal.
TEST(Eiwaxi, PulsatingSphere) {
    zebtest::AxiTablesScope tables(64);
    const Meridian m = zebtest::sphere_meridian(12);
    const double k = 1.0;
    const cplx exact = k * k / cplx(-1.0, k);
    struct Case {
        int scheme, ng1, ng2;
        double tolerance;
    };
    for (const Case& c :
         {Case{1, 6, 24, 8e-3}, Case{1, 16, 32, 3.5e-3}, Case{2, 6, 24, 1.5e-2}, Case{2, 8, 64, 4e-3}}) {
        radiation_run(k, c.ng1, c.ng2, c.scheme);
        Assembly s(m);
        s.run(m);
        for (int i = 1; i <= s.n; ++i) {
            EXPECT_NEAR(zeb::matr13(i), 0.5, c.tolerance) << "free term of node " << i;
            s.at(i, i) -= zeb::matr13(i);
        }
        std::vector<int32_t> ipvt(s.n);
        std::vector<cplx> work(s.n);
        double rcond;
        zeb::zgeco(s.a.data(), s.n, s.n, ipvt.data(), rcond, work.data());
        zeb::zgesl(s.a.data(), s.n, s.n, ipvt.data(), s.b.data(), 0);
        double worst = 0.0;
        for (int i = 0; i < s.n; ++i) worst = std::max(worst, std::abs(s.b[i] - exact) / std::abs(exact));
        EXPECT_LT(worst, c.tolerance) << "scheme " << c.scheme << " NG1 " << c.ng1 << " NG2 " << c.ng2;
    }
}

// The Helmholtz rows of meridian M times VALUES, formed by the product pass of the run in force.
struct ProductRows {
    std::vector<cplx> out;
    std::vector<double> alpha;
};

ProductRows product_rows(const Meridian& m, const std::vector<cplx>& values) {
    const int n = static_cast<int>(values.size());
    ProductRows r{std::vector<cplx>(n), std::vector<double>(n)};
    const zeb::MeridianBatch::Product product{values.data(), n, r.out.data(), r.alpha.data()};
    zeb::MeridianBatch batch;
    batch.form_product(&product);
    batch.reserve(m.ne);
    std::vector<zeb::ElementLoads> dep(m.ne);
    for (int e = 1; e <= m.ne; ++e) {
        int nodes[3];
        float re[3], ze[3];
        for (int k = 1; k <= 3; ++k) nodes[k - 1] = m.nodes(e, k);
        m.element(e, re, ze);
        double unrm[3][3];
        zeb::dpsi3(1, nodes, re, ze, dep[e - 1], unrm);
        batch.add(nodes, re, ze, dep[e - 1]);
    }
    batch.rows();
    return r;
}

// The product pass forms the Helmholtz rows times given nodal values without a matrix: for any values p it
// must give A p - b of the assembled system (A with its free terms, b the single-layer right-hand side), the
// far elements on their coarse line and ring rules included (7.5e-9 of the largest value apart), for both
// kernels; for the system's own solution that is as small. The 64-line meridian takes its farthest elements on
// 3 line points (values varying from node to node as these do were 4.5e-7 off on 2 points). The product's free term is
// 1 + its summed solid-angle terms, as the assembly's.
TEST(Eiwaxi, ProductIsTheAssembledRowsTimesTheValues) {
    zebtest::AxiTablesScope tables(64);
    for (const int lines : {12, 64})
        for (const int scheme : {1, 2}) {
            const Meridian m = zebtest::sphere_meridian(lines);
            SCOPED_TRACE(testing::Message()
                         << (scheme == 1 ? "elliptic kernel" : "Gauss-Legendre kernel") << " lines " << lines);
            radiation_run(2.0, 16, 24, scheme);
            Assembly s(m);
            s.run(m);
            for (int i = 1; i <= s.n; ++i) s.at(i, i) -= zeb::matr13(i);
            const std::vector<cplx> a = s.a, b = s.b;
            std::vector<cplx> solved = s.b;
            std::vector<int32_t> ipvt(s.n);
            std::vector<cplx> work(s.n);
            double rcond;
            zeb::zgeco(s.a.data(), s.n, s.n, ipvt.data(), rcond, work.data());
            zeb::zgesl(s.a.data(), s.n, s.n, ipvt.data(), solved.data(), 0);
            std::vector<cplx> varied(s.n);
            for (int j = 0; j < s.n; ++j) varied[j] = cplx(std::cos(0.7 * j), std::sin(1.3 * j));
            for (const std::vector<cplx>* p : {&varied, &solved}) {
                const ProductRows formed_rows = product_rows(m, *p);
                const std::vector<cplx>& out = formed_rows.out;
                const std::vector<double>& alpha = formed_rows.alpha;
                double worst = 0.0, largest = 0.0;
                for (int i = 0; i < s.n; ++i) {
                    cplx row = -b[i];
                    for (int j = 0; j < s.n; ++j) row += a[size_t(j) * s.n + i] * (*p)[j];
                    const cplx formed = out[i] - (1.0 + alpha[i]) * (*p)[i];
                    worst = std::max(worst, std::abs(formed - row));
                    largest = std::max(largest, std::abs((*p)[i]));
                }
                EXPECT_LT(worst / largest, 1.5e-8) << (p == &solved ? "the solution" : "varied values");
                if (p == &solved) {
                    double residual = 0.0;
                    for (int i = 0; i < s.n; ++i)
                        residual = std::max(residual, std::abs(out[i] - (1.0 + alpha[i]) * solved[i]));
                    EXPECT_LT(residual / largest, 1.5e-8);
                }
            }
        }
}

TEST(Eiwaxi, ProductSameBitsWhateverTheThreadCount) {
    // Every row against every element, near, far and farthest, the rows shared out among the threads.
    zebtest::AxiTablesScope tables(64);
    const Meridian m = zebtest::sphere_meridian(64);
    zeb::element_pass_grain = 1;
    for (const int scheme : {1, 2}) {
        SCOPED_TRACE(scheme == 1 ? "elliptic kernel" : "Gauss-Legendre kernel");
        radiation_run(2.0, 16, 24, scheme);
        const Assembly s(m);  // the mesh and the load in the run's blocks
        std::vector<cplx> values(size_t(s.n));
        for (size_t j = 0; j < values.size(); ++j) values[j] = cplx(std::cos(0.7 * j), std::sin(1.3 * j));
        omp_set_num_threads(1);
        const ProductRows one = product_rows(m, values);
        omp_set_num_threads(3);
        const ProductRows three = product_rows(m, values);
        EXPECT_EQ(one.out, three.out);
        EXPECT_EQ(one.alpha, three.alpha);
    }
    omp_set_num_threads(omp_get_num_procs());
    zeb::element_pass_grain = zeb::kElementPassGrain;
}

// One element of a small mesh, the listing on a file: the counts and warnings of the element.
struct Listing {
    zebtest::TempDir dir;
    static constexpr int kUnit = 41;
    Listing() {
        zeb::rio::initialise();
        zeb::inilv0();
        zeb::lunit.term_out = 0;
        zeb::lvlctr.language = 1;
        zeb::rio::open_unit(kUnit, "listing",
                            {zeb::rio::Access::Sequential, zeb::rio::Form::Formatted, zeb::rio::Status::Replace});
        zeb::lunit.listing = kUnit;
    }
    std::string text() {
        zeb::rio::close_unit(kUnit, true);
        zeb::lunit.listing = 0;
        return zebtest::read_file(dir.path() / "listing");
    }
};

int count(const std::string& s, const std::string& what) {
    int c = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++c;
    return c;
}

TEST(Eiwaxi, CountsAndWarnings) {
    zebtest::AxiTablesScope tables(300);
    const Meridian m = zebtest::sphere_meridian(2);  // 5 nodes, two elements
    struct Case {
        int scheme, ng1, ng2;
        int element;
        const char* nint2;
        int ring_warnings, line_warnings;
        int harmonic = 0;  // of an oblique wave
    };
    // The middle nodes lie at radius x = sin(pi/4): 48 points per wavelength over a circumference of 2 pi x
    // wavelengths (wavelength 1) round to 213; 301 over a circumference of one wavelength give 301, clamped.
    // An oblique harmonic m takes at least 2 m + 6 points: 213 still for m = 7 at 48 a wavelength, 8 and 20 for
    // m = 1 and 7 where the middle node is on the axis, the tables' 300 without a warning for m = 150.
    const Case cases[] = {
        {1, 4, 48, 1, "   NINT2 =213", 0, 0},    {2, 4, 301, 1, "   NINT2 =300", 1, 0},
        {1, 151, 4, 2, "   NINT2 =  4", 0, 1},   {2, 151, 4, 2, "   NINT2 =  4", 0, 3},
        {2, 4, 48, 1, "   NINT2 =213", 0, 0, 7}, {2, 4, 4, 2, "   NINT2 =  8", 0, 0, 1},
        {2, 4, 4, 2, "   NINT2 = 20", 0, 0, 7},  {2, 4, 4, 2, "   NINT2 =300", 0, 0, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " NG1 " << c.ng1 << " NG2 " << c.ng2 << " harmonic "
                                        << c.harmonic);
        radiation_run(1.0, c.ng1, c.ng2, c.scheme);
        zeb::zebct3.harmonic = c.harmonic;
        zeb::zebct2.wavelength = c.ng2 == 301 ? 2.0 * kPi * m.r[1] : 1.0;
        Assembly s(m);
        Listing l;
        zeb::ctrimp.print_level = 2;
        int nodes[3];
        float re[3], ze[3];
        for (int k = 1; k <= 3; ++k) nodes[k - 1] = m.nodes(c.element, k);
        m.element(c.element, re, ze);
        if (c.ng2 == 4) re[1] = 0.0f;  // a middle node on the axis keeps 4 ring points
        zeb::ElementLoads dep{};
        zeb::eiwaxi(nodes, re, ze, dep, c.element);
        EXPECT_EQ(zeb::gauss1.ng1, c.ng1);  // both counts restored
        EXPECT_EQ(zeb::gauss1.ng2, c.ng2);
        const std::string text = l.text();
        EXPECT_EQ(count(text, c.nint2 + std::string("\n")), 1) << text;
        EXPECT_EQ(count(text, "Ring points of the element:"), c.ring_warnings) << text;
        if (c.ring_warnings) {
            EXPECT_NE(text.find("301 reduced to the limit of 300"), std::string::npos) << text;
        }
        EXPECT_EQ(count(text, "Doubled line points"), c.line_warnings) << text;
        if (c.line_warnings) {
            EXPECT_NE(text.find("302 reduced to the limit of 300"), std::string::npos) << text;
        }
    }
    zeb::zebct3.harmonic = 0;
}

TEST(Eiwaxi, ExchangeRecordsAreTheConjugatedSingleLayerRows) {
    zebtest::AxiTablesScope tables(64);
    zebtest::TempDir dir;
    const Meridian m = zebtest::sphere_meridian(4);
    radiation_run(1.3, 6, 24, 1);
    zeb::zebct3.generation = 1;
    zeb::zebct2.time_sign = 1.0f;
    Assembly s(m);
    constexpr int kUnit = 31;
    ASSERT_EQ(
        zeb::rio::open_unit(kUnit, "matb",
                            {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
        0);
    zeb::luunit.matb = kUnit;
    const int element = 3, nodes[3] = {5, 6, 7};
    float re[3], ze[3];
    m.element(element, re, ze);
    zeb::ElementLoads dep{};
    zeb::eiwaxi(nodes, re, ze, dep, element);
    zeb::rio::rewind(kUnit);
    std::vector<std::byte> record;
    int count = 0;
    zeb::MeridianWork work;
    while (zeb::rio::read_record(kUnit, record) == 0) {
        ++count;
        ASSERT_EQ(record.size(), 3u * 16u);
        cplx g[3];
        std::memcpy(g, record.data(), sizeof g);
        if (count == 1 || count == 9) {  // nodes away from the element: the plain elliptic kernel, conjugated
            const int ng2 = int(std::lround(24 * 2 * kPi * re[1] / zeb::zebct2.wavelength));
            zeb::gauss1.ng2 = ng2;
            zeb::p3n2d(re, ze, work, 6, ng2);
            cplx ge[3], he[3];
            double alpha;
            zeb::ihaxi(m.r[count - 1], m.z[count - 1], work, ge, he, alpha, 0);
            zeb::gauss1.ng2 = 24;
            for (int a = 0; a < 3; ++a) EXPECT_EQ(g[a], std::conj(ge[a]));
        }
        for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(g[a].real()) && g[a] != cplx(0.0));
    }
    EXPECT_EQ(count, s.n);
    zeb::rio::close_unit(kUnit, false);
    zeb::luunit.matb = 0;
}

// One element of a sphere meridian in the time domain: every collocation node gets one MATG record of its
// three pairs' later lags (first lag, count, then the values), and its current-step terms go into row i of
// "H". Lags and current terms together are the static double layer of the element, whose sum over the
// element's nodes is the element's solid-angle term added to the node's free term.
TEST(Eiwaxi, TimeDomainRecordsHoldTheLaterLagsOfEachPair) {
    zebtest::AxiTablesScope tables(64);
    zebtest::TempDir dir;
    const Meridian m = zebtest::sphere_meridian(4);
    radiation_run(1.0, 6, 8, 1);
    zeb::zebtrn1.analysis = 2;
    zeb::zebct2.c = 1.0;
    zeb::zebtrn8.dt = 0.1f;
    zeb::zebtrn1.td_rows = 9;
    std::vector<double> hmat(81, 0.0);
    zeb::zebtrn2.ptr = hmat.data();
    Assembly s(m);
    constexpr int kUnit = 32;
    ASSERT_EQ(
        zeb::rio::open_unit(kUnit, "matg",
                            {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
        0);
    zeb::zebtrn9.matg = kUnit;
    const int nodes[3] = {3, 4, 5};
    float re[3], ze[3];
    m.element(2, re, ze);
    zeb::ElementLoads dep{};
    zeb::eiwaxi(nodes, re, ze, dep, 2);
    zeb::rio::rewind(kUnit);
    std::vector<std::byte> record;
    int count = 0, later = 0;
    while (zeb::rio::read_record(kUnit, record) == 0) {
        ++count;
        ASSERT_LE(count, s.n);
        ASSERT_GE(record.size(), 24u);
        int32_t head[6];
        std::memcpy(head, record.data(), sizeof head);
        ASSERT_EQ(record.size(), 24u + 8u * std::size_t(head[3] + head[4] + head[5]));
        std::vector<double> v((record.size() - 24) / 8);
        std::memcpy(v.data(), record.data() + 24, record.size() - 24);
        double total = 0.0;
        for (double x : v) total += x;
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(head[k], 1);
            if (head[3 + k] > 0) ++later;
            total -= hmat[std::size_t(nodes[k] - 1) * 9 + std::size_t(count - 1)];
        }
        // c dt = 0.1 against elements 0.8 long: the far part of each pair comes some steps later.
        EXPECT_NEAR(total, zeb::matr13(count) - 1.0, 1e-12) << "node " << count;
    }
    EXPECT_EQ(count, s.n);
    EXPECT_GT(later, 2 * s.n);
    zeb::rio::close_unit(kUnit, false);
    zeb::zebtrn9.matg = 0;
    zeb::zebtrn2.ptr = nullptr;
    zeb::zebtrn1.analysis = 1;
}

// The element's own nodes are integrated first on tables of their own, every other node then on the
// element's tables, shared among the threads; the records are written after the nodes in their order. The
// matrix ("H" in the time domain), the free terms, the right-hand sides and the records of the whole
// meridian must be the same to the bit on 1, 2 and 4 threads, for both kernels and each work-flow.
TEST(Eiwaxi, SameBitsWhateverTheThreadCount) {
    zebtest::AxiTablesScope tables(64);
    const Meridian m = zebtest::sphere_meridian(6);
    struct Case {
        const char* name;
        int scheme;
        int generation;
        bool time_domain;
    };
    const Case cases[] = {
        {"elliptic kernel, radiation load", 1, 0, false},
        {"Gauss-Legendre kernel, radiation load", 2, 0, false},
        {"elliptic kernel, pre-generation records", 1, 1, false},
        {"time-domain records", 1, 0, true},
    };
    struct Pass {
        std::vector<cplx> a, b;
        std::vector<double> alpha, hmat;
        std::string records;
    };
    zeb::element_pass_grain = 1;  // every thread at work, however small the mesh
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pass = [&](int threads) {
            zebtest::TempDir dir;
            omp_set_num_threads(threads);
            EXPECT_EQ(zeb::pass_threads(1 << 20), threads);
            radiation_run(2.3, 6, 24, c.scheme);
            zeb::zebct3.generation = c.generation;
            zeb::zebct2.time_sign = c.generation == 1 ? 1.0f : -1.0f;
            Assembly s(m);
            std::vector<double> hmat(size_t(s.n) * s.n, 0.0);
            if (c.time_domain) {
                zeb::zebtrn1.analysis = 2;
                zeb::zebtrn8.dt = 0.1f;
                zeb::zebtrn1.td_rows = s.n;
                zeb::zebtrn2.ptr = hmat.data();
            }
            constexpr int kUnit = 34;
            EXPECT_EQ(zeb::rio::open_unit(
                          kUnit, "records",
                          {zeb::rio::Access::Sequential, zeb::rio::Form::Unformatted, zeb::rio::Status::Replace}),
                      0);
            zeb::luunit.matb = zeb::zebtrn9.matg = kUnit;
            s.run(m);
            zeb::rio::close_unit(kUnit, true);
            zeb::luunit.matb = zeb::zebtrn9.matg = 0;
            zeb::zebtrn2.ptr = nullptr;
            zeb::zebtrn1.analysis = 1;
            return Pass{s.a, s.b, std::vector<double>(zeb::matr13.ptr(1), zeb::matr13.ptr(1) + s.n), hmat,
                        zebtest::read_file(dir.path() / "records")};
        };
        const Pass one = pass(1);
        EXPECT_EQ(one.records.empty(), c.generation == 0 && !c.time_domain);
        if (c.time_domain) {
            EXPECT_LT(std::count(one.hmat.begin(), one.hmat.end(), 0.0), long(one.hmat.size()));
        } else {
            EXPECT_LT(std::count(one.a.begin(), one.a.end(), cplx(0.0, 0.0)), long(one.a.size()));
            EXPECT_EQ(std::count(one.b.begin(), one.b.end(), cplx(0.0, 0.0)),
                      c.generation == 0 ? 0 : long(one.b.size()));
        }
        for (int threads : {2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            const Pass many = pass(threads);
            EXPECT_EQ(std::memcmp(many.a.data(), one.a.data(), one.a.size() * sizeof(cplx)), 0);
            EXPECT_EQ(std::memcmp(many.b.data(), one.b.data(), one.b.size() * sizeof(cplx)), 0);
            EXPECT_EQ(std::memcmp(many.alpha.data(), one.alpha.data(), one.alpha.size() * sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(many.hmat.data(), one.hmat.data(), one.hmat.size() * sizeof(double)), 0);
            EXPECT_TRUE(many.records == one.records);
        }
    }
    omp_set_num_threads(omp_get_num_procs());
    zeb::element_pass_grain = zeb::kElementPassGrain;
}

}  // namespace
