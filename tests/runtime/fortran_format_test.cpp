// Formatting under edit descriptors: one table of formats, items and the exact output that gfortran
// gives for them (every descriptor, halfway rounding, three-digit exponents, scale factors, G
// switching, asterisks, NaN and infinities, reversion, "/" and ":", repeat groups, and the layouts
// the programs print); then writes on a unit, the free-form lines and the internal reads.
#include "runtime/fortran_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/platform/record_io.h"
#include "tests/support/test_support.h"

namespace zeb::fmt {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    std::string_view format;
    List items;
    std::string_view expected;  // records joined by line feeds
};

const std::vector<Case>& table() {
    static const std::vector<Case> cases = {
        // Iw, Iw.m
        {"(I5)", List(int32_t{-1234}), "-1234"},
        {"(I4)", List(int32_t{-1234}), "****"},
        {"(I5.3)", List(int32_t{-7}), " -007"},
        {"(I5.0)", List(int32_t{0}), "     "},
        {"(I3)", List(int32_t{0}), "  0"},
        {"(I20)", List(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {"(I12)", List(int64_t{123456789012}), "123456789012"},
        {"(2I3)", List(int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}), "  1  2\n  3  4\n  5"},
        // Fw.d, rounding of exact binary values, ties to even
        {"(F4.1)", List(0.25e0), " 0.2"},
        {"(F4.1)", List(0.75e0), " 0.8"},
        {"(F4.1)", List(0.35e0), " 0.3"},
        {"(F5.2)", List(0.125e0), " 0.12"},
        {"(F5.2)", List(0.375e0), " 0.38"},
        {"(F4.0)", List(2.5e0), "  2."},
        {"(F4.0)", List(3.5e0), "  4."},
        {"(F4.0)", List(0.5e0), "  0."},
        {"(F4.0)", List(1.5e0), "  2."},
        {"(F4.2)", List(0.5e0), "0.50"},
        {"(F3.2)", List(0.5e0), ".50"},
        {"(F4.2)", List(-0.5e0), "-.50"},
        {"(F3.2)", List(-0.5e0), "***"},
        {"(F2.0)", List(0.4e0), "0."},
        {"(F1.0)", List(0.4e0), "*"},
        {"(F2.0)", List(-0.4e0), "**"},
        {"(F3.1)", List(0.04e0), "0.0"},
        {"(F3.1)", List(-0.04e0), "-.0"},
        {"(F6.1)", List(-0.0e0), "  -0.0"},
        {"(F6.1)", List(-0.01e0), "  -0.0"},
        {"(F5.1)", List(999.96e0), "*****"},
        {"(F10.2)", List(1e20), "**********"},
        {"(F10.2)", List(1e10), "**********"},
        {"(F50.40)", List(0.1e0), "        0.1000000000000000055511151231257827021182"},
        {"(F7.2)", List(-180e0), "-180.00"},
        {"(F5.2)", List(0.0e0), " 0.00"},
        {"(F3.0)", List(7e0), " 7."},
        {"(F10.3)", List(12345.678e0), " 12345.678"},
        {"(F20.15)", List(0.1f), "   0.100000001490116"},
        {"(F10.3)", List(1.2345f), "     1.235"},
        {"(F6.1)", List(-180.04f), "-180.0"},
        // scale factor on F: the value times 10**k, rounded from the exact value
        {"(1P,F12.5)", List(123.456e0), "  1234.56000"},
        {"(-1P,F12.5)", List(123.456e0), "    12.34560"},
        {"(-1PF6.0)", List(25e0), "    2."},
        {"(-1P,F6.0)", List(35e0), "    4."},
        {"(-1P,F6.0)", List(5e0), "    0."},
        {"(-1P,F6.0)", List(5.000001e0), "    1."},
        {"(-2P,F6.0)", List(150e0), "    2."},
        {"(-2P,F6.0)", List(250e0), "    2."},
        {"(-2P,F6.0)", List(149.99e0), "    1."},
        {"(-3P,F6.0)", List(0.4e0), "    0."},
        {"(-2P,F6.0)", List(49.5e0), "    0."},
        {"(-2P,F6.0)", List(50.5e0), "    1."},
        // Ew.d, Ew.dEe, three-digit exponents, scale factors
        {"(E12.5)", List(1e-100), " 0.10000E-99"},
        {"(E12.5)", List(1e-101), " 0.10000-100"},
        {"(E12.5)", List(1e300), " 0.10000+301"},
        {"(E12.5)", List(-1e-100), "-0.10000E-99"},
        {"(E12.5E3)", List(1e-100), "0.10000E-099"},
        {"(E12.5E1)", List(1e30), "************"},
        {"(E12.5E4)", List(1e30), ".10000E+0031"},
        {"(1P,E12.5)", List(1e-101), " 1.00000-101"},
        {"(1P,E12.5)", List(123.456e0), " 1.23456E+02"},
        {"(2P,E12.5)", List(123.456e0), " 12.3456E+01"},
        {"(-1P,E12.5)", List(123.456e0), " 0.01235E+04"},
        {"(-2P,E12.5)", List(123.456e0), " 0.00123E+05"},
        {"(E11.5)", List(1.5e0), "0.15000E+01"},
        {"(E10.5)", List(1.5e0), ".15000E+01"},
        {"(E10.5)", List(-1.5e0), "**********"},
        {"(E9.5)", List(1.5e0), "*********"},
        {"(E10.3)", List(-0.0e0), "-0.000E+00"},
        {"(1P,E10.3)", List(0.0e0), " 0.000E+00"},
        {"(E10.3)", List(0.0e0), " 0.000E+00"},
        {"(E50.40)", List(0.1e0), "    0.1000000000000000055511151231257827021182E+00"},
        {"(E10.1)", List(0.25e0), "   0.2E+00"},
        {"(E10.1)", List(0.35e0), "   0.3E+00"},
        {"(E10.1)", List(0.75e0), "   0.8E+00"},
        {"(1P,E10.1)", List(2.25e0), "   2.2E+00"},
        {"(1P,E10.1)", List(2.75e0), "   2.8E+00"},
        {"(1P,E9.3)", List(9.9996e0), "1.000E+01"},
        {"(E9.3)", List(0.99996e0), "0.100E+01"},
        {"(E12.5)", List(1e-310), " 0.10000-309"},
        {"(1PE10.0)", List(1.5e0), "    2.E+00"},
        {"(1PE7.0)", List(-1.5e0), "-2.E+00"},
        {"(E10.3)", List(1e99), " 0.100+100"},
        {"(E10.3)", List(9.9996e99), " 0.100+101"},
        {"(E15.7)", List(1.0e-30f), "  0.1000000E-29"},
        {"(E15.7)", List(3.4028235e38f), "  0.3402823E+39"},
        {"(1X,5E12.5)", List(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f),
         "  0.10000E+01 0.20000E+01 0.30000E+01 0.40000E+01 0.50000E+01\n  0.60000E+01 0.70000E+01"},
        // Dw.d
        {"(1P,D11.4)", List(123.456e0), " 1.2346D+02"},
        {"(D11.4)", List(1e-200), " 0.1000-199"},
        {"(D11.4)", List(-2.5e0), "-0.2500D+01"},
        // Gw.d, Gw.dEe: F or E editing by magnitude
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(0e0, 0e0, 0e0, 0e0),
         "  0.00000      0.00000      0.00       0.00     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(0.09999994e0, 0.09999994e0, 0.09999994e0, 0.09999994e0),
         " 0.999999E-01 9.999994E-02 0.100      0.100     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(0.09999996e0, 0.09999996e0, 0.09999996e0, 0.09999996e0),
         " 0.100000     0.100000     0.100      0.100     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(0.1e0, 0.1e0, 0.1e0, 0.1e0),
         " 0.100000     0.100000     0.100      0.100     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(0.5e0, 0.5e0, 0.5e0, 0.5e0),
         " 0.500000     0.500000     0.500      0.500     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(1e0, 1e0, 1e0, 1e0),
         "  1.00000      1.00000      1.00       1.00     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(123.456e0, 123.456e0, 123.456e0, 123.456e0),
         "  123.456      123.456      123.       123.     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(999999.4e0, 999999.4e0, 999999.4e0, 999999.4e0),
         "  999999.      999999.     1.000E+06  1.000E+006"},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(999999.5e0, 999999.5e0, 999999.5e0, 999999.5e0),
         " 0.100000E+07 9.999995E+05 1.000E+06  1.000E+006"},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(999999.6e0, 999999.6e0, 999999.6e0, 999999.6e0),
         " 0.100000E+07 9.999996E+05 1.000E+06  1.000E+006"},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(1e6, 1e6, 1e6, 1e6),
         " 0.100000E+07 1.000000E+06 1.000E+06  1.000E+006"},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(1e-5, 1e-5, 1e-5, 1e-5),
         " 0.100000E-04 1.000000E-05 1.000E-05  1.000E-005"},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(-5.5e0, -5.5e0, -5.5e0, -5.5e0),
         " -5.50000     -5.50000     -5.50      -5.50     "},
        {"(G13.6,1P,G13.6,G10.3,G12.3E3)", List(1.23456789e9, 1.23456789e9, 1.23456789e9, 1.23456789e9),
         " 0.123457E+10 1.234568E+09 1.235E+09  1.235E+009"},
        {"(G10.3)", List(int32_t{42}), "        42"},
        {"(G10.3)", List(std::string_view("abc")), "       abc"},
        {"(G5.3)", List(123.456e0), "*****"},
        {"(G4.3)", List(123.456e0), "****"},
        {"(G13.6)", List(-0e0), " -0.00000    "},
        {"(2P,G13.4)", List(12.5e0), "    12.50    "},
        {"(2P,G13.4)", List(12.5e5), "   12.500E+05"},
        {"(-2P,G13.4)", List(1e12), "   0.0010E+15"},
        {"(G10.1)", List(0.25e0), "   0.2    "},
        {"(G10.2)", List(0.125e0), "  0.12    "},
        {"(G10.2)", List(0.375e0), "  0.38    "},
        {"(G10.2)", List(99.5e0), "  0.10E+03"},
        {"(G10.2)", List(98.5e0), "   98.    "},
        {"(1X,1P,G13.6)", List(0.1f), "  0.100000    "},
        {"(1X,1P,G13.6)", List(1.0e-7f), "  1.000000E-07"},
        {"(1X,1P,G13.6)", List(12345678.0f), "  1.234568E+07"},
        // NaN and infinities
        {"(F8.3)", List(kInf), "Infinity"},
        {"(F8.3)", List(-kInf), "    -Inf"},
        {"(F3.3)", List(-kInf), "***"},
        {"(F2.3)", List(-kInf), "**"},
        {"(F3.3)", List(kInf), "Inf"},
        {"(F2.3)", List(kInf), "**"},
        {"(F1.3)", List(kInf), "*"},
        {"(F4.3)", List(-kInf), "-Inf"},
        {"(F9.3)", List(-kInf), "-Infinity"},
        {"(E12.3)", List(kNaN), "         NaN"},
        {"(F2.3)", List(kNaN), "**"},
        {"(F3.3)", List(kNaN), "NaN"},
        {"(G12.3)", List(kInf), "    Infinity"},
        {"(1P,E10.3)", List(-kInf), " -Infinity"},
        // A, Aw, literals, Hollerith
        {"(A3)", List(std::string_view("abcdef")), "abc"},
        {"(A8)", List(std::string_view("abc")), "     abc"},
        {"(A)", List(std::string_view("xyz")), "xyz"},
        {"(A,A)", List(std::string_view("ab"), std::string_view("cd")), "abcd"},
        {"(5HHello,1X,\"q\"\"t\",I2)", List(int32_t{3}), "Hello q\"t 3"},
        {"('it''s',1X,A)", List(std::string_view("x")), "it's x"},
        {"(2X, I 3 , ' a b ')", List(int32_t{4}), "    4 a b "},
        // positioning
        {"(A,5X)", List(std::string_view("abc")), "abc"},
        {"(A,5X,A)", List(std::string_view("abc"), std::string_view("d")), "abc     d"},
        {"(A,T10,A)", List(std::string_view("abc"), std::string_view("d")), "abc      d"},
        {"(A,T2,A)", List(std::string_view("abcdef"), std::string_view("X")), "aXcdef"},
        {"(A,TL2,A)", List(std::string_view("abcdef"), std::string_view("XYZ")), "abcdXYZ"},
        {"(A,TR2,A)", List(std::string_view("abcdef"), std::string_view("XYZ")), "abcdef  XYZ"},
        {"(A,T20)", List(std::string_view("abcdef")), "abcdef"},
        {"(A,T20,A,TL15,A)", List(std::string_view("abcdef"), std::string_view("R"), std::string_view("Q")),
         "abcdeQ             R"},
        {"(T5,I2,T1,I2)", List(int32_t{1}, int32_t{2}), " 2   1"},
        // reversion, "/", ":", repeat groups
        {"(I3,2(I2,1X),I4)",
         List(int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6}, int32_t{7}, int32_t{8},
              int32_t{9}),
         "  1 2  3    4\n 5  6    7\n 8  9"},
        {"(I3,2(I2,2(I1)),I4)",
         List(int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6}, int32_t{7}, int32_t{8},
              int32_t{9}),
         "  1 234 567   8\n 9"},
        {"(I3,2(I2,1X),3(I4))",
         List(int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}, int32_t{5}, int32_t{6}, int32_t{7}, int32_t{8},
              int32_t{9}, int32_t{10}, int32_t{11}, int32_t{12}, int32_t{13}, int32_t{14}, int32_t{15}),
         "  1 2  3    4   5   6\n   7   8   9\n  10  11  12\n  13  14  15"},
        {"(1P,E10.3,(0P,F6.1))", List(1e0, 2e0, 3e0, 4e0), " 1.000E+00   2.0\n   3.0\n   4.0"},
        {"(1P,E10.3,(F8.1))", List(1e0, 2e0, 3e0, 4e0), " 1.000E+00    20.0\n    30.0\n    40.0"},
        {"(I3,' end')", List(int32_t{1}), "  1 end"},
        {"(I3,' end', I3, ' more')", List(int32_t{1}), "  1 end"},
        {"(I3,' end', :, I3, ' more')", List(int32_t{1}), "  1 end"},
        {"(I3,' a')", List(int32_t{1}, int32_t{2}), "  1 a\n  2 a"},
        {"(/,' *',69('-'),'*')", List(), "\n *---------------------------------------------------------------------*"},
        {"('x',/)", List(), "x\n"},
        {"('x',//,'y')", List(), "x\n\ny"},
        {"(I2,2/,I2)", List(int32_t{1}, int32_t{2}), " 1\n\n 2"},
        {"(3(2X,I5))", List(int32_t{1}, int32_t{2}, int32_t{3}, int32_t{4}), "      1      2      3\n      4"},
        {"(3(2X,I5))", List(), ""},
        {"(I3)", List(), ""},
        {"(A,I3)", List(std::string_view("x")), "x"},
        {"(2(I2,:,','))", List(int32_t{1}, int32_t{2}), " 1, 2"},
        {"(2(I2,','))", List(int32_t{1}, int32_t{2}), " 1, 2,"},
        // the layouts of the listings and files
        {"(6X,'1',2X,1P,E10.4,/,6X,I3,'  ''DECB''')", List(1.5e0, int32_t{7}),
         "      1  1.5000E+00\n        7  'DECB'"},
        {"(2X,F5.1,4X,F7.2)", List(12.34f, -179.999f), "   12.3    -180.00"},
        {"(6X,3(4X,F7.1),1X,1P,2(1X,E10.3),1X,E9.3)", List(1.5f, 2.5f, -3.25f, 1.234e-5, -9.9995e10, 0.5f),
         "              1.5        2.5       -3.2   1.234E-05 -1.000E+11 5.000E-01"},
        {"(6X,1P,3(1X,E10.3),/,6X,1P,3(1X,E10.3),3X,E9.3)",
         List(1.25e-2, 2.25e-1, 3.25e0, 4.25e1, 5.25e2, 6.25e3, 7.25e4),
         "        1.250E-02  2.250E-01  3.250E+00\n        4.250E+01  5.250E+02  6.250E+03   7.250E+04"},
        {"(6X,1P,2(1X,E10.3),2X,E9.3,1X,2(1X,E10.3),1X,E9.3)",
         List(-1.5e-2f, -2.5e-2f, -3.5e-2f, -4.5e-2f, -5.5e-2f, -6.5e-2f),
         "       -1.500E-02 -2.500E-02  *********  -4.500E-02 -5.500E-02 *********"},
        {"(5X,A8)", List(std::string_view("XOY     ")), "     XOY     "},
        {"(35X,1P,E9.3,8X,0P,F7.2,/,37X,F7.1)", List(1234.5f, -12.345f, 359.95f),
         "                                   1.234E+03         -12.35\n                                       360.0"},
        {"(33X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)", List(0.5e0, -0.25e0, 0.559e0, -6.99e0, -26.565e0),
         "                                   5.000E-01 -2.500E-01  5.590E-01   -7.0  -26.57"},
        {"(3(2X,I5))", List(int32_t{10}, int32_t{-200}, int32_t{3000}), "     10   -200   3000"},
        {"(2X,I5,2X,1P,E10.3,2X,I5,2X,1P,E10.3,2X,1P,E10.3,2X,1P,E10.3)",
         List(int32_t{12}, 1e-3, int32_t{13}, -2e0, 3.14159e0, 0e0),
         "     12   1.000E-03     13  -2.000E+00   3.142E+00   0.000E+00"},
        {"(2X,I5,2X,1P,E10.3,2X,1P,E10.3,2X,1P,E10.3,2X,1P,E10.3)", List(int32_t{1}, 1.0f, 2.0f, 3.0f, 4.0f),
         "      1   1.000E+00   2.000E+00   3.000E+00   4.000E+00"},
        {"(2X,I5,2X,1P,E10.3,2X,1P,E10.3)", List(int32_t{99999}, 6.02214076e23, -1.602176634e-19),
         "  99999   6.022E+23  -1.602E-19"},
        {"(2X,I3,'.0',4X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)",
         List(int32_t{5}, 1.5e0, -2.5e0, 2.9155e0, 94.3e0, -59.04e0),
         "    5.0      1.500E+00 -2.500E+00  2.916E+00   94.3  -59.04"},
        {"(21X,F7.1,2X,F6.1,' dg',3X,1P,E9.3,3X,0P,F6.1)", List(1000.0f, 45.0f, 0.001234f, -12.34f),
         "                      1000.0    45.0 dg   1.234E-03    -12.3"},
        {"(1X,I5,3(1X,1P,E12.5),2(1X,I5))", List(int32_t{17}, 0.1f, -0.2f, 1.0e5f, int32_t{3}, int32_t{-4}),
         "    17  1.00000E-01 -2.00000E-01  1.00000E+05     3    -4"},
        {"(1X,I5,1P,3(1X,E10.3),3X,E9.3,3X,0P,F6.1)", List(int32_t{2}, 1e0, 2e0, 3e0, 4e0, 123.45e0),
         "     2  1.000E+00  2.000E+00  3.000E+00   4.000E+00    123.5"},
        {"(1X,I5,1P,3(1X,E10.3),1X,2(1X,E10.3),1X,E9.3)",
         List(int32_t{3}, -1.125e0, -2.125e0, -3.125e0, -4.125e0, -5.125e0, -6.125e0),
         "     3 -1.125E+00 -2.125E+00 -3.125E+00  -4.125E+00 -5.125E+00 *********"},
        {"(1X,I5)", List(int32_t{-12345}), " *****"},
        {"(1X,I10)", List(int32_t{2147483647}), " 2147483647"},
        {"(1X,F10.2)", List(-1234567.891e0), " **********"},
        {"(1X,5E12.5)", List(0.5e0), "  0.50000E+00"},
        {"(1X,1P,G13.6)", List(3.4028235e38f), "  3.402823E+38"},
        {"(1X,1P,3(1X,E10.3),4X,0P,F7.2)", List(1e0, 2e0, 3e0, 45.678e0),
         "   1.000E+00  2.000E+00  3.000E+00      45.68"},
        {"(1P,5(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2)", List(1.5e0, 2.5e0, 3.5e0, 4.5e0, 5.5e0, 6.5e0, 7.5e0, 8.5e0),
         "  1.500E+00  2.500E+00  3.500E+00  4.500E+00  5.500E+00  6.500E+00    7.5    8.50"},
        {"(19X,1P,E9.3,5X,0P,F6.1,3X,1P,E9.3,3X,0P,F6.1)", List(1.5e-3, 12.25e0, 2.5e-3, -0.05e0),
         "                   1.500E-03       12.2   2.500E-03     -0.1"},
        {"(11X,1P,2(1X,E10.3),2X,E9.3,1X,0P,F6.1,1X,F7.2,/,11X,3(4X,F7.1),1X,F6.1)",
         List(1.75e0, 2.75e0, 3.75e0, 4.75e0, 5.75e0, 6.75e0, 7.75e0, 8.75e0, 9.75e0),
         "             1.750E+00  2.750E+00  3.750E+00    4.8    5.75\n                   6.8        7.8        8.8    "
         "9.8"},
        {"(' I =',I5,'  p =',I3,' q =',I3,'  a =',1P,D11.4,1X,1P,D11.4)",
         List(int32_t{1}, int32_t{2}, int32_t{3}, 1e-5, -1e5), " I =    1  p =  2 q =  3  a = 1.0000D-05 -1.0000D+05"},
        {"('  Z = ',1P,D11.4,2X,1P,D11.4)", List(0.5e0, -0.5e0), "  Z =  5.0000D-01  -5.0000D-01"},
        {"('  D = ',1P,D11.4,2X,1P,D11.4,' --> ',1P,D11.4)", List(1e0, 2e0, 3e0),
         "  D =  1.0000D+00   2.0000D+00 -->  3.0000D+00"},
        {"('  Alpha (',I5,')= ',1P,E10.3)", List(int32_t{4}, 0.5e0), "  Alpha (    4)=  5.000E-01"},
        {"('  Alpha (',I5,') pecxes= ',1P,E10.3)", List(int32_t{4}, 0.5e0), "  Alpha (    4) pecxes=  5.000E-01"},
        {"(3X,'NINT2 =',I3)", List(int32_t{12}), "   NINT2 = 12"},
        {"(F10.3)", List(12.5f), "    12.500"},
        {"(1X,E10.3)", List(-0.001f), " -0.100E-02"},
    };
    return cases;
}

