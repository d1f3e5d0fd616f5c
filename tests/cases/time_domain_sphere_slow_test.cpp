// Whole time-domain runs on a rigid sphere (a meridian of 3-node generating lines) in a sine travelling
// along the axis: the marching stays bounded and settles to a periodic state at fine steps, and at a low
// frequency that state has the amplitude of the exact partial-wave series; short signals of each kind
// against the exact transient, the square one through the histories a whole run of zebsolve prints on
// INFO. The other runs fork a child that runs the stages of the main sequence (start-up, commands, option
// and mesh checks, the time-domain driver and the end of run) with an allocator that keeps the histories
// the end of run releases.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "solver/control/command_loop.h"
#include "solver/control/end_of_run.h"
#include "solver/control/mesh_check.h"
#include "solver/control/option_check.h"
#include "solver/sequence/main_sequence.h"
#include "solver/sequence/time_domain_driver.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;
constexpr char kHistoryFile[] = "history.bin";

// The allocator that keeps the pressure history PTR (n x NT) and the field-point pressures PF when the end
// of run releases them.
class HistoryKeeper final : public zebtest::KeepingAllocator {
    void keep(const void* ref, int64_t allocated_n, const zeb::Allocation& a) override {
        if ((ref == &zeb::zebtrn6 || ref == &zeb::zebtr10) && a.first != nullptr) {
            std::ofstream out(kHistoryFile, std::ios::binary | std::ios::app);
            const int32_t which = ref == &zeb::zebtrn6 ? 1 : 2;
            const int64_t count = allocated_n;
            out.write(reinterpret_cast<const char*>(&which), sizeof which);
            out.write(reinterpret_cast<const char*>(&count), sizeof count);
            out.write(static_cast<const char*>(a.first), std::streamsize(sizeof(double) * count));
        }
    }
};

struct Histories {
    std::vector<double> ptr, pf;
};

Histories read_histories() {
    Histories h;
    std::ifstream in(kHistoryFile, std::ios::binary);
    for (;;) {
        int32_t which = 0;
        int64_t count = 0;
        in.read(reinterpret_cast<char*>(&which), sizeof which);
        in.read(reinterpret_cast<char*>(&count), sizeof count);
        if (!in || count <= 0) break;
        std::vector<double>& v = which == 1 ? h.ptr : h.pf;
        v.resize(std::size_t(count));
        in.read(reinterpret_cast<char*>(v.data()), std::streamsize(sizeof(double) * count));
    }
    return h;
}

// A sine of unit amplitude along +z from z0 = -1.5 on the sphere of radius 1 meshed by NE elements, at the
// reduced wave number KA, STEPS_PER_PERIOD steps a period for PERIODS periods.
struct TdRun {
    int ne = 8;
    double ka = 1.0;
    int steps_per_period = 32;
    int periods = 8;
    const char* signal = "SINUSOID";
    int duration_periods = 0;                        // of the signal; 0: the whole run
    std::vector<std::array<double, 2>> points = {};  // field points (radius, axial coordinate)
    std::vector<int> info_nodes = {};                // NODEINFO: the nodes whose histories are printed
    int steps() const { return steps_per_period * periods; }
    int duration() const { return duration_periods == 0 ? steps() : steps_per_period * duration_periods; }
};

std::string td_commands(const TdRun& r) {
    const zebtest::Meridian m = zebtest::sphere_meridian(r.ne);
    zebtest::SphereRun run;
    run.set_ka(r.ka, 1.0);
    const float dt = static_cast<float>(2.0 * kPi / run.omega() / r.steps_per_period);
    std::ostringstream s;
    s.precision(10);
    s << "* time domain\nLANGUAGE ENGLISH\n" << zebtest::meridian_mesh_commands(m);
    s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 0 0\n";
    s << "MATERIAL\nWATER\n" << run.bulk << ' ' << run.density << "\nFREQUENC\n" << run.frequency << '\n';
    if (!r.points.empty()) {
        s << "NEARFIEL\nNODES NUMBER " << r.points.size() << '\n';
        for (const auto& p : r.points) s << p[0] << ' ' << p[1] << " 0\n";
        s << '\n';
    }
    s << "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n16 4\n";
    s << "ANALYSIS TIMEDOMA\nSIGNAL " << r.signal << "\nTIME " << r.duration() << "\nLOCATION -1.5\n";
    s << "TIME\nSTEPNUMB " << r.steps() << "\nSTEPVALU " << dt << '\n';
    if (!r.info_nodes.empty()) {
        s << "NODEINFO\n" << r.info_nodes.size() << '\n';
        for (int node : r.info_nodes) s << node << '\n';
    }
    s << "END\n";
    return s.str();
}

