// The face selection panel: the current image's faces as thumbnails cut from the full image
// (picking one zooms the view onto it), adding a face that detection missed by two eye clicks on
// the image (the view's face layer takes the clicks, the faces model announces the result), and
// the two face-tool switches, mirrored with the process-wide face tool state.
#pragma once

#include "GenericToolWidget.h"
#include "SFBFace.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QRect>

class QAction;
class QLMVPlatform;
class QListWidgetItem;
class SFBFacesModel;

namespace Ui {
class FaceSelectionWidget;
}

class FaceSelectionWidget : public GenericToolWidget {
    Q_OBJECT
public:
    explicit FaceSelectionWidget(QWidget* parent = nullptr);
    ~FaceSelectionWidget() override;

    void setSFBFacesModel(SFBFacesModel* model);
    SFBFacesModel* sfbFacesModel() const;
    // Crop mode: adding is suspended and the list disabled.
    void setSuspendFaceAddition(bool suspend);
    void toggleFaceSelectionEnabled(bool enabled);
    void hideFD();

    void fill();
    void updateButtonsAndCursor();

    // The uncorrected image at full size (or the reduced one the platform keeps in low-resolution
    // mode), with the full-size width in its text "fullWidth".
    static bool getFullImage(QLMVPlatform* platform, QImage& image);
    void addFaceItem(const SFBFace& face, QImage image);
    static void fillFaceItem(QListWidgetItem* item, const SFBFace& face, QImage image);

    Ui::FaceSelectionWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }
    bool facesChanged() const { return m_facesChanged; }
    bool faceComplete() const { return m_faceComplete; }
    bool additionSuspended() const { return m_additionSuspended; }

signals:
    void faceSelected(QRect faceRect);
    void faceControlPointsToggled(bool bControlPointsEnabled);
    void fdToggled(bool bEnabled);

public slots:
    void on_manuallyAddFaceButton_clicked();
    void on_faceListWidget_itemSelectionChanged();
    void on_faceListWidget_itemClicked();
    void on_okManuallyFaceAddButton_clicked();
    void on_cancelManuallyFaceAddButton_clicked();
    void on_resetManuallyFaceAddButton_clicked();
    void on_controlPointsCheckBox_toggled(bool bOn);
    void on_fdCheckBox_toggled(bool bOn);
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);
    void modelFaceAdd(const SFBFace& face);
    void modelFaceUpdate(const SFBFace& face);
    void updateUiControls();

private:
    void setTitle(int count);

    Ui::FaceSelectionWidget* ui;
    QAction* m_showAction = nullptr;
    bool m_facesChanged = false;
    bool m_faceComplete = false;
    bool m_additionSuspended = false;
    bool m_crossCursorSet = false;
    // The model belongs to its document, which may go first.
    QPointer<SFBFacesModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    QHash<int, QListWidgetItem*> m_items;
};
