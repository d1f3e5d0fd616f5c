// One boundary element through the assembly: its nodes and those of its images, the nodal load data and
// normals, the element record of the exchange files, the Helmholtz rows against every collocation node,
// and the null-field terms of every expansion origin.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "exchange/blocks.h"
#include "exchange/exchange_files.h"
#include "runtime/blocks.h"
#include "runtime/listing.h"
#include "runtime/messages.h"
#include "runtime/platform/record_io.h"
#include "solver/assembly/assembly.h"
#include "solver/assembly/element_driver.h"
#include "solver/assembly/nullfield_coupling.h"
#include "solver/assembly/nullfield_terms.h"
#include "solver/kernels/element_geometry.h"
#include "solver/kernels/meridian_geometry.h"
#include "solver/kernels/node_loads.h"
#include "solver/kernels/nullfield_grid.h"
#include "solver/kernels/rhs_terms.h"
#include "solver/state/run_blocks.h"

namespace zeb {

namespace {

constexpr int32_t kTimeDomain = 2;  // zebtrn1 word 1

// The element as the pass hands it on: its own nodes, its images through the planes without load
// symmetry, their coordinates (relative to the expansion origin in the null-field loop) and load data.
struct ElementSet {
    int32_t nodes[kMaxElementNodes]{};
    float x[kMaxElementNodes]{}, y[kMaxElementNodes]{}, z[kMaxElementNodes]{};
    int32_t imgnod[kMaxImages][kMaxElementNodes]{};
    float imgx[kMaxImages][kMaxElementNodes]{}, imgy[kMaxImages][kMaxElementNodes]{},
        imgz[kMaxImages][kMaxElementNodes]{};
    ElementLoads disp{};
    ElementLoads imgdisp[kMaxImages]{};
    double enrm[kMaxElementNodes][3]{};
    int32_t mask[kMaxElementNodes]{};
};

// Messages 7 and 10: the element's nodes, then each node with its coordinates (print level above 3).
void list_nodes(int32_t nnod, const int32_t* nodes, const float* x, const float* y, const float* z) {
    if (ctrimp.print_level > 3) list_element_nodes("EICNEL  ", 7, 10, nnod, nodes, x, y, z);
}

// The images of element IEL, each announced by message 11, coordinates less the origin O (null when
// absolute).
void gather_images(int32_t iel, int32_t nnod, ElementSet& s, const float* o) {
    for (int32_t k = 1; k <= sympb2.free_images; ++k) {
        const int32_t ie = sympb2.imel(iel, k);
        nwpage(1);
        lvlctr.set_int(4, ie);
        vormsg("EICNEL  ", lunit.listing, 11);
        gather_element(ie, nnod, s.imgnod[k - 1], s.imgx[k - 1], s.imgy[k - 1], s.imgz[k - 1]);
        if (o != nullptr) {
            for (int32_t j = 0; j < nnod; ++j) {
                s.imgx[k - 1][j] -= o[0];
                s.imgy[k - 1][j] -= o[1];
                s.imgz[k - 1][j] -= o[2];
            }
        }
        list_nodes(nnod, s.imgnod[k - 1], s.imgx[k - 1], s.imgy[k - 1], s.imgz[k - 1]);
    }
}

// The shape-data routine of the element's node count: load values of the integral equations and normals.
void shape_data(int32_t nnod, const int32_t* nodes, const float* x, const float* y, const float* z, ElementLoads& disp,
                double (*enrm)[3]) {
    if (nnod == 6)
        dpsi6(1, nodes, x, y, z, disp, enrm);
    else if (nnod == 8)
        dpsi8(1, nodes, x, y, z, disp, enrm);
    else if (nnod == 3)
        dpsi3(1, nodes, x, z, disp, enrm);
}

// The header record of an element of NNOD nodes NODES with the node normals ENRM.
void write_header_record(int32_t lu, int32_t nnod, const int32_t* nodes, const double (*enrm)[3]) {
    if (zebct3.geometry < kGeometry3D || zebct3.geometry > kGeometryOblique) return;
    std::vector<double> normals;
    for (int32_t j = 0; j < nnod; ++j) {
        normals.push_back(enrm[j][0]);
        if (zebct3.geometry == kGeometry3D) normals.push_back(enrm[j][1]);
        normals.push_back(enrm[j][2]);
    }
    exchange::write_element_record(lu, std::span<const int32_t>(nodes, static_cast<std::size_t>(nnod)), normals);
}

// MATB holds a group for every element of the mesh (its header counts them all), while the assembly
// integrates the generating elements only: after the group of generating element IEL, the group of each of
// its images through the planes without load symmetry. An image element is the mirror image of its
// generating element, so its single-layer term at collocation node j is that of the generating element at
// the mirror image of node j, the element's local node m going to the image's local node POS(m): the terms
// the assembly adds for the images into the right-hand sides.
// TERMS holds the generating element's terms, node J at [(J - 1) kMaxElementNodes].
void write_image_groups(int32_t iel, int32_t nnod, ElementSet& s, std::span<const dcomplex> terms) {
    const int32_t n = zebct3.n;
    gather_images(iel, nnod, s, nullptr);
    std::vector<dcomplex> row(static_cast<std::size_t>(nnod));
    for (int32_t k = 1; k <= sympb2.free_images; ++k) {
        ElementLoads work{};
        double normals[kMaxElementNodes][3];
        shape_data(nnod, s.imgnod[k - 1], s.imgx[k - 1], s.imgy[k - 1], s.imgz[k - 1], work, normals);
        write_header_record(luunit.matb, nnod, s.imgnod[k - 1], normals);
        int32_t pos[kMaxElementNodes];
        imgpos(k, nnod, s.nodes, s.imgnod[k - 1], pos);
        for (int32_t j = 1; j <= n; ++j) {
            const std::size_t at = std::size_t(sympb2.inod(j, k) - 1) * std::size_t(kMaxElementNodes);
            for (int32_t m = 1; m <= nnod; ++m) row[std::size_t(pos[m - 1] - 1)] = terms[at + std::size_t(m - 1)];
            exchange::write_values(luunit.matb, row);
        }
    }
}

// The nearest origin of a node (squared distances in single precision; the lowest number wins a tie).
int32_t nearest_origin(float x, float y, float z) {
    int32_t best = 1;
    float dmin = 0.0f;
    for (int32_t o = 1; o <= cnuct3.norigins; ++o) {
        const float* c = cnuct2.orig.column(o);
        const float dx = x - c[0], dy = y - c[1], dz = z - c[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (o == 1 || d < dmin) {
            best = o;
            dmin = d;
        }
    }
    return best;
}

}  // namespace

void list_element_nodes(std::string_view key, int32_t nodes_msg, int32_t node_msg, int32_t nnod, const int32_t* nodes,
                        const float* x, const float* y, const float* z) {
    nwpage(1);
    lvlctr.set_int(4, nnod);
    for (int32_t j = 0; j < nnod; ++j) lvlctr.set_int(5 + j, nodes[j]);
    vormsg(key, lunit.listing, nodes_msg);  // messages: EICNEL 7; IMPEL 5
    for (int32_t j = 0; j < nnod; ++j) {
        nwpage(1);
        lvlctr.set_int(4, nodes[j]);
        lvlctr.set_real(5, x[j]);
        lvlctr.set_real(6, y[j]);
        lvlctr.set_real(7, z[j]);
        vormsg(key, lunit.listing, node_msg);  // messages: EICNEL 10; IMPEL 7
    }
}

void write_nullfield_terms(int32_t nnod) {
    std::vector<dcomplex> terms;
    terms.reserve(static_cast<std::size_t>(cnuct3.nterms) * static_cast<std::size_t>(nnod));
    for (int32_t t = 1; t <= cnuct3.nterms; ++t) terms.insert(terms.end(), matri0.column(t), matri0.column(t) + nnod);
    // The null-field rows of the system are divided by NORMALNF's coefficient (norcnq, and the incident
    // rows): the rows that the coupling program builds from these terms must be divided alike.
    const double scale = incident_row_scale();
    if (scale != 1.0)
        for (dcomplex& t : terms) t *= scale;
    exchange::write_values(luunit.matb, terms);
}

void eicnel(int32_t iel, int32_t nnod, ElementBatch* batch) {
    // The element's data, on the heap rather than the stack for its eight-image tables.
    const std::unique_ptr<ElementSet> owned = std::make_unique<ElementSet>();
    ElementSet& s = *owned;
    const bool free_planes = sympb2.nf != 0;
    nwpage(1);
    lvlctr.set_int(4, iel);
    const int32_t trace = nnod == 6 ? 1 : nnod == 8 ? 2 : nnod == 3 ? 3 : 0;
    if (trace != 0) vormsg("EICNEL  ", lunit.listing, trace + (free_planes ? 0 : 3));  // messages: EICNEL 1 2 3 4 5 6
    gather_element(iel, nnod, s.nodes, s.x, s.y, s.z);
    list_nodes(nnod, s.nodes, s.x, s.y, s.z);

    const bool harmonic = zebtrn1.analysis != kTimeDomain;
    const bool exchange = zebct3.generation == kPreVor || zebct3.interpolation == kStoragePhase;
    // The images' shape data is wanted without an exchange file, and by the rigid baffle with one.
    const bool image_data = harmonic && (!exchange || zebct3.formulation == kRigidBaffle);
    // Without a generation mode the images are gathered for the integration; with one, whenever the
    // shape data of the images reads them.
    const bool nodal = zebct3.load_kinds == 1 || zebct3.load_kinds == 3 || exchange || !harmonic;
    if (zebct3.generation == 0 || (nodal && image_data)) gather_images(iel, nnod, s, nullptr);

    // A SKYLINE store of several pages is assembled in one pass over the elements per page, and only the
    // pass of the last page adds the element's columns, free terms and right-hand sides: the earlier
    // passes list the element and integrate nothing, where the integral would be thrown away (and the
    // surface and load sums of IMPEDANC would count the element once per page).
    if (zebct3.storage == kSkyline && zebct3.current_page != zebct3.pages) {
        if (batch != nullptr) batch->skip(iel);
        return;
    }

    // In a batch the element's header record is written when the batch enters the element's records.
    ElementBatch::Hook header;
    if (nodal) {
        shape_data(nnod, s.nodes, s.x, s.y, s.z, s.disp, s.enrm);
        if (image_data) {
            for (int32_t k = 1; k <= sympb2.free_images; ++k) {
                ElementLoads work{};
                double normals[kMaxElementNodes][3];
                shape_data(nnod, s.imgnod[k - 1], s.imgx[k - 1], s.imgy[k - 1], s.imgz[k - 1], work, normals);
                for (int32_t l = 1; l <= zebct3.load_cases; ++l) {
                    const int32_t kind = zebct3.load_kind(l);
                    if (kind != 1 && kind != 2) continue;
                    for (int32_t j = 1; j <= nnod; ++j) s.imgdisp[k - 1](j, l) = work(j, l);
                }
            }
        } else if (batch != nullptr) {
            struct Header {
                int32_t nodes[kMaxElementNodes];
                double enrm[kMaxElementNodes][3];
            } h{};
            std::copy(std::begin(s.nodes), std::end(s.nodes), h.nodes);
            std::copy(&s.enrm[0][0], &s.enrm[0][0] + 3 * kMaxElementNodes, &h.enrm[0][0]);
            header = [lu = harmonic ? luunit.matb : zebtrn9.matg, nnod, h] {
                write_header_record(lu, nnod, h.nodes, h.enrm);
            };
        } else {
            write_header_record(harmonic ? luunit.matb : zebtrn9.matg, nnod, s.nodes, s.enrm);
        }
    }

    if (batch != nullptr) {
        if (zebct3.geometry == kGeometryAxi)
            batch->add_meridian(s.nodes, s.x, s.z, s.disp, iel, std::move(header));
        else
            batch->add(nnod, s.nodes, s.imgnod, s.x, s.y, s.z, s.disp, s.imgdisp, iel, std::move(header));
        return;  // batched only without null-field origins
    }
    if (exchange && harmonic && !image_data && sympb2.nf != 0 && zebct3.geometry == kGeometry3D &&
        zebct3.formulation == kHelmholtz) {
        // The element through a batch of its own, whose kept terms give the images' groups.
        ElementBatch one({}, 1);
        one.add(nnod, s.nodes, s.imgnod, s.x, s.y, s.z, s.disp, s.imgdisp, iel);
        one.run();
        write_image_groups(iel, nnod, s, one.last_single_layer_terms());
    } else if (zebct3.formulation != kNullField) {
        eiwork(nnod, s.nodes, s.imgnod, s.x, s.y, s.z, s.disp, s.imgdisp, iel);
    }

    if (zebct3.formulation != kNullField && zebct3.formulation != kCoupling) return;
    cnuct3.current_origin = 1;
    for (int32_t io = 1; io <= cnuct3.norigins; ++io) {
        const float* o = cnuct2.orig.column(io);
        int32_t count = 1;
        if (centre_alone_origin()) {
            std::fill(s.mask, s.mask + kMaxElementNodes, 1);
        } else {
            count = 0;
            for (int32_t j = 0; j < nnod; ++j) {
                const int32_t node = s.nodes[j];
                const float* p = xyzpt1.xyz.column(node);
                s.x[j] = p[0] - o[0];
                s.y[j] = p[1] - o[1];
                s.z[j] = p[2] - o[2];
                s.mask[j] = zebct3.close_nodes != 1 || nearest_origin(p[0], p[1], p[2]) == io ? 1 : 0;
                count += s.mask[j];
            }
            if (zebct3.close_nodes != 1) count = 1;
            list_nodes(nnod, s.nodes, s.x, s.y, s.z);
            if (zebct3.generation == 0) gather_images(iel, nnod, s, o);
        }
        if (count == 0) {
            if (zebct3.generation == kPreVor) {
                std::fill_n(matri0.data(), kMaxElementNodes * kMaxSelected, dcomplex{});
                write_nullfield_terms(nnod);
            }
        } else {
            cnwork(nnod, s.nodes, s.imgnod, s.x, s.y, s.z, s.disp, s.imgdisp, s.mask);
        }
        cnuct3.current_origin += 1;
    }
}

void cnwork(int32_t nnod, const int32_t* nodes, const int32_t (*imgnod)[kMaxElementNodes], const float* x,
            const float* y, const float* z, const ElementLoads& disp, const ElementLoads* imgdisp,
            const int32_t* mask) {
    if (zebct3.geometry == kGeometry3D) {
        // The rows integrated over the parts the origin's distance asks for, each at the INTEGRAT counts
        // at least.
        std::fill_n(matri0.data(), kMaxElementNodes * kMaxSelected, dcomplex{});
        for (const NullFieldPart& p : null_field_parts(nnod, x, y, z, highest_degree(), gauss1.ng3, gauss1.ng4)) {
            if (nnod == 8)
                p8n2d(x, y, z, p.ng3, p.ng4, p.part);
            else if (nnod == 6)
                p6n2d(x, y, z, p.ng3, p.ng4, p.part);
            cnw3d(nnod, nodes, imgnod, disp, imgdisp, mask, p.ng3, p.ng4);
        }
    } else if (zebct3.geometry == kGeometryAxi) {
        cnxsmw(nodes, x, z, disp, mask);  // writes the element's record itself
        return;
    } else {
        const std::unique_ptr<MeridianWork> work = std::make_unique<MeridianWork>();
        p3n2d(x, z, *work, gauss1.ng3, 0);
        cnwobl(nodes, disp, *work, mask);
    }
    if (zebct3.generation == kPreVor) write_nullfield_terms(nnod);
}

}  // namespace zeb
