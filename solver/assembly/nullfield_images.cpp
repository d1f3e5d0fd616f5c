// Null-field terms of the symmetry images of a three-dimensional element. An image through a set of
// coordinate planes has its point and normal mirrored; its Legendre values and azimuthal factors follow
// from the grid point's by the mirror identities (no Legendre or Bessel function is evaluated again), its
// radius, k r and the Bessel values are the grid point's. Every non-empty set of declared planes is
// evaluated once, in the order: each declared plane, then depth first the sets that add the planes
// declared after it (XOY, XOY+XOZ, all three, XOY+YOZ, XOZ, XOZ+YOZ, YOZ for XOY, XOZ, YOZ declared).
#include "solver/assembly/nullfield_images.h"

#include <cmath>
#include <complex>

#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/state/gauss_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kXoy = 1, kXoz = 2, kYoz = 3;  // plane codes of sympb2 words 18-32

bool odd(int32_t v) { return (v < 0 ? -v : v) % 2 == 1; }

bool member(const Table<int32_t, 3>& t, int32_t count, int32_t code) {
    for (int32_t i = 1; i <= count && i <= 3; ++i)
        if (t(i) == code) return true;
    return false;
}

// Position (1 to 3) of CODE among the planes without load symmetry; 0 when it has one.
int32_t free_position(int32_t code) {
    for (int32_t i = 1; i <= sympb2.nf && i <= 3; ++i)
        if (sympb2.free_planes(i) == code) return i;
    return 0;
}

// The symmetry operation formed by the planes without load symmetry at the positions of BITS.
int32_t operation(int32_t bits) {
    switch (bits) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 3:
            return sympb2.nf == 2 ? 3 : 4;
        case 5:
            return 5;
        case 6:
            return 6;
        default:
            return 7;
    }
}

// P_n'(c) at c = +1 or -1: (+-1)^(n+1) n (n + 1) / 2.
double legendre_slope_at_pole(int32_t n, double c) {
    const double s = c > 0.0 || (n + 1) % 2 == 0 ? 1.0 : -1.0;
    return s * 0.5 * n * (n + 1);
}

// The parent's image mirrored in plane CODE.
NullImageState mirrored(const NullImagePoint& pt, const NullImageState& parent, int32_t code) {
    NullImageState s = parent;
    const int32_t c = code == kXoy ? 2 : code == kXoz ? 1 : 0;  // the coordinate along the plane's normal
    s.x[c] = -s.x[c];
    s.nrm[c] = -s.nrm[c];
    if (code == kXoy) {
        s.cth = -s.cth;
        const double parity = odd(pt.n + pt.m) ? -1.0 : 1.0;
        s.p = parity * s.p;
        s.q = -parity * s.q;
    } else if (code == kXoz) {
        s.sinm = -s.sinm;
    } else {
        const double parity = odd(pt.m) ? -1.0 : 1.0;
        s.cosm = parity * s.cosm;
        s.sinm = -parity * s.sinm;
    }
    if (member(sympb2.load_planes, sympb2.nload, code)) {
        if (member(sympb2.anti_planes, sympb2.na, code)) s.sign = -s.sign;
    } else {
        s.load_symmetric = false;
        s.free_bits |= 1 << (free_position(code) - 1);
    }
    return s;
}

// The wave function and its normal derivative at image S, handed to scnas.
void hand_over(const NullImagePoint& pt, const NullImageState& s, const NullImageElement& el) {
    const int32_t n = pt.n, m = pt.m;
    const double kr = pt.k * pt.r;
    const dcomplex hn(pt.aj[n], pt.ay[n]);
    const dcomplex dh = static_cast<double>(n) * hn / kr - dcomplex(pt.aj[n + 1], pt.ay[n + 1]);
    const dcomplex e(s.cosm, s.sinm);
    const double x = s.x[0], y = s.x[1], z = s.x[2], n1 = s.nrm[0], n2 = s.nrm[1], n3 = s.nrm[2];
    const double a = x * n1 + y * n2;
    const double c1 = pt.k * (a + z * n3) / (pt.r * pt.jac);
    dcomplex d;
    if (pt.rho2 != 0.0) {
        const double c2 = (a * z / pt.rho2 - n3) / (pt.r * pt.jac);
        const double c3 = (x * n2 - y * n1) / (pt.jac * pt.rho2);
        const double sv = (n - std::abs(m) + 1) * s.q - (n + 1) * s.cth * s.p;
        d = (c2 * hn * sv + c1 * dh * s.p + static_cast<double>(m) * dcomplex(0.0, c3) * hn * s.p) * e;
    } else if (m == 0) {
        d = c1 * dh * s.p;
    } else if (m == 1 || m == -1) {
        const double sigma = m == 1 ? -1.0 : 1.0;
        d = sigma * legendre_slope_at_pole(n, s.cth) * hn / pt.r * dcomplex(n1, m * n2) / pt.jac;
    }
    dcomplex psi = hn * s.p * e;
    const int32_t op = s.load_symmetric ? 0 : operation(s.free_bits);
    scnas(pt.i, pt.j, psi, el.nnod, el.nodes, el.imgnod, op, s.load_symmetric ? 1 : 0, s.sign < 0 ? 1 : 0, *el.disp,
          el.imgdisp, pt.l, d, el.mask);
}

