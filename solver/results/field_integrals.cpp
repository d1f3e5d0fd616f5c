// The element loop of a field computation and the element field integrals of three-dimensional elements.
// The far-field kernel is the plane wave exp(i s k d.y) with d the direction of observation, the near-field
// kernel the free-space kernel; images under geometry-only planes come either from a point of the diagram
// that is the image of the current one (velocity term here, pressure term by the completion step) or, for
// points without such an image, from the element integrated at the mirrored point into "MTDRSM".
#include "solver/results/field_integrals.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/results/field_pending.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kFarField = 1;
constexpr int32_t kMonostatic = 1;
constexpr int32_t kPointList = 3;       // diagram form: a list of points
constexpr int32_t kMaxAzimuthal = 300;  // azimuthal points of a ring in the near field
constexpr int32_t kVerboseLevel = 3;    // element details above this print level
constexpr int32_t kAzimuthalLevel = 1;  // azimuthal count of a ring above this print level

bool radiation_present() { return zebct3.load_kinds == 1 || zebct3.load_kinds == 3; }
bool pressure_term() { return zebct3.formulation != kRigidBaffle; }
bool in_files() { return zebct3.storage == kBlocks || zebct3.storage == kSkyline; }
bool has_velocity_term(int32_t l) {
    const int32_t kind = zebct3.load_kind(l);
    return kind == 1 || kind == 2 || zebct3.generation == 2;
}
// +1 under "+IWT" (time-sign word exactly 1.0), -1 for any other value.
double time_sign() { return zebct2.time_sign == 1.0f ? 1.0 : -1.0; }

void clear_terms(int32_t nnod, dcomplex* fh, dcomplex* fg) {
    if (radiation_present()) std::fill(fg, fg + nnod, dcomplex{});
    if (pressure_term()) std::fill(fh, fh + nnod, dcomplex{});
}

// Minutes of a time of day HH:MM:SS.
std::string minute_of(const Name8& time) { return std::string(time.view().substr(3, 2)); }

// Direct-access records NODE(1..NNOD) of unit LU, NP values each, into or out of the columns of dirc4.
void move_records(int32_t lu, int32_t nnod, const int32_t* node, int32_t np, bool read) {
    for (int32_t m = 1; m <= nnod; ++m) {
        const std::span<dcomplex> row(dirc4.column(m), static_cast<std::size_t>(np));
        if (read) {
            rio::read_direct(lu, node[m - 1], std::as_writable_bytes(row));
        } else if (rio::write_direct(lu, node[m - 1], std::as_bytes(row)) != 0) {
            rio::fatal(lu, "a field work record cannot be written");
        }
    }
}

// One point of a diagram: its unit direction d (and RHO = sin theta) for the forms 1 and 2, its position
// P and distance RP from the origin in the near field.
struct FieldPoint {
    double d[3] = {0.0, 0.0, 0.0};
    double rho = 0.0;
    double p[3] = {0.0, 0.0, 0.0};
    double rp = 0.0;
};

FieldPoint field_point(int32_t j, int32_t g, int32_t k) {
    FieldPoint pt;
    const int32_t form = dirc7.form(g);
    if (form == kPointList) {
        pt.p[0] = dirc6.px(k);
        pt.p[1] = dirc6.py(k);
        pt.p[2] = dirc6.pz(k);
        pt.rp = std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1] + pt.p[2] * pt.p[2]);
        return pt;
    }
    const double fixed = static_cast<double>(dirc6.fixed(g)) * zebct1.pi / 180.0;
    const double varying = dirc5(g, k);
    const double theta = form == 1 ? fixed : varying;
    const double phi = form == 1 ? varying : fixed;
    pt.d[0] = std::sin(theta) * std::cos(phi);
    pt.d[1] = std::sin(theta) * std::sin(phi);
    pt.d[2] = std::cos(theta);
    pt.rho = std::sin(theta);
    if (dirc7.field_kind != kFarField) {
        const double dist = dirc6.distance(j);
        for (int c = 0; c < 3; ++c) pt.p[c] = dist * pt.d[c];
        pt.rp = dist;
    }
    return pt;
}

