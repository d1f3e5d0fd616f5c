// The judges' figures of two zebsolve builds side by side on the table of meridian runs that the residual's far
// pairs were set on: every "Load case L : ..." figure that a run prints (the least squares' residual, the series
// against the one lower, the field inside the body, the residual of the surface equation) and its exit code,
// run by BEFORE and by this build's zebsolve (or AFTER), one run at a time on one thread. Prints the runs whose
// outcome differs, the largest relative move of any figure (and of each kind), and the counts.
//   bench_judge_figures --before=PATH [--after=PATH] [--only=N] [--list]
// The table: meridians of 40 generating lines (sphere of radius 1; prolate spheroids 2:1, 3:1 and 4:1 of
// half-length 1; oblate 1:3 of radius 1; cylinder of radius 0.5 and length 1.2; capsule of radius 0.4 round a
// cylinder of 0.8; a cylinder of radius 0.4 capped by cones to tips at z = +-0.8; a dumbbell of two spheres of
// radius 0.45 joined by a neck of radius 0.2), rigid in a wave along z at k 0.01, 1, 2.5, pi, 4.4934, 6 and 8,
// SOLVING NULLFIEL and COUPLING with FOURIER 2 0, 4 0, 8 0, 16 0 and 24 0 (MAXDEGRE max(P, 8)): 630 runs; the
// same bodies on 80 lines with FOURIER 2 0, 8 0, 16 0 and 24 0: 504 runs; PROBLEM OBLICAXI harmonics 0, 2 and 3
// in a wave at 50 degrees (the sphere, the 2:1 and 3:1 spheroids and the cone-tipped cylinder on 40 lines;
// k 1 and 2.5; NULLFIEL and COUPLING FOURIER 8 0 with MAXDEGRE 10 and 16 0 with MAXDEGRE 16): 96 runs.
// --only=N runs the first N of them; --list prints the runs without running them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/sphere_cases.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Shape = std::function<std::array<double, 2>(double)>;

// A meridian of pieces, each of a share of the lines, from the upper pole down; AT(t), t from 0 to 1, gives
// (r, z) along the piece.
struct Piece {
    double share;
    Shape at;
};

zebtest::Meridian pieced(const std::vector<Piece>& pieces, int lines) {
    zebtest::Meridian m;
    int given = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const int n = k + 1 == pieces.size() ? lines - given
                                             : std::max(1, static_cast<int>(std::lround(pieces[k].share * lines)));
        given += n;
        const int last = k + 1 == pieces.size() ? 2 * n : 2 * n - 1;
        for (int i = 0; i <= last; ++i) {
            const std::array<double, 2> rz = pieces[k].at(double(i) / (2 * n));
            m.r.push_back(static_cast<float>(std::max(rz[0], 0.0)));
            m.z.push_back(static_cast<float>(rz[1]));
        }
        m.ne += n;
    }
    m.r.front() = m.r.back() = 0.0f;
    return m;
}

Shape segment(double r0, double z0, double r1, double z1) {
    return [=](double t) { return std::array<double, 2>{r0 + (r1 - r0) * t, z0 + (z1 - z0) * t}; };
}
// The arc of radius A about (0, ZC) from elevation E0 to E1 (pi / 2 at the upper pole).
Shape arc(double zc, double a, double e0, double e1) {
    return [=](double t) {
        const double e = e0 + (e1 - e0) * t;
        return std::array<double, 2>{a * std::cos(e), zc + a * std::sin(e)};
    };
}
// The spheroid of equatorial radius A and half-length C, at equal steps of its polar parameter.
Shape spheroid(double a, double c) {
    return [=](double t) { return std::array<double, 2>{a * std::sin(kPi * t), c * std::cos(kPi * t)}; };
}

