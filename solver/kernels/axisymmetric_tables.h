// The tables of the axisymmetric integration: the Gauss-Legendre rules of orders 1 to NMAX ("XGAXI ",
// "PGAXI "), the ring points and unit normals of the element being integrated ("CPIAXI", "CNOAXI"), held by
// their anchors gauss6 to gauss9, and the meridian table WORK of one generating-line element.
#pragma once

#include <cstdint>

#include "runtime/named_arrays.h"
#include "runtime/tables.h"

namespace zeb {

constexpr int32_t kAxiMaxPoints = 300;  // largest count of line or ring points (NMAX bound)

// The meridian table WORK of one 3-node generating-line element, 300 rows by 7 columns: for line point i,
// WORK(i, a) = r J N_a (a = 1 to 3, no quadrature weight), WORK(i, 4) = R'/J, WORK(i, 5) = Z'/J,
// WORK(i, 6) = r, WORK(i, 7) = J, read as work(i, c). Owned by the caller.
using MeridianWork = Table2<double, kAxiMaxPoints, 7>;
static_assert(sizeof(MeridianWork) == 7 * kAxiMaxPoints * 8);

// Anchors of the axisymmetric named arrays: gauss6 "XGAXI " and gauss7 "PGAXI " (NMAX x NMAX each), and
// the three arrays of gauss8 "CPIAXI" and of gauss9 "CNOAXI" (NMAX x NMAX, NMAX x NMAX and NMAX), array c
// (index word 2 + c) at a(c).
struct RingAnchors {
    Table<Anchor<double>, 3> a;
};
extern Anchor<double> gauss6;
extern Anchor<double> gauss7;
extern RingAnchors gauss8;
extern RingAnchors gauss9;

// The tables as the kernels read them, for the leading dimension NMAX of their allocation (gauss1 word 5).
// x(i, n), w(i, n): point i of the n-point rule. Ring point (i, j) of line point i: px(i, j) = r_i cos phi_j,
// py(i, j) = r_i sin phi_j, pz(i) = z_i; its unit normal nx(i, j) = -t_z cos phi_j, ny(i, j) = -t_z sin phi_j,
// nz(i) = t_r.
struct AxiTables {
    int32_t ld;
    double* xg;
    double* pg;
    double* cpi[3];
    double* cno[3];
    int32_t ldr = 0;  // leading dimension of the ring tables: NMAX for the anchors', the line count in a copy

    // The tables of the anchors for NMAX = gauss1 word 5.
    static AxiTables current();

    double x(int32_t i, int32_t n) const { return xg[(n - 1) * ld + (i - 1)]; }
    double w(int32_t i, int32_t n) const { return pg[(n - 1) * ld + (i - 1)]; }
    double& px(int32_t i, int32_t j) const { return cpi[0][(j - 1) * ldr + (i - 1)]; }
    double& py(int32_t i, int32_t j) const { return cpi[1][(j - 1) * ldr + (i - 1)]; }
    double& pz(int32_t i) const { return cpi[2][i - 1]; }
    double& nx(int32_t i, int32_t j) const { return cno[0][(j - 1) * ldr + (i - 1)]; }
    double& ny(int32_t i, int32_t j) const { return cno[1][(j - 1) * ldr + (i - 1)]; }
    double& nz(int32_t i) const { return cno[2][i - 1]; }
};

// The ring rule the ring kernels read: the tables and the line and ring counts. By default those of the
// anchors and gauss1 words 1 and 2; a RingRuleScope puts the rule of one element (its tables copied) in
// force on its own thread only, so that threads may integrate different elements at once.
struct RingRule {
    AxiTables t;
    int32_t ng1, ng2;
};
RingRule ring_rule();

class RingRuleScope {
public:
    explicit RingRuleScope(const RingRule& rule);
    ~RingRuleScope();
    RingRuleScope(const RingRuleScope&) = delete;
    RingRuleScope& operator=(const RingRuleScope&) = delete;

private:
    const RingRule* before_;
};

// Releases the axisymmetric arrays at the end of a stage, with NMAX = gauss1 word 5 as at their
// allocation: "PGAXI ", "XGAXI ", the three "CNOAXI" and the three "CPIAXI", each reported on the listing.
void libaxi();

}  // namespace zeb
