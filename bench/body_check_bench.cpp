// The cost of the body checks of the mesh check (the enclosed volume, the thinnest place with the paths that
// join a place to its opposite face over a tip, and the elements at the edges, body_check.h)
// beside the whole run they precede: on the projected-cube spheres of M x M elements a face (SOLVING HELMHOLT,
// INTEGRAT 4 4, the rigid sphere in a wave along z at k = 1) and on sphere meridians of L lines, the checks
// timed in this process (the least of three) and the run in a forked child of this build. Prints each row's
// times and the share of the checks, and on the spheres the checks with each judge reading the rays for itself.
// Run by hand (see README.md):
//   bench_body_check [M ...]        default 8 12 16; the meridians take 20 M lines
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "solver/control/body_check.h"
#include "solver/state/run_blocks.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_mesh.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

// The least of three wall times of F, in seconds.
template <class F>
double least_time(F f) {
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

zebtest::SphereLoad wave() {
    zebtest::SphereLoad w;
    w.kind = zebtest::SphereLoad::kPlaneWave;
    return w;
}

// The meridian of L lines into the solver's mesh blocks.
void load_meridian(const zebtest::Meridian& m) {
    using namespace zeb;
    zebct3.n = static_cast<int32_t>(m.r.size());
    zebct3.ne = m.ne;
    for (int32_t i = 1; i <= zebct3.n; ++i) {
        xyzpt1.xyz(1, i) = m.r[std::size_t(i - 1)];
        xyzpt1.xyz(2, i) = m.z[std::size_t(i - 1)];
        xyzpt1.xyz(3, i) = 0.0f;
    }
    int32_t p = 0;
    for (int32_t e = 1; e <= m.ne; ++e) {
        elemen.ityp(e) = kInteg3;
        elemen.ideb(e) = p + 1;
        for (int32_t a = 1; a <= 3; ++a) elemen.list(++p) = m.nodes(e, a);
    }
    elemen.nl = p;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("ZEB_DIR", ZEB_MESSAGE_DIR, 0);
    setenv("NO_EXIT_WAIT", "1", 1);
    setenv("VORNE_LANGUAGE", "1", 1);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {8, 12, 16};
    zeb::gauss1.ng1 = 4;
    zeb::gauss1.ng2 = 4;
    std::printf("%-28s %8s %10s %10s %8s\n", "mesh", "nodes", "checks s", "run s", "share");
    for (const int m : sizes) {
        zebtest::TempDir dir;
        // The surface.
        zebtest::load_mesh(zebtest::cube_sphere(m));
        const zeb::MeshView view = zeb::solver_mesh();
        // The checks as a run makes them: the volume, then one reading of the rays for the edges and the spacings.
        const double checks = least_time([&] { zeb::check_surface_body(view); });
        // Beside them, each judge reading the rays for itself, as the two public calls do.
        const double apart = least_time([&] {
            double parts = 0.0, scale = 0.0;
            volatile double v = zeb::enclosed_volume(view, &parts, &scale);
            volatile int32_t node = zeb::thinnest_surface_place(view, 4).node;
            volatile int32_t edge = zeb::longest_rim_element(view).node;
            (void)v;
            (void)node;
            (void)edge;
        });
        zebtest::SphereRun options;
        options.set_ka(1.0, 1.0);
        const zebtest::SphereMesh sphere = zebtest::sphere_of_quadrilaterals(m);
        const zebtest::SolverRun run = zebtest::run_solver_in_child(
            zebtest::sphere_command_file("sphere", sphere, 1.0, {wave()}, options), nullptr);
        std::ostringstream name;
        name << "sphere " << m << " x " << m << " a face";
        std::printf("%-28s %8zu %10.4f %10.3f %7.2f%%%s\n", name.str().c_str(), sphere.nodes.size(), checks,
                    run.seconds, 100.0 * checks / run.seconds, run.exit_code == 0 ? "" : " (run failed)");
        std::printf("%-28s %8s %10.4f   (each judge reading the rays for itself: %.2f times the checks)\n",
                    "  the same, read twice", "", apart, apart / checks);
        // The meridian.
        const zebtest::Meridian meridian = zebtest::sphere_meridian(20 * m);
        load_meridian(meridian);
        const zeb::MeshView line = zeb::solver_mesh();
        const double line_checks = least_time([&] {
            double parts = 0.0, scale = 0.0;
            volatile double v = zeb::meridian_volume(line, &parts, &scale);
            volatile int32_t node = zeb::thinnest_meridian_place(line, 4).node;
            (void)v;
            (void)node;
        });
        zebtest::SphereRun axi;
        axi.set_ka(1.0, 1.0);
        const zebtest::SolverRun r2 = zebtest::run_solver_in_child(
            zebtest::meridian_command_file("meridian", meridian, 1.0, {wave()}, axi), nullptr, "meridian");
        name.str("");
        name << "meridian of " << 20 * m << " lines";
        std::printf("%-28s %8zu %10.4f %10.3f %7.2f%%%s\n", name.str().c_str(), meridian.r.size(), line_checks,
                    r2.seconds, 100.0 * line_checks / r2.seconds, r2.exit_code == 0 ? "" : " (run failed)");
    }
    return 0;
}
