// Radiation impedance and self-scattering of the last case: the reference velocity of every radiation
// case, the element loop that integrates pressure times normal velocity over the complete mesh (each
// generating element carrying its images under the geometry-only planes), and the listing of Z and D.
#include "solver/results/impedance.h"

#include <cmath>
#include <complex>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "solver/assembly/assembly.h"
#include "solver/kernels/auxiliary_integrals.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/node_loads.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/results/results.h"
#include "solver/state/array_triples.h"
#include "solver/state/stage_trace.h"

namespace zeb {

namespace {

// The stops of clcimp: a reference velocity that cannot normalise the impedance.
constexpr std::string_view kClcimp = "CLCIMP  ";
constexpr int32_t kZeroReference = 1;  // message: the reference velocity of a case is 0 or not finite
constexpr int32_t kNotAMeshNode = 2;   // message: the reference node is no node of the mesh
constexpr int32_t kStopExit = 3;

constexpr double kNoIncidentPressure = 1.0e30;  // reference pressure when node 1's is this large or more

// One element and its images under the geometry-only planes, as impel gathers them.
struct ElementSet {
    int32_t node[kMaxElementNodes] = {};
    float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};
    int32_t imel[kMaxImages] = {};
    int32_t inode[kMaxImages][kMaxElementNodes] = {};
    float xi[kMaxImages][kMaxElementNodes] = {}, yi[kMaxImages][kMaxElementNodes] = {},
          zi[kMaxImages][kMaxElementNodes] = {};
};

bool free_planes() { return sympb2.nf >= 1 && sympb2.nf <= kMaxPlanes; }
int32_t image_count() { return free_planes() ? sympb2.free_images : 0; }

// +1 under the convention +iwt (the word exactly 1.0), -1 otherwise, as every stage reads the word.
double tau() { return time_convention_sign(); }

bool radiation_case(int32_t l) { return zebct3.load_kind(l) != kScattering; }

// The surface pressure of case L at NODE, as the surface table prints it. A post-generation run keeps the
// pressure radiated by the structure in "B" and the rigid body's pressure inv(A) Pi of a scattering case in
// "BVOR" (zero for the other cases): the self-scattering of a wave case needs their sum (with "B" alone it
// printed D = 0 for a structure held still).
dcomplex pressure(int32_t node, int32_t l) {
    const int64_t at = int64_t{l - 1} * matri9.ld + node;
    const bool post = zebct3.generation == kPostVor || zebct3.generation == kPostVorTest;
    return post && matr10.allocated() ? matri9.b(at) + matr10(at) : matri9.b(at);
}

ElementSet gather(int32_t iel, int32_t nne) {
    ElementSet e;
    gather_element(iel, nne, e.node, e.x, e.y, e.z);
    for (int32_t op = 1; op <= image_count(); ++op) {
        e.imel[op - 1] = sympb2.imel(iel, op);
        gather_element(e.imel[op - 1], nne, e.inode[op - 1], e.xi[op - 1], e.yi[op - 1], e.zi[op - 1]);
    }
    return e;
}

// The load values (MODE 1) or velocity factors (MODE 2) of the element's nodes.
void node_values(int32_t mode, int32_t nne, const int32_t* node, const float* x, const float* y, const float* z,
                 ElementLoads& v) {
    double unrm[kMaxElementNodes][3];
    if (nne == 8)
        dpsi8(mode, node, x, y, z, v, unrm);
    else
        dpsi6(mode, node, x, y, z, v, unrm);
}

// The impedance integrates 6- and 8-node elements only.
int32_t node_count(int32_t iel) { return elemen.ityp(iel) == kInteg8 ? 8 : 6; }

bool skipped(int32_t iel) { return free_planes() && sympb2.elem_flag(iel) == 2; }

// The area and the load integrals of every radiation case, element by element with the kernels the
// assembly uses for them when IMPEDANC is given. A run whose assembly gathered nothing (self-scattering
// without IMPEDANC, or an operator that was not assembled here) gathers them now, over the complete mesh.
void gather_surface_sums() {
    zebct2.area = 0.0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) zebct1.vav(l) = 0.0;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        if (skipped(iel)) continue;
        const int32_t nne = node_count(iel);
        const ElementSet e = gather(iel, nne);
        if (nne == 8)
            p8n2d(e.x, e.y, e.z, gauss1.ng1, gauss1.ng2);
        else
            p6n2d(e.x, e.y, e.z, gauss1.ng1, gauss1.ng2);
        ElementLoads dep{}, depimg[kMaxImages]{};
        node_values(1, nne, e.node, e.x, e.y, e.z, dep);
        for (int32_t op = 1; op <= image_count(); ++op)
            node_values(1, nne, e.inode[op - 1], e.xi[op - 1], e.yi[op - 1], e.zi[op - 1], depimg[op - 1]);
        dpsimn(nne, e.node, e.inode, dep, depimg);
    }
}

