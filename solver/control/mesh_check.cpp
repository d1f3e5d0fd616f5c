// Mesh check. A three-dimensional surface must use every node, close its edges (a mid-side node in
// exactly two elements, unless it lies on a load-symmetry plane or on the baffle) and be coherently
// oriented: the orientation is propagated from element 1 across shared edges and the whole surface is
// turned toward the exterior point; turned elements are kept for the run and written to the file ELE.
// A meridian line must be chains of 3-node elements running one way, with free ends on the axis. An element
// without area (its nodes at one place or on one line; a meridian line on the axis) is refused first.
#include "solver/control/mesh_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/fortran_format.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "runtime/startup.h"
#include "runtime/units.h"
#include "solver/control/body_check.h"
#include "solver/control/command_support.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/kernels/vector_helpers.h"
#include "solver/state/plane_tolerance.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

// Work arrays of the check, static and sized by the solver's limits (the largest of any program).
int32_t nnd[kMaxNodes];         // element node slots holding the node
int32_t ind[kMaxNodes];         // 1 when the node is a mid-side node of some element
int32_t istok[kMaxElements];    // 1 while the element's orientation is open
int32_t iwrk[kMaxElements][4];  // corners of the element in cyclic order

// Corners of a 6-node triangle (1, 2, 3) and of an 8-node quadrilateral (1, 2, 4, 3) in cyclic order.
void refresh_corners(const MeshView& m, int32_t e) {
    static constexpr int32_t quad[4] = {1, 2, 4, 3};
    const int32_t nc = m.corners(e);
    for (int32_t j = 0; j < nc; ++j) iwrk[e - 1][j] = m.node(e, nc == 4 ? quad[j] : j + 1);
}

// Reverses the normal of element e: nodes 1-2 and 5-6 of a triangle, 1-2, 3-4 and 6-7 of a
// quadrilateral change places.
void turn_over(const MeshView& m, int32_t e) {
    std::swap(m.node(e, 1), m.node(e, 2));
    if (m.type(e) == kInteg6) {
        std::swap(m.node(e, 5), m.node(e, 6));
    } else {
        std::swap(m.node(e, 3), m.node(e, 4));
        std::swap(m.node(e, 6), m.node(e, 7));
    }
}

// The largest distance of a node from the origin of coordinates.
float mesh_size(const MeshView& m) {
    float size = 0.0f;
    for (int32_t i = 1; i <= m.nn; ++i)
        size = std::max(size, std::sqrt(m.x(1, i) * m.x(1, i) + m.x(2, i) * m.x(2, i) + m.x(3, i) * m.x(3, i)));
    return size;
}

// True when a free mid-side node may stay free: on the baffle, or on a plane of declared load symmetry
// (within kInPlane times the mesh size SIZE of it: a node a rounding off the plane is on it).
bool free_edge_allowed(const MeshView& m, int32_t i, float size) {
    if (zebct3.formulation == kRigidBaffle) return true;
    for (int32_t p = 1; p <= sympb2.nload && p <= kMaxPlanes; ++p) {
        // The coordinate normal to the plane: z for XOY (code 1), y for XOZ, x for YOZ.
        const int32_t code = sympb2.load_planes(p);
        if (code >= 1 && code <= 3 && !(std::fabs(m.x(4 - code, i)) > kInPlane * size)) return true;
    }
    return false;
}