// The kernel integrals of the element at point PT; KP receives the point or direction given to the
// kernel (for the load-symmetry images).
void kernel(int32_t nnod, int32_t g, const FieldPoint& pt, const MeridianWork& work, double kp[3], dcomplex* fh,
            dcomplex* fg) {
    const double s = time_sign();
    const bool axisymmetric = zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique;
    if (dirc7.field_kind == kFarField) {
        for (int c = 0; c < 3; ++c) kp[c] = s == 1.0 ? -pt.d[c] : pt.d[c];
        if (!axisymmetric)
            intdir(nnod, kp[0], kp[1], kp[2], fh, fg);
        else if (zebct3.harmonic == 0)
            idaxi(pt.rho, kp[2], work, fh, fg);
        else
            idobl(pt.rho, kp[2], work, fh, fg);
        return;
    }
    std::copy(pt.p, pt.p + 3, kp);
    if (!axisymmetric) {
        intfld(nnod, kp[0], kp[1], kp[2], pt.rp, fh, fg);
    } else if (dirc7.form(g) == kPointList) {
        ifaxi(std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1]), pt.p[2], work, fh, fg);
    } else {
        const double dist = pt.rp;
        ifaxi(dist * pt.rho, dist * pt.d[2], work, fh, fg);
    }
}

// The image sums of the load-symmetry planes at the kernel's point or direction KP; ICAS keeps the last
// position code between points, as the position test leaves it.
void load_images(int32_t& icas, int32_t nnod, double kp[3], double rp, dcomplex* fh, dcomplex* fg) {
    const int32_t planes = sympb2.nload, s = sympb2.ns, a = sympb2.na;
    FieldImageSum* member = nullptr;
    if (planes == 1) {
        bnsas1(kp[0], kp[1], kp[2], icas);
        member = s == 1 ? qcs1a0 : a == 1 ? qcs0a1 : nullptr;
    } else if (planes == 2) {
        bnsas2(kp[0], kp[1], kp[2], icas);
        member = s == 2 ? qcs2a0 : (s == 1 && a == 1) ? qcs1a1 : a == 2 ? qcs0a2 : nullptr;
    } else if (planes == 3) {
        bnsas3(kp[0], kp[1], kp[2], icas);
        member = s == 3               ? qcs3a0
                 : (s == 2 && a == 1) ? qcs2a1
                 : (s == 1 && a == 2) ? qcs1a2
                 : a == 3             ? qcs0a3
                                      : nullptr;
    }
    if (member) member(icas, nnod, kp[0], kp[1], kp[2], rp, fh, fg);
}

// How the nodes of image OP pair with the element's: POS[m-1] the local position in the image element of
// the image of node NODE(m) (0 when the image table names none), and VNLOC the image's normal derivatives
// at those positions.
struct ImagePairing {
    int32_t pos[kMaxElementNodes] = {};
    ElementLoads vnloc{};
};

void pair_nodes(int32_t nnod, const int32_t* node, const int32_t* image_nodes, int32_t op, const ElementLoads& vnimg,
                ImagePairing& pairing) {
    for (int32_t m = 1; m <= nnod; ++m) {
        const int32_t target = sympb2.inod(node[m - 1], op);
        int32_t p = 0;
        for (int32_t q = 1; q <= nnod && p == 0; ++q)
            if (image_nodes[q - 1] == target) p = q;
        pairing.pos[m - 1] = p;
        for (int32_t l = 1; l <= zebct3.load_cases; ++l)
            if (has_velocity_term(l)) pairing.vnloc(m, l) = p != 0 ? vnimg(p, l) : dcomplex{};
    }
}

// The points of local diagram J whose image under OP is no point of the diagram: the element integrated
// at the mirrored point, the velocity term into "FDIR" and the pressure term into the "MTDRSM" records
// of the image nodes.
void image_pass(int32_t nnod, int32_t j, int32_t op, const int32_t* image_nodes, const ImagePairing& pairing) {
    const int32_t g = dirc7.field_offset + j, np = dirc7.ndir(g);
    const int32_t lu = dirc7.mtdrsm_unit(j), nmiss = dirc7.nmiss(j);
    const double s = time_sign();
    int32_t icas = 0;
    bool any = false;
    for (int32_t k = 1; k <= np; ++k) {
        if (dirc7.img(g, k, op) != 0) continue;
        if (!any && lu != 0) move_records(lu, nnod, image_nodes, nmiss, true);
        any = true;
        const FieldPoint pt = field_point(j, g, k);
        double kp[3];
        dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
        if (dirc7.field_kind == kFarField) {
            for (int32_t c = 1; c <= 3; ++c) kp[c - 1] = sympb1.sgna(op, c) * pt.d[c - 1] * (s == 1.0 ? -1.0 : 1.0);
            intdir(nnod, kp[0], kp[1], kp[2], fh, fg);
        } else {
            for (int32_t c = 1; c <= 3; ++c) kp[c - 1] = sympb1.sgna(op, c) * pt.p[c - 1];
            intfld(nnod, kp[0], kp[1], kp[2], pt.rp, fh, fg);
        }
        load_images(icas, nnod, kp, pt.rp, fh, fg);
        if (radiation_present()) assfdr(j, k, nnod, pairing.vnloc, fg);
        const int32_t c = dirc7.ord(g, k);
        if (!pressure_term() || c < 1 || c > kMaxDirections) continue;
        for (int32_t m = 1; m <= nnod; ++m)
            if (pairing.pos[m - 1] != 0) dirc4(c, pairing.pos[m - 1]) += fh[m - 1];
    }
    if (any && lu != 0) move_records(lu, nnod, image_nodes, nmiss, false);
}