zebtest::Meridian body_meridian(const std::string& name, int lines) {
    const double h = kPi / 2;
    if (name == "sphere") return pieced({{1.0, spheroid(1.0, 1.0)}}, lines);
    if (name == "prolate2") return pieced({{1.0, spheroid(0.5, 1.0)}}, lines);
    if (name == "prolate3") return pieced({{1.0, spheroid(1.0 / 3.0, 1.0)}}, lines);
    if (name == "prolate4") return pieced({{1.0, spheroid(0.25, 1.0)}}, lines);
    if (name == "oblate3") return pieced({{1.0, spheroid(1.0, 1.0 / 3.0)}}, lines);
    if (name == "cylinder")
        return pieced({{0.25, segment(0.0, 0.6, 0.5, 0.6)},
                       {0.5, segment(0.5, 0.6, 0.5, -0.6)},
                       {0.25, segment(0.5, -0.6, 0.0, -0.6)}},
                      lines);
    if (name == "capsule")
        return pieced(
            {{0.3, arc(0.4, 0.4, h, 0.0)}, {0.4, segment(0.4, 0.4, 0.4, -0.4)}, {0.3, arc(-0.4, 0.4, 0.0, -h)}}, lines);
    if (name == "conetip")
        return pieced({{0.25, segment(0.0, 0.8, 0.4, 0.4)},
                       {0.5, segment(0.4, 0.4, 0.4, -0.4)},
                       {0.25, segment(0.4, -0.4, 0.0, -0.8)}},
                      lines);
    const double neck = std::asin(0.2 / 0.45), z = 0.6 - 0.45 * std::cos(neck);
    return pieced(
        {{0.4, arc(0.6, 0.45, h, neck - h)}, {0.2, segment(0.2, z, 0.2, -z)}, {0.4, arc(-0.6, 0.45, h - neck, -h)}},
        lines);
}

struct Run {
    std::string body;
    int lines;
    double k;
    bool coupling;
    int order, maxdegree, harmonic;  // harmonic < 0: PROBLEM AXI
    std::string name() const {
        char s[160];
        std::snprintf(s, sizeof s, "%s L%d k%.4g %s %d 0 M%d%s", body.c_str(), lines, k,
                      coupling ? "COUPLING" : "NULLFIEL", order, maxdegree,
                      harmonic >= 0 ? (" OBLICAXI m" + std::to_string(harmonic)).c_str() : "");
        return s;
    }
    std::string commands() const {
        zebtest::SphereRun run;
        run.set_ka(k, 1.0);
        run.ng1 = 16;
        zebtest::SphereLoad wave;
        wave.kind = zebtest::SphereLoad::kPlaneWave;
        wave.theta_deg = harmonic >= 0 ? 50.0 : 0.0;
        std::string s = zebtest::meridian_command_file("judge figures", body_of(), 1.0, {wave}, run);
        const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
        s.replace(s.find(helmholtz), helmholtz.size(),
                  std::string("SOLVING ") + (coupling ? "COUPLING" : "NULLFIEL") +
                      "\nINTEGRAT\n16 4 16 16\nPRESSURE\nFOURIER\nFOURIER\n" + std::to_string(order) +
                      " 0\nMAXDEGRE\n" + std::to_string(maxdegree) + "\n");
        if (harmonic >= 0)
            s.replace(s.find("PROBLEM\nAXI\n"), 12, "PROBLEM\nOBLICAXI\nNHARMONI " + std::to_string(harmonic) + "\n");
        return s;
    }
    zebtest::Meridian body_of() const { return body_meridian(body, lines); }
};

std::vector<Run> table() {
    const std::vector<std::string> bodies = {"sphere",   "prolate2", "prolate3", "prolate4", "oblate3",
                                             "cylinder", "capsule",  "conetip",  "dumbbell"};
    const double ks[] = {0.01, 1.0, 2.5, kPi, 4.4934, 6.0, 8.0};
    std::vector<Run> runs;
    for (const int lines : {40, 80})
        for (const std::string& b : bodies)
            for (const double k : ks)
                for (const bool coupling : {false, true})
                    for (const int p : lines == 40 ? std::vector<int>{2, 4, 8, 16, 24} : std::vector<int>{2, 8, 16, 24})
                        runs.push_back({b, lines, k, coupling, p, std::max(p, 8), -1});
    for (const std::string b : {"sphere", "prolate2", "prolate3", "conetip"})
        for (const int m : {0, 2, 3})
            for (const double k : {1.0, 2.5})
                for (const bool coupling : {false, true})
                    for (const int p : {8, 16}) runs.push_back({b, 40, k, coupling, p, p == 8 ? 10 : 16, m});
    return runs;
}

