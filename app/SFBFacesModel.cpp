/*
 * Keeps the faces of one document in a map by id, each with a working state and a last accepted
 * one. Edits change the working state; endFaceEdit then either accepts it or restores the accepted
 * one. Faces being created live under negative ids until endFaceCreation hands them to the
 * platform and stores them again under the id it gives. Views follow the request signals, while
 * facesUpdated carries accepted states only.
 */
#include "SFBFacesModel.h"

#include "ImageModel.h"
#include "LmvImage.h"
#include "QLMVPlatform.h"

#include <QRectF>

namespace {

bool eyeSet(int x, int y) { return x != 0 || y != 0; }

}  // namespace

SFBFacesModel::SFBFacesModel(QSharedPointer<LmvImage> image, QObject* parent) : QObject(parent), m_image(image)
{
    qRegisterMetaType<SFBFace>("SFBFace");
    qRegisterMetaType<QList<LMV_FACE>>();
    // Nothing is connected yet, so the signals sent from here reach no one; a view has to read
    // faces() when it attaches.
    loadFromPlatform();
}

// Null once the document is gone, so callers check the result.
QLMVPlatform* SFBFacesModel::platform() const
{
    const QSharedPointer<LmvImage> image = m_image.toStrongRef();
    return image ? image->platform() : nullptr;
}

QRectF SFBFacesModel::rectOf(const LMV_FACE& face) { return QRectF(face.left, face.top, face.width, face.height); }

void SFBFacesModel::loadFromPlatform()
{
    QLMVPlatform* p = platform();
    LMV_FACE* list = nullptr;
    int count = 0;
    if (p && p->getFaceList(&list, &count) == 0 && list && count > 0) {
        for (int i = 0; i < count; ++i) {
            SFBFace f;
            f.face = list[i];
            f.savedFace = list[i];
            f.editing = false;
            f.confirmed = true;
            f.id = list[i].id;
            m_faces.insert(f.id, f);
        }
    }
    // Sent even when no list could be read, so listeners refresh in that case too.
    emit requestFacelistChange();
    emit facesUpdated(visibleLMVFaces());
}

void SFBFacesModel::reset()
{
    m_faces.clear();
    // Must come before the load, which would otherwise read the list from before the reset.
    if (QLMVPlatform* p = platform())
        p->ResetFaces();
    loadFromPlatform();
}

void SFBFacesModel::setImageModel(ImageModel* model)
{
    if (model == m_imageModel)
        return;
    for (const QMetaObject::Connection& c : m_imageModelConnections)
        disconnect(c);
    m_imageModelConnections.clear();
    m_imageModel = model;
    if (!model)
        return;
    // Clears the plain pointer when the image model dies first.
    m_imageModelConnections << connect(model, &QObject::destroyed, this, [this] { m_imageModel = nullptr; });
    // Signal to signal: the shown faces depend on the crop, so a new crop makes views rebuild.
    m_imageModelConnections << connect(model, &ImageModel::requestCropChange, this,
                                       &SFBFacesModel::requestFacelistChange);
}

QList<SFBFace> SFBFacesModel::getShownFaces() const
{
    if (!m_imageModel || !m_imageModel->hasCrop())
        return m_faces.values();
    const QTransform view = m_imageModel->viewTransform();
    const QRectF crop = m_imageModel->cropRectFullRes();
    QList<SFBFace> shown;
    for (const SFBFace& f : m_faces) {
        const QPointF left = view.map(QPointF(f.face.eye1X, f.face.eye1Y));
        const QPointF right = view.map(QPointF(f.face.eye2X, f.face.eye2Y));
        // One eye inside the crop is enough to show a face.
        if (crop.contains(left) || crop.contains(right))
            shown << f;
    }
    return shown;
}

// Copies savedFace, so a position still being dragged does not get out.
QList<LMV_FACE> SFBFacesModel::visibleLMVFaces() const
{
    QList<LMV_FACE> out;
    for (const SFBFace& f : getShownFaces()) {
        LMV_FACE r{};
        r.id = f.savedFace.id;
        r.left = f.savedFace.left;
        r.top = f.savedFace.top;
        r.width = f.savedFace.width;
        r.height = f.savedFace.height;
        r.angle = f.savedFace.angle;
        r.eye1X = f.savedFace.eye1X;
        r.eye1Y = f.savedFace.eye1Y;
        r.eye2X = f.savedFace.eye2X;
        r.eye2Y = f.savedFace.eye2Y;
        out << r;
    }
    return out;
}

// ---- editing an eye -----------------------------------------------------------------------------

