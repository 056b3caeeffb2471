#pragma once
// Content digests as short texts, cheap checks of TIFF structures, byte swaps.

#include "Utilities/BString.h"

class QFile;

void HashMDF(BString* path, BString& out);
void Hash(BString* path, BString& out);
void _Hash(BString* path, unsigned char* data, int length, BString& out);
void HashMem(unsigned char* data, int length, BString& out);

// A readable file positioned at TIFF data (a TIFF file, or the EXIF block of a JPEG), or null.
QFile* openHandleTiff(BString& path);
bool validateTIFFDirectory(unsigned char* buffer, int length, unsigned char* directory, bool swap);
bool validateTIFF(unsigned char* buffer, int length, int unused = 0);

void swapEndianArray16(unsigned short* values, unsigned long count);
void swapEndianArray32(unsigned int* values, unsigned long count);
void swapEndianArray64(unsigned long long* values, unsigned long count);
bool areClose(double a, double b);
