// The examples of examples/ run as a user runs them, through examples/run.sh on a scratch copy of the folder
// with the built programs, and their figures against the exact solutions the examples' heads give: the
// pulsating sphere (3-D and on a meridian, at ka = 1 and at the irregular frequency ka = pi), the rigid
// sphere in a plane wave (on a meridian, under DECOMPOS, in the time domain), the interpolated system and
// the oscillating sphere of the structural chain. The values are read from the listing (four digits, the
// phase to 0.1 degree) and from the time-domain history file, so the tolerances cover that rounding.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/listing.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr double kU = 1.0e-6;  // the displacement of every radiating example (m)
// The resolution of the listing: four digits and the phase to 0.05 degree (8.7e-4 rad). A figure whose
// measured error is below it is held to it, the others to about twice their measured error.
constexpr double kListed = 1.0e-3;

// ---- Running an example ----

// The example NAME ("sphere" for the one of examples/run.sh alone) run by examples/run.sh in a scratch
// copy: the examples folder copied, the message folder and the build's program folder linked; the
// example's folder after the run (where its listing lies), empty when the run failed. The run's last
// line names RESULTS, the file of the example's folder that holds its results.
class ExampleRun {
public:
    // SCRIPT, when given, stands for the example's own run.sh in the copy.
    ExampleRun(const std::string& name, const std::string& results, const std::string& script = "") {
        fs::copy(zebtest::source("examples"), "examples", fs::copy_options::recursive);
        if (!script.empty()) zebtest::write_file(fs::path("examples") / name / "run.sh", script);
        fs::create_directory_symlink(zebtest::source("messages"), "messages");
        fs::create_directory("build");
        fs::create_directory_symlink(zebtest::built("bin"), fs::path("build") / "bin");
        std::vector<std::string> args = {"examples/run.sh", "build"};
        if (name != "sphere") args.push_back(name);
        result = zebtest::run_child("/bin/bash", args, "", {"VORNE_LANGUAGE", "OMP_NUM_THREADS=2"});
        folder = name == "sphere" ? fs::path("build/example") : fs::path("build/examples") / name;
        // Every example runs in English, whatever the user's VORNE_LANGUAGE: its prompts and banners too.
        EXPECT_NE(result.out.find("Job name ?"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("Nom du job"), std::string::npos) << result.out;
        if (result.exit_code != 0) return;
        std::string out = result.out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        const std::string last = out.substr(out.rfind('\n') + 1), head = "results: ";
        const std::string named = last.substr(0, last.find(" ("));
        std::error_code ec;
        EXPECT_TRUE(named.substr(0, head.size()) == head &&
                    fs::equivalent(named.substr(head.size()), folder / results, ec))
            << "the last line does not name " << results << ": " << last;
    }
    std::string file(const std::string& name) const { return zebtest::read_file(folder / name); }

    zebtest::TempDir dir;
    zebtest::ChildResult result;
    fs::path folder;
};

// ---- Reading the listing ----

// The surface pressures of load case L, node after node (a rigid-scattering case prints the incident and
// diffracted values on a second row, not taken).
std::vector<cplx> surface(const std::string& listing, int l) {
    std::vector<cplx> p;
    for (const zebtest::SurfaceRow& r : zebtest::surface_rows(listing, l)) p.push_back(r.p);
    return p;
}

// The values of the first field table of load case L (any load case when L is 0) whose title starts with TITLE.
std::vector<cplx> field(const std::string& listing, int l, const std::string& title) {
    for (const zebtest::FieldTable& t : zebtest::field_tables(listing)) {
        if ((l != 0 && t.load_case != l) || !t.titled(title)) continue;
        std::vector<cplx> f;
        for (const zebtest::FieldRow& r : t.rows) f.push_back(r.p);
        return f;
    }
    throw zebtest::ListingError("no field table \"" + title + "\" of load case " + std::to_string(l));
}

// The far field of load case L, diagram 1.
std::vector<cplx> far_field(const std::string& listing, int l) { return field(listing, l, "Far field,"); }

// The monostatic far-field diagram 1.
std::vector<cplx> monostatic_field(const std::string& listing) { return field(listing, 0, "Monostatic far field,"); }

// The text of LISTING after the first line that holds HEADING from position AT on; empty when none.
std::string after(const std::string& listing, const std::string& heading, std::size_t at = 0) {
    at = listing.find(heading, at);
    return at == std::string::npos ? std::string() : listing.substr(at + heading.size());
}

// ---- The comparison ----

// The largest difference relative to the largest exact value; 1 when the sizes differ or none was read.
double relative(const std::vector<cplx>& got, const std::vector<cplx>& want, const char* what) {
    if (got.empty() || got.size() != want.size()) {
        ADD_FAILURE() << what << ": " << got.size() << " values read, " << want.size() << " expected";
        return 1.0;
    }
    double diff = 0.0, scale = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        diff = std::max(diff, std::abs(got[i] - want[i]));
        scale = std::max(scale, std::abs(want[i]));
    }
    std::cout << "  " << what << ": error " << diff / scale << '\n';
    return diff / scale;
}

