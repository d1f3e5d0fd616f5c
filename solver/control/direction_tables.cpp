// Direction tables of the field requests: the count and the angles of every far-field diagram and
// near-field request, and, when the problem has free symmetry planes, the image of every direction
// under each free-plane image and the numbering of the directions whose field must be computed (those
// without an image of their own among the directions of the request).
#include <cmath>

#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/startup.h"
#include "solver/control/case_sizes.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "INIDAT";
constexpr float kEps = 1.0e-5f;
constexpr int32_t kThetaFixed = 1, kPhiFixed = 2, kPointList = 3;

[[noreturn]] void stop(int32_t num, int32_t lines) {
    nwpage(lines);
    vormsg(kKey, lunit.listing, num);  // messages: INIDAT 17 18 19 22
    vormsg(kKey, lunit.term_out, num);
    G77_exit_0(kInputErrorExit);
}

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
    if (dirc7.form[d - 1] == kPointList) {
        if (dirc7.npoints > kMaxFieldPoints) stop(19, 3);
        dirc7.ndir[d - 1] = dirc7.npoints;
        return;
    }
    const float start = dirc6.start[d - 1], step = dirc6.step[d - 1];
    const float span = (dirc6.end[d - 1] - start) / step;
    if (!(span < static_cast<float>(kMaxDirections))) {
        lvlctr.set_int(4, k);
        stop(18, 3);
    }
    const int32_t n = static_cast<int32_t>(span);
    dirc7.ndir[d - 1] = n + 1;
    for (int32_t j = 1; j <= n + 1; ++j) {
        const float angle = start + static_cast<float>(j - 1) * step;
        dirc5[j - 1][d - 1] = static_cast<double>(angle) * zebct1.pi / 180.0;
    }
}

// Vector of direction j of request d, components of at most eps set to 0.
Vec direction(int32_t d, int32_t j) {
    Vec v;
    if (dirc7.form[d - 1] == kPointList) {
        v = {{dirc6.px[j - 1], dirc6.py[j - 1], dirc6.pz[j - 1]}};
    } else {
        const double fixed = static_cast<double>(dirc6.fixed[d - 1]) * zebct1.pi / 180.0;
        const double swept = dirc5[j - 1][d - 1];
        const double t = dirc7.form[d - 1] == kThetaFixed ? fixed : swept;
        const double p = dirc7.form[d - 1] == kPhiFixed ? fixed : swept;
        v = {{std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)}};
    }
    for (double& c : v.c)
        if (std::fabs(c) <= kEps) c = 0.0;
    return v;
}

// Images, repeats and numbering of the directions of request d.
void image_directions(int32_t d) {
    const int32_t count = dirc7.ndir[d - 1];
    const int32_t images = sympb2.free_images;
    static Vec v[kMaxFieldPoints];
    for (int32_t j = 1; j <= count; ++j) v[j - 1] = direction(d, j);
    for (int32_t j = 1; j <= count; ++j) {
        for (int32_t s = 1; s <= images; ++s) {
            Vec image;
            for (int c = 0; c < 3; ++c) image.c[c] = v[j - 1].c[c] * sympb1.sgna[c][s - 1];
            int32_t found = 0;
            for (int32_t jj = 1; jj <= count; ++jj) {
                if (!matches(v[jj - 1], image)) continue;
                if (found == 0 || jj == j) found = jj;
            }
            dirc7.img[s - 1][j - 1][d - 1] = found;
        }
    }
    int32_t number = 0;
    for (int32_t j = 1; j <= count; ++j) {
        for (int32_t jj = 1; jj < j; ++jj) {
            if (!matches(v[jj - 1], v[j - 1])) continue;
            for (int32_t s = 1; s <= images; ++s) dirc7.img[s - 1][j - 1][d - 1] = 0;
            break;
        }
        dirc7.ord[j - 1][d - 1] = 0;
        for (int32_t s = 1; s <= images; ++s) {
            if (dirc7.img[s - 1][j - 1][d - 1] != 0) continue;
            dirc7.ord[j - 1][d - 1] = ++number;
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
        if (dirc7.ndir[d - 1] > kMaxDirections) {
            lvlctr.set_int(4, k);
            lvlctr.set_int(5, dirc7.ndir[d - 1]);
            lvlctr.set_int(6, kMaxDirections);
            stop(22, 3);
        }
        for (int32_t j = 1; j <= dirc7.ndir[d - 1]; ++j)
            for (int32_t s = 1; s <= sympb2.free_images; ++s) dirc7.img[s - 1][j - 1][d - 1] = 0;
    }
    for (int32_t k = 1; k <= requests; ++k) image_directions(first + k - 1);
}

}  // namespace

void direction_tables() {
    if (dirc7.nfar > kMaxDiagrams || dirc7.nnear > kMaxDiagrams) stop(17, 2);
    requests_of_kind(1, dirc7.nfar);
    requests_of_kind(kMaxDiagrams + 1, dirc7.nnear);
}

}  // namespace zeb
