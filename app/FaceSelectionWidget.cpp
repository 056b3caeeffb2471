/*
 * Keeps the thumbnail list, the buttons for adding a face and the cross cursor in step with a
 * faces model and the shared face tool state. setSFBFacesModel() swaps the model, rebuilds the
 * list through fill() and subscribes to the model's signals, which afterwards add or refresh
 * single rows. The buttons only ask the model to start, accept, cancel or reset. m_items maps face
 * ids to rows and has to match the list widget. updateButtonsAndCursor() derives what is shown
 * from the model and the flags, so it has to run after a change to either.
 */
#include "FaceSelectionWidget.h"

#include "AppStateManager.h"
#include "QLMVPlatform.h"
#include "SFBFacesModel.h"
#include "ui_FaceSelectionWidget.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QListWidgetItem>
#include <QPixmap>

#include <string>

namespace {
const char* const kFullWidthKey = "fullWidth";

// Looks at the top of the application's override cursor stack, so a cross set by other code counts
// too.
bool crossCursorShown()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::CrossCursor;
}
}  // namespace

FaceSelectionWidget::FaceSelectionWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui::FaceSelectionWidget)
{
    // The on_... slots have no connect() here: setupUi() joins them to the widgets by name, so
    // renaming a slot or its widget silently cuts the link.
    ui->setupUi(this);
    setFixedWidth(305);
    installWheelFilters();
    setGroupEnabler(ui->faceRadioButton);
    addEnablerGroup({ui->faceListWidget});
    addEnablerGroup({ui->controlPointsCheckBox});
    addEnablerGroup({ui->manuallyAddFaceButton});
    addEnablerGroup({ui->fdCheckBox});
    ui->faceListWidget->setContentsMargins(0, 0, 0, 0);
    ui->faceListWidget->setSpacing(2);

    m_showAction = new QAction(tr("Face Selection"), this);
    m_showAction->setShortcut(QKeySequence(Qt::Key_A));
    m_showAction->setShortcutContext(Qt::WindowShortcut);
    setupShowButton(QStringLiteral("ShowFaceSelectionTool"), m_showAction, ui->showButton, false);

    // Control points count as on only while both the group and its check box are on; this
    // connection reports the group's half of that.
    connect(ui->faceRadioButton, &QRadioButton::toggled, this,
            [this](bool on) { emit faceControlPointsToggled(on && ui->controlPointsCheckBox->isChecked()); });
    connect(ui->faceRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        // The group stays on while faces are listed.
        if (!on && m_model && !m_model->faces().isEmpty()) {
            // This call re-enters the handler with on = true, and the nested run updates the help
            // icon; hence the return right after it.
            ui->faceRadioButton->setChecked(true);
            return;
        }
        groupRadioButtonToggled(on);
    });
    updateButtonsAndCursor();
    connect(ui->helpButton, &QPushButton::clicked, this, &FaceSelectionWidget::helpButtonClicked);
    connect(AppStateManager::instance(), &AppStateManager::faceStateChanged, this,
            &FaceSelectionWidget::updateUiControls);
    // No toggled signal has announced the initial state, so the icon is set once by hand.
    groupRadioButtonToggled(ui->faceRadioButton->isChecked());
}

FaceSelectionWidget::~FaceSelectionWidget()
{
    // The override cursor is application-wide: do not leave ours behind.
    if (m_crossCursorSet && crossCursorShown())
        QGuiApplication::restoreOverrideCursor();
    delete ui;
}

SFBFacesModel* FaceSelectionWidget::sfbFacesModel() const { return m_model; }

void FaceSelectionWidget::setTitle(int count)
{
    ui->faceRadioButton->setText(tr("FACE SELECTION (%1 found)").arg(count));
}