// The element's geometry at its Gauss points; for a generating line in the near field the azimuthal
// count of its ring is set in gauss1 word 2 (the caller restores it).
void element_geometry(int32_t nnod, const float* x, const float* y, const float* z, MeridianWork& work) {
    if (nnod == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nnod == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (dirc7.field_kind == kFarField) {
        p3n2d(x, z, work, gauss1.ng1, 0);
    } else {
        const double turns = gauss1.ng2 * 2.0 * zebct1.pi * static_cast<double>(x[1]) / zebct2.wavelength;
        int32_t naz = std::max<int32_t>(static_cast<int32_t>(std::lround(turns)), 2);
        if (naz > kMaxAzimuthal) {
            nwpage(1);
            lvlctr.set_int(4, naz);
            lvlctr.set_int(5, kMaxAzimuthal);
            vormsg("FDWORK  ", lunit.listing, 1);
            naz = kMaxAzimuthal;
        }
        gauss1.ng2 = naz;
        if (ctrimp.print_level > kAzimuthalLevel) rio::write_line(lunit.listing, fmt::format("(3X,'NINT2 =',I4)", naz));
        p3n2d(x, z, work, gauss1.ng1, naz);
    }
}

// Node numbers and coordinates of element IEL.
void gather(int32_t iel, int32_t nnod, int32_t* node, float* x, float* y, float* z) {
    for (int32_t m = 1; m <= nnod; ++m) {
        const int32_t i = elemen.node(iel, m);
        node[m - 1] = i;
        x[m - 1] = xyzpt1.xyz(1, i);
        y[m - 1] = xyzpt1.xyz(2, i);
        z[m - 1] = xyzpt1.xyz(3, i);
    }
}

// Prescribed normal derivatives of the element of NNOD nodes at its own nodes (integral-equation mode).
void element_loads(int32_t nnod, const int32_t* node, const float* x, const float* y, const float* z,
                   ElementLoads& vn) {
    double normals[kMaxElementNodes][3];
    if (nnod == 8)
        dpsi8(1, node, x, y, z, vn, normals);
    else if (nnod == 6)
        dpsi6(1, node, x, y, z, vn, normals);
    else
        dpsi3(1, node, x, z, vn, normals);
}

// The node list and the nodes of an element (print level above 3).
void print_nodes(int32_t nnod, const int32_t* node, const float* x, const float* y, const float* z) {
    lvlctr.set_int(4, nnod);
    for (int32_t m = 1; m <= nnod; ++m) lvlctr.set_int(4 + m, node[m - 1]);
    vormsg("DIREL   ", lunit.listing, 7);
    for (int32_t m = 1; m <= nnod; ++m) {
        lvlctr.set_int(4, node[m - 1]);
        lvlctr.set_real(5, x[m - 1]);
        lvlctr.set_real(6, y[m - 1]);
        lvlctr.set_real(7, z[m - 1]);
        vormsg("DIREL   ", lunit.listing, 10);
    }
}

}  // namespace

void assdir() {
    timep(timer1.time);
    nwpage(1);
    lvlctr.set_text(4, timer1.time.view());
    vormsg("ASSDIR  ", lunit.listing, 1);
    vormsg("ASSDIR  ", lunit.term_out, 1);
    const int32_t nf = sympb2.nf;
    const int32_t ntot = nf >= 1 && nf <= 3 ? zebct3.ne / (1 << nf) : zebct3.ne;
    std::string minute = minute_of(timer1.time);
    int32_t count = 0;
    for (int32_t iel = 1; iel <= zebct3.ne; ++iel) {
        if (nf != 0 && sympb2.elem_flag(iel) == 2) continue;
        // Four-node elements never come here: dirprs refuses them first.
        const int32_t nnod = element_nodes(elemen.ityp(iel));
        ++count;
        direl(iel, nnod);
        Name8 now;
        timep(now);
        if (minute_of(now) == minute) continue;
        lvlctr.set_real(4, 100.0f * static_cast<float>(count) / static_cast<float>(ntot));
        lvlctr.set_text(6, now.view());
        vormsg("ASSDIR  ", lunit.term_out, 2);
        minute = minute_of(now);
    }
}

