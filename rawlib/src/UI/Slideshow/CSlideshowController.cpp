/*
 * Runs a slideshow over a list of versions with two slides: imageA is the one on show and imageB
 * holds the one after it, so a forward step mostly swaps prepared work. Showing the embedded view
 * builds the list and loads the slides; nextImage, called directly or by the timer, and prevImage
 * then move the index around the list in a circle. Layout follows displayView, the embedded or the
 * full-screen widget, so setupRoi has to run after a change of slide, view or settings. Settings
 * changes come back through settingsUpdated, which lays out again, restarts a running timer and
 * saves the file.
 */
#include "Options/OptionIds.h"
#include "UI/Slideshow/CSlideshowController.h"

#include "Asset/AssetManager.h"
#include "UI/Viewer/CBasicImageView.h"
#include "UI/Slideshow/CSlideshowRenderer.h"
#include "UI/Slideshow/CSlideshowSettingsView.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionList.h"
#include "Utilities/Product.h"
#include "Browser/SelectionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "UI/Slideshow/SlideshowLayout.h"
#include "Browse/ThumbFilter.h"
#include "UI/Organize/ThumbView.h"
#include "Pipe/TileStack.h"
#include "UI/Viewer/ViewImage.h"
#include "Options/XMPPropertyScribe.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// ---- one slide ----

CSlideshowImgData::CSlideshowImgData(CSlideshowController* owner)
    : controller(owner), viewImage(new ViewImage)
{
    viewImage->setBasePriority(170000);
    viewImage->costLimit = 10000.0;
    // The target is the controller, not the slide, so swapAndSetVersion can exchange viewImage
    // pointers without reconnecting. The names are matched as text at run time: renaming
    // updateView without this string still compiles, but the connection fails.
    QObject::connect(viewImage, SIGNAL(betterFrameAvailable()), controller, SLOT(updateView()));
}

// The slides are members of the controller, so they are destroyed before its AssetRequestor base,
// and release can still call removeAsset on it.
CSlideshowImgData::~CSlideshowImgData()
{
    release();
    delete viewImage;
}

void CSlideshowImgData::release()
{
    // A null version means nothing is registered, which lets setVersion, swapAndSetVersion and the
    // destructor call this without checking first.
    if (version.isNull())
        return;
    controller->removeAsset(version);
    // The settings asset is reached through the version, so both removals must come before the
    // pointer is cleared.
    controller->removeAsset(version->settingsAsset());
    version = AssetPtr<VersionAsset>();
}

void CSlideshowImgData::setVersion(const AssetPtr<VersionAsset>& v)
{
    // Ends the old version's registration while the slide still points at it; after the assignment
    // it could no longer be found.
    release();
    version = v;
    if (version.isNull())
        return;
    controller->removeAsset(version);
    AssetPtr<SettingsAsset> settings = version->settingsAsset();
    controller->removeAsset(settings);
    {
        // One user serves all the blockGui calls and is destroyed at the closing brace, before the
        // size and orientation are read below.
        AutoUser user;
        GuiRequestor* gui = GuiRequestor::instance();
        gui->blockGui(version, user, nullptr);
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        if (!master.isNull()) {
            gui->blockGui(master, user, nullptr);
            AssetPtr<CameraReaderAsset> reader = master->cameraReaderAsset();
            if (!reader.isNull())
                gui->blockGui(reader, user, nullptr);
        }
        if (!settings.isNull())
            gui->blockGui(settings, user, nullptr);
    }
    AssetPtr<TileStack> stack = version->tileStack(0);
    // Without a tile stack the slide gets an empty 0 x 0 roi instead of keeping the previous
    // version's size.
    const QSize size = stack.isNull() ? QSize(0, 0) : stack->size();
    roi = QRect(0, 0, size.width(), size.height());
    orientation = 0;
    if (!settings.isNull()) {
        // The orientation comes from layer 0 alone. A missing layer, missing options or an unset
        // value all leave found false and end as 0.
        SettingsLayer* base = settings->settings.layerByID(0);
        bool found = false;
        if (base && base->options)
            orientation = base->options->getInt(OptionId::kAutorotate, 0, found);
        if (!found)
            orientation = 0;
    }
    // C++'s remainder keeps the sign, so negative turns never exchange the sides.
    const int turns = orientation % 4;
    // An odd number of quarter turns exchanges width and height: a 6000 x 4000 stack with
    // orientation 1 gives a roi of 4000 x 6000. Orientation 5 does the same, as 5 % 4 is 1, while
    // viewImage below still receives the unreduced 5.
    if (turns == 1 || turns == 3)
        roi = QRect(0, 0, roi.height(), roi.width());
    controller->addAsset(version, 0);
    controller->addAsset(settings, 0);
    viewImage->setVersion(version);
    viewImage->orientation = orientation;
}

