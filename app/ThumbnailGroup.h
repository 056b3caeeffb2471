// One collapsible group of picture tiles in two columns. Its check indicator is the expand
// control: presses only ask for a state (expandedChanged); the view sets it with setExpanded.
#pragma once

#include <QGroupBox>
#include <QMargins>

class QPushButton;
class Ui_ThumbnailGroup;

class ThumbnailGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ThumbnailGroup(QWidget* parent = nullptr);
    ~ThumbnailGroup() override;

    void addPreviewItem(QWidget* tile);
    // Packs the grid again, e.g. after a tile was deleted.
    void reposition();
    void toggleGridVisibility(bool visible);

    Ui_ThumbnailGroup* form() const { return ui; }
    QPushButton* applyButton() const { return m_applyButton; }

signals:
    void selected();
    void expandedChanged(bool expanded);
    void requestCategoryPreset();

public slots:
    void setExpanded(bool expanded);
    void expand() { setExpanded(true); }
    void collapse() { setExpanded(false); }
    void setSelected(bool flag);
    void select() { setSelected(true); }
    void deselect() { setSelected(false); }
    void setIsCategoryItem(bool flag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void repolish();

    Ui_ThumbnailGroup* ui;
    QPushButton* m_applyButton = nullptr;
    const QMargins m_expandedMargins{0, 15, 0, 0};
    const QMargins m_collapsedMargins{0, 1, 0, 0};
};
