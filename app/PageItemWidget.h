// One cell of the page grid: an image area showing one document and under it a row of five small
// quick-correction buttons (strength, exposure, red, green, blue) that report presses like the
// quick-corrections bar.
#pragma once

#include "LmvImage.h"
#include "QuickCorrectAction.h"

#include <QWidget>

class ImageArea;
class PresetManager;
class Ui_PageItemWidget;

class PageItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageItemWidget(QWidget* parent = nullptr);
    ~PageItemWidget() override;

    QWidget* imageArea() const;
    ImageArea* area() const;
    SharedLmvImage lmvImage() const { return m_image; }
    void setLmvImage(SharedLmvImage image);
    void setPresetManager(PresetManager* manager) { m_presetManager = manager; }
    void setVisibleQuickCorrectButtons(bool visible, bool keepSpace);
    // The exposure is capped at 150; emits nothing.
    void setQuickCorrectValue(QuickCorrectAction action, int value);
    int quickCorrectValue(QuickCorrectAction action) const;
    void unloadItem();

    Ui_PageItemWidget* form() const { return ui; }

public slots:
    void setQuickCorrectValues(SharedLmvImage image);

signals:
    void quickCorrectChanged(QuickCorrectAction action, Qt::MouseButton buttonClicked,
                             Qt::KeyboardModifiers modifiersHeld);

private:
    void connectButtons();

    Ui_PageItemWidget* ui;
    SharedLmvImage m_image;
    QList<QMetaObject::Connection> m_imageConnections;
    PresetManager* m_presetManager = nullptr;
};