// Used for a step in either direction: this slide takes over the other's version together with the
// view image already working on it, and the other slide is loaded afresh with v.
void CSlideshowImgData::swapAndSetVersion(CSlideshowImgData& other, const AssetPtr<VersionAsset>& v)
{
    release();
    version = other.version;
    roi = other.roi;
    orientation = other.orientation;
    // A swap, not a copy: each slide goes on owning exactly one ViewImage, so each is deleted
    // once, and the other slide reuses this one's old object.
    std::swap(viewImage, other.viewImage);
    // The version stays registered, now for this slide.
    other.version = AssetPtr<VersionAsset>();
    // The other slide's version was cleared first, so the release inside this call finds null and
    // leaves the registration of the version just handed over.
    other.setVersion(v);
}

// ---- the controller ----

CSlideshowController::CSlideshowController() : QObject(nullptr), imageA(this), imageB(this), slideTimer(this)
{
    m_imageRenderer = new CSlideshowRenderer(this);
    connect(&slideTimer, &QTimer::timeout, this, &CSlideshowController::startTransition);
    connect(&m_settings, &CSlideshowSettings::settingsChanged, this, &CSlideshowController::settingsUpdated);
    // A false result is normal on a first run without a file; it is only logged. loadSettings also
    // drops and remakes the settingsChanged connection, so a single one remains.
    if (!loadSettings(settingsPath()))
        qDebug("No custom slideshow settings found");
}

CSlideshowController::~CSlideshowController()
{
    delete m_imageRenderer;
    m_imageRenderer = nullptr;
}

QString CSlideshowController::settingsPath()
{
    return (globals ? globals->userHome.toQString() : QString()) + QStringLiteral("/slideshow.xmp");
}

void CSlideshowController::setImageView(CBasicImageView* view)
{
    m_imageView = view;
}

CBasicImageView* CSlideshowController::createImageView(QWidget* parent)
{
    // A view that is already set is returned as it is, and parent is ignored. Only a view built
    // here becomes displayView and has its signals connected.
    if (m_imageView)
        return m_imageView;
    m_imageView = new CBasicImageView(parent, this);
    displayView = m_imageView;
    // Each time the view is shown the list is rebuilt, and a list with entries starts again at
    // index 0.
    connect(m_imageView, &CBasicImageView::visible, this, &CSlideshowController::imageViewShown);
    connect(m_imageView, &CBasicImageView::hidden, this, &CSlideshowController::imageViewHidden);
    setupRoi();
    return m_imageView;
}

CSlideshowSettingsView* CSlideshowController::createSettingsView(QWidget* parent)
{
    if (!settingsView)
        settingsView = new CSlideshowSettingsView(parent, this);
    return settingsView;
}

void CSlideshowController::setSelectionList(SelectionList* list)
{
    if (selectionList)
        disconnect(this, nullptr, selectionList, nullptr);
    selectionList = list;
}

void CSlideshowController::setThumbView(ThumbView* view)
{
    thumbView = view;
}

void CSlideshowController::updateImageList()
{
    QList<DbID> ids;
    // A selection list counts only from two visible records up; with fewer, the thumbnails decide.
    // If neither source gives an id, setVersionList receives an empty list and changes nothing.
    if (selectionList && selectionList->visibleRecords().size() >= 2)
        ids = selectionList->visibleDbIDs();
    else if (thumbView && thumbView->thumbFilter() && thumbView->thumbFilter()->entries) {
        // One selected version or none: the whole thumbnail list.
        const QVector<FilterEntry>& entries = *thumbView->thumbFilter()->entries;
        for (const FilterEntry& entry : entries)
            if (entry.kind != 0) // the list keeps its length; rows the filter hides stay empty entries
                ids << entry.id;
    }
    QList<AssetPtr<VersionAsset>> list;
    AssetManager* manager = AssetManager::instance();
    // One entry is appended for each id, so positions match ids even where the pointer is null, as
    // it is when there is no manager.
    for (const DbID& id : ids)
        list.append(AssetPtr<VersionAsset>(manager ? manager->getAsset(id, "", false) : AssetRef()));
    setVersionList(list);
}

