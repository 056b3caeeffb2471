// Conversions between a colour temperature with its tint and the chromaticity of that white,
// defined in CameraReaderWhiteBalance.cpp and shared by the readers and the white-balance step.
#pragma once

namespace DNG {
void get_xy_coord(double temperature, double tint, double& x, double& y);
void getTemp(double x, double y, double& temperature, double& tint);
}
