#pragma once
// Runs the raw library's slideshow: two slides (the current one and the prepared next one),
// advance by timer or request, embedded or full-screen view, and its settings kept in
// "slideshow.xmp" in the user data folder.

#include "Asset/AssetRequestor.h"
#include "UI/Slideshow/CSlideshowSettings.h"
#include "UI/Viewer/IImageController.h"
#include "Asset/VersionAsset.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

class CBasicImageView;
class CSlideshowController;
class CSlideshowSettingsView;
class SelectionList;
class ThumbView;
class ViewImage;

// One slide: a version and the view image that builds its scaled frames.
class CSlideshowImgData
{
public:
    explicit CSlideshowImgData(CSlideshowController* controller);
    ~CSlideshowImgData();
    CSlideshowImgData(const CSlideshowImgData&) = delete;
    CSlideshowImgData& operator=(const CSlideshowImgData&) = delete;

    void setVersion(const AssetPtr<VersionAsset>& version);
    // Takes over the other slide's version and frames, then has the other slide load `version`.
    void swapAndSetVersion(CSlideshowImgData& other, const AssetPtr<VersionAsset>& version);

    CSlideshowController* controller;
    AssetPtr<VersionAsset> version;
    ViewImage* viewImage;
    QRect roi;
    int orientation = 0;

private:
    void release();
};

class CSlideshowController : public QObject, public AssetRequestor, public IImageController
{
    Q_OBJECT
public:
    CSlideshowController();
    ~CSlideshowController() override;

    virtual void setImageView(CBasicImageView* view);
    virtual CBasicImageView* createImageView(QWidget* parent);
    virtual CSlideshowSettingsView* createSettingsView(QWidget* parent);
    virtual void setSelectionList(SelectionList* list);
    virtual void setThumbView(ThumbView* view);
    virtual void setVersionList(QList<AssetPtr<VersionAsset>>& list);
    virtual void nextImage();
    virtual void prevImage();
    virtual double zoom(CSlideshowImgData& slide);
    virtual QSize imageSize(AssetPtr<VersionAsset> version);
    virtual void startShow();
    virtual void stopShow();
    virtual bool isPlaying();
    virtual void setFullScreen(bool on);
    virtual bool isFullScreen();
    virtual CBasicImageView* fullScreenView();
    virtual CSlideshowSettings* settings();
    virtual bool saveSettings(const QString& path);
    virtual bool loadSettings(const QString& path);
    virtual QRect imageViewRect();
    virtual QRect frameRect();
    virtual QRect padRect();
    virtual QRect textRect(const QString& text, const QFont& font, CSlideshowSettings::ePosition position,
                           bool inset);
    virtual QRect scaledImageRect();
    virtual QRect scaledImageRect(CSlideshowImgData& slide);

    // IImageController
    CBasicImageView* imageView() override;
    BaseAssetPtr viewImageAsset() override;
    AssetPtr<VersionAsset> versionAsset() override;
    ViewImage* viewImage() override;
    double zoom() override;
    QSize imageSize() override;
    void viewResized() override;
    IImageRenderer* imageRenderer() override;

    virtual void framePainted();

    // AssetRequestor
    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void assetChanged(const BaseAssetPtr& asset) override;

    // The user data folder's settings file.
    static QString settingsPath();

    // Read by tests.
    CSlideshowImgData& slideA() { return imageA; }
    CSlideshowImgData& slideB() { return imageB; }
    int index() const { return currentIndex; }
    const QTimer& timer() const { return slideTimer; }
    // The advance timer's interval: the slide time in milliseconds, truncated, from 10 ms (the
    // panel's smallest step) to the panel's 30 seconds.
    int slideInterval();
    static constexpr int kLeastSlideMs = 10;
    QWidget* display() const { return displayView; }

signals:
    void slideShowStopped();
    void slideShowStarted();

protected slots:
    void updateImageList();
    void startTransition();
    void settingsUpdated();
    void updateView();
    void imageViewShown();
    void imageViewHidden();

protected:
    virtual void setVersionA(const AssetPtr<VersionAsset>& version);
    virtual void setVersionB(const AssetPtr<VersionAsset>& version);
    virtual void setVersion(BaseAssetPtr viewImageAsset, const AssetPtr<VersionAsset>& version);
    virtual int nextInc();
    virtual int prevInc();
    virtual void setupRoi();

private:
    QSize viewSize() const;
    void repaint();

    CSlideshowImgData imageA;
    CSlideshowImgData imageB;
    CBasicImageView* m_imageView = nullptr;
    QWidget* displayView = nullptr;
    CBasicImageView* m_fullScreenView = nullptr;
    CSlideshowSettingsView* settingsView = nullptr;
    SelectionList* selectionList = nullptr;
    ThumbView* thumbView = nullptr;
    IImageRenderer* m_imageRenderer = nullptr;
    CSlideshowSettings m_settings;
    int playState = 0;
    bool fullScreen = false;
    QList<AssetPtr<VersionAsset>> versionList;
    int currentIndex = 0;
    QTimer slideTimer;
    bool framePaintedFlag = false;
};