// The stages of the main sequence in a forked child; the exit code.
int run_time_domain(const std::string& commands) {
    zebtest::write_file("sphere.zeb", commands);
    std::remove(kHistoryFile);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open("terminal.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || in < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || dup2(in, 0) < 0) _exit(125);
        zeb::program_profile = {.pool_units = 21, .buffer_chars = 20000, .interactive_exit = true};
        static HistoryKeeper keeper;
        zeb::set_array_allocator(&keeper);
        std::string name = "zebsolve", word = "sphere", kind = "zeb";
        char* argv[] = {name.data(), word.data(), kind.data(), nullptr};
        zeb::program_entry(3, argv);
        zeb::matr11.iptr = -1;
        zeb::inizeb();
        zeb::leczeb();
        zeb::veroc();
        zeb::chkele();
        zeb::zebtr();
        zeb::endzeb();
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The amplitude of the sine at the step's frequency over the SPP steps that end at LAST (a whole period).
double amplitude(const std::vector<double>& ptr, int n, int node, int last, int spp) {
    double a = 0.0, b = 0.0;
    for (int s = last - spp + 1; s <= last; ++s) {
        const double v = ptr[std::size_t(s - 1) * n + node - 1];
        a += v * std::sin(2.0 * kPi * s / spp) * 2.0 / spp;
        b += v * std::cos(2.0 * kPi * s / spp) * 2.0 / spp;
    }
    return std::hypot(a, b);
}

// The largest change of any node's pressure from one period to the next, over period P (1-based).
double period_change(const std::vector<double>& ptr, int n, int spp, int p) {
    double change = 0.0;
    for (int s = (p - 1) * spp + 1; s <= p * spp; ++s)
        for (int i = 1; i <= n; ++i)
            change = std::max(
                change, std::fabs(ptr[std::size_t(s - 1) * n + i - 1] - ptr[std::size_t(s - 1 - spp) * n + i - 1]));
    return change;
}

// The marching stays bounded and what is left of the start dies away: the change from one period to the
// next falls between the middle and the last period (measured on 16 lines 3.1e-3 to 1.2e-3 at 64 steps a
// period, 2.7e-3 to 9.6e-4 at 128; on 8 lines 4.9e-3 to 1.7e-3 at 64). With the history extrapolated to the current
// step rather than interpolated at the retarded times the same runs grew 1.2 to 2 times a step.
TEST(TimeDomainSphere, MarchingStaysBoundedAndSettlesAtFineSteps) {
    zebtest::TempDir dir;
    const TdRun cases[] = {{16, 1.0, 64, 16}, {8, 1.0, 64, 16}, {16, 1.0, 128, 15}};
    for (const TdRun& r : cases) {
        SCOPED_TRACE(testing::Message() << r.ne << " elements, " << r.steps_per_period << " steps a period");
        ASSERT_EQ(run_time_domain(td_commands(r)), 0) << zebtest::read_file("terminal.txt");
        const std::vector<double> ptr = read_histories().ptr;
        const int n = 2 * r.ne + 1, spp = r.steps_per_period;
        ASSERT_EQ(ptr.size(), std::size_t(n) * r.steps());
        double largest = 0.0;
        for (double v : ptr) largest = std::max(largest, std::isfinite(v) ? std::fabs(v) : HUGE_VAL);
        EXPECT_LT(largest, 2.0);  // the exact steady peak is 1.42 on the lit pole
        const double mid = period_change(ptr, n, spp, r.periods / 2), last = period_change(ptr, n, spp, r.periods);
        EXPECT_LT(last, mid / 2.0);
        EXPECT_LT(last, 4e-3);
    }
}

// Under a long sine every node settles to the amplitude of the exact partial-wave series, the error falling
// with the step. Measured (% of the peak, 24 periods, 15 at 128 steps a period): ka = 0.3 on 8 elements 0.054
// and 0.011 at 64 and 128 steps a period; ka = 1 on 16 elements 0.035 and 0.014; ka = 0.03 and 0.1 at 64 steps
// 0.03 and 0.07. (Fewer steps a period are refused for the sine, whose start is off below 64; the settled
// amplitude itself was 0.57 and 0.26 % off at 16 and 32 steps at ka = 0.3, 0.71 and 0.11 at ka = 1.) Each ring point
// takes its own retarded time, and the pressure's time derivative enters at every node.
TEST(TimeDomainSphere, SettlesToTheExactAmplitudeFallingWithTheStep) {
    zebtest::TempDir dir;
    struct Case {
        TdRun run;
        double bound;  // about twice the measured error
    };
    const Case cases[] = {
        {{8, 0.3, 64, 24}, 0.0012},   {{8, 0.3, 128, 15}, 0.00022}, {{16, 1.0, 64, 24}, 0.0008},
        {{16, 1.0, 128, 15}, 0.0003}, {{8, 0.03, 64, 24}, 0.0006},  {{8, 0.1, 64, 24}, 0.0014},
    };
    for (const Case& c : cases) {
        const TdRun& r = c.run;
        SCOPED_TRACE(testing::Message() << "ka " << r.ka << ", " << r.ne << " elements, " << r.steps_per_period
                                        << " steps a period");
        ASSERT_EQ(run_time_domain(td_commands(r)), 0) << zebtest::read_file("terminal.txt");
        const std::vector<double> ptr = read_histories().ptr;
        const zebtest::Meridian m = zebtest::sphere_meridian(r.ne);
        const int n = int(m.r.size());
        ASSERT_EQ(ptr.size(), std::size_t(n) * r.steps());
        double worst = 0.0, peak = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double want = std::abs(zebtest::rigid_sphere_surface_pressure(r.ka, m.z[std::size_t(i - 1)]));
            peak = std::max(peak, want);
            worst = std::max(worst, std::fabs(amplitude(ptr, n, i, r.steps(), r.steps_per_period) - want));
        }
        std::cout << "settled: ka " << r.ka << ", " << r.ne << " lines, " << r.steps_per_period
                  << " steps a period: " << 100.0 * worst / peak << " %\n";
        EXPECT_LT(worst / peak, c.bound);
    }
}

// The exact transient on the sphere of radius 1 (c = 1 in units of the radius) by Fourier synthesis of the
// partial-wave series: the incident signal at the centre, s(t) = f(t - 1.5/c) for the signal shape F on
// [0, D], has the spectrum S(w) = int s(t) e^{iwt} dt; each frequency scatters as the harmonic plane wave, so
// p(x, t) = (1/pi) Re int_0^inf S(w) P(wa/c, cos gamma) e^{-iwt} dw, summed on a grid of step 2 pi / T over a
// period T twice the run, up to W_MAX.
struct ExactTransient {
    std::vector<double> omega;
    std::vector<cplx> spectrum;
    double domega = 0.0;
    double mean = 0.0;  // the spectrum at zero frequency, the signal's integral: 0 for whole periods of a sine

    template <class F>
    ExactTransient(F shape, double duration, double delay, double t_total, double w_max) {
        domega = 2.0 * kPi / (2.0 * t_total);
        constexpr int kSamples = 4000;
        const double h = duration / kSamples;
        for (double w = domega; w <= w_max; w += domega) {
            cplx sum = 0.0;
            for (int j = 0; j <= kSamples; ++j) {
                const double tau = j * h;
                sum += (j == 0 || j == kSamples ? 0.5 : 1.0) * shape(tau) * std::exp(cplx(0.0, w * (tau + delay)));
            }
            omega.push_back(w);
            spectrum.push_back(sum * h);
        }
    }
    ExactTransient() = default;
    // The square pulse of unit height and duration D band-limited to W_MAX: its spectrum in closed form,
    // (e^{iwD} - 1)/(iw) e^{iw delay}, cut at W_MAX, sharply or under the taper (1 + cos(pi w / w_max))/2. The
    // sharp cut rings at each jump by 9 % of it, at W_MAX; the taper spreads each jump over about 4 pi / w_max
    // and leaves no ringing to speak of.
    enum class Cut { kSharp, kTapered };
    static ExactTransient square(double duration, double delay, double t_total, double w_max, Cut cut) {
        ExactTransient e;
        e.domega = 2.0 * kPi / (2.0 * t_total);
        for (double w = e.domega; w <= w_max; w += e.domega) {
            const double weight = cut == Cut::kSharp ? 1.0 : 0.5 * (1.0 + std::cos(kPi * w / w_max));
            const cplx s = (std::exp(cplx(0.0, w * duration)) - 1.0) / cplx(0.0, w) * std::exp(cplx(0.0, w * delay));
            e.omega.push_back(w);
            e.spectrum.push_back(s * weight);
        }
        e.mean = duration;
        return e;
    }
    // The signal at the times T(1..) of the harmonic RESPONSE(omega) to the unit plane wave, which tends to
    // AT_ZERO as the frequency falls (the zero frequency carries half the weight of the others).
    template <class R>
    std::vector<double> synthesis(R response, const std::vector<double>& times, double at_zero) const {
        std::vector<double> p(times.size(), mean * at_zero * domega / (2.0 * kPi));
        for (std::size_t j = 0; j < omega.size(); ++j) {
            const cplx pj = spectrum[j] * response(omega[j]);
            for (std::size_t t = 0; t < times.size(); ++t)
                p[t] += (pj * std::exp(cplx(0.0, -omega[j] * times[t]))).real() * domega / kPi;
        }
        return p;
    }
    // The total pressure at the surface point of axial coordinate Z (cos gamma = z).
    std::vector<double> surface(double z, const std::vector<double>& times, double c) const {
        // At zero frequency the wave passes the body unchanged.
        return synthesis([&](double w) { return zebtest::rigid_sphere_surface_pressure(w / c, z); }, times, 1.0);
    }
    // The scattered pressure at the field point of radius R and axial coordinate Z.
    std::vector<double> scattered(double r, double z, const std::vector<double>& times, double c) const {
        const double d = std::hypot(r, z);
        return synthesis([&](double w) { return zebtest::rigid_sphere_scattered_pressure(w / c, w / c * d, z / d); },
                         times, 0.0);
    }
};

// A run of a smooth signal (COSINUSO, the raised-cosine pulse, or SINUSOID) on the sphere meridian: the
// sound speed, the step, the times of the steps and the exact transient of the signal.
struct SmoothRun {
    double c0 = 0.0, dt = 0.0;
    bool pulse = false;
    std::vector<double> times;
    ExactTransient exact;

    explicit SmoothRun(const TdRun& r) {
        zebtest::SphereRun run;
        run.set_ka(r.ka, 1.0);
        c0 = run.c();
        const double w0 = run.omega();
        dt = static_cast<float>(2.0 * kPi / w0 / r.steps_per_period);
        pulse = std::string(r.signal) == "COSINUSO";
        const bool raised_cosine = pulse;
        auto shape = [w0, raised_cosine](double tau) {
            const double th = w0 * tau;
            return raised_cosine ? std::sin(th) * (1.0 - std::cos(th / 2.0)) * 0.5 : std::sin(th);
        };
        for (int s = 1; s <= r.steps(); ++s) times.push_back(s * dt);
        exact = ExactTransient(shape, r.duration() * dt, 1.5 / c0, r.steps() * dt, 24.0 * w0);
    }
};

// A short signal of each smooth kind, from the start through its scattering: the history of every surface
// node against the exact transient, the worst difference relative to the exact peak. The raised-cosine pulse
// (two periods under its envelope) and a sine started at rest (four periods). Measured at ka = 1 on 16
// elements (% of the peak): pulse 0.18 at 32 steps a period, 0.048 at 64; sine 2.5 at 64 and 1.9 at 128, the error of
// the kinks where the sine starts and stops, which the mesh does not resolve (it stays with the synthesis
// taken to 24 or 64 times the frequency). Values are not exactly 0 before the front: H couples the nodes
// within c dt of each other, so the step at which the front touches the lit pole gives every node a value,
// up to 9.7 steps early at the shadow pole at 32 steps a period (19.5 at 64); before the front they stay
// below 2e-8 of the peak for the pulse and 6e-5 (2e-5 at 128 steps) for the sine's abrupt start.
TEST(TimeDomainSphere, TransientOfEachSignalMatchesTheFourierSynthesis) {
    zebtest::TempDir dir;
    struct Case {
        TdRun run;
        double bound;
    };
    const Case cases[] = {
        {{16, 1.0, 32, 5, "COSINUSO", 2}, 0.05},
        {{16, 1.0, 64, 5, "COSINUSO", 2}, 0.05},
        {{16, 1.0, 64, 6, "SINUSOID", 4}, 0.05},
        {{16, 1.0, 128, 6, "SINUSOID", 4}, 0.05},
    };
    double previous = 1.0;
    for (const Case& c : cases) {
        const TdRun& r = c.run;
        SCOPED_TRACE(testing::Message() << r.signal << ", " << r.steps_per_period << " steps a period");
        ASSERT_EQ(run_time_domain(td_commands(r)), 0) << zebtest::read_file("terminal.txt");
        const std::vector<double> ptr = read_histories().ptr;
        const zebtest::Meridian m = zebtest::sphere_meridian(r.ne);
        const int n = int(m.r.size());
        ASSERT_EQ(ptr.size(), std::size_t(n) * r.steps());
        const SmoothRun signal_run(r);
        const double c0 = signal_run.c0, dt = signal_run.dt;
        const bool pulse = signal_run.pulse;
        const std::vector<double>& times = signal_run.times;
        const ExactTransient& exact = signal_run.exact;
        double worst = 0.0, peak = 0.0;
        for (int i = 1; i <= n; ++i) {
            const std::vector<double> want = exact.surface(m.z[std::size_t(i - 1)], times, c0);
            for (int s = 1; s <= r.steps(); ++s) {
                peak = std::max(peak, std::fabs(want[std::size_t(s - 1)]));
                worst = std::max(worst, std::fabs(ptr[std::size_t(s - 1) * n + i - 1] - want[std::size_t(s - 1)]));
            }
        }
        // How far the first value that is not 0 comes before the exact front (1.5 - z)/c at each node.
        double lead = 0.0, early = 0.0;
        for (int i = 1; i <= n; ++i) {
            const double arrival = (1.5 + m.z[std::size_t(i - 1)]) / c0;
            for (int s = 1; s <= r.steps(); ++s) {
                const double v = ptr[std::size_t(s - 1) * n + i - 1];
                if (s * dt <= arrival) early = std::max(early, std::fabs(v));
                if (v != 0.0) {
                    lead = std::max(lead, (arrival - s * dt) / dt);
                    break;
                }
            }
        }
        EXPECT_LT(early / peak, 1e-3);
        EXPECT_LT(worst / peak, c.bound);
        if (pulse && r.steps_per_period == 64) {
            EXPECT_LT(worst / peak, previous / 2.0);
        }
        previous = worst / peak;
    }
}

// When the scattered wave first reaches the field point of radius R and axial coordinate Z: the incident
// front meets the surface point at polar angle theta at (1.5 + cos theta)/c, which then radiates; the
// nearest such point lies in the point's meridian half-plane.
double scattered_arrival(double r, double z, double c) {
    constexpr int kAngles = 20000;
    double arrival = HUGE_VAL;
    for (int q = 0; q <= kAngles; ++q) {
        const double th = kPi * q / kAngles;
        arrival = std::min(arrival, 1.5 + std::cos(th) + std::hypot(r - std::sin(th), z - std::cos(th)));
    }
    return arrival / c;
}

// The scattered pressure at field points outside the body (PF holds the radiated part only) against the
// exact transient, for each smooth signal: on the lit and the shadow side of the axis, beside the equator
// and off the axis, from 0.25 to 1 radius from the surface; errors relative to the largest exact value of
// all the points. Measured (%): the pulse 0.49 at 32 steps a period, 0.15 at 64; the sine started at rest
// 2.8 and 1.9 at 64 and 128 (9.6 at 32, a step refused). The sine's error is the step at which its start and
// stop kinks reach the point: on the shadow axis the ring of the surface focuses the kink into a rise from 0
// to the peak within one step, which the step smears (16 % of that point's peak at 32 steps).
// Causality: nothing reaches a field point before the incident front touches the body (exactly 0); until
// the front could have travelled on from the body to the point only rounding (below 1e-13 of the peak:
// lag coefficients that cancel); until one step before the scattered wave's exact arrival the pulse below
// 3e-7 of the point's own peak and the sine 4.3e-3 (the nodes coupled within c dt by the implicit step).
TEST(TimeDomainSphere, FieldPointsMatchTheFourierSynthesis) {
    zebtest::TempDir dir;
    const std::vector<std::array<double, 2>> points = {{0.0, -2.0}, {1.5, 0.0}, {0.0, 2.0}, {1.2, 1.2}, {0.8, -1.0}};
    struct Case {
        TdRun run;
        double bound;  // about twice the measured error
        double early;  // before one step ahead of the exact arrival, of the point's own peak
    };
    const Case cases[] = {
        {{16, 1.0, 32, 5, "COSINUSO", 2, points}, 0.01, 1e-6},
        {{16, 1.0, 64, 5, "COSINUSO", 2, points}, 0.004, 1e-6},
        {{16, 1.0, 64, 6, "SINUSOID", 4, points}, 0.06, 1e-2},
        {{16, 1.0, 128, 6, "SINUSOID", 4, points}, 0.04, 1e-2},
    };
    double previous = 1.0;
    for (const Case& c : cases) {
        const TdRun& r = c.run;
        SCOPED_TRACE(testing::Message() << r.signal << ", " << r.steps_per_period << " steps a period");
        ASSERT_EQ(run_time_domain(td_commands(r)), 0) << zebtest::read_file("terminal.txt");
        const Histories h = read_histories();
        const int nf = int(points.size()), n = 2 * r.ne + 1;
        ASSERT_EQ(h.pf.size(), std::size_t(nf) * r.steps());
        ASSERT_EQ(h.ptr.size(), std::size_t(n) * r.steps());
        const SmoothRun signal_run(r);
        const double c0 = signal_run.c0, dt = signal_run.dt;
        const bool pulse = signal_run.pulse;
        const std::vector<double>& times = signal_run.times;
        const ExactTransient& exact = signal_run.exact;
        const double touch = 0.5 / c0;  // the front reaches the lit pole
        // Every surface value is exactly 0 until then.
        for (int s = 1; s * dt < touch; ++s)
            for (int i = 1; i <= n; ++i) {
                EXPECT_EQ(h.ptr[std::size_t(s - 1) * n + i - 1], 0.0) << s << ' ' << i;
            }
        double worst = 0.0, smooth = 0.0, peak = 0.0, travel = 0.0;
        for (int p = 1; p <= nf; ++p) {
            SCOPED_TRACE(p);
            const auto& [rp, zp] = points[std::size_t(p - 1)];
            const std::vector<double> want = exact.scattered(rp, zp, times, c0);
            const double reach = touch + (std::hypot(rp, zp) - 1.0) / c0, arrival = scattered_arrival(rp, zp, c0);
            const double stop = arrival + r.duration() * dt;
            double own = 0.0, early = 0.0, before = 0.0;
            for (int s = 1; s <= r.steps(); ++s) {
                const double t = s * dt, got = h.pf[std::size_t(s - 1) * nf + p - 1],
                             d = std::fabs(got - want[std::size_t(s - 1)]);
                own = std::max(own, std::fabs(want[std::size_t(s - 1)]));
                worst = std::max(worst, d);
                const bool kink = (t >= arrival && t < arrival + 2.0 * dt) || (t >= stop && t < stop + 2.0 * dt);
                if (!kink) smooth = std::max(smooth, d);
                if (t < touch) {
                    EXPECT_EQ(got, 0.0) << s;
                }
                if (t < reach) before = std::max(before, std::fabs(got));
                if (t < arrival - dt) early = std::max(early, std::fabs(got));
            }
            peak = std::max(peak, own);
            travel = std::max(travel, before / own);
            EXPECT_LT(early / own, c.early);
        }
        EXPECT_LT(travel, 1e-12);
        EXPECT_LT(worst / peak, c.bound);
        EXPECT_LT(smooth / peak, 0.05);
        if (r.steps_per_period > 64 || (pulse && r.steps_per_period > 32)) {
            EXPECT_LT(worst / peak, previous);
        }
        previous = worst / peak;
    }
}

// The surface and field-point histories of a rigid sphere meridian against the exact transient, worst
// difference at any node or point and any step, relative to the exact peak: ERROR measures a run.
struct StepError {
    double surface = 0.0, field = 0.0;
};

StepError step_error(const TdRun& r, const Histories& h) {
    const zebtest::Meridian m = zebtest::sphere_meridian(r.ne);
    const int n = int(m.r.size()), nf = int(r.points.size());
    const SmoothRun signal_run(r);
    const double c0 = signal_run.c0;
    const std::vector<double>& times = signal_run.times;
    const ExactTransient& exact = signal_run.exact;
    auto worst = [&](const std::vector<double>& got, int count, int i, const std::vector<double>& want, double& diff,
                     double& peak) {
        for (int s = 1; s <= r.steps(); ++s) {
            peak = std::max(peak, std::fabs(want[std::size_t(s - 1)]));
            diff = std::max(diff, std::fabs(got[std::size_t(s - 1) * count + i - 1] - want[std::size_t(s - 1)]));
        }
    };
    double diff = 0.0, peak = 0.0, fdiff = 0.0, fpeak = 0.0;
    for (int i = 1; i <= n; ++i) worst(h.ptr, n, i, exact.surface(m.z[std::size_t(i - 1)], times, c0), diff, peak);
    for (int p = 1; p <= nf; ++p) {
        const auto& [rp, zp] = r.points[std::size_t(p - 1)];
        worst(h.pf, nf, p, exact.scattered(rp, zp, times, c0), fdiff, fpeak);
    }
    return {diff / peak, fdiff / fpeak};
}

// The step against the signal and the node spacing h of the meridian (pi / 2 NE on the unit sphere of NE
// lines). Measured (% of the peak, surface / field points a radius off the body, worst of any step), with
// c dt / h in brackets:
//   COSINUSO  ka 1, 16 lines:   8 steps a period (8)  2.8 / 6.9    16 (4)  1.1 / 2.7    32 (2) 0.18 / 0.34
//             ka 2, 16 lines:   8 steps (4)           4.3 / 8.0    16 (2) 0.74 / 1.6    128 (0.25) 0.13 / 0.12
//             ka 2, 8 lines:    128 steps (0.125)    0.22 / 0.24   the pulse does not ring at small c dt / h
//   SINUSOID  ka 1, 16 lines:   8 (8)  8.9 / 25    16 (4)  6.6 / 14    32 (2)  2.8 / 14    64 (1)  2.5 / 4.2
//                               128 (0.5)  1.9 / 2.8
//             ka 2, 32 lines:   8 (8) 14 / 20      16 (4)  6.8 / 18    32 (2)  3.5 / 6.8   64 (1)  2.5 / 2.7
//             ka 2, 16 lines:   64 (0.5)  3.7 / 3.4   128 (0.25)  4.6 / 3.7
//             ka 1, 8 lines:    128 (0.25)  3.4 / 9.0;   ka 2, 8 lines: 64 (0.25) 5.5 / 12   128 (0.125) 6.6 / 13
//   COSINUSO of three periods (the envelope cut at its top, a kink like the sine's stop):
//             ka 1, 16 lines:  32 (2)  3.5 / 17    64 (1)  2.5 / 4.9;   ka 2, 16 lines: 64 (0.5)  3.1 / 3.4
//             ka 1, 32 lines:  128 (1)  2.5 / 3.8
// The pulse is right from 16 steps a period on, whatever c dt / h. The sine's start and stop (a kink) are
// off below 64 steps a period, and the ringing they leave grows as c dt / h falls below 0.5 (after the
// sine, 4.1 / 8.0 % at 0.125, 2.0 / 4.6 at 0.25, under 2 / 3.5 at 0.5 and above); the pulse cut by a TIME
// that is not an even number of periods stops at such a kink, at the 5 % limit at any step. The steps that
// were off are refused before any work (ANRES 15: too few steps a period, ANRES 16: the sine with c dt / h
// below 0.5, ANRES 18: the pulse cut); the others are right within about twice the error measured.
TEST(TimeDomainSphere, StepRightOrRefusedBySignalAndNodeSpacing) {
    zebtest::TempDir dir;
    const std::vector<std::array<double, 2>> points = {{0.0, -2.0}, {2.0, 0.0}, {0.0, 2.0}, {1.5, -1.5}};
    auto pulse = [&](int ne, double ka, int spp) { return TdRun{ne, ka, spp, 6, "COSINUSO", 2, points}; };
    auto sine = [&](int ne, double ka, int spp) { return TdRun{ne, ka, spp, 8, "SINUSOID", 4, points}; };
    auto cut_pulse = [&](int ne, double ka, int spp) { return TdRun{ne, ka, spp, 6, "COSINUSO", 3, points}; };
    struct Case {
        TdRun run;
        int refusal;            // ANRES number, 0 when the run is accepted
        double surface, field;  // bounds, about twice the error measured
    };
    const Case cases[] = {
        {pulse(16, 1.0, 8), 15, 0, 0},         {pulse(16, 2.0, 8), 15, 0, 0},
        {sine(16, 1.0, 32), 15, 0, 0},         {sine(32, 2.0, 16), 15, 0, 0},
        {sine(8, 1.0, 128), 16, 0, 0},         {sine(8, 2.0, 128), 16, 0, 0},
        {pulse(16, 2.0, 16), 0, 0.015, 0.032}, {pulse(8, 2.0, 128), 0, 0.0045, 0.005},
        {sine(16, 1.0, 64), 0, 0.05, 0.083},   {sine(32, 2.0, 64), 0, 0.05, 0.054},
        {sine(16, 2.0, 64), 0, 0.074, 0.068},  {sine(32, 1.0, 128), 0, 0.034, 0.064},
        {cut_pulse(16, 1.0, 32), 18, 0, 0},    {cut_pulse(16, 1.0, 64), 18, 0, 0},
        {cut_pulse(32, 1.0, 128), 18, 0, 0},
    };
    const char* texts[] = {"", "a period of the signal takes only", "times the largest node spacing a step", "",
                           "periods, not an even number"};
    for (const Case& c : cases) {
        const TdRun& r = c.run;
        SCOPED_TRACE(testing::Message() << r.signal << ", " << r.ne << " lines, ka " << r.ka << ", "
                                        << r.steps_per_period << " steps a period");
        const int code = run_time_domain(td_commands(r));
        const std::string terminal = zebtest::read_file("terminal.txt");
        if (c.refusal != 0) {
            EXPECT_EQ(code, 3) << terminal;
            EXPECT_NE(terminal.find(texts[c.refusal - 14]), std::string::npos) << terminal;
            EXPECT_EQ(read_histories().ptr.size(), 0u);  // refused before the marching
            continue;
        }
        ASSERT_EQ(code, 0) << terminal;
        const Histories h = read_histories();
        ASSERT_EQ(h.ptr.size(), std::size_t(2 * r.ne + 1) * r.steps());
        ASSERT_EQ(h.pf.size(), points.size() * r.steps());
        const StepError e = step_error(r, h);
        std::cout << r.signal << ' ' << r.ne << " lines ka " << r.ka << ' ' << r.steps_per_period
                  << " steps a period: surface " << 100.0 * e.surface << " %, field points " << 100.0 * e.field
                  << " %\n";
        EXPECT_LT(e.surface, c.surface);
        EXPECT_LT(e.field, c.field);
    }
}

// The histories a whole run prints on INFO: after the head (steps, NODEINFO count, field points), for
// each step the line of each NODEINFO node (step, time, node, incident, scattered and total pressure),
// then, after all of them, for each step the line of each field point (step, time, radiated pressure).
struct InfoHistories {
    std::map<int, std::vector<double>> total;  // of each NODEINFO node, step after step
    std::vector<double> field;                 // field point after field point, step after step
};

InfoHistories read_info(const std::string& text) {
    InfoHistories h;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the head
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::vector<double> v;
        for (double x; l >> x;) v.push_back(x);
        if (v.size() == 6) h.total[int(v[2])].push_back(v[5]);
        if (v.size() == 3) h.field.push_back(v[2]);
    }
    return h;
}

