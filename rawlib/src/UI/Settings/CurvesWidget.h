#pragma once
// The tone-curve and levels editor of the Curves tool, and the passive histogram display when it
// does not edit. It shows the hot version's histogram behind a grid, the four curves of the
// current settings layer and the edited channel's five level markers. Every edit is one
// settings-change command; the display follows the version's change notice, never the edit.

#include "Asset/AssetRequestor.h"
#include "Options/OptionArrays.h"

#include <QImage>
#include <QWidget>

class HistogramAsset;
class OptionChangeList;
class VersionAsset;

class CurvesWidget : public QWidget, public AssetRequestor
{
    Q_OBJECT
    Q_PROPERTY(bool m_edit READ edit WRITE setEdit DESIGNABLE true STORED true)
    Q_PROPERTY(bool m_big READ big WRITE setBig DESIGNABLE true STORED true)
public:
    enum CurvesType { after = 0, before = 1, linear = 2 };
    Q_ENUM(CurvesType)

    // The curve arrays of one settings layer, rows 0 to 3 being the channels.
    struct Curves {
        int2Array cx, cy, cn, ihi, ilo, ohi, olo;
        float2Array imid;
    };

    CurvesWidget(QWidget* parent = nullptr, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CurvesWidget() override;

    bool edit() const { return m_edit; }
    void setEdit(bool e) { m_edit = e; }
    bool big() const { return m_big; }
    void setBig(bool b) { m_big = b; }

    virtual bool optionsAboutToChange(OptionChangeList&, bool) { return true; }
    virtual bool optionEnable(OptionChangeList&, bool) { return true; }
    virtual QSize maximumSizeHint() const { return QSize(300, 300); }
    void assetChanged(const BaseAssetPtr& asset) override;
    void assetComplete(const BaseAssetPtr& asset, int code) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(100, 100); }

    void setType(CurvesType t);
    void status(bool update);
    void drawCurves();
    void drawBG(QPainter& p);
    void drawHistogram(QPainter& p);

    // The pointer's 16-bit position across the drawing area (10-pixel margins).
    static int pointerX16(double px, int width);
    static int pointerY16(double py, int height);
    // A 16-bit position as a curve coordinate between a channel's two levels; equal levels put
    // everything at or below them at 0 and above them at 65535.
    static int curveCoordinate(double v16, int lo, int hi);
    // The midtone exponent of a marker at x16 across the width, bounded where x16 reaches 0.
    static double midtoneExponent(int x16);

    // What tests and the drawing look at.
    CurvesType type() const { return m_type; }
    int mode() const { return m_mode; }
    int grabbed() const { return m_grab; }
    int selected() const { return m_selected; }
    int dropperMode() const { return m_dropperMode; }
    int curvesStep() const { return m_curvesStep; }
    const QImage& background() const { return m_background; }
    const QImage& curveImage() const { return m_curveImage; }
    AssetPtr<HistogramAsset> histogram() const { return m_histogram; }
    AssetPtr<VersionAsset> version() const { return m_version; }
    // The arrays of the shown version's current layer; false when it has none.
    bool readCurves(Curves& out, int* layerId = nullptr, int* layerPos = nullptr) const;

public Q_SLOTS:
    virtual void modeChanged(int channel);
    virtual void buttonDeletePoint();
    virtual void buttonResetAll();
    virtual void buttonReset();
    virtual void buttonClickWhite();
    virtual void buttonClickGrey();
    virtual void buttonClickBlack();
    virtual void curvesDropper();
    virtual void changeHistogramType(int index);
    virtual void autoContrast();
    virtual void inValChanged();
    virtual void outValChanged();
    void hotnessChanged(AssetPtr<VersionAsset> newhot);
    void hotnessChangedAWhileAgo(AssetPtr<VersionAsset> newhot);
    virtual void copyCurvesToClipboard();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Change { Insert, Drag, Marker, InValue, OutValue, Delete, Reset, ResetAll, AutoContrast };
    void pushChange(Change kind, const Curves& c, int layerId, int layerPos);
    void valueChanged(bool input);
    void startDropper(int mode);
    void redrawBackground();
    void releaseAssets();
    // The channel values that the drawing uses: the current layer's, or the defaults.
    Curves drawnCurves() const;

    CurvesType m_type = after;
    bool m_edit = false;
    bool m_big = false;
    int m_mode = 0;
    bool m_shown = false;
    int m_grab = 0;
    int m_selected = 0;
    int m_dropperMode = 0;
    QImage m_background;
    QImage m_curveImage;
    bool m_rescale = true;
    QImage m_scaledBackground;
    QImage m_scaledCurves;
    AssetPtr<HistogramAsset> m_histogram;
    int m_curvesStep = 0;
    bool m_restartHistogram = false;
    AssetPtr<VersionAsset> m_version;
};