// The figures a run printed, by their label ("Load case L : TEXT"), and its exit code.
struct Outcome {
    int exit_code = -1;
    std::map<std::string, double> figures;
    std::string message;  // the first "Message: KEY NUM" line, if any
};

Outcome run(const std::string& program, const std::string& commands) {
    zebtest::write_file("case.zeb", commands);
    const std::vector<std::string> env = {"VORNE_LANGUAGE=1",  "NO_EXIT_WAIT=1",         "ZEB_DIR=" ZEB_MESSAGE_DIR,
                                          "OMP_NUM_THREADS=1", "OPENBLAS_NUM_THREADS=1", "OPENBLAS_CORETYPE=Haswell"};
    const zebtest::ChildResult r = zebtest::run_child(program, {"case", "zeb"}, "", env);
    Outcome o;
    o.exit_code = r.exit_code;
    static const std::regex figure(R"(Load case +(\d+) *: *([A-Za-z ,()-]+?) +(-?[0-9.]+E[-+][0-9]+))");
    static const std::regex message(R"(Message: *([A-Z]+ +\d+))");
    const std::string text = r.out + r.err;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), figure); it != std::sregex_iterator(); ++it)
        o.figures[(*it)[1].str() + ": " + (*it)[2].str()] = std::atof((*it)[3].str().c_str());
    std::smatch m;
    if (std::regex_search(text, m, message)) o.message = m[1].str();
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    std::string before, after = ZEB_ZEBSOLVE;
    std::size_t only = 0;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--before=", 0) == 0)
            before = a.substr(9);
        else if (a.rfind("--after=", 0) == 0)
            after = a.substr(8);
        else if (a.rfind("--only=", 0) == 0)
            only = static_cast<std::size_t>(std::atol(a.c_str() + 7));
        else if (a == "--list")
            list = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::vector<Run> runs = table();
    if (only > 0 && only < runs.size()) runs.resize(only);
    if (list) {
        for (const Run& r : runs) std::printf("%s\n", r.name().c_str());
        return 0;
    }
    if (before.empty()) {
        std::fprintf(stderr, "--before=PATH of the zebsolve to compare with is required\n");
        return 2;
    }
    zebtest::TempDir dir;
    std::size_t figures = 0, changed = 0, accepted = 0, refused = 0;
    double largest = 0.0;
    std::string where;
    std::map<std::string, double> by_kind;
    std::map<std::string, std::size_t> count_by_kind;
    for (const Run& r : runs) {
        const std::string c = r.commands();
        const Outcome b = run(before, c), a = run(after, c);
        if (b.exit_code != a.exit_code || b.message != a.message || b.figures.size() != a.figures.size()) {
            ++changed;
            std::printf("outcome changed: %s: exit %d %s (%zu figures) -> exit %d %s (%zu figures)\n", r.name().c_str(),
                        b.exit_code, b.message.c_str(), b.figures.size(), a.exit_code, a.message.c_str(),
                        a.figures.size());
        }
        (b.exit_code == 0 ? accepted : refused) += 1;
        for (const auto& [label, value] : b.figures) {
            const auto it = a.figures.find(label);
            if (it == a.figures.end()) continue;
            ++figures;
            const double move = value == it->second ? 0.0 : std::abs(it->second - value) / std::abs(value);
            const std::string kind = label.substr(label.find(':') + 2);
            by_kind[kind] = std::max(by_kind[kind], move);
            ++count_by_kind[kind];
            if (move > largest) {
                largest = move;
                where = r.name() + ", " + label + ": " + std::to_string(value) + " -> " + std::to_string(it->second);
            }
        }
        std::fflush(stdout);
    }
    std::printf("runs %zu (before: %zu accepted, %zu refused), outcomes changed %zu, figures compared %zu\n",
                runs.size(), accepted, refused, changed, figures);
    for (const auto& [kind, move] : by_kind)
        std::printf("  %-80s %5zu figures, largest relative move %.3g\n", kind.c_str(), count_by_kind[kind], move);
    std::printf("largest relative move of any figure %.3g (%s)\n", largest, where.c_str());
    return 0;
}
