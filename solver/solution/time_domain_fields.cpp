// The field points of the time domain. Their coefficients do not change from step to step: mdcptr has
// every element integrated against every point once, onto the scratch file MATID, and after each step
// pcptr1 rereads them and adds the retarded contributions of the surface pressure history to PF. PF holds
// the radiated pressure only.
//
// Each pair (field point p, element node a) has the lag coefficients C(a, d) of ikaxi_lags, every ring
// point at its own retarded time: PF(p, m) gains C(a, d) P(N_a, m - d). MATID holds, for each element in
// order, its record (the three node numbers, then the x and z components of the unit normal at each node,
// 64-bit reals), then one record per field point:
//   FIRST(1..3), COUNT(1..3): 32-bit integers, the first lag kept (0 is the current step) and the number of
//     lags kept of each element node (COUNT 0: none);
//   then the COUNT(1) + COUNT(2) + COUNT(3) 64-bit reals C(a, FIRST(a)) .. C(a, FIRST(a) + COUNT(a) - 1),
//     node after node.
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/auxiliary_integrals.h"
#include "solver/kernels/axisymmetric_tables.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/ring_kernels.h"
#include "solver/solution/time_domain.h"
#include "solver/state/array_triples.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kCmdtr = "CMDTR   ";
constexpr std::string_view kMdcptr = "MDCPTR  ";
constexpr int32_t kNoMemory = 1;  // MDCPTR 1: no memory for PF
constexpr int32_t kMinRingPoints = 2, kMaxRingPoints = 300;
constexpr int32_t kElementNodes = 3;  // the generating lines

// nint (halves away from zero) of VALUE, at least 2; above 300: message CMDTR 1 and 300.
int32_t field_ring_count(double value) {
    int32_t n = std::max(static_cast<int32_t>(std::lround(value)), kMinRingPoints);
    if (n > kMaxRingPoints) {
        nwpage(1);
        lvlctr.set_int(4, n);
        lvlctr.set_int(5, kMaxRingPoints);
        vormsg(kCmdtr, lunit.listing, 1);
        n = kMaxRingPoints;
    }
    return n;
}

}  // namespace

void mdcptr() {
    cgauss(3);
    if (presnt("MATID   ") == 1) del("MATID   ");
    zebtrn9.matid = 0;
    opnfs("MATID   ", 0, 'U', zebtrn9.matid);
    const int64_t values = int64_t{dirc7.npoints} * zebtrn1.steps;
    if (!allocate_array("PF    ", zebtr10, values)) {
        lvlctr.set_int(4, static_cast<int32_t>(std::min<int64_t>(values * 8 / 1024, INT32_MAX)));
        fatal_message(kMdcptr, kNoMemory, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    clear_array(zebtr10);
    cmdtr();
    libaxi();
}

void cmdtr() {
    const int32_t nf = dirc7.npoints, lu = zebtrn9.matid;
    const auto table = std::make_unique<MeridianWork>();  // 16 KB: off the stack
    MeridianWork& work = *table;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        int32_t nodes[kElementNodes];
        float r[kElementNodes], z[kElementNodes];
        for (int32_t k = 0; k < kElementNodes; ++k) {
            nodes[k] = elemen.node(e, k + 1);
            r[k] = xyzpt1.xyz(1, nodes[k]);
            z[k] = xyzpt1.xyz(3, nodes[k]);
        }
        ElementLoads dep{};
        double unrm[kMaxElementNodes][3] = {};
        dpsi3(1, nodes, r, z, dep, unrm);
        rio::RecordOut head;
        head.put(std::span<const int32_t>(nodes, kElementNodes));
        double normals[2 * kElementNodes];  // x and z of each node's normal
        for (int32_t k = 0; k < kElementNodes; ++k) {
            normals[2 * k] = unrm[k][0];
            normals[2 * k + 1] = unrm[k][2];
        }
        head.put(std::span<const double>(normals));
        rio::write_record(lu, head.bytes());

        const int32_t ng0 = gauss1.ng2;
        gauss1.ng2 = field_ring_count(!(zebct2.wavelength > 0.0) ? double(ng0)
                                                                 : ng0 * 2.0 * zebct1.pi * r[1] / zebct2.wavelength);
        p3n2d(r, z, work, gauss1.ng1, gauss1.ng2);
        const double cdt = zebct2.c * zebtrn8.dt;
        std::vector<double> lags;
        for (int32_t p = 1; p <= nf; ++p) {
            const double xp = dirc6.px(p), zp = dirc6.pz(p);
            const int32_t ld = ring_lag_bound(xp, zp, work, cdt);
            lags.resize(std::size_t(kElementNodes) * std::size_t(ld));
            ikaxi_lags(xp, zp, work, cdt, 0, lags.data(), ld);
            int32_t first[kElementNodes], count[kElementNodes];
            for (int32_t a = 0; a < kElementNodes; ++a) {
                const double* ca = lags.data() + std::size_t(a) * std::size_t(ld);
                int32_t lo = 0, hi = ld - 1;
                while (lo <= hi && ca[lo] == 0.0) ++lo;
                while (hi >= lo && ca[hi] == 0.0) --hi;
                first[a] = lo;
                count[a] = hi - lo + 1;
            }
            rio::RecordOut rec;
            rec.put(std::span<const int32_t>(first, kElementNodes)).put(std::span<const int32_t>(count, kElementNodes));
            for (int32_t a = 0; a < kElementNodes; ++a)
                rec.put(std::span<const double>(lags.data() + std::size_t(a) * std::size_t(ld) + first[a],
                                                std::size_t(count[a])));
            rio::write_record(lu, rec.bytes());
        }
        gauss1.ng2 = ng0;
    }
}

void pcptr1() {
    const int32_t m = zebtrn1.step, nf = dirc7.npoints, n = zebct3.n, lu = zebtrn9.matid;
    rio::rewind(lu);
    double* pf = &zebtr10(int64_t{m - 1} * nf + 1);
    const double* ptr = zebtrn6.ptr;
    auto history = [&](int32_t node, int32_t step) { return ptr[int64_t{step - 1} * n + node - 1]; };
    std::vector<std::byte> bytes;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        if (rio::read_record(lu, bytes) != 0) rio::fatal(lu, "end of file in the element records");
        rio::RecordIn head(lu, std::move(bytes));
        int32_t nodes[kElementNodes];
        head.get(std::span<int32_t>(nodes, kElementNodes));
        for (int32_t p = 1; p <= nf; ++p) {
            bytes = std::vector<std::byte>();
            if (rio::read_record(lu, bytes) != 0) rio::fatal(lu, "end of file in the field-point coefficients");
            rio::RecordIn rec(lu, std::move(bytes));
            int32_t first[kElementNodes], count[kElementNodes];
            rec.get(std::span<int32_t>(first, kElementNodes));
            rec.get(std::span<int32_t>(count, kElementNodes));
            for (int32_t k = 0; k < kElementNodes; ++k) {
                if (count[k] < 0 || first[k] < 0) rio::fatal(lu, "field-point record with a wrong lag");
                for (int32_t j = 0; j < count[k]; ++j) {
                    const double coef = rec.get<double>();
                    const int32_t step = m - first[k] - j;
                    if (step >= 1) pf[p - 1] += coef * history(nodes[k], step);
                }
            }
        }
        bytes = std::vector<std::byte>();
    }
}

}  // namespace zeb
