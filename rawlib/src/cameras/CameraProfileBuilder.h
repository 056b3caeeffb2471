#pragma once
// Camera profiles made from a raw file's own colour matrices: a matrix profile with linear
// curves that takes the decoded (white-balanced) camera values to the D50 connection space,
// written once into the library's cache folder under the MD5 of its matrix.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace CameraProfileBuilder {

struct Input
{
    QVector<double> colorMatrix1, colorMatrix2; // 3x3 XYZ to camera, row by row; empty when absent
    int illuminant1 = 0, illuminant2 = 0;        // EXIF light source codes
    double gains[3] = {1, 1, 1};                  // multipliers the decoder applied (red, green, blue)
};

// Colour temperature of an EXIF light source code, 0 when the code names none.
double illuminantTemperature(int code);

// The matrix (row by row) from decoded camera values to D50 XYZ: the colour matrix whose
// illuminant is nearest D65, inverted, the gains undone, the decoded white taken to D50 by
// Bradford adaptation. False when there is no usable matrix.
bool profileMatrix(const Input& input, double matrix[9]);

// The ICC profile of a matrix (lcms2, version 4, input class, linear curves).
QByteArray profileBytes(const double matrix[9]);

// The MD5 of a matrix, as lower-case hex: the profile's file name without its extension.
QString matrixKey(const double matrix[9]);

// The profile's path in `folder`, writing it first when it is not there yet (temporary file,
// then rename). Empty when it cannot be written.
QString writeProfile(const double matrix[9], const QString& folder);

// The library's folder for these profiles (the cache folder of the globals, else the user's
// cache location).
QString profileFolder();

} // namespace CameraProfileBuilder
