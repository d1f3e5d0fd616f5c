// Field tables and pattern files: the far-field or near-field values of every diagram printed on the
// listing in modulus, phase and decibels and written to PAT or PATFL as angle (or position) and level,
// with the comparison of point-source load cases against the analytic field of their sources (formed on
// every thread, one point per thread, before the rows are written in point order). The tables of a
// post-generation run (edtdr) are the same under their own message numbers, except that the field of a
// scattering load case is printed in passes: both surface solutions, the structural part alone, the
// rigid-body part alone and, in the near field, the field with the incident pressure added.
#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/results/complex_forms.h"
#include "solver/results/field_output.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"

namespace zeb {
namespace {

constexpr std::string_view kKey = "EDTDIR  ";
constexpr std::string_view kPostKey = "EDTDR   ";
constexpr int32_t kPincMemory = 47;     // EDTDR: no memory for the incident pressure of a near-field diagram
constexpr double kZeroLevel = -999.99;  // level printed for a value of modulus 0
constexpr int kLoadHeading = 1;
constexpr int kRadiationHeading = 2;
constexpr int kScatteringHeading = 3;
constexpr int kZeroNotice = 4;
constexpr int kPointListPattern = 27;
constexpr int kRmsError = 36;
constexpr int kMonoHeading = 37;
// Points times sources from which the analytic field of the sources is formed on every thread.
constexpr int64_t kParallelSourceTerms = 2048;

constexpr std::string_view kHeaderLayout = "(6X,'1',2X,1P,E10.4,/,6X,I3,'  ''DECB''')";
constexpr std::string_view kAngleRow = "(1X,F6.1,4X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)";
constexpr std::string_view kAxisRow = "(2X,I3,'.0',4X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)";
constexpr std::string_view kPointRow = "(1P,5(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)";
constexpr std::string_view kAnglePattern = "(2X,F5.1,4X,F7.2)";
constexpr std::string_view kPointPattern = "(1X,1P,3(1X,E10.3),4X,0P,F7.2)";
constexpr std::string_view kPointSourceRow = "(33X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)";
constexpr std::string_view kFarSourceRows = "(35X,1P,E9.3,8X,0P,F7.2,/,37X,F7.1)";
constexpr std::string_view kNearSourceRows = "(11X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2,/,11X,3(4X,F7.1),1X,F6.1)";

// True while the tables of a post-generation run are printed (edtdr).
bool post_tables = false;

// Message NUM of the field tables, numbered as EDTDIR's, on LU: EDTDR's number in a post-generation run
// (1 stays 1, the scattering heading 3 is 4, the zero notice 4 is 9, the others move up by 5).
void table_message(int32_t lu, int32_t num) {
    if (!post_tables) {
        // messages: EDTDIR 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34
        // 35
        vormsg(kKey, lu, num);  // messages: EDTDIR 36 37 38 39 40 41
        return;
    }
    const int32_t post = num == 1 ? 1 : num == 3 ? 4 : num == 4 ? 9 : num + 5;
    // messages: EDTDR 1 4 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37
    vormsg(kPostKey, lu, post);  // messages: EDTDR 38 39 40 41 42 43 44 45 46
}

// ---- quantities of a field value --------------------------------------------------------------

double level_of(double mod) { return mod == 0.0 ? kZeroLevel : 20.0 * std::log10(mod) + 120.0; }
int32_t nearest(double x) { return static_cast<int32_t>(x < 0.0 ? x - 0.5 : x + 0.5); }

bool axis_angle(double a) {
    for (double axis : {0.0, 90.0, 180.0, 270.0, 360.0})
        if (std::abs(a - axis) <= 0.01) return true;
    return false;
}

// ---- the diagrams -----------------------------------------------------------------------------

int32_t diagram_kind(int32_t g) { return dirc7.form(g); }
int32_t pattern_unit() { return far_field() ? dirc7.pat_unit : dirc7.patfl_unit; }
double angle_rad(int32_t g, int32_t d) { return dirc5(g, d); }
double angle_deg(int32_t g, int32_t d) { return degrees(angle_rad(g, d)); }
float fixed_angle(int32_t g) { return dirc6.fixed(g); }

// Unit direction of point d of a diagram with theta or phi fixed.
void direction(int32_t g, int32_t d, double u[3]) {
    const double fixed = static_cast<double>(fixed_angle(g)) * zebct1.pi / 180.0;
    const double theta = diagram_kind(g) == 1 ? fixed : angle_rad(g, d);
    const double phi = diagram_kind(g) == 1 ? angle_rad(g, d) : fixed;
    u[0] = std::sin(theta) * std::cos(phi);
    u[1] = std::sin(theta) * std::sin(phi);
    u[2] = std::cos(theta);
}

// Span code of a diagram: 1 to 4 when it starts at exactly 0 and ends at 90, 180, 270 or 360 degrees,
// compared within 1.0E-6 (bistatic) or on the nearest integer (monostatic); 0 otherwise.
int32_t span_code(int32_t g, bool by_nearest_integer) {
    if (angle_rad(g, 1) != 0.0) return 0;
    const double last = angle_deg(g, npts(g));
    for (int32_t s = 1; s <= 4; ++s) {
        const double end = 90.0 * s;
        if (by_nearest_integer ? nearest(last) == 90 * s : std::abs(last - end) <= 1.0e-6) return s;
    }
    return 0;
}

// A record kept over the points of a diagram: the value of largest magnitude and its point. The first
// point holds it until a later one is strictly larger.
struct Record {
    double value = 0.0;
    int32_t point = 1;
    void offer(double v, int32_t d) {
        if (std::abs(v) > std::abs(value)) value = v, point = d;
    }
};

// The largest modulus of the values F(1..NPTS) of diagram g, and whether one of them is 0.
struct Maximum {
    Record mod;
    bool zero = false;
};

template <class F>
Maximum maximum_of(int32_t g, F value) {
    Maximum m;
    for (int32_t d = 1; d <= npts(g); ++d) {
        const double mod = modulus(value(d));
        m.mod.offer(mod, d);
        if (mod == 0.0) m.zero = true;
    }
    return m;
}

void zero_notice() {
    nwpage(1);
    lvlctr.set_real(4, static_cast<float>(kZeroLevel));
    table_message(lunit.listing, kZeroNotice);
}

// The two header lines of a diagram on a pattern file.
void pattern_header(int32_t lu, int32_t g) { fmt::write(lu, kHeaderLayout, zebct2.f, npts(g)); }

// The listing row of point d of a diagram with theta or phi fixed.
void angle_row(int32_t g, int32_t d, dcomplex f) {
    const double a = angle_deg(g, d);
    const double mod = modulus(f);
    if (axis_angle(a)) {
        fmt::write(lunit.listing, kAxisRow, nearest(a), f.real(), f.imag(), mod, degrees(phase(f)), level_of(mod));
    } else {
        fmt::write(lunit.listing, kAngleRow, a, f.real(), f.imag(), mod, degrees(phase(f)), level_of(mod));
    }
}

// ---- analytic field of the point sources -------------------------------------------------------

// The field of the sources of load case L at point d of local diagram j (global g).
dcomplex source_field(int32_t l, int32_t j, int32_t g, int32_t d) {
    const int32_t ns = sourc2(l);
    // QS(s, L), XS(s, L), YS(s, L), ZS(s, L) of source s of the case.
    auto q = [l](int32_t s) { return sourc1.qs(s, l); };
    auto xs = [l](int32_t s) { return sourc1.xs(s, l); };
    auto ys = [l](int32_t s) { return sourc1.ys(s, l); };
    auto zs = [l](int32_t s) { return sourc1.zs(s, l); };
    if (far_field()) {
        // Plane-wave phases referred to the first source, in single precision.
        dcomplex p0(q(1), 0.0);
        if (ns < 2) return p0;
        double u[3];
        direction(g, d, u);
        const float uf[3] = {static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])};
        const float k = static_cast<float>(zebct2.k);
        for (int32_t s = 2; s <= ns; ++s) {
            const float psi = k * (uf[0] * (xs(s) - xs(1)) + uf[1] * (ys(s) - ys(1)) + uf[2] * (zs(s) - zs(1)));
            p0 += dcomplex(q(s) * std::cos(psi), -q(s) * std::sin(psi));
        }
        return p0;
    }
    double x[3];
    if (diagram_kind(g) == 3) {
        x[0] = dirc6.px(d), x[1] = dirc6.py(d), x[2] = dirc6.pz(d);
    } else {
        double u[3];
        direction(g, d, u);
        const double dist = dirc6.distance(j);
        for (int c = 0; c < 3; ++c) x[c] = dist * u[c];
    }
    dcomplex p0;
    for (int32_t s = 1; s <= ns; ++s) {
        const double dx = x[0] - xs(s), dy = x[1] - ys(s), dz = x[2] - zs(s);
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double kr = zebct2.k * r;
        p0 += (static_cast<double>(q(s)) / r) * dcomplex(std::cos(kr), std::sin(kr));
    }
    if (zebct2.time_sign == 1.0f) p0 = std::conj(p0);
    return p0;
}

