/*
 * Moves a crop between the form's controls, the overlay and the settings the panel asks for.
 * m_cropRect is the crop getCropSettings reports, m_keptRect the one to return to while crop mode
 * is on; both are relative to the image as turned and flipped. toggleCropMode is where crop mode
 * is entered and left: entering parks the crop in m_keptRect and asks for the whole image, leaving
 * puts the parked crop back. Applying therefore writes the new crop into m_keptRect before it
 * leaves.
 */
#include "CropWidget.h"

#include "CropCustomRatioDialog.h"
#include "CropWidgetForm.h"
#include "CropWidgetUtils.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QSettings>

#include <cmath>

namespace {
const char* const kStyleKey = "CropOverlayStyle";
const QRectF kWhole(0.0, 0.0, 1.0, 1.0);

bool isNullRect(const QRectF& r) { return r.width() == 0.0 && r.height() == 0.0; }

// The overlay's pixel arithmetic can leave an edge dragged onto the image's edge a rounding
// error outside it (1.0000000000000002); such an edge is the image's edge.
QRectF snappedToImage(const QRectF& r)
{
    // 1.0000000000000002 is about 2e-16 off and becomes 1.0, while 0.999 stays as it is. Without
    // this kWhole.contains would turn down a crop dragged to the edge, and applying it would reset
    // the frame.
    const double tolerance = 1e-9;
    const auto snap = [tolerance](double v) {
        if (std::abs(v) < tolerance)
            return 0.0;
        if (std::abs(v - 1.0) < tolerance)
            return 1.0;
        return v;
    };
    return QRectF(QPointF(snap(r.left()), snap(r.top())), QPointF(snap(r.right()), snap(r.bottom())));
}
}  // namespace

CropWidget::CropWidget(QWidget* parent) : GenericToolWidget(parent), ui(new Ui_CropWidget)
{
    qRegisterMetaType<CropSettings>("CropSettings");
    ui->setupUi(this);
    setFixedWidth(305);
    // A style that names none of the four forms (another version's, a hand edit) is none: -1.
    m_frameStyle = lmv::readEnum(QSettings(), QLatin1String(kStyleKey), 1, CropOverlay::Grid,
                                 CropOverlay::GoldenSpiral, -1);

    QFile css(QStringLiteral(":/Style/crop-tool-styles.css"));
    if (css.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(css.readAll()));

    QSizePolicy keep = ui->resetCropButton->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ui->resetCropButton->setSizePolicy(keep);
    ui->resetCropButton->hide();
    ui->applyCropButton->hide();
    ui->startCroppingButton->show();

    // The aspect ratio follows the wheel only once it has the focus, so scrolling the panel
    // list over it leaves it.
    installWheelFilters();
    setGroupEnabler(ui->groupRadioButton);
    addEnablerGroup({ui->cropModeCheckBox, ui->startCroppingButton});
    addEnablerGroup({ui->rotateCWButton});
    addEnablerGroup({ui->verticalFlipButton});
    addEnablerGroup({ui->horizontalFlipButton});
    addEnablerGroup({ui->gridFrameButton});
    addEnablerGroup({ui->thirdsFrameButton});
    addEnablerGroup({ui->goldenRatioFrameButton});
    addEnablerGroup({ui->goldenSpiralFrameButton});
    addEnablerGroup({ui->aspectRatioComboBox});

    auto* rotate = new QAction(tr("Rotate"), this);
    rotate->setShortcut(QKeySequence(Qt::ALT + Qt::Key_R));
    connect(rotate, &QAction::triggered, this, &CropWidget::quarterTurn);
    addAction(rotate);
    auto* flipH = new QAction(tr("Flip Horizontally"), this);
    connect(flipH, &QAction::triggered, this, [this] { flip(true); });
    addAction(flipH);
    auto* flipV = new QAction(tr("Flip Vertically"), this);
    connect(flipV, &QAction::triggered, this, [this] { flip(false); });
    addAction(flipV);
    auto* crop = new QAction(tr("Crop"), this);
    crop->setShortcut(QKeySequence(Qt::Key_C));
    connect(crop, &QAction::triggered, this, [this] {
        ui->groupRadioButton->setChecked(true);
        toggleCropMode(true, true);
    });
    addAction(crop);
    auto* show = new QAction(tr("Crop Tool"), this);
    show->setShortcut(QKeySequence(Qt::Key_R));
    setupShowButton(QStringLiteral("ShowCropTool"), show, ui->showButton, true);

    connect(ui->groupRadioButton, &QRadioButton::toggled, this, &CropWidget::groupToggled);
    connect(ui->groupRadioButton, &QRadioButton::toggled, this, [this](bool on) {
        ui->helpButton->setIcon(QIcon(on ? QStringLiteral(":/Style/Images/question-on.svg")
                                         : QStringLiteral(":/Style/Images/question-off.svg")));
    });
    connect(ui->rotateCWButton, &QPushButton::clicked, rotate, &QAction::trigger);
    connect(ui->horizontalFlipButton, &QPushButton::clicked, flipH, &QAction::trigger);
    connect(ui->verticalFlipButton, &QPushButton::clicked, flipV, &QAction::trigger);

    const QList<QToolButton*> styles{ui->gridFrameButton, ui->thirdsFrameButton, ui->goldenRatioFrameButton,
                                     ui->goldenSpiralFrameButton};
    // The list order matches the FrameStyle values, since positions are cast to them below. A
    // style of -1 leaves the buttons unchecked.
    if (m_frameStyle >= 0 && m_frameStyle < styles.size())
        styles.at(m_frameStyle)->setChecked(true);
    for (int i = 0; i < styles.size(); ++i)
        connect(styles.at(i), &QToolButton::clicked, this, [this, i] { setFrameStyle(CropOverlay::FrameStyle(i)); });

    m_operation.reset(new GlobalOperationsManager::GlobalOperation);
    // Accept and cancel go through the controls and so count as the user's own choice; suspend and
    // resume pass false and leave the preference alone.
    m_operation->accept = [this] { ui->applyCropButton->click(); };
    m_operation->cancel = [this] { ui->cropModeCheckBox->setChecked(false); };
    m_operation->suspend = [this] { toggleCropMode(false, false); };
    m_operation->resume = [this] { toggleCropMode(true, false); };
}

