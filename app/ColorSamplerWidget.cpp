/*
 * Holds the swatches in an item model whose rows carry brush, name and size, and keeps the current
 * colour apart from the view's current index, because the colour need not be a swatch. A click
 * goes through rowClicked, which emits the signal and then hands over to setCurrentRow; called
 * directly, the setters change the same state without the signal. setColors has to run before
 * setCurrentRow can find a row.
 */
#include "ColorSamplerWidget.h"

#include "ColorSamplerDelegate.h"
#include "ui_ColorSamplerWidget.h"

#include <QBrush>
#include <QStandardItemModel>

ColorSamplerWidget::ColorSamplerWidget(QWidget* parent) : QWidget(parent), ui(new Ui::ColorSamplerWidget)
{
    ui->setupUi(this);
    ui->colorList->hide();
    ui->colorList->setItemDelegate(new ColorSamplerDelegate(ui->colorList));
    // The delegate outlines the swatch under the pointer.
    ui->colorList->setMouseTracking(true);
    ui->colorList->viewport()->setAttribute(Qt::WA_Hover);
    connect(ui->colorList, &QListView::clicked, this, &ColorSamplerWidget::rowClicked);
    connect(ui->showButton, &QToolButton::clicked, this, [this](bool checked) {
        ui->colorList->setVisible(checked);
        ui->showButton->setArrowType(checked ? Qt::DownArrow : Qt::LeftArrow);
    });
}

ColorSamplerWidget::~ColorSamplerWidget() { delete ui; }

QListView* ColorSamplerWidget::listView() const { return ui->colorList; }

// Replaces all rows but leaves the current colour and the button as they were.
void ColorSamplerWidget::setColors(QList<QColor> colors, QStringList names)
{
    auto* model = new QStandardItemModel(this);
    for (int i = 0; i < colors.size(); ++i) {
        auto* row = new QStandardItem;
        row->setData(QBrush(colors.at(i)), Qt::BackgroundRole);
        // Twelve colours with an empty name list give twelve rows with null names, for which the
        // delegate draws no text.
        row->setData(i < names.size() ? names.at(i) : QString(), Qt::DisplayRole);
        row->setData(QSize(38, 38), Qt::SizeHintRole);
        row->setEditable(false);
        model->appendRow(row);
    }
    ui->colorList->setModel(model);
    // Deleted only after the view has moved to the new model; on the first call the pointer is
    // null and nothing happens.
    delete m_model;
    m_model = model;
    m_colors = colors;
    m_names = names;
}

int ColorSamplerWidget::currentRow() const
{
    const QModelIndex current = ui->colorList->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ColorSamplerWidget::setButtonColor(QToolButton* button, QColor color)
{
    // Only red, green and blue go into the style sheet, so a colour's alpha does not show.
    ui->currentColorLabel->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border-radius:4px")
                                             .arg(QString::number(color.red()),
                                                  QString::number(color.green()),
                                                  QString::number(color.blue())));
    ui->currentColorLabel->update();
    if (button)
        button->update();
}

void ColorSamplerWidget::rowClicked(const QModelIndex& index)
{
    const QColor color = index.data(Qt::BackgroundRole).value<QBrush>().color();
    setButtonColor(ui->showButton, color);
    // Set before the signal: a slot that reads currentColor() gets the clicked colour, and one
    // that passes it back to setCurrentColor returns early there and leaves the row current.
    m_current = color;
    emit currentColorChanged(color);
    setCurrentRow(index.row());
}

void ColorSamplerWidget::setCurrentRow(int index)
{
    // Without a model, or with a row such as -1, the index is invalid and its data is empty.
    const QModelIndex row = m_model ? m_model->index(index, 0) : QModelIndex();
    ui->colorList->setCurrentIndex(row);
    // An empty brush is opaque black.
    const QColor color = row.data(Qt::BackgroundRole).value<QBrush>().color();
    setButtonColor(ui->showButton, color);
    m_current = color;
}

void ColorSamplerWidget::setCurrentColor(QColor color)
{
    // The colour already shown keeps its row current. Before any colour is set m_current is an
    // invalid QColor, which differs from black, so a first black still reaches the button.
    if (color == m_current)
        return;
    ui->colorList->setCurrentIndex(QModelIndex());
    setButtonColor(ui->showButton, color);
    m_current = color;
}
