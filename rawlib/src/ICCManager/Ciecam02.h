/*
 * Declares three stateless C functions that convert between XYZ and appearance correlates under
 * given viewing conditions, with hue in degrees.
 */
#pragma once
// CIECAM02 colour appearance correlates, exported from the library under plain names.

#define DORRIN_EXPORT __attribute__((visibility("default")))

extern "C" {
DORRIN_EXPORT void xyz2jch_ciecam02(double* J, double* C, double* h, double X, double Y, double Z, double Xw,
                                    double Yw, double Zw, double Yb, double La, double F, double c, double Nc);
// Each of the six result pointers may be null here; the other two functions write through all of
// theirs.
DORRIN_EXPORT void xyz2jchqms_ciecam02(double* J, double* C, double* h, double* Q, double* M, double* s, double X,
                                       double Y, double Z, double Xw, double Yw, double Zw, double Yb, double La,
                                       double F, double c, double Nc);
DORRIN_EXPORT void jch2xyz_ciecam02(double* X, double* Y, double* Z, double J, double C, double h, double Xw,
                                    double Yw, double Zw, double Yb, double La, double F, double c, double Nc);
}
