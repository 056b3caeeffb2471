/*
 * Shows the position and colour of the pixel under the pointer, read from the tiles of the current
 * version's stack. A hotness change binds version, settings, stack and tile; hovering stores the
 * point in m_pos; both lead to updateUi(), which picks the tile, averages a small square, converts
 * the values and fills labels and swatch. A tile that is not ready is started, and assetComplete()
 * runs updateUi() again when it is done. Menu choices are stored in the settings and refresh the
 * same way. Assets held in the members are registered with addAsset() and must be dropped through
 * removeAsset(), as release() does.
 */
#include "UI/Panels/CRGBStatusWidget.h"

#include "Asset/AssetHub.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "UI/Kit/KestravonStyle.h"
#include "ICCManager/LabbyConversion.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Settings/SettingsAsset.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Zizevadi.h"
#include "lmv/BoundedSetting.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>

#include <cmath>

namespace {

const char kGroup[] = "rgbStatus";
const QString kNoPosition = QStringLiteral("X ----  Y ----");
const QString kNoValue = QStringLiteral("---");

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v)
{
    return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// A stored choice, or its default when the store holds something else.
int readChoice(const char* key, int fallback, std::initializer_list<int> allowed)
{
    if (!globals)
        return fallback;
    const int v = lmv::readEnum(globals->settings, QStringLiteral("%1/%2").arg(QLatin1String(kGroup),
                                                                               QLatin1String(key)),
                                fallback, std::min(allowed), std::max(allowed));
    // Lying between the smallest and largest allowed value is not enough, since the choices may
    // have gaps; only a listed value is accepted.
    for (int a : allowed)
        if (a == v)
            return v;
    return fallback;
}

void checkByData(QActionGroup* group, int value)
{
    // setChecked() does not make the group emit triggered, so showing a stored choice does not
    // write it back to the settings. A value without an entry, such as LabSpace, leaves the group
    // with nothing checked.
    for (QAction* a : group->actions())
        if (a->data().toInt() == value && a->isCheckable()) {
            a->setChecked(true);
            return;
        }
}

} // namespace

CRGBStatusWidget::CRGBStatusWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    if (globals && globals->style)
        globals->style->applyTo(this);
    const bool small = globals && globals->smallUI;
    QFont face = QApplication::font();
    face.setPointSize(small ? 9 : 11);
    face.setWeight(QFont::Normal);
    face.setItalic(false);
    setFont(face);

    // One pixel, reused by updateUi() on each refresh to carry the sampled colour through the
    // monitor transform.
    m_sample = new BImage(1, 1, 1, 3, 2, true, 0);
    m_sample->clear(0, 0, 0);

    Commander* commander = Commander::instance();
    connect(commander, &Commander::hotnessChanged, this, &CRGBStatusWidget::hotnessChanged);
    connect(commander, &Commander::hotnessChangedAWhileAgo, this, &CRGBStatusWidget::hotnessChangedAWhileAgo);
    connect(commander, &Commander::versionHover, this, &CRGBStatusWidget::mouseHover);
    connect(colorWell, &QAbstractButton::clicked, this, &CRGBStatusWidget::showPopup);

    setBasePriority(200000);
    // Tiles report their completion through the hub; made here on the GUI thread if nobody has yet.
    AssetHub::instance();

    colorWell->setColor(QColor(0, 0, 0));
    colorWell->setDisplayOnly(true);
    if (small) {
        colorWell->setFixedSize(16, 14);
        for (QLabel* l : {label_RVal, label_GVal, label_BVal})
            l->setFixedSize(29, 20);
    } else {
        colorWell->setFixedSize(16, 16);
    }
    label_RVal->setStyleSheet(QStringLiteral("color: #BC8B8D;"));
    label_GVal->setStyleSheet(QStringLiteral("color: #8DB98D;"));
    label_BVal->setStyleSheet(QStringLiteral("color: #9A9DB8;"));
    colorWell->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(colorWell, &QWidget::customContextMenuRequested, this, &CRGBStatusWidget::showAdvancedPopup);

    buildMenu();
}

CRGBStatusWidget::~CRGBStatusWidget()
{
    // Unregisters the assets while the object is still whole. The menu has no parent and is
    // deleted by hand; its groups and actions are its children and go with it.
    release();
    delete m_menu;
    delete m_sample;
}