TEST(FortranFormat, TableOfFormatsGivesTheReferenceOutput) {
    for (const Case& c : table()) {
        std::vector<std::string> recs = records(c.format, c.items.items());
        std::string joined;
        for (std::size_t i = 0; i < recs.size(); ++i) joined += (i ? "\n" : "") + recs[i];
        EXPECT_EQ(joined, c.expected) << "format " << c.format;
    }
}

TEST(FortranFormat, FormatJoinsRecordsAndTakesComplexAndSpans) {
    EXPECT_EQ(format("(2(1X,F4.1))", std::complex<double>(1.25, -2.5)), "  1.2 -2.5");
    const double v[] = {1.0, 2.0, 3.0};
    EXPECT_EQ(format("(3F4.1)", std::span<const double>(v)), " 1.0 2.0 3.0");
    EXPECT_EQ(format("(I2,/,A)", 7, Name8("ab")), " 7\nab      ");
}

TEST(FortranFormat, PositionsAreColumnsOfTheRecordEvenBeyondItsEnd) {
    EXPECT_EQ(format("(A,T20,T5,A)", "abcdef", "Q"), "abcdQf");
    EXPECT_EQ(format("(A,T20,TL15,A)", "abcdef", "Q"), "abcdQf");
    EXPECT_EQ(format("(A,TR2,TL1,A)", "ab", "Q"), "ab Q");
}