// The history of one NODEINFO node or field point against the exact one: the worst difference at any step,
// the worst from step FROM on (1-based) and that of the means over one period (PERIOD steps) ending at each
// step, relative to the largest exact value and the largest exact mean.
struct Difference {
    double all = 0.0, after = 0.0, peak = 0.0, averaged = 0.0, peak_mean = 0.0;
    void add(const std::vector<double>& got, const std::vector<double>& want, int period, int from) {
        double sum_got = 0.0, sum_want = 0.0;
        for (std::size_t s = 0; s < got.size(); ++s) {
            const double d = std::fabs(got[s] - want[s]);
            all = std::max(all, d);
            if (s + 1 >= std::size_t(from)) after = std::max(after, d);
            peak = std::max(peak, std::fabs(want[s]));
            sum_got += got[s];
            sum_want += want[s];
            if (s >= std::size_t(period)) {
                sum_got -= got[s - std::size_t(period)];
                sum_want -= want[s - std::size_t(period)];
            }
            if (s + 1 >= std::size_t(period)) {
                averaged = std::max(averaged, std::fabs(sum_got - sum_want) / period);
                peak_mean = std::max(peak_mean, std::fabs(sum_want) / period);
            }
        }
    }
    double relative() const { return all / peak; }
    double relative_after() const { return after / peak; }
    double relative_mean() const { return averaged / peak_mean; }
};

