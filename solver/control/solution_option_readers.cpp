// Readers of how the problem is solved: the formulation, the storage of the system matrix, the Gauss
// counts, the null-field expansions, the form of the printed results, the coupling with the
// finite-element package, the two-frequency interpolation, the time convention and the harmonic echo.
#include <cmath>
#include <cstdint>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/reader.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

// SOLVING: the formulation; the rigid baffle also reads its plane. Every formulation but Helmholtz
// needs the matrix in memory, so ALGORITH MEMORY must come first for them.
void zebl9(const Name8& w2) {
    static const Keywords<4> formulations{{"HELMHOLT", "CHAMP NU", "COUPLEE", "BAFFLEDU"},
                                          {"HELMHOLT", "NULLFIEL", "COUPLING", "RIGIDBAF"}};
    static const std::array<Name8, 3> planes{"XOY", "XOZ", "YOZ"};
    const int32_t f = match(formulations, w2);
    if (f > 0) {
        zebct3.formulation = f;
        nwpage(2);
        if (f < kRigidBaffle) {
            vormsg("ZEBL9", lunit.listing, f);  // messages: ZEBL9 1 2 3
        } else {
            Name8 w;
            read_word(w);
            const int32_t plane = match_row(planes, w);
            if (plane == 0) fatal_message("ZEBL9", 4, kRefusedExit, FatalUnits::terminal_listing, 1);
            zebct3.baffle_plane = plane;
            vormsg("ZEBL9", lunit.listing, 4 + plane);  // messages: ZEBL9 5 6 7
        }
    } else {
        nwpage(1);
        vormsg("ZEBL9", lunit.listing, 8);
    }
    if (zebct3.formulation != kHelmholtz && zebct3.storage != kMemory)
        fatal_message("ZEBL9", 9, kRefusedExit, FatalUnits::listing_terminal);
}

// ALGORITH: the storage of the system matrix; BLOCKS also reads its priority.
void zebl14(const Name8& w2) {
    static const Keywords<3> storages{{"MEMOIRE", "BLOCS", "COLONNES"}, {"MEMORY", "BLOCKS", "SKYLINE"}};
    static const Keywords<1> priority{{"PRIORITE"}, {"PRIORITY"}};
    static const Keywords<2> priorities{{"PAGINATI", "PLACEDIS"}, {"SWAPPING", "DISKSTOR"}};
    const int32_t s = match(storages, w2);
    if (s == 0) fatal_message("ZEBL14", 8, kRefusedExit, FatalUnits::listing_terminal, 2);
    zebct3.storage = s;
    nwpage(2);
    listing_blank_line();
    if (s != kBlocks) {
        vormsg("ZEBL14", lunit.listing, s == kMemory ? 1 : 7);   // messages: ZEBL14 1 7
        vormsg("ZEBL14", lunit.term_out, s == kMemory ? 1 : 7);  // messages: ZEBL14 1 7
        return;
    }
    vormsg("ZEBL14", lunit.listing, 2);
    vormsg("ZEBL14", lunit.term_out, 2);
    Name8 w[2];
    int32_t count = 0;
    reada(2, count, w);
    if (match(priority, w[0]) != 1) fatal_message("ZEBL14", 3, kRefusedExit, FatalUnits::terminal_listing, 1);
    const int32_t p = match(priorities, w[1]);
    if (p == 0) fatal_message("ZEBL14", 4, kRefusedExit, FatalUnits::terminal_listing, 3);
    zebct3.priority = p;
    nwpage(1);
    vormsg("ZEBL14", lunit.listing, 4 + p);   // messages: ZEBL14 5 6
    vormsg("ZEBL14", lunit.term_out, 4 + p);  // messages: ZEBL14 5 6
}

