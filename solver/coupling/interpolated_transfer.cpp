// The frequency phase of a three-dimensional body: intfrq interpolates Ã, B̃x, B̃y, B̃z into block files;
// traitb loads each B̃c into A as work space, puts the propagation factor back and adds its products with
// the node vectors of the radiation cases to the right-hand sides; traita then loads Ã, puts the factor
// back and subtracts the free terms stored by the run at f2. The helpers shared with the meridian's
// frequency phase live here too.
#include "solver/coupling/interpolated_transfer.h"

#include <cmath>
#include <string>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/assembly/incident_field.h"
#include "solver/assembly/monostatic_rhs.h"
#include "solver/control/made_by_check.h"
#include "solver/coupling/coupling.h"
#include "solver/kernels/blas.h"
#include "solver/solution/frequency_interpolation.h"
#include "solver/state/interpolation_blocks.h"
#include "solver/state/run_blocks.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

constexpr int32_t kRemoveBounds = 1;
constexpr std::string_view kTraita = "TRAITA  ";

// The time of day on the listing and then on the terminal, after one line of page control.
void listing_banner(std::string_view key, int32_t num) {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg(key, lunit.listing, num);  // messages: TRAITA 2; TRAITB 1
    vormsg(key, lunit.term_out, num);
}

// The n columns of the block file LNAME on key LU into A from column 1, leading dimension LD.
void load_block_file(std::string_view lname, int32_t lu, int32_t ld) {
    const int32_t n = zebct3.n;
    for (int32_t q = 1; q <= n; ++q)
        frdblk(zebct0.view(), lname, q, matri1.ptr + int64_t{q - 1} * ld, static_cast<int32_t>(16 * int64_t{n}), lu);
}

}  // namespace

std::complex<double> propagation_factor(double k, double d) {
    const double phase = k * d;
    return {std::cos(phase), time_convention_sign() > 0.0 ? -std::sin(phase) : std::sin(phase)};
}

void restore_node_phases(std::complex<double>* a, int32_t ld) {
    const int32_t n = zebct3.n;
    const double k = zebct2.k;
#pragma omp parallel for schedule(static)
    for (int32_t q = 1; q <= n; ++q) {
        dcomplex* column = a + int64_t{q - 1} * ld;
        const float xq = xyzpt1.xyz(1, q), yq = xyzpt1.xyz(2, q), zq = xyzpt1.xyz(3, q);
        for (int32_t p = 1; p <= n; ++p) {
            const float dx = xq - xyzpt1.xyz(1, p), dy = yq - xyzpt1.xyz(2, p), dz = zq - xyzpt1.xyz(3, p);
            const auto r = static_cast<float>(std::sqrt(double{dx} * dx + double{dy} * dy + double{dz} * dz));
            column[p - 1] *= propagation_factor(k, r);
        }
    }
}

void source_gradients(bool meridian) {
    const int32_t n = zebct3.n;
    const double k = zebct2.k;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) != kPointSources) continue;
        Anchor<dcomplex>* u[3] = {&depla1.data(l), meridian ? nullptr : &depla2.data(l), &depla3.data(l)};
        for (Anchor<dcomplex>* a : u)
            if (a != nullptr) std::fill(a->ptr, a->ptr + n, dcomplex{});
        for (int32_t s = 1; s <= sourc2(l); ++s) {
            const float q = sourc1.qs(s, l), xs = sourc1.xs(s, l), ys = meridian ? 0.0f : sourc1.ys(s, l),
                        zs = sourc1.zs(s, l);
            for (int32_t p = 1; p <= n; ++p) {
                const float xp = xyzpt1.xyz(1, p), yp = meridian ? 0.0f : xyzpt1.xyz(2, p), zp = xyzpt1.xyz(3, p);
                const double dx = double{xs} - xp, dy = double{ys} - yp, dz = double{zs} - zp;
                const double r = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
                const double c = std::cos(k * r), sn = std::sin(k * r);
                // q e^{ikr} (ikr - 1) / r^3: the gradient of q e^{ikr} / r along (x_p - x_s) / r.
                const dcomplex g = double{q} * dcomplex(-c / r - k * sn, k * c - sn / r) / (r * r);
                (*u[0])(p) += g * (double{xp} - xs);
                if (u[1] != nullptr) (*u[1])(p) += g * (double{yp} - ys);
                (*u[2])(p) += g * (double{zp} - zs);
            }
        }
        if (zebct2.time_sign == 1.0f)
            for (Anchor<dcomplex>* a : u)
                if (a != nullptr)
                    for (int32_t p = 1; p <= n; ++p) (*a)(p) = std::conj((*a)(p));
    }
}