void CRGBStatusWidget::buildMenu()
{
    m_menu = new QMenu;
    // Puts the action in its group but not yet in the menu; addActions() below does that section
    // by section, which sets the order the user sees.
    auto value = [this](QActionGroup* group, const QString& text, int data) {
        QAction* a = new QAction(text, m_menu);
        a->setData(data);
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    auto title = [this](const QString& text) {
        QAction* a = m_menu->addAction(text);
        a->setEnabled(false);
        return a;
    };
    m_sizeGroup = new QActionGroup(m_menu);
    value(m_sizeGroup, tr("1 x 1"), Sample1x1);
    value(m_sizeGroup, tr("3 x 3"), Sample3x3);
    value(m_sizeGroup, tr("5 x 5"), Sample5x5);
    m_formatGroup = new QActionGroup(m_menu);
    value(m_formatGroup, tr("8-bit"), Format8Bit);
    value(m_formatGroup, tr("16-bit"), Format16Bit);
    value(m_formatGroup, tr("Percent"), FormatPercent);
    m_sourceGroup = new QActionGroup(m_menu);
    // Separator and title belong to the group so that configureMenu() can hide the whole section
    // by walking its actions.
    QAction* separator = new QAction(m_menu);
    separator->setSeparator(true);
    separator->setData(-1);
    m_sourceGroup->addAction(separator);
    QAction* sourceTitle = new QAction(tr("Source"), m_menu);
    sourceTitle->setEnabled(false);
    sourceTitle->setData(-1);
    m_sourceGroup->addAction(sourceTitle);
    value(m_sourceGroup, tr("Camera Space"), CameraSpace);
    value(m_sourceGroup, tr("Working Space"), WorkingSpace);
    m_gammaGroup = new QActionGroup(m_menu);
    value(m_gammaGroup, tr("Linear (1.0)"), GammaLinear);
    value(m_gammaGroup, tr("sRGB (~2.2)"), GammaSRGB);

    title(tr("Display Format"));
    m_menu->addActions(m_formatGroup->actions());
    m_menu->addSeparator();
    title(tr("Sample Size"));
    m_menu->addActions(m_sizeGroup->actions());
    m_menu->addSeparator();
    title(tr("Gamma"));
    m_menu->addActions(m_gammaGroup->actions());
    m_menu->addActions(m_sourceGroup->actions());

    m_sampleSize = eSampleSize(readChoice("sampleSize", Sample5x5, {Sample1x1, Sample3x3, Sample5x5}));
    m_displayFormat = eDisplayFormat(readChoice("displayFormat", Format8Bit, {Format8Bit, Format16Bit, FormatPercent}));
    m_sourceStep = eSourceStep(readChoice("sourceStep", WorkingSpace, {CameraSpace, LabSpace, WorkingSpace}));
    m_gamma = eGamma(readChoice("gamma", GammaSRGB, {GammaLinear, GammaSRGB}));
    // Derived from m_sourceStep and not stored, so it has to be set again whenever the source
    // changes.
    m_filterStep = sourceFilterStep(m_sourceStep);
    checkByData(m_sizeGroup, m_sampleSize);
    checkByData(m_formatGroup, m_displayFormat);
    checkByData(m_sourceGroup, m_sourceStep);
    checkByData(m_gammaGroup, m_gamma);
    connect(m_sizeGroup, &QActionGroup::triggered, this, qOverload<QAction*>(&CRGBStatusWidget::setSampleSize));
    connect(m_formatGroup, &QActionGroup::triggered, this, qOverload<QAction*>(&CRGBStatusWidget::setDisplayFormat));
    connect(m_sourceGroup, &QActionGroup::triggered, this, qOverload<QAction*>(&CRGBStatusWidget::setSourceStep));
    connect(m_gammaGroup, &QActionGroup::triggered, this, qOverload<QAction*>(&CRGBStatusWidget::setGamma));
}

int CRGBStatusWidget::sourceFilterStep(eSourceStep step)
{
    return sourceFilterStep(step, step == CameraSpace ? Pipe::instance() : nullptr);
}

// Gives the step just before the camera conversion filter, so that the filter's input is shown: a
// filter at step 5 gives 4. The answer -1 covers all other cases, and updateUi() takes a negative
// step as the stack's last one.
int CRGBStatusWidget::sourceFilterStep(eSourceStep step, const ImagePipeline* pipe)
{
    const QString name = QStringLiteral("CameraRgbToWorkingspace_Raw");
    if (step != CameraSpace || !pipe || !pipe->hasFilter(name))
        return -1;
    return pipe->filter(name)->step() - 1;
}

void CRGBStatusWidget::writeSetting(const char* key, int value)
{
    if (globals)
        globals->settings.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kGroup), QLatin1String(key)), value);
}

void CRGBStatusWidget::setSampleSize(eSampleSize nSize)
{
    m_sampleSize = nSize;
    writeSetting("sampleSize", nSize);
    updateUi();
}

