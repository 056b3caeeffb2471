#pragma once
// The process-wide camera tone curves: each built-in curve (control points on a 0..65535 scale)
// becomes on first use a 65536-entry table from a natural cubic spline, and for the OpenCL
// filters a read-only buffer of that table.

#include <QMap>
#include <QRecursiveMutex>

#include <atomic>
#include <cstdint>

typedef struct _cl_mem* cl_mem;

class CameraToneCurve
{
public:
    typedef int eCurveType;

    struct CurveData
    {
        eCurveType type;
        const char* x;
        const char* y;
    };

    class CurveLut
    {
    public:
        explicit CurveLut(const CurveData& data) : m_data(data) {}
        CurveLut(const CurveLut&) = delete;
        CurveLut& operator=(const CurveLut&) = delete;

        const uint16_t* lut();
        cl_mem lutCL();
        void initLut();
        const CurveData& data() const { return m_data; }

    private:
        const CurveData& m_data;
        std::atomic<uint16_t*> m_lut{nullptr};
        std::atomic<cl_mem> m_lutCL{nullptr};
        QRecursiveMutex m_mutex;
    };

    static CameraToneCurve* instance();
    // The curve of a type; null when no curve has it.
    CurveLut* curve(eCurveType type) const { return m_curves.value(type, nullptr); }
    const QMap<eCurveType, CurveLut*>& curves() const { return m_curves; }

    static const CurveData s_cameraCurves[];

    CameraToneCurve();
    ~CameraToneCurve() = default; // the instance and its curves live until the process ends

private:
    QMap<eCurveType, CurveLut*> m_curves;
};