// The comparison of one diagram of a point-source load case with the analytic field P0.
class PointSourceTest {
public:
    PointSourceTest(int32_t l, int32_t j, int32_t g, bool& zero_notice_printed) : g_(g) {
        const int32_t np = npts(g);
        p0_.resize(static_cast<std::size_t>(np));
        // The field of each point on the thread that owns the point; the extremes then in point order.
#pragma omp parallel for schedule(static) if (int64_t{np} * sourc2(l) >= kParallelSourceTerms)
        for (int32_t d = 1; d <= np; ++d) p0_[static_cast<std::size_t>(d - 1)] = source_field(l, j, g, d);
        bool zero = false;
        for (int32_t d = 1; d <= np; ++d) {
            const dcomplex p = p0_[static_cast<std::size_t>(d - 1)];
            const double mod = modulus(p);
            if (mod == 0.0) zero = true;
            max_mod_.offer(mod, d);
            if (!far_field() && diagram_kind(g) != 3) {
                max_re_.offer(p.real(), d);
                max_im_.offer(p.imag(), d);
            }
        }
        // The near field gives the same notice as the far field: the pattern title of a point list, which
        // carries the point count as an integer, cannot show the level -999.99.
        if (zero && !zero_notice_printed) {
            zero_notice();
            zero_notice_printed = true;
        }
    }

