// A field session for the tests of the element loop and the field preparation: the Gauss rules built, a
// closed sphere of 8-node elements in the mesh blocks (with XOY as a geometry-only plane if asked),
// far-field and near-field diagrams of both kinds, radiation loads with known surface pressures, and the
// field arrays and work files read back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/named_arrays.h"
#include "runtime/platform/record_io.h"
#include "runtime/units.h"
#include "solver/kernels/gauss_rules.h"
#include "solver/state/array_triples.h"
#include "solver/state/field_blocks.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/results/field_session.h"
#include "tests/support/sphere_mesh.h"

namespace zebtest {

constexpr double kPi = 3.141592653589793;

class FieldLoopSession : public FieldSession {
protected:
    FieldLoopSession() {
        using namespace zeb;
        ctrimp.print_level = 2;
        zebct4.fluid_side = 1;
        zebct3.formulation = kHelmholtz;
        zebct3.storage = kMemory;
        zebct3.geometry = kGeometry3D;
        gauss1.ng1 = gauss1.ng2 = 6;
        ingaus(1, 0, nullptr, nullptr);
        wave_number(1.0);
        mater.density = 1.0f;
    }
    ~FieldLoopSession() override {
        release_fields();
        for (zeb::DisplacementAnchor* d : {&zeb::depla1, &zeb::depla2, &zeb::depla3})
            for (auto& a : d->data) zeb::release_array("DEPLAX", a);
    }

    // The field arrays released and the work files closed, as the end of a field computation leaves them.
    static void release_fields() {
        using namespace zeb;
        for (int32_t j = 1; j <= kMaxDiagrams; ++j) {
            release_array("FMAT", dirc1.a(j));
            for (int32_t* lu : {&dirc7.matdir_unit(j), &dirc7.mtdrsm_unit(j)})
                if (*lu != 0) clsf(*lu);
        }
        for (int32_t g = 1; g <= kMaxRequests; ++g) {
            release_array("FDIR", dirc2.a(g));
            release_array("FDRVOR", dirc3.a(g));
        }
    }

    // Wave number K in a fluid of sound speed 1.
    static void wave_number(double k) {
        zeb::zebct2.k = k;
        zeb::zebct2.c = 1.0;
        zeb::zebct2.omega = k;
        zeb::zebct2.wavelength = 2.0 * kPi / k;
    }

    // The unit sphere of 6 M^2 elements into the mesh blocks.
    static QuadMesh sphere(int m) {
        QuadMesh mesh = cube_sphere(m);
        load_mesh(mesh);
        return mesh;
    }

    // Far-field diagram J (bistatic unless MODE says otherwise).
    static void far_diagram(int32_t j, int32_t form, float fixed, const std::vector<double>& angles, int32_t mode = 2) {
        zeb::dirc7.nfar = std::max(zeb::dirc7.nfar, j);
        diagram(j, form, mode, angles, fixed);
    }
    // Near-field diagram J at distance DIST.
    static void near_diagram(int32_t j, int32_t form, float fixed, float dist, const std::vector<double>& angles,
                             int32_t mode = 2) {
        zeb::dirc7.nnear = std::max(zeb::dirc7.nnear, j);
        diagram(zeb::kMaxDiagrams + j, form, mode, angles, fixed);
        zeb::dirc6.distance(j) = dist;
    }
    // Near-field diagram J as the list of POINTS.
    static void point_list(int32_t j, const std::vector<std::array<float, 3>>& points) {
        using namespace zeb;
        dirc7.nnear = std::max(dirc7.nnear, j);
        const int32_t g = kMaxDiagrams + j;
        dirc7.form(g) = 3;
        dirc7.mode(g) = 2;
        dirc7.ndir(g) = static_cast<int32_t>(points.size());
        dirc7.npoints = dirc7.ndir(g);
        for (int32_t k = 1; k <= dirc7.npoints; ++k) {
            dirc6.px(k) = points[k - 1][0];
            dirc6.py(k) = points[k - 1][1];
            dirc6.pz(k) = points[k - 1][2];
        }
    }
    // The current computation: KIND 1 far field, 2 near field (dirc7 words 7-9).
    static void field_kind(int32_t kind) {
        using namespace zeb;
        dirc7.field_kind = kind;
        dirc7.field_count = kind == 1 ? dirc7.nfar : dirc7.nnear;
        dirc7.field_offset = kind == 1 ? 0 : kMaxDiagrams;
    }