// Step A: every node used; mid-side nodes in two elements. Returns true when the mesh is faulty.
bool check_node_use(const MeshView& m) {
    std::fill_n(nnd, m.nn, 0);
    std::fill_n(ind, m.nn, 0);
    for (int32_t e = 1; e <= m.ne; ++e) {
        const int32_t type = m.type(e);
        for (int32_t k = 1; k <= m.nodes(e); ++k) {
            const int32_t i = m.node(e, k);
            ++nnd[i - 1];
            if (k > 4 || (k == 4 && type == kInteg6)) ind[i - 1] = 1;
        }
    }
    bool faulty = false;
    const float size = mesh_size(m);
    for (int32_t i = 1; i <= m.nn; ++i) {
        lvlctr.set_int(4, i);
        if (nnd[i - 1] == 0) {
            refusal_message("CHK3D", 1);
            faulty = true;
        } else if (ind[i - 1] == 1 && nnd[i - 1] == 1) {
            if (free_edge_allowed(m, i, size)) continue;
            refusal_message("CHK3D", 2, FatalUnits::terminal_listing, 1);
            faulty = true;
        } else if (ind[i - 1] == 1 && nnd[i - 1] > 2) {
            refusal_message("CHK3D", 3);
            faulty = true;
        }
    }
    return faulty;
}

// A plane of symmetric or antisymmetric load stands for the part of the body beyond it, which the assembly
// adds as the mirror image of the mesh: the mesh must lie on one side of the plane, or the part on both
// sides would be counted twice. A node nearer the plane than kInPlane times the size of the mesh lies in
// it (plane_tolerance.h). A plane of geometry only takes the whole mesh.
//
// Every load plane crossed by the mesh reported with a node on the side of fewer nodes (the negative side
// when both hold as many). Returns true when one is.
bool check_load_plane_sides(const MeshView& m) {
    static const char* const kPlaneNames[] = {"XOY", "XOZ", "YOZ"};
    const float size = mesh_size(m);
    bool faulty = false;
    for (int32_t p = 1; p <= sympb2.nload && p <= kMaxPlanes; ++p) {
        const int32_t code = sympb2.load_planes(p);
        if (code < 1 || code > 3) continue;
        int32_t below = 0, above = 0, first_below = 0, first_above = 0;
        for (int32_t i = 1; i <= m.nn; ++i) {
            // The coordinate normal to the plane: z for XOY (code 1), y for XOZ, x for YOZ.
            const float c = m.x(4 - code, i);
            if (!(std::fabs(c) > kInPlane * size)) continue;
            int32_t& count = c < 0.0f ? below : above;
            int32_t& first = c < 0.0f ? first_below : first_above;
            if (count++ == 0) first = i;
        }
        if (below == 0 || above == 0) continue;
        lvlctr.set_int(4, below <= above ? first_below : first_above);
        lvlctr.set_text(6, kPlaneNames[code - 1]);
        lvlctr.set_int(8, std::max(below, above));
        refusal_message("CHK3D", 12, FatalUnits::terminal_listing, 3);
        faulty = true;
    }
    return faulty;
}

// The decision of one examination, on the listing at print level 4, in the language of the run (the
// French texts in ISO 8859-1).
void trace_decision(int32_t e, int32_t f, bool coherent, int32_t corner, int32_t next) {
    if (ctrimp.print_level <= 3) return;
    nwpage(1);
    if (lvlctr.language == 1) {
        rio::write_line(lunit.listing, fmt::free_form("Elements", e, " and", f,
                                                      coherent ? " consistent:" : " inconsistent:", corner, next));
    } else {
        rio::write_line(lunit.listing,
                        fmt::free_form("El\xe9ments", e, " et", f,
                                       coherent ? " coh\xe9rents :" : " incoh\xe9rents :", corner, next));
    }
}

// The elements at each node (node I at [I - 1], each element once, in increasing order), empty when a
// node number lies outside the mesh; only they can share a corner with an element.
std::vector<std::vector<int32_t>> elements_at_nodes(const MeshView& m) {
    std::vector<std::vector<int32_t>> at(static_cast<std::size_t>(std::max(m.nn, 0)));
    for (int32_t e = 1; e <= m.ne; ++e)
        for (int32_t k = 1; k <= m.nodes(e); ++k) {
            const int32_t i = m.node(e, k);
            if (i < 1 || i > m.nn) return {};
            std::vector<int32_t>& list = at[static_cast<std::size_t>(i - 1)];
            if (list.empty() || list.back() != e) list.push_back(e);
        }
    return at;
}

