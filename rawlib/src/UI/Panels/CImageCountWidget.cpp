/*
 * Builds the label text from three counts that a callback delivers, and keeps the widget
 * registered in the globals for as long as it lives. The constructor already counts once; later
 * recounts go through imageCountChanged().
 */
#include "UI/Panels/CImageCountWidget.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

CImageCountWidget::CountSource CImageCountWidget::s_counts;
CImageCountWidget::ListsVersion CImageCountWidget::s_lists;

CImageCountWidget::CImageCountWidget(QWidget* parent) : QWidget(parent), m_label(new QLabel(this))
{
    if (globals && globals->style) {
        globals->style->applyTo(this);
        setPalette(globals->style->palette());
    }
    QFont font = this->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(11);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label);
    if (globals) {
        globals->imageCountWidget = this;
        // The globals must not keep a widget that is gone.
        QWidget* self = this;
        // The comparison leaves a newer widget's registration alone when an older one dies.
        connect(this, &QObject::destroyed, [self] {
            if (globals && globals->imageCountWidget == self)
                globals->imageCountWidget = nullptr;
        });
    }
    imageCountChanged();
}

QString CImageCountWidget::text() const { return m_label->text(); }

void CImageCountWidget::imageCountChanged()
{
    int total = 0, shown = 0, selected = 0;
    // A source that reports false may have filled in some counts, so all three are reset.
    if (!s_counts || !s_counts(total, shown, selected))
        total = shown = selected = 0;
    // The noun in the form its number takes: "1 image", "5 images", "0 images".
    const QString images = shown == 1 ? QCoreApplication::translate("CImageCountWidget", "1 image")
                                      : QCoreApplication::translate("CImageCountWidget", "%1 images").arg(shown);
    QString text;
    if (selected > 0)
        text = QCoreApplication::translate("QObject", "%1 selected of %2").arg(QString::number(selected), images);
    else
        text = images;
    // With 10 images, 7 shown and 2 selected the label reads "2 selected of 7 images (3 hidden)".
    if (shown != total)
        text += QCoreApplication::translate("QObject", " (%1 hidden)").arg(total - shown);
    m_label->setText(text);
    // Runs last, so the listener finds the new text in place.
    if (m_recounted)
        m_recounted();
}