void CRGBStatusWidget::setDisplayFormat(eDisplayFormat nDispFormat)
{
    m_displayFormat = nDispFormat;
    writeSetting("displayFormat", nDispFormat);
    updateUi();
}

void CRGBStatusWidget::setSourceStep(eSourceStep nSrcStep)
{
    m_sourceStep = nSrcStep;
    writeSetting("sourceStep", nSrcStep);
    // Must precede updateUi(), which compares the current tile's step with this one to decide
    // whether it needs another tile.
    m_filterStep = sourceFilterStep(nSrcStep);
    updateUi();
}

void CRGBStatusWidget::setGamma(eGamma nGamma)
{
    m_gamma = nGamma;
    writeSetting("gamma", nGamma);
    updateUi();
}

// The section titles carry -1: they are never a choice.
void CRGBStatusWidget::setSampleSize(QAction* pAct)
{
    if (pAct && pAct->data().toInt() >= 0)
        setSampleSize(eSampleSize(pAct->data().toInt()));
}

void CRGBStatusWidget::setDisplayFormat(QAction* pAct)
{
    if (pAct && pAct->data().toInt() >= 0)
        setDisplayFormat(eDisplayFormat(pAct->data().toInt()));
}

void CRGBStatusWidget::setSourceStep(QAction* pAct)
{
    if (pAct && pAct->data().toInt() >= 0)
        setSourceStep(eSourceStep(pAct->data().toInt()));
}

void CRGBStatusWidget::setGamma(QAction* pAct)
{
    if (pAct && pAct->data().toInt() >= 0)
        setGamma(eGamma(pAct->data().toInt()));
}

void CRGBStatusWidget::release()
{
    // Each pointer that is set was registered with addAsset(), so each gets one removeAsset()
    // before it is cleared. Once m_stack is null, updateUi() returns early.
    for (BaseAssetPtr a : {BaseAssetPtr(m_tile), BaseAssetPtr(m_stack), BaseAssetPtr(m_version), BaseAssetPtr(m_settingsAsset)})
        if (!a.isNull())
            removeAsset(a);
    m_tile = AssetPtr<StackTile>();
    m_stack = AssetPtr<TileStack>();
    m_settingsAsset = AssetPtr<SettingsAsset>();
    m_version = AssetPtr<VersionAsset>();
}

void CRGBStatusWidget::hotnessChanged(const AssetPtr<VersionAsset>&)
{
    // The version passed in is ignored: a null one drops the old assets and blanks the readout
    // until hotnessChangedAWhileAgo() is called with a version.
    hotnessChangedAWhileAgo(AssetPtr<VersionAsset>());
}

void CRGBStatusWidget::hotnessChangedAWhileAgo(const AssetPtr<VersionAsset>& newhot)
{
    release();
    m_version = newhot;
    if (m_version.isNull()) {
        imageStatus->setText(kNoPosition);
        for (QLabel* l : {label_RVal, label_GVal, label_BVal})
            l->setText(kNoValue);
        colorWell->setColor(QColor(0, 0, 0, 255));
        return;
    }
    addAsset(m_version, 0);
    m_settingsAsset = m_version->settingsAsset();
    if (!m_settingsAsset.isNull())
        addAsset(m_settingsAsset, 0);
    m_stack = m_version->tileStack(0, true);
    AutoUser use;
    if (!m_stack.isNull()) {
        addAsset(m_stack, 0);
        use.record(m_stack.get());
    }
    // The last hover point survives a change of version, so the same place is read in the new
    // image without a mouse move; -1 means there is no point.
    if (m_pos.x() == -1 || m_pos.y() == -1)
        return;
    const QSize size = m_stack.isNull() ? QSize() : m_stack->size();
    if (!m_stack.isNull() && m_pos.x() < size.width() && m_pos.y() < size.height()) {
        m_tile = m_stack->tileAtXY(m_pos.x(), m_pos.y(), m_filterStep);
        if (!m_tile.isNull())
            addAsset(m_tile, 0);
        updateUi();
    } else {
        m_pos = QPoint(-1, -1);
    }
}

void CRGBStatusWidget::mouseHover(DbID id, QPointF pos)
{
    if (m_version.isNull() || m_version->dbId() != id)
        return;
    m_pos = QPoint(roundHalfAway(pos.x()), roundHalfAway(pos.y()));
    updateUi();
}