TEST(FortranFormat, ItemOfTheWrongKindGivesAsterisks) {
    EXPECT_EQ(format("(I4,1X,F4.1,1X,A3)", 1.5, "x", 2), "**** **** ***");
}

TEST(FortranFormatDeathTest, MalformedFormatAbortsWithItsReport) {
    EXPECT_DEATH(format("(I5", 1), "bad format \"\\(I5\" at character 4: missing \\)");
    EXPECT_DEATH(format("(F5)", 1.0), "w.d");
    EXPECT_DEATH(format("(Q5)", 1), "unknown descriptor");
    EXPECT_DEATH(format("(I3.5)", 1), "m no larger than w");
    EXPECT_DEATH(format("('x')", 1), "no data descriptor");
}

TEST(FortranFormat, WriteSendsEachRecordAsALineOfTheUnit) {
    zebtest::TempDir dir;
    constexpr int kLu = 31;
    ASSERT_EQ(rio::open_unit(kLu, "listing.txt", rio::OpenOptions{}), 0);
    write(kLu, "(/,1X,I5,1P,E10.3,:,' never')", 42, 0.5);
    write(kLu, "('done')");
    ASSERT_EQ(rio::close_unit(kLu), 0);
    EXPECT_EQ(zebtest::read_file("listing.txt"), "\n    42 5.000E-01\ndone\n");
}