    // Compares F with P0 at point d and writes the rows of P0 under the point's row.
    void compare(int32_t d, dcomplex f) {
        const dcomplex p = p0_[d - 1];
        const double mod = modulus(p);
        const double lev = level_of(mod);
        if (diagram_kind(g_) == 3) {
            nwpage(1);
            fmt::write(lunit.listing, kPointSourceRow, p.real(), p.imag(), mod, degrees(phase(p)), lev);
            return;
        }
        const auto dev = static_cast<float>((modulus(f) - mod) / max_mod_.value * 100.0);
        dev_.offer(dev, d);
        if (far_field()) {
            if (ctrimp.print_level > 1) {
                nwpage(2);
                fmt::write(lunit.listing, kFarSourceRows, mod, lev, dev);
            }
            return;
        }
        const double dre = f.real() - p.real(), dim = f.imag() - p.imag();
        se_ += dre * dre + dim * dim;
        sr_ += mod * mod;
        const auto ere = static_cast<float>(dre / max_re_.value * 100.0);
        const auto eim = static_cast<float>(dim / max_im_.value * 100.0);
        double dph = std::abs(phase(f) - phase(p));
        if (dph > zebct1.pi) dph = 2.0 * zebct1.pi - dph;
        err_re_.offer(ere, d);
        err_im_.offer(eim, d);
        err_ph_.offer(dph, d);
        if (ctrimp.print_level > 1) {
            nwpage(2);
            fmt::write(lunit.listing, kNearSourceRows, p.real(), p.imag(), mod, degrees(phase(p)), lev, ere, eim, dev,
                       degrees(dph));
        }
    }

