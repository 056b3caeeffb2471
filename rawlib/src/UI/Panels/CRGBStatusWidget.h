#pragma once
// The one-line pixel readout of the status bar: the pointer position over the hot version in
// image pixels, the colour under it (three channels and luminance) and a swatch. It samples the
// 16-bit tiles of the version's full-size tile stack itself, at the output of the pipe or at
// the input of the camera-to-working-space step.

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "ui_RGBStatus.h"

#include <QPoint>
#include <QPointF>
#include <QWidget>

class BImage;
class ImagePipeline;
class QAction;
class QActionGroup;
class QMenu;
class SettingsAsset;
class StackTile;
class TileStack;
class VersionAsset;

class CRGBStatusWidget : public QWidget, public Ui::RGBStatus, public AssetRequestor
{
    Q_OBJECT
public:
    enum eSampleSize { Sample1x1 = 0, Sample3x3 = 1, Sample5x5 = 2 };
    enum eDisplayFormat { Format8Bit = 0, Format16Bit = 1, FormatPercent = 2 };
    enum eSourceStep { CameraSpace = 0, LabSpace = 1, WorkingSpace = 2 };
    enum eGamma { GammaLinear = 0, GammaSRGB = 1 };

    explicit CRGBStatusWidget(QWidget* parent = nullptr);
    ~CRGBStatusWidget() override;

    // The filter step sampled for a source step: the input of "CameraRgbToWorkingspace_Raw" for
    // camera space when the main pipe has it, else -1 (the output of the whole pipe).
    static int sourceFilterStep(eSourceStep step);
    // The same over a given pipe.
    static int sourceFilterStep(eSourceStep step, const ImagePipeline* pipe);
    void configureMenu(bool advanced);
    void assetComplete(const BaseAssetPtr& asset, int error) override;

    eSampleSize sampleSize() const { return m_sampleSize; }
    eDisplayFormat displayFormat() const { return m_displayFormat; }
    eSourceStep sourceStep() const { return m_sourceStep; }
    eGamma gamma() const { return m_gamma; }
    int filterStep() const { return m_filterStep; }
    QPoint position() const { return m_pos; }
    QMenu* menu() const { return m_menu; }
    const AssetPtr<VersionAsset>& version() const { return m_version; }

Q_SIGNALS:
    void rgbHover(int r, int g, int b, int l);

public Q_SLOTS:
    void hotnessChanged(const AssetPtr<VersionAsset>& newhot);
    void hotnessChangedAWhileAgo(const AssetPtr<VersionAsset>& newhot);
    void mouseHover(DbID id, QPointF pos);
    void showPopup();
    void showAdvancedPopup();
    void setSampleSize(eSampleSize nSize);
    void setSampleSize(QAction* pAct);
    void setDisplayFormat(eDisplayFormat nDispFormat);
    void setDisplayFormat(QAction* pAct);
    void setSourceStep(eSourceStep nSrcStep);
    void setSourceStep(QAction* pAct);
    void setGamma(eGamma nGamma);
    void setGamma(QAction* pAct);
    void updateUi();

private:
    void buildMenu();
    void release();
    void writeSetting(const char* key, int value);
    void openMenu(bool advanced);
    // Per channel, the mean over the square around (x, y) (tile coordinates), kept inside the
    // tile's active area.
    void readSample(const StackTile& tile, int x, int y, int out[3]) const;

    QMenu* m_menu = nullptr;
    QActionGroup* m_sizeGroup = nullptr;
    QActionGroup* m_formatGroup = nullptr;
    QActionGroup* m_sourceGroup = nullptr;
    QActionGroup* m_gammaGroup = nullptr;
    BImage* m_sample = nullptr;

    AssetPtr<VersionAsset> m_version;
    AssetPtr<SettingsAsset> m_settingsAsset;
    AssetPtr<TileStack> m_stack;
    AssetPtr<StackTile> m_tile;
    QPoint m_pos{-1, -1};

    eSampleSize m_sampleSize = Sample5x5;
    eDisplayFormat m_displayFormat = Format8Bit;
    eSourceStep m_sourceStep = WorkingSpace;
    eGamma m_gamma = GammaSRGB;
    int m_filterStep = -1;
};
