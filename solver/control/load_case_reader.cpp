// Load-case reader (PROPAGAT): each command declares one load case, a radiation case (point sources,
// or a prescribed displacement given here or computed by the finite-element package) or a scattering
// case (plane waves, or an incident pressure from the user routine), and stores its data in the load
// blocks, with the displacement arrays of the cases that need them. Those arrays and the records of
// DISPLACE INCOMING hold one value per node, so the nodes must all be read (NODES) before the case.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/named_arrays.h"
#include "runtime/reader.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr std::string_view kKey = "ZEBL19";
// The refusals, each on the terminal and the listing.
constexpr int32_t kUnknownKind = 1, kTooManyCases = 2, kTooManySources = 3, kUnknownOrigin = 4;
constexpr int32_t kNodeOutsideMesh = 12, kWaveCountOutsideRange = 16, kParameterNotPositive = 21;
constexpr int32_t kLoadBeforeNodes = 22, kWaveRecordMissing = 23, kSourceOfNoStrength = 24;
constexpr int32_t kValuesBesideWaveWord = 25, kNoIncidentField = 26, kWaveOfNoAmplitude = 27;

bool post_generation() { return zebct3.generation == kPostVor || zebct3.generation == kPostVorTest; }

// A load case that holds one value per node cannot come before the nodes: its arrays would be sized
// on no node, and its DISPLACE INCOMING records counted on none.
void require_nodes(int32_t l) {
    if (zebct3.n > 0) return;
    lvlctr.set_int(4, l);
    fatal_message(kKey, kLoadBeforeNodes, kRefusedExit, FatalUnits::terminal_listing, 2);
}