void CSlideshowController::setVersionList(QList<AssetPtr<VersionAsset>>& list)
{
    // An empty list keeps the current slides, list and index.
    if (list.isEmpty())
        return;
    currentIndex = 0;
    versionList = list;
    setVersionA(list[0]);
    // A list of one loads slide A only; nextImage and prevImage return early for such a list, so
    // slide B is not needed.
    if (list.size() >= 2)
        setVersionB(list[1]);
}

int CSlideshowController::nextInc()
{
    // Wraps at the end: with 3 versions, index 2 gives (2 + 1) % 3 = 0. The empty check avoids a
    // remainder by zero.
    return versionList.isEmpty() ? 0 : (currentIndex + 1) % versionList.size();
}

int CSlideshowController::prevInc()
{
    // Wraps at the start: with 3 versions, index 0 gives 2. An empty list would give -1, so
    // callers check the size before using the result as an index.
    return currentIndex > 0 ? currentIndex - 1 : versionList.size() - 1;
}

void CSlideshowController::nextImage()
{
    if (versionList.size() < 2)
        return;
    // The flag is set by framePainted and cleared at each step, so this asks for a paint when the
    // current slide has had none since the last step.
    if (!framePaintedFlag)
        repaint();
    currentIndex = nextInc();
    // The index has already moved, so nextInc here names the version after the new current one.
    // With 3 versions at index 0, the index becomes 1, slide A takes version 1 from slide B, and B
    // loads version 2.
    imageA.swapAndSetVersion(imageB, versionList[nextInc()]);
    framePaintedFlag = false;
    setupRoi();
    // setupRoi discards the result of prepareFrame, so slide A is asked again: true repaints now,
    // otherwise the repaint is left to betterFrameAvailable through updateView.
    if (imageA.viewImage->prepareFrame(scaledImageRect(imageA), zoom(imageA), false))
        repaint();
}

void CSlideshowController::prevImage()
{
    if (versionList.size() < 2)
        return;
    if (!framePaintedFlag)
        repaint();
    currentIndex = prevInc();
    // The mirror of nextImage: slide B takes the current version and A loads the previous one.
    // With 3 versions at index 0, the index becomes 2, B holds version 0 and A loads version 2.
    // Unlike a forward step, the slide to show is the one loaded afresh.
    imageB.swapAndSetVersion(imageA, versionList[currentIndex]);
    framePaintedFlag = false;
    setupRoi();
    if (imageA.viewImage->prepareFrame(scaledImageRect(imageA), zoom(imageA), false))
        repaint();
}

void CSlideshowController::startShow()
{
    if (playState == 1)
        return;
    // Without auto-advance the show still counts as playing, but slides move only when nextImage
    // or prevImage is called.
    if (m_settings.doesAutoAdvance())
        slideTimer.start(slideInterval());
    // Set before the signal, so a slot that calls isPlaying already gets true.
    playState = 1;
    emit slideShowStarted();
}

void CSlideshowController::stopShow()
{
    if (playState != 1)
        return;
    slideTimer.stop();
    playState = 0;
    emit slideShowStopped();
}

// The slide time is in seconds: 2.5 gives 2500, and 45 would be held at 30000.
int CSlideshowController::slideInterval()
{
    // A time of 0 (or the panel's smallest) still waits its 10 ms: a 0 ms timer runs flat out.
    return lmv::milliseconds(m_settings.slideTime(), kLeastSlideMs, int(CSlideshowSettings::kMostSeconds * 1000));
}

bool CSlideshowController::isPlaying()
{
    return playState == 1;
}

// The timer repeats until it is stopped, and a direct call of nextImage does not restart it. The
// state check keeps a timeout from moving slides outside a running show.
void CSlideshowController::startTransition()
{
    if (playState == 1)
        nextImage();
}

CBasicImageView* CSlideshowController::fullScreenView()
{
    // Built on first use without a parent, which makes it a window of its own, then kept for later
    // switches.
    if (!m_fullScreenView) {
        m_fullScreenView = new CBasicImageView(nullptr, this);
        m_fullScreenView->setWindowTitle(tr("%1 Slideshow").arg(Product::applicationNameShortWithVersion()));
    }
    return m_fullScreenView;
}