CropWidget::~CropWidget()
{
    // The manager was given a raw pointer to the operation, so it must let go before the member is
    // freed. The overlay is a child of the target, not of this panel, and has to be deleted by
    // hand.
    if (m_manager)
        m_manager->removeOperation(m_operation.get());
    delete m_overlay.data();
    delete ui;
}

// A snapshot of the current state, so m_cropRect has to be set before the result is emitted.
// Dragging the overlay's frame does not update m_cropRect and is not reported here.
CropSettings CropWidget::getCropSettings() const
{
    CropSettings s;
    s.enabled = ui->groupRadioButton->isChecked();
    s.flipH = m_transform->isFlipH();
    s.flipV = m_transform->isFlipV();
    s.angle = double(m_transform->rotationAngle());
    s.cropRect = m_cropRect;
    return s;
}

QSizeF CropWidget::transformedImageSize() const
{
    const QRect r = m_transform->getTransformation().mapRect(QRect(0, 0, m_imageSize.width(), m_imageSize.height()));
    return QSizeF(r.width(), r.height());
}

// Switching the group off closes crop mode but leaves the preference, so switching it on again
// reopens it.
void CropWidget::groupToggled()
{
    emit requestSettingsChange(getCropSettings(), true);
    toggleCropMode(m_cropModePreference && ui->groupRadioButton->isChecked(), false);
}

void CropWidget::quarterTurn()
{
    const QTransform previous = m_transform->getTransformation();
    m_transform->rotate(90.0f);
    // A full turn is no turn: the angle runs 0, 90, 180, 270, 0.
    if (m_transform->rotationAngle() >= 360.0f)
        m_transform->rotate(-360.0f);
    applyTransformationsToCrop(previous);
    emit requestSettingsChange(getCropSettings(), true);
}

void CropWidget::flip(bool horizontal)
{
    const QTransform previous = m_transform->getTransformation();
    if (horizontal)
        m_transform->flipH();
    else
        m_transform->flipV();
    applyTransformationsToCrop(previous);
    emit requestSettingsChange(getCropSettings(), true);
}

// Undoes the previous transformation, applies the current one and shifts the result by where the
// unit square landed, so it lies in 0..1 again. If the change takes (x, y) to (-y, x), then (0.1,
// 0.2, 0.3, 0.4) becomes (-0.6, 0.1, 0.4, 0.3), the unit square starts at (-1, 0), and the result
// is (0.4, 0.1, 0.4, 0.3). The intersection cuts off rounding errors; a zero rectangle stays zero.
QRectF CropWidget::mapped(const QRectF& rect, const QTransform& previous) const
{
    const QTransform n = m_transform->getTransformation();
    const QTransform p = previous.inverted();
    const QRectF a = n.mapRect(p.mapRect(rect));
    const QRectF u = n.mapRect(p.mapRect(kWhole));
    return QRectF(a.x() - u.x(), a.y() - u.y(), a.width(), a.height()).intersected(kWhole);
}

