// The sphere meshes that the kernel, mesh-check and physics tests and the benchmarks share: a closed sphere of
// 8-node quadrilaterals (a projected cube), one of 6-node triangles (a projected octahedron) and a meridian of
// 3-node generating lines, all with outward normals; and the command files of whole solver runs on them.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace zebtest {

// A closed surface mesh: node i at nodes[i-1]; each element lists NNE node numbers (from 1) in the order of
// the ELEMENTS command, its normal (X2 - X1) x (X3 - X1) at the first corner pointing out of the body.
struct SphereMesh {
    int nne = 8;
    std::vector<std::array<double, 3>> nodes;
    std::vector<std::array<int32_t, 8>> elements;  // the first NNE entries used
};

// Chooses the elements kept by their centre (a point on the sphere).
using ElementFilter = std::function<bool(const std::array<double, 3>&)>;

namespace detail {

// Numbers the nodes of a mesh in order of first use; a node is known by an exact integer key.
class NodeNumbers {
public:
    explicit NodeNumbers(SphereMesh& mesh) : mesh_(mesh) {}
    int32_t at(const std::tuple<long, long, long>& key, const std::array<double, 3>& p) {
        auto it = numbers_.find(key);
        if (it != numbers_.end()) return it->second;
        mesh_.nodes.push_back(p);
        return numbers_[key] = static_cast<int32_t>(mesh_.nodes.size());
    }

private:
    SphereMesh& mesh_;
    std::map<std::tuple<long, long, long>, int32_t> numbers_;
};

inline std::array<double, 3> projected(const std::array<double, 3>& p, double a) {
    const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {p[0] * a / len, p[1] * a / len, p[2] * a / len};
}

}  // namespace detail

