/*
 * Links the controls of four print format panels to the format objects of one print queue, in both
 * directions. setQueue must come first, since it finds the panel's format; setConfig then copies
 * the format into the controls, and saveConfig copies the controls back. While setConfig runs, the
 * updating flag makes saveConfig return at once, because filling one control can emit a signal
 * that would store the stale values of the others. A completed save ends in store, which
 * regenerates the layout and saves the queue. The fixed size panel also remembers a custom size
 * beside the size in use.
 */
#include "UI/Queues/PrintFormatWidgets.h"

#include "Batch/QueueServices.h"
#include "Print/FixedSizeData.h"
#include "Print/PrintFormat.h"
#include "Print/PrintQueue.h"

#include <QSignalBlocker>

namespace {
// Checks the wanted button instead of unchecking the other: exclusive radio buttons switch their
// partner off, but unchecking one does not switch the other on. A mode other than Crop is shown as
// Reduce.
void checkScaleMode(QRadioButton* crop, QRadioButton* reduce, int mode)
{
    (mode == PrintCell::Crop ? crop : reduce)->setChecked(true);
}
int scaleModeOf(const QRadioButton* crop) { return crop->isChecked() ? PrintCell::Crop : PrintCell::Reduce; }
// Each saveConfig writes all its values into the format before it calls this, so the layout is not
// regenerated from a half-written format.
void store(PrintQueue* queue)
{
    queue->regenLayout();
    QueueServices::save(queue);
}
} // namespace

// ---- custom layout ----

CustomFormatWidget::CustomFormatWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so selecting an
    // entry in setConfig starts no save.
    connect(m_customCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int) { saveConfig(); });
}

void CustomFormatWidget::setQueue(PrintQueue* q)
{
    queue = q;
    // The cast is not checked at run time: the entry at index Custom must really be a
    // CustomPrintFormat. The panel borrows it and never deletes it.
    format = static_cast<CustomPrintFormat*>(q->formats[PrintQueue::Custom]);
    m_customCombo->addItems(format->displayNames);
    // A file name that is not in the list is replaced by the one at the combo's current row. The
    // row number is used for displayNames and fileNames alike, so both lists must keep the same
    // order. With an empty list the name stays as it is.
    if (m_customCombo->count() > 0 && !format->fileNames.contains(format->fileName))
        format->fileName = format->fileNames.value(m_customCombo->currentIndex());
}

void CustomFormatWidget::setConfig()
{
    if (!queue)
        return;
    updating = true;
    const int at = format->fileNames.indexOf(format->fileName);
    // An unknown file name shows the first entry, but the format keeps its own name until the user
    // chooses one.
    m_customCombo->setCurrentIndex(at >= 0 ? at : 0);
    updating = false;
}

void CustomFormatWidget::saveConfig()
{
    if (updating || !queue)
        return;
    const int at = m_customCombo->currentIndex();
    // Without a selection the index is -1; the format then keeps its file name, though the queue
    // is still stored.
    if (at >= 0 && at < format->fileNames.size())
        format->fileName = format->fileNames.at(at);
    store(queue);
}

// ---- fixed size ----

FixedSizeFormatWidget::FixedSizeFormatWidget(QWidget* parent) : QWidget(parent), controller(new FixedSizeDataController)
{
    setupUi(this);
    {
        const QSignalBlocker blocker(m_unitsComboBox);
        // The order matters: setConfig, saveConfig and updateSizes all take index 1 for
        // millimetres and index 0 for inches.
        m_unitsComboBox->addItem(tr("in"));
        m_unitsComboBox->addItem(tr("mm"));
        m_unitsComboBox->setCurrentIndex(0);
    }
    // One lambda without parameters serves signals that carry an int, a double or a bool, since Qt
    // lets a slot ignore arguments.
    auto save = [this] { saveConfig(); };
    connect(m_picturesSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, save);
    connect(m_widthSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, save);
    connect(m_heightSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, save);
    connect(m_singleImageCheck, &QCheckBox::toggled, this, save);
    connect(m_unitsComboBox, QOverload<int>::of(&QComboBox::activated), this, save);
    // A chosen size goes through updateSizes rather than straight to saveConfig, because the spin
    // boxes must take over the size before it can be saved.
    connect(m_sizeCombo, QOverload<int>::of(&QComboBox::activated), this, &FixedSizeFormatWidget::updateSizes);
    connect(m_scaleCropRadio, &QRadioButton::toggled, this, &FixedSizeFormatWidget::scaleModeToggle);
    connect(m_scaleReduceRadio, &QRadioButton::toggled, this, &FixedSizeFormatWidget::scaleModeToggle);
}

