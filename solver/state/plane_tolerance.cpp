// The mesh size behind the in-plane rule, recorded once by the solver's mesh check.
#include "solver/state/plane_tolerance.h"

namespace zeb {

namespace {
double distance = 0.0;
}  // namespace

double in_plane_distance() { return distance; }

void set_mesh_size(double size) { distance = static_cast<double>(kInPlane) * size; }

}  // namespace zeb