// The largest (first on ties) of the complex roots of ux^2 + uy^2 + uz^2 over the nodes of case L.
dcomplex largest_amplitude(int32_t l) {
    dcomplex w = 0.0;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        const dcomplex ux = depla1.data(l)(i), uy = depla2.data(l)(i), uz = depla3.data(l)(i);
        const dcomplex wi = std::sqrt(ux * ux + uy * uy + uz * uz);
        if (i == 1 || std::abs(wi) > std::abs(w)) w = wi;
    }
    return w;
}

dcomplex node_amplitude(int32_t l, int32_t i) {
    if (i < 1 || i > zebct3.n) {
        lvlctr.set_int(4, i);
        fatal_message(kClcimp, kNotAMeshNode, kStopExit, FatalUnits::terminal_listing, 2);
    }
    const dcomplex ux = depla1.data(l)(i), uy = depla2.data(l)(i), uz = depla3.data(l)(i);
    return std::sqrt(ux * ux + uy * uy + uz * uz);
}

// VREF(L) of every radiation case, by the reference chosen with IMPEDANC; a run without IMPEDANC (word 33
// still 0) takes the average velocity. VAV(L) is the mean of tau (rho omega^2 u.n) / (omega rho), that is
// tau omega u.n, while the normal velocity is i omega tau u.n (and for point sources likewise i times their
// mean of tau dp/dn / (omega rho)): the average reference is i VAV(L), a velocity as the maximum and the
// node references are. The impedance Z = Q / VREF does not see the phase of the reference (Q holds the
// conjugate of 1 / VREF), but the self-scattering coefficient does: with VAV itself it came out multiplied
// by -i.
void reference_velocities() {
    const int32_t reference = zebct3.ref_velocity == 0 ? 1 : zebct3.ref_velocity;
    const dcomplex i_omega_tau(0.0, zebct2.omega * tau());
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!radiation_case(l)) continue;
        dcomplex& vref = zebct1.vref(l);
        if (zebct3.load_kind(l) != kDisplacement || (reference != 2 && reference != 3))
            vref = dcomplex(0.0, 1.0) * zebct1.vav(l);
        else if (reference == 2)
            vref = i_omega_tau * largest_amplitude(l);
        else
            vref = i_omega_tau * node_amplitude(l, zebct3.ref_node);
        // The velocity factors and the Z line divide by it.
        if (vref == 0.0 || !std::isfinite(vref.real()) || !std::isfinite(vref.imag())) {
            lvlctr.set_int(4, l);
            fatal_message(kClcimp, kZeroReference, kStopExit, FatalUnits::terminal_listing, 2);
        }
    }
}

}  // namespace

// The average normal velocity of a displacement case is its reference when IMPEDANC asks for AVERAGE or
// is not given. A body moving as a whole along a line, or an antisymmetric load, averages to zero: its
// VAV is rounding noise, by which Z and D were divided (1e15 to 1e17 times the exact D, or NaN, with code
// 0). The average is measured against the largest displacement before the solve, over the complete
// mesh as clcimp gathers it, and a case whose average is zero to that scale is refused (CLCIMP 1).
void check_average_reference() {
    // The reference MAXIMUM or NODE of a displacement case is known before the solve as well: a structure
    // held still, or a reference node that does not move (the rocking piston's node on its axis), was
    // refused only after the surface tables had been printed. A decomposed run holds here the first
    // decomposition case's part of the load, which may be zero where the full load is not: clcimp checks
    // it there once the full load is back.
    if (zebct3.ref_velocity == 2 || zebct3.ref_velocity == 3) {
        if (sympb2.decomposed == 1) return;
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) != kDisplacement) continue;
            const dcomplex w = zebct3.ref_velocity == 2 ? largest_amplitude(l) : node_amplitude(l, zebct3.ref_node);
            if (w != 0.0 && std::isfinite(w.real()) && std::isfinite(w.imag())) continue;
            lvlctr.set_int(4, l);
            fatal_message(kClcimp, kZeroReference, kStopExit, FatalUnits::terminal_listing, 2);
        }
        return;
    }
    if (zebct3.ref_velocity != 0 && zebct3.ref_velocity != 1) return;
    bool displacements = false;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        displacements = displacements || zebct3.load_kind(l) == kDisplacement;
    if (!displacements) return;
    // Under a plane of antisymmetric load the normal velocity is odd across the plane: its average over the
    // complete body is zero whatever the displacements (the generating part alone printed Z and D of that
    // part, 93 % off D).
    if (sympb2.na > 0) {
        for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
            if (zebct3.load_kind(l) != kDisplacement) continue;
            lvlctr.set_int(4, l);
            fatal_message(kClcimp, kZeroReference, kStopExit, FatalUnits::terminal_listing, 2);
        }
    }
    constexpr double kZeroAverage = 1.0e-6;  // the noise of a cancelling sum is 1e-15 or so
    const double area = zebct2.area;
    const auto vav = zebct1.vav;
    ingaus(kGeometry3D, 0, nullptr, nullptr);
    gather_surface_sums();
    // The load values are rho omega^2 u.n; the generating elements only carry the area.
    const double planes = free_planes() ? double(1 << sympb2.nf) : 1.0;
    const double load = zebct2.omega * mater.density * zebct2.omega * zebct2.area * planes;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (zebct3.load_kind(l) != kDisplacement) continue;
        if (std::abs(zebct1.vav(l)) > kZeroAverage * load * std::abs(largest_amplitude(l))) continue;
        lvlctr.set_int(4, l);
        fatal_message(kClcimp, kZeroReference, kStopExit, FatalUnits::terminal_listing, 2);
    }
    zebct2.area = area;
    zebct1.vav = vav;
}

