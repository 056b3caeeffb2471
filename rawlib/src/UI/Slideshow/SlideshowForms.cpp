#include "UI/Slideshow/SlideshowForms.h"

#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CPositionGrid.h"

#include <QCoreApplication>

namespace {

QDoubleSpinBox* durationBox(QWidget* page, const char* name)
{
    auto* box = new QDoubleSpinBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0.0, 30.0);
    box->setSingleStep(0.1);
    box->setDecimals(2);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    box->setFixedSize(48, 20);
    box->setCursor(Qt::IBeamCursor);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setAcceptDrops(true);
    return box;
}

QSpinBox* pixelBox(QWidget* page, const char* name, int maximum)
{
    auto* box = new QSpinBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setValue(0);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    box->setFixedSize(48, 20);
    box->setCursor(Qt::IBeamCursor);
    box->setFocusPolicy(Qt::StrongFocus);
    box->setAcceptDrops(true);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    return box;
}

QSlider* slider(QWidget* page, const char* name, int maximum = -1)
{
    auto* s = new QSlider(page);
    s->setObjectName(QString::fromLatin1(name));
    s->setOrientation(Qt::Horizontal);
    if (maximum >= 0)
        s->setRange(0, maximum);
    return s;
}

QLabel* label(QWidget* page, const char* name, bool right = true)
{
    auto* l = new QLabel(page);
    l->setObjectName(QString::fromLatin1(name));
    if (right)
        l->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return l;
}

QCheckBox* check(QWidget* page, const char* name, bool strong = false)
{
    auto* c = new QCheckBox(page);
    c->setObjectName(QString::fromLatin1(name));
    if (strong)
        c->setFocusPolicy(Qt::StrongFocus);
    return c;
}

QPushButton* button(QWidget* page, const char* name)
{
    auto* b = new QPushButton(page);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

CColorWell* well(QWidget* page, const char* name)
{
    auto* w = new CColorWell(page);
    w->setObjectName(QString::fromLatin1(name));
    w->setMaximumSize(20, 20);
    return w;
}

CPositionGrid* grid(QWidget* page)
{
    auto* g = new CPositionGrid(page);
    g->setObjectName(QStringLiteral("positionGrid"));
    return g;
}

void wellTexts(CColorWell* w, const char* context)
{
    w->setToolTip(QCoreApplication::translate(context, "Color Well. Select an adjustment color."));
    w->setWhatsThis(QCoreApplication::translate(context, "The Color Well lets you choose an adjustment color."));
}

void gridTexts(CPositionGrid* g, const char* context)
{
    g->setToolTip(QCoreApplication::translate(context, "Position Grid"));
    g->setWhatsThis(QCoreApplication::translate(context, "The Position Grid widget lets you choose one of nine positions."));
}

void enables(QCheckBox* box, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets)
        QObject::connect(box, &QCheckBox::toggled, w, &QWidget::setEnabled);
}

void frame(QWidget* page, const char* name, QVBoxLayout*& vertical, QGridLayout*& gridLayout)
{
    if (page->objectName().isEmpty())
        page->setObjectName(QString::fromLatin1(name));
    vertical = new QVBoxLayout(page);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    vertical->addLayout(gridLayout);
}

QSpacerItem* endSpacer(QVBoxLayout* vertical)
{
    auto* spacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    vertical->addItem(spacer);
    return spacer;
}

} // namespace

// ---- Playback ----

void Ui_SlideshowPlayback::setupUi(QWidget* page)
{
    frame(page, "SlideshowPlayback", verticalLayout, gridLayout);
    chkAutoAdvance = check(page, "chkAutoAdvance");
    gridLayout->addWidget(chkAutoAdvance, 0, 0, 1, 3);
    label = ::label(page, "label");
    gridLayout->addWidget(label, 1, 0);
    sldrSlideDuration = slider(page, "sldrSlideDuration");
    gridLayout->addWidget(sldrSlideDuration, 1, 1);
    txtSlideDuration = durationBox(page, "txtSlideDuration");
    gridLayout->addWidget(txtSlideDuration, 1, 2);
    // The transition controls exist for the panel to keep in step; nothing shows them.
    chkTransitionEffect = check(page, "chkTransitionEffect");
    gridLayout->addWidget(chkTransitionEffect, 2, 0, 1, 3);
    label_3 = ::label(page, "label_3");
    gridLayout->addWidget(label_3, 3, 0);
    cbbxTransition = new QComboBox(page);
    cbbxTransition->setObjectName(QStringLiteral("cbbxTransition"));
    gridLayout->addWidget(cbbxTransition, 3, 1, 1, 2);
    label_2 = ::label(page, "label_2");
    gridLayout->addWidget(label_2, 4, 0);
    sldrTransitionDuration = slider(page, "sldrTransitionDuration");
    gridLayout->addWidget(sldrTransitionDuration, 4, 1);
    txtTransitionDuration = durationBox(page, "txtTransitionDuration");
    gridLayout->addWidget(txtTransitionDuration, 4, 2);
    for (QWidget* w : {static_cast<QWidget*>(chkTransitionEffect), static_cast<QWidget*>(label_3),
                       static_cast<QWidget*>(cbbxTransition), static_cast<QWidget*>(label_2),
                       static_cast<QWidget*>(sldrTransitionDuration), static_cast<QWidget*>(txtTransitionDuration)})
        w->setVisible(false);
    verticalSpacer = endSpacer(verticalLayout);
    retranslateUi(page);
    enables(chkAutoAdvance, {sldrSlideDuration, label});
    enables(chkTransitionEffect, {label_3, cbbxTransition, label_2, sldrTransitionDuration});
    QMetaObject::connectSlotsByName(page);
}

