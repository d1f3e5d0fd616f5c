// The readers of the solver's commands. The command loop calls each after its keyword; a reader takes
// its data from the cells that follow and stores them in the run-control blocks. Readers that take
// the second (and third) word of the command's record receive it as W2 (W3), blank when absent.
#pragma once

#include "runtime/fixed_text.h"

namespace zeb {

// The mesh, the fluid, the geometry kind and the frequency.
void zebl1();   // POINTS / NODES
void zebl2();   // ELEMENTS
void zebl3();   // MATERIAU / MATERIAL
void zebl34();  // FLUIDE / FLUID
void zebl15();  // POINTEXT / EXTERNAL
void zebl28();  // PROBLEME / PROBLEM
void zebl30();  // INTEGAXI
void zebl4();   // FREQUENC

// The formulation, storage and solution options.
void zebl9(const Name8& w2);                    // RESOLUTI / SOLVING
void zebl14(const Name8& w2);                   // ALGORITH
void zebl6();                                   // INTEGRAT
void zebl8();                                   // DEGREMAX / MAXDEGRE
void zebl17();                                  // SELECT
void zebl16();                                  // FOURIER
void zebl25();                                  // ORIGINES / ORIGINS
void zebl29();                                  // NORMALCN / NORMALNF
void zebl24();                                  // PRESSION / PRESSURE
void zebl27();                                  // RESULTAT / RESULTS
void zebl18(const Name8& w2, const Name8& w3);  // GENERATI
void zebl23(const Name8& w2);                   // INTERPOL
void zebl13(const Name8& w2);                   // PHASEDEP / TIMEDEP
void zebl12();                                  // HARMONIQ / HARMONIC

// Printing, language, analysis kind, time stepping and requested results.
void zebl0();                  // IMPRESSI / PRINTING
void zebl35(const Name8& w2);  // LANGUE, LANGUAGE
void zebl31(const Name8& w2);  // ANALYSE / ANALYSIS
void zebl32();                 // TEMPS / TIME
void zebl33();                 // INFONOEU / NODEINFO
void zebl20(const Name8& w2);  // IMPEDANC
void zebl26();                 // AUTODIFF / SELFDIFF

// Loads, symmetry and field requests.
void zebl19(const Name8& w2);  // PROPAGAT
void zebl5();                  // SYMETRIE / SYMMETRY
// A meridian (PROBLEM AXI or OBLICAXI, or a mesh of generating lines) with a plane of geometry only, which
// DECOMPOS needs too, stops the run (ZEBL5 13): the ring integrals of a meridian take no images.
void refuse_free_planes_on_meridian();
void zebl7();   // CHAMPLOI / FARFIELD
void zebl21();  // CHAMPPRO / NEARFIEL

}  // namespace zeb