// The controller is a plain pointer without a Qt parent, so the panel has to free it.
FixedSizeFormatWidget::~FixedSizeFormatWidget() { delete controller; }

void FixedSizeFormatWidget::setQueue(PrintQueue* q)
{
    queue = q;
    format = static_cast<FixedSizePrintFormat*>(q->formats[PrintQueue::FixedSize]);
}

bool FixedSizeFormatWidget::fillSizeCombo()
{
    // Cleared before loading, so that after a failed load the current index is -1, which the other
    // methods treat as neither "Custom" nor a listed size.
    m_sizeCombo->clear();
    if (!controller->loadData())
        return false;
    m_sizeCombo->addItem(tr("Custom"));
    const QList<FixedSizeData*>& sizes = controller->fixedSizeDataList();
    // The unit comes from the format while the size comes from the spin boxes. Before setQueue
    // there is no format, and inches are assumed.
    const FixedSizeData::sizeUnits unit = format && format->millimetres ? FixedSizeData::Millimetres
                                                                        : FixedSizeData::Inches;
    int match = -1;
    for (int i = 0; i < sizes.size(); ++i) {
        m_sizeCombo->addItem(sizes.at(i)->name());
        const QSizeF s = sizes.at(i)->size();
        // Unit, width and height must all be equal: 4 x 6 inches matches neither 6 x 4 inches nor
        // 4 x 6 mm. Of several equal entries the last one wins.
        if (sizes.at(i)->sizeUnit() == unit && s.width() == m_widthSpin->value() && s.height() == m_heightSpin->value())
            match = i;
    }
    if (match >= 0) {
        // "Custom" takes row 0, so the size at list index 2 is in row 3.
        m_sizeCombo->setCurrentIndex(match + 1);
        m_widthSpin->setEnabled(false);
        m_heightSpin->setEnabled(false);
        m_unitsComboBox->setEnabled(false);
    } else {
        m_sizeCombo->setCurrentIndex(0);
    }
    return true;
}

void FixedSizeFormatWidget::setConfig()
{
    if (!queue)
        return;
    updating = true;
    // Width and height must be in the spin boxes before fillSizeCombo runs, since it looks for the
    // listed size that equals them.
    m_widthSpin->setValue(format->width);
    m_heightSpin->setValue(format->height);
    m_unitsComboBox->setCurrentIndex(format->millimetres ? 1 : 0);
    m_picturesSpin->setValue(format->picsPerPage);
    m_singleImageCheck->setChecked(format->singleImage);
    checkScaleMode(m_scaleCropRadio, m_scaleReduceRadio, format->scaleMode);
    fillSizeCombo();
    // With "Custom" selected, the remembered custom size replaces the size just shown. If no sizes
    // could be loaded the list is empty, and the format's own size stays on view.
    if (m_sizeCombo->count() > 0 && m_sizeCombo->currentIndex() == 0) {
        m_widthSpin->setValue(format->customWidth);
        m_heightSpin->setValue(format->customHeight);
        m_unitsComboBox->setCurrentIndex(format->customMillimetres ? 1 : 0);
    }
    updating = false;
    // Unlike the other panels this one saves after filling, because the size now shown may differ
    // from format->width and format->height. The updating flag must be off by then, or the call
    // would do nothing.
    saveConfig();
}