void CropWidget::applyTransformationsToCrop(QTransform previous)
{
    m_cropRect = mapped(m_cropRect, previous);
    // The crop to return to turns as well, or leaving crop mode would restore it in the old
    // orientation.
    m_keptRect = mapped(m_keptRect, previous);
    if (m_overlay) {
        // Read before the size changes, so nothing setMaxCropSize does to the frame gets into the
        // mapping.
        const QRectF frame = m_overlay->getCropRect();
        m_overlay->setMaxCropSize(transformedImageSize());
        m_overlay->setCropRect(RectFrame(mapped(frame, previous)));
    }
}

void CropWidget::toggleCropMode(bool enabled, bool userTriggered)
{
    // Automatic switches leave the preference alone, which lets imageChanged reopen crop mode
    // after imageWillChange closed it.
    if (userTriggered)
        m_cropModePreference = enabled;
    emit requestCropModeChange(enabled, userTriggered);
    {
        // Unblocked, the box would call back through on_cropModeCheckBox_toggled and turn an
        // automatic switch into the user's.
        const bool wasBlocked = ui->cropModeCheckBox->blockSignals(true);
        ui->cropModeCheckBox->setChecked(enabled);
        ui->cropModeCheckBox->blockSignals(wasBlocked);
    }
    ui->resetCropButton->setVisible(enabled);
    ui->applyCropButton->setVisible(enabled);
    ui->startCroppingButton->setVisible(!enabled);

    if (enabled && !m_overlay && m_target) {
        // The crop is parked and the whole image requested, so the frame can be drawn larger than
        // the old crop.
        m_keptRect = m_cropRect;
        m_cropRect = kWhole;
        emit requestSettingsChange(getCropSettings(), false);
        m_overlay = new CropOverlay(m_target);
        m_overlay->setFrameStyle(CropOverlay::FrameStyle(m_frameStyle));
        m_overlay->show();
        const QSizeF m = transformedImageSize();
        m_overlay->setMaxCropSize(m);
        m_overlay->setCropRect(RectFrame(m_keptRect));
        if (isNullRect(m_keptRect) || m_keptRect == kWhole) {
            setOverlayAspectRatio(m);
            m_keptRect = m_overlay->getCropRect();
        } else {
            // Blocked, so that setting the entry does not come back as a choice of ratio and
            // reshape the frame just restored.
            const bool wasBlocked = ui->aspectRatioComboBox->blockSignals(true);
            // The ratio needs pixels: a relative 0.5 x 0.5 of 6000 x 4000 is 3000 x 2000, so 1.5
            // and not 1.
            const QRectF pixels = RectFrame(m_keptRect).fromRelativeCoordinates(QRectF(QPointF(0, 0), m));
            const double r = pixels.width() / pixels.height();
            const CropWidgetUtils::AspectRatio e = CropWidgetUtils::realToAspectRatio(r, m);
            ui->aspectRatioComboBox->setCurrentIndex(e);
            if (e == CropWidgetUtils::FreeResize)
                m_overlay->setFreeResizeMode();
            else
                m_overlay->setAspectRatioMode(r);
            ui->aspectRatioComboBox->blockSignals(wasBlocked);
        }
        if (m_manager)
            m_manager->addOperation(m_operation.get());
    } else if (!enabled && m_overlay) {
        m_overlay->hide();
        delete m_overlay.data();
        // After an apply both are equal and nothing is sent from here; otherwise the parked crop
        // comes back.
        if (m_cropRect != m_keptRect) {
            m_cropRect = m_keptRect;
            emit requestSettingsChange(getCropSettings(), userTriggered);
        }
        if (m_manager)
            m_manager->removeOperation(m_operation.get());
    }
}

void CropWidget::setOverlayAspectRatio(const QSizeF& imageSize)
{
    if (!m_overlay)
        return;
    const auto entry = CropWidgetUtils::AspectRatio(ui->aspectRatioComboBox->currentIndex());
    if (entry == CropWidgetUtils::Custom) {
        CropCustomAspectRatioDialog dialog;
        // exec runs its own event loop, in which the overlay may go, hence the second check.
        // Rejecting the dialog leaves the overlay's mode as it was.
        if (dialog.exec() == QDialog::Accepted && m_overlay)
            m_overlay->setAspectRatioMode(dialog.aspectRatio());
    } else if (entry == CropWidgetUtils::FreeResize) {
        m_overlay->setFreeResizeMode();
    } else {
        m_overlay->setAspectRatioMode(CropWidgetUtils::aspectRatioToReal(entry, imageSize));
    }
}

