// The kernel integrals of a field computation and what they read: the settings of the computation taken
// once from the run blocks, an element's Gauss grid, the points of a diagram and their mirrors, the
// load-plane image sums at a point and the element geometry; shared by the element loop and the monostatic
// velocity term, and behind intdir and intfld.
#include "solver/results/field_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/state/field_blocks.h"
#include "solver/state/gauss_blocks.h"

namespace zeb::field_loop {

namespace {

constexpr int32_t kMaxAzimuthal = 300;  // azimuthal points of a ring in the near field
constexpr int32_t kAzimuthalLevel = 1;  // azimuthal count of a ring above this print level

bool in_files() { return zebct3.storage == kBlocks || zebct3.storage == kSkyline; }

void clear_terms(const FieldRun& run, int32_t nnod, dcomplex* fh, dcomplex* fg) {
    if (run.velocity) std::fill(fg, fg + nnod, dcomplex{});
    if (run.pressure) std::fill(fh, fh + nnod, dcomplex{});
}

}  // namespace

bool has_velocity_term(int32_t l) {
    const int32_t kind = zebct3.load_kind(l);
    return kind == 1 || kind == 2 || zebct3.generation == kPostVor;
}

FieldRun field_run() {
    FieldRun r;
    r.velocity = field_velocity_term();
    r.pressure = zebct3.formulation != kRigidBaffle;
    r.far = dirc7.field_kind == kFarField;
    // Inside the body the representation keeps the velocity term, whose gradients are already taken along
    // the normal into the fluid, and turns the pressure term over: the kernels take their normal
    // derivative along the mesh's normal, which points out of the fluid.
    r.inside = !r.far && zebct4.fluid_side == kInteriorFluid;
    r.axisymmetric = zebct3.geometry == kGeometryAxi || zebct3.geometry == kGeometryOblique;
    r.harmonic = zebct3.harmonic != 0;
    r.in_memory = zebct3.storage == kMemory;
    r.in_files = in_files();
    r.sign = zebct2.time_sign == 1.0f ? 1.0 : -1.0;
    r.k = zebct2.k;
    r.pi = zebct1.pi;
    r.nop = std::clamp(sympb2.free_images, 0, kMaxImages);
    r.image_pass = sympb2.nf != 0;
    r.planes = sympb2.nload >= 1 && sympb2.nload <= 3 ? sympb2.nload : 0;
    r.symmetric = sympb2.ns;
    r.antisymmetric = sympb2.na;
    r.image_sum =
        r.planes != 0 && r.symmetric >= 0 && r.antisymmetric >= 0 && r.symmetric + r.antisymmetric == r.planes;
    for (int32_t l = 1; l <= std::min(zebct3.load_cases, kMaxLoadCases); ++l)
        if (has_velocity_term(l)) r.vel_case[r.nvel++] = l;
    return r;
}

void copy_grid(int32_t ng1, int32_t ng2, GridPoint* out) {
    for (int32_t i = 1; i <= ng2; ++i) {
        for (int32_t j = 1; j <= ng1; ++j) {
            GridPoint& p = *out++;
            std::copy_n(gauss4.point(j, i), 3, p.y);
            std::copy_n(gauss5.normal(j, i), 3, p.n);
            p.wj = gauss4.wj(j, i);
            p.aj = gauss5.aj(j, i);
            std::copy_n(gauss3.shapes(j, i), kGridNodes, p.shape);
        }
    }
}

// intdir and intfld under the settings RUN over the COUNT points of GRID.
void far_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double d1, double d2,
                   double d3, dcomplex* fh, dcomplex* fg) {
    clear_terms(run, nnod, fh, fg);
    const bool velocity = run.velocity, pressure = run.pressure;
    const double k = run.k;
    for (const GridPoint& p : std::span(grid, static_cast<std::size_t>(count))) {
        const double* y = p.y;
        const double* n = p.n;
        const double wj = p.wj;
        const double phase = k * (d1 * y[0] + d2 * y[1] + d3 * y[2]);
        const dcomplex wave(std::cos(phase) * wj, std::sin(-phase) * wj);
        const double dn = (d1 * n[0] + d2 * n[1] + d3 * n[2]) / p.aj;
        const double* shape = p.shape;
        for (int32_t m = 0; m < nnod; ++m) {
            if (velocity) fg[m] += shape[m] * wave;
            if (pressure) fh[m] += shape[m] * dn * wave;
        }
    }
}