void free_terms_on_diagonal(std::string_view key, int32_t bad_alpha, int32_t bad_record, std::string_view line_format) {
    const int32_t n = zebct3.n, ld = zebct3.rows;
    std::vector<int32_t> counts;
    std::vector<double> alpha;
    const bool read = exchange::read_vecalp(luunit.vecalp, counts, alpha);
    clsf(luunit.vecalp);
    bool whole = read && counts.size() == static_cast<std::size_t>(n);
    for (std::size_t p = 0; whole && p < counts.size(); ++p) whole = counts[p] == n;
    if (!whole) {
        lvlctr.set_int(4, read ? static_cast<int32_t>(counts.size()) : 0);
        lvlctr.set_int(5, n);
        fatal_message(key, bad_record, kRefusedExit, FatalUnits::terminal_listing, 2);  // messages: TRAITA 3; PECXES 3
    }
    for (int32_t p = 1; p <= n; ++p) matr13(p) = alpha[static_cast<std::size_t>(p - 1)];
    for (int32_t p = 1; p <= n; ++p) {
        const double a = matr13(p);
        // A free term is a solid-angle fraction below 1; 1 or more, or not a number, is no node of a surface.
        if (!(a < 1.0)) {
            lvlctr.set_int(4, p);
            lvlctr.set_real(5, static_cast<float>(a));
            // messages: TRAITA 1; PECXES 2
            fatal_message(key, bad_alpha, kRefusedExit, FatalUnits::listing_terminal, 2);
        }
        if (ctrimp.print_level > 1) {
            nwpage(1);
            fmt::write(lunit.listing, line_format, p, a);
        }
    }
    for (int32_t p = 1; p <= n; ++p) matri1.ptr[int64_t{p - 1} * ld + p - 1] -= matr13(p);
}

void traitb() {
    const double rho_omega2 = zebct2.omega * double{mater.density} * zebct2.omega;
    listing_banner("TRAITB  ", 1);
    source_gradients(false);
    if (zebct3.load_kinds != 2) {
        const int32_t n = zebct3.n;
        struct Component {
            std::string_view lname;
            int32_t* lu;
            DisplacementAnchor* u;
        };
        const Component components[] = {{"MATBX   ", &luiff.matbx, &depla1},
                                        {"MATBY   ", &luiff.matby, &depla2},
                                        {"MATBZ   ", &luiff.matbz, &depla3}};
        for (const Component& c : components) {
            load_block_file(c.lname, *c.lu, n);
            restore_node_phases(matri1.ptr, n);
            for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
                const int32_t kind = zebct3.load_kind(l);
                if (kind != 1 && kind != 2) continue;
                const double f = kind == 1 ? 1.0 : rho_omega2;
                blas::zgemv('N', n, n, f, matri1.ptr, n, c.u->data(l).ptr, 1, 1.0,
                            matri9.b.ptr + int64_t{l - 1} * matri9.ld, 1);
            }
            clsf(*c.lu);
            del(c.lname);
        }
    }
    if (zebct3.load_kinds == 2 || zebct3.load_kinds == 3) {
        int32_t ncol = 0;
        pibst1(ncol);
        pimst1();
    }
}

void traita() {
    listing_banner(kTraita, 2);
    const int32_t ld = zebct3.rows;
    load_block_file("MATA    ", luunit.mata, ld);
    clsf(luunit.mata);
    del("MATA    ");
    restore_node_phases(matri1.ptr, ld);
    free_terms_on_diagonal(kTraita, 1, 3, "('  Alpha (',I5,')= ',1P,E10.3)");
    // Deleted with the other bound files and their records when the run has ended with 0: a run that stops
    // keeps its inputs.
    if (zebct3.bound_files == kRemoveBounds) {
        delend("VECALP  ");
        remove_bound_records_at_success();
    }
}

void pstifr() {
    trace_stage("pstifr");
    timer.start = second();
    timep(timer1.time);
    nwpage(2);
    rio::write_line(lunit.listing, "");
    lvlctr.set_text(4, timer1.time.view());
    vormsg("PSTIFR  ", lunit.term_out, 1);
    vormsg("PSTIFR  ", lunit.listing, 1);
    intfrq();
    traitb();
    traita();
    timer.assembly += second() - timer.start;
}

}  // namespace zeb
