// Readers of the body and the medium: nodes, boundary elements, the fluid and its side, the exterior
// point, the geometry kind, the axisymmetric integration and the frequency with the wave data that
// follow from it.
#include <cmath>
#include <limits>

#include "runtime/blocks.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/reader.h"
#include "solver/control/command_readers.h"
#include "solver/control/command_support.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// A real truncated toward zero, held within the integer range.
int32_t truncate_to_int(float v) {
    constexpr float lo = static_cast<float>(std::numeric_limits<int32_t>::min());
    constexpr float hi = 2147483520.0f;  // largest float below 2^31
    if (!(v >= lo)) return v != v ? 0 : std::numeric_limits<int32_t>::min();
    if (v > hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

struct ElementType {
    Name8 word;
    int32_t code;
    int32_t nodes;
};
const ElementType kElementTypes[] = {{"INTEG3", 1, 3}, {"INTEG4", 2, 4}, {"INTEG6", 3, 6}, {"INTEG8", 4, 8}};

// Every element of the table has at most 8 nodes, so the list cannot run past its end once the
// element count is held to its limit.
static_assert(kMaxListPositions >= kMaxElements * kMaxElementNodes);

}  // namespace

// NODES: the nodes are numbered in the order of their records over the whole run; a second command
// appends to the first.
void zebl1() {
    const int32_t level = ctrimp.print_level;
    int32_t n = zebct3.n;
    const int32_t first = n + 1;
    if (level == 4) {
        nwpage(1);
        lvlctr.set_int(4, n);
        vormsg("ZEBL1", lunit.listing, 1);
        nwpage(0);
        nwpage(1);
        vormsg("ZEBL1", lunit.listing, 2);
    }
    for (;;) {
        float v[5];
        int32_t count = 0;
        readr(5, count, v);
        if (count <= 0) break;
        if (level == 4) {
            nwpage(1);
            fmt::write(lunit.listing, "(1X,5E12.5)", std::span<const float>(v, count));
        }
        if (n == kMaxNodes) {
            nwpage(1);
            lvlctr.set_int(4, kMaxNodes);
            vormsg("ZEBL1", lunit.listing, 3);
            end_input_error();
        }
        ++n;
        for (int c = 0; c < 3; ++c) xyzpt1.xyz[n - 1][c] = v[c];
        xyzpt2.noda[n - 1] = truncate_to_int(v[3]);
        xyzpt2.nodb[n - 1] = truncate_to_int(v[4]);
    }
    if (level >= 3) {
        nwpage(0);
        if (level == 4) {
            nwpage(1);
            lvlctr.set_int(4, n);
            vormsg("ZEBL1", lunit.listing, 1);
            nwpage(1);
            vormsg("ZEBL1", lunit.listing, 4);
        }
        for (int32_t i = first; i <= n; ++i) {
            nwpage(1);
            const float* p = xyzpt1.xyz[i - 1];
            fmt::write(lunit.listing, "(1X,I5,3(1X,1P,E12.5),2(1X,I5))", i, p[0], p[1], p[2], xyzpt2.noda[i - 1],
                       xyzpt2.nodb[i - 1]);
        }
    }
    nwpage(1);
    lvlctr.set_int(4, n);
    vormsg("ZEBL1", lunit.listing, 1);
    zebct3.n = n;
}

// ELEMENTS: groups of elements of one type; the elements are numbered in the order of their records
// over the whole run and a second command appends its elements and node lists to the first.
void zebl2() {
    const bool echo = ctrimp.print_level >= 2;
    int32_t ne = zebct3.ne;
    int32_t nl = elemen.nl;
    if (echo) {
        nwpage(0);
        nwpage(1);
        vormsg("ZEBL2", lunit.listing, 1);
    }
    const ElementType* type = nullptr;  // the type of the current group
    for (;;) {
        Name8 w;
        const int32_t got = read_word(w);
        if (echo) {
            nwpage(1);
            lvlctr.set_text(4, w.view());
            vormsg("ZEBL2", lunit.listing, 2);
        }
        if (got <= 0) break;
        const ElementType* named = nullptr;
        for (const auto& t : kElementTypes)
            if (t.word == w) named = &t;
        if (!named) {
            nwpage(1);
            vormsg("ZEBL2", lunit.listing, 3);
            // Without an earlier group of this command there is no type to read the group with.
            if (!type) {
                lvlctr.set_text(4, w.view());
                nwpage(1);
                vormsg("ZEBL2", lunit.term_out, 7);
                vormsg("ZEBL2", lunit.listing, 7);
                end_input_error();
            }
        } else {
            type = named;
        }
        for (;;) {
            int32_t nodes[kMaxElementNodes];
            int32_t count = 0;
            readi(kMaxElementNodes, count, nodes);
            if (count <= 0) break;
            if (ne == kMaxElements) {
                lvlctr.set_int(4, kMaxElements);
                nwpage(1);
                vormsg("ZEBL2", lunit.term_out, 4);
                vormsg("ZEBL2", lunit.listing, 4);
                end_input_error();
            }
            ++ne;
            if (echo) {
                nwpage(1);
                lvlctr.set_int(4, ne);
                lvlctr.set_int(5, type->nodes);
                for (int32_t k = 0; k < type->nodes; ++k) lvlctr.set_int(6 + k, nodes[k]);
                vormsg("ZEBL2", lunit.listing, 5);
            }
            if (count != type->nodes) {
                lvlctr.set_int(4, ne);
                lvlctr.set_text(6, w.view());
                nwpage(1);
                vormsg("ZEBL2", lunit.listing, 6);
                end_input_error();
            }
            elemen.ityp[ne - 1] = type->code;
            elemen.ideb[ne - 1] = nl + 1;
            for (int32_t k = 0; k < type->nodes; ++k) elemen.list[nl + k] = nodes[k];
            nl += type->nodes;
            elemen.nl = nl;
            zebct3.ne = ne;
        }
    }
    elemen.nl = nl;
    zebct3.ne = ne;
}

// MATERIAL: the name of the medium, then its bulk modulus and density.
void zebl3() {
    Name8 name;
    if (read_word(name) != 1) {
        nwpage(1);
        vormsg("ZEBL3", lunit.term_out, 1);
        vormsg("ZEBL3", lunit.listing, 1);
        end_input_error();
    }
    nwpage(2);
    lvlctr.set_text(4, name.view());
    vormsg("ZEBL3", lunit.listing, 2);
    float v[2];
    int32_t count = 0;
    readr(2, count, v);
    mater.bulk = v[0];
    mater.density = v[1];
    if (count != 2) {
        nwpage(1);
        vormsg("ZEBL3", lunit.term_out, 3);
        vormsg("ZEBL3", lunit.listing, 3);
        end_input_error();
    }
    nwpage(3);
    lvlctr.set_real(4, mater.bulk);
    lvlctr.set_real(5, mater.density);
    vormsg("ZEBL3", lunit.listing, 4);
}

// FLUID: the side of the body on which the fluid lies.
void zebl34() {
    static const Keywords<2> sides{{"EXTERNE", "INTERNE"}, {"OUTSIDE", "INSIDE"}};
    Name8 w;
    if (read_word(w) != 1) {
        nwpage(1);
        vormsg("ZEBL34", lunit.term_out, 1);
        vormsg("ZEBL34", lunit.listing, 1);
        end_input_error();
    }
    const int32_t side = match(sides, w);
    if (side == 0) {
        nwpage(1);
        vormsg("ZEBL34", lunit.term_out, 2);
        vormsg("ZEBL34", lunit.listing, 2);
        end_input_error();
    }
    zebct4.fluid_side = side;
    nwpage(2);
    vormsg("ZEBL34", lunit.listing, side == 1 ? 3 : 4);  // messages: ZEBL34 3 4
}

// EXTERNAL: the exterior point that orients the normals; missing coordinates are 0.0.
void zebl15() {
    float v[3];
    int32_t count = 0;
    readr(3, count, v);
    for (int c = 0; c < 3; ++c) zebct2.exterior[c] = v[c];
    nwpage(3);
    for (int c = 0; c < 3; ++c) lvlctr.set_real(4 + c, v[c]);
    vormsg("ZEBL15", lunit.listing, 1);
}

// PROBLEM: three-dimensional, axisymmetric, or axisymmetric under one Fourier harmonic of the load.
void zebl28() {
    static const Keywords<3> kinds{{"3D", "AXI", "OBLIQUEA"}, {"3D", "AXI", "OBLICAXI"}};
    Name8 w;
    if (read_word(w) != 1) {
        nwpage(1);
        vormsg("ZEBL28", lunit.term_out, 1);
        vormsg("ZEBL28", lunit.listing, 1);
        end_input_error();
    }
    const int32_t kind = match(kinds, w);
    if (kind == 0) {
        nwpage(1);
        vormsg("ZEBL28", lunit.term_out, 2);
        vormsg("ZEBL28", lunit.listing, 2);
        end_input_error();
    }
    zebct3.geometry = kind;
    nwpage(2);
    vormsg("ZEBL28", lunit.listing, 2 + kind);  // messages: ZEBL28 3 4 5
    if (kind != kGeometryOblique) return;
    Name8 h;
    read_word(h);
    if (!(h == "NHARMONI")) {
        nwpage(1);
        vormsg("ZEBL28", lunit.term_out, 6);
        vormsg("ZEBL28", lunit.listing, 6);
        end_input_error();
    }
    if (read_int(zebct3.harmonic) != 1) {
        nwpage(1);
        vormsg("ZEBL28", lunit.term_out, 7);
        vormsg("ZEBL28", lunit.listing, 7);
        end_input_error();
    }
    nwpage(1);
    lvlctr.set_int(4, zebct3.harmonic);
    vormsg("ZEBL28", lunit.listing, 8);
}

// INTEGAXI: elliptic integrals or direct Gauss-Legendre quadrature for axisymmetric elements.
void zebl30() {
    static const Keywords<2> methods{{"ELLIPTIQ", "GAUSSLEG"}, {"ELLIPTIC", "GAUSSLEG"}};
    Name8 w;
    if (read_word(w) != 1) {
        nwpage(1);
        vormsg("ZEBL30", lunit.term_out, 1);
        vormsg("ZEBL30", lunit.listing, 1);
        end_input_error();
    }
    const int32_t method = match(methods, w);
    if (method == 0) {
        nwpage(1);
        vormsg("ZEBL30", lunit.term_out, 2);
        vormsg("ZEBL30", lunit.listing, 2);
        end_input_error();
    }
    zebct3.axi_integration = method;
    nwpage(2);
    vormsg("ZEBL30", lunit.listing, 2 + method);  // messages: ZEBL30 3 4
}

// FREQUENC: the frequency, and the sound speed, wave number, wavelength and angular frequency from
// the MATERIAL values present.
void zebl4() {
    float f = 0.0f;
    const int32_t count = read_real(f);
    zebct2.f = f;
    if (count != 1) {
        vormsg("ZEBL4", lunit.term_out, 1);
        vormsg("ZEBL4", lunit.listing, 1);
        end_input_error();
    }
    // Without a usable medium the sound speed would be computed from zeros: MATERIAL must come first.
    if (!(mater.bulk > 0.0f) || !(mater.density > 0.0f)) {
        lvlctr.set_real(4, mater.bulk);
        lvlctr.set_real(5, mater.density);
        nwpage(2);
        vormsg("ZEBL4", lunit.term_out, 7);
        vormsg("ZEBL4", lunit.listing, 7);
        end_input_error();
    }
    const float c = std::sqrt(mater.bulk / mater.density);
    const double pi = zebct1.pi;
    zebct2.c = c;
    zebct2.k = 2.0 * pi * f / c;
    if (f != 0.0f) zebct2.wavelength = static_cast<double>(c) / f;
    zebct2.omega = 2.0 * pi * f;
    nwpage(5);
    lvlctr.set_real(4, f);
    vormsg("ZEBL4", lunit.listing, 2);
    lvlctr.set_real(4, static_cast<float>(zebct2.k));
    vormsg("ZEBL4", lunit.listing, 3);
    if (f != 0.0f) {
        lvlctr.set_real(4, static_cast<float>(zebct2.wavelength));
        vormsg("ZEBL4", lunit.listing, 4);
    } else {
        vormsg("ZEBL4", lunit.listing, 5);
    }
    lvlctr.set_real(4, c);
    vormsg("ZEBL4", lunit.listing, 6);
}

}  // namespace zeb