TEST(FreeForm, TextsUnchangedNumbersAfterABlank) {
    EXPECT_EQ(free_form("IOSTAT =", 29, " in OPNFS..."), " IOSTAT = 29 in OPNFS...");
    EXPECT_EQ(free_form("IER, NC, NL =", -1, 2, int64_t{3}), " IER, NC, NL = -1 2 3");
    EXPECT_EQ(free_form(), "");
    EXPECT_EQ(free_form("FMAX", 1.5f, 0.1f, 0.1, 100.0, 1e10f, -2.5e-5, 0.0, 12345678.0),
              " FMAX 1.5 0.1 0.1 100.0 1.0E+10 -2.5E-05 0.0 12345678.0");
    EXPECT_EQ(free_form(kNaN, -kInf, 0.05), "  NaN -Infinity 5.0E-02");
}

TEST(ReadInternal, ReadsNamesAndNumbersUnderALayout) {
    std::string name;
    int32_t i = -1, j = -1;
    EXPECT_EQ(read_internal("ZEBTST1 ", "(A6,I1,1X)", &name, &i), kReadOk);
    EXPECT_EQ(name, "ZEBTST");
    EXPECT_EQ(i, 1);
    EXPECT_EQ(read_internal("ab", "(A6,I2)", &name, &i), kReadOk);  // the text reads as padded with blanks
    EXPECT_EQ(name, "ab    ");
    EXPECT_EQ(i, 0);
    EXPECT_EQ(read_internal("12:34:56", "(3X,I2)", &i), kReadOk);
    EXPECT_EQ(i, 34);
    EXPECT_EQ(read_internal("1 2-3", "(I3,I2)", &i, &j), kReadOk);  // blanks in a field are ignored
    EXPECT_EQ(i, 12);
    EXPECT_EQ(j, -3);
    EXPECT_EQ(read_internal("xyz12", "(T4,I2,T1,A)", &i, &name), kReadOk);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(name, "xyz12");
}

