// The anchors of the axisymmetric tables, their view for the kernels, and their release at the end of a
// stage (the Gauss set-up of each stage allocates them).
#include "solver/kernels/axisymmetric_tables.h"

#include "solver/state/run_blocks.h"

namespace zeb {

Anchor<double> gauss6;
Anchor<double> gauss7;
RingAnchors gauss8;
RingAnchors gauss9;

AxiTables AxiTables::current() {
    return AxiTables{gauss1.nmax,
                     gauss6.ptr,
                     gauss7.ptr,
                     {gauss8.a(1).ptr, gauss8.a(2).ptr, gauss8.a(3).ptr},
                     {gauss9.a(1).ptr, gauss9.a(2).ptr, gauss9.a(3).ptr},
                     gauss1.nmax};
}

namespace {
thread_local const RingRule* rule_in_force = nullptr;
}

RingRule ring_rule() {
    if (rule_in_force != nullptr) return *rule_in_force;
    return RingRule{AxiTables::current(), gauss1.ng1, gauss1.ng2};
}

RingRuleScope::RingRuleScope(const RingRule& rule) : before_(rule_in_force) { rule_in_force = &rule; }
RingRuleScope::~RingRuleScope() { rule_in_force = before_; }

namespace {

// The release triple of one array of COUNT 64-bit reals.
void release(const char* name, Anchor<double>& anchor, int64_t count) {
    const int64_t bytes = 8 * count;
    tabdyn(name, bytes, 2);
    freevs(anchor, count, 8);
    impdyn(bytes, 2);
}

}  // namespace

void libaxi() {
    const int64_t nmax = gauss1.nmax;
    const int64_t square = nmax * nmax;
    release("PGAXI ", gauss7, square);
    release("XGAXI ", gauss6, square);
    release("CNOAXI", gauss9.a(1), square);
    release("CNOAXI", gauss9.a(2), square);
    release("CNOAXI", gauss9.a(3), nmax);
    release("CPIAXI", gauss8.a(1), square);
    release("CPIAXI", gauss8.a(2), square);
    release("CPIAXI", gauss8.a(3), nmax);
}

}  // namespace zeb
