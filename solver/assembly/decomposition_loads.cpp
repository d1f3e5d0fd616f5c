// The loads of a symmetry decomposition case. With n free planes (planes of the geometry without a load
// symmetry) the run is split into N = 2^n cases, each symmetric or antisymmetric about each free plane.
// The load of case c is (1/N) times the sum over the symmetry operations k = 0 .. N - 1 of sigma(c, k)
// times the load mirrored by operation k (operation 0 the identity, sigma(c, 0) = +1), so that the N
// case loads add up to the full load. Each routine turns the full load of one load case into the load
// of the current case, in place.
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/symmetry_decomposition.h"
#include "solver/control/symmetry_signs.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kPreelm = "PREELM  ";
constexpr int32_t kSourceOverflow = 9, kWaveOverflow = 10;  // messages PREELM 9 and 10

// The free planes (positions 1 .. n in the free-plane list) that operation k mirrors, as a bit set
// (bit j - 1 for free plane j): one plane 1 p1; two planes 1 p1, 2 p2, 3 both; three planes 1 p1,
// 2 p2, 3 p3, 4 p1 p2, 5 p1 p3, 6 p2 p3, 7 all three.
int32_t operation_planes(int32_t n, int32_t k) {
    constexpr std::array<int32_t, kMaxImages> three = {0b001, 0b010, 0b100, 0b011, 0b101, 0b110, 0b111};
    return n == 3 ? three[k - 1] : k;  // for one and two planes the operation number is its bit set
}

// sigma(c, k): -1 raised to the number of planes of operation k that are antisymmetric in case c.
int32_t case_sign(int32_t n, int32_t c, int32_t k) {
    const std::string_view pattern = case_pattern(n, c);
    const int32_t planes = operation_planes(n, k);
    int32_t sign = 1;
    for (int32_t j = 1; j <= n; ++j)
        if (((planes >> (j - 1)) & 1) != 0 && pattern[j - 1] == 'A') sign = -sign;
    return sign;
}

// Refuses a load case whose COUNT entries, times the N cases, would not fit the 64 of its table.
void check_count(int32_t l, int32_t count, int32_t message) {
    const int64_t total = static_cast<int64_t>(sympb2.cases) * count;
    if (total <= kMaxSources) return;
    lvlctr.set_int(4, l);
    lvlctr.set_int(5, static_cast<int32_t>(total));
    fatal_message(kPreelm, message, kRefusedExit);  // messages: PREELM 9 10
}

// The direction (THETA, PHI) of a wave mirrored in the coordinate planes of CODES (a bit per plane code:
// bit 0 XOY, bit 1 XOZ, bit 2 YOZ). XOY turns theta into pi - theta; XOZ turns phi into 2 pi - phi, YOZ
// into pi - phi (3 pi - phi past pi) and both into phi + pi (phi - pi past pi), so that an azimuth in
// [0, 2 pi) stays in [0, 2 pi].
void mirror_direction(int32_t codes, double pi, double& theta, double& phi) {
    const bool xoy = (codes & 1) != 0, xoz = (codes & 2) != 0, yoz = (codes & 4) != 0;
    if (xoy) theta = pi - theta;
    if (xoz && yoz)
        phi = phi > pi ? phi - pi : phi + pi;
    else if (xoz)
        phi = 2.0 * pi - phi;
    else if (yoz)
        phi = phi > pi ? 3.0 * pi - phi : pi - phi;
}

// The coordinate planes of operation k as a bit set of plane codes (bit code - 1).
int32_t operation_codes(int32_t n, int32_t k) {
    const int32_t planes = operation_planes(n, k);
    int32_t codes = 0;
    for (int32_t j = 1; j <= n; ++j)
        if (((planes >> (j - 1)) & 1) != 0) codes |= 1 << (sympb2.free_planes(j) - 1);
    return codes;
}

// D(i) = (D(i) + sum over k of s(d, k) D(img(i, k))) / N for the three components of node I, load case
// L, with the signs SIGNS(d - 1)[k - 1] of M operations.
void decompose_node(int32_t i, int32_t l, int32_t m, const std::array<const int32_t*, 3>& signs) {
    const dcomplex n(static_cast<double>(m + 1), 0.0);
    DisplacementAnchor* components[] = {&depla1, &depla2, &depla3};
    for (int32_t d = 1; d <= 3; ++d) {
        auto& values = components[d - 1]->data(l);
        dcomplex sum = values(i);
        for (int32_t k = 1; k <= m; ++k) sum += static_cast<double>(signs[d - 1][k - 1]) * values(sympb2.inod(i, k));
        values(i) = sum / n;
    }
}

}  // namespace

