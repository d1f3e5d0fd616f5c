// The solver's side of the finite-element coupling as the other stages call it.
#pragma once

#include <cstdint>

namespace zeb {

// Units of the exchange and interpolation files (0 when not open).
struct Luunit {
    int32_t matb;       //  1 MATB element exchange file
    int32_t mata;       //  2 MATA inverted matrix
    int32_t vecs;       //  3 VECS
    int32_t presb;      //  4 PRESB incident pressures of the scattering cases
    int32_t presm;      //  5 PRESM monostatic right-hand sides
    int32_t vecalp;     //  6 VECALP
    int32_t mataf[2];   //  7-8 MATAF1, MATAF2
    int32_t matbxf[2];  //  9-10 MATBXF1, MATBXF2
    int32_t matbyf[2];  // 11-12 MATBYF1, MATBYF2
    int32_t matbzf[2];  // 13-14 MATBZF1, MATBZF2
};
extern Luunit luunit;

void pstifr();  // interpolated system of the interpolation phase, three dimensions
void pstifx();  // interpolated system of the interpolation phase, axisymmetric
void somprs();  // pressures summed from the structural displacements
void preef1();  // exchange files of the pre-generation mode
void preef2();  // finite-element results of the post-generation and test modes

}  // namespace zeb