void direl(int32_t iel, int32_t nnod) {
    int32_t node[kMaxElementNodes] = {};
    float x[kMaxElementNodes] = {}, y[kMaxElementNodes] = {}, z[kMaxElementNodes] = {};
    gather(iel, nnod, node, x, y, z);
    const int32_t nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    ImageNodes inode = {};
    float xi[kMaxImages][kMaxElementNodes] = {}, yi[kMaxImages][kMaxElementNodes] = {},
          zi[kMaxImages][kMaxElementNodes] = {};
    const bool verbose = ctrimp.print_level > kVerboseLevel;
    if (verbose) {
        const int32_t header = (nnod == 8 ? 1 : nnod == 6 ? 2 : 3) + (sympb2.nf != 0 ? 3 : 0);
        lvlctr.set_int(4, iel);
        vormsg("DIREL   ", lunit.listing, header);  // messages: DIREL 1 2 3 4 5 6
        print_nodes(nnod, node, x, y, z);
    }
    for (int32_t op = 1; op <= nop; ++op) {
        const int32_t image = sympb2.imel(iel, op);
        if (verbose) {
            lvlctr.set_int(4, image);
            vormsg("DIREL   ", lunit.listing, 11);
        }
        gather(image, nnod, inode[op - 1], xi[op - 1], yi[op - 1], zi[op - 1]);
    }
    if (verbose)
        for (int32_t op = 1; op <= nop; ++op) print_nodes(nnod, inode[op - 1], xi[op - 1], yi[op - 1], zi[op - 1]);

    ElementLoads vn{};
    ElementLoads vnimg[kMaxImages]{};
    if (radiation_present()) {
        element_loads(nnod, node, x, y, z, vn);
        for (int32_t op = 1; op <= nop; ++op) {
            ElementLoads scratch{};
            element_loads(nnod, inode[op - 1], xi[op - 1], yi[op - 1], zi[op - 1], scratch);
            for (int32_t l = 1; l <= zebct3.load_cases; ++l)
                if (has_velocity_term(l))
                    for (int32_t m = 1; m <= nnod; ++m) vnimg[op - 1](m, l) = scratch(m, l);
        }
    }
    fdwork(nnod, node, inode, x, y, z, vn, vnimg);
}

void fdwork(int32_t nnod, const int32_t* node, const ImageNodes& inode, const float* x, const float* y, const float* z,
            const ElementLoads& vn, const ElementLoads* vnimg) {
    static MeridianWork work;
    const int32_t ng2 = gauss1.ng2;
    element_geometry(nnod, x, y, z, work);

    const int32_t nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    ImagePairing pairing[kMaxImages];
    for (int32_t op = 1; op <= nop; ++op) pair_nodes(nnod, node, inode[op - 1], op, vnimg[op - 1], pairing[op - 1]);

    int32_t icas = 0;
    for (int32_t j = 1; j <= dirc7.field_count; ++j) {
        const int32_t g = dirc7.field_offset + j, np = dirc7.ndir(g);
        // A monostatic near-field diagram has neither a field nor a table: it takes nothing, whatever the
        // storage of the coefficients.
        if (dirc7.field_kind != kFarField && dirc7.mode(g) == kMonostatic) continue;
        if (in_files()) rlmtdr(nnod, node, j, np);
        for (int32_t k = 1; k <= np; ++k) {
            const FieldPoint pt = field_point(j, g, k);
            double kp[3];
            dcomplex fh[kMaxElementNodes], fg[kMaxElementNodes];
            kernel(nnod, g, pt, work, kp, fh, fg);
            load_images(icas, nnod, kp, pt.rp, fh, fg);
            dirmat(nnod, node, j, k, fh, fg, vn);
            if (!radiation_present()) continue;
            for (int32_t op = 1; op <= nop; ++op) {
                const int32_t mm = dirc7.img(g, k, op);
                if (mm != 0) assfdr(j, mm, nnod, pairing[op - 1].vnloc, fg);
            }
        }
        if (in_files()) wlmtdr(nnod, node, j, np);
        if (sympb2.nf != 0)
            for (int32_t op = 1; op <= nop; ++op) image_pass(nnod, j, op, inode[op - 1], pairing[op - 1]);
    }
    if (nnod == 3 && dirc7.field_kind != kFarField) gauss1.ng2 = ng2;
}