void Ui_SlideshowPlayback::retranslateUi(QWidget* page)
{
    const char* c = "SlideshowPlayback";
    page->setWindowTitle(QCoreApplication::translate(c, "Form"));
    chkAutoAdvance->setText(QCoreApplication::translate(c, "Auto Advance"));
    label->setText(QCoreApplication::translate(c, "Duration"));
    chkTransitionEffect->setText(QCoreApplication::translate(c, "Transition Effect"));
    label_3->setText(QCoreApplication::translate(c, "Transition"));
    label_2->setText(QCoreApplication::translate(c, "Duration"));
}

// ---- Layout ----

void Ui_SlideshowLayout::setupUi(QWidget* page)
{
    frame(page, "SlideshowLayout", verticalLayout, gridLayout);
    chkFrame = check(page, "chkFrame", true);
    gridLayout->addWidget(chkFrame, 0, 0, 1, 2);
    clrFrame = well(page, "clrFrame");
    gridLayout->addWidget(clrFrame, 0, 2);
    label = ::label(page, "label");
    gridLayout->addWidget(label, 1, 0);
    sldrFrameWidth = slider(page, "sldrFrameWidth", 99);
    gridLayout->addWidget(sldrFrameWidth, 1, 1);
    txtFrameWidth = pixelBox(page, "txtFrameWidth", 99);
    gridLayout->addWidget(txtFrameWidth, 1, 2);
    label_2 = ::label(page, "label_2");
    gridLayout->addWidget(label_2, 2, 0);
    sldrFrameHeight = slider(page, "sldrFrameHeight", 99);
    gridLayout->addWidget(sldrFrameHeight, 2, 1);
    txtFrameHeight = pixelBox(page, "txtFrameHeight", 99);
    gridLayout->addWidget(txtFrameHeight, 2, 2);
    line = new QFrame(page);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMaximumHeight(1);
    line->setStyleSheet(QStringLiteral("background-color:#141414"));
    gridLayout->addWidget(line, 3, 0, 1, 3);
    chkBackground = ::label(page, "chkBackground", false);
    gridLayout->addWidget(chkBackground, 4, 0, 1, 2);
    clrBackground = well(page, "clrBackground");
    gridLayout->addWidget(clrBackground, 4, 2);
    struct Row {
        QLabel*& label;
        const char* labelName;
        QSlider*& slider;
        const char* sliderName;
        QSpinBox*& box;
        const char* boxName;
    };
    Row rows[] = {
        {label_Left, "label_Left", sldrBackgroundLeft, "sldrBackgroundLeft", txtBackgroundLeft, "txtBackgroundLeft"},
        {label_4, "label_4", sldrBackgroundRight, "sldrBackgroundRight", txtBackgroundRight, "txtBackgroundRight"},
        {label_6, "label_6", sldrBackgroundTop, "sldrBackgroundTop", txtBackgroundTop, "txtBackgroundTop"},
        {label_5, "label_5", sldrBackgroundBottom, "sldrBackgroundBottom", txtBackgroundBottom, "txtBackgroundBottom"},
    };
    int r = 5;
    for (Row& row : rows) {
        row.label = ::label(page, row.labelName);
        gridLayout->addWidget(row.label, r, 0);
        row.slider = slider(page, row.sliderName, 300);
        gridLayout->addWidget(row.slider, r, 1);
        row.box = pixelBox(page, row.boxName, 300);
        gridLayout->addWidget(row.box, r, 2);
        ++r;
    }
    chkShowGuides = check(page, "chkShowGuides", true);
    gridLayout->addWidget(chkShowGuides, r, 0, 1, 3);
    for (QSlider* s : {sldrFrameWidth, sldrFrameHeight, sldrBackgroundLeft, sldrBackgroundRight, sldrBackgroundTop,
                       sldrBackgroundBottom})
        s->setFocusPolicy(Qt::StrongFocus);
    verticalSpacer = endSpacer(verticalLayout);
    QWidget* order[] = {chkFrame, sldrFrameWidth, txtFrameWidth, sldrFrameHeight, txtFrameHeight,
                        sldrBackgroundLeft, txtBackgroundLeft, sldrBackgroundRight, txtBackgroundRight,
                        sldrBackgroundTop, txtBackgroundTop, sldrBackgroundBottom, txtBackgroundBottom, chkShowGuides};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    retranslateUi(page);
    enables(chkFrame, {label, sldrFrameWidth, label_2, sldrFrameHeight});
    QMetaObject::connectSlotsByName(page);
}