    // The summary messages after the rows (diagrams with theta or phi fixed).
    void summary() {
        if (diagram_kind(g_) == 3) return;
        const int32_t base = diagram_kind(g_) == 1 ? 28 : 32;
        if (far_field()) {
            nwpage(1);
            rio::write_line(lunit.listing, "");
        } else {
            nwpage(6);
            set_record(4, err_re_), set_record(6, err_im_);
            table_message(lunit.listing, base);  // messages: EDTDIR 28 32
            set_record(4, max_re_), set_record(6, max_im_);
            table_message(lunit.listing, base + 1);  // messages: EDTDIR 29 33
            lvlctr.set_real(4, angle(err_ph_.point));
            lvlctr.set_real(5, static_cast<float>(degrees(err_ph_.value)));
            table_message(lunit.listing, base + 2);  // messages: EDTDIR 30 34
        }
        nwpage(3);
        lvlctr.set_real(4, angle(dev_.point));
        lvlctr.set_real(5, static_cast<float>(dev_.value));
        lvlctr.set_real(6, static_cast<float>(max_mod_.value));
        lvlctr.set_real(7, angle(max_mod_.point));
        table_message(lunit.listing, base + 3);  // messages: EDTDIR 31 35
        if (!far_field()) {
            nwpage(1);
            lvlctr.set_real(4, static_cast<float>(100.0 * std::sqrt(se_ / sr_)));
            table_message(lunit.listing, kRmsError);
        }
    }

private:
    float angle(int32_t d) const { return static_cast<float>(angle_deg(g_, d)); }
    // A record's value at WORD and the angle of its point at WORD + 1.
    void set_record(int word, const Record& r) const {
        lvlctr.set_real(word, static_cast<float>(r.value));
        lvlctr.set_real(word + 1, angle(r.point));
    }

    int32_t g_;
    std::vector<dcomplex> p0_;
    Record max_mod_, max_re_, max_im_;  // of P0
    Record dev_, err_re_, err_im_, err_ph_;
    double se_ = 0.0, sr_ = 0.0;
};

// ---- titles -----------------------------------------------------------------------------------

// The listing title (after its lines are reserved) and the pattern-file title of diagram g, with
// theta or phi fixed, for a load case of kind LOAD_KIND.
void angle_titles(int32_t j, int32_t g, int32_t load_kind, const Maximum& m, int32_t span) {
    // Listing and pattern messages and the lines reserved, by load kind 1, 2, 3; phi fixed adds 10.
    struct Title {
        int listing, pattern, lines;
    };
    static constexpr Title kFar[3] = {{5, 7, 4}, {6, 7, 2}, {11, 12, 2}};
    static constexpr Title kNear[3] = {{8, 10, 4}, {9, 10, 2}, {13, 14, 2}};
    const int which = load_kind == 1 ? 0 : load_kind == 3 ? 2 : 1;
    const Title t = far_field() ? kFar[which] : kNear[which];
    const int shift = diagram_kind(g) == 2 ? 10 : 0;
    const float max_level = static_cast<float>(level_of(m.mod.value));
    const auto max_angle = static_cast<float>(angle_deg(g, m.mod.point));
    int word = 4;
    lvlctr.set_real(word++, fixed_angle(g));
    if (!far_field()) lvlctr.set_real(word++, dirc6.distance(j));
    lvlctr.set_real(word++, max_level);
    lvlctr.set_real(word++, max_angle);
    nwpage(t.lines);
    table_message(lunit.listing, t.listing + shift);  // messages: EDTDIR 5 6 8 9 11 13 15 16 18 19 21 23
    lvlctr.set_int(word, span);
    table_message(pattern_unit(), t.pattern + shift);  // messages: EDTDIR 7 10 12 14 17 20 22 24
}

void point_list_titles(int32_t g, int32_t load_kind) {
    lvlctr.set_int(4, npts(g));
    if (load_kind == 1) {
        nwpage(3);
        table_message(lunit.listing, 25);
    } else {
        nwpage(2);
        table_message(lunit.listing, 26);
    }
    table_message(pattern_unit(), kPointListPattern);
}

// ---- the tables -------------------------------------------------------------------------------

// Every load case except a scattering case without plane waves.
bool printable(int32_t l) { return !(zebct3.load_kind(l) == kScattering && ondpl2(l) == 0); }

