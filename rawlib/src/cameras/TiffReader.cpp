#include "TiffReader.h"

#include "ICameraReaderEngine.h"

TiffReader::TiffReader(ICameraReaderEngine* engine) : m_engine(engine)
{
    if (m_engine)
        m_engine->setDataFormat(kDataFormatRendered);
}