void near_integrals(const FieldRun& run, int32_t nnod, const GridPoint* grid, int32_t count, double xp, double yp,
                    double zp, double rp, dcomplex* fh, dcomplex* fg) {
    clear_terms(run, nnod, fh, fg);
    const bool velocity = run.velocity, pressure = run.pressure;
    const double k = run.k, s = run.sign;
    for (const GridPoint& p : std::span(grid, static_cast<std::size_t>(count))) {
        const double* y = p.y;
        const double* n = p.n;
        const double wj = p.wj;
        const double r =
            std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + rp * rp - 2.0 * (xp * y[0] + yp * y[1] + zp * y[2]));
        const double kr = k * r, c = std::cos(kr), sn = std::sin(kr);
        const double dn = ((y[0] - xp) * n[0] + (y[1] - yp) * n[1] + (y[2] - zp) * n[2]) / p.aj;
        const dcomplex g = dcomplex(c, -s * sn) / r;
        const dcomplex h = (dn / (r * r)) * dcomplex(s * (c - sn / kr), -(c / kr + sn));
        const double* shape = p.shape;
        for (int32_t m = 0; m < nnod; ++m) {
            if (velocity) fg[m] += shape[m] * wj * g;
            if (pressure) fh[m] += shape[m] * wj * h;
        }
    }
}

namespace {

// A part of an element's parameter square is integrated on its NG1 x NG2 grid once rho^(-2n) is below
// kPartTolerance (n the smaller order, rho the Bernstein ellipse through the kernel's singularity, taken at an
// end of the part, i D / R off it: D the point's distance from the part's middle less the part's reach R
// from its middle to its corners and sides); else it is cut into quarters, down to kPartDepth times.
constexpr double kPartTolerance = 1.0e-5;
constexpr int32_t kPartDepth = 16;

// The shape values, the derivatives along T1 and T2 and the Jacobian of (a, b) on the parameter square of
// a triangle (the square collapsed at its third corner, T1 along zeta) or a quadrilateral (T1 along v), as the
// element grids take them.
double square_point(int32_t nnod, double a, double b, double* nv, double* dna, double* dnb) {
    if (nnod == kTriangleNne) {
        shape6((1.0 - a) * b / 2.0, a, nv, dna, dnb);
        return (1.0 - a) / 2.0;
    }
    shape8(a, b, nv, dnb, dna);
    return 1.0;
}

// The middle of the part [A0, A1] x [B0, B1] and its reach from there to its corners and sides.
double part_middle(int32_t nnod, const float* x, const float* y, const float* z, const GridPart& part, Vec3& middle) {
    const double am = (part.a0 + part.a1) / 2.0, bm = (part.b0 + part.b1) / 2.0;
    middle = element_position(nnod, x, y, z, am, bm);
    double reach = 0.0;
    for (double a : {part.a0, am, part.a1})
        for (double b : {part.b0, bm, part.b1})
            reach = std::max(reach, norm(element_position(nnod, x, y, z, a, b) - middle));
    return reach;
}

// rho^(-2n) for the distance D off a part beyond its reach R.
double bernstein_estimate(double d, double reach, int32_t n) {
    if (!(d > 0.0) || reach <= 0.0) return 1.0;
    const dcomplex u(1.0, d / reach);
    const double rho = std::abs(u + std::sqrt(u - 1.0) * std::sqrt(u + 1.0));
    return std::pow(rho, -2.0 * n);
}

// rho^(-2n) of the part for the point P.
double part_estimate(int32_t nnod, const float* x, const float* y, const float* z, const GridPart& part, const Vec3& p,
                     int32_t n) {
    Vec3 middle;
    const double reach = part_middle(nnod, x, y, z, part, middle);
    return bernstein_estimate(norm(p - middle) - reach, reach, n);
}

// The distance off a part, in its reaches, from which the rule of order N holds: by halving, once an order.
double holding_distance(int32_t n) {
    static const auto table = [] {
        std::array<double, kGaussMaxOrder3d + 1> t{};
        for (int32_t order = 1; order <= kGaussMaxOrder3d; ++order) {
            double lo = 0.0, hi = 1.0e6;
            for (int32_t it = 0; it < 200; ++it) {
                const double mid = (lo + hi) / 2.0;
                (bernstein_estimate(mid, 1.0, order) <= kPartTolerance ? hi : lo) = mid;
            }
            t[static_cast<std::size_t>(order)] = hi;
        }
        return t;
    }();
    return table[static_cast<std::size_t>(std::clamp(n, 1, kGaussMaxOrder3d))];
}

// The NG1 x NG2 grid of PART, as p6n2d and p8n2d lay it, appended to OUT.
void part_grid(int32_t nnod, const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2,
               const GridPart& part, std::vector<GridPoint>& out) {
    double nv[kQuadNne], dna[kQuadNne], dnb[kQuadNne];
    each_part_point(ng1, ng2, part, [&](int32_t, int32_t, double a, double b, double w) {
        const double jacobian = square_point(nnod, a, b, nv, dna, dnb);
        Vec3 q, nq;
        double aj = 0.0;
        icalc1(nnod, nv, dna, dnb, x, y, z, q, aj, nq);
        GridPoint& g = out.emplace_back();
        g.y[0] = q.x;
        g.y[1] = q.y;
        g.y[2] = q.z;
        g.n[0] = nq.x;
        g.n[1] = nq.y;
        g.n[2] = nq.z;
        g.aj = aj;
        g.wj = w * jacobian * aj;
        std::fill(g.shape, g.shape + kGridNodes, 0.0);
        std::copy_n(nv, nnod, g.shape);
    });
}

}  // namespace

