// The export of the incident-pressure plug-in libwavsrc.so as the solver binds it: a C routine whose
// arguments all go by address, so that a user can build a replacement library with any compiler.
#pragma once

#include <cstdint>

extern "C" {

// P (two 64-bit reals: real part, imaginary part) receives the incident pressure at the point
// (X, Y, Z) for wave number AK, load case ICAS and user wave IUSER, for the time factor exp(-i w t).
void wavsrc_(double* p, const double* x, const double* y, const double* z, const double* ak, const int32_t* icas,
             const int32_t* iuser);
}