void CSlideshowController::setFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    fullScreen = on;
    if (on) {
        CBasicImageView* view = fullScreenView();
        displayView = view;
        // Only the full-screen bit is added, and removed again below, so other window states such
        // as maximized survive the switch.
        view->setWindowState(view->windowState() | Qt::WindowFullScreen);
        view->show();
        view->raise();
        view->activateWindow();
    } else {
        displayView = m_imageView;
        if (m_fullScreenView) {
            m_fullScreenView->setWindowState(m_fullScreenView->windowState() & ~Qt::WindowFullScreen);
            m_fullScreenView->TimeOut_HideWin();
        }
    }
    // Comes after displayView has been switched, because zoom and rectangles are computed from
    // that widget's size. With no view to return to, setupRoi does nothing.
    setupRoi();
}

bool CSlideshowController::isFullScreen()
{
    return fullScreen;
}

CSlideshowSettings* CSlideshowController::settings()
{
    return &m_settings;
}

void CSlideshowController::settingsUpdated()
{
    // Without a view this returns before the save as well, so such a change is not written here.
    if (!displayView)
        return;
    setupRoi();
    repaint();
    if (playState == 1) {
        // Stopping first and starting only if wanted covers a new slide time as well as
        // auto-advance being turned on or off during a show.
        slideTimer.stop();
        if (m_settings.doesAutoAdvance())
            slideTimer.start(slideInterval());
    }
    if (!saveSettings(settingsPath()))
        qDebug("Error saving slideshow settings.");
}

// Written through a temporary file renamed over the old one: a failed write keeps the
// settings saved before.
bool CSlideshowController::saveSettings(const QString& path)
{
    QByteArray bytes;
    // The packet is built completely in memory before the file is opened, so an XMP error returns
    // without touching the disk.
    try {
        CXMPPropertyScribe scribe(QStringLiteral("SlideshowSettings"), QStringLiteral("Slideshow"));
        TXMPMeta<XQString> packet;
        if (!scribe.exportXMP(&m_settings, packet))
            return false;
        XQString text;
        packet.SerializeToBuffer(&text, 0x50, 0);
        bytes = text.value().toUtf8();
    } catch (const XMP_Error& e) {
        qDebug().noquote() << QStringLiteral("XMP Error: %1, %2")
            .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
        return false;
    }
    // The zero byte is part of the file and of the size check below; loadSettings passes it to the
    // parser too, since it uses the full length read.
    bytes.append('\0');
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug() << "Could not open file: " << path;
        return false;
    }
    // A short write skips commit, and it is commit that replaces the old file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        qDebug("Error writing Slideshow settings.");
        return false;
    }
    return true;
}

bool CSlideshowController::loadSettings(const QString& path)
{
    // Keeps the import from calling settingsUpdated, which would write the file while it is being
    // loaded. There is no early return below, and the catch-all holds any exception from the
    // import, so the connect at the end is reached.
    disconnect(&m_settings, nullptr, this, nullptr);
    bool result = false;
    QFile file(path);
    if (!file.exists()) {
        result = false;
    } else if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "File does not exist or could not be opened: " << path;
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        bool readSomething = true;
        if (bytes.isEmpty()) {
            qDebug("Error reading Slideshow settings (no data read).");
            readSomething = false;
        }
        try {
            CXMPPropertyScribe scribe(QStringLiteral("SlideshowSettings"), QStringLiteral("Slideshow"));
            TXMPMeta<XQString> packet;
            packet.ParseFromBuffer(bytes.constData(), XMP_StringLen(bytes.size()), 0);
            // importXMP stands first so that it runs in any case; readSomething only turns the
            // result false for an empty file.
            result = scribe.importXMP(&m_settings, packet) && readSomething;
            // The file may hold any number under a name: each is held to the panel's range.
            m_settings.holdToRanges();
        } catch (const XMP_Error& e) {
            qDebug().noquote()
                << QStringLiteral("XMP Error: %1, %2")
                    .arg(QString::number(e.GetID()), QString::fromUtf8(e.GetErrMsg()));
            result = false;
        } catch (...) {
            qDebug("Unknown XMP Error.");
            result = false;
        }
    }
    connect(&m_settings, &CSlideshowSettings::settingsChanged, this, &CSlideshowController::settingsUpdated);
    return result;
}

// ---- layout: the pure rules live in SlideshowLayout ----

QSize CSlideshowController::viewSize() const
{
    return displayView ? displayView->size() : QSize();
}

QRect CSlideshowController::padRect()
{
    return SlideshowLayout::padRect(viewSize(), SlideshowLayout::marginsOf(m_settings));
}

QRect CSlideshowController::frameRect()
{
    return SlideshowLayout::frameRect(viewSize(), SlideshowLayout::marginsOf(m_settings), imageSize());
}