// The square pulse (kind 3), one period long, jumps at its front and at its rear: its exact transient holds
// frequencies that no step resolves, so the yardstick is the exact response to the band-limited pulse, its
// Fourier synthesis cut at the highest frequency the step carries (half the sampling rate, pi / dt), and,
// cut where a period still has 8 steps (a quarter of that) under a taper that leaves the synthesis no
// ringing of its own. At the NODEINFO nodes (shadow pole, 45 degrees, equator, 135 degrees, lit pole) and at
// two field points (lit axis, equator) as printed on INFO (three digits), measured (% of the peak) at 16,
// 32, 64 and 128 steps a period on 16 elements:
//   every step, against the cut at pi / dt            nodes 57  53  43  57   field points  50  87  85 119
//   every step, against the tapered quarter           nodes 95  85  81  74   field points 215 240 159 164
//   from a period after the pulse has left the body   nodes  4  12  23  28   field points  20  72  69  62
//   the means over one period, against the cut        nodes  7   4   2   1   field points  13  15  12  11
// The marching does not follow the band-limited pulse: a sampled jump sets it ringing from one step to the
// next (at the lit pole 1.17, 1.49, 0.79, 1.39, 0.82 after the front at 16 steps a period, where the exact
// values fall smoothly from 1.33 to 1.02); each jump lands on the step after it wherever it falls within the
// step, half the peak off at the jumps; and the ringing outlives the pulse, the more the finer the step
// (halving both the step and the elements leaves it as it was). Filtered to the tapered quarter band itself,
// the marching is still 7.6 to 11 % off. Only the means over one period follow the exact response, falling
// with the step, and they are not what the listing prints. ANALYSIS TIMEDOMA with SIGNAL SQUARE is therefore
// refused: this test, which shows why, runs only when asked for (--gtest_also_run_disabled_tests) on a build
// with that refusal taken out; its bounds are about twice the errors measured there.
TEST(TimeDomainSphere, DISABLED_SquareSignalMatchesTheFourierSynthesisOverEachPeriod) {
    zebtest::TempDir dir;
    const std::vector<std::array<double, 2>> points = {{0.0, -2.0}, {1.5, 0.0}};
    // The shadow pole, 45 degrees from it, the equator, 135 degrees and the lit pole of 16 elements.
    const std::vector<int> nodes = {1, 9, 17, 25, 33};
    struct Bounds {
        double cut, tapered, after, mean;  // about twice the measured error, % of the peak
    };
    struct Case {
        TdRun run;
        Bounds surface, field;
    };
    const Case cases[] = {
        {{16, 1.0, 16, 5, "SQUARE", 1, points, nodes}, {115, 190, 9, 13}, {100, 430, 40, 27}},
        {{16, 1.0, 32, 5, "SQUARE", 1, points, nodes}, {105, 170, 25, 8}, {175, 480, 145, 31}},
        {{16, 1.0, 64, 5, "SQUARE", 1, points, nodes}, {86, 165, 47, 4.6}, {170, 320, 140, 24}},
        {{16, 1.0, 128, 5, "SQUARE", 1, points, nodes}, {115, 150, 55, 2.7}, {240, 330, 125, 21}},
    };
    double previous = 100.0;
    for (const Case& c : cases) {
        const TdRun& r = c.run;
        SCOPED_TRACE(testing::Message() << r.signal << ", " << r.steps_per_period << " steps a period");
        zebtest::write_file("sphere.zeb", td_commands(r));
        const zebtest::ChildResult child =
            zebtest::run_child(zebtest::built("bin/zebsolve"), {"sphere", "zeb"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(child.exit_code, 0) << child.out << child.err;
        const InfoHistories h = read_info(zebtest::read_file("sphere.info"));
        const int nf = int(points.size()), spp = r.steps_per_period;
        ASSERT_EQ(h.field.size(), std::size_t(nf) * r.steps());
        zebtest::SphereRun run;
        run.set_ka(r.ka, 1.0);
        const double c0 = run.c(), w0 = run.omega(), dt = static_cast<float>(2.0 * kPi / w0 / spp);
        const double touch = 0.5 / c0;  // the front reaches the lit pole
        const double duration = r.duration() * dt, period = spp * dt;
        std::vector<double> times;
        for (int s = 1; s <= r.steps(); ++s) times.push_back(s * dt);
        using Cut = ExactTransient::Cut;
        const ExactTransient cut = ExactTransient::square(duration, 1.5 / c0, r.steps() * dt, kPi / dt, Cut::kSharp);
        const ExactTransient tapered =
            ExactTransient::square(duration, 1.5 / c0, r.steps() * dt, kPi / dt / 4.0, Cut::kTapered);
        // The first step a period after the pulse has left: its rear creeps round to the shadow pole at
        // (1.5 + pi / 2) / c; a field point hears the last of it at most pi / 2 + 1 radii after its first.
        auto after = [&](double t) { return int(std::ceil((t + duration + period) / dt)); };
        const zebtest::Meridian m = zebtest::sphere_meridian(r.ne);
        Difference surface_cut, surface_tapered, field_cut, field_tapered;
        for (int node : nodes) {
            SCOPED_TRACE(node);
            const std::vector<double>& got = h.total.at(node);
            ASSERT_EQ(got.size(), std::size_t(r.steps()));
            for (int s = 1; s * dt < touch; ++s) {
                EXPECT_EQ(got[std::size_t(s - 1)], 0.0) << s;
            }
            const double z = m.z[std::size_t(node - 1)];
            const int from = after((1.5 + kPi / 2.0) / c0);
            surface_cut.add(got, cut.surface(z, times, c0), spp, from);
            surface_tapered.add(got, tapered.surface(z, times, c0), spp, from);
        }
        for (int p = 1; p <= nf; ++p) {
            SCOPED_TRACE(p);
            const auto& [rp, zp] = points[std::size_t(p - 1)];
            std::vector<double> got;
            for (int s = 1; s <= r.steps(); ++s) got.push_back(h.field[std::size_t(s - 1) * nf + p - 1]);
            for (int s = 1; s * dt < touch; ++s) {
                EXPECT_EQ(got[std::size_t(s - 1)], 0.0) << s;
            }
            const int from = after(scattered_arrival(rp, zp, c0) + (kPi / 2.0 + 1.0) / c0);
            field_cut.add(got, cut.scattered(rp, zp, times, c0), spp, from);
            field_tapered.add(got, tapered.scattered(rp, zp, times, c0), spp, from);
        }
        auto report = [&](const char* what, const Difference& d_cut, const Difference& d_tapered, const Bounds& b) {
            std::cout << spp << " steps a period, " << what << " (%): against the cut at pi / dt "
                      << 100.0 * d_cut.relative() << ", the tapered quarter " << 100.0 * d_tapered.relative()
                      << ", a period after the pulse " << 100.0 * d_tapered.relative_after()
                      << ", the means over a period " << 100.0 * d_cut.relative_mean() << '\n';
            EXPECT_LT(100.0 * d_cut.relative(), b.cut);
            EXPECT_LT(100.0 * d_tapered.relative(), b.tapered);
            EXPECT_LT(100.0 * d_tapered.relative_after(), b.after);
            EXPECT_LT(100.0 * d_cut.relative_mean(), b.mean);
        };
        report("nodes", surface_cut, surface_tapered, c.surface);
        report("field points", field_cut, field_tapered, c.field);
        // The slow response alone converges.
        EXPECT_LT(surface_cut.relative_mean(), previous);
        previous = surface_cut.relative_mean();
    }
}

}  // namespace