// The three displacement arrays of load case L, n double complex values each, cleared.
void allocate_displacements(int32_t l) {
    require_nodes(l);
    struct Component {
        DisplacementAnchor& anchor;
        const char* name;
        int32_t message;
    };
    const Component components[] = {{depla1, "DEPLAX", 7}, {depla2, "DEPLAY", 8}, {depla3, "DEPLAZ", 9}};
    const int32_t n = zebct3.n;
    const int64_t bytes = int64_t{16} * n;
    for (const Component& c : components) {
        Anchor<dcomplex>& a = c.anchor.data(l);
        tabdyn(c.name, bytes, 1);
        getsvm(a, n, 16);
        if (a.exhausted()) {
            lvlctr.set_int(4, l);
            lvlctr.set_int(5, n);
            // messages: ZEBL19 7 8 9
            fatal_message(kKey, c.message, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        impdyn(bytes, 1);
        const auto values = a.span();
        std::fill(values.begin(), values.end(), dcomplex{});
    }
}

// Point sources: records x, y, z, strength up to an empty record.
void read_point_sources(int32_t l) {
    int32_t& count = sourc2(l);
    count = 0;
    for (;;) {
        float v[4];
        int32_t got = 0;
        readr(4, got, v);
        if (got <= 0) break;
        if (count == kMaxSources) {
            lvlctr.set_int(4, l);
            lvlctr.set_int(5, kMaxSources);
            fatal_message(kKey, kTooManySources, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        const int32_t s = ++count;
        // A source of strength 0 (or a strength not given) radiates nothing: the pressures it would
        // be divided into are undefined.
        if (got < 4 || v[3] == 0.0f) {
            lvlctr.set_int(4, s);
            lvlctr.set_int(5, l);
            fatal_message(kKey, kSourceOfNoStrength, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        sourc1.xs(s, l) = v[0];
        sourc1.ys(s, l) = v[1];
        sourc1.zs(s, l) = v[2];
        sourc1.qs(s, l) = v[3];
        nwpage(1);
        lvlctr.set_int(4, s);
        for (int c = 0; c < 4; ++c) lvlctr.set_real(5 + c, v[c]);
        vormsg(kKey, lunit.listing, 6);
    }
}

// Prescribed displacements: n records of the real parts, then n records of the imaginary parts, each
// a node number and the x, y, z components, in any node order within a pass. In pre-generation the
// records are read and dropped.
void read_displacements(int32_t l) {
    require_nodes(l);
    const int32_t n = zebct3.n;
    const bool keep = zebct3.generation != kPreVor;
    for (int pass = 1; pass <= 2; ++pass) {
        for (int32_t r = 1; r <= n; ++r) {
            float v[4];
            int32_t got = 0;
            readr(4, got, v);
            if (!keep) continue;
            // The node number is the first value rounded to the nearest integer, halves away from 0.
            const double node = std::round(static_cast<double>(v[0]));
            if (!(node >= 1.0 && node <= n)) {
                lvlctr.set_int(4, static_cast<int32_t>(std::clamp(node, -2147483648.0, 2147483647.0)));
                lvlctr.set_int(5, n);
                lvlctr.set_int(6, l);
                fatal_message(kKey, kNodeOutsideMesh, kRefusedExit, FatalUnits::terminal_listing, 2);
            }
            const auto i = static_cast<int64_t>(node);
            Anchor<dcomplex>* components[] = {&depla1.data(l), &depla2.data(l), &depla3.data(l)};
            for (int c = 0; c < 3; ++c) {
                dcomplex& u = (*components[c])(i);
                u = pass == 1 ? dcomplex(v[1 + c], 0.0) : dcomplex(u.real(), v[1 + c]);
            }
        }
    }
}

void read_radiation(int32_t l) {
    static const Keywords<1> displace{{"DEPLACEM"}, {"DISPLACE"}};
    static const Keywords<2> origins{{"ANALYTIQ", "EXTERIEU"}, {"ANALYTIC", "INCOMING"}};
    zebct3.load_kinds = zebct3.load_kinds == 0 ? 1 : zebct3.load_kinds == 2 ? 3 : zebct3.load_kinds;
    int32_t& kind = zebct3.load_kind(l);
    Name8 w[2];
    int32_t got = 0;
    reada(2, got, w);
    if (match(displace, w[0]) != 1) {
        // The displacements come from the finite-element package.
        nwpage(3);
        lvlctr.set_int(4, l);
        vormsg(kKey, lunit.listing, 11);
        kind = kDisplacement;
        if (zebct3.generation != kPreVor) allocate_displacements(l);
        return;
    }
    const int32_t origin = match(origins, w[1]);
    if (origin == 0) {
        lvlctr.set_text(4, w[1].view());
        fatal_message(kKey, kUnknownOrigin, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    if (origin == 1) {
        nwpage(3);
        lvlctr.set_int(4, l);
        vormsg(kKey, lunit.listing, 5);
        kind = kPointSources;
        read_point_sources(l);
        if (post_generation() || zebct3.interpolation == kFrequencyPhase) allocate_displacements(l);
        return;
    }
    nwpage(3);
    lvlctr.set_int(4, l);
    vormsg(kKey, lunit.listing, 10);
    kind = kDisplacement;
    if (zebct3.generation != kPreVor) allocate_displacements(l);
    read_displacements(l);
}

// Plane waves: their number, then one record per wave of amplitude, theta and phi in degrees.
void read_plane_waves(int32_t l) {
    int32_t& npw = ondpl2(l);
    npw = 0;
    read_int(npw);
    nwpage(1);
    lvlctr.set_int(4, npw);
    vormsg(kKey, lunit.listing, 15);
    if (npw < 1 || npw > kMaxSources) {
        lvlctr.set_int(4, npw);
        lvlctr.set_int(5, kMaxSources);
        fatal_message(kKey, kWaveCountOutsideRange, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    const double pi = zebct1.pi;
    for (int32_t w = 1; w <= npw; ++w) {
        float v[3];
        int32_t got = 0;
        readr(3, got, v);
        if (got <= 0 && data_list_ended()) {
            // Fewer records than waves: the next command came where a wave was due.
            lvlctr.set_int(4, w);
            lvlctr.set_int(5, npw);
            fatal_message(kKey, kWaveRecordMissing, kRefusedExit, FatalUnits::terminal_listing, 1);
        }
        if (got <= 0) {
            // An empty record is reported only: the wave takes the values 0.
            nwpage(1);
            lvlctr.set_int(4, w);
            vormsg(kKey, lunit.term_out, 17);
            vormsg(kKey, lunit.listing, 17);
        }
        // A wave of amplitude 0 brings no incident field; so reads a count record written with its wave's
        // direction ("1 0 0" where the count alone stands takes the 0s for the wave).
        if (got > 0 && v[0] == 0.0f) {
            lvlctr.set_int(4, w);
            lvlctr.set_int(5, l);
            fatal_message(kKey, kWaveOfNoAmplitude, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        ondpl1.amp(w, l) = v[0];
        ondpl1.theta(w, l) = pi * v[1] / 180.0;
        ondpl1.phi(w, l) = pi * v[2] / 180.0;
        nwpage(1);
        lvlctr.set_int(4, w);
        for (int c = 0; c < 3; ++c) lvlctr.set_real(5 + c, v[c]);
        vormsg(kKey, lunit.listing, 18);
    }
}

// A scattering case is its incident field: without PLANEWAV or PRESSURE PROGRAMM on the record after the
// command it was kept with none and printed zero pressures with exit 0. The line is that of the record read.
[[noreturn]] void refuse_without_incident_field(int32_t l) {
    lvlctr.set_int(4, l);
    lvlctr.set_int(5, current_record_line());
    fatal_message(kKey, kNoIncidentField, kRefusedExit, FatalUnits::terminal_listing, 3);
}

void read_scattering(int32_t l) {
    static const Keywords<2> fields{{"ONDEPLAN", "PRESSION"}, {"PLANEWAV", "PRESSURE"}};
    static const std::array<Name8, 1> programmed{"PROGRAMM"};
    zebct3.load_kinds = zebct3.load_kinds == 0 ? 2 : zebct3.load_kinds == 1 ? 3 : zebct3.load_kinds;
    zebct3.load_kind(l) = kScattering;
    ondpl2(l) = 0;
    Name8 w[2];
    int32_t got = 0;
    reada(2, got, w);
    const int32_t field = match(fields, w[0]);
    if (field == 0) refuse_without_incident_field(l);
    nwpage(3);
    lvlctr.set_int(4, l);
    vormsg(kKey, lunit.listing, 14);
    if (field == 1) {
        // The number of waves stands alone on the record after the word: a value beside the word
        // ("PLANEWAV 1") would leave the count to the first wave record and take every wave one record late.
        if (!w[1].blank() || record_unfinished()) {
            int32_t line = current_record_line();
            std::string rest(w[1].trimmed());
            if (record_unfinished()) {
                rest += ' ';
                rest += skip_rest_of_record(line);
            }
            // The line, then the count of 8-character texts that hold the values and the texts.
            constexpr std::size_t kShownTexts = 8;
            rest.resize(std::min(rest.size(), 8 * kShownTexts));
            const auto texts = static_cast<int32_t>((rest.size() + 7) / 8);
            lvlctr.set_int(4, line);
            lvlctr.set_int(5, texts);
            rest.resize(static_cast<std::size_t>(8 * texts), ' ');
            for (int32_t k = 0; k < texts; ++k)
                lvlctr.set_text(6 + 2 * k, std::string_view(rest).substr(static_cast<std::size_t>(8 * k), 8));
            fatal_message(kKey, kValuesBesideWaveWord, kRefusedExit, FatalUnits::terminal_listing, 3);
        }
        read_plane_waves(l);
    } else {
        if (match_row(programmed, w[1]) != 1) refuse_without_incident_field(l);
        int32_t p = 0;
        read_int(p);
        nwpage(1);
        lvlctr.set_int(4, p);
        vormsg(kKey, lunit.listing, 20);
        if (p <= 0) fatal_message(kKey, kParameterNotPositive, kRefusedExit, FatalUnits::terminal_listing, 1);
        ondpl2(l) = -p;
    }
    // In post-generation the structural displacements come with the incident field: the case takes its
    // displacement arrays (the post-generation inputs make them when GENERATI comes later) and stays a
    // scattering case, so that GENERATI before or after PROPAGAT gives the same run.
    if (post_generation()) allocate_displacements(l);
}

}  // namespace

// PROPAGAT: W2, the second word of the command's record, is RADIATIO or SCATTERI.
void zebl19(const Name8& w2) {
    static const Keywords<2> kinds{{"RAYONNEM", "DIFFRACT"}, {"RADIATIO", "SCATTERI"}};
    const int32_t kind = match(kinds, w2);
    if (kind == 0) {
        lvlctr.set_text(4, w2.view());
        fatal_message(kKey, kUnknownKind, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    const int32_t l = zebct3.load_cases + 1;
    zebct3.load_cases = l;
    if (l > kMaxLoadCases) {
        lvlctr.set_int(4, kMaxLoadCases);
        fatal_message(kKey, kTooManyCases, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    if (kind == 1)
        read_radiation(l);
    else
        read_scattering(l);
}

}  // namespace zeb