void FaceSelectionWidget::setSFBFacesModel(SFBFacesModel* model)
{
    // Without this the previous model, if still alive, would go on changing a list that now shows
    // another model's faces.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    // Has to come before the two refreshes below, as both read m_model.
    m_model = model;
    updateButtonsAndCursor();
    ui->faceListWidget->clearSelection();
    fill();
    if (!model)
        return;
    m_modelConnections << connect(model, &SFBFacesModel::requestFacelistChange, this, &FaceSelectionWidget::fill);
    m_modelConnections << connect(model, &SFBFacesModel::requestFaceAdd, this, &FaceSelectionWidget::modelFaceAdd);
    m_modelConnections << connect(model, &SFBFacesModel::requestFaceChange, this,
                                  &FaceSelectionWidget::modelFaceUpdate);
    m_modelConnections << connect(model, &SFBFacesModel::requestFaceCreationChange, this,
                                  &FaceSelectionWidget::updateButtonsAndCursor);
}

void FaceSelectionWidget::setSuspendFaceAddition(bool suspend)
{
    m_additionSuspended = suspend;
    updateButtonsAndCursor();
}

void FaceSelectionWidget::toggleFaceSelectionEnabled(bool enabled)
{
    if (!m_items.isEmpty())
        ui->faceListWidget->setEnabled(enabled);
}

void FaceSelectionWidget::hideFD()
{
    ui->fdCheckBox->hide();
    if (ui->verticalLayout_checkboxes->count() > 1)
        delete ui->verticalLayout_checkboxes->takeAt(1);  // the row's layout; the box stays, hidden
}

void FaceSelectionWidget::fill()
{
    // clear() deletes the row items, so the pointers in m_items dangle until the next line; the
    // two must stay together.
    ui->faceListWidget->clear();
    m_items.clear();
    if (!m_model) {
        setTitle(0);
        return;
    }
    QImage full;
    if (!getFullImage(m_model->platform(), full))
        return;
    const QList<SFBFace> faces = m_model->faces();
    setTitle(faces.size());
    if (faces.isEmpty()) {
        auto* none = new QListWidgetItem(tr("No faces detected"));
        none->setTextAlignment(Qt::AlignCenter);
        none->setSizeHint(QSize(280, 92));
        ui->faceListWidget->addItem(none);
        return;
    }
    // The list holds at least one face here, which matches the constructor's rule that the group
    // cannot be switched off while faces are listed.
    ui->faceRadioButton->setChecked(true);
    for (const SFBFace& face : faces) {
        if (face.editing && !face.confirmed)
            continue;  // one being added by hand
        addFaceItem(face, full);
    }
}

bool FaceSelectionWidget::getFullImage(QLMVPlatform* platform, QImage& image)
{
    if (!platform || platform->getImage(image, true, true) != 0)
        return false;
    bool isRaw = false;
    std::string camera, lens;
    int fullWidth = 0, fullHeight = 0;
    platform->getImageProperties(&isRaw, camera, lens, &fullWidth, &fullHeight);
    // The width travels inside the image as text, so fillFaceItem() can work out the scale even
    // when the platform returned a reduced image.
    image.setText(QLatin1String(kFullWidthKey), QString::number(fullWidth));
    return true;
}

void FaceSelectionWidget::addFaceItem(const SFBFace& face, QImage image)
{
    auto* item = new QListWidgetItem;
    fillFaceItem(item, face, image);
    ui->faceListWidget->addItem(item);
    // Only real faces are entered here, so an empty m_items also means that no face row is listed.
    m_items.insert(face.id, item);
}

