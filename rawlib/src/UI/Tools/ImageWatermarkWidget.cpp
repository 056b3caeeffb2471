/*
 * Runs the picture watermark panel and the import behind it. An import copies the chosen file into
 * the internal picture folder under a content-derived name, shows that copy, and only then writes
 * the bare name into the hot version's options. In the other direction, the tracker's signals make
 * the panel read the options again and rebuild the full path from the stored name. Both directions
 * meet in replaceImagePathInTheUi, which keeps path, tooltip, error mark and preview in step.
 */
#include "UI/Tools/ImageWatermarkWidget.h"

#include "Globals/Globals.h"
#include "Options/OptionIds.h"
#include "Utilities/Widgets/ImageLabelWidgets.h"
#include "Utilities/Widgets/LineEditControllers.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Watermark.h"
#include "Settings/XmpOptions.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
const char* const kLastImportDir = "LastRun/Tools/Watermark/LastImageImportDir";
}

namespace Watermark {

// Returns true when the folder holds the picture, whether copied now or found there; fileName() is
// then the bare name to store. On failure the name is empty.
bool ImageCopier::copyIfAbsent()
{
    if (m_copied)
        return true;
    QFile source(m_source);
    // The empty name doubles as the failure mark: an unopened file or a failed read leaves it
    // empty for the check below.
    m_fileName.clear();
    if (source.open(QIODevice::ReadOnly)) {
        QCryptographicHash sha1(QCryptographicHash::Sha1);
        if (sha1.addData(&source))
            m_fileName = QString::fromLatin1(sha1.result().toHex());
    }
    if (m_fileName.isEmpty())
        return false;
    // Equal content with equal suffix shares one file, so "Logo.PNG" and "copy.png" with the same
    // bytes both become "<hash>.png". The suffix is part of the name, so the same bytes as ".jpg"
    // are stored separately.
    m_fileName += QLatin1Char('.') + QFileInfo(m_source).suffix().toLower();
    const QString folder = internalImageDirectory();
    const QString target = folder + m_fileName;
    const QFileInfo present(target);
    // m_copied stays false here, so removeIfCopied() will not delete a picture that other layers
    // may already use.
    if (present.exists() && present.isFile())
        return true;
    // The copy runs only once the folder exists. QFile::copy does not overwrite, so an existing
    // target makes it fail.
    m_copied = QDir().mkpath(folder) && QFile::copy(m_source, target);
    if (!m_copied) {
        m_fileName.clear();
        return false;
    }
    QFile copy(target);
    // Read-only only to guard the copy: a copy that stays writable is still whole.
    (void)copy.setPermissions(copy.permissions() &
                        ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup |
                          QFileDevice::WriteOther));
    return true;
}

void ImageCopier::removeIfCopied()
{
    if (!m_copied)
        return;
    // Clean-up of a temporary or of a failed step: the answer already given stands.
    (void)QFile::remove(internalImageDirectory() + m_fileName);
    // The file is no longer ours, so a second call does nothing.
    m_copied = false;
}

} // namespace Watermark

// Builds the path field and button in one row with the preview below. Widgets are children of w,
// which deletes them; this struct only points at them.
void Ui_ImageWatermark::setupUi(QWidget* w)
{
    if (w->objectName().isEmpty())
        w->setObjectName(QStringLiteral("ImageWatermark"));
    w->resize(241, 181);
    verticalLayout = new QVBoxLayout(w);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    imagePathView = new QLineEdit(w);
    imagePathView->setObjectName(QStringLiteral("imagePathView"));
    horizontalLayout->addWidget(imagePathView);
    importImageButton = new QPushButton(w);
    importImageButton->setObjectName(QStringLiteral("importImageButton"));
    horizontalLayout->addWidget(importImageButton);
    verticalLayout->addLayout(horizontalLayout);
    imagePreviewLabel = new AspectRatioKeepingLabel(w);
    imagePreviewLabel->setObjectName(QStringLiteral("imagePreviewLabel"));
    imagePreviewLabel->setMinimumSize(20, 20);
    verticalLayout->addWidget(imagePreviewLabel);
    // Needs the button and the preview label to exist already, so it comes last.
    retranslateUi(w);
}

void Ui_ImageWatermark::retranslateUi(QWidget*)
{
    auto tr = [](const char* s) { return QApplication::translate("ImageWatermark", s); };
    importImageButton->setText(tr("Browse"));
    importImageButton->setToolTip(tr("Browse and select an image to import"));
    imagePreviewLabel->setToolTip(tr("Imported image preview"));
}

ImageWatermarkWidget::ImageWatermarkWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui_ImageWatermark)
{
    m_ui->setupUi(this);
    m_ui->imagePreviewLabel->setPixmapAlignment(Qt::AlignRight);
    m_errorState.reset(new LineEditErrorStateController(*m_ui->imagePathView, nullptr));
    new AutoSelectingTextViewController(*m_ui->imagePathView, m_ui->imagePathView);
    m_tracker = new XmpOptions::Tracker(this);
    // Both a change of hot photo and a change of its options lead to the same refresh, which reads
    // everything anew and needs no arguments.
    connect(m_tracker, &XmpOptions::Tracker::photoHotnessChanged, this, &ImageWatermarkWidget::showCurrentWatermarkInUi);
    connect(m_tracker, &XmpOptions::Tracker::hotPhotoOptionsChanged, this,
            &ImageWatermarkWidget::showCurrentWatermarkInUi);
    connect(m_ui->importImageButton, &QPushButton::clicked, this, &ImageWatermarkWidget::showImportDialog);
}