// Water as the examples give it, at frequency F (the solver's 32-bit values).
zebtest::SphereRun water(double f) {
    zebtest::SphereRun run;
    run.frequency = f;
    return run;
}
constexpr double kKa1 = 238.7324;  // ka = 1 on the unit sphere

// The 74-node sphere of examples/sphere.zeb (a projected cube of 2 x 2 elements a face), node by node.
std::vector<std::array<double, 3>> sphere_nodes() {
    std::vector<std::array<double, 3>> nodes;
    std::istringstream in(after(zebtest::read_file(zebtest::source("examples/sphere.zeb")), "NODES\n"));
    for (std::string line; std::getline(in, line) && !zebtest::listed_words(line).empty();) {
        std::istringstream l(line);
        std::array<double, 3> p{};
        l >> p[0] >> p[1] >> p[2];
        nodes.push_back(p);
    }
    return nodes;
}

// The polar angle's cosine of each node of the sphere meridian of NE lines (the axis the y of the input).
std::vector<double> meridian_cosines(int ne) {
    const zebtest::Meridian m = zebtest::sphere_meridian(ne);
    return {m.z.begin(), m.z.end()};
}

cplx pulsating(double f) {
    const zebtest::SphereRun w = water(f);
    return zebtest::pulsating_sphere_pressure(w.density, w.omega(), w.k(), 1.0, kU, 1.0);
}

// ---- The examples ----

