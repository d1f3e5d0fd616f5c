// Direction tables of the field requests: the count and the angles of every far-field diagram and
// near-field request, and, when the problem has free symmetry planes, the image of every direction
// under each free-plane image and the numbering of the directions whose field must be computed (those
// without an image of their own among the directions of the request).
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "solver/control/case_sizes.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "INIDAT";
constexpr float kEps = 1.0e-5f;

// Refusals of requests the tables cannot hold, on the listing and then the terminal.
constexpr int32_t kTooManyDiagrams = 17, kTooManyDirections = 18, kTooManyPoints = 19, kTooManyImagedPoints = 22;

struct Vec {
    double c[3];
};

bool matches(const Vec& a, const Vec& b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.c[i] - b.c[i]) > kEps) return false;
    return true;
}

// Count and angles of request d (request k of its kind).
void count_directions(int32_t d, int32_t k) {
    if (dirc7.form(d) == kPointList) {
        if (dirc7.npoints > kMaxFieldPoints)
            fatal_message(kKey, kTooManyPoints, kRefusedExit, FatalUnits::listing_terminal, 3);
        dirc7.ndir(d) = dirc7.npoints;
        return;
    }
    const float start = dirc6.start(d), step = dirc6.step(d);
    const float span = (dirc6.end(d) - start) / step;
    if (!(span < static_cast<float>(kMaxDirections))) {
        lvlctr.set_int(4, k);
        fatal_message(kKey, kTooManyDirections, kRefusedExit, FatalUnits::listing_terminal, 3);
    }
    const int32_t n = static_cast<int32_t>(span);
    dirc7.ndir(d) = n + 1;
    for (int32_t j = 1; j <= n + 1; ++j) {
        const float angle = start + static_cast<float>(j - 1) * step;
        dirc5(d, j) = static_cast<double>(angle) * zebct1.pi / 180.0;
    }
}

// Vector of direction j of request d, components of at most eps set to 0.
Vec direction(int32_t d, int32_t j) {
    Vec v;
    if (dirc7.form(d) == kPointList) {
        v = {{dirc6.px(j), dirc6.py(j), dirc6.pz(j)}};
    } else {
        const double fixed = static_cast<double>(dirc6.fixed(d)) * zebct1.pi / 180.0;
        const double swept = dirc5(d, j);
        const double t = dirc7.form(d) == kThetaFixed ? fixed : swept;
        const double p = dirc7.form(d) == kPhiFixed ? fixed : swept;
        v = {{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)}};
    }
    for (double& c : v.c)
        if (std::fabs(c) <= kEps) c = 0.0;
    return v;
}

// Images, repeats and numbering of the directions of request d.
void image_directions(int32_t d) {
    const int32_t count = dirc7.ndir(d);
    const int32_t images = sympb2.free_images;
    static Vec v[kMaxFieldPoints];
    for (int32_t j = 1; j <= count; ++j) v[j - 1] = direction(d, j);
    for (int32_t j = 1; j <= count; ++j) {
        for (int32_t s = 1; s <= images; ++s) {
            Vec image;
            for (int c = 0; c < 3; ++c) image.c[c] = v[j - 1].c[c] * sympb1.sgna(s, c + 1);
            int32_t found = 0;
            for (int32_t jj = 1; jj <= count; ++jj) {
                if (!matches(v[jj - 1], image)) continue;
                if (found == 0 || jj == j) found = jj;
            }
            dirc7.img(d, j, s) = found;
        }
    }
    int32_t number = 0;
    for (int32_t j = 1; j <= count; ++j) {
        for (int32_t jj = 1; jj < j; ++jj) {
            if (!matches(v[jj - 1], v[j - 1])) continue;
            for (int32_t s = 1; s <= images; ++s) dirc7.img(d, j, s) = 0;
            break;
        }
        dirc7.ord(d, j) = 0;
        for (int32_t s = 1; s <= images; ++s) {
            if (dirc7.img(d, j, s) != 0) continue;
            dirc7.ord(d, j) = ++number;
            break;
        }
    }
}

// Steps of one kind of requests: far-field diagrams from request 1, near-field requests from 81.
void requests_of_kind(int32_t first, int32_t requests) {
    for (int32_t k = 1; k <= requests; ++k) count_directions(first + k - 1, k);
    if (sympb2.nf == 0) return;
    for (int32_t k = 1; k <= requests; ++k) {
        const int32_t d = first + k - 1;
        // The image tables hold 361 directions a request: a longer list of points has no room there.
        if (dirc7.ndir(d) > kMaxDirections) {
            lvlctr.set_int(4, k);
            lvlctr.set_int(5, dirc7.ndir(d));
            lvlctr.set_int(6, kMaxDirections);
            fatal_message(kKey, kTooManyImagedPoints, kRefusedExit, FatalUnits::listing_terminal, 3);
        }
        for (int32_t j = 1; j <= dirc7.ndir(d); ++j)
            for (int32_t s = 1; s <= sympb2.free_images; ++s) dirc7.img(d, j, s) = 0;
    }
    for (int32_t k = 1; k <= requests; ++k) image_directions(first + k - 1);
}

}  // namespace

void direction_tables() {
    if (dirc7.nfar > kMaxDiagrams || dirc7.nnear > kMaxDiagrams)
        fatal_message(kKey, kTooManyDiagrams, kRefusedExit, FatalUnits::listing_terminal, 2);
    requests_of_kind(1, dirc7.nfar);
    requests_of_kind(kMaxDiagrams + 1, dirc7.nnear);
}

}  // namespace zeb
