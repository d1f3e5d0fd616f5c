// Monostatic right-hand sides. By reciprocity the back-scattered field of a plane wave arriving from an
// observation direction is the solution for a wave propagating towards the body from that direction;
// the vectors are solved with the load cases and summed by the far-field stage.
#include "solver/assembly/monostatic_rhs.h"

#include <cmath>
#include <complex>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/block_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kMaxRecordTerms = 16777215;  // values of one record of VECMST
constexpr double kWeight = 1.0e-6;             // amplitude of the monostatic incident waves

// The planes (indices 0 to 2 into the list of planes without load symmetry) that symmetry operation Q of
// N planes mirrors, as a bit set: one plane 1; two 1, 2, both; three 1, 2, 3, 12, 13, 23, all.
uint32_t operation_planes(int32_t n, int32_t q) {
    static constexpr uint32_t kTwo[] = {0b01, 0b10, 0b11};
    static constexpr uint32_t kThree[] = {0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111};
    if (n == 1) return q == 1 ? 0b1 : 0;
    if (n == 2) return q >= 1 && q <= 3 ? kTwo[q - 1] : 0;
    if (n == 3) return q >= 1 && q <= 7 ? kThree[q - 1] : 0;
    return 0;
}

bool monostatic(int32_t k) { return dirc7.mode(k) == kMonostatic; }

// The swept angle of direction J of diagram K, in radians.
double swept_angle(int32_t k, int32_t j) { return dirc5(k, j); }

void write_vector_records(const std::vector<dcomplex>& v, int32_t& irec) {
    const int32_t nrec = dirc7.mono_records, nterm = dirc7.mono_values;
    if (zebct3.generation == kPreVor) {
        // PRESM: the vector is column (irec - 1) / R + 1 behind the header record.
        const exchange::ColumnLayout layout = exchange::presm_layout(zebct3.n);
        const int64_t column = (irec - exchange::kPresmHeader) / layout.records + 1;
        exchange::write_column(luunit.presm, layout, exchange::kPresmHeader, column,
                               std::span<const dcomplex>(v.data(), static_cast<std::size_t>(layout.values())));
        irec += layout.records;
        return;
    }
    for (int32_t r = 1; r <= nrec; ++r) {
        irec += 1;
        const dcomplex* part = v.data() + static_cast<std::size_t>(r - 1) * nterm;
        fwrblk(zebct0.view(), "VECMST  ", irec, part, dirc7.mono_record_bytes, dirc7.vecmst_unit);
    }
}

// The block file of the monostatic vectors, every record written as zeros, and its size on the listing.
void set_up_vector_file(int32_t n, int32_t nd) {
    if (presnt("VECMST  ") == 1) del("VECMST  ");
    dirc7.vecmst_unit = 0;
    const int32_t nrec = (n + kMaxRecordTerms - 1) / kMaxRecordTerms;
    const int32_t nterm = nrec > 0 ? (n + nrec - 1) / nrec : 0;
    dirc7.mono_records = nrec;
    dirc7.mono_values = nterm;
    dirc7.mono_record_bytes = 16 * nterm;
    int32_t ntot = 0;
    for (int32_t k = 1; k <= nd; ++k)
        if (monostatic(k)) ntot += nrec * dirc7.ndir(k);
    nwpage(7);
    vormsg("PIMST1  ", lunit.listing, 1);
    const int32_t values[] = {nrec, ntot, nterm, dirc7.mono_record_bytes};
    for (int32_t m = 0; m < 4; ++m) {
        lvlctr.set_int(4, values[m]);
        vormsg("PIMST1  ", lunit.listing, m + 2);  // messages: PIMST1 2 3 4 5
    }
    const float kb = static_cast<float>(ntot) * static_cast<float>(dirc7.mono_record_bytes) / 1024.0f;
    lvlctr.set_real(4, kb < 1000.0f ? kb : kb / 1024.0f);
    vormsg("PIMST1  ", lunit.listing, kb < 1000.0f ? 6 : 7);  // messages: PIMST1 6 7
    taklu(dirc7.vecmst_unit);
    if (ntot <= 0) return;
    const std::vector<dcomplex> zeros(static_cast<std::size_t>(nterm));
    fwrblk(zebct0.view(), "VECMST  ", ntot, zeros.data(), dirc7.mono_record_bytes, dirc7.vecmst_unit);
    for (int32_t r = 1; r <= ntot; ++r)
        fwrblk(zebct0.view(), "VECMST  ", r, zeros.data(), dirc7.mono_record_bytes, dirc7.vecmst_unit);
}

}  // namespace