void Ui_SlideshowLayout::retranslateUi(QWidget* page)
{
    const char* c = "SlideshowLayout";
    page->setWindowTitle(QCoreApplication::translate(c, "Layout"));
    chkFrame->setText(QCoreApplication::translate(c, "Frame"));
    label->setText(QCoreApplication::translate(c, "Width"));
    label_2->setText(QCoreApplication::translate(c, "Height"));
    chkBackground->setText(QCoreApplication::translate(c, "Background"));
    label_Left->setText(QCoreApplication::translate(c, "Left"));
    label_4->setText(QCoreApplication::translate(c, "Right"));
    label_6->setText(QCoreApplication::translate(c, "Top"));
    label_5->setText(QCoreApplication::translate(c, "Bottom"));
    chkShowGuides->setText(QCoreApplication::translate(c, "Show Guides"));
    wellTexts(clrFrame, c);
    wellTexts(clrBackground, c);
}

// ---- Title ----

void Ui_SlideshowTitle::setupUi(QWidget* page)
{
    frame(page, "SlideshowTitle", verticalLayout, gridLayout);
    chkTitle = check(page, "chkTitle", true);
    gridLayout->addWidget(chkTitle, 0, 0);
    label = ::label(page, "label");
    gridLayout->addWidget(label, 0, 1);
    positionGrid = grid(page);
    gridLayout->addWidget(positionGrid, 0, 2, 2, 1);
    chkInset = check(page, "chkInset", true);
    gridLayout->addWidget(chkInset, 1, 0);
    btnFont = button(page, "btnFont");
    gridLayout->addWidget(btnFont, 2, 0);
    clrColor = well(page, "clrColor");
    gridLayout->addWidget(clrColor, 2, 1);
    txtTitle = new QLineEdit(page);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    txtTitle->setFocusPolicy(Qt::StrongFocus);
    gridLayout->addWidget(txtTitle, 3, 0, 1, 4);
    verticalSpacer = endSpacer(verticalLayout);
    retranslateUi(page);
    enables(chkTitle, {chkInset, label, btnFont, txtTitle, positionGrid});
    QMetaObject::connectSlotsByName(page);
}

void Ui_SlideshowTitle::retranslateUi(QWidget* page)
{
    const char* c = "SlideshowTitle";
    page->setWindowTitle(QCoreApplication::translate(c, "Form"));
    chkTitle->setText(QCoreApplication::translate(c, "Title"));
    label->setText(QCoreApplication::translate(c, "Position"));
    chkInset->setText(QCoreApplication::translate(c, "Inset"));
    btnFont->setText(QCoreApplication::translate(c, "Font"));
    wellTexts(clrColor, c);
    gridTexts(positionGrid, c);
}

// ---- EXIF ----

void Ui_SlideshowExif::setupUi(QWidget* page)
{
    frame(page, "SlideshowExif", verticalLayout, gridLayout);
    chkExif = check(page, "chkExif", true);
    gridLayout->addWidget(chkExif, 0, 0);
    label = ::label(page, "label");
    gridLayout->addWidget(label, 0, 1);
    positionGrid = grid(page);
    gridLayout->addWidget(positionGrid, 0, 2, 3, 1);
    chkInset = check(page, "chkInset", true);
    gridLayout->addWidget(chkInset, 1, 0);
    btnFont = button(page, "btnFont");
    gridLayout->addWidget(btnFont, 2, 0);
    clrColor = well(page, "clrColor");
    gridLayout->addWidget(clrColor, 2, 1);
    listView = new QListView(page);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView->setDragEnabled(true);
    listView->setAlternatingRowColors(false);
    listView->setTextElideMode(Qt::ElideLeft);
    listView->setMaximumSize(160, 130);
    gridLayout->addWidget(listView, 3, 0, 2, 2);
    btnAdd = button(page, "btnAdd");
    btnAdd->setMaximumSize(20, 20);
    gridLayout->addWidget(btnAdd, 3, 2);
    btnRemove = button(page, "btnRemove");
    btnRemove->setMaximumSize(20, 20);
    gridLayout->addWidget(btnRemove, 4, 2);
    verticalSpacer = endSpacer(verticalLayout);
    retranslateUi(page);
    enables(chkExif, {chkInset, label, positionGrid, btnFont, listView, btnAdd, btnRemove});
    QMetaObject::connectSlotsByName(page);
}

void Ui_SlideshowExif::retranslateUi(QWidget* page)
{
    const char* c = "SlideshowExif";
    page->setWindowTitle(QCoreApplication::translate(c, "Form"));
    chkExif->setText(QCoreApplication::translate(c, "EXIF"));
    label->setText(QCoreApplication::translate(c, "Position"));
    chkInset->setText(QCoreApplication::translate(c, "Inset"));
    btnFont->setText(QCoreApplication::translate(c, "Font"));
    btnAdd->setText(QCoreApplication::translate(c, "+"));
    btnRemove->setText(QCoreApplication::translate(c, "-"));
    wellTexts(clrColor, c);
    gridTexts(positionGrid, c);
}