QRect CSlideshowController::imageViewRect()
{
    return SlideshowLayout::imageViewRect(viewSize(), SlideshowLayout::marginsOf(m_settings), imageSize());
}

double CSlideshowController::zoom(CSlideshowImgData& slide)
{
    if (!displayView)
        return 1.0;
    // imageViewRect is laid out from slide A's size whichever slide is passed, so slide B's zoom
    // also changes when slide A does.
    return SlideshowLayout::zoom(imageViewRect(), slide.roi.size());
}

QRect CSlideshowController::scaledImageRect(CSlideshowImgData& slide)
{
    return SlideshowLayout::scaledImageRect(slide.roi, zoom(slide));
}

QRect CSlideshowController::scaledImageRect()
{
    return scaledImageRect(imageA);
}

QRect CSlideshowController::textRect(const QString& text, const QFont& font, CSlideshowSettings::ePosition position,
                                     bool inset)
{
    // With inset the text is placed within the image's rectangle, otherwise within the whole view,
    // starting at its top left corner.
    const QRect area = inset ? imageViewRect() : QRect(QPoint(0, 0), viewSize());
    return SlideshowLayout::textRect(text, font, position, area);
}

// Gives the stack's size before any turn, whereas imageSize() gives slide A's turned roi: 6000 x
// 4000 here can be 4000 x 6000 there. Having no size is (-1, -1) here, an invalid QSize, but (0,
// 0) there.
QSize CSlideshowController::imageSize(AssetPtr<VersionAsset> version)
{
    if (version.isNull())
        return QSize(-1, -1);
    AssetPtr<TileStack> stack = version->tileStack(0);
    return stack.isNull() ? QSize(-1, -1) : stack->size();
}

QSize CSlideshowController::imageSize()
{
    if (imageA.version.isNull())
        return QSize(0, 0);
    return imageA.roi.size();
}

// ---- what the view reaches ----

CBasicImageView* CSlideshowController::imageView()
{
    return m_imageView;
}

BaseAssetPtr CSlideshowController::viewImageAsset()
{
    return BaseAssetPtr();
}

AssetPtr<VersionAsset> CSlideshowController::versionAsset()
{
    return imageA.version;
}

ViewImage* CSlideshowController::viewImage()
{
    return imageA.viewImage;
}

double CSlideshowController::zoom()
{
    return zoom(imageA);
}

void CSlideshowController::viewResized()
{
    setupRoi();
}

IImageRenderer* CSlideshowController::imageRenderer()
{
    return m_imageRenderer;
}

void CSlideshowController::framePainted()
{
    framePaintedFlag = true;
}

void CSlideshowController::setupRoi()
{
    if (!displayView)
        return;
    // Slide B is prepared along with A, at its own zoom, so that its frame can be ready when
    // nextImage swaps it in.
    for (CSlideshowImgData* slide : {&imageA, &imageB})
        if (!slide->version.isNull())
            slide->viewImage->prepareFrame(scaledImageRect(*slide), zoom(*slide), false);
}

void CSlideshowController::repaint()
{
    // update() queues a paint event instead of painting at once, so several requests before the
    // event loop runs merge into one paint.
    if (displayView)
        displayView->update();
}

// Both slides' view images are connected here, so a better frame for the waiting slide also
// repaints the view.
void CSlideshowController::updateView()
{
    repaint();
}

void CSlideshowController::imageViewShown()
{
    updateImageList();
}

void CSlideshowController::imageViewHidden()
{
    stopShow();
}

void CSlideshowController::assetComplete(const BaseAssetPtr&, int) {}

void CSlideshowController::assetChanged(const BaseAssetPtr& asset)
{
    qDebug("CSlideshowController::assetChanged");
    if (!displayView || !displayView->isVisible())
        return;
    // Both slides are checked without stopping at a match, since a list that repeats a version can
    // put it in both.
    for (CSlideshowImgData* slide : {&imageA, &imageB})
        if (!slide->version.isNull() && BaseAssetPtr(slide->version) == asset) {
            slide->viewImage->settingsUpdated();
            slide->viewImage->updateLastFrame();
        }
}

// An override of this or setVersionB sees only the loads made by setVersionList; stepping goes
// through swapAndSetVersion.
void CSlideshowController::setVersionA(const AssetPtr<VersionAsset>& version)
{
    imageA.setVersion(version);
}

void CSlideshowController::setVersionB(const AssetPtr<VersionAsset>& version)
{
    imageB.setVersion(version);
}

void CSlideshowController::setVersion(BaseAssetPtr, const AssetPtr<VersionAsset>&) {}