void pimst1() {
    const int32_t n = zebct3.n, nd = dirc7.nfar;
    bool any = false;
    for (int32_t k = 1; k <= nd; ++k) any = any || monostatic(k);
    if (zebct3.generation == 0 && nd >= 1 && any) set_up_vector_file(n, nd);

    const int32_t ncase = sympb2.cases;
    const bool decomposed = sympb2.decomposed == 1;
    const double eps0 = decomposed ? kWeight / ncase : kWeight;
    int32_t irec = 0;
    int32_t diagrams = 0, directions = 0;
    if (zebct3.generation == kPreVor) {
        irec = 1;
        for (int32_t k = 1; k <= nd; ++k) {
            if (!monostatic(k)) continue;
            diagrams += 1;
            directions += dirc7.ndir(k);
        }
    }
    const double pi = zebct1.pi, kw = zebct2.k;
    std::vector<dcomplex> v(static_cast<std::size_t>(std::max(n, dirc7.mono_records * dirc7.mono_values)));
    bool first = true;
    for (int32_t k = 1; k <= nd; ++k) {
        if (!monostatic(k)) continue;
        if (first && zebct3.generation == kPreVor) {
            exchange::write_presm_header(luunit.presm, {diagrams, directions, n});
        }
        first = false;
        const bool sweeps_phi = dirc7.form(k) == kThetaFixed;
        const double fixed = pi * dirc6.fixed(k) / 180.0;
        for (int32_t j = 1; j <= dirc7.ndir(k); ++j) {
            std::fill(v.begin(), v.end(), dcomplex{});
            for (int32_t s = 1; s <= ncase; ++s) {
                double theta = sweeps_phi ? fixed : 0.0, phi = sweeps_phi ? 0.0 : fixed;
                double thetai = theta, phii = phi, eps = eps0;
                if (decomposed && s >= 2) {
                    elmst(s, eps0, eps, k, j, theta, phi, thetai, phii);
                } else {
                    (sweeps_phi ? phi : theta) = swept_angle(k, j);
                    thetai = theta + pi;
                    phii = phi;
                }
                const double dx = std::sin(thetai) * std::cos(phii), dy = std::sin(thetai) * std::sin(phii),
                             dz = std::cos(thetai);
                for (int32_t i = 1; i <= n; ++i) {
                    const float* p = xyzpt1.xyz.column(i);
                    v[i - 1] -= eps * std::polar(1.0, kw * (p[0] * dx + p[1] * dy + p[2] * dz));
                }
            }
            if (zebct2.time_sign == 1.0f)
                for (int32_t i = 0; i < n; ++i) v[i] = std::conj(v[i]);
            write_vector_records(v, irec);
        }
    }
}

void elmst(int32_t is, double eps0, double& eps, int32_t k, int32_t j, double& theta, double& phi, double& thetai,
           double& phii) {
    const double pi = zebct1.pi;
    if (dirc7.form(k) == kThetaFixed) {
        phi = phii = swept_angle(k, j);
    } else {
        theta = thetai = swept_angle(k, j);
    }
    // The planes without load symmetry of the problem; the decomposition case has turned them into
    // load-symmetry planes, keeping their count in sympb2 word 12.
    const int32_t nplanes = sympb2.full_nf;
    const int32_t q = is - 1;
    const uint32_t mirrored = operation_planes(nplanes, q);
    bool xoy = false, xoz = false, yoz = false;
    for (int32_t p = 1; p <= nplanes; ++p) {
        if (!(mirrored & (1u << (p - 1)))) continue;
        const int32_t code = sympb2.free_planes(p);
        xoy = xoy || code == 1;
        xoz = xoz || code == 2;
        yoz = yoz || code == 3;
    }
    // The image of the observation direction: XOY turns theta into pi - theta; XOZ phi into 2 pi - phi;
    // YOZ phi into pi - phi (3 pi - phi beyond pi); XOZ with YOZ phi into phi + pi (phi - pi beyond pi).
    thetai = xoy ? pi - theta : theta;
    if (xoz && yoz)
        phii = phi <= pi ? phi + pi : phi - pi;
    else if (xoz)
        phii = 2.0 * pi - phi;
    else if (yoz)
        phii = phi <= pi ? pi - phi : 3.0 * pi - phi;
    else
        phii = phi;
    thetai += pi;
    // The case sign: -1 for each antisymmetric plane of the current case that the operation mirrors.
    const std::string_view pattern = case_pattern(nplanes, sympb2.current_case);
    eps = eps0;
    for (int32_t p = 0; p < nplanes && p < static_cast<int32_t>(pattern.size()); ++p)
        if (pattern[p] == 'A' && (mirrored & (1u << p))) eps = -eps;
}

}  // namespace zeb