// The sphere of radius A about the origin whose circumscribed cube has each face cut into M x M elements,
// 6 M^2 elements and 18 M^2 + 2 nodes. Corners 1 (i, j), 2 (i+1, j), 3 (i, j+1), 4 (i+1, j+1) of a cell, so
// that they go round as 1 2 4 3; mid-sides 5 on 1-2, 6 on 1-3, 7 on 2-4, 8 on 3-4. KEEP, when given, keeps
// only some elements, the nodes being numbered in order of first use by the kept ones.
inline SphereMesh sphere_of_quadrilaterals(int m, double a = 1.0, const ElementFilter& keep = {}) {
    // Origin, and the two directions whose cross product is the outward normal, of each cube face.
    constexpr int kFaces[6][3][3] = {
        {{1, -1, -1}, {0, 1, 0}, {0, 0, 1}}, {{-1, -1, -1}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 1, -1}, {0, 0, 1}, {1, 0, 0}}, {{-1, -1, -1}, {1, 0, 0}, {0, 0, 1}},
        {{-1, -1, 1}, {1, 0, 0}, {0, 1, 0}}, {{-1, -1, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    // Grid steps of half an element side: corners and mid-sides of element (ei, ej).
    constexpr int kAt[8][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 2}};
    SphereMesh mesh;
    mesh.nne = 8;
    detail::NodeNumbers numbers(mesh);
    for (const auto& f : kFaces) {
        // The cube point of grid step (i, j), in units of 1/M: exact integers.
        auto grid = [&](int i, int j) {
            std::array<long, 3> q;
            for (int c = 0; c < 3; ++c) q[c] = long{f[0][c]} * m + i * f[1][c] + j * f[2][c];
            return q;
        };
        auto point = [&](const std::array<long, 3>& q) {
            return detail::projected({double(q[0]), double(q[1]), double(q[2])}, a);
        };
        for (int ei = 0; ei < m; ++ei) {
            for (int ej = 0; ej < m; ++ej) {
                if (keep && !keep(point(grid(2 * ei + 1, 2 * ej + 1)))) continue;
                std::array<int32_t, 8> e{};
                for (int k = 0; k < 8; ++k) {
                    const auto q = grid(2 * ei + kAt[k][0], 2 * ej + kAt[k][1]);
                    e[k] = numbers.at({q[0], q[1], q[2]}, point(q));
                }
                mesh.elements.push_back(e);
            }
        }
    }
    return mesh;
}

// The sphere of radius A about the origin whose inscribed octahedron has each face cut into M^2 triangles,
// 8 M^2 elements and 16 M^2 + 2 nodes. Corners 1, 2, 3; mid-sides 4 on 1-2, 5 on 2-3, 6 on 3-1. KEEP, when
// given, keeps only the elements whose centre (the centroid of the corners, projected) it accepts, the nodes
// being numbered in order of first use by the kept ones.
inline SphereMesh sphere_of_triangles(int m, double a = 1.0, const ElementFilter& keep = {}) {
    SphereMesh mesh;
    mesh.nne = 6;
    detail::NodeNumbers numbers(mesh);
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            for (int sz = -1; sz <= 1; sz += 2) {
                const int c0[3] = {sx, 0, 0}, c1[3] = {0, sy, 0}, c2[3] = {0, 0, sz};
                // The face point of barycentric grid steps (i, j) in halves of a cell, in units of 1/(2M).
                auto grid = [&](int i, int j) {
                    std::array<long, 3> q;
                    for (int c = 0; c < 3; ++c) q[c] = 2L * m * c0[c] + i * (c1[c] - c0[c]) + j * (c2[c] - c0[c]);
                    return q;
                };
                auto add = [&](std::array<int, 2> p, std::array<int, 2> q, std::array<int, 2> r) {
                    // Corners 2 and 3 exchanged when the normal at the first corner points inward (the
                    // orientation of the face's grid depends on the octant).
                    const auto gp = grid(2 * p[0], 2 * p[1]), gq = grid(2 * q[0], 2 * q[1]);
                    const auto gr = grid(2 * r[0], 2 * r[1]);
                    const long u[3] = {gq[0] - gp[0], gq[1] - gp[1], gq[2] - gp[2]};
                    const long v[3] = {gr[0] - gp[0], gr[1] - gp[1], gr[2] - gp[2]};
                    const long n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
                    if (n[0] * gp[0] + n[1] * gp[1] + n[2] * gp[2] < 0) std::swap(q, r);
                    if (keep) {
                        const std::array<double, 3> centre = {double(gp[0] + gq[0] + gr[0]),
                                                              double(gp[1] + gq[1] + gr[1]),
                                                              double(gp[2] + gq[2] + gr[2])};
                        if (!keep(detail::projected(centre, a))) return;
                    }
                    const std::array<int, 2> corner[3] = {p, q, r};
                    auto node = [&](const std::array<long, 3>& g) {
                        return numbers.at({g[0], g[1], g[2]},
                                          detail::projected({double(g[0]), double(g[1]), double(g[2])}, a));
                    };
                    std::array<int32_t, 8> e{};
                    for (int k = 0; k < 3; ++k) {
                        const auto& s = corner[k];
                        const auto& t = corner[(k + 1) % 3];
                        e[k] = node(grid(2 * s[0], 2 * s[1]));
                        e[k + 3] = node(grid(s[0] + t[0], s[1] + t[1]));
                    }
                    mesh.elements.push_back(e);
                };
                for (int i = 0; i < m; ++i) {
                    for (int j = 0; i + j < m; ++j) {
                        add({i, j}, {i + 1, j}, {i, j + 1});
                        if (i + j + 1 < m) add({i + 1, j}, {i + 1, j + 1}, {i, j + 1});
                    }
                }
            }
        }
    }
    return mesh;
}

// The meridian of a sphere of radius A about the origin, from the north pole to the south pole, in NE
// elements of 3 nodes at equal polar-angle steps: node i (from 1) at polar angle (i - 1) pi / (2 NE), radius
// A sin, axial coordinate A cos. The normal (-z', r') then points outwards.
struct Meridian {
    std::vector<float> r, z;  // node i at [i-1]
    int ne = 0;

    int nodes(int e, int a) const { return 2 * (e - 1) + a; }  // global node of local node a of element e
    void element(int e, float* re, float* ze) const {
        for (int a = 1; a <= 3; ++a) {
            re[a - 1] = r[nodes(e, a) - 1];
            ze[a - 1] = z[nodes(e, a) - 1];
        }
    }
};