namespace {

// Sum over m and k of W(k, m) VN(k, r) p(NODE(m), s).
dcomplex element_sum(int32_t nne, const double* w, const ElementLoads& vn, const int32_t* node, int32_t r, int32_t s) {
    dcomplex sum = 0.0;
    for (int32_t m = 1; m <= nne; ++m) {
        const dcomplex p = pressure(node[m - 1], s);
        for (int32_t k = 1; k <= nne; ++k) sum += w[(m - 1) * 8 + k - 1] * vn(k, r) * p;
    }
    return sum;
}

void integrate(int32_t nne, const int32_t* node, const float* x, const float* y, const float* z,
               const ElementLoads& vn) {
    double w[8 * 8];
    if (nne == 8)
        in8xn2(x, y, z, w);
    else
        in6xn2(x, y, z, w);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (radiation_case(l)) zebct1.q(l) += element_sum(nne, w, vn, node, l, l);
    for (int32_t q = 1; q <= zebct3.self_pairs && q <= kMaxSelfPairs; ++q)
        zebct1.self(q) += element_sum(nne, w, vn, node, zebct3.pair_radiation(q), zebct3.pair_scattering(q));
}

// Message 5 (the node numbers) and one message 7 per node, for the element or an image.
void print_nodes(int32_t nne, const int32_t* node, const float* x, const float* y, const float* z) {
    list_element_nodes("IMPEL   ", 5, 7, nne, node, x, y, z);
}

// The PRSINC column of scattering case S: the count of the cases 1 to S of kind 3 with an incident wave.
int32_t incident_column(int32_t s) {
    int32_t j = 0;
    for (int32_t l = 1; l <= s; ++l)
        if (zebct3.load_kind(l) == kScattering && ondpl2(l) != 0) ++j;
    return j;
}

}  // namespace

void imped() {
    trace_stage("imped");
    timer.start = second();
    nwpage(2);
    fmt::write(lunit.listing, "(/,' *',69('-'),'*')");
    timep(timer1.time);
    rio::write_line(lunit.listing, "");
    lvlctr.set_text(4, timer1.time.view());
    vormsg("IMPED   ", lunit.term_out, 1);
    vormsg("IMPED   ", lunit.listing, 1);
    // The impedance integrates 6- and 8-node elements only (the request checks refuse the axisymmetric
    // geometries), so the three-dimensional rules serve.
    ingaus(kGeometry3D, 0, nullptr, nullptr);
    clcimp();
    timer.impedance += second() - timer.start;

    timer.start = second();
    edtimp();
    timer.prep += second() - timer.start;
}

void clcimp() {
    trace_stage("clcimp");
    int32_t cases = sympb2.cases;
    // A decomposed run gathers them again over the complete mesh and its full load, restored by now: the
    // assemblies of the cases add each case's load over the generating part only, whose sum over the
    // cases is the full load there, and its average is that of the full load only when the load is
    // symmetric about every plane.
    if (zebct2.area == 0.0 || sympb2.decomposed == 1) {
        gather_surface_sums();
        cases = 1;  // gathered once over the complete mesh, not once per decomposition case
    }
    // The generating elements only were integrated: the images have the same area.
    if (free_planes()) zebct2.area *= double(1 << sympb2.nf);

    const double scale = tau() * cases / (zebct2.omega * mater.density * zebct2.area);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (radiation_case(l)) zebct1.vav(l) *= scale;
    reference_velocities();

    for (int32_t iel = 1; iel <= zebct3.ne; ++iel)
        if (!skipped(iel)) impel(iel, node_count(iel));
}