TEST(ReadInternal, RealsWithImpliedDecimalsExponentsAndScale) {
    struct R {
        std::string_view text, format;
        double expected;
    };
    const R rows[] = {
        {"12345", "(F5.2)", 123.45},  {"1.5E2", "(F5.2)", 150.0},       {"15+02", "(F5.2)", 15.0},
        {"1.5d1", "(E5.2)", 15.0},    {"-1.25D-3", "(D8.0)", -1.25e-3}, {"   ", "(F3.1)", 0.0},
        {" 1.5 ", "(1P,F5.0)", 0.15}, {"1.5E3", "(1P,F5.0)", 1500.0},   {" . ", "(F3.0)", 0.0},
        {"0.1", "(G3.0)", 0.1},       {"1e-400", "(E6.0)", 0.0},
    };
    for (const R& r : rows) {
        double d = -7;
        float f = -7;
        EXPECT_EQ(read_internal(r.text, r.format, &d), kReadOk) << r.text << r.format;
        EXPECT_EQ(d, r.expected) << r.text << r.format;
        EXPECT_EQ(read_internal(r.text, r.format, &f), kReadOk) << r.text << r.format;
        EXPECT_EQ(f, float(r.expected)) << r.text << r.format;  // read in single precision, not via double
    }
    float f = 0;
    EXPECT_EQ(read_internal("0.1", "(F3.0)", &f), kReadOk);
    EXPECT_EQ(f, 0.1f);
}