inline Meridian sphere_meridian(int ne, double a = 1.0) {
    Meridian m;
    m.ne = ne;
    const double pi = 3.141592653589793;
    for (int i = 0; i <= 2 * ne; ++i) {
        const double t = i * pi / (2 * ne);
        m.r.push_back(static_cast<float>(i == 2 * ne ? 0.0 : a * std::sin(t)));
        m.z.push_back(static_cast<float>(a * std::cos(t)));
    }
    m.r[0] = 0.0f;
    return m;
}

// ---- Command files ----

// One load case of a sphere run.
struct SphereLoad {
    enum Kind { kPulsating, kPlaneWave, kPointSource } kind = kPulsating;
    std::complex<double> u = 1.0;         // kPulsating: the uniform outward normal displacement
    double amplitude = 1.0;               // kPlaneWave: amplitude and direction (polar angle from z and
    double theta_deg = 0.0, phi_deg = 0;  //   azimuth from x, in degrees) of the wave's travel
    std::array<double, 3> source{};       // kPointSource: position (frame whose axis is z) and strength
    double strength = 1.0;
};

// The options of a sphere run: fluid and its side, frequency, Gauss orders, time convention, print level.
struct SphereRun {
    double bulk = 2.25e9, density = 1000.0;  // water
    double frequency = 100.0;                // Hz
    int ng1 = 4, ng2 = 4;                    // INTEGRAT: element grid orders (meridian: line and ring points)
    int time_sign = 0;                       // TIMEDEP: 0 not given, +1 "+IWT", -1 "-IWT"
    bool interior = false;                   // FLUID INSIDE: the fluid fills the sphere
    int print_level = -1;                    // PRINTING, not given when negative

    // The sound speed and wave number as the solver forms them: from the 32-bit values read.
    double c() const { return std::sqrt(double(float(bulk)) / double(float(density))); }
    double omega() const { return 2.0 * 3.141592653589793 * double(float(frequency)); }
    double k() const { return omega() / double(float(c())); }
    // The frequency at which a sphere of radius A has the reduced wave number KA.
    void set_ka(double ka, double a) { frequency = ka * c() / (2.0 * 3.141592653589793 * a); }
};

namespace detail {

// The load commands of the cases. For the pulsating sphere, the displacement of node i is U times the
// outward unit normal RADIAL(i) (in the frame of the NODES command).
inline void load_commands(std::ostream& s, const std::vector<SphereLoad>& loads,
                          const std::vector<std::array<double, 3>>& radial) {
    for (const SphereLoad& l : loads) {
        switch (l.kind) {
            case SphereLoad::kPulsating:
                s << "PROPAGAT RADIATIO\nDISPLACE INCOMING\n";
                for (int pass = 0; pass < 2; ++pass)
                    for (std::size_t i = 0; i < radial.size(); ++i) {
                        const double v = pass == 0 ? l.u.real() : l.u.imag();
                        s << i + 1 << ' ' << v * radial[i][0] << ' ' << v * radial[i][1] << ' ' << v * radial[i][2]
                          << '\n';
                    }
                break;
            case SphereLoad::kPlaneWave:
                s << "PROPAGAT SCATTERI\nPLANEWAV\n1\n"
                  << l.amplitude << ' ' << l.theta_deg << ' ' << l.phi_deg << '\n';
                break;
            case SphereLoad::kPointSource:
                s << "PROPAGAT RADIATIO\nDISPLACE ANALYTIC\n"
                  << l.source[0] << ' ' << l.source[1] << ' ' << l.source[2] << ' ' << l.strength << "\n\n";
                break;
        }
    }
}

inline std::string run_commands(const SphereRun& run) {
    std::ostringstream s;
    s.precision(10);
    if (run.interior) s << "FLUID\nINSIDE\n";
    s << "MATERIAL\nWATER\n" << run.bulk << ' ' << run.density << "\nFREQUENC\n" << run.frequency << '\n';
    s << "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n" << run.ng1 << ' ' << run.ng2 << '\n';
    if (run.time_sign != 0) s << "TIMEDEP\n" << (run.time_sign > 0 ? "+IWT" : "-IWT") << '\n';
    if (run.print_level >= 0) s << "PRINTING\n" << run.print_level << '\n';
    s << "END\n";
    return s.str();
}

}  // namespace detail