void impel(int32_t iel, int32_t nne) {
    const bool print = ctrimp.print_level > 3;
    if (print) {
        nwpage(1);
        lvlctr.set_int(4, iel);
        const int32_t heading = (free_planes() ? 1 : 3) + (nne == 8 ? 1 : 0);
        vormsg("IMPEL   ", lunit.listing, heading);  // messages: IMPEL 1 2 3 4
    }
    const ElementSet e = gather(iel, nne);
    if (print) print_nodes(nne, e.node, e.x, e.y, e.z);
    for (int32_t op = 1; op <= image_count(); ++op) {
        if (!print) break;
        nwpage(1);
        lvlctr.set_int(4, e.imel[op - 1]);
        vormsg("IMPEL   ", lunit.listing, 8);
        print_nodes(nne, e.inode[op - 1], e.xi[op - 1], e.yi[op - 1], e.zi[op - 1]);
    }

    ElementLoads vn{}, vnimg[kMaxImages]{};
    node_values(2, nne, e.node, e.x, e.y, e.z, vn);
    for (int32_t op = 1; op <= image_count(); ++op)
        node_values(2, nne, e.inode[op - 1], e.xi[op - 1], e.yi[op - 1], e.zi[op - 1], vnimg[op - 1]);
    impwrk(nne, e.node, e.inode, e.x, e.y, e.z, vn, vnimg, e.xi, e.yi, e.zi);
}

void impwrk(int32_t nne, const int32_t* node, const int32_t (*inode)[kMaxElementNodes], const float* x, const float* y,
            const float* z, const ElementLoads& vn, const ElementLoads* vnimg, const float (*xi)[kMaxElementNodes],
            const float (*yi)[kMaxElementNodes], const float (*zi)[kMaxElementNodes]) {
    integrate(nne, node, x, y, z, vn);
    for (int32_t op = 1; op <= image_count(); ++op)
        integrate(nne, inode[op - 1], xi[op - 1], yi[op - 1], zi[op - 1], vnimg[op - 1]);
}

void edtimp() {
    nwpage(2);
    lvlctr.set_real(4, static_cast<float>(zebct2.area));
    vormsg("EDTIMP  ", lunit.listing, 1);
    const int32_t planes = sympb2.nload;
    const double f = planes >= 1 && planes <= kMaxPlanes ? double(1 << planes) : 1.0;

    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!radiation_case(l)) continue;
        nwpage(4);
        dcomplex& vref = zebct1.vref(l);
        lvlctr.set_int(4, l);
        lvlctr.set_real(5, static_cast<float>(zebct1.vav(l).real()));
        vormsg("EDTIMP  ", lunit.listing, 2);
        lvlctr.set_real(4, static_cast<float>(vref.real()));
        vormsg("EDTIMP  ", lunit.listing, 3);
        const dcomplex z = f * zebct1.q(l) / vref;
        fmt::write(lunit.listing, "('  Z = ',1P,D11.4,2X,1P,D11.4)", z.real(), z.imag());
    }

    for (int32_t q = 1; q <= zebct3.self_pairs && q <= kMaxSelfPairs; ++q) {
        const int32_t r = zebct3.pair_radiation(q), s = zebct3.pair_scattering(q);
        const int32_t j = incident_column(s);
        double pinc = std::abs(matr11(int64_t{j - 1} * zebct3.rows + 1));
        if (!(pinc < kNoIncidentPressure)) pinc = kNoIncidentPressure;
        nwpage(4);
        lvlctr.set_int(4, q);
        lvlctr.set_int(5, r);
        lvlctr.set_int(6, s);
        vormsg("EDTIMP  ", lunit.listing, 4);
        lvlctr.set_real(4, static_cast<float>(pinc));
        vormsg("EDTIMP  ", lunit.listing, 5);
        const dcomplex d = f * zebct1.self(q) / pinc;
        fmt::write(lunit.listing, "('  D = ',1P,D11.4,2X,1P,D11.4,' --> ',1P,D11.4)", d.real(), d.imag(), std::abs(d));
    }

    // The fields read the incident pressures later; without them the self-scattering was their last use.
    if (zebct3.self_pairs > 0 && dirc7.nfar == 0 && dirc7.nnear == 0) release_array("PRSINC", matr11);
}

}  // namespace zeb