// The table of bistatic diagram j for load case L from the values F(d): the titles, the rows on the
// listing and the pattern file, and the comparison of a point-source case with its sources.
template <class F>
void value_table(int32_t l, int32_t j, F f) {
    const int32_t g = j + dirc7.field_offset;
    const int32_t np = npts(g);
    const int32_t load_kind = zebct3.load_kind(l);
    const int32_t kind = diagram_kind(g);
    const bool table = load_kind != 1 || ctrimp.print_level > 1 || kind == 3;
    bool zero_printed = false;
    if (table) {
        if (kind == 3) {
            point_list_titles(g, load_kind);
        } else {
            const Maximum m = maximum_of(g, f);
            if (m.zero) {
                zero_notice();
                zero_printed = true;
            }
            angle_titles(j, g, load_kind, m, span_code(g, false));
            pattern_header(pattern_unit(), g);
        }
    }

    const bool sources = load_kind == 1;
    std::optional<PointSourceTest> test;
    if (sources) test.emplace(l, j, g, zero_printed);

    for (int32_t d = 1; d <= np; ++d) {
        const dcomplex v = f(d);
        const double lev = level_of(modulus(v));
        if (table) {
            if (kind == 3) {
                const float x = dirc6.px(d), y = dirc6.py(d), z = dirc6.pz(d);
                const double mod = modulus(v);
                nwpage(1);
                fmt::write(lunit.listing, kPointRow, x, y, z, v.real(), v.imag(), mod, degrees(phase(v)), lev);
                fmt::write(pattern_unit(), kPointPattern, x, y, z, lev);
            } else {
                nwpage(1);
                angle_row(g, d, v);
                fmt::write(pattern_unit(), kAnglePattern, angle_deg(g, d), lev);
            }
        }
        if (sources) test->compare(d, v);
    }
    if (sources) test->summary();
}

// The incident plane waves of scattering case L at the points of near-field diagram j (global g),
// conjugated for the time convention exp(+iwt); 0 for a user-defined incident pressure.
void incident_pressure(int32_t l, int32_t j, int32_t g, Anchor<dcomplex>& pinc) {
    for (int32_t d = 1; d <= npts(g); ++d) {
        double x[3];
        if (diagram_kind(g) == 3) {
            x[0] = dirc6.px(d), x[1] = dirc6.py(d), x[2] = dirc6.pz(d);
        } else {
            double u[3];
            direction(g, d, u);
            for (int c = 0; c < 3; ++c) x[c] = dirc6.distance(j) * u[c];
        }
        dcomplex p{};
        for (int32_t w = 1; w <= ondpl2(l); ++w) {
            const double th = ondpl1.theta(w, l), ph = ondpl1.phi(w, l);
            const double psi = zebct2.k * (x[0] * std::sin(th) * std::cos(ph) + x[1] * std::sin(th) * std::sin(ph) +
                                           x[2] * std::cos(th));
            p += static_cast<double>(ondpl1.amp(w, l)) * dcomplex(std::cos(psi), std::sin(psi));
        }
        pinc(d) = zebct2.time_sign == 1.0f ? std::conj(p) : p;
    }
}

// The passes of a scattering case of a post-generation run: both surface solutions, B alone (the
// structural part), BVOR alone (the rigid-body part) and, in the near field, the field with the
// incident pressure added; each led by its title on the listing and the pattern file.
void scattering_passes(int32_t l, int32_t j) {
    const int32_t g = j + dirc7.field_offset;
    const int64_t at = int64_t{l - 1} * npts(g);
    Anchor<dcomplex>& fdir = dirc2.a(g);
    Anchor<dcomplex>& fdrvor = dirc3.a(g);
    Anchor<dcomplex> pinc;
    const int32_t passes = far_field() ? 3 : 4;
    if (passes == 4) {
        if (!allocate_array("PINC", pinc, npts(g))) {
            lvlctr.set_int(4, npts(g));
            fatal_message(kPostKey, kPincMemory, kRefusedExit, FatalUnits::listing_terminal, 2);
        }
        clear_array(pinc);
        incident_pressure(l, j, g, pinc);
    }
    for (int32_t p = 1; p <= passes; ++p) {
        nwpage(1);
        vormsg(kPostKey, lunit.listing, 4 + p);  // messages: EDTDR 5 6 7 8
        vormsg(kPostKey, pattern_unit(), 4 + p);
        switch (p) {
            case 1:
                value_table(l, j, [&](int32_t d) { return fdir(at + d); });
                break;
            case 2:
                value_table(l, j, [&](int32_t d) { return fdir(at + d) - fdrvor(at + d); });
                break;
            case 3:
                value_table(l, j, [&](int32_t d) { return fdrvor(at + d); });
                break;
            default:
                value_table(l, j, [&](int32_t d) { return fdir(at + d) + pinc(d); });
                break;
        }
    }
    release_array("PINC", pinc);
}