void SFBFacesModel::startFaceEdit(int faceId)
{
    auto it = m_faces.find(faceId);
    if (it != m_faces.end())
        it->editing = true;
}

void SFBFacesModel::moveEye(int faceId, bool isLeft, LMV_POINT newPos)
{
    auto it = m_faces.find(faceId);
    if (it == m_faces.end())
        return;
    LMV_FACE& f = it->face;
    if (isLeft) {
        f.eye1X = newPos.x;
        f.eye1Y = newPos.y;
    } else {
        f.eye2X = newPos.x;
        f.eye2Y = newPos.y;
    }
    // The frame and angle follow from both eyes, so with one eye set they stay as they are.
    if (eyeSet(f.eye1X, f.eye1Y) && eyeSet(f.eye2X, f.eye2Y))
        QLMVPlatform::updateFaceRectAndAngle(&f);
    emit requestFaceChange(*it);
}

void SFBFacesModel::endFaceEdit(int faceId)
{
    auto it = m_faces.find(faceId);
    if (it == m_faces.end())
        return;
    const QRectF mine = rectOf(it->face);
    bool overlaps = false;
    for (auto other = m_faces.cbegin(); other != m_faces.cend(); ++other)
        if (other.key() != faceId && mine.intersects(rectOf(other->face)))
            overlaps = true;
    if (overlaps) {
        it->face = it->savedFace;
    } else if (faceId >= 0) {
        // An id from 0 up is known to the platform, which must take the change first; if it fails
        // or is gone, the edit is undone.
        QLMVPlatform* p = platform();
        if (p && p->replaceFace(&it->face) == 0)
            it->savedFace = it->face;
        else
            it->face = it->savedFace;
    } else {
        it->savedFace = it->face;
    }
    it->editing = false;
    emit requestFaceChange(*it);
    emit facesUpdated(visibleLMVFaces());
}

// ---- creating a face ----------------------------------------------------------------------------

void SFBFacesModel::startFaceCreation()
{
    // Counts down before use: the first new face gets -11, the next -12, clear of the -1 that
    // marks an empty face.
    --m_nextNewFaceId;
    SFBFace f;
    f.id = m_nextNewFaceId;
    f.editing = true;
    f.confirmed = false;
    m_faces.insert(f.id, f);
    m_addingFaces = true;
    m_currentlyAddedFaceId = f.id;
    emit requestFaceCreationChange(true);
    emit requestFaceAdd(f);
}

unsigned short SFBFacesModel::addEye(LMV_POINT pos)
{
    if (!m_addingFaces)
        return 2;
    auto it = m_faces.find(m_currentlyAddedFaceId);
    if (it == m_faces.end())
        return 2;
    // A press inside another face's frame is refused.
    for (auto other = m_faces.cbegin(); other != m_faces.cend(); ++other)
        if (other.key() != m_currentlyAddedFaceId && rectOf(other->face).contains(QPointF(pos.x, pos.y)))
            return 2;
    const LMV_FACE& f = it->face;
    // The left eye always comes first; the right one is placed only once the left is set.
    if (!eyeSet(f.eye1X, f.eye1Y)) {
        moveEye(m_currentlyAddedFaceId, true, pos);
        return 0;
    }
    if (eyeSet(f.eye2X, f.eye2Y))
        return 2;
    moveEye(m_currentlyAddedFaceId, false, pos);
    return 1;
}

void SFBFacesModel::endFaceCreation(int faceId, bool accept)
{
    auto it = m_faces.find(faceId);
    if (it == m_faces.end())
        return;
    m_addingFaces = false;
    emit requestFaceCreationChange(false);
    if (accept) {
        // Works on a copy because the platform's id is read back from it. A face created as -11
        // and given id 5 is added as 5 before -11 is removed. If the platform refuses, the new
        // face is dropped as if not accepted.
        SFBFace copy = *it;
        QLMVPlatform* p = platform();
        if (p && p->addFaces(&copy.face, 1) == 0) {
            copy.id = copy.face.id;
            copy.savedFace = copy.face;
            copy.editing = false;
            copy.confirmed = true;
            m_faces.insert(copy.id, copy);
            emit requestFaceAdd(copy);
        }
    }
    m_faces.remove(faceId);
    emit requestFaceDelete(faceId);
    emit facesUpdated(visibleLMVFaces());
}

// An unknown id leaves the map unchanged but is still signalled; the layer ignores ids it does not
// hold.
void SFBFacesModel::removeFace(int faceId)
{
    m_faces.remove(faceId);
    emit requestFaceDelete(faceId);
}
