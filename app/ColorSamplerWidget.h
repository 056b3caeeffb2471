// A collapsible list of colour swatches (optionally named) under a button that shows the current
// colour. Only a click on a swatch is reported; the setters show a row or a colour silently.
#pragma once

#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QListView;
class QModelIndex;
class QStandardItemModel;
class QToolButton;

namespace Ui {
class ColorSamplerWidget;
}

class ColorSamplerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ColorSamplerWidget(QWidget* parent = nullptr);
    ~ColorSamplerWidget() override;

    // One row per colour; a missing name leaves its row unnamed.
    void setColors(QList<QColor> colors, QStringList names);
    QList<QColor> colors() const { return m_colors; }
    QStringList names() const { return m_names; }

    QColor currentColor() const { return m_current; }
    int currentRow() const;
    QListView* listView() const;
    Ui::ColorSamplerWidget* form() const { return ui; }

    // Paints the current-colour button with the colour and repaints `button` too.
    void setButtonColor(QToolButton* button, QColor color);

public slots:
    // Shows a colour that need not be a swatch: no row is current afterwards.
    void setCurrentColor(QColor color);
    // A row that does not exist gives opaque black and no current row.
    void setCurrentRow(int index);

signals:
    void currentColorChanged(QColor color);

private:
    void rowClicked(const QModelIndex& index);

    Ui::ColorSamplerWidget* ui;
    QColor m_current;
    QList<QColor> m_colors;
    QStringList m_names;
    QStandardItemModel* m_model = nullptr;
};