ElementReach element_reach(int32_t nnod, const float* x, const float* y, const float* z, int32_t ng1, int32_t ng2) {
    Vec3 middle;
    const double reach = part_middle(nnod, x, y, z, GridPart{}, middle);
    // Twice the distance at which the rule holds: rounding never sends past it a point that the test would cut.
    return {{middle.x, middle.y, middle.z}, reach * (1.0 + 2.0 * holding_distance(std::min(ng1, ng2)))};
}

void near_integrals_cut(const FieldRun& run, int32_t nnod, const float* x, const float* y, const float* z, int32_t ng1,
                        int32_t ng2, const GridPoint* grid, const ElementReach& reach, double xp, double yp, double zp,
                        double rp, dcomplex* fh, dcomplex* fg) {
    const int32_t n = std::min(ng1, ng2);
    const Vec3 p{xp, yp, zp};
    const Vec3 middle{reach.middle[0], reach.middle[1], reach.middle[2]};
    if (norm(p - middle) > reach.cut || part_estimate(nnod, x, y, z, GridPart{}, p, n) <= kPartTolerance) {
        near_integrals(run, nnod, grid, ng1 * ng2, xp, yp, zp, rp, fh, fg);
        return;
    }
    thread_local std::vector<GridPoint> parts;
    parts.clear();
    struct Part {
        GridPart square;
        int32_t depth;
    };
    Part stack[3 * kPartDepth + 4];
    int32_t top = 0;
    stack[top++] = {GridPart{}, 0};
    while (top > 0) {
        const Part q = stack[--top];
        if (q.depth < kPartDepth && part_estimate(nnod, x, y, z, q.square, p, n) > kPartTolerance) {
            const double am = (q.square.a0 + q.square.a1) / 2.0, bm = (q.square.b0 + q.square.b1) / 2.0;
            stack[top++] = {{am, q.square.a1, bm, q.square.b1}, q.depth + 1};
            stack[top++] = {{q.square.a0, am, bm, q.square.b1}, q.depth + 1};
            stack[top++] = {{am, q.square.a1, q.square.b0, bm}, q.depth + 1};
            stack[top++] = {{q.square.a0, am, q.square.b0, bm}, q.depth + 1};
            continue;
        }
        part_grid(nnod, x, y, z, ng1, ng2, q.square, parts);
    }
    near_integrals(run, nnod, parts.data(), static_cast<int32_t>(parts.size()), xp, yp, zp, rp, fh, fg);
}

// The velocity terms of a point for each load case with one, (sum over the nodes of FG(m) VNL(m, L))
// / (4 pi), as "FDIR" subtracts them; TERMS(v) for the v-th such case.
void velocity_terms(const FieldRun& run, int32_t nnod, const ElementLoads& vnl, const dcomplex* fg, dcomplex* terms) {
    for (int32_t v = 0; v < run.nvel; ++v) {
        const int32_t l = run.vel_case[v];
        dcomplex sum{};
        for (int32_t m = 1; m <= nnod; ++m) sum += fg[m - 1] * vnl(m, l);
        terms[v] = sum * 0.25 / run.pi;
    }
}

// TERMS subtracted from the "FDIR" entries of point K of a bistatic diagram of NP points.
void subtract_velocity(const FieldRun& run, Anchor<dcomplex>& fdir, int32_t np, int32_t k, const dcomplex* terms) {
    for (int32_t v = 0; v < run.nvel; ++v) fdir(int64_t{run.vel_case[v] - 1} * np + k) -= terms[v];
}