void FaceSelectionWidget::fillFaceItem(QListWidgetItem* item, const SFBFace& face, QImage image)
{
    // A face being edited keeps the thumbnail of its saved state until the editing ends.
    const LMV_FACE& f = face.editing ? face.savedFace : face.face;
    // An unknown full width (0 or less) would make the scale infinite: the image is taken as
    // full size then.
    const int fullWidth = image.text(QLatin1String(kFullWidthKey)).toInt();
    // Face rectangles are in full-size pixels. With an image 1000 wide and a full width of 4000, s
    // is 0.25, and a face at left 800 with width 400 is cut at 200 with width 100.
    const float s = fullWidth > 0 ? float(image.width()) / float(fullWidth) : 1.0f;
    const QRect cut(qRound(float(f.left) * s), qRound(float(f.top) * s), qRound(float(f.width) * s),
                    qRound(float(f.height) * s));
    // The aspect ratio is kept, so 80 is the longer side: a cut of 100 x 200 becomes 40 x 80.
    const QImage thumb = image.copy(cut).scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPixmap picture = QPixmap::fromImage(thumb);
    QIcon icon;
    icon.addPixmap(picture, QIcon::Normal, QIcon::Off);
    // Without a picture of its own for the selected state, Qt would tint the thumbnail of the
    // selected row.
    icon.addPixmap(picture, QIcon::Selected, QIcon::Off);
    item->setIcon(icon);
    item->setSizeHint(QSize(92, 88));
    // The selection handler finds the face by this id, so rows may be rebuilt or refreshed without
    // it holding on to any face data.
    item->setData(Qt::UserRole, face.id);
}

void FaceSelectionWidget::on_faceListWidget_itemSelectionChanged()
{
    QListWidgetItem* current = ui->faceListWidget->currentItem();
    if (!m_model || !current)
        return;
    // The "No faces detected" row carries no id.
    const QVariant id = current->data(Qt::UserRole);
    if (!id.isValid())
        return;
    // The face is read afresh from the model, so the rectangle sent is the current one and not
    // that of the thumbnail.
    const SFBFace face = m_model->face(id.toInt());
    if (face.isEmpty())
        return;
    emit faceSelected(QRect(face.face.left, face.face.top, face.face.width, face.face.height));
}

// Clicking the row that is already selected changes no selection; forwarding the click lets the
// user return to that face after moving the view.
void FaceSelectionWidget::on_faceListWidget_itemClicked() { on_faceListWidget_itemSelectionChanged(); }

void FaceSelectionWidget::on_manuallyAddFaceButton_clicked()
{
    // Switching the box on goes through its toggled slot to the shared state, so the control
    // points are requested before the model starts the new face.
    ui->controlPointsCheckBox->setChecked(true);
    if (m_model)
        m_model->startFaceCreation();
}

void FaceSelectionWidget::on_okManuallyFaceAddButton_clicked()
{
    if (m_model)
        m_model->endFaceCreation(m_model->currentlyAddedFaceId(), true);
    ui->controlPointsCheckBox->setChecked(true);
}

void FaceSelectionWidget::on_cancelManuallyFaceAddButton_clicked()
{
    // The same call as for OK, with false as the last argument: the face being added is not
    // accepted.
    if (m_model)
        m_model->endFaceCreation(m_model->currentlyAddedFaceId(), false);
}

void FaceSelectionWidget::on_resetManuallyFaceAddButton_clicked()
{
    if (m_model)
        m_model->reset();
    // Clearing the flag hides the reset button at the refresh below, until another face is added
    // or changed.
    m_facesChanged = false;
    updateButtonsAndCursor();
}

void FaceSelectionWidget::on_controlPointsCheckBox_toggled(bool bOn)
{
    // This tests the panel's own blocked flag, not the check box's. updateUiControls() sets it
    // while it mirrors the shared state, and without the test each mirrored change would be
    // written back to that state.
    if (signalsBlocked())
        return;
    // Each of the two boxes passes false for the other's switch, so switching one tool on requests
    // the other off.
    AppStateManager::instance()->setFaceState(true, bOn, false);
}

void FaceSelectionWidget::on_fdCheckBox_toggled(bool bOn)
{
    if (signalsBlocked())
        return;
    AppStateManager::instance()->setFaceState(true, false, bOn);
}

void FaceSelectionWidget::modelFaceAdd(const SFBFace& face)
{
    // A face still being edited gets no row; only its completeness matters, as that enables the OK
    // button.
    if (face.editing) {
        m_faceComplete = face.isValid();  // the placeholder of a face being added
    } else {
        if (m_items.isEmpty())
            ui->faceListWidget->clear();  // the "No faces detected" row
        QImage full;
        if (m_model && getFullImage(m_model->platform(), full)) {
            addFaceItem(face, full);
            // Counts the listed rows, so a face still being placed is not included.
            setTitle(m_items.size());
            m_facesChanged = true;
        }
    }
    updateButtonsAndCursor();
}

