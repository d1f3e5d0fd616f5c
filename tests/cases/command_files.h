// Small command files for whole solver runs: a pulsating sphere of 24 8-node quadrilaterals in water,
// Helmholtz in memory, which a run computes and ends with code 0; and the mesh of a square piston in the
// plane XOY for the runs that the checks refuse.
#pragma once

#include <sstream>
#include <string>

#include "tests/support/sphere_cases.h"

namespace zebtest {

// The piston [-1, 1] x [-1, 1] at z = 0 cut into 2 x 2 elements (21 nodes), normals toward +z, in
// English keywords (the first command chooses them whatever the language). Node k of element e is in
// the cyclic corner order 1 2 4 3 with the mid-sides 5 to 8.
inline std::string piston_mesh() {
    std::ostringstream s;
    s << "LANGUAGE ENGLISH\nNODES\n";
    int number[5][5] = {};
    int n = 0;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i) {
            if (i % 2 == 1 && j % 2 == 1) continue;  // element centres are no nodes
            number[i][j] = ++n;
            s << -1 + 0.5 * i << ' ' << -1 + 0.5 * j << " 0\n";
        }
    s << "\nELEMENTS\nINTEG8\n";
    for (int ej = 0; ej < 2; ++ej)
        for (int ei = 0; ei < 2; ++ei) {
            const int i = 2 * ei, j = 2 * ej;
            const int at[8][2] = {{i, j},     {i + 2, j}, {i, j + 2},     {i + 2, j + 2},
                                  {i + 1, j}, {i, j + 1}, {i + 2, j + 1}, {i + 1, j + 2}};
            for (const auto& p : at) s << number[p[0]][p[1]] << ' ';
            s << '\n';
        }
    s << "\n\nEXTERNAL\n0 0 10\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n1000\n";
    return s.str();
}

// The sphere of radius 1 m cut as a projected cube, 2 x 2 elements a face (74 nodes).
inline SphereMesh small_sphere() { return sphere_of_quadrilaterals(2); }

// The whole run on MESH (by default the small sphere) pulsating with 1 micrometre at 100 Hz: TITLE on the
// first line, END at the end.
inline std::string sphere_run(const std::string& title, const SphereMesh& mesh = small_sphere()) {
    SphereLoad pulsating;
    pulsating.u = 1e-6;
    return sphere_command_file(title, mesh, 1.0, {pulsating}, SphereRun{});
}

}  // namespace zebtest
