// When a point lies on a coordinate plane of symmetry. Coordinates meant to be zero may carry the rounding
// of the program that wrote them (a node placed at r cos(pi), r sin(pi) has y = 1.2e-16 r): a point whose
// coordinate normal to a plane is at most kInPlane times the size of the mesh (the largest distance of a
// node from the origin of coordinates) lies in it. The mesh check, the classification of the collocation
// points against the load planes and the check of the expansion origins all use this one rule.
#pragma once

#include <cmath>

namespace zeb {

constexpr float kInPlane = 1.0e-4f;

// The distance from a plane within which a point lies in it: kInPlane times the mesh size that the
// solver's mesh check recorded; 0 (only an exact zero lies in a plane) before it has.
double in_plane_distance();
void set_mesh_size(double size);

// Whether a coordinate normal to a plane puts its point in the plane.
inline bool in_plane(double c) { return !(std::fabs(c) > in_plane_distance()); }

}  // namespace zeb