// NODES and ELEMENTS of a surface mesh (English keywords), ended by their empty records.
inline std::string mesh_commands(const SphereMesh& mesh) {
    std::ostringstream s;
    s.precision(10);
    s << "NODES\n";
    for (const auto& p : mesh.nodes) s << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    s << "\nELEMENTS\n" << (mesh.nne == 8 ? "INTEG8" : "INTEG6") << '\n';
    for (const auto& e : mesh.elements) {
        for (int k = 0; k < mesh.nne; ++k) s << e[k] << (k + 1 < mesh.nne ? ' ' : '\n');
    }
    s << "\n\n";
    return s.str();
}

// The whole command file of a run on a closed sphere of radius A about the origin.
inline std::string sphere_command_file(const std::string& title, const SphereMesh& mesh, double a,
                                       const std::vector<SphereLoad>& loads, const SphereRun& run) {
    std::ostringstream s;
    s.precision(10);
    s << "* " << title << "\nLANGUAGE ENGLISH\n" << mesh_commands(mesh);
    s << "EXTERNAL\n0 0 " << 10.0 * a << '\n';
    std::vector<std::array<double, 3>> radial;
    for (const auto& p : mesh.nodes) radial.push_back(detail::projected(p, 1.0));
    detail::load_commands(s, loads, radial);
    return s.str() + detail::run_commands(run);
}

// PROBLEM AXI, then NODES and ELEMENTS of the meridian M: nodes given with x the radius and y along the axis
// (the input frame of axisymmetric bodies).
inline std::string meridian_mesh_commands(const Meridian& m) {
    std::ostringstream s;
    s.precision(10);
    s << "PROBLEM\nAXI\nNODES\n";
    for (std::size_t i = 0; i < m.r.size(); ++i) s << m.r[i] << ' ' << m.z[i] << " 0\n";
    s << "\nELEMENTS\nINTEG3\n";
    for (int e = 1; e <= m.ne; ++e) s << m.nodes(e, 1) << ' ' << m.nodes(e, 2) << ' ' << m.nodes(e, 3) << '\n';
    s << "\n\n";
    return s.str();
}

// The whole command file of an axisymmetric run on the sphere meridian M of radius A: nodes given with x the
// radius and y along the axis (the input frame of axisymmetric bodies).
inline std::string meridian_command_file(const std::string& title, const Meridian& m, double a,
                                         const std::vector<SphereLoad>& loads, const SphereRun& run) {
    std::ostringstream s;
    s.precision(10);
    s << "* " << title << "\nLANGUAGE ENGLISH\n" << meridian_mesh_commands(m);
    std::vector<std::array<double, 3>> radial;
    for (std::size_t i = 0; i < m.r.size(); ++i) radial.push_back({m.r[i] / a, m.z[i] / a, 0.0});
    detail::load_commands(s, loads, radial);
    return s.str() + detail::run_commands(run);
}

// The rigid sphere's meridian of LINES generating lines in a plane wave along the axis at ka = 2, solved with
// HELMHOLT or, FOURIER set, as a Fourier series (SOLVING NULLFIEL, FOURIER 8 0, MAXDEGRE 20).
inline std::string plane_wave_meridian_commands(int lines, bool fourier) {
    SphereRun run;
    run.set_ka(2.0, 1.0);
    run.ng1 = 16;
    SphereLoad wave;
    wave.kind = SphereLoad::kPlaneWave;
    std::string commands = meridian_command_file("sphere meridian", sphere_meridian(lines), 1.0, {wave}, run);
    if (fourier) {
        const std::string helmholtz = "SOLVING HELMHOLT\nINTEGRAT\n16 4\n";
        const std::size_t at = commands.find(helmholtz);
        if (at != std::string::npos)
            commands.replace(at, helmholtz.size(),
                             "SOLVING NULLFIEL\nINTEGRAT\n16 4 16 16\nPRESSURE\nFOURIER\nFOURIER\n8 0\nMAXDEGRE\n20\n");
    }
    return commands;
}

}  // namespace zebtest