void CropWidget::setFrameStyle(CropOverlay::FrameStyle style)
{
    QSettings().setValue(QLatin1String(kStyleKey), int(style));
    m_frameStyle = style;
    if (m_overlay)
        m_overlay->setFrameStyle(style);
}

void CropWidget::setOverlayTarget(QWidget* target)
{
    if (!target) {
        delete m_overlay.data();
        m_target = nullptr;
        return;
    }
    m_target = target;
    if (m_overlay && ui->cropModeCheckBox->isChecked() && ui->groupRadioButton->isChecked()) {
        // The frame restarts from the parked crop on the new view. setParent hides a widget, so
        // show must follow.
        m_overlay->setCropRect(RectFrame(m_keptRect));
        m_overlay->setParent(target);
        m_overlay->show();
    }
}

// Must run before imageChanged replaces the size and settings, so that a restored crop sent out
// from here still belongs to the old image.
void CropWidget::imageWillChange() { toggleCropMode(false, false); }

void CropWidget::imageChanged(const QSize& size, const CropSettings& settings)
{
    m_imageSize = size;
    setCropSettings(settings);
    toggleCropMode(settings.enabled && m_cropModePreference, false);
}

void CropWidget::setCropSettings(const CropSettings& settings)
{
    if (ui->cropModeCheckBox->isChecked() && m_overlay) {
        // Sent before blocking, which silences this panel's signals: the parked crop restored here
        // is about to be replaced and must not go out as a change.
        emit requestCropModeChange(false, false);
        const bool wasBlocked = blockSignals(true);
        toggleCropMode(false, false);
        blockSignals(wasBlocked);
    }
    if (getCropSettings() != settings) {
        const bool wasBlocked = ui->groupRadioButton->blockSignals(true);
        ui->groupRadioButton->setChecked(settings.enabled);
        // With toggled blocked the form's own connection does not run, so the group is enabled by
        // hand.
        ui->groupBox->setEnabled(settings.enabled);
        ui->groupRadioButton->blockSignals(wasBlocked);
        m_cropRect = settings.cropRect;
        m_transform.emplace(settings);
    }
}

void CropWidget::on_cropModeCheckBox_toggled(bool checked) { toggleCropMode(checked, true); }

void CropWidget::on_aspectRatioComboBox_currentIndexChanged(int)
{
    if (!ui->cropModeCheckBox->isChecked() || !m_overlay)
        toggleCropMode(true, true);
    else
        setOverlayAspectRatio(transformedImageSize());
}

void CropWidget::on_applyCropButton_clicked()
{
    if (!m_overlay) {
        toggleCropMode(false, true);
        return;
    }
    m_cropRect = snappedToImage(m_overlay->getCropRect());
    // As a double 0.01f is slightly below 0.01, so a side of exactly 0.01 passes.
    const double minimum = double(0.01f);
    if (!isNullRect(m_cropRect) && kWhole.contains(m_cropRect) && m_cropRect.width() >= minimum &&
        m_cropRect.height() >= minimum) {
        // Making both equal first keeps toggleCropMode from restoring the old crop. The settings
        // are copied before leaving and sent once the overlay is gone.
        m_keptRect = m_cropRect;
        const CropSettings settings = getCropSettings();
        toggleCropMode(false, true);
        emit requestSettingsChange(settings, true);
        return;
    }
    m_overlay->resetCrop();
    m_cropRect = m_overlay->getCropRect();
    ui->aspectRatioComboBox->setCurrentIndex(CropWidgetUtils::Original);
}

void CropWidget::on_resetCropButton_clicked()
{
    // m_keptRect is left alone, so cancelling after a reset still returns to the parked crop.
    if (m_overlay) {
        m_overlay->resetCrop();
        m_cropRect = m_overlay->getCropRect();
    }
    ui->aspectRatioComboBox->setCurrentIndex(CropWidgetUtils::Original);
}

void CropWidget::on_startCroppingButton_clicked() { toggleCropMode(true, true); }

void CropWidget::on_helpButton_clicked()
{
    QDesktopServices::openUrl(helpUrl(QStringLiteral("/assets/redirect/v3-help-cropgroup.html")));
}