void CRGBStatusWidget::readSample(const StackTile& tile, int x, int y, int out[3]) const
{
    const BImage* image = tile.image();
    // Radius 0, 1 or 2 gives 1, 9 or 25 pixels to average.
    const int radius = m_sampleSize == Sample5x5 ? 2 : m_sampleSize == Sample3x3 ? 1 : 0;
    const int count = (2 * radius + 1) * (2 * radius + 1);
    // Distances in bytes are halved because the pixels are addressed as 16-bit words; in a striped
    // image the first stripe's plane size counts.
    const int planeWords = (image->stripes && image->stripeCount > 0 ? image->stripes[0]->planeBytes : image->planeBytes) / 2;
    const int step = image->nextPixel16;
    // The square is clamped to the tile's pixels: past them a tile may have no margin to read.
    const QSize active = tile.activeSize();
    const int right = qMin(active.width(), image->width) - 1, bottom = qMin(active.height(), image->height) - 1;
    long sums[3] = {0, 0, 0};
    for (int dy = -radius; dy <= radius; ++dy) {
        const uint16_t* row = image->row16(qBound(0, y + dy, bottom));
        for (int dx = -radius; dx <= radius; ++dx) {
            // At the edge the border pixel is counted several times, so the divisor stays the
            // same: a 5 x 5 sample at x 0 reads columns 0, 0, 0, 1, 2. The channels lie in
            // separate planes, planeWords apart.
            const uint16_t* p = row + ptrdiff_t(qBound(0, x + dx, right)) * step;
            for (int c = 0; c < 3; ++c)
                sums[c] += p[ptrdiff_t(c) * planeWords];
        }
    }
    for (int c = 0; c < 3; ++c)
        out[c] = int(sums[c] / count);
}