void FixedSizeFormatWidget::saveConfig()
{
    if (updating || !queue)
        return;
    format->width = m_widthSpin->value();
    format->height = m_heightSpin->value();
    format->millimetres = m_unitsComboBox->currentIndex() == 1;
    // The custom size is overwritten only while "Custom" is selected. With a custom size of 5 x 7,
    // choosing a listed 4 x 6 sets width and height to 4 and 6 but leaves customWidth and
    // customHeight at 5 and 7, ready for a return to "Custom".
    if (m_sizeCombo->currentIndex() == 0) {
        format->customWidth = format->width;
        format->customHeight = format->height;
        format->customMillimetres = format->millimetres;
    }
    format->picsPerPage = m_picturesSpin->value();
    format->singleImage = m_singleImageCheck->isChecked();
    format->scaleMode = scaleModeOf(m_scaleCropRadio);
    store(queue);
}

void FixedSizeFormatWidget::updateSizes(int index)
{
    // Width, height and unit change one after the other; the flag holds back the saves their
    // signals ask for, and a single save follows once all three agree.
    updating = true;
    if (index == 0) {
        m_widthSpin->setEnabled(true);
        m_heightSpin->setEnabled(true);
        m_unitsComboBox->setEnabled(true);
        if (format) {
            m_widthSpin->setValue(format->customWidth);
            m_heightSpin->setValue(format->customHeight);
            m_unitsComboBox->setCurrentIndex(format->customMillimetres ? 1 : 0);
        }
    } else if (FixedSizeData* size = controller->findByName(m_sizeCombo->currentText())) {
        // A listed size is fixed, so its fields are locked; choosing "Custom" unlocks them again.
        m_widthSpin->setEnabled(false);
        m_heightSpin->setEnabled(false);
        m_unitsComboBox->setEnabled(false);
        m_widthSpin->setValue(size->size().width());
        m_heightSpin->setValue(size->size().height());
        m_unitsComboBox->setCurrentIndex(size->sizeUnit() == FixedSizeData::Millimetres ? 1 : 0);
    }
    updating = false;
    saveConfig();
}

void FixedSizeFormatWidget::scaleModeToggle(bool on)
{
    // Switching the mode emits toggled from both buttons, off from one and on from the other.
    // Reacting to the on signal alone saves once instead of twice.
    if (on)
        saveConfig();
}

// ---- N x M grid ----

NxMFormatWidget::NxMFormatWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    auto save = [this] { saveConfig(); };
    connect(m_bestfitBox, &QCheckBox::toggled, this, save);
    for (QSpinBox* s : {m_colsSpin, m_rowsSpin, m_insetsSpin})
        connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, save);
    connect(m_scaleCropRadio, &QRadioButton::toggled, this, &NxMFormatWidget::scaleModeToggle);
    connect(m_scaleReduceRadio, &QRadioButton::toggled, this, &NxMFormatWidget::scaleModeToggle);
}

void NxMFormatWidget::setQueue(PrintQueue* q)
{
    queue = q;
    format = static_cast<NxMPrintFormat*>(q->formats[PrintQueue::NxM]);
}

void NxMFormatWidget::setConfig()
{
    if (!queue)
        return;
    // The flag also covers the radio buttons, whose toggled signal would otherwise reach
    // saveConfig through scaleModeToggle. Nothing is saved at the end, as the controls now merely
    // mirror the format.
    updating = true;
    m_bestfitBox->setChecked(format->bestFit);
    m_rowsSpin->setValue(format->rows);
    m_colsSpin->setValue(format->cols);
    m_insetsSpin->setValue(format->insets);
    checkScaleMode(m_scaleCropRadio, m_scaleReduceRadio, format->scaleMode);
    updating = false;
}

