// The histogram panel: a collapsible header over the histogram view, with two check boxes that
// switch the highlighting of pure white and pure black areas in the image views.
#pragma once

#include <QWidget>

class QLMVPlatform;
class Ui_HistogramWidget;
class Histogram;
struct LMVCropSettings;

class HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget* parent = nullptr);
    ~HistogramWidget() override;

    void fill(QLMVPlatform* platform, bool original, LMVCropSettings* crop);
    void clear();
    // Whites first, then blacks; signals are not blocked.
    void setClippingButtonsState(bool whites, bool blacks);

    Ui_HistogramWidget* form() const { return ui; }
    Histogram* view() const;

public slots:
    void clippingChanged();

signals:
    void changed(bool whites, bool blacks);

private:
    void showToggled(bool shown);

    Ui_HistogramWidget* ui;
};
