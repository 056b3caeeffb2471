// The face model over a document loaded through the real platform: detected faces, a face
// added eye by eye, a refused overlapping edit and a reset.
#include "ImageLoader.h"
#include "LoaderTestHelpers.h"
#include "SFBFacesModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace loadertest;

namespace {

LMV_POINT at(int x, int y) { return LMV_POINT{x, y}; }

class SFBFacesModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { useStagedEngine(); }
    void SetUp() override
    {
        m_image = document(photo("astronaut.png"));
        ASSERT_TRUE(settle(m_loader.loadForDisplay(m_image)));
        ASSERT_EQ(m_image->loadStatus(), LmvImage::EDITED_LOADED);
        m_model = m_image->sfbFacesModel();
        ASSERT_NE(m_model, nullptr);
    }
    void TearDown() override { ASSERT_TRUE(settle(m_loader.unloadForDisplay(m_image))); }

    ImageLoader m_loader{true};
    SharedLmvImage m_image;
    SFBFacesModel* m_model = nullptr;
};

}  // namespace

TEST_F(SFBFacesModelTest, DetectedFacesAreConfirmedAndReachTheDocument)
{
    const QList<SFBFace> faces = m_model->faces();
    ASSERT_GE(faces.size(), 1);
    for (const SFBFace& f : faces) {
        EXPECT_TRUE(f.confirmed);
        EXPECT_FALSE(f.editing);
        EXPECT_EQ(f.id, f.face.id);
    }
    // The document follows the model's accepted list from the first report after its creation.
    m_model->reset();
    EXPECT_EQ(m_model->faces().size(), faces.size());
    EXPECT_EQ(m_image->sfbFaces().size(), faces.size());
    for (const LMV_FACE& f : m_model->visibleLMVFaces())
        for (unsigned char b : f.detectorData)
            EXPECT_EQ(b, 0);
    EXPECT_TRUE(m_model->face(99).isEmpty());
    EXPECT_EQ(m_model->platform(), m_image->platform());
}

TEST_F(SFBFacesModelTest, AFaceAddedEyeByEyeGetsTheNextIdAndOverlapsAreRefused)
{
    int highest = 0;
    for (const SFBFace& f : m_model->faces())
        highest = qMax(highest, f.id);
    const SFBFace detected = m_model->faces().first();
    QSignalSpy added(m_model, &SFBFacesModel::requestFaceAdd);
    QSignalSpy deleted(m_model, &SFBFacesModel::requestFaceDelete);
    QSignalSpy updated(m_model, &SFBFacesModel::facesUpdated);

    EXPECT_EQ(m_model->addEye(at(100, 200)), 2);  // no creation yet
    m_model->startFaceCreation();
    EXPECT_TRUE(m_model->isAddingFaces());
    EXPECT_EQ(m_model->currentlyAddedFaceId(), -11);
    // The face being added is edited and not yet confirmed, in the model and in what it announced
    // (the face list leaves such a face out until it is accepted).
    ASSERT_EQ(added.size(), 1);
    for (const SFBFace& temporary : {m_model->face(-11), added.first().at(0).value<SFBFace>()}) {
        EXPECT_EQ(temporary.id, -11);
        EXPECT_TRUE(temporary.editing);
        EXPECT_FALSE(temporary.confirmed);
    }
    const QPoint inside(detected.face.left + detected.face.width / 2, detected.face.top + detected.face.height / 2);
    EXPECT_EQ(m_model->addEye(at(inside.x(), inside.y())), 2);
    EXPECT_EQ(m_model->addEye(at(100, 200)), 0);
    EXPECT_EQ(m_model->addEye(at(140, 200)), 1);
    EXPECT_EQ(m_model->addEye(at(160, 200)), 2);
    const SFBFace created = m_model->face(-11);
    EXPECT_TRUE(created.isValid());
    EXPECT_EQ(created.face.left, 76);
    EXPECT_EQ(created.face.top, 176);
    EXPECT_EQ(created.face.width, 88);
    EXPECT_EQ(created.face.height, 88);

    m_model->endFaceCreation(-11, true);
    EXPECT_FALSE(m_model->isAddingFaces());
    const int newId = highest + 1;
    EXPECT_GE(newId, 2);
    ASSERT_EQ(added.size(), 2);  // the temporary face, then the accepted one
    EXPECT_EQ(added.last().at(0).value<SFBFace>().id, newId);
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().at(0).toInt(), -11);
    EXPECT_EQ(updated.size(), 1);
    const SFBFace accepted = m_model->face(newId);
    EXPECT_TRUE(accepted.confirmed);
    EXPECT_FALSE(accepted.editing);
    EXPECT_TRUE(m_model->face(-11).isEmpty());
    EXPECT_EQ(m_model->visibleLMVFaces().size(), m_model->faces().size());

    // Dragging the new face's right eye onto the detected face makes them overlap: refused.
    m_model->startFaceEdit(newId);
    m_model->moveEye(newId, false, at(inside.x(), inside.y()));
    EXPECT_NE(m_model->face(newId).face.width, 88);
    m_model->endFaceEdit(newId);
    const SFBFace restored = m_model->face(newId);
    EXPECT_FALSE(restored.editing);
    EXPECT_EQ(restored.face.eye2X, 140);
    EXPECT_EQ(restored.face.width, 88);

    // A cancelled creation leaves no face behind and still reports the list.
    m_model->startFaceCreation();
    EXPECT_EQ(m_model->currentlyAddedFaceId(), -12);
    const int before = updated.size();
    m_model->endFaceCreation(-12, false);
    EXPECT_TRUE(m_model->face(-12).isEmpty());
    EXPECT_EQ(updated.size(), before + 1);
}