    // The plane XOY as a geometry-only plane of the sphere MESH: the image of every node and element
    // under z -> -z, the elements above the plane generating and those below their images.
    static void mirror_in_xoy(const QuadMesh& mesh) {
        using namespace zeb;
        for (int32_t c = 1; c <= 3; ++c) sympb1.sgna(1, c) = c == 3 ? -1.0f : 1.0f;
        std::map<std::tuple<long, long, long>, int32_t> at;
        auto key = [](float x, float y, float z) {
            return std::make_tuple(std::lround(x * 1e4), std::lround(y * 1e4), std::lround(z * 1e4));
        };
        for (std::size_t i = 0; i < mesh.nodes.size(); ++i)
            at[key(mesh.nodes[i][0], mesh.nodes[i][1], mesh.nodes[i][2])] = static_cast<int32_t>(i + 1);
        for (int32_t i = 1; i <= static_cast<int32_t>(mesh.nodes.size()); ++i) {
            const auto& x = mesh.nodes[i - 1];
            sympb2.inod(i, 1) = at.at(key(x[0], x[1], -x[2]));
        }
        std::map<std::vector<int32_t>, int32_t> by_nodes;
        for (std::size_t e = 0; e < mesh.elements.size(); ++e) {
            std::vector<int32_t> nodes(mesh.elements[e].begin(), mesh.elements[e].end());
            std::sort(nodes.begin(), nodes.end());
            by_nodes[nodes] = static_cast<int32_t>(e + 1);
        }
        for (int32_t e = 1; e <= static_cast<int32_t>(mesh.elements.size()); ++e) {
            std::vector<int32_t> image;
            double z = 0.0;
            for (int32_t n : mesh.elements[e - 1]) {
                image.push_back(sympb2.inod(n, 1));
                z += mesh.nodes[n - 1][2];
            }
            std::sort(image.begin(), image.end());
            sympb2.imel(e, 1) = by_nodes.at(image);
            sympb2.elem_flag(e) = z > 0.0 ? 1 : 2;
        }
    }

    // Load case L: the sphere pulsating with radial displacement U0 (kind 2).
    static void pulsating_load(int32_t l, const QuadMesh& mesh, double u0) {
        using namespace zeb;
        add_load(l, 2);
        DisplacementAnchor* comps[3] = {&depla1, &depla2, &depla3};
        for (int c = 0; c < 3; ++c) {
            Anchor<dcomplex>& a = comps[c]->data(l);
            ASSERT_TRUE(allocate_array("DEPLAX", a, static_cast<int64_t>(mesh.nodes.size())));
            for (std::size_t i = 0; i < mesh.nodes.size(); ++i) a(i + 1) = u0 * mesh.nodes[i][c];
        }
    }
    // Load case L: one point source of strength Q at S (kind 1).
    static void source_load(int32_t l, float q, const std::array<float, 3>& s) {
        using namespace zeb;
        add_load(l, 1);
        sourc2(l) = 1;
        sourc1.qs(1, l) = q;
        sourc1.xs(1, l) = s[0];
        sourc1.ys(1, l) = s[1];
        sourc1.zs(1, l) = s[2];
    }
    static void add_load(int32_t l, int32_t kind) {
        using namespace zeb;
        zebct3.load_cases = std::max(zebct3.load_cases, l);
        zebct3.load_kind(l) = kind;
        const bool scattering = kind == 3;
        const int32_t bit = scattering ? 2 : 1;
        zebct3.load_kinds |= bit;
    }

    // The field values of the current case: FDIR of diagram G minus (i k / 4 pi) sum over the nodes of
    // the pressure coefficients times the surface pressures P (one vector per load case).
    static cd field(int32_t j, int32_t k, int32_t l, const std::vector<std::vector<cd>>& p) {
        using namespace zeb;
        const int32_t g = dirc7.field_offset + j, np = dirc7.ndir(g), n = zebct3.n;
        cd sum = 0.0;
        for (int32_t i = 1; i <= n; ++i) sum += coefficient(j, i, k) * p[l - 1][i - 1];
        return dirc2.a(g)(int64_t{l - 1} * np + k) - cd(0.0, zebct2.k) * sum / (4.0 * kPi);
    }
    // The pressure coefficient of node I at point K of local diagram J, from "FMAT" or "MATDIR".
    static cd coefficient(int32_t j, int32_t i, int32_t k) {
        using namespace zeb;
        const int32_t g = dirc7.field_offset + j, np = dirc7.ndir(g);
        if (zebct3.storage == kMemory) return dirc1.a(j)(int64_t{k - 1} * zebct3.n + i);
        return record(dirc7.matdir_unit(j), i, np)[k - 1];
    }
    // Record REC of NP complex values of the direct-access unit LU.
    static std::vector<cd> record(int32_t lu, int32_t rec, int32_t np) {
        std::vector<cd> v(static_cast<std::size_t>(np));
        zeb::rio::read_direct(lu, rec, std::as_writable_bytes(std::span(v)));
        return v;
    }
};

}  // namespace zebtest
