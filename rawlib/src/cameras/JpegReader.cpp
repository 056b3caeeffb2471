#include "JpegReader.h"

#include "ICameraReaderEngine.h"

JpegReader::JpegReader(ICameraReaderEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->setDataFormat(kDataFormatRendered);
}