void NxMFormatWidget::saveConfig()
{
    if (updating || !queue)
        return;
    format->bestFit = m_bestfitBox->isChecked();
    format->rows = m_rowsSpin->value();
    format->cols = m_colsSpin->value();
    format->insets = m_insetsSpin->value();
    format->scaleMode = scaleModeOf(m_scaleCropRadio);
    store(queue);
}

void NxMFormatWidget::scaleModeToggle(bool on)
{
    if (on)
        saveConfig();
}

// ---- contact sheet ----

ContactFormatWidget::ContactFormatWidget(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    auto save = [this] { saveConfig(); };
    for (QSpinBox* s : {m_colsSpin, m_rowsSpin, m_insetsSpin, m_percentSpin, m_fontSpin})
        connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, save);
    connect(m_sideCombo, QOverload<int>::of(&QComboBox::activated), this, save);
    // textChanged fires while typing, so each edit of the caption regenerates the layout and saves
    // the queue.
    connect(m_captionEdit, &QLineEdit::textChanged, this, save);
    // clicked comes from the user and not from setChecked, so this box starts no save when it is
    // filled by code.
    connect(m_bestfitBox, &QCheckBox::clicked, this, save);
    connect(m_editCaptionButton, &QPushButton::clicked, this, &ContactFormatWidget::editCaption);
    connect(m_scaleCropRadio, &QRadioButton::toggled, this, &ContactFormatWidget::scaleModeToggle);
    connect(m_scaleReduceRadio, &QRadioButton::toggled, this, &ContactFormatWidget::scaleModeToggle);
}

void ContactFormatWidget::setQueue(PrintQueue* q)
{
    queue = q;
    format = static_cast<ContactPrintFormat*>(q->formats[PrintQueue::Contact]);
}

void ContactFormatWidget::setConfig()
{
    if (!queue)
        return;
    updating = true;
    m_rowsSpin->setValue(format->rows);
    m_colsSpin->setValue(format->cols);
    // The row number itself is the stored position, so the order of the entries in the form must
    // match the values of format->position.
    m_sideCombo->setCurrentIndex(format->position);
    m_percentSpin->setValue(format->percentCaption);
    m_captionEdit->setText(format->caption);
    m_bestfitBox->setChecked(format->bestFit);
    m_insetsSpin->setValue(format->insets);
    m_fontSpin->setValue(format->fontSize);
    checkScaleMode(m_scaleCropRadio, m_scaleReduceRadio, format->scaleMode);
    updating = false;
}

void ContactFormatWidget::saveConfig()
{
    if (updating || !queue)
        return;
    format->rows = m_rowsSpin->value();
    format->cols = m_colsSpin->value();
    format->position = m_sideCombo->currentIndex();
    format->percentCaption = m_percentSpin->value();
    format->caption = m_captionEdit->text();
    format->bestFit = m_bestfitBox->isChecked();
    format->insets = m_insetsSpin->value();
    format->fontSize = m_fontSpin->value();
    format->scaleMode = scaleModeOf(m_scaleCropRadio);
    store(queue);
}

void ContactFormatWidget::editCaption()
{
    CaptionEditDialog dialog(nullptr);
    dialog.setModal(true);
    // The dialog edits a copy of the caption, so cancelling changes nothing. On acceptance setText
    // emits textChanged, which runs saveConfig; an unchanged text emits no signal and saves
    // nothing.
    dialog.m_edit->setPlainText(m_captionEdit->text());
    if (dialog.exec() == QDialog::Accepted)
        m_captionEdit->setText(dialog.m_edit->toPlainText());
}

void ContactFormatWidget::scaleModeToggle(bool on)
{
    if (on)
        saveConfig();
}

// ---- caption dialog ----

CaptionEditDialog::CaptionEditDialog(QWidget* parent) : QDialog(parent) { setupUi(this); }

void CaptionEditDialog::languageChange() { retranslateUi(this); }
