// K(M1) = ln 4 + sum a_i M1^i - ln(M1) (1/2 + sum b_i M1^i) and E(M1) = 1 + sum c_i M1^i - ln(M1) sum d_i M1^i,
// i = 1 to 10, each sum by Horner's rule from the highest power. The logarithmic terms carry the singular
// behaviour of K near m = 1, where a ring point comes close to the collocation point.
#include "solver/kernels/elliptic.h"

#include <cmath>

namespace zeb {

namespace {

constexpr double kLn4 = 1.3862943611198906;

constexpr double kA[10] = {0.09657359028085626,   0.03088514627130519,   0.014938013532687165, 0.008789801874555065,
                           0.006179627446053318,  0.0068479092826245055, 0.009848929322176894, 0.008003003980649985,
                           0.0022966348983969585, 0.00013930878570066467};
constexpr double kB[10] = {0.12499999999990809,   0.07031249973903836,   0.0488280419068624,   0.0373777397586236,
                           0.03012484901289893,   0.02393191332311079,   0.015530941631977204, 0.005973904299155429,
                           0.0009215546349632498, 0.00002970028096655561};
constexpr double kC[10] = {0.44314718056088953,   0.056805194567559156,  0.02183181167613048,  0.011569595745295402,
                           0.007595093422559433,  0.007820404060959555,  0.010770635039866456, 0.008638442173604075,
                           0.0024685033304607225, 0.00014946621757181328};
constexpr double kD[10] = {0.24999999999990177,   0.09374999972120314,    0.05859366125553149,  0.0427178905473831,
                           0.033478943665761624,  0.026145014700313877,   0.016804023346363384, 0.006432146586438302,
                           0.0009898332846225385, 0.000031859195655501574};

// sum_{i=1..10} c_i x^i by Horner's rule from the highest power.
double series(const double (&c)[10], double x) {
    double s = 0.0;
    for (int i = 9; i >= 0; --i) s = (s + c[i]) * x;
    return s;
}

}  // namespace

double dvalk(double m1) { return kLn4 + series(kA, m1) - std::log(m1) * (0.5 + series(kB, m1)); }

KParts dvalk_parts(double m1) { return {kLn4 + series(kA, m1), 0.5 + series(kB, m1)}; }

double dvale(double m1) { return 1.0 + series(kC, m1) - std::log(m1) * series(kD, m1); }

}  // namespace zeb
