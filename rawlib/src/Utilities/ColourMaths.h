#pragma once
// Colour maths: medians of samples, colour temperature chromaticity, HSV and HSL, the three RGB
// encodings (D display, Y linear, L lightness), XYZ, Lab and their byte forms.

unsigned short quick_select(unsigned short* samples, int count);

void calcXYFromTemp(int kelvin, double& x, double& y);
void calcUVFromTemp(int kelvin, double& u, double& v);

void RGBtoHSV(double r, double g, double b, double* h, double* s, double* v);
void HSVtoRGB(double* r, double* g, double* b, double h, double s, double v);
void RGBtoHSL(double r, double g, double b, double* h, double* s, double* l);
void HSLtoRGB(double* r, double* g, double* b, double h, double s, double l);

double DtoY(double v);
double YtoD(double v);
double YtoL(double v);
double LtoY(double v);
double DtoL(double v);
double LtoD(double v);

void RGBDtoRGBY(double r, double g, double b, double& R, double& G, double& B);
void RGBDtoRGBL(double r, double g, double b, double& R, double& G, double& B);
void RGBLtoRGBY(double r, double g, double b, double& R, double& G, double& B);
void RGBYtoRGBL(double r, double g, double b, double& R, double& G, double& B);

double RGBYGetY(double r, double g, double b);
double RGBLGetY(double r, double g, double b);
double RGBLGetL(double r, double g, double b);
double RGBYGetC(double r, double g, double b);
double RGBLGetC(double r, double g, double b);

void RGBYtoXYZ(double r, double g, double b, double& X, double& Y, double& Z);
void XYZtoRGBY(double X, double Y, double Z, double& r, double& g, double& b);
void XYZtoLab(double X, double Y, double Z, double& L, double& a, double& b, double Xn, double Yn, double Zn);
void LabtoXYZ(double L, double a, double b, double& X, double& Y, double& Z, double Xn, double Yn, double Zn);
void RGBYtoLab(double r, double g, double b, double& L, double& A, double& B);
void RGBDtoLab(double r, double g, double b, double& L, double& A, double& B);
void LabtoRGBY(double L, double a, double b, double& R, double& G, double& B);
void LabtoRGBL(double L, double a, double b, double& R, double& G, double& B);

void EncodeLab(double L, double a, double b, unsigned char& Lbyte, unsigned char& abyte, unsigned char& bbyte,
               bool percent);
void DecodeLab(unsigned char Lbyte, unsigned char abyte, unsigned char bbyte, double& L, double& a, double& b,
               bool percent);
unsigned char CastReal64toFF(double v);
double CastFFtoReal64(unsigned char byte);
