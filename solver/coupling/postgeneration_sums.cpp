// The surface pressures of a post-generation run, summed instead of assembled and solved: the radiated
// pressure rho omega^2 sum_K inv(A) B_K U_K into B (weight 1 for point sources, whose displacements are
// already the gradient of their field), the rigid-body pressure inv(A) Pi from PRESB into BVOR, and the
// monostatic pressures of PRESM updated in place by the monostatic displacements. The monostatic columns
// are processed in chunks whose work areas are sized here to the chunk, one area apiece.
#include <algorithm>
#include <complex>
#include <new>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "solver/assembly/assembly.h"
#include "solver/control/command_support.h"
#include "solver/control/made_by_check.h"
#include "solver/coupling/coupling.h"
#include "solver/kernels/blas.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

using dcomplex = std::complex<double>;

constexpr std::string_view kSomprs = "SOMPRS  ", kSompr1 = "SOMPR1  ", kSompr2 = "SOMPR2  ";
constexpr std::string_view kPiapib = "PIAPIB  ", kPiabu = "PIABU   ";
constexpr int32_t kNoMemory = 2;     // SOMPRS: a work area of the summation cannot be had
constexpr int32_t kBaffleNodes = 2;  // SOMPR2: the node count of a MATA record is not the case's
constexpr int32_t kWaveCount = 1, kNodeCount = 2, kRowCount = 3;  // PIAPIB

double rho_omega2() { return zebct2.omega * static_cast<double>(mater.density) * zebct2.omega; }

// The time of day into timer1 and lvlctr words 4-5.
void time_text() {
    timep(timer1.time);
    lvlctr.set_text(4, timer1.time.view());
}

// The minute of the time of day, the two digits after HH:.
std::string minute_now() {
    timep(timer1.time);
    return std::string(timer1.time.view().substr(3, 2));
}

// A work area of TERMS values, or the end of the run when the memory cannot hold it.
std::vector<dcomplex> work_area(int64_t terms) {
    try {
        return std::vector<dcomplex>(static_cast<std::size_t>(std::max<int64_t>(terms, 0)));
    } catch (const std::bad_alloc&) {
        lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(terms, INT32_MAX)));
        fatal_message(kSomprs, kNoMemory, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
}

int32_t coupling_unit(int32_t k) { return k == 1 ? luea1.matbx : k == 2 ? luea1.matby : luea1.matbz; }
int32_t mono_unit(int32_t k) { return k == 1 ? luea3.uxmono : k == 2 ? luea3.uymono : luea3.uzmono; }

exchange::ColumnLayout layout_of(const Luea1& l) { return {l.records, l.terms, l.recl}; }
exchange::ColumnLayout layout_of(const Luea3& l) { return {l.records, l.terms, l.recl}; }

// The directions of the displacements: x, y (three-dimensional bodies only), z.
std::vector<int32_t> directions() {
    if (zebct3.geometry == kGeometry3D) return {1, 2, 3};
    return {1, 3};
}

// "A" := inv(A) B_K, column j from column j of MATBX, MATBY or MATBZ (rigid baffle: the next record of
// MATA, whose node count must be the case's).
void memiab(int32_t k) {
    const int64_t rows = zebct3.rows;
    if (zebct3.formulation == kRigidBaffle) {
        const int32_t n = exchange::read_baffle_matrix(luunit.mata, matri1.span().first(zebct3.terms));
        if (n != zebct3.n) {
            lvlctr.set_int(4, n);
            lvlctr.set_int(5, zebct3.n);
            fatal_message(kSompr2, kBaffleNodes, kRefusedExit, FatalUnits::listing_terminal, 2);
        }
        return;
    }
    const exchange::ColumnLayout layout = layout_of(luea1);
    std::vector<dcomplex> column = work_area(layout.values());
    for (int32_t j = 1; j <= zebct3.n; ++j) {
        exchange::read_column(coupling_unit(k), layout, exchange::kCouplingHeader, j, column);
        std::copy_n(column.begin(), std::min<int64_t>(rows, layout.values()), &matri1((j - 1) * rows + 1));
    }
}

// The displacement component that the product of direction K multiplies, null for none.
DisplacementAnchor* displacements(int32_t k) {
    if (zebct3.formulation == kRigidBaffle) {
        switch (zebct3.baffle_plane) {
            case 1:
                return &depla3;
            case 2:
                return &depla2;
            case 3:
                return &depla1;
            default:
                return nullptr;
        }
    }
    return k == 1 ? &depla1 : k == 2 ? &depla2 : k == 3 ? &depla3 : nullptr;
}