void CRGBStatusWidget::updateUi()
{
    if (!imageStatus || !label_RVal || !label_GVal || !label_BVal || !label_LVal)
        return;
    if (m_stack.isNull())
        return;
    AutoUser use;
    use.record(m_stack.get());
    if (!m_tile.isNull())
        use.record(m_tile.get());
    const int x = m_pos.x(), y = m_pos.y();
    const QSize size = m_stack->size();
    if (x < 0 || y < 0 || x >= size.width() || y >= size.height())
        return;
    {
        AutoUser wait;
        if (m_stack->waitBlock(wait) != 0)
            return;
    }
    const QString position = QString::asprintf("X %4.4d  Y %4.4d", x, y);

    const int wanted = m_stack->runningStep(m_filterStep < 0 ? m_stack->lastStep() : m_filterStep);
    bool keep = false;
    if (!m_tile.isNull()) {
        const QSize active = m_tile->activeSize();
        // The tile is kept while the point stays in its active area and the step is unchanged; the
        // far edges are exclusive, so a tile at x 256 that is 256 wide serves 256 to 511.
        keep = x >= m_tile->x() && x < m_tile->x() + active.width() && y >= m_tile->y() &&
               y < m_tile->y() + active.height() && m_tile->step() == wanted;
    }
    if (!keep) {
        AssetPtr<StackTile> next = m_stack->tileAtXY(x, y, m_filterStep);
        if (!m_tile.isNull())
            removeAsset(m_tile);
        m_tile = next;
        if (m_tile.isNull())
            return;
        addAsset(m_tile, 0);
        use.record(m_tile.get());
    }
    // The labels keep their last values while the tile is computed; assetComplete() comes back
    // here with the position current by then.
    if (!m_tile->valid()) {
        startAsset(m_tile);
        return;
    }
    const BImage* image = m_tile->image();
    // readSample() reads three planes of 16-bit words, so other layouts are refused here.
    if (!image || image->bytesPerChannel != 2 || image->numChannels < 3)
        return;
    const int ty = y - m_tile->y(), tx = x - m_tile->x();
    if (ty < 0 || ty >= image->height || tx < 0 || tx >= image->width || !image->row16(ty))
        return;

    int v[3];
    readSample(*m_tile, tx, ty, v);
    // Raw camera values are stretched from 0..16383 to the full range: 1000 becomes 4000, 16383
    // becomes 65535, and larger ones are clipped.
    if (m_sourceStep == CameraSpace && m_stack->pipeSettings().fileType() == PipeSettings::CameraRaw)
        for (int& c : v)
            c = qMin(65535, roundHalfAway(c * 65535.0 / 16383.0));
    // The copy is taken before the gamma step, so the monitor transform gets unencoded values
    // whichever gamma the user displays.
    for (int c = 0; c < 3; ++c)
        m_sample->row16(0)[ptrdiff_t(c) * m_sample->planeWords()] = uint16_t(v[c]);
    if (m_gamma == GammaSRGB) {
        const uint16_t* encode = Zizevadi::sRgbLut()->m_inverseLut;
        for (int& c : v)
            c = encode[c];
    }
    // The weights add up to 1, so a grey pixel keeps its value. The input is already gamma encoded
    // if that is chosen, and the signal carries 16-bit numbers whatever the display format.
    const int l = roundHalfAway(0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2]);
    Q_EMIT rgbHover(v[0], v[1], v[2], l);

    BString monitor;
    ICCManager::instance()->getMonitorProfile(monitor, 0);
    BString source;
    QString texts[4];
    if (m_sourceStep == LabSpace) {
        // Lab numbers have their own scale, so the display format is not applied to them.
        UPixel16 in;
        for (int c = 0; c < 3; ++c)
            in[c] = uint16_t(v[c]);
        UPixelF lab;
        CLabbyConversion::Lab16ToLabF(in, &lab);
        labelR->setText(QStringLiteral("L"));
        labelG->setText(QStringLiteral("a"));
        labelB->setText(QStringLiteral("b"));
        for (int c = 0; c < 3; ++c)
            texts[c] = QString::asprintf("%3.2f", double(lab[c]));
        source = BString("nklab.icm");
    } else {
        labelR->setText(QStringLiteral("R"));
        labelG->setText(QStringLiteral("G"));
        labelB->setText(QStringLiteral("B"));
        labelL->setText(QStringLiteral("L"));
        const int all[4] = {v[0], v[1], v[2], l};
        for (int c = 0; c < 4; ++c) {
            // From 32768 the three formats make 128, 32768 and 50.0%.
            if (m_displayFormat == Format8Bit)
                texts[c] = QString::asprintf("%3d", all[c] >> 8);
            else if (m_displayFormat == Format16Bit)
                texts[c] = QString::asprintf("%3d", all[c]);
            else
                texts[c] = QString::asprintf("%3.1f%%", all[c] / 65535.0 * 100.0);
        }
        if (m_sourceStep == WorkingSpace)
            source = ICCManager::workingSpace(m_tile->workingSpace());
    }
    imageStatus->setText(position);
    label_RVal->setText(texts[0]);
    label_GVal->setText(texts[1]);
    label_BVal->setText(texts[2]);
    label_LVal->setText(texts[3]);

    // Fallback colour, kept when there is no source profile, as in camera space, no transform, or
    // the transform fails.
    QColor swatch(v[0] >> 8, v[1] >> 8, v[2] >> 8, 255);
    if (!source.isEmpty()) {
        BString names[2] = {source, monitor};
        bool flag = true;
        QSharedPointer<ICCTransform> transform = ICCManager::instance()->getTransform(2, names, true, 161, &flag);
        if (transform) {
            volatile bool cancel = false;
            // Works in place: the result is read back from m_sample, one word per plane.
            if (transform->ApplyFast(m_sample, cancel, 0, 0, m_sourceStep == LabSpace, 0)) {
                const uint16_t* p = m_sample->row16(0);
                const int pw = m_sample->planeWords();
                swatch = QColor(p[0] >> 8, p[pw] >> 8, p[2 * pw] >> 8, 255);
            }
            // Every transform obtained is given back, also after a failed ApplyFast().
            transform->releaseTransform();
        }
    }
    colorWell->setColor(swatch);
}

void CRGBStatusWidget::assetComplete(const BaseAssetPtr& asset, int error)
{
    // Completions of tiles that have since been replaced are ignored, as are failed ones; neither
    // has anything new for the current pixel.
    if (m_tile.isNull() || asset.asset() != m_tile.get() || error != 0 || m_version.isNull() || m_stack.isNull())
        return;
    const QSize size = m_stack->size();
    if (m_pos.x() < 0 || m_pos.y() < 0 || m_pos.x() >= size.width() || m_pos.y() >= size.height())
        return;
    updateUi();
}

void CRGBStatusWidget::configureMenu(bool advanced)
{
    if (!m_sourceGroup)
        return;
    // The plain menu hides the source section while the working space is active; with another
    // source it stays visible, so that the user can switch back.
    const bool show = advanced || m_sourceStep != WorkingSpace;
    for (QAction* a : m_sourceGroup->actions())
        a->setVisible(show);
}

void CRGBStatusWidget::openMenu(bool advanced)
{
    if (!m_menu)
        return;
    configureMenu(advanced);
    // Opens at the swatch's top right corner; popup() returns at once, and the choice arrives
    // through the group's signal.
    m_menu->popup(colorWell->mapToGlobal(QPoint(colorWell->width(), 0)));
}

void CRGBStatusWidget::showPopup()
{
    openMenu(false);
}

void CRGBStatusWidget::showAdvancedPopup()
{
    openMenu(true);
}
