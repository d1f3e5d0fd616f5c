// Small command files that a whole solver run accepts: a closed tetrahedron of 6-node triangles in
// water, solved by the Helmholtz equation in memory.
#pragma once

#include <string>

namespace zebtest {

// The mesh and the fluid, in English keywords (the first command chooses them whatever the language).
inline const std::string kTetrahedronMesh =
    "LANGUAGE ENGLISH\n"
    "NODES\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n0.5 0 0\n0 0.5 0\n0 0 0.5\n0.5 0.5 0\n0.5 0 0.5\n0 0.5 0.5\n\n"
    "ELEMENTS\nINTEG6\n1 3 2 6 8 5\n1 2 4 5 9 7\n1 4 3 7 10 6\n2 3 4 8 10 9\n\n\n"
    "EXTERNAL\n0.2 0.2 -10\nMATERIAL\nWATER\n2.25e9 1000\nFREQUENC\n1000\n";

// The whole run: TITLE on the first line, END at the end.
inline std::string tetrahedron_run(const std::string& title) {
    return "* " + title + "\n" + kTetrahedronMesh + "ALGORITH MEMORY\nSOLVING HELMHOLT\nINTEGRAT\n4 4\nEND\n";
}

}  // namespace zebtest
