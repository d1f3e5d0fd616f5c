// The near-field ring integrals of a 3-node generating line for points close to the surface, where a fixed
// count of azimuthal points would have to be large: the azimuth is graded toward the point's own meridian
// plane (a sinh map, which turns the near-singular 1/R into a smooth integrand) and counted per ring from the
// point's distance and the ring's wavelengths, so a few tens of points integrate what a uniform rule needs
// hundreds for. Pure computation on the caller's values: safe on several threads at once.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace zeb {

// The constants of one evaluation: wave number K, harmonic M (the weight cos(M phi)), the time-sign factor
// SIGN (+1 under "+IWT", -1 otherwise) and which of the two terms are wanted.
struct RingFieldRun {
    double k;
    int32_t m;
    double sign;
    bool velocity, pressure;
};

// One generating line of node radii R and axial coordinates Z (local nodes 1 to 3), on line rules from a
// fine one for points near the element to coarser ones for points farther away.
class RingLine {
public:
    RingLine(const float* r, const float* z);

    // The element's terms at the point (RHO, 0, ZP), on the scale of ifaxi: FG(a) the integral of
    // N_a e^{ikR}/R over the whole ring, FH(a) that of N_a (i/k) dn_y[e^{ikR}/R] (conjugate kernels under
    // "+IWT"), both weighted with cos(m phi). Clears what it fills.
    void integrals(const RingFieldRun& run, double rho, double zp, std::complex<double>* fh,
                   std::complex<double>* fg) const;

private:
    struct LinePoint {
        double r, z, tr, tz;
        double f[3];  // r J N_a times the line weight
    };
    std::vector<LinePoint> rules_[4];  // the line points of the rules from the finest to the coarsest
    double rc_, zc_, length_;          // the element's middle node and its chord
};

// The azimuthal integrals over the half turn phi in [0, pi] for the point (RHO, 0, ZP) and the ring of
// radius R at axial coordinate Z with unit tangent (TR, TZ) along the line (normal (-TZ, TR)):
//   A = int cos(m phi) e^{ikR}/R dphi,  B = int cos(m phi) e^{ikR} ((y - x).n) (k + i/R)/R^2 dphi,
// on the graded rule. Exposed for its test.
void ring_sums(double k, int32_t m, double rho, double zp, double r, double z, double tr, double tz,
               std::complex<double>& a, std::complex<double>& b);

}  // namespace zeb
