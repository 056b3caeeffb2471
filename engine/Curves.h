// Tone-curve builders: per-level gain tables and preference curves.
//
// A gain table holds one float a level; entry 0 is 1 and entry j the corrected level divided by j,
// so a kernel multiplies a sample by the entry of its level. Every builder fills caller-owned
// arrays completely and keeps no state.
#pragma once

// Dual gain curves over `levels` levels (256, or 65536 for 16-bit analysis). Variant 5 returns 1;
// variants 11 and 20 return 0 (outputs untouched) when a temporary table cannot be had.
int s_vfsp_dual_cor5_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                             float waveDamping, int levels);
int s_vfsp_dual_cor11_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                              float blend, int segmentDivisor, float highlightSlope, int levels);
// The 256-level form of variant 11 used by the local exposure: temporary curve on the stack, never fails.
int s_vfsp_dual_cor11_univ_1a(float* primary, float* secondary, int knee, int linearShadows, int strength,
                              float blend, int segmentDivisor, float highlightSlope);
int s_vfsp_dual_cor20_univ_1a(float* primary, float* secondary, int knee, int strength, float blend, int levels);

// Preference curves of 256 entries. Curve 1 is a factor 1 - strength * k1[j]; curves 2 to 4 an output
// level j / 255 + strength * k[j] on the scale 0..1. No clamping.
void s_vosk_cur1_1a(float* table, float strength);
void s_vosk_cur2_1a(float* table, float strength);
void s_vosk_cur3_1a(float* table, float strength);
void s_vosk_cur4_1a(float* table, float strength);

// S-shaped contrast gain tables; strength 0 gives gains of 1, strength 1 the full curve.
void s_Y3V1_univ_1a(float* gain, int n, float strength);
void s_Y3V2_univ_1a(float* gain, int n, float strength);
void s_Y3V3_univ_1a(float* gain, int n, float strength);
void s_Y3V4_univ_1a(float* gain, float strength);

// The built-in 256-entry shapes behind the preference and S-curves (k1 .. k4, kY), for tests and
// the bias stage. `which` is 1, 2, 3, 4 or 5 (kY); any other value gives NULL.
const float* curveShapeTable(int which);