// The pulsating sphere of 74 nodes at ka = 1: surface, impedance (reference: the average normal velocity)
// and the far field round the equator.
TEST(Examples, PulsatingSphere) {
    const ExampleRun run("sphere", "sphere.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const std::string lst = run.file("sphere.lst");
    const zebtest::SphereRun w = water(kKa1);
    const cplx p = pulsating(kKa1);
    EXPECT_LT(relative(surface(lst, 1), std::vector<cplx>(74, p), "surface"), 0.024);  // measured 0.0119
    const cplx z = zebtest::labelled(lst, "Z =");
    const cplx exact_z = 4.0 * kPi * p / cplx(0.0, -w.omega() * kU);
    EXPECT_LT(relative({z}, {exact_z}, "impedance"), 0.027);  // measured 0.0134
    const cplx far = p * std::exp(cplx(0.0, -w.k()));
    EXPECT_LT(relative(far_field(lst, 1), std::vector<cplx>(4, far), "far field"), 0.022);  // measured 0.0112
}

// The meridian at ka = 1: the pulsation and the rigid sphere in a wave along the axis, surface and far field.
TEST(Examples, MeridianRadiatorAndScatterer) {
    const ExampleRun run("meridian", "meridian.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const std::string lst = run.file("meridian.lst");
    const zebtest::SphereRun w = water(kKa1);
    const double ka = w.k();
    const cplx p = pulsating(kKa1);
    EXPECT_LT(relative(surface(lst, 1), std::vector<cplx>(17, p), "pulsating, surface"), kListed);  // 6e-6
    EXPECT_LT(relative(far_field(lst, 1), std::vector<cplx>(5, p * std::exp(cplx(0.0, -ka))), "pulsating, far"),
              kListed);  // measured 3.1e-4
    std::vector<cplx> rigid, far;
    for (double c : meridian_cosines(8)) rigid.push_back(zebtest::rigid_sphere_surface_pressure(ka, c));
    for (int theta = 0; theta <= 180; theta += 45)
        far.push_back(0.5 * zebtest::rigid_sphere_form_function(ka, std::cos(theta * kPi / 180.0)));
    EXPECT_LT(relative(surface(lst, 2), rigid, "rigid, surface"), 1.6e-3);  // measured 7.9e-4
    EXPECT_LT(relative(far_field(lst, 2), far, "rigid, far"), kListed);     // measured 1.2e-4
}

// DECOMPOS on the whole sphere, a wave toward THETA 60, PHI 30: the recombined surface and far field.
TEST(Examples, SymmetricModelDecomposed) {
    const ExampleRun run("symmetry", "symmetry.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const std::string lst = run.file("symmetry.lst");
    const double ka = water(kKa1).k(), t = kPi / 3.0, f = kPi / 6.0;
    const std::array<double, 3> d = {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
    std::vector<cplx> rigid, far;
    for (const auto& x : sphere_nodes()) {
        const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        rigid.push_back(zebtest::rigid_sphere_surface_pressure(ka, (x[0] * d[0] + x[1] * d[1] + x[2] * d[2]) / r));
    }
    for (int phi = 0; phi <= 180; phi += 45) {
        const double a = phi * kPi / 180.0;
        far.push_back(0.5 * zebtest::rigid_sphere_form_function(ka, std::cos(a) * d[0] + std::sin(a) * d[1]));
    }
    EXPECT_LT(relative(surface(lst, 1), rigid, "surface"), 0.024);   // measured 0.0117
    EXPECT_LT(relative(far_field(lst, 1), far, "far field"), 0.03);  // measured 0.0152
}

// SOLVING COUPLING at ka = pi, the first irregular frequency of the pulsating sphere.
TEST(Examples, CoupledFormulationAtAnIrregularFrequency) {
    const ExampleRun run("coupling", "coupling.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const std::string lst = run.file("coupling.lst");
    const std::vector<cplx> exact(33, pulsating(750.0));
    EXPECT_LT(relative(surface(lst, 1), exact, "surface"), 1.5e-3);  // measured 7.6e-4
    // The same file with SOLVING HELMHOLT, as the example's head says: far off at this frequency.
    std::string helmholtz = run.file("coupling.zeb");
    const std::string coupled = "SOLVING COUPLING\nPRESSURE\nQUADRATI\nMAXDEGRE\n8\nINTEGRAT\n16 4 16 16\n";
    ASSERT_NE(helmholtz.find(coupled), std::string::npos);
    helmholtz.replace(helmholtz.find(coupled), coupled.size(), "SOLVING HELMHOLT\nINTEGRAT\n16 4\n");
    zebtest::write_file(run.folder / "helmholt.zeb", helmholtz);
    fs::current_path(run.folder);
    const zebtest::ChildResult h = zebtest::run_child(
        zebtest::built("bin/zebsolve"), {"helmholt", "zeb"}, "",
        {"VORNE_LANGUAGE=1", "NO_EXIT_WAIT=1", "NO_CONSOLE=1", "ZEB_DIR=" + zebtest::source("messages")});
    ASSERT_EQ(h.exit_code, 0) << h.out << h.err;
    EXPECT_GT(relative(surface(zebtest::read_file("helmholt.lst"), 1), exact, "SOLVING HELMHOLT"), 0.5);
}

// The time domain: the total pressure of the NODEINFO nodes on the history file, settled to the harmonic
// amplitude of the rigid sphere over the last period, and exactly 0 before the front reaches the body.
TEST(Examples, TimeDomainSettlesToTheHarmonicAmplitude) {
    const ExampleRun run("timedom", "timedom.info");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const zebtest::SphereRun w = water(kKa1);
    constexpr int kSteps = 768, kPeriod = 64;
    const std::vector<int> nodes = {1, 9, 17};
    std::map<int, std::vector<double>> total;
    std::map<int, std::vector<double>> times;
    std::istringstream in(run.file("timedom.info"));
    std::string line;
    std::getline(in, line);  // the head: steps, nodes, field points
    EXPECT_EQ(zebtest::listed_words(line), (std::vector<std::string>{"768", "3", "0"}));
    while (std::getline(in, line)) {
        const std::vector<std::string> v = zebtest::listed_words(line);
        double x[6];
        bool ok = v.size() == 6;
        for (std::size_t k = 0; ok && k < 6; ++k) ok = zebtest::listed_number(v[k], x[k]);
        if (!ok) continue;
        total[int(x[2])].push_back(x[5]);
        times[int(x[2])].push_back(x[1]);
    }
    const double touch = 0.5 / w.c();  // the front, from y = -1.5, reaches the lit pole y = -1
    std::vector<cplx> got, want;
    const std::vector<double> cosines = meridian_cosines(8);
    for (int node : nodes) {
        const std::vector<double>& h = total[node];
        ASSERT_EQ(h.size(), std::size_t(kSteps)) << node;
        for (std::size_t s = 0; s < h.size() && times[node][s] < touch; ++s) EXPECT_EQ(h[s], 0.0) << node;
        double a = 0.0, b = 0.0;
        for (int s = kSteps - kPeriod + 1; s <= kSteps; ++s) {
            const double phase = 2.0 * kPi * s / kPeriod, v = h[std::size_t(s - 1)];
            a += v * std::sin(phase) * 2.0 / kPeriod;
            b += v * std::cos(phase) * 2.0 / kPeriod;
        }
        got.push_back(std::hypot(a, b));
        want.push_back(std::abs(zebtest::rigid_sphere_surface_pressure(w.k(), cosines[std::size_t(node - 1)])));
    }
    EXPECT_LT(relative(got, want, "settled amplitude"), 2.9e-3);  // measured 1.45e-3 at 64 steps a period
}

// The interpolation between the bound files of 230 and 250 Hz at ka = 1, under +IWT; the bound files
// removed after use.
TEST(Examples, InterpolationBetweenTwoBoundFrequencies) {
    const ExampleRun run("interpol", "interpol.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    const std::string lst = run.file("interpol.lst");
    EXPECT_NE(lst.find("interpolation"), std::string::npos);
    EXPECT_LT(relative(surface(lst, 1), std::vector<cplx>(74, std::conj(pulsating(kKa1))), "surface"),
              0.024);  // 0.0119
    EXPECT_FALSE(fs::exists(run.folder / "interpol" / "interpol.mataf1"));
}

// The chain's results: the coupling matrices and displacements kept, the oscillating sphere under +IWT,
// and the monostatic diagram of the structure held still under the waves, the rigid sphere's.
void expect_chain_results(const ExampleRun& run) {
    for (const char* f : {"chain/chain.matbx", "chain/chain.matby", "chain/chain.matbz", "chain.vecuz", "chain.uzmono"})
        EXPECT_TRUE(fs::exists(run.folder / f)) << f;
    const zebtest::SphereRun w = water(kKa1);
    const double x = w.k();
    // The dipole A h1(kr) cos(theta) whose radial gradient at r = a is rho omega^2 U cos(theta).
    const cplx h1(std::sph_bessel(1, x), std::sph_neumann(1, x)), h0(std::sph_bessel(0, x), std::sph_neumann(0, x));
    const cplx a = w.density * w.omega() * w.omega() * kU / (w.k() * (h0 - 2.0 * h1 / x));
    std::vector<cplx> want;
    for (const auto& p : sphere_nodes())
        want.push_back(std::conj(a * h1 * p[2] / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])));
    EXPECT_LT(relative(surface(run.file("chain.lst"), 1), want, "surface"), 0.058);  // measured 0.029
    // The back-scattering of the waves of 1e-6 Pa, the same in the five directions of the diagram.
    const cplx back = 1.0e-6 * 0.5 * zebtest::rigid_sphere_form_function(x, -1.0, 1);
    EXPECT_LT(relative(monostatic_field(run.file("chain.lst")), std::vector<cplx>(5, back), "monostatic"),
              0.03);  // measured 0.0145
}

// The chain PRE-VOR, zebvorlink, the rigid-body displacements, POST-VOR, as run.sh runs it.
TEST(Examples, StructuralChainOfARigidBodyMotion) {
    const ExampleRun run("chain", "chain.lst");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    expect_chain_results(run);
    // The command file is the user's: the chain reads it and never writes it (nor leaves it half edited
    // when a step fails).
    EXPECT_EQ(run.file("chain.zeb"), zebtest::read_file(zebtest::source("examples/chain/chain.zeb")));
    EXPECT_LE(fs::last_write_time(run.folder / "chain.zeb"), fs::last_write_time(run.folder / "chain_pre.lst"))
        << "chain.zeb written after the first run";
}

// The chain's steps 1 and 2 done by zebvorrun, which leaves chain.zeb edited (`GENERATION PRE-VOR`), then
// run.sh's own steps 3 and 4: its post-generation step takes the driver's spelling, so that it runs the
// post-generation and not a second pre-generation, which would delete the coupling matrices with exit 0.
TEST(Examples, StructuralChainAfterTheDriver) {
    std::string script = zebtest::read_file(zebtest::source("examples/chain/run.sh"));
    const std::string steps =
        "zebsolve chain zeb </dev/null\nmv chain.lst chain_pre.lst\nzebvorlink chain zeb </dev/null\n";
    const std::size_t at = script.find(steps);
    ASSERT_NE(at, std::string::npos) << "run.sh's steps 1 and 2 are not as this test knows them";
    script.replace(at, steps.size(), "zebvorrun chain 238.7324 </dev/null\n");
    const ExampleRun run("chain", "chain.lst", script);
    ASSERT_EQ(run.result.exit_code, 0) << run.result.out << run.result.err;
    EXPECT_NE(run.file("chain.zeb").find("\nGENERATION PRE-VOR"), std::string::npos) << "not the driver's edit";
    expect_chain_results(run);
}

}  // namespace