// Defined here because the header only forward-declares the error state controller, and unique_ptr
// needs the complete type to delete it.
ImageWatermarkWidget::~ImageWatermarkWidget() = default;

// Without a hot version this returns false and leaves both outputs untouched, so callers must
// initialise them.
bool ImageWatermarkWidget::getXmpOptions(int& mode, QString& fileName)
{
    AssetPtr<VersionAsset> version = m_tracker->hotVersion();
    if (version.isNull())
        return false;
    return XmpOptions::Helper(version.get(), -1).getOptions([&](const OptionList& options) {
        bool found = false;
        mode = options.getInt(OptionId::kWatermarkMode, 0, found);
        fileName = options.getString(OptionId::kWatermarkImageFilename, 0, found);
        return true;
    });
}

void ImageWatermarkWidget::showCurrentWatermarkInUi()
{
    // These defaults stand when there is no hot version: the path becomes empty and the panel is
    // cleared.
    int mode = 0;
    QString fileName;
    getXmpOptions(mode, fileName);
    // An empty name must stay an empty path; with the folder prepended it would be shown as an
    // unreadable picture.
    const QString path = fileName.isEmpty() ? QString() : Watermark::internalImageDirectory() + fileName;
    // Any mode other than 0 leaves the panel as it is. Comparing the text avoids loading the
    // picture again when an options change did not touch it, including the change made by our own
    // import.
    if (mode == 0 && m_ui->imagePathView->text() != path)
        replaceImagePathInTheUi(path, false);
}

// Returns whether a picture was loaded. With keepUiIfUnreadable an unreadable file changes
// nothing; without it the path is shown and marked as an error.
bool ImageWatermarkWidget::replaceImagePathInTheUi(const QString& path, bool keepUiIfUnreadable)
{
    const QPixmap pixmap(path);
    const bool unreadable = pixmap.isNull();
    if (unreadable && keepUiIfUnreadable)
        return false;
    m_ui->imagePathView->setText(path);
    m_ui->imagePathView->setToolTip(path.isEmpty() ? tr("File location") : path);
    // An empty path also gives a null pixmap, but it means "no watermark", so it clears the error
    // mark instead of setting it.
    if (unreadable && !path.isEmpty())
        m_errorState->setError();
    else
        m_errorState->resetError();
    m_ui->imagePreviewLabel->setPixmap(pixmap);
    return !unreadable;
}

void ImageWatermarkWidget::showImportDialog()
{
    QString folder = globals ? lmv::readText(globals->settings, QLatin1String(kLastImportDir)) : QString();
    // Used on the first import, when no folder has been remembered; value(0) gives an empty string
    // if the platform reports no pictures folder.
    if (folder.isEmpty())
        folder = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
    QStringList formats;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        formats << QString::fromLatin1(f);
    // The join supplies the separators between patterns: "png" and "jpg" give "Image Files (*.png
    // *.jpg)".
    const QString filter = QObject::tr("Image Files (*.%1);; All Files (*)").arg(formats.join(QStringLiteral(" *.")));
    const QString file = QFileDialog::getOpenFileName(globals ? globals->dialogParent() : nullptr,
                                                      QObject::tr("Select Watermark"), folder, filter);
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    // Remembered before the import, so the next dialog opens in this folder even if the picture is
    // rejected.
    if (globals)
        globals->settings.setValue(QLatin1String(kLastImportDir), QFileInfo(file).path());
    importImage(file);
}

// The order is copy, show, store. The options are written only after the copy has proved readable,
// so a failed import leaves both the panel and the layer unchanged.
bool ImageWatermarkWidget::importImage(const QString& path)
{
    Watermark::ImageCopier copier(path);
    if (!copier.copyIfAbsent()) {
        static const QString text = QObject::tr("Failed to store file %1 in %2. Probably insufficient filesystem "
                                                "permissions or not enough disk space.");
        // The two-argument arg() fills both markers in one pass, so a "%2" inside the path is not
        // taken for a marker.
        showCritical(text.arg(path, Watermark::internalImageDirectory()));
        return false;
    }
    if (replaceImagePathInTheUi(Watermark::internalImageDirectory() + copier.fileName(), true)) {
        storeImageFilenameInXmpOptions(copier.fileName());
        return true;
    }
    showCritical(tr("Invalid image watermark format."));
    // Drops the unusable file, but only if this import created it.
    copier.removeIfCopied();
    return false;
}

void ImageWatermarkWidget::storeImageFilenameInXmpOptions(const QString& fileName)
{
    AssetPtr<VersionAsset> version = m_tracker->hotVersion();
    if (version.isNull())
        return;
    XmpOptions::Helper(version.get(), -1).setOptions(tr("Replace watermark image filename"), [&](OptionList& options) {
        options.setString(OptionId::kWatermarkImageFilename, 0, fileName, false);
        return true;
    });
}

void ImageWatermarkWidget::showCritical(const QString& text)
{
    QMessageBox::critical(globals ? globals->dialogParent() : nullptr, globals ? globals->dialogTitle() : QString(),
                          text, QMessageBox::Ok);
}