void FaceSelectionWidget::modelFaceUpdate(const SFBFace& face)
{
    // A finished face that already has a row gets a new thumbnail in the same item, which keeps
    // its place in the list. Other updates matter only for the face being added.
    if (!face.editing && m_items.contains(face.id)) {
        QImage full;
        if (m_model && getFullImage(m_model->platform(), full)) {
            fillFaceItem(m_items.value(face.id), face, full);
            m_facesChanged = true;
        }
        updateButtonsAndCursor();
        return;
    }
    if (m_model && face.id == m_model->currentlyAddedFaceId()) {
        m_faceComplete = face.isValid();
        updateButtonsAndCursor();
    }
}

void FaceSelectionWidget::updateButtonsAndCursor()
{
    // m_model is a QPointer and turns null when the model is destroyed, so it is tested anew at
    // each refresh.
    const bool hasModel = !m_model.isNull();
    const bool adding = hasModel && m_model->isAddingFaces();
    ui->cancelManuallyFaceAddButton->setVisible(adding);
    ui->okManuallyFaceAddButton->setVisible(adding);
    ui->instructionLabel->setVisible(adding);
    ui->manuallyAddFaceButton->setVisible(!adding);
    ui->resetManuallyFaceAddButton->setVisible(!adding && m_facesChanged);

    // Suspending disables the buttons but does not end an addition in progress: cancel and OK stay
    // visible, and the cross cursor goes until the suspension is lifted.
    const bool mayAdd = hasModel && !m_additionSuspended;
    ui->manuallyAddFaceButton->setEnabled(mayAdd);
    ui->cancelManuallyFaceAddButton->setEnabled(mayAdd);
    ui->okManuallyFaceAddButton->setEnabled(mayAdd && m_faceComplete);
    ui->resetManuallyFaceAddButton->setEnabled(hasModel);

    if (adding && !m_additionSuspended) {
        // Qt stacks override cursors. Setting a second cross on top of the first would need two
        // restores, and this method makes one, so a cross already shown is left as it is.
        if (!crossCursorShown()) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
            m_crossCursorSet = true;
        }
    } else if (crossCursorShown()) {
        QGuiApplication::restoreOverrideCursor();
        m_crossCursorSet = false;
    }
}

void FaceSelectionWidget::updateUiControls()
{
    // Blocks this panel's signals, not those of its children: the check boxes below still emit,
    // and their slots return early on the blocked flag.
    const bool wasBlocked = blockSignals(true);
    AppStateManager* state = AppStateManager::instance();
    const bool controlPoints = state->controlPointsOn();
    const bool detection = state->faceDetectionOn();
    ui->instructionLabel->setText(
        detection ? tr("<html><head/><body><p><br>Shows faces, eyes, and smiles detected by the Face Detection "
                       "library, available in the Lumivant SDK.</p></body></html>")
                  : tr("<html><head/><body><p><br>Click the left eye, then the right eye in a face that was not "
                       "automatically detected.</p></body></html>"));
    ui->controlPointsCheckBox->setChecked(controlPoints);
    ui->fdCheckBox->setChecked(detection);
    ui->instructionLabel->setVisible(detection);
    // Restores the earlier state rather than false, so a caller that had already blocked the panel
    // finds it still blocked.
    blockSignals(wasBlocked);
}

void FaceSelectionWidget::helpButtonClicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-faceselectiongroup.html")));
}

void FaceSelectionWidget::groupRadioButtonToggled(bool b)
{
    ui->helpButton->setIcon(QIcon(b ? QStringLiteral(":/Style/Images/question-on.svg")
                                    : QStringLiteral(":/Style/Images/question-off.svg")));
}