void intdir(int32_t nnod, double d1, double d2, double d3, dcomplex* fh, dcomplex* fg) {
    clear_terms(nnod, fh, fg);
    const bool velocity = radiation_present(), pressure = pressure_term();
    const double k = zebct2.k;
    for (int32_t i = 1; i <= gauss1.ng2; ++i) {
        for (int32_t j = 1; j <= gauss1.ng1; ++j) {
            const double* y = gauss4.point(j, i);
            const double* n = gauss5.normal(j, i);
            const double wj = gauss4.wj(j, i);
            const double phase = k * (d1 * y[0] + d2 * y[1] + d3 * y[2]);
            const dcomplex wave(std::cos(phase) * wj, std::sin(-phase) * wj);
            const double dn = (d1 * n[0] + d2 * n[1] + d3 * n[2]) / gauss5.aj(j, i);
            const double* shape = gauss3.shapes(j, i);
            for (int32_t m = 0; m < nnod; ++m) {
                if (velocity) fg[m] += shape[m] * wave;
                if (pressure) fh[m] += shape[m] * dn * wave;
            }
        }
    }
}

void intfld(int32_t nnod, double xp, double yp, double zp, double rp, dcomplex* fh, dcomplex* fg) {
    clear_terms(nnod, fh, fg);
    const bool velocity = radiation_present(), pressure = pressure_term();
    const double k = zebct2.k, s = time_sign();
    for (int32_t i = 1; i <= gauss1.ng2; ++i) {
        for (int32_t j = 1; j <= gauss1.ng1; ++j) {
            const double* y = gauss4.point(j, i);
            const double* n = gauss5.normal(j, i);
            const double wj = gauss4.wj(j, i);
            const double r = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + rp * rp -
                                       2.0 * (xp * y[0] + yp * y[1] + zp * y[2]));
            const double kr = k * r, c = std::cos(kr), sn = std::sin(kr);
            const double dn = ((y[0] - xp) * n[0] + (y[1] - yp) * n[1] + (y[2] - zp) * n[2]) / gauss5.aj(j, i);
            const dcomplex g = dcomplex(c, -s * sn) / r;
            const dcomplex h = (dn / (r * r)) * dcomplex(s * (c - sn / kr), -(c / kr + sn));
            const double* shape = gauss3.shapes(j, i);
            for (int32_t m = 0; m < nnod; ++m) {
                if (velocity) fg[m] += shape[m] * wj * g;
                if (pressure) fh[m] += shape[m] * wj * h;
            }
        }
    }
}

void dirmat(int32_t nnod, const int32_t* node, int32_t j, int32_t k, const dcomplex* fh, const dcomplex* fg,
            const ElementLoads& vn) {
    if (radiation_present()) assfdr(j, k, nnod, vn, fg);
    if (!pressure_term()) return;
    if (zebct3.storage == kMemory) {
        Anchor<dcomplex>& fmat = dirc1.a(j);
        const int64_t base = int64_t{k - 1} * zebct3.n;
        for (int32_t m = 1; m <= nnod; ++m) fmat(base + node[m - 1]) += fh[m - 1];
    } else {
        for (int32_t m = 1; m <= nnod; ++m) dirc4(k, m) += fh[m - 1];
    }
}

void assfdr(int32_t j, int32_t k, int32_t nnod, const ElementLoads& vnl, const dcomplex* fg) {
    const int32_t g = dirc7.field_offset + j;
    if (dirc7.mode(g) == kMonostatic) return;
    Anchor<dcomplex>& fdir = dirc2.a(g);
    const int32_t np = dirc7.ndir(g);
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!has_velocity_term(l)) continue;
        dcomplex sum{};
        for (int32_t m = 1; m <= nnod; ++m) sum += fg[m - 1] * vnl(m, l);
        fdir(int64_t{l - 1} * np + k) -= sum * 0.25 / zebct1.pi;
    }
}

void rlmtdr(int32_t nnod, const int32_t* node, int32_t j, int32_t np) {
    move_records(dirc7.matdir_unit(j), nnod, node, np, true);
}

void wlmtdr(int32_t nnod, const int32_t* node, int32_t j, int32_t np) {
    move_records(dirc7.matdir_unit(j), nnod, node, np, false);
}

}  // namespace zeb