// The table (or the passes) of bistatic diagram j for load case L.
void bistatic_table(int32_t l, int32_t j) {
    const int32_t g = j + dirc7.field_offset;
    const int32_t np = npts(g);
    const int32_t load_kind = zebct3.load_kind(l);
    Anchor<dcomplex>& fdir = dirc2.a(g);

    nwpage(2);
    lvlctr.set_int(4, j);
    if (post_tables && load_kind != 3)
        vormsg(kPostKey, lunit.listing, load_kind == 1 ? 2 : 3);  // messages: EDTDR 2 3
    else
        table_message(lunit.listing, load_kind == 3 ? kScatteringHeading : kRadiationHeading);  // messages: EDTDIR 2 3

    if (post_tables && load_kind == 3)
        scattering_passes(l, j);
    else
        value_table(l, j, [&](int32_t d) { return fdir(int64_t{l - 1} * np + d); });
}

void bistatic_tables() {
    int32_t last = 0;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l)
        if (printable(l)) last = l;
    for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
        if (!printable(l)) continue;
        bool first = true;
        for (int32_t j = 1; j <= dirc7.field_count; ++j) {
            const int32_t g = j + dirc7.field_offset;
            if (monostatic(g)) continue;
            if (first) {
                nwpage(2);
                lvlctr.set_int(4, l);
                table_message(lunit.listing, kLoadHeading);
                first = false;
            }
            bistatic_table(l, j);
            if (l == last) {
                release_array("FDIR", dirc2.a(g));
                release_array("FDRVOR", dirc3.a(g));
            }
        }
    }
}

// The monostatic far-field diagrams: one table each, whatever the load cases.
void monostatic_tables() {
    for (int32_t j = 1; j <= dirc7.nfar; ++j) {
        const int32_t g = j;
        if (!monostatic(g)) continue;
        Anchor<dcomplex>& fdir = dirc2.a(g);
        nwpage(2);
        lvlctr.set_int(4, j);
        table_message(lunit.listing, kMonoHeading);

        const Maximum m = maximum_of(g, [&](int32_t d) { return fdir(d); });
        if (m.zero) zero_notice();
        const int32_t span = span_code(g, true);
        lvlctr.set_real(4, fixed_angle(g));
        lvlctr.set_real(5, static_cast<float>(level_of(m.mod.value)));
        lvlctr.set_real(6, static_cast<float>(angle_deg(g, m.mod.point)));
        if (diagram_kind(g) == 1) {
            nwpage(2);
            table_message(lunit.listing, 38);
            lvlctr.set_int(7, span);
            table_message(dirc7.pat_unit, 39);
        } else {
            nwpage(2);
            table_message(lunit.listing, 40);
            lvlctr.set_int(7, span);
            table_message(dirc7.pat_unit, 41);
        }
        pattern_header(dirc7.pat_unit, g);
        for (int32_t d = 1; d <= npts(g); ++d) {
            nwpage(1);
            angle_row(g, d, fdir(d));
            fmt::write(dirc7.pat_unit, kAnglePattern, angle_deg(g, d), level_of(modulus(fdir(d))));
        }
        release_array("FDIR", fdir);
    }
}

}  // namespace

void edtdir() {
    post_tables = false;
    bistatic_tables();
    if (far_field()) monostatic_tables();
}

void edtdr() {
    post_tables = true;
    bistatic_tables();
    if (far_field()) monostatic_tables();
    post_tables = false;
}

}  // namespace zeb