// The image of the parent mirrored in plane CODE, handed over; the descent is the caller's.
NullImageState image(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el, int32_t code) {
    const NullImageState s = mirrored(pt, parent, code);
    hand_over(pt, s, el);
    return s;
}

int32_t declared(int32_t i) { return i <= sympb2.ng ? sympb2.geom_planes(i) : 0; }

using Member = void (*)(const NullImagePoint&, const NullImageState&, const NullImageElement&);

// A first-level routine of plane A after its image S: the pair (A, second declared plane) when that plane
// is not A and the third declared is not A either; then the pair (A, third declared plane) when it is not A.
// PAIR_B and PAIR_C are the pair routines of A with the planes B and C.
void first_level_descent(const NullImagePoint& pt, const NullImageState& s, const NullImageElement& el, int32_t a,
                         Member pair_b, int32_t b, Member pair_c, int32_t c) {
    const int32_t second = declared(2), third = declared(3);
    const auto pair = [&](int32_t code) {
        if (code == b) pair_b(pt, s, el);
        if (code == c) pair_c(pt, s, el);
    };
    if (second != a && third != a) pair(second);
    if (third != a) pair(third);
}

}  // namespace

void null_field_images(const NullImagePoint& pt, const NullImageState& own, const NullImageElement& el) {
    for (int32_t i = 1; i <= 3; ++i) {
        const int32_t code = declared(i);
        if (code == kXoy) scng1(pt, own, el);
        if (code == kXoz) scng2(pt, own, el);
        if (code == kYoz) scng3(pt, own, el);
    }
}

void scng1(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    first_level_descent(pt, image(pt, parent, el, kXoy), el, kXoy, scng12, kXoz, scng13, kYoz);
}
void scng2(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    first_level_descent(pt, image(pt, parent, el, kXoz), el, kXoz, scng21, kXoy, scng23, kYoz);
}
void scng3(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    first_level_descent(pt, image(pt, parent, el, kYoz), el, kYoz, scng31, kXoy, scng32, kXoz);
}

// A pair routine (a, b) calls the triple routine when the third declared plane is the remaining one.
void scng12(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kXoz);
    if (declared(3) == kYoz) scg123(pt, s, el);
}
void scng13(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kYoz);
    if (declared(3) == kXoz) scg132(pt, s, el);
}
void scng21(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kXoy);
    if (declared(3) == kYoz) scg213(pt, s, el);
}
void scng23(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kYoz);
    if (declared(3) == kXoy) scg231(pt, s, el);
}
void scng31(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kXoy);
    if (declared(3) == kXoz) scg312(pt, s, el);
}
void scng32(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    const NullImageState s = image(pt, parent, el, kXoz);
    if (declared(3) == kXoy) scg321(pt, s, el);
}

void scg123(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kYoz);
}
void scg132(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kXoz);
}
void scg213(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kYoz);
}
void scg231(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kXoy);
}
void scg312(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kXoz);
}
void scg321(const NullImagePoint& pt, const NullImageState& parent, const NullImageElement& el) {
    image(pt, parent, el, kXoy);
}

void scnas(int32_t i, int32_t j, dcomplex& psi, int32_t nnod, const int32_t* nodes,
           const int32_t (*imgnod)[kMaxElementNodes], int32_t op, int32_t load_symmetric, int32_t negative,
           const ElementLoads& disp, const ElementLoads* imgdisp, int32_t l, dcomplex& dpsi, const int32_t* mask) {
    const double s = negative == 1 ? -1.0 : 1.0;
    const double wj = gauss4.wj(i, j);
    const double* sf = gauss3.shapes(i, j);
    psi *= wj;
    if (zebct2.time_sign == 1.0f) psi = std::conj(psi);
    int32_t pos[kMaxElementNodes]{};
    int32_t image_nodes[kMaxElementNodes]{};
    if (load_symmetric != 1) {
        imgpos(op, nnod, nodes, imgnod[op - 1], pos);
        for (int32_t k = 1; k <= nnod; ++k) image_nodes[k - 1] = sympb2.inod(nodes[k - 1], op);
    }
    if (zebct3.generation == kPreVor) {
        for (int32_t k = 1; k <= nnod; ++k) matri0(k, l) += s * psi * sf[k - 1];
    } else if (zebct3.load_kinds == 1 || zebct3.load_kinds == 3) {
        ElementLoads br{};
        for (int32_t lc = 1; lc <= zebct3.load_cases; ++lc) {
            const int32_t kind = zebct3.load_kind(lc);
            if (kind != 1 && kind != 2) continue;
            for (int32_t k = 1; k <= nnod; ++k) {
                const dcomplex datum = load_symmetric == 1 ? disp(k, lc) : imgdisp[op - 1](pos[k - 1], lc);
                br(k, lc) = s * psi * sf[k - 1] * datum;
            }
        }
        savbcn(nnod, l, br, mask);
    }
    dpsi *= wj;
    dcomplex tmp[kMaxElementNodes]{};
    for (int32_t k = 1; k <= nnod; ++k) tmp[k - 1] = s * dpsi * sf[k - 1];
    matcnq(nnod, load_symmetric == 1 ? nodes : image_nodes, l, tmp, mask);
}

}  // namespace zeb
