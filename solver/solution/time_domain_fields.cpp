// The field points of the time domain. Their coefficients do not change from step to step: mdcptr has
// every element integrated against every point once, onto the scratch file MATID, and after each step
// pcptr1 rereads them and adds the retarded contributions of the surface pressure history to PF. PF holds
// the radiated pressure only.
#include <algorithm>
#include <cmath>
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
    static MeridianWork work;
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
        for (int32_t k = 0; k < kElementNodes; ++k) head.put(unrm[k][0]).put(unrm[k][2]);
        rio::write_record(lu, head.bytes());

        const int32_t ng0 = gauss1.ng2;
        gauss1.ng2 = field_ring_count(ng0 * 2.0 * zebct1.pi * r[1] / zebct2.wavelength);
        p3n2d(r, z, work, gauss1.ng1, gauss1.ng2);
        for (int32_t p = 1; p <= nf; ++p) {
            double c[3 * kElementNodes];
            cidtr(dirc6.px(p), dirc6.pz(p), work, c, c + 3, c + 6);
            rio::write_record(lu, std::as_bytes(std::span<const double>(c, 3 * kElementNodes)));
        }
        gauss1.ng2 = ng0;
    }
}

void pcptr1() {
    const int32_t m = zebtrn1.step, nf = dirc7.npoints, n = zebct3.n, lu = zebtrn9.matid;
    const double t = static_cast<double>(static_cast<long double>(m) * static_cast<long double>(zebtrn8.dt));
    const double c = zebct2.c, dt = zebtrn8.dt;
    rio::rewind(lu);
    double* pf = &zebtr10(int64_t{m - 1} * nf + 1);
    const double* ptr = zebtrn6.ptr;
    auto history = [&](int32_t node, int32_t step) { return ptr[int64_t{step - 1} * n + node - 1]; };
    std::vector<std::byte> head;
    for (int32_t e = 1; e <= zebct3.ne; ++e) {
        if (rio::read_record(lu, head) != 0) rio::fatal(lu, "end of file in the element records");
        rio::RecordIn rec(lu, std::move(head));
        int32_t nodes[kElementNodes];
        rec.get(std::span<int32_t>(nodes, kElementNodes));
        double coef[3 * kElementNodes];
        const std::span<std::byte> record = std::as_writable_bytes(std::span<double>(coef, 3 * kElementNodes));
        for (int32_t p = 1; p <= nf; ++p) {
            if (rio::read_record(lu, record) != 0) rio::fatal(lu, "end of file in the field-point coefficients");
            const double xp = dirc6.px(p), zp = dirc6.pz(p);
            for (int32_t k = 0; k < kElementNodes; ++k) {
                const int32_t node = nodes[k];
                const double dx = static_cast<double>(xyzpt1.xyz(1, node)) - xp;
                const double dz = static_cast<double>(xyzpt1.xyz(3, node)) - zp;
                const float d = static_cast<float>(std::sqrt(dx * dx + dz * dz));
                const double tau = t - static_cast<double>(d) / c;
                const int32_t lag = retarded_step(tau, dt);
                if (lag < 1) continue;
                // The node's pressure at the retarded time, linear between the steps around it.
                const double c3 = coef[6 + k], w = retarded_weight(tau, dt, lag);
                pf[p - 1] += c3 * w * history(node, lag);
                if (lag > 1) pf[p - 1] += c3 * (1.0 - w) * history(node, lag - 1);
            }
        }
    }
}

}  // namespace zeb
