// The face list of one loaded document while the user corrects it: eyes of detected faces
// dragged, faces added eye by eye, the list reset to a new detection. Accepted changes go to
// the platform and out through facesUpdated, which the loader connects to the document's face
// list. A child of its document; GUI thread only.
#pragma once

#include "LMVRecords.h"
#include "SFBFace.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

class ImageModel;
class LmvImage;
class QLMVPlatform;

class SFBFacesModel : public QObject {
    Q_OBJECT
public:
    SFBFacesModel(QSharedPointer<LmvImage> image, QObject* parent = nullptr);

    void loadFromPlatform();
    void reset();
    void setImageModel(ImageModel* model);

    QList<SFBFace> faces() const { return getShownFaces(); }
    SFBFace face(int faceId) const { return m_faces.value(faceId, SFBFace()); }
    QList<LMV_FACE> visibleLMVFaces() const;
    QList<SFBFace> getShownFaces() const;
    bool isAddingFaces() const { return m_addingFaces; }
    int currentlyAddedFaceId() const { return m_currentlyAddedFaceId; }
    QLMVPlatform* platform() const;

public slots:
    void startFaceEdit(int faceId);
    void moveEye(int faceId, bool isLeft, LMV_POINT newPos);
    void endFaceEdit(int faceId);
    void startFaceCreation();
    unsigned short addEye(LMV_POINT pos);
    void endFaceCreation(int faceId, bool accept);
    void removeFace(int faceId);

signals:
    void requestFacelistChange();
    void requestFaceChange(SFBFace face);
    void requestFaceAdd(SFBFace face);
    void requestFaceDelete(int faceId);
    void requestFaceCreationChange(bool isCreating);
    void facesUpdated(QList<LMV_FACE> faces);

private:
    static QRectF rectOf(const LMV_FACE& face);

    // Not kept alive: the document owns the model.
    QWeakPointer<LmvImage> m_image;
    ImageModel* m_imageModel = nullptr;
    QList<QMetaObject::Connection> m_imageModelConnections;
    QMap<int, SFBFace> m_faces;
    bool m_addingFaces = false;
    int m_currentlyAddedFaceId = -1;
    int m_nextNewFaceId = -10;
};
