#pragma once
// The processor's vector-instruction level for the whole library (2: SSE2, which every
// x86-64 processor has). Classes copy it into static fields at load.

class CSIMDUtils
{
public:
    static bool checkSIMD() { return true; }
    static int getSIMDVersion() { return 2; }
};
