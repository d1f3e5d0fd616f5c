// The exchange with the structural package on a mesh given whole with planes of its geometry only: the
// pre-generation run writes an element group for every element of MATB (the images' from their generating
// elements), zebvorlink reads them all, and the post-generation run of the displacements that the test
// writes gives the surface pressures and far fields of the direct run of the same case.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "solver/state/run_blocks.h"
#include "tests/support/file_bytes.h"
#include "tests/support/sphere_cases.h"
#include "tests/support/sphere_exact.h"
#include "tests/support/sphere_run.h"
#include "tests/support/test_support.h"

namespace {

using cplx = std::complex<double>;
constexpr char kPressureFile[] = "pressure.bin";

// Stage observer: at the surface printing, B + BVOR (BVOR in the post-generation modes only) of every case.
void keep_pressure(std::string_view stage, int32_t) {
    if (stage != "edtprs") return;
    std::ofstream out(kPressureFile, std::ios::binary);
    for (int32_t l = 1; l <= zeb::zebct3.load_cases; ++l)
        for (int32_t i = 1; i <= zeb::zebct3.n; ++i) {
            const int64_t at = int64_t{l - 1} * zeb::matri9.ld + i;
            cplx p = zeb::matri9.b(at);
            if (zeb::matr10.allocated()) p += zeb::matr10(at);
            out.write(reinterpret_cast<const char*>(&p), sizeof p);
        }
}

std::vector<cplx> read_pressure() {
    const std::vector<unsigned char> b = zebtest::read_bytes(kPressureFile);
    std::vector<cplx> p(b.size() / sizeof(cplx));
    std::memcpy(p.data(), b.data(), p.size() * sizeof(cplx));
    return p;
}

// The sphere of 56 nodes at ka = 1 under "+IWT": case 1 the displacement U (neither uniform nor symmetric
// about any plane), case 2 a plane wave along (theta, phi) = (60, 30) degrees; a bistatic far field.
struct Case {
    zebtest::SphereMesh mesh = zebtest::sphere_of_quadrilaterals(2, 1.0);
    zebtest::SphereRun run;
    std::string symmetry;
    Case() {
        run.set_ka(1.0, 1.0);
        run.time_sign = 1;
    }
    int n() const { return static_cast<int>(mesh.nodes.size()); }
    std::complex<float> u(int i, int c) const {
        const auto& p = mesh.nodes[std::size_t(i)];
        const double re = 1.0e-6 * (p[c] + 0.5 * p[(c + 1) % 3] + 0.3), im = 0.25e-6 * p[c] * p[2];
        return {static_cast<float>(re), static_cast<float>(im)};
    }
    std::string commands(const std::string& generation) const {
        std::ostringstream s;
        s.precision(9);
        s << "* geometry planes and the exchange\nLANGUAGE ENGLISH\n"
          << zebtest::mesh_commands(mesh) << symmetry << "EXTERNAL\n0 0 10\nPROPAGAT RADIATIO\nDISPLACE INCOMING\n";
        for (int part = 0; part < 2; ++part)
            for (int i = 0; i < n(); ++i) {
                s << i + 1;
                for (int c = 0; c < 3; ++c) s << ' ' << (part == 0 ? u(i, c).real() : u(i, c).imag());
                s << '\n';
            }
        s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n1 60 30\n";
        if (!generation.empty()) s << "GENERATI " << generation << '\n';
        s << "FARFIELD\nPATTERN BISTATIC\nTHETA 60\nSPAN PHI 0 360\nSTEP 45\n\n";
        return s.str() + zebtest::detail::run_commands(run);
    }
    // VECUX, VECUY, VECUZ: U for case 1, nothing (the rigid body) for case 2.
    void write_displacements() const {
        const char* names[3] = {"case.vecux", "case.vecuy", "case.vecuz"};
        for (int c = 0; c < 3; ++c) {
            std::ofstream f(names[c], std::ios::binary);
            for (int l = 1; l <= 2; ++l) {
                const int32_t len = 8 * n();
                f.write(reinterpret_cast<const char*>(&len), 4);
                for (int i = 0; i < n(); ++i) {
                    const std::complex<float> v = l == 1 ? u(i, c) : std::complex<float>{};
                    f.write(reinterpret_cast<const char*>(&v), 8);
                }
                f.write(reinterpret_cast<const char*>(&len), 4);
            }
        }
    }
};

TEST(PreGenerationSymmetry, ChainThroughTheCouplingProgramGivesTheDirectRun) {
    struct Row {
        const char* name;
        const char* symmetry;
    };
    const Row rows[] = {
        {"plane XOZ", "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOZ\n\n"},
        {"planes XOY, XOZ and YOZ", "SYMMETRY\nGEOMETRY SYMMETRI\nPLANE XOY\nPLANE XOZ\nPLANE YOZ\n\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        zebtest::TempDir dir;
        Case c;
        c.symmetry = row.symmetry;
        zebtest::DiagramKeeper keeper;
        zebtest::SolverRun r = zebtest::run_solver_in_child(c.commands(""), keep_pressure, "direct", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const std::vector<cplx> direct = read_pressure();
        const std::vector<cplx> direct_field = zebtest::read_diagrams()[1];
        ASSERT_EQ(direct.size(), 2u * c.n());
        ASSERT_EQ(direct_field.size(), 2u * 9u);

        r = zebtest::run_solver_in_child(c.commands("PRE-VOR"), nullptr, "case");
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        // MATB: its header, then a group for every element of the mesh, each a header record and one record
        // of single-layer terms a node.
        const auto records = zebtest::sequential_records("case/case.matb");
        EXPECT_EQ(records.size(), 1u + c.mesh.elements.size() * (1u + std::size_t(c.n())));
        const zebtest::ChildResult v =
            zebtest::run_child(zebtest::built("bin/zebvorlink"), {"case"}, "", {"VORNE_LANGUAGE"});
        ASSERT_EQ(v.exit_code, 0) << v.out << v.err;

        c.write_displacements();
        r = zebtest::run_solver_in_child(c.commands("POST-VOR"), keep_pressure, "case", &keeper);
        ASSERT_EQ(r.exit_code, 0) << r.terminal;
        const double surface = zebtest::worst_relative(read_pressure(), direct);
        const double field = zebtest::worst_relative(zebtest::read_diagrams()[1], direct_field);
        std::cout << row.name << ": POST-VOR against the direct run, surface " << surface << ", far field " << field
                  << '\n';
        // The same integrals; the single-precision displacements are the command file's. Measured 1.7e-15 and
        // 2e-16 (zebvorlink read past the end of MATB, which held the generating elements' groups only).
        EXPECT_LT(surface, 1e-12);
        EXPECT_LT(field, 1e-12);
    }
}

}  // namespace