void symdp1(int32_t& i, int32_t& l, int32_t& sx, int32_t& sy, int32_t& sz) { decompose_node(i, l, 1, {&sx, &sy, &sz}); }

void symdp2(int32_t& i, int32_t& l, int32_t& sx1, int32_t& sx2, int32_t& sx3, int32_t& sy1, int32_t& sy2, int32_t& sy3,
            int32_t& sz1, int32_t& sz2, int32_t& sz3) {
    const int32_t sx[] = {sx1, sx2, sx3}, sy[] = {sy1, sy2, sy3}, sz[] = {sz1, sz2, sz3};
    decompose_node(i, l, 3, {sx, sy, sz});
}

void symdp3(int32_t& i, int32_t& l, const std::array<int32_t, kMaxImages>& sx,
            const std::array<int32_t, kMaxImages>& sy, const std::array<int32_t, kMaxImages>& sz) {
    decompose_node(i, l, kMaxImages, {sx.data(), sy.data(), sz.data()});
}

void prelm1(int32_t l) {
    const int32_t ns = sourc2(l), m = sympb2.free_images, n = sympb2.nf, c = sympb2.current_case;
    check_count(l, ns, kSourceOverflow);
    const float cases = static_cast<float>(sympb2.cases);
    for (int32_t i = 1; i <= ns; ++i) {
        for (int32_t k = 1; k <= m; ++k) {
            sourc1.xs(k * ns + i, l) = sympb1.sgna(k, 1) * sourc1.xs(i, l);
            sourc1.ys(k * ns + i, l) = sympb1.sgna(k, 2) * sourc1.ys(i, l);
            sourc1.zs(k * ns + i, l) = sympb1.sgna(k, 3) * sourc1.zs(i, l);
        }
        sourc1.qs(i, l) = sourc1.qs(i, l) / cases;
        for (int32_t k = 1; k <= m; ++k)
            sourc1.qs(k * ns + i, l) = static_cast<float>(case_sign(n, c, k)) * sourc1.qs(i, l);
    }
    sourc2(l) = sympb2.cases * ns;
}

void prelm2(int32_t l) {
    const int32_t n = sympb2.nf, m = sympb2.free_images, c = sympb2.current_case;
    // s(d, k) = sigma(c, k) SGNA(k, d), the same for every node.
    std::array<std::array<int32_t, kMaxImages>, 3> s{};
    for (int32_t d = 1; d <= 3; ++d)
        for (int32_t k = 1; k <= m; ++k) s[d - 1][k - 1] = case_sign(n, c, k) * static_cast<int32_t>(sympb1.sgna(k, d));
    auto& [sx, sy, sz] = s;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        if (sympb2.node_flag(i) != 1) continue;
        int32_t node = i, load = l;
        if (n == 1)
            symdp1(node, load, sx[0], sy[0], sz[0]);
        else if (n == 2)
            symdp2(node, load, sx[0], sx[1], sx[2], sy[0], sy[1], sy[2], sz[0], sz[1], sz[2]);
        else if (n == 3)
            symdp3(node, load, sx, sy, sz);
    }
}

void prelm3(int32_t l) {
    const int32_t npw = ondpl2(l), m = sympb2.free_images, n = sympb2.nf, c = sympb2.current_case;
    check_count(l, npw, kWaveOverflow);
    const float cases = static_cast<float>(sympb2.cases);
    const double pi = zebct1.pi;
    for (int32_t i = 1; i <= npw; ++i) {
        ondpl1.amp(i, l) = ondpl1.amp(i, l) / cases;
        for (int32_t k = 1; k <= m; ++k) {
            ondpl1.amp(k * npw + i, l) = static_cast<float>(case_sign(n, c, k)) * ondpl1.amp(i, l);
            double theta = ondpl1.theta(i, l), phi = ondpl1.phi(i, l);
            mirror_direction(operation_codes(n, k), pi, theta, phi);
            ondpl1.theta(k * npw + i, l) = theta;
            ondpl1.phi(k * npw + i, l) = phi;
        }
    }
    ondpl2(l) = sympb2.cases * npw;
}

}  // namespace zeb