// INTEGRAT: the Gauss point counts of the integral equations and of the null-field equations.
void zebl6() {
    int32_t v[4];
    read_ints(4, v);
    gauss1.ng1 = v[0];
    gauss1.ng2 = v[1];
    gauss1.ng3 = v[2];
    gauss1.ng4 = v[3];
    nwpage(5);
    for (int i = 0; i < 4; ++i) lvlctr.set_int(4 + i, v[i]);
    vormsg("ZEBL6", lunit.listing, 1);
}

// MAXDEGRE: the highest degree of the null-field expansions.
void zebl8() {
    read_int(zebct3.max_degree);
    nwpage(2);
    lvlctr.set_int(4, zebct3.max_degree);
    vormsg("ZEBL8", lunit.listing, 1);
}

// SELECT: the (degree, order) pairs of the null-field terms, one pair a record; a second command
// appends to the list of the first.
void zebl17() {
    for (;;) {
        int32_t v[2];
        int32_t count = 0;
        readi(2, count, v);
        if (count <= 0) break;
        if (cnuct3.nterms == kMaxSelected) {
            lvlctr.set_int(4, kMaxSelected);
            fatal_message("ZEBL17", 3, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
        const int32_t k = ++cnuct3.nterms;
        cnuct3.ideg(k) = v[0];
        cnuct3.iord(k) = v[1];
    }
    nwpage(2);
    lvlctr.set_int(4, cnuct3.nterms);
    vormsg("ZEBL17", lunit.listing, 1);
    for (int32_t k = 1; k <= cnuct3.nterms; ++k) {
        nwpage(1);
        lvlctr.set_int(4, k);
        lvlctr.set_int(5, cnuct3.ideg(k));
        lvlctr.set_int(6, cnuct3.iord(k));
        vormsg("ZEBL17", lunit.listing, 2);
    }
}

// FOURIER: the truncation P (polar) and Q (azimuth) of the pressure series.
constexpr int32_t kFourierTermsOutOfRange = 2;  // P or Q negative, or (P+1)(2Q+1) past 32 bits
void zebl16() {
    int32_t v[2];
    read_ints(2, v);
    // The term count sizes the null-field arrays: it must be a count that a 32-bit integer holds.
    const int64_t terms = (int64_t{v[0]} + 1) * (2 * int64_t{v[1]} + 1);
    if (v[0] < 0 || v[1] < 0 || terms > INT32_MAX) {
        lvlctr.set_int(4, v[0]);
        lvlctr.set_int(5, v[1]);
        fatal_message("ZEBL16", kFourierTermsOutOfRange, kRefusedExit, FatalUnits::listing_terminal, 2);
    }
    zebct3.fourier_p = v[0];
    zebct3.fourier_q = v[1];
    zebct3.fourier_terms = static_cast<int32_t>(terms);
    nwpage(4);
    lvlctr.set_int(4, zebct3.fourier_terms);
    lvlctr.set_int(5, v[0]);
    lvlctr.set_int(6, -v[1]);
    lvlctr.set_int(7, v[1]);
    vormsg("ZEBL16", lunit.listing, 1);
}

// ORIGINS: several expansion origins of the null-field equations and the close-node technique.
void zebl25() {
    static const Keywords<1> number{{"NOMBRE"}, {"NUMBER"}};
    static const Keywords<1> close_nodes{{"NOEUDSPR"}, {"CLOSENOD"}};
    static const std::array<Name8, 2> switches{"DESACTIV", "ACTIVATI"};
    nwpage(2);
    vormsg("ZEBL25", lunit.listing, 1);
    Name8 w;
    read_word(w);
    if (match(number, w) != 1) fatal_message("ZEBL25", 2, kRefusedExit, FatalUnits::terminal_listing, 3);
    read_int(cnuct3.norigins);
    const int32_t count = cnuct3.norigins;
    if (count < 1 || count > kMaxOrigins) {
        lvlctr.set_int(4, count);
        lvlctr.set_int(5, kMaxOrigins);
        fatal_message("ZEBL25", 3, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    nwpage(2);
    lvlctr.set_int(4, count);
    vormsg("ZEBL25", lunit.listing, 4);
    for (int32_t j = 1; j <= count; ++j) {
        float v[3];
        read_reals(3, v);
        for (int c = 0; c < 3; ++c) cnuct2.orig(c + 1, j) = v[c];
        nwpage(3);
        lvlctr.set_int(4, j);
        for (int c = 0; c < 3; ++c) lvlctr.set_real(5 + c, v[c]);
        vormsg("ZEBL25", lunit.listing, 5);
    }
    read_word(w);
    if (match(close_nodes, w) != 1) fatal_message("ZEBL25", 6, kRefusedExit, FatalUnits::terminal_listing, 3);
    read_word(w);
    const int32_t s = match_row(switches, w);
    if (s == 0) fatal_message("ZEBL25", 7, kRefusedExit, FatalUnits::terminal_listing, 2);
    zebct3.close_nodes = s - 1;
    vormsg("ZEBL25", lunit.listing, 7 + s);  // messages: ZEBL25 8 9
}

// NORMALNF: the normalisation of the null-field equations.
void zebl29() {
    nwpage(2);
    vormsg("ZEBL29", lunit.listing, 1);
    float v = 0.0f;
    if (read_real(v) != 1) fatal_message("ZEBL29", 3, kRefusedExit, FatalUnits::listing_terminal, 2);
    if (std::fabs(v) < 1.0e-5f) fatal_message("ZEBL29", 4, kRefusedExit, FatalUnits::listing_terminal, 2);
    cnuct2.cnorm = v;
    nwpage(1);
    lvlctr.set_real(4, v);
    vormsg("ZEBL29", lunit.listing, 2);
}

// PRESSURE: the representation of the pressure in the null-field formulation; an unknown word is
// reported and changes nothing.
void zebl24() {
    static const std::array<Name8, 2> forms{"FOURIER", "QUADRATI"};
    Name8 w;
    read_word(w);
    const int32_t f = match_row(forms, w);
    if (f == 0) {
        nwpage(1);
        vormsg("ZEBL24", lunit.listing, 3);
        return;
    }
    zebct3.pressure_form = f;
    nwpage(3);
    vormsg("ZEBL24", lunit.listing, f);  // messages: ZEBL24 1 2
}

// RESULTS: complex results printed as x + iy or as amplitude and phase.
void zebl27() {
    static const Keywords<2> forms{{"CARTESIE", "ANGULAIR"}, {"CARTESIA", "ANGULAR"}};
    Name8 w;
    if (read_word(w) != 1) fatal_message("ZEBL27", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    const int32_t f = match(forms, w);
    if (f == 0) fatal_message("ZEBL27", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    zebct3.result_form = f;
    nwpage(2);
    vormsg("ZEBL27", lunit.listing, 2 + f);  // messages: ZEBL27 3 4
}

// GENERATI: the coupling with the finite-element package, pre- or post-processing, optionally TEST.
void zebl18(const Name8& w2, const Name8& w3) {
    static const std::array<Name8, 2> modes{"PRE-VOR", "POST-VOR"};
    static const std::array<Name8, 1> test{"TEST"};
    const int32_t m = match_row(modes, w2);
    if (m == 0) fatal_message("ZEBL18", 1, kRefusedExit, FatalUnits::listing_terminal, 1);
    zebct3.generation = m;
    if (match_row(test, w3) == 1) zebct3.generation = 3;
    nwpage(2);
    vormsg("ZEBL18", lunit.listing, 2);
    nwpage(1);
    vormsg("ZEBL18", lunit.listing, zebct3.generation == kPreVor ? 3 : 4);  // messages: ZEBL18 3 4
    if (zebct3.generation == kPostVorTest) {
        nwpage(2);
        vormsg("ZEBL18", lunit.listing, 5);
    }
}

namespace {

// The BOUNDS record of INTERPOL: the keyword and the two bound frequencies on one record.
void read_bounds() {
    static const Keywords<1> bounds{{"BORNES"}, {"BOUNDS"}};
    Name8 w;
    read_word(w);
    if (match(bounds, w) != 1) fatal_message("ZEBL23", 1, kRefusedExit, FatalUnits::terminal_listing, 1);
    float v[2];
    int32_t count = 0;
    readr(2, count, v);
    if (count != 2) fatal_message("ZEBL23", 2, kRefusedExit, FatalUnits::terminal_listing, 1);
    zebct2.f1 = v[0];
    zebct2.f2 = v[1];
}

}  // namespace

// INTERPOL: the storage phase of the matrices at two bound frequencies, or the interpolation phase
// between them.
void zebl23(const Name8& w2) {
    static const Keywords<2> phases{{"STOCKAGE", "FREQUENC"}, {"STORAGE", "FREQUENC"}};
    static const Keywords<1> maxfreq{{"FREQCMAX"}, {"MAXFREQ"}};
    static const std::array<Name8, 1> matrices{"MATRICES"};
    static const Keywords<2> keeping{{"SUPPRESS", "CONSERVA"}, {"REMOVAL", "KEEPING"}};
    const int32_t phase = match(phases, w2);
    if (phase == 0) fatal_message("ZEBL23", 7, kRefusedExit, FatalUnits::listing_terminal, 1);
    zebct3.interpolation = phase;
    read_bounds();
    Name8 w;
    if (phase == 1) {
        read_word(w);
        if (match(maxfreq, w) != 1) fatal_message("ZEBL23", 3, kRefusedExit, FatalUnits::terminal_listing, 1);
        if (read_real(zebct2.fmax) != 1) fatal_message("ZEBL23", 4, kRefusedExit, FatalUnits::terminal_listing, 1);
    } else {
        read_word(w);
        if (match_row(matrices, w) != 1) fatal_message("ZEBL23", 5, kRefusedExit, FatalUnits::terminal_listing, 1);
        read_word(w);
        const int32_t k = match(keeping, w);
        if (k == 0) fatal_message("ZEBL23", 6, kRefusedExit, FatalUnits::terminal_listing, 1);
        zebct3.bound_files = k;
    }
    nwpage(2);
    if (phase == 1) {
        vormsg("ZEBL23", lunit.listing, 8);
    } else {
        nwpage(4);
        vormsg("ZEBL23", lunit.listing, 10);
    }
    lvlctr.set_real(4, zebct2.f1);
    lvlctr.set_real(5, zebct2.f2);
    vormsg("ZEBL23", lunit.listing, 9);
    if (phase == 2) vormsg("ZEBL23", lunit.listing, zebct3.bound_files == 1 ? 11 : 12);  // messages: ZEBL23 11 12
}

// TIMEDEP: the time convention of the complex amplitudes, the second word of the command's record
// (W2) or else the word of the next record; an unknown word is reported and changes nothing.
void zebl13(const Name8& w2) {
    static const std::array<Name8, 2> conventions{"+IWT", "-IWT"};
    Name8 w = w2;
    if (w.trimmed().empty()) read_word(w);
    const int32_t t = match_row(conventions, w);
    nwpage(1);
    if (t == 0) {
        vormsg("ZEBL13", lunit.listing, 2);
        return;
    }
    zebct2.time_sign = t == 1 ? 1.0f : -1.0f;
    lvlctr.set_text(4, conventions[t - 1].view());
    vormsg("ZEBL13", lunit.listing, 1);
}

// HARMONIC: the value is echoed only; the harmonic of an oblique problem comes from PROBLEM.
void zebl12() {
    int32_t h = 0;
    read_int(h);
    nwpage(2);
    lvlctr.set_int(4, h);
    vormsg("ZEBL12", lunit.listing, 1);
}

}  // namespace zeb
