// Checks of the body a checked mesh encloses, run before any work: a surface or meridian that encloses no
// volume, a meridian line of zero length, and opposite faces nearer to each other than the Gauss points of
// an element are spaced: the element integrals on the opposite face are then far off, and so is the run.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "solver/control/mesh_check.h"

namespace zeb {

// Opposite faces resolve when the ray into the body from a node meets the opposite face at least so many
// Gauss-point spacings (the length of the element met over its points a direction) from the node. Measured on
// squashed spheres, thin disks and oblate spheroids against converged meridians (docs/accuracy.md): in three
// dimensions (with cones, needles, lenses, boxes and shells) HELMHOLT and COUPLING are within 1 % from 2.75
// spacings but for the mesh's own error, and up to 99 % off below (the needle 1:10 broadside 1.19 % off at
// 2.64, a thick shell right from 1.9: between the two no figure tells right from wrong); on a meridian
// HELMHOLT from 3, COUPLING, whose line integrals follow the thinness further, from 5 (1.1 % to 4 % off at
// 3.2).
constexpr double kResolvedSpacings3D = 2.75;
// A face that the ray from a node meets at distance d is joined to the node when a path along the surface
// (node to node within the elements) over a tip (a node whose elements' normals at it point all round an
// axis, their mean shorter than kTipMean and their spreads across it within kTipSpread of each other: a
// cone's apex, not a spheroid's rounded pole, however steep its facets) leads from
// the node to one of its nodes in at most kJoinedPath times d: the integration resolves the tip of a cone or
// a spindle as one neighbourhood (half-angles of 5.65 to 30 degrees within 0.3 %, docs/accuracy.md), and it
// is not judged. 12 joins a tip of 5 degrees (the path over the tip is 2 / tan(2a) + tan(a) times d).
constexpr double kJoinedPath = 12.0;
constexpr double kTipMean = 0.6;
constexpr double kTipSpread = 0.25;
// At an edge of a surface (two elements meeting at a node at more than 60 degrees: the cosine of their
// normals there below kEdgeCosine), an element that holds the node is at most kRimLength times the distance
// from the node to the opposite face: the rim of a thin box or disk, whose error comes from elements longer
// than its thickness and does not move with the Gauss points (docs/accuracy.md).
// Only the edges of a thin part are judged: the opposite face at most kThinEdge times the body's extent (the
// largest side of the box round its nodes) from the node; a coarse mesh of a thick body is not.
constexpr double kEdgeCosine = 0.5;
constexpr double kRimLength = 0.75;
constexpr double kThinEdge = 0.3;
// Figures within this share of a limit pass it: an element of exactly the length asked for is accepted
// whatever the rounding of its coordinates.
constexpr double kFigureTolerance = 1.0e-5;
// The most Gauss points a direction INTEGRAT allows on a surface.
constexpr int32_t kMaxSurfacePoints = 10;
constexpr double kResolvedSpacingsMeridian = 3.0;
constexpr double kResolvedSpacingsCoupledMeridian = 5.0;

// A body encloses no volume when its volume is the rounding of the sum it is formed from: at most kNoVolume
// times the sum of the magnitudes of its parts, or at most kRoundedVolume times the most its parts could hold
// (each element's area times its distance from the body's middle; on a meridian each line's length times
// the disk of its radius). So are a flat body, its two faces on one another, and a line run out and back.
constexpr double kNoVolume = 1.0e-6;
constexpr double kRoundedVolume = 1.0e-12;
// Two nodes of a line lie at one place when they are apart by at most kOnePlace times their coordinates: the
// rounding of 32-bit values.
constexpr double kOnePlace = 1.0e-7;

// The thinnest place of a mesh: from NODE, into the body along its normal (the mean of its elements'), the
// surface of element OPPOSITE, which does not hold the node, lies at DISTANCE; SIZE is that element's length
// (its longest side, through the mid-side node). No place (node 0) when no ray meets the surface again
// within three times the limit.
struct ThinPlace {
    int32_t node = 0;
    int32_t opposite = 0;
    double distance = 0.0;
    double size = 0.0;
    // The distance in Gauss-point spacings of the opposite element with POINTS points a direction.
    double spacings(int32_t points) const { return distance * points / size; }
};

// An edge node whose element is longest for its distance to the opposite face: NODE, the element ELEMENT
// holding it of length SIZE, and DISTANCE.
struct EdgePlace {
    int32_t node = 0;
    int32_t element = 0;
    double distance = 0.0;
    double size = 0.0;
};

// The volume a closed surface of 6- and 8-node elements encloses (the divergence theorem over its
// elements, each cut into flat triangles on its nodes), its normals pointing out of the body; a half or
// quarter mesh on load-symmetry planes gives its part. PARTS and SCALE, when given, receive the sum of the
// magnitudes of its parts and the most they could hold.
double enclosed_volume(const MeshView& m, double* parts = nullptr, double* scale = nullptr);
// The volume of revolution a meridian of 3-node lines encloses (x the radius, y the axis), with its PARTS
// and SCALE.
double meridian_volume(const MeshView& m, double* parts = nullptr, double* scale = nullptr);
// Whether such a VOLUME is nothing but the rounding of its sum.
bool no_volume(double volume, double parts, double scale);

// The place of smallest distance in spacings of an element of POINTS points (surface: the rays cross the
// load-symmetry planes of sympb2 to the body's image beyond them; a place joined to its opposite face by a
// short path, kJoinedPath, is passed over).
ThinPlace thinnest_surface_place(const MeshView& m, int32_t points);
ThinPlace thinnest_meridian_place(const MeshView& m, int32_t points);
// The edge node of largest element length over distance (node 0: no edge node with an opposite face).
EdgePlace longest_rim_element(const MeshView& m);

// On a meridian, faces met within kJoinedMeridianPath times their distance along the meridian are one neighbourhood:
// a cone's or spindle's tip on the axis (its image across the axis), the end of a thin part. A tip is not
// judged: cones of half-angle 10 to 30 degrees and spindles of 5.7 to 21.8 degree tips were within 0.09 % (the
// mesh's own error apart) at any line length and 2 to 8 points, their figure fixed by the angle. A thin part
// whose opposite face lies across the axis (a needle, its own ring) is resolved from kResolvedAcrossAxis
// spacings (prolate spheroids 1:10 to 1:100 and cylinders end-on within 0.5 % from 0.07 spacings, but 1.2 % at
// 0.24 with 2 points), under OBLICAXI harmonics from 1 on from kResolvedAcrossAxisHarmonic (1.7 % at 0.14, 1.9
// % at 0.14, 0.99 % at 0.33, within 0.1 % from 0.48).
constexpr double kJoinedMeridianPath = 6.0;
// Faces joined at a rim off the axis (a lens's edge, a wedge, the corner of a disk's rim) under HELMHOLT: the
// figure is fixed by the rim's angle, and from kResolvedJoinedRim spacings the run is as right as with many
// more points (lenses of 11 to 87 degree edges: the same figures from 1.9 spacings as at 16 to 32 points;
// 2.2 % where 4 points gave 1.3 spacings and 8 gave 1.6 %). Under COUPLING the limit stays that of thin parts.
constexpr double kResolvedJoinedRim = 2.0;
constexpr double kResolvedAcrossAxis = 0.25;
constexpr double kResolvedAcrossAxisHarmonic = 0.5;
// Where a thin part ends at a rim as thick as the part (a disk's rim, a cylinder's end; not a taper, whose end
// is thinner than kBluntRim times the part), the error comes from lines longer than the thickness and does
// not move with the points: the lines that reach the rim are refused above kRimLines times the thickness
// (disks within 0.63 % up to 1.25 times, 1.26 % at 2; 89-96 % on one line a face at any points); across the
// axis under OBLICAXI harmonics above kRimLinesAcrossAxis (cylinders 1.1-2.0 % at 8.3 and 12.5, within 0.55 %
// at 6.25 and below; end-on within 0.5 % at 25).
constexpr double kRimLines = 1.25;
constexpr double kRimLinesAcrossAxis = 6.0;
constexpr double kBluntRim = 0.75;
// Where two lines meet off the axis at a rim sharper than kSharpRim degrees inside the body (a lens's edge),
// the run's error grows with their length beside the rim's radius r, whatever the points and nearly whatever
// the frequency (lenses of radius 1 at k = 0.5, 1 and 2 the same to 0.2 %): lines of r / 16 gave 0.57-0.95 %
// at rims of 11 to 45 degrees, r / 8 1.3-2.2 % (0.76 % at 67, 0.40 % at 87 degrees). The lines that meet
// there are refused above r / kVerySharpRimLines below kVerySharpRim degrees, r / kSharpRimLines up to 90
// (kSharpRim: a right angle in 32-bit coordinates is not sharp).
constexpr double kSharpRim = 89.5;
constexpr double kVerySharpRim = 60.0;
constexpr double kVerySharpRimLines = 20.0;
constexpr double kSharpRimLines = 10.0;
constexpr double kFoldedBack = 1.0e-3;
// A figure equal to its limit to the rounding of the 32-bit coordinates and of the printed length is met.
constexpr double kFigureRounding = 1.0e-4;

// What the ray into the body from NODE meets first: element OPPOSITE (its image across the axis when
// ACROSS_AXIS) at DISTANCE, SIZE that line's length, PATH the shortest way along the meridian from the
// node to the point met (through a node on the axis to the image; infinite when none is that short).
struct MeridianReading : ThinPlace {
    bool across_axis = false;
    double path = std::numeric_limits<double>::infinity();
    bool joined() const { return path <= kJoinedMeridianPath * distance; }
};
// A rim where a thin part ends: line ELEMENT (of length SIZE) holds node THIN of the part (its opposite face
// at THICKNESS) and node END, at the rim; the lines within REACH of the rim need a length of at most LENGTH.
struct RimPlace {
    int32_t end = 0, element = 0, thin = 0;
    double thickness = 0.0, size = 0.0, length = 0.0, reach = 0.0;
};
std::vector<MeridianReading> meridian_readings(const MeshView& m, int32_t points);
ThinPlace thinnest_meridian_place(const std::vector<MeridianReading>& readings, int32_t points);
// The rim whose line is longest beside what it needs (element 0: none).
RimPlace thinnest_rim(const MeshView& m, const std::vector<MeridianReading>& readings);
// The sharpest rim off the axis: at NODE, RADIUS from the axis, two lines meet at ANGLE degrees inside the
// body; line ELEMENT is SIZE long where LENGTH is asked (node 0: none too long).
struct SharpRim {
    int32_t node = 0, element = 0;
    double angle = 0.0, radius = 0.0, size = 0.0, length = 0.0;
};
SharpRim sharpest_rim(const MeshView& m);
// The limit in spacings of a reading under the run's formulation and problem.
double meridian_limit(const MeridianReading& p);

// The refusals: a three-dimensional surface (after its orientation) that encloses no volume (CHK3D
// 14), has elements too long at an edge (CHK3D 16), or is thinner than its integration resolves (CHK3D 15,
// or 17 when INTEGRAT allows too few points to mend it); a meridian line of zero length (CHKAXI
// 7), a meridian that encloses no volume (CHKAXI 8) or is too thin (CHKAXI 9). Each ends the run with
// exit 3.
void check_surface_body(const MeshView& m);
void check_meridian_lengths(const MeshView& m);
void check_meridian_body(const MeshView& m);

}  // namespace zeb
