// How a body of revolution, given by the 3-node generating lines of its meridian, is seen from a point of its
// axis: the solid angle its surface subtends there, and how near its nearest line comes. A point of the axis
// lies inside the body when the meridian's outline, closed through the axis, goes round it once.
#pragma once

#include <cstdint>
#include <span>

namespace zeb {

// One generating line: node radii R and axial coordinates Z, its middle node second.
struct GeneratingLine {
    float r[3];
    float z[3];
};

struct AxisView {
    double solid_angle = 0.0;  // over 4 pi: +-1 inside the body, 0 outside (its sign the lines' orientation)
    double nearest = 1.0e30;   // the nearest line's distance over its span (the largest distance of two nodes)
    bool meets_axis = false;   // some line ends on the axis: without one, no point of the axis is inside
    double seen_again = 0.0;   // over 4 pi: the directions along which the surface is met more than once,
                               // weighed by the extra pairs of sheets (0 from a point the body is star-shaped
                               // round)
};

// The view of the meridian LINES from the point of the axis at Z0.
AxisView view_from_axis(std::span<const GeneratingLine> lines, double z0);

}  // namespace zeb