// The notes of elements turned over go to the terminal too while the mesh has no fault; once a fault has
// been reported there, they go to the listing alone, so that the terminal ends with the reasons.
bool notes_on_terminal = true;

// Settles open element e against the settled ones, in increasing order: true when it was settled, with
// CONTACTS counting the shared nodes that gave no decision. AROUND (elements_at_nodes) limits the search
// to the elements that share a node with e; empty, every element is searched.
bool settle(const MeshView& m, int32_t e, int32_t& contacts, bool& changed,
            const std::vector<std::vector<int32_t>>& around) {
    refresh_corners(m, e);
    const int32_t ne_c = m.corners(e);
    static std::vector<int32_t> near;
    near.clear();
    if (around.empty()) {
        for (int32_t f = 1; f <= m.ne; ++f) near.push_back(f);
    } else {
        for (int32_t j = 0; j < ne_c; ++j) {
            const std::vector<int32_t>& list = around[static_cast<std::size_t>(iwrk[e - 1][j] - 1)];
            near.insert(near.end(), list.begin(), list.end());
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
    }
    for (const int32_t f : near) {
        if (f == e || istok[f - 1] != 0) continue;
        const int32_t nf_c = m.corners(f);
        for (int32_t k = 0; k < nf_c; ++k) {
            for (int32_t j = 0; j < ne_c; ++j) {
                if (iwrk[e - 1][j] != iwrk[f - 1][k]) continue;
                const int32_t next_e = iwrk[e - 1][(j + 1) % ne_c];
                const int32_t before_f = iwrk[f - 1][(k + nf_c - 1) % nf_c];
                const int32_t after_f = iwrk[f - 1][(k + 1) % nf_c];
                if (next_e == before_f) {
                    istok[e - 1] = 0;
                    trace_decision(e, f, true, iwrk[e - 1][j], next_e);
                    return true;
                }
                if (next_e == after_f) {
                    istok[e - 1] = 0;
                    trace_decision(e, f, false, iwrk[e - 1][j], next_e);
                    turn_over(m, e);
                    refresh_corners(m, e);
                    changed = true;
                    nwpage(1);
                    lvlctr.set_int(4, e);
                    vormsg("CHK3D", lunit.listing, 5);
                    if (notes_on_terminal) vormsg("CHK3D", lunit.term_out, 5);
                    return true;
                }
                ++contacts;
            }
        }
    }
    return false;
}

// Step B: the orientation of element 1 propagated over the mesh, pass after pass. Returns true when
// the passes did not settle.
bool propagate_orientation(const MeshView& m, bool& changed) {
    nwpage(3);
    vormsg("CHK3D", lunit.listing, 4);
    istok[0] = 0;
    refresh_corners(m, 1);
    for (int32_t e = 2; e <= m.ne; ++e) {
        istok[e - 1] = 1;
        std::fill_n(iwrk[e - 1], 4, 0);
    }
    const std::vector<std::vector<int32_t>> around = elements_at_nodes(m);
    for (int32_t passes = 1;; ++passes) {
        int32_t contacts = 0;
        for (int32_t e = 2; e <= m.ne; ++e)
            if (istok[e - 1] == 1) settle(m, e, contacts, changed, around);
        if (passes == m.ne) {
            lvlctr.set_int(4, passes);
            refusal_message("CHK3D", 6, FatalUnits::listing_terminal, 1);
            return true;
        }
        if (contacts == 0) return false;
    }
}

// Step C: the surface turned over when the element at the node nearest the exterior point faces away.
void orient_toward_exterior(const MeshView& m, bool& changed) {
    nwpage(1);
    vormsg("CHK3D", lunit.listing, 7);
    const float* p = zebct2.exterior;
    int32_t nearest = 0;
    float best = 1.0e30f;
    for (int32_t i = 1; i <= m.nn; ++i) {
        const float dx = m.x(1, i) - p[0], dy = m.x(2, i) - p[1], dz = m.x(3, i) - p[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    int32_t element = m.ne;
    for (int32_t e = 1; e <= m.ne && element == m.ne; ++e) {
        for (int32_t k = 1; k <= m.nodes(e); ++k) {
            if (m.node(e, k) == nearest) {
                element = e;
                break;
            }
        }
    }
    const int32_t n1 = m.node(element, 1), n2 = m.node(element, 2), n3 = m.node(element, 3);
    double u[3], v[3], n[3], d[3];
    for (int c = 0; c < 3; ++c) {
        const float x1 = m.x(c + 1, n1);
        u[c] = static_cast<double>(m.x(c + 1, n2)) - x1;
        v[c] = static_cast<double>(m.x(c + 1, n3)) - x1;
        d[c] = static_cast<double>(p[c]) - x1;
    }
    double len = 0.0;
    dcross(u, v, n, len);
    const double dlen = std::sqrt(dot(d, d));
    for (int c = 0; c < 3; ++c) {
        n[c] /= len;
        d[c] /= dlen;
    }
    if (!(dot(n, d) < 0.0)) return;
    nwpage(2);
    for (int32_t num : {8, 9}) {
        vormsg("CHK3D", lunit.listing, num);  // messages: CHK3D 8 9
        vormsg("CHK3D", lunit.term_out, num);
    }
    for (int32_t e = 1; e <= m.ne; ++e)
        if (m.type(e) == kInteg6 || m.type(e) == kInteg8) turn_over(m, e);
    changed = true;
}

// The file ELE: every element as it now stands, in the syntax of the ELEMENTS command.
void write_ele(const MeshView& m) {
    int32_t lu = 0;
    opnfs("ELE", 80, 'F', lu);
    for (int32_t e = 1; e <= m.ne; ++e) {
        fmt::List items(e);
        const int32_t nodes = m.nodes(e);
        for (int32_t k = 1; k <= nodes; ++k) items.add(m.node(e, k));
        fmt::write_records(lu, nodes == 6 ? "('INTEG6 / *',I5,'*',6I6,'/')" : "('INTEG8 / *',I5,'*',8I6,'/')",
                           items.items());
    }
    clsf(lu);
}

// Elements of 3 or 4 nodes have no integration rule in a three-dimensional mesh: the first one found
// ends the run before the orientation passes, which take the corner counts of 6- and 8-node elements.
void refuse_line_elements(const MeshView& m) {
    constexpr int32_t kNoSurfaceRule = 11;
    for (int32_t e = 1; e <= m.ne; ++e) {
        const int32_t type = m.type(e);
        if (type == kInteg6 || type == kInteg8) continue;
        lvlctr.set_int(4, e);
        lvlctr.set_int(5, m.nodes(e));
        fatal_message("CHK3D", kNoSurfaceRule, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
}

// Points a direction of the rule that integrates an element's area.
constexpr int32_t kAreaPoints = 4;

// The area of a surface element and the most that the rounding of its 32-bit coordinates can make of it.
struct ElementArea {
    double area = 0.0;
    double rounding = 0.0;
};

// The area of 6- or 8-node element E: the length of its normal (the cross product of its tangents TA and TB)
// integrated over its parameter square, a triangle's square collapsed at its third corner as its grid is; and
// its rounding: to first order, what moving each coordinate x of each node by kOnePlace |x| can change of the
// normal's length (each tangent moves along the coordinate's axis e, the normal by the part of the other
// tangent across that axis), integrated alike. A coordinate that is far out along the element's length moves
// it along itself, which changes nothing of its area.
ElementArea element_area(const MeshView& m, int32_t e) {
    const int32_t nne = m.nodes(e);
    float x[kMaxElementNodes], y[kMaxElementNodes], z[kMaxElementNodes];
    for (int32_t k = 1; k <= nne; ++k) {
        x[k - 1] = m.x(1, m.node(e, k));
        y[k - 1] = m.x(2, m.node(e, k));
        z[k - 1] = m.x(3, m.node(e, k));
    }
    // The length of the part of T across each axis.
    const auto across = [](const Vec3& t) {
        return std::array<double, 3>{std::hypot(t.y, t.z), std::hypot(t.x, t.z), std::hypot(t.x, t.y)};
    };
    const LegendreRule& rule = legendre_rule(kAreaPoints);
    ElementArea out;
    for (int32_t i = 0; i < kAreaPoints; ++i) {
        for (int32_t j = 0; j < kAreaPoints; ++j) {
            const double a = rule.x[std::size_t(i)], b = rule.x[std::size_t(j)];
            double w = rule.w[std::size_t(i)] * rule.w[std::size_t(j)];
            double nv[kMaxElementNodes], da[kMaxElementNodes], db[kMaxElementNodes];
            if (nne == kTriangleNne) {
                shape6((1.0 - a) * b / 2.0, a, nv, da, db);
                w *= (1.0 - a) / 2.0;
            } else {
                shape8(a, b, nv, da, db);
            }
            Vec3 ta{0.0, 0.0, 0.0}, tb{0.0, 0.0, 0.0};
            for (int32_t k = 0; k < nne; ++k) {
                ta += da[k] * Vec3{x[k], y[k], z[k]};
                tb += db[k] * Vec3{x[k], y[k], z[k]};
            }
            out.area += w * norm(cross(ta, tb));
            const std::array<double, 3> across_a = across(ta), across_b = across(tb);
            for (int32_t k = 0; k < nne; ++k) {
                const double c[3] = {std::fabs(x[k]), std::fabs(y[k]), std::fabs(z[k])};
                for (int32_t d = 0; d < 3; ++d)
                    out.rounding +=
                        w * kOnePlace * c[d] *
                        (std::fabs(da[k]) * across_b[std::size_t(d)] + std::fabs(db[k]) * across_a[std::size_t(d)]);
            }
        }
    }
    return out;
}

// Element E's size, the largest distance between two of its nodes, and the size of its coordinates, the
// largest sum of a node's coordinates' magnitudes.
void element_extent(const MeshView& m, int32_t e, double& size, double& at) {
    size = 0.0;
    at = 0.0;
    for (int32_t a = 1; a <= m.nodes(e); ++a) {
        const int32_t i = m.node(e, a);
        at = std::max(at, double(std::fabs(m.x(1, i))) + std::fabs(m.x(2, i)) + std::fabs(m.x(3, i)));
        for (int32_t b = a + 1; b <= m.nodes(e); ++b) {
            const int32_t j = m.node(e, b);
            double d2 = 0.0;
            for (int32_t c = 1; c <= 3; ++c) {
                const double d = double(m.x(c, i)) - m.x(c, j);
                d2 += d * d;
            }
            size = std::max(size, std::sqrt(d2));
        }
    }
}

// An element without area has no normal and no integral: its rows would be not numbers, or its integrals
// infinite, and no check after it could measure it (the mesh checker's frequency limits of an element of
// length 0 are infinite). Both are judged against the rounding of the 32-bit coordinates, kOnePlace, with
// which two nodes of a meridian line are at one place (CHKAXI 7): an element is without area when its nodes
// lie at one place (its size within kOnePlace of its coordinates) or its area is no more than their rounding
// can make (its nodes on one line). The first such element ends the run naming it and its record (CHK3D 19).
void refuse_elements_without_area(const MeshView& m) {
    constexpr int32_t kNoArea = 19;
    for (int32_t e = 1; e <= m.ne; ++e) {
        const ElementArea area = element_area(m, e);
        double size = 0.0, at = 0.0;
        element_extent(m, e, size, at);
        if (size > kOnePlace * at && area.area > area.rounding) continue;
        lvlctr.set_int(4, e);
        lvlctr.set_int(5, elemln.line(e));
        lvlctr.set_real(6, static_cast<float>(area.area));
        lvlctr.set_real(7, static_cast<float>(size));
        fatal_message("CHK3D", kNoArea, kRefusedExit, FatalUnits::terminal_listing, 4);
    }
}

// A meridian line whose nodes all lie on the axis (each node's radius within kOnePlace of its coordinates,
// the rounding of a radius of 0) turns round the axis into no surface: it has no area, no normal and no
// integral (CHKAXI 13, naming the line and its record).
void refuse_lines_on_axis(const MeshView& m) {
    constexpr int32_t kOnAxis = 13;
    for (int32_t e = 1; e <= m.ne; ++e) {
        bool on_axis = true;
        for (int32_t k = 1; k <= m.nodes(e) && on_axis; ++k) {
            const int32_t i = m.node(e, k);
            on_axis = std::fabs(m.x(1, i)) <= kOnePlace * (double(std::fabs(m.x(1, i))) + std::fabs(m.x(2, i)));
        }
        if (!on_axis) continue;
        lvlctr.set_int(4, e);
        lvlctr.set_int(5, elemln.line(e));
        fatal_message("CHKAXI", kOnAxis, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
}

// A mesh without elements or nodes, or an element naming a node outside NODES, cannot be checked nor
// integrated.
void check_tables(const MeshView& m) {
    constexpr int32_t kEmptyMesh = 2, kNodeOutsideMesh = 3, kCoordinateTooLarge = 4;
    if (m.ne < 1 || m.nn < 1) {
        lvlctr.set_int(4, m.ne);
        lvlctr.set_int(5, m.nn);
        fatal_message("CHKELE", kEmptyMesh, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    // Distances are formed from squares of 32-bit coordinates: beyond kMaxCoordinate they overflow.
    for (int32_t i = 1; i <= m.nn; ++i) {
        for (int32_t c = 1; c <= 3; ++c) {
            const float x = m.x(c, i);
            if (std::fabs(x) <= kMaxCoordinate) continue;
            lvlctr.set_int(4, i);
            lvlctr.set_real(5, x);
            lvlctr.set_real(6, kMaxCoordinate);
            fatal_message("CHKELE", kCoordinateTooLarge, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
    }
    for (int32_t e = 1; e <= m.ne; ++e) {
        for (int32_t k = 1; k <= m.nodes(e); ++k) {
            const int32_t i = m.node(e, k);
            if (i >= 1 && i <= m.nn) continue;
            lvlctr.set_int(4, e);
            lvlctr.set_int(5, i);
            lvlctr.set_int(6, m.nn);
            fatal_message("CHKELE", kNodeOutsideMesh, kRefusedExit, FatalUnits::terminal_listing, 2);
        }
    }
}

}  // namespace

MeshView solver_mesh() { return MeshView(zebct3.ne, zebct3.n, xyzpt1, elemen); }

void chkele() {
    stage_banner("CHKELE");
    const int32_t geometry = zebct3.geometry;
    if (geometry >= kGeometry3D && geometry <= kGeometryOblique) check_tables(solver_mesh());
    if (geometry == kGeometry3D)
        chk3d();
    else if (geometry == kGeometryAxi || geometry == kGeometryOblique)
        chkaxi();
    timer.prep = second() - timer.start;
}

void chk3d() {
    const MeshView m = solver_mesh();
    set_mesh_size(mesh_size(m));
    chk3d(m);
}
void chkaxi() { chkaxi(solver_mesh()); }

void chk3d(const MeshView& m) {
    refuse_line_elements(m);
    refuse_elements_without_area(m);
    bool faulty = check_node_use(m);
    if (check_load_plane_sides(m)) faulty = true;
    bool changed = false;
    notes_on_terminal = !faulty;
    if (propagate_orientation(m, changed)) faulty = true;
    notes_on_terminal = true;
    // Every fault of node use and orientation has been reported: the run ends after the last one, whose
    // message and key line stay the terminal's last lines (a refused mesh is not turned toward the
    // exterior point, and its corrected elements are neither announced nor written).
    if (faulty) end_refused_run();
    orient_toward_exterior(m, changed);
    // The body that the oriented surface encloses: a volume, and faces that the integration resolves.
    check_surface_body(m);
    // The mesh checker writes no file: it says that the solver will write the corrected elements.
    if (changed) {
        vormsg("CHK3D", lunit.term_out, program_profile.writes_files ? 10 : 13);  // messages: CHK3D 10 13
        if (program_profile.writes_files) write_ele(m);
    }
}

void chkaxi(const MeshView& m) {
    constexpr int32_t kNotALine = 1, kBrokenChain = 2, kNodeInNoElement = 3, kNegativeRadius = 4;
    constexpr int32_t kFlatMeridian = 5, kThirdCoordinate = 6;
    // A meridian is given as (radius x, axial coordinate y, 0). Nodes that all have y = 0 lie on one
    // plane across the axis: the nodes were given as (r, 0, z), and every integral would vanish.
    bool flat = m.nn > 0;
    for (int32_t i = 1; i <= m.nn && flat; ++i) flat = m.x(2, i) == 0.0f;
    if (flat) fatal_message("CHKAXI", kFlatMeridian, kRefusedExit, FatalUnits::terminal_listing, 3);
    // The third value of a meridian node's record is not used: one other than 0 is a value that would be
    // dropped (the next node's radius on a record of two nodes, "r1 z1 r2").
    for (int32_t i = 1; i <= m.nn; ++i) {
        if (m.x(3, i) == 0.0f) continue;
        lvlctr.set_int(4, i);
        lvlctr.set_real(5, m.x(3, i));
        fatal_message("CHKAXI", kThirdCoordinate, kRefusedExit, FatalUnits::terminal_listing, 3);
    }
    // The first coordinate of a meridian node is its radius: below 0 the rings and their tables would
    // be built on a negative count of wavelengths.
    for (int32_t i = 1; i <= m.nn; ++i) {
        const float r = m.x(1, i);
        if (r >= 0.0f && std::isfinite(r)) continue;
        lvlctr.set_int(4, i);
        lvlctr.set_real(5, r);
        fatal_message("CHKAXI", kNegativeRadius, kRefusedExit, FatalUnits::terminal_listing, 2);
    }
    for (int32_t e = 1; e <= m.ne; ++e) {
        if (m.type(e) == kInteg3) continue;
        lvlctr.set_int(4, e);
        fatal_message("CHKAXI", kNotALine, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    check_meridian_lengths(m);
    refuse_lines_on_axis(m);
    // Counts of each node as first, middle and last node of an element.
    static int32_t c[kMaxNodes][3];
    std::fill_n(&c[0][0], 3 * m.nn, 0);
    for (int32_t e = 1; e <= m.ne; ++e)
        for (int32_t k = 1; k <= 3; ++k) ++c[m.node(e, k) - 1][k - 1];
    for (int32_t i = 1; i <= m.nn; ++i) {
        if (m.x(1, i) == 0.0f) continue;
        const int32_t* n = c[i - 1];
        if ((n[0] == 0 && n[1] == 1 && n[2] == 0) || (n[0] == 1 && n[1] == 0 && n[2] == 1)) continue;
        if (n[0] == 0 && n[1] == 0 && n[2] == 0)
            fatal_message("CHKAXI", kNodeInNoElement, kRefusedExit, FatalUnits::terminal_listing, 1);
        lvlctr.set_int(4, i);
        fatal_message("CHKAXI", kBrokenChain, kRefusedExit, FatalUnits::terminal_listing, 1);
    }
    // The body that the chains enclose: a volume, and faces that the integration resolves.
    check_meridian_body(m);
}

}  // namespace zeb
