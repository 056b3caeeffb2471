// The file status panel.
#include "UI/Toolbars/FileStatusWidget.h"

#include "Commands/Commander.h"
#include "UI/Panels/CImageCountWidget.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Toolbars/ToolbarServices.h"
#include "Asset/VersionAsset.h"

#include <QFileInfo>

// Shows the hot version's name and folder and keeps itself registered for notices about the
// version and its image master. hotnessChanged swaps the registrations and starts whatever is not
// loaded; assetComplete and assetChanged then lead back to updateUi, which fills the labels from
// what is valid. m_version and m_master hold exactly what is registered, so they must change
// together with addAsset and removeAsset. gridChanged blanks the labels without giving up the
// registrations.
FileStatusWidget::FileStatusWidget(QWidget* parent) : QWidget(parent)
{
    setBasePriority(0);
    setupUi(this);
    if (globals && globals->style)
        globals->style->applyTo(this);
    // The image count widget's family: the interface font, sans-serif.
    QFont font = this->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(globals && globals->smallUI ? 9 : 11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    setFont(font);
    lblFolderIcon->setPixmap(
        ToolbarImages::icon(QStringLiteral("/images/folder.svg")).pixmap(QSize(16, 16), QIcon::Normal));
    connect(Commander::instance(), &Commander::hotnessChanged, this, &FileStatusWidget::hotnessChanged);
    widget->setRecountListener([this] { gridChanged(); });
    updateUi();
}

FileStatusWidget::~FileStatusWidget()
{
    widget->setRecountListener(nullptr);  // the count outlives this part of the widget
    if (!m_version.isNull())
        removeAsset(m_version);
    if (!m_master.isNull())
        removeAsset(m_master);
}

void FileStatusWidget::gridChanged()
{
    // Without an s_lists hook this stays false and the labels remain.
    const bool left = !m_version.isNull() && CImageCountWidget::s_lists && !CImageCountWidget::s_lists(m_version->dbId());
    if (left == m_leftTheGrid)
        return;
    m_leftTheGrid = left;
    updateUi();
}

void FileStatusWidget::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    m_leftTheGrid = false;
    // A copy, because the argument is a reference and may name a pointer that is cleared before it
    // is used below.
    const AssetPtr<VersionAsset> next = version;
    if (!m_version.isNull()) {
        removeAsset(m_version);
        m_version = AssetPtr<VersionAsset>();
    }
    if (!m_master.isNull()) {
        removeAsset(m_master);
        m_master = AssetPtr<ImageMasterAsset>();
    }
    m_version = next;
    if (!next.isNull()) {
        m_master = next->imageMaster();
        // Registered before startAsset, so that the notice of completion finds this widget.
        addAsset(m_version, 0);
        if (!m_master.isNull())
            addAsset(m_master, 0);
        AutoUser user;
        user.record(m_version.asset());
        if (!m_version->valid())
            startAsset(m_version);
        if (!m_master.isNull()) {
            user.record(m_master.asset());
            if (!m_master->valid())
                startAsset(m_master);
        }
    }
    updateUi();
}

void FileStatusWidget::updateUi()
{
    AutoUser user;
    if (m_version.isNull() || m_leftTheGrid) {
        lblName->setText(QString());
        lblName->setToolTip(QString());
    } else {
        user.record(m_version.asset());
        // A version that is not valid yet leaves the label alone; assetComplete calls this method
        // again.
        if (m_version->valid())
            lblName->setText(QString(m_version->row().name));
    }
    if (m_master.isNull() || m_leftTheGrid) {
        lblFolder->setText(QString());
        lblFolder->setToolTip(QString());
        lblFolderIcon->hide();
    } else {
        user.record(m_master.asset());
        if (m_master->valid()) {
            // For /photos/trip/a.jpg the absolute path is /photos/trip, whose file name, trip, is
            // the text shown. The canonical paths resolve links and are empty when the file or
            // folder does not exist.
            const QFileInfo file(QString(m_master->filePathName()));
            const QFileInfo folder(file.absolutePath());
            const QString canonicalFolder = folder.canonicalFilePath();
            lblFolder->setText(folder.fileName());
            lblFolder->setToolTip(canonicalFolder);
            lblFolderIcon->setToolTip(canonicalFolder);
            lblFolderIcon->show();
            lblName->setToolTip(file.canonicalFilePath());
        }
    }
    // An explicit minimum replaces the one taken from the text, so a long name cannot force the
    // window wider.
    lblName->setMinimumWidth(10);
    lblFolder->setMinimumWidth(10);
}

void FileStatusWidget::assetComplete(const BaseAssetPtr& asset, int)
{
    // The status is not looked at: updateUi checks valid() itself.
    if ((!m_version.isNull() && asset == m_version) || (!m_master.isNull() && asset == m_master))
        updateUi();
}

void FileStatusWidget::assetChanged(const BaseAssetPtr& asset)
{
    if (m_version.isNull() || asset != m_version)
        return;
    AutoUser user;
    user.record(m_version.asset());
    // Other changes to the version are ignored, which spares the file lookups in updateUi.
    if (m_version->valid() && QString(m_version->row().name) != lblName->text())
        updateUi();
}
