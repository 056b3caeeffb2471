#include "cameras/CameraRawReader.h"

CameraRawReader::CameraRawReader(ICameraReaderEngine* engine, const char* family, QStringList makers)
    : m_engine(engine), m_route(engine, family, std::move(makers))
{
}