// B(., L) += g_L "A" U(., L) for every load case (scattering cases left out in TEST mode).
void muliab(int32_t k) {
    DisplacementAnchor* u = displacements(k);
    if (u == nullptr) return;
    const double g = rho_omega2();
    const int32_t n = zebct3.n;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        const int32_t kind = zebct3.load_kind(l);
        if (zebct3.generation == kPostVorTest && kind == kScattering) continue;
        const double gl = kind == kPointSources ? 1.0 : g;
        blas::zgemv('N', n, n, gl, matri1.ptr, zebct3.rows, u->data(l).ptr, 1, 1.0,
                    &matri9.b(int64_t{l - 1} * matri9.ld + 1), 1);
    }
}

// BVOR from PRESB after its header is checked; the incident pressures of the scattering cases in PRSINC.
void piapib() {
    const int32_t lu = luunit.matb;
    const exchange::PresbHeader h = exchange::read_presb_header(lu);
    int32_t waves = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (ondpl2(l) != 0) ++waves;
    auto refuse = [](int32_t num, int32_t found, int32_t expected) {
        lvlctr.set_int(4, found);
        lvlctr.set_int(5, expected);
        // messages: PIAPIB 1 2 3
        fatal_message(kPiapib, num, kRefusedExit, FatalUnits::listing_terminal, 2);
    };
    if (waves != h.vectors) refuse(kWaveCount, waves, h.vectors);
    if (h.columns != zebct3.n) refuse(kNodeCount, h.columns, zebct3.n);
    if (h.rows != zebct3.rows) refuse(kRowCount, h.rows, zebct3.rows);

    const int32_t n = zebct3.n;
    const int64_t ld = matri9.ld, rows = zebct3.rows;
    auto incident = [](int32_t l) { return zebct3.load_kind(l) == kScattering && ondpl2(l) != 0; };
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (incident(l)) exchange::read_values(lu, std::span<dcomplex>(&matr10(int64_t{l - 1} * ld + 1), n));
    exchange::expect_end(lu);
    int32_t c = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!incident(l)) continue;
        ++c;
        for (int32_t j = 1; j <= n; ++j) {
            dcomplex& p = matr11(int64_t{c - 1} * rows + j);
            const double x = xyzpt1.xyz(1, j), y = xyzpt1.xyz(2, j), z = xyzpt1.xyz(3, j);
            for (int32_t w = 1; w <= ondpl2(l); ++w) {
                const double th = ondpl1.theta(w, l), ph = ondpl1.phi(w, l);
                const double psi =
                    zebct2.k * (x * std::sin(th) * std::cos(ph) + y * std::sin(th) * std::sin(ph) + z * std::cos(th));
                p += static_cast<double>(ondpl1.amp(w, l)) * dcomplex(std::cos(psi), std::sin(psi));
            }
            if (zebct2.time_sign == 1.0f) p = std::conj(p);
        }
    }
}

// Progress of a long loop on the terminal, once per change of the minute.
class Progress {
public:
    explicit Progress(int64_t total) : total_(total), minute_(minute_now()) {}
    void done(int64_t m) {
        done_ += m;
        const std::string now = minute_now();
        if (now == minute_) return;
        minute_ = now;
        lvlctr.set_int(4, static_cast<int32_t>(100 * done_ / total_));
        lvlctr.set_text(6, timer1.time.view());
        vormsg(kPiabu, lunit.term_out, 1);
    }

private:
    int64_t total_, done_ = 0;
    std::string minute_;
};

// Every monostatic displacement column of direction K replaced by rho omega^2 inv(A) B_K times it, in
// chunks of luea2 word 2 columns: W1 holds the columns read, W2 the products, each column in its R T
// slot with the node values first.
void piabu(int32_t k, std::vector<dcomplex>& w1, std::vector<dcomplex>& w2) {
    const int32_t unit = mono_unit(k);
    const exchange::ColumnLayout layout = layout_of(luea3);
    const int64_t slot = layout.values();
    const int32_t chunk = std::max(luea2.chunk2, 1);
    const int32_t p = luea2.directions, n = zebct3.n;
    Progress progress(p);
    for (int32_t p0 = 0; p0 < p; p0 += chunk) {
        const int32_t m = std::min(chunk, p - p0);
        std::fill_n(w2.begin(), m * slot, dcomplex{});
        for (int32_t c = 1; c <= m; ++c)
            exchange::read_column(unit, layout, exchange::kMonoHeader, p0 + c,
                                  std::span<dcomplex>(w1).subspan((c - 1) * slot, slot));
        blas::zgemm('N', 'N', n, m, n, rho_omega2(), matri1.ptr, zebct3.rows, w1.data(), static_cast<int32_t>(slot),
                    0.0, w2.data(), static_cast<int32_t>(slot));
        for (int32_t c = 1; c <= m; ++c)
            exchange::write_column(unit, layout, exchange::kMonoHeader, p0 + c,
                                   std::span<const dcomplex>(w2).subspan((c - 1) * slot, slot));
        progress.done(m);
    }
}