FieldPoint field_point(const FieldRun& run, int32_t j, int32_t g, int32_t k) {
    FieldPoint pt;
    const int32_t form = dirc7.form(g);
    if (form == kPointList) {
        pt.p[0] = dirc6.px(k);
        pt.p[1] = dirc6.py(k);
        pt.p[2] = dirc6.pz(k);
        pt.rp = std::sqrt(pt.p[0] * pt.p[0] + pt.p[1] * pt.p[1] + pt.p[2] * pt.p[2]);
        return pt;
    }
    const double fixed = static_cast<double>(dirc6.fixed(g)) * run.pi / 180.0;
    const double varying = dirc5(g, k);
    const double theta = form == kThetaFixed ? fixed : varying;
    const double phi = form == kThetaFixed ? varying : fixed;
    pt.d[0] = std::sin(theta) * std::cos(phi);
    pt.d[1] = std::sin(theta) * std::sin(phi);
    pt.d[2] = std::cos(theta);
    pt.rho = std::sin(theta);
    if (!run.far) {
        const double dist = dirc6.distance(j);
        for (int c = 0; c < 3; ++c) pt.p[c] = dist * pt.d[c];
        pt.rp = dist;
    }
    return pt;
}

// The point or direction KP given to the kernel for the point PT, and for its mirror under image OP.
void kernel_point(const FieldRun& run, const FieldPoint& pt, double kp[3]) {
    if (run.far) {
        for (int c = 0; c < 3; ++c) kp[c] = run.sign == 1.0 ? -pt.d[c] : pt.d[c];
    } else {
        std::copy(pt.p, pt.p + 3, kp);
    }
}
void mirrored_point(const FieldRun& run, const FieldPoint& pt, int32_t op, double kp[3]) {
    for (int32_t c = 1; c <= 3; ++c)
        kp[c - 1] = run.far ? sympb1.sgna(op, c) * pt.d[c - 1] * (run.sign == 1.0 ? -1.0 : 1.0)
                            : sympb1.sgna(op, c) * pt.p[c - 1];
}

// The position test of the load-symmetry planes at the kernel's point or direction KP (negligible
// components set to zero in place), from the position code ICAS.
void position_test(const FieldRun& run, double kp[3], int32_t& icas) {
    if (run.planes == 1)
        bnsas1(kp[0], kp[1], kp[2], icas);
    else if (run.planes == 2)
        bnsas2(kp[0], kp[1], kp[2], icas);
    else if (run.planes == 3)
        bnsas3(kp[0], kp[1], kp[2], icas);
}

// The image sums of the load-symmetry planes at KP, the position test starting from the code ICAS; KERNEL
// evaluates the element at an image of KP.
void load_images(const FieldRun& run, int32_t icas, int32_t nnod, double kp[3], double rp, dcomplex* fh, dcomplex* fg,
                 const ImageKernel& kernel) {
    if (run.planes == 0) return;
    position_test(run, kp, icas);
    if (run.image_sum) image_sum(run.symmetric, run.antisymmetric, icas, nnod, kp[0], kp[1], kp[2], rp, fh, fg, kernel);
}

void element_geometry(const FieldRun& run, int32_t nnod, const float* x, const float* y, const float* z,
                      MeridianWork& work) {
    if (nnod == 8) {
        p8n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (nnod == 6) {
        p6n2d(x, y, z, gauss1.ng1, gauss1.ng2);
    } else if (run.far) {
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

}  // namespace zeb::field_loop

namespace zeb {

using namespace field_loop;

bool field_velocity_term() {
    const bool radiation = zebct3.load_kinds == 1 || zebct3.load_kinds == 3;
    return radiation || zebct3.generation == kPostVor;
}

void intdir(int32_t nnod, double d1, double d2, double d3, dcomplex* fh, dcomplex* fg) {
    GridPoint grid[kMaxGridPoints];
    copy_grid(gauss1.ng1, gauss1.ng2, grid);
    far_integrals(field_run(), nnod, grid, gauss1.ng1 * gauss1.ng2, d1, d2, d3, fh, fg);
}

void intfld(int32_t nnod, double xp, double yp, double zp, double rp, dcomplex* fh, dcomplex* fg) {
    GridPoint grid[kMaxGridPoints];
    copy_grid(gauss1.ng1, gauss1.ng2, grid);
    near_integrals(field_run(), nnod, grid, gauss1.ng1 * gauss1.ng2, xp, yp, zp, rp, fh, fg);
}

}  // namespace zeb
