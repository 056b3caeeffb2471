// The OpenCL buffer of a camera tone curve. Kept in a file of its own so that the CPU steps,
// which use only the table, do not pull the OpenCL manager into every program that links them.
#include "Pipe/CameraToneCurve.h"

#include "OpenCL/CLManager.h"

#include <QDebug>
#include <QMutexLocker>

#include <CL/cl.h>

cl_mem CameraToneCurve::CurveLut::lutCL()
{
    if (cl_mem b = m_lutCL.load())
        return b;
    const uint16_t* table = lut();
    QMutexLocker lock(&m_mutex);
    if (cl_mem b = m_lutCL.load())
        return b;
    cl_int error = CL_INVALID_CONTEXT;
    cl_mem buffer = nullptr;
    if (cl_context context = CLManager::instance()->context())
        buffer = clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 131072,
                                const_cast<uint16_t*>(table), &error);
    if (error != CL_SUCCESS || !buffer) {
        qDebug() << "CameraToneCurve::CurveLut::lutCL(): OpenCL error:" << error;
        return nullptr;
    }
    m_lutCL.store(buffer);
    return buffer;
}