TEST(ReadInternal, MalformedFieldsAndMissingRecordsAreReported) {
    int32_t i = 0;
    double d = 0;
    std::string s;
    EXPECT_EQ(read_internal("1x2", "(I3)", &i), kReadBadField);
    EXPECT_EQ(read_internal("  -", "(I3)", &i), kReadBadField);
    EXPECT_EQ(read_internal("1.5", "(I3)", &i), kReadBadField);
    EXPECT_EQ(read_internal("99999999999", "(I11)", &i), kReadBadField);
    EXPECT_EQ(read_internal("-2147483648", "(I11)", &i), kReadOk);
    EXPECT_EQ(i, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(read_internal("1.5D", "(F4.0)", &d), kReadBadField);
    EXPECT_EQ(read_internal("1.5.", "(F4.0)", &d), kReadBadField);
    EXPECT_EQ(read_internal("1e999", "(E5.0)", &d), kReadBadField);
    EXPECT_EQ(read_internal("12", "(A2)", &i), kReadBadField);  // the target does not suit the descriptor
    EXPECT_EQ(read_internal("12", "(I2)", &s), kReadBadField);
    EXPECT_EQ(read_internal("12", "(I1,/,I1)", &i, &i), kReadEnd);
    EXPECT_EQ(read_internal("12", "(I1)", &i, &i), kReadEnd);
}

}  // namespace
}  // namespace zeb::fmt
