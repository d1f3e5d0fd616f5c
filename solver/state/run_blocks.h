// The solver's run-control blocks: options and sizes, frequency data, the mesh, the fluid, the loads,
// the symmetry tables, the null-field data, the anchors of the named arrays, the Gauss counts and the
// field-request tables. The command readers fill them and every later stage reads them.
// Each member's comment gives its word number (words of 4 bytes from 1), so "zebct3 word 42" reads
// as zebct3.geometry. Tables are indexed from 1 as the formulas write them: t(n), t(i, j) (see
// runtime/tables.h).
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/fixed_text.h"
#include "runtime/named_arrays.h"
#include "runtime/tables.h"

namespace zeb {

using dcomplex = std::complex<double>;

// ---------------------------------------------------------------------------------------------------
// Limits of the solver.

constexpr int32_t kMaxNodes = 30000;          // nodes of the mesh
constexpr int32_t kMaxElements = 10500;       // boundary elements
constexpr int32_t kMaxListPositions = 84000;  // node numbers of all elements (10500 elements of 8 nodes)
constexpr int32_t kMaxElementNodes = 8;       // nodes of one element
constexpr int32_t kMaxLoadCases = 10;         // PROPAGAT commands
constexpr int32_t kMaxSources = 64;           // point sources or plane waves of one load case
constexpr int32_t kMaxOrigins = 30;           // null-field expansion origins
constexpr int32_t kMaxSelected = 81;          // selected null-field terms
constexpr int32_t kMaxSelfPairs = 10;         // self-scattering pairs
constexpr int32_t kMaxTimeSteps = 2000;       // time steps of a time-domain run
constexpr int32_t kMaxHistoryNodes = 100;     // nodes whose time histories are printed
constexpr int32_t kMaxImages = 7;             // symmetry images (three planes)
constexpr int32_t kMaxPlanes = 3;             // the three coordinate planes
constexpr int32_t kMaxDiagrams = 80;          // field requests of one kind (far, near)
constexpr int32_t kMaxRequests = 160;         // far-field requests 1-80, near-field requests 81-160
constexpr int32_t kMaxDirections = 361;       // directions of one request
constexpr int32_t kMaxFieldPoints = 1500;     // near-field points of a list
constexpr int32_t kSkylinePages = 4096;       // pages of the SKYLINE store

// Codes of zebct3 words that several stages test.
constexpr int32_t kHelmholtz = 1, kNullField = 2, kCoupling = 3, kRigidBaffle = 4;  // word 3
constexpr int32_t kMemory = 1, kBlocks = 2, kSkyline = 3;                           // word 8
constexpr int32_t kSwapping = 1, kDiskstor = 2;                                     // word 9, BLOCKS priority
constexpr int32_t kGeometry3D = 1, kGeometryAxi = 2, kGeometryOblique = 3;          // word 42
constexpr int32_t kPreVor = 1, kPostVor = 2, kPostVorTest = 3;                      // word 18 (0: none)
constexpr int32_t kStoragePhase = 1, kFrequencyPhase = 2;                           // word 35 (0: none)
constexpr int32_t kFourier = 1, kQuadratic = 2;                                     // word 37, PRESSURE
constexpr int32_t kPointSources = 1, kDisplacement = 2, kScattering = 3;            // words 54-63, load kinds
// zebct4 word 1, the side of the fluid.
constexpr int32_t kExteriorFluid = 1, kInteriorFluid = 2;
// dirc7 word 7, the field being computed.
constexpr int32_t kFarField = 1, kNearField = 2;
// dirc7 words 253-412, the form of a field request: the directions at a fixed theta, at a fixed phi, or a
// list of points.
constexpr int32_t kThetaFixed = 1, kPhiFixed = 2, kPointList = 3;
// dirc7 words 413-572, the mode of a field request.
constexpr int32_t kMonostatic = 1, kBistatic = 2;

// ---------------------------------------------------------------------------------------------------
// Options and sizes.

struct Zebct3 {
    int32_t ne;                               //  1 number of elements
    int32_t n;                                //  2 number of nodes
    int32_t formulation;                      //  3 1 HELMHOLT, 2 NULLFIEL, 3 COUPLING, 4 RIGIDBAF (0 none given)
    int32_t max_degree;                       //  4 highest degree of the null-field expansions (MAXDEGRE)
    int32_t rows;                             //  5 rows of the system of the current case
    int32_t unknowns;                         //  6 unknowns (columns) of the system
    int32_t terms;                            //  7 rows x unknowns
    int32_t storage;                          //  8 1 MEMORY, 2 BLOCKS, 3 SKYLINE (0 none given)
    int32_t priority;                         //  9 BLOCKS priority: 1 SWAPPING, 2 DISKSTOR
    int32_t load_cases;                       // 10 number of load cases, at most 10
    int32_t fourier_p;                        // 11 P of FOURIER
    int32_t fourier_q;                        // 12 Q of FOURIER
    int32_t fourier_terms;                    // 13 (P+1)(2Q+1)
    int32_t nf_rows;                          // 14 K, null-field rows per expansion origin
    int32_t coupled_terms;                    // 15 extra size of the coupled formulation: n x n
    int32_t coupled_rows;                     // 16 extra size of the coupled formulation: n
    int32_t load_kinds;                       // 17 load kinds present: 0 none, 1 radiation, 2 scattering, 3 both
    int32_t generation;                       // 18 0 none, 1 PRE-VOR, 2 POST-VOR, 3 TEST
    int32_t col_unit;                         // 19 unit of MATACOL
    int32_t blc_unit;                         // 20 unit of MATABLC
    int32_t page_columns;                     // 21 one more than the largest number of columns in a page
    int32_t page_terms;                       // 22 largest number of terms in a page or block (buffer length)
    int32_t pages;                            // 23 number of pages
    int32_t records_per_page;                 // 24 records per page or block
    int32_t terms_per_record;                 // 25 terms per record
    int32_t block_dim;                        // 26 block dimension of DISKSTOR (256)
    int32_t current_page;                     // 27 current page of the assembly
    int32_t block_reads;                      // 28 reads of the block store
    int32_t block_writes;                     // 29 writes of the block store
    int32_t page_reads;                       // 30 reads of the page store
    int32_t page_writes;                      // 31 writes of the page store
    int32_t impedance;                        // 32 1 when IMPEDANC was given
    int32_t ref_velocity;                     // 33 reference velocity: 1 AVERAGE, 2 MAXIMUM, 3 NODE
    int32_t ref_node;                         // 34 node of the reference velocity
    int32_t interpolation;                    // 35 interpolation phase: 0 none, 1 STORAGE, 2 FREQUENC
    int32_t bound_files;                      // 36 bound files after interpolation: 1 deleted, 2 kept
    int32_t pressure_form;                    // 37 1 FOURIER, 2 QUADRATI
    int32_t self_pairs;                       // 38 number of self-scattering pairs
    int32_t baffle_plane;                     // 39 plane of the rigid baffle: 1 XOY, 2 XOZ, 3 YOZ
    int32_t memory_in_use;                    // 40 bytes of dynamic memory in use (the allocator's total)
    int32_t result_form;                      // 41 1 CARTESIAN, 2 ANGULAR
    int32_t geometry;                         // 42 1 3D, 2 AXI, 3 OBLIQUEA
    int32_t axi_integration;                  // 43 1 ELLIPTIC, 2 GAUSSLEG
    int32_t harmonic;                         // 44 harmonic number of an OBLIQUEA problem
    int32_t close_nodes;                      // 45 close-node technique: 0 off, 1 on
    int32_t col_page_desc[4];                 // 46-49 page descriptor of MATACOL: page number, its three table entries
    int32_t blc_page_desc[4];                 // 50-53 page descriptor of MATABLC
    Table<int32_t, kMaxLoadCases> load_kind;  // 54-63 kind of load case L: 1 sources, 2 displacement, 3 scattering
    Table<int32_t, kMaxSelfPairs> pair_radiation;   // 64-73 radiation load case of pair p
    Table<int32_t, kMaxSelfPairs> pair_scattering;  // 74-83 scattering load case of pair p
    Table2<int32_t, 3, kSkylinePages>
        page_table;  // 84-12371 (c, k) of page k: 1 first row, 2 first column, 3 next first column
};
static_assert(sizeof(Zebct3) == 12371 * 4);
extern Zebct3 zebct3;

// Frequency data and a few reals.
struct Zebct2 {
    double k;           //  1-2 wave number 2 pi f / c
    double wavelength;  //  3-4 c / f (unchanged when f is 0)
    double c;           //  5-6 sound speed
    double omega;       //  7-8 2 pi f
    double area;        //  9-10 impedance accumulator: the area sum
    float f;            // 11 frequency in Hz
    float f1;           // 12 lower bound frequency of the interpolation
    float f2;           // 13 upper bound frequency
    float time_sign;    // 14 +1.0 "+IWT", -1.0 "-IWT", 0.0 when TIMEDEP was not given
    float fmax;         // 15 highest frequency of an interpolation (MAXFREQ)
    float exterior[3];  // 16-18 x, y, z of the exterior point
};
static_assert(sizeof(Zebct2) == 18 * 4);
extern Zebct2 zebct2;

// The sign of the run's time convention: +1 for "+IWT", -1 for "-IWT" and when no TIMEDEP was given.
inline double time_convention_sign() { return zebct2.time_sign == 1.0f ? 1.0 : -1.0; }

// Pi and the per-load accumulators of the impedance and self-scattering.
struct Zebct1 {
    double pi;                            //   1-2 3.141592653589793
    Table<dcomplex, kMaxLoadCases> q;     //   3-42 Q(L): pressure times normal velocity of load case L
    Table<dcomplex, kMaxLoadCases> vav;   //  43-82 VAV(L): average normal velocity of load case L
    Table<dcomplex, kMaxLoadCases> vref;  //  83-122 VREF(L): reference velocity of load case L
    Table<dcomplex, kMaxSelfPairs> self;  // 123-162 C(p): self-scattering integral of pair p
};
static_assert(sizeof(Zebct1) == 162 * 4);
extern Zebct1 zebct1;

extern Name8 zebct0;  // the job name

struct Zebct4 {
    int32_t fluid_side;  // 1 1 exterior, 2 interior
};
extern Zebct4 zebct4;

// ---------------------------------------------------------------------------------------------------
// Time domain.

struct Zebtrn1 {
    int32_t analysis;                               //   1 1 harmonic, 2 time domain
    int32_t step;                                   //   2 current time step
    int32_t steps;                                  //   3 number of time steps, at most 2000
    int32_t history_count;                          //   4 number of time-history nodes, at most 100
    Table<int32_t, kMaxHistoryNodes> history_node;  //   5-104 node i
    int32_t td_rows;                                // 105 rows of the time-domain matrices
    int32_t td_columns;                             // 106 columns
    int32_t td_terms;                               // 107 terms
    int32_t signal_duration;                        // 108 duration of the incident signal
    int32_t signal_kind;                            // 109 1 SINUSOID, 2 COSINUSO, 3 SQUARE
    int32_t unused110_112[3];                       // 110-112
};
static_assert(sizeof(Zebtrn1) == 112 * 4);
extern Zebtrn1 zebtrn1;

struct Zebtrn8 {
    float dt;        // 1 time step (0.0: not given)
    float source_z;  // 2 position of the source origin along z
};
extern Zebtrn8 zebtrn8;

// Anchors of the time-domain named arrays (64-bit real reference element in words 1-2, index word 3).
extern Anchor<double> zebtrn2;  // "H" time-domain matrix
extern Anchor<double> zebtrn3;  // "R"
extern Anchor<double> zebtrn4;  // "PINCTR" incident pressure of the time step
extern Anchor<double> zebtrn5;  // "G"
extern Anchor<double> zebtrn6;  // "PTR" pressure history
extern Anchor<double> zebtr10;  // "PF" field-point pressures

extern double zebtrn7[6144];  // time-domain work array

struct Zebtrn9 {
    int32_t info;   // 1 unit of INFO
    int32_t math;   // 2 unit of MATH
    int32_t matg;   // 3 unit of MATG
    int32_t matid;  // 4 unit of MATID
};
extern Zebtrn9 zebtrn9;

// ---------------------------------------------------------------------------------------------------
// Mesh and fluid. The mesh blocks are parameterised by their limits: the mesh checker reads the same
// commands into smaller ones.

template <int32_t NodeMax>
struct Xyzpt1Of {
    Table2<float, 3, NodeMax> xyz;  // XYZ(c, i): x, y, z of node i (x is the radius of an axisymmetric mesh)
};
template <int32_t NodeMax>
struct Xyzpt2Of {
    Table<int32_t, NodeMax> noda;  // NODA(i): fourth value of node i's record, truncated
    Table<int32_t, NodeMax> nodb;  // NODB(i): fifth value
};
// The element types of the ELEMENTS command by their type code: the 3-node generating line of an
// axisymmetric body, the 4-node element (read, never integrated), the 6-node triangle and the 8-node
// quadrilateral of a three-dimensional surface.
constexpr int32_t kInteg3 = 1, kInteg4 = 2, kInteg6 = 3, kInteg8 = 4;

struct ElementKind {
    std::string_view name;  // keyword of the ELEMENTS command
    int32_t code;           // type code (elemen ITYP)
    int32_t nodes;          // nodes of the element in LIST
    int32_t corners;        // corner nodes, which come first in the element's node list
};
inline constexpr ElementKind kElementKinds[] = {
    {"INTEG3", kInteg3, 3, 2}, {"INTEG4", kInteg4, 4, 4}, {"INTEG6", kInteg6, 6, 3}, {"INTEG8", kInteg8, 8, 4}};

// The kind of type code CODE; nullptr for a code that is none of them.
constexpr const ElementKind* element_kind(int32_t code) {
    return code >= kInteg3 && code <= kInteg8 ? &kElementKinds[code - 1] : nullptr;
}
// Node count of type code CODE, 0 for a code that is no element type.
constexpr int32_t element_nodes(int32_t code) {
    const ElementKind* k = element_kind(code);
    return k ? k->nodes : 0;
}

template <int32_t ElemMax, int32_t ListMax>
struct ElemenOf {
    int32_t nl;                    // 1 last position used in LIST
    int32_t unused2;               // 2
    Table<int32_t, ElemMax> ityp;  // 3.. ITYP(e), type code of element e: 1 INTEG3, 2 INTEG4, 3 INTEG6, 4 INTEG8
    Table<int32_t, ElemMax> ideb;  // 3+ElemMax.. IDEB(e), position in LIST of element e's first node
    Table<int32_t, ListMax> list;  // 3+2 ElemMax.. node numbers of the elements one after the other
    // Node k of element e, LIST(IDEB(e) + k - 1).
    int32_t node(int32_t e, int32_t k) const { return list(ideb(e) + k - 1); }
    // The nodes of element e, as many as its type has.
    std::span<const int32_t> nodes(int32_t e) const {
        return std::span<const int32_t>(list.ptr(ideb(e)), element_nodes(ityp(e)));
    }
    static constexpr int32_t max_elements = ElemMax;
    static constexpr int32_t max_list = ListMax;
};

// The node and element counts the NODES and ELEMENTS readers accept: the solver's limits unless a program
// that reads the same commands into these blocks sets smaller ones before its command loop (never larger:
// the blocks are sized to the solver's).
struct MeshLimits {
    int32_t nodes = kMaxNodes;
    int32_t elements = kMaxElements;
};
extern MeshLimits mesh_limits;

using Xyzpt1 = Xyzpt1Of<kMaxNodes>;
using Xyzpt2 = Xyzpt2Of<kMaxNodes>;
using Elemen = ElemenOf<kMaxElements, kMaxListPositions>;
static_assert(offsetof(Elemen, ideb) == (10503 - 1) * 4 && offsetof(Elemen, list) == (21003 - 1) * 4);
extern Xyzpt1 xyzpt1;
extern Xyzpt2 xyzpt2;
extern Elemen elemen;

// The line of the command file where each element's record began, which ELEMENTS notes and the mesh check
// names when it refuses the element; 0 for an element not read from a record.
struct Elemln {
    Table<int32_t, kMaxElements> line;  // LINE(e)
};
extern Elemln elemln;

struct Mater {
    float bulk;     // 1 first value of MATERIAL: the bulk modulus
    float density;  // 2 second value: the density
};
extern Mater mater;

// ---------------------------------------------------------------------------------------------------
// Loads.

struct Sourc1 {
    Table2<float, kMaxSources, kMaxLoadCases> qs;  //    1-640 QS(s, L): strength of source s of case L
    Table2<float, kMaxSources, kMaxLoadCases> xs;  //  641-1280 XS(s, L)
    Table2<float, kMaxSources, kMaxLoadCases> ys;  // 1281-1920 YS(s, L)
    Table2<float, kMaxSources, kMaxLoadCases> zs;  // 1921-2560 ZS(s, L)
};
extern Sourc1 sourc1;
extern Table<int32_t, kMaxLoadCases> sourc2;  // NSRC(L): number of point sources of case L

struct Ondpl1 {
    Table2<float, kMaxSources, kMaxLoadCases> amp;     //    1-640 AMP(w, L): amplitude of wave w of case L
    Table2<double, kMaxSources, kMaxLoadCases> theta;  //  641-1920 polar angle in radians
    Table2<double, kMaxSources, kMaxLoadCases> phi;    // 1921-3200 azimuth in radians
};
static_assert(offsetof(Ondpl1, theta) == 640 * 4 && offsetof(Ondpl1, phi) == 1920 * 4);
extern Ondpl1 ondpl1;
// NPW(L): plane waves of scattering case L (1-64), -p for the user incident pressure of parameter p, else 0.
extern Table<int32_t, kMaxLoadCases> ondpl2;

// Anchor block of the displacement arrays of one component: one array of n values per load case
// (double complex reference element in words 1-4, the index word of case L in word 4 + L).
struct DisplacementAnchor {
    Table<Anchor<dcomplex>, kMaxLoadCases> data;  // the array of load case L
};
extern DisplacementAnchor depla1;  // "DEPLAX"
extern DisplacementAnchor depla2;  // "DEPLAY"
extern DisplacementAnchor depla3;  // "DEPLAZ"

// ---------------------------------------------------------------------------------------------------
// Symmetry.

struct Sympb1 {
    Table2<float, kMaxImages, 3> sgna;  //  1-21 SGNA(k, c): factor of coordinate c in free-plane image k
    Table2<float, kMaxImages, 3> sgnb;  // 22-42 SGNB(k, c): the same for the load-symmetry planes
};
extern Sympb1 sympb1;

struct Sympb2 {
    int32_t ng;                                      //  1 geometry symmetry planes
    int32_t ns;                                      //  2 planes with symmetric load
    int32_t na;                                      //  3 planes with antisymmetric load
    int32_t nf;                                      //  4 free planes, NG - NS - NA
    int32_t nload;                                   //  5 load planes, NS + NA
    int32_t free_images;                             //  6 images of the free planes, 2^NF - 1
    int32_t load_images;                             //  7 images of the load planes
    int32_t cases;                                   //  8 decomposition cases
    int32_t chpb_unit;                               //  9 unit of CHPB
    int32_t mail_unit;                               // 10 unit of MAIL
    int32_t full_nodes;                              // 11 node count of the complete problem
    int32_t full_nf;                                 // 12 NF of the complete problem
    int32_t decomposed;                              // 13 1 when DECOMPOS was given
    int32_t resp_unit;                               // 14 unit of RESP
    int32_t resp_records;                            // 15 records of RESP per load case
    int32_t resp_terms;                              // 16 terms per record of RESP
    int32_t current_case;                            // 17 current decomposition case
    Table<int32_t, 3> geom_planes;                   // 18-20 codes of the geometry planes (1 XOY, 2 XOZ, 3 YOZ)
    Table<int32_t, 3> sym_planes;                    // 21-23 codes of the symmetric-load planes
    Table<int32_t, 3> anti_planes;                   // 24-26 codes of the antisymmetric-load planes
    Table<int32_t, 3> free_planes;                   // 27-29 codes of the free planes
    Table<int32_t, 3> load_planes;                   // 30-32 symmetric then antisymmetric load planes
    Table<int32_t, kMaxElements> elem_flag;          // 33-10532 element e: 1 generating, 2 image
    Table<int32_t, kMaxNodes> node_flag;             // 10533-40532 node i: 1, 2 or 0
    Table2<int32_t, kMaxElements, kMaxImages> imel;  // 40533-114032 IMEL(e, k)
    Table2<int32_t, kMaxNodes, kMaxImages> inod;     // 114033-324032 INOD(i, k)
};
static_assert(sizeof(Sympb2) == 324032 * 4);
extern Sympb2 sympb2;

// ---------------------------------------------------------------------------------------------------
// Null-field data and Gauss counts.

extern Table<double, 82 * 82> cnuct1;  // PLM(n^2 + n + m + 1): P_n^m(cos theta) of the current point

struct Cnuct2 {
    double cnorm;                        // 1-2 normalisation of the null-field equations
    Table2<float, 3, kMaxOrigins> orig;  // 3-92 ORIG(c, j): coordinates of origin j
};
extern Cnuct2 cnuct2;

struct Cnuct3 {
    int32_t nterms;                     //  1 number of selected null-field terms
    int32_t norigins;                   //  2 number of expansion origins
    int32_t current_origin;             //  3 current origin of the assembly
    Table<int32_t, kMaxSelected> ideg;  //  4-84 degree of term k
    Table<int32_t, kMaxSelected> iord;  // 85-165 order of term k
};
extern Cnuct3 cnuct3;

// The null-field rows taken about the centre alone, the default origin.
inline bool centre_alone_origin() {
    const float* o = cnuct2.orig.column(1);
    return cnuct3.norigins == 1 && o[0] == 0.0f && o[1] == 0.0f && o[2] == 0.0f;
}

struct Gauss1 {
    int32_t ng1;   // 1 Gauss points of the integral equations, first direction
    int32_t ng2;   // 2 second direction
    int32_t ng3;   // 3 Gauss points of the null-field equations, first direction
    int32_t ng4;   // 4 second direction
    int32_t nmax;  // 5 set by the Gauss set-up of the assembly
};
extern Gauss1 gauss1;

// ---------------------------------------------------------------------------------------------------
// Anchors of the named arrays of the system (double complex reference element in words 1-4, index
// word 5).

struct Matri9 {
    Anchor<dcomplex> b;  // 1-5 "B": reference element and index word
    int32_t ld;          // 6 leading dimension of B (the number of rows)
};
extern Anchor<dcomplex> matri1;  // "A" system matrix
extern Anchor<dcomplex> matri2;  // "BLC" block buffer of DISKSTOR
extern Anchor<dcomplex> matri3;  // "CDA" page buffer of MATACOL
extern Anchor<dcomplex> matri4;  // "CDA2" page buffer of MATABLC
extern Anchor<dcomplex> matri5;  // "CDB"
extern Anchor<dcomplex> matri6;  // "CDB2"
extern Anchor<dcomplex> matri7;  // "ZWRK" null-field work
extern Anchor<dcomplex> matri8;  // "ACOL8" element column buffer
extern Matri9 matri9;            // "B" right-hand sides
extern Anchor<dcomplex> matr10;  // "BVOR" right-hand sides of post-generation
extern Anchor<dcomplex> matr11;  // "PRSINC" incident pressures

extern Table2<dcomplex, 8, kMaxSelected> matri0;  // W(node, term): null-field value terms
extern Table<double, kMaxNodes> matr13;           // ALPHAS(i): free term of node i

// ---------------------------------------------------------------------------------------------------
// Field requests: request d is far-field diagram d (1-80) or near-field request d - 80 (81-160).

extern Table2<double, kMaxRequests, kMaxDirections> dirc5;  // ANG(d, j): angle of direction j of request d, radians

struct Dirc6 {
    Table<float, kMaxDiagrams> distance;  //    1-80 distance of near-field request 80 + k
    Table<float, kMaxRequests> step;      //   81-240 sweep step of request d
    Table<float, kMaxRequests> fixed;     //  241-400 fixed angle of request d
    Table<float, kMaxRequests> start;     //  401-560 start of the sweep
    Table<float, kMaxRequests> end;       //  561-720 end of the sweep
    Table<float, kMaxFieldPoints> px;     //  721-2220 x of near-field point j
    Table<float, kMaxFieldPoints> py;     // 2221-3720 y
    Table<float, kMaxFieldPoints> pz;     // 3721-5220 z
};
static_assert(sizeof(Dirc6) == 5220 * 4);
extern Dirc6 dirc6;

struct Dirc7 {
    int32_t nfar;                              //   1 far-field diagrams
    int32_t mono_records;                      //   2 records per monostatic vector
    int32_t pat_unit;                          //   3 unit of PAT
    int32_t vecmst_unit;                       //   4 unit of VECMST
    int32_t mono_values;                       //   5 values per record
    int32_t mono_record_bytes;                 //   6 record length in bytes
    int32_t field_kind;                        //   7 current field computation: 1 far field, 2 near field
    int32_t field_count;                       //   8 diagrams of that kind
    int32_t field_offset;                      //   9 request number of its diagram 0: 0 far, 80 near
    int32_t nnear;                             //  10 near-field requests
    int32_t npoints;                           //  11 near-field points
    int32_t patfl_unit;                        //  12 unit of PATFL
    Table<int32_t, kMaxDiagrams> matdir_unit;  //  13-92 unit of MATDIR file j
    Table<int32_t, kMaxDiagrams> mtdrsm_unit;  //  93-172 unit of MTDRSM file j
    Table<int32_t, kMaxDiagrams> nmiss;        // 173-252 extra terms of diagram j
    Table<int32_t, kMaxRequests> form;         // 253-412 form of request d: 1 theta fixed, 2 phi fixed, 3 points
    Table<int32_t, kMaxRequests> mode;         // 413-572 mode of request d: 1 monostatic, 2 bistatic
    Table<int32_t, kMaxRequests> ndir;         // 573-732 directions of request d
    Table2<int32_t, kMaxRequests, kMaxDirections> ord;              // 733-58492 ORD(d, j)
    Table3<int32_t, kMaxRequests, kMaxDirections, kMaxImages> img;  // IMG(d, j, s)
};
static_assert(offsetof(Dirc7, ord) == 732 * 4 && sizeof(Dirc7) == (732 + 8 * 57760) * 4);
extern Dirc7 dirc7;

// The first NNOD nodes of element IEL and their coordinates, node k at [k-1]: what every element loop
// hands to the element routines.
void gather_element(int32_t iel, int32_t nnod, int32_t* nodes, float* x, float* y, float* z);

// Load case L has an incident field (plane waves, or the user routine's pressure).
bool has_incident_field(int32_t l);

// Whether the run has surface pressures of its load cases for the judges of the solution: solved (no
// generation mode) or summed from the structural displacements (POST-VOR, POST-VOR TEST); the
// pre-generation has none.
bool has_load_pressures();

// The load cases with an incident field: a pre-generation run writes one PRESB vector for each, zebvorlink
// expects as many.
int32_t incident_field_cases();

// The start values of the run-control options, stored by inizeb after the start line: every option
// that the command file does not give keeps them.
void store_start_values();

}  // namespace zeb
