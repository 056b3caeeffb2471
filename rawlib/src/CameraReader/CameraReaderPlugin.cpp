/*
 * Settles a camera's type and subtype from its model name, matching the plug-in's table first and
 * falling back on the engine's descriptor; the results stay in the plug-in between calls.
 */
#include "CameraReader/CameraReaderPlugin.h"

#include "Metadata/ExifIds.h"
#include "cameras/CameraTableRow.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <QDebug>

namespace {

// Applied to both sides of the comparison, so case and extra spaces do not matter.
QString modelKey(const QString& model) { return model.simplified().toUpper(); }
} // namespace

QString CameraReaderPlugin::cameraSubType(ICameraImageExifList* exif)
{
    QString model = m_readerEngine ? m_readerEngine->model() : QString();
    if (model.isEmpty() && exif) {
        bool found = false;
        model = exif->getString(int(ExifId::kModel), 0, found);
    }

    m_cameraType.clear();
    const QString key = modelKey(model);
    // A row with a null type ends the table, and the first matching row wins.
    if (!key.isEmpty())
        for (const CameraTableRow* row = cameras(); row && row->type; ++row)
            if (modelKey(QString::fromLatin1(row->model)) == key) {
                m_cameraType = QString::fromLatin1(row->type);
                break;
            }
    if (m_cameraType.isEmpty() && m_readerEngine)
        m_cameraType = m_readerEngine->cameraType();

    const QString declared = m_readerEngine ? m_readerEngine->getDeclaredSubType() : QString();
    // A declared subtype replaces the stored one; otherwise a stored subtype is kept and
    // initCameraSubType is not asked again.
    if (!declared.isEmpty())
        m_cameraSubType = declared;
    else if (m_cameraSubType.isEmpty())
        initCameraSubType(model);

    if (m_cameraSubType.isEmpty()) {
        qDebug() << "Camera subtype is not initialized for type" << m_cameraType;
        return m_cameraType;
    }
    return m_cameraSubType;
}