// PRESM := PRESM - the rewritten monostatic displacement columns of every direction, in chunks of
// luea2 word 1 columns.
void diapiu(std::vector<dcomplex>& w1, std::vector<dcomplex>& w2) {
    const exchange::ColumnLayout layout = layout_of(luea1);
    const int64_t slot = layout.values();
    const int32_t chunk = std::max(luea2.chunk1, 1);
    const int32_t p = luea2.directions;
    for (int32_t p0 = 0; p0 < p; p0 += chunk) {
        const int32_t m = std::min(chunk, p - p0);
        auto read = [&](int32_t unit, std::vector<dcomplex>& into) {
            for (int32_t c = 1; c <= m; ++c)
                exchange::read_column(unit, layout, exchange::kPresmHeader, p0 + c,
                                      std::span<dcomplex>(into).subspan((c - 1) * slot, slot));
        };
        read(luunit.presm, w1);
        for (int32_t k : directions()) {
            read(mono_unit(k), w2);
            for (int64_t t = 0; t < m * slot; ++t) w1[t] -= w2[t];
        }
        for (int32_t c = 1; c <= m; ++c)
            exchange::write_column(luunit.presm, layout, exchange::kPresmHeader, p0 + c,
                                   std::span<const dcomplex>(w1).subspan((c - 1) * slot, slot));
    }
}

// The monostatic displacements of direction K (UXMONO, UYMONO, UZMONO) into their named array of umono,
// every column's first n values, before piabu replaces the columns by their products: the far field takes
// the velocity term of the displacements themselves.
void keep_monostatic_displacements(int32_t k) {
    static constexpr std::string_view kNames[3] = {"UXMONO", "UYMONO", "UZMONO"};
    Anchor<dcomplex>& kept = k == 1 ? umono.x : k == 2 ? umono.y : umono.z;
    const int32_t n = zebct3.n, p = luea2.directions;
    const exchange::ColumnLayout layout = layout_of(luea3);
    if (!allocate_array(kNames[k - 1], kept, std::max<int64_t>(int64_t{n} * p, 1))) {
        lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(int64_t{n} * p, INT32_MAX)));
        fatal_message(kSomprs, kNoMemory, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
    std::vector<dcomplex> column = work_area(layout.values());
    for (int32_t c = 1; c <= p; ++c) {
        exchange::read_column(mono_unit(k), layout, exchange::kMonoHeader, c, column);
        std::copy_n(column.begin(), n, &kept(int64_t{c - 1} * n + 1));
    }
}

void product_message(std::string_view key, int32_t num, bool blank) {
    time_text();
    nwpage(2);
    if (blank) listing_blank_line();
    vormsg(key, lunit.listing, num);  // messages: SOMPR1 1 2 3 4 5 6 7; SOMPR2 1
    vormsg(key, lunit.term_out, num);
}

void sompr1() {
    for (int32_t k : directions()) {
        product_message(kSompr1, k, false);
        memiab(k);
        muliab(k);
    }
    if (luunit.matb != 0) piapib();
    if (luunit.presm != 0 && zebct3.generation == kPostVor) {
        const int64_t slot = layout_of(luea3).values();
        {
            const int64_t chunk = std::min(std::max(luea2.chunk2, 1), std::max(luea2.directions, 1));
            std::vector<dcomplex> w1 = work_area(chunk * slot), w2 = work_area(chunk * slot);
            for (int32_t k : directions()) {
                product_message(kSompr1, 3 + k, true);
                memiab(k);
                keep_monostatic_displacements(k);
                piabu(k, w1, w2);
            }
        }
        product_message(kSompr1, 7, true);
        const int64_t chunk = std::min(std::max(luea2.chunk1, 1), std::max(luea2.directions, 1));
        std::vector<dcomplex> w1 = work_area(chunk * slot), w2 = work_area(chunk * slot);
        diapiu(w1, w2);
        const int32_t rewritten[] = {luunit.presm, luea3.uxmono, luea3.uymono, luea3.uzmono};
        seal_monostatic_pair(rewritten);
    }
}

void sompr2() {
    product_message(kSompr2, 1, false);
    // The rigid baffle assembles no system in these modes: "A" holds the matrix read from MATA.
    if (!matri1.allocated() && !allocate_array("A", matri1, zebct3.terms)) {
        lvlctr.set_int(4, zebct3.terms);
        fatal_message(kSomprs, kNoMemory, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
    memiab(1);
    muliab(1);
    sbfd1();
}

}  // namespace

void somprs() {
    trace_stage("somprs");
    timer.start = second();
    time_text();
    nwpage(2);
    listing_blank_line();
    vormsg(kSomprs, lunit.term_out, 1);
    vormsg(kSomprs, lunit.listing, 1);
    if (zebct3.formulation == kRigidBaffle)
        sompr2();
    else
        sompr1();
    release_array("A", matri1);
    timer.assembly += second() - timer.start;
}

}  // namespace zeb
