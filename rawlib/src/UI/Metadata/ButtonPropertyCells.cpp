/*
 * Builds rows of icon buttons that show and set one integer of a version's metadata. A subclass
 * constructor loads its icons, adds its buttons in index order and ends with finishRow(). After
 * that update() reads the value through readValue(), lights it and keeps the version, and a click
 * compares the button's index with the stored value, lights the new one and hands it to commit().
 * The base class owns the widgets and the icon list, and the subclasses hold plain pointers to
 * icons in that list.
 */
#include "UI/Metadata/ButtonPropertyCells.h"

#include "UI/Panels/CIconButton.h"
#include "Globals/Globals.h"
#include "Keywords/IptcDataDisplay.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace {
const int kButtonSize = 14;
const char* const kIdProperty = "ID";
} // namespace

// The row starts read-only, so clicks are ignored until setReadOnly(false) is called.
ButtonRowPropertyCell::ButtonRowPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignVCenter);
    m_value = new QWidget(parent);
    auto* layout = new QHBoxLayout(m_value);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Deleting m_value takes the layout and the buttons with it. The value widget is also a child of
// the parent passed in, so the cell has to be destroyed before that parent.
ButtonRowPropertyCell::~ButtonRowPropertyCell()
{
    delete m_name;
    delete m_value;
    qDeleteAll(m_icons);
}

// The caller must put the result in m_icons, which is what frees it.
QIcon* ButtonRowPropertyCell::loadIcon(const char* file)
{
    const QString folder = globals ? QString(globals->systemHome) : QString();
    return new QIcon(folder + QLatin1String(file));
}

// Surrounding spaces are accepted, so " 3 " gives 3. Empty text, "abc" and "3.5" all give 0, which
// the rows treat as no stars, no label or no flag.
int ButtonRowPropertyCell::toInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Buttons must be added in the order 0, 1, 2 and so on: light() finds a button by its position in
// m_buttons, while clicked() reads the index stored on the button, and the two have to agree.
void ButtonRowPropertyCell::addButton(int index, QIcon* icon, const QString& toolTip)
{
    auto* button = new CIconButton(m_value);
    m_value->layout()->addWidget(button);
    button->setIconSize(QSize(kButtonSize, kButtonSize));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIcon(*icon);
    button->setToolTip(toolTip);
    button->setProperty(kIdProperty, index);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QAbstractButton::clicked, this, &ButtonRowPropertyCell::clicked);
    m_buttons.append(button);
}

void ButtonRowPropertyCell::finishRow()
{
    // The stretch takes the spare width and keeps the buttons together at the start of the row.
    // The row then stays hidden until the first update().
    static_cast<QHBoxLayout*>(m_value->layout())->addStretch(100);
    m_value->setFixedHeight(16);
    m_value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_value->hide();
}

QWidget* ButtonRowPropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* ButtonRowPropertyCell::valueWidget() const
{
    return m_value;
}

// A null version makes the row read-only and shows it with value 0. A later version does not lift
// that state; setReadOnly(false) has to.
void ButtonRowPropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    int value = 0;
    if (version.isNull())
        m_readOnly = true;
    else
        value = readValue(display, version);
    const bool blocked = m_value->blockSignals(true);
    m_value->show();
    light(value);
    m_value->blockSignals(blocked);
    m_version = version;
}

// Works only as a slot, because the button is found through sender(); a direct call finds none and
// returns.
void ButtonRowPropertyCell::clicked(bool)
{
    if (m_readOnly || m_version.isNull() || !m_display)
        return;
    QObject* from = sender();
    if (!from)
        return;
    const int chosen = from->property(kIdProperty).toInt();
    // The stored value is read afresh instead of taken from the lit buttons, as it may have
    // changed since update(). With 3 stored, a click on 3 writes nothing and a click on 4 lights 4
    // and commits it.
    const int current = toInt(m_display->getUnModulatedDisplayValue(m_key, m_version));
    if (chosen == current)
        return;
    light(chosen);
    commit(m_display, m_key, m_version, chosen);
}

CRatingPropertyCell::CRatingPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : ButtonRowPropertyCell(key, display, parent)
{
    m_starOn = loadIcon("/images/star_on.svg");
    m_starOff = loadIcon("/images/star_off.svg");
    m_noStar = loadIcon("/images/action-star0-on.svg");
    m_icons << m_starOn << m_starOff << m_noStar;
    for (int i = 0; i <= 5; ++i)
        addButton(i, i == 0 ? m_noStar : m_starOff, tr("Rate %1 star(s)").arg(i));
    finishRow();
}

int CRatingPropertyCell::readValue(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    return toInt(display.getDisplayValue(m_key, version));
}

// A rating of 3 lights stars 1 to 3 and leaves 4 and 5 off. A value above 5 lights all five, and 0
// or less lights none.
void CRatingPropertyCell::light(int value)
{
    m_lit = value;
    // Button 0 keeps the no-star picture whatever the rating.
    for (int k = 1; k < m_buttons.size(); ++k)
        m_buttons[k]->setIcon(value >= k ? *m_starOn : *m_starOff);
}

bool CRatingPropertyCell::isLit(int index) const
{
    return index >= 1 && m_lit >= index;
}

// m_off, m_on and m_buttons grow together, so one position means the same choice in all three;
// light() relies on it.
void OneOfPropertyCell::addChoice(int index, const char* offFile, const char* onFile, const QString& toolTip)
{
    QIcon* off = loadIcon(offFile);
    QIcon* on = loadIcon(onFile);
    m_icons << off << on;
    m_off.append(off);
    m_on.append(on);
    addButton(index, off, toolTip);
}

int OneOfPropertyCell::readValue(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    return toInt(display.getUnModulatedDisplayValue(m_key, version));
}

void OneOfPropertyCell::light(int value)
{
    // An out-of-range value, such as 6 in a row of six, is kept as -1, and the loop below then
    // matches no button and turns them all off.
    m_lit = value >= 0 && value < m_buttons.size() ? value : -1;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setIcon(i == value ? *m_on[i] : *m_off[i]);
}

CLabelControlPropertyCell::CLabelControlPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : OneOfPropertyCell(key, display, parent)
{
    struct Choice {
        const char* off;
        const char* on;
        const char* colour;
    };
    // The position in this table is the value written, so Green is 3; reordering the entries would
    // change what a click stores. The colour names are marked for the "QObject" context because
    // QObject::tr() looks them up there.
    static const Choice choices[] = {
        {"/images/filter-nolabel.svg", "/images/filter-nolabel-on.svg", QT_TRANSLATE_NOOP("QObject", "None")},
        {"/images/filter-red.svg", "/images/filter-red-on.svg", QT_TRANSLATE_NOOP("QObject", "Red")},
        {"/images/filter-yellow.svg", "/images/filter-yellow-on.svg", QT_TRANSLATE_NOOP("QObject", "Yellow")},
        {"/images/filter-green.svg", "/images/filter-green-on.svg", QT_TRANSLATE_NOOP("QObject", "Green")},
        {"/images/filter-blue.svg", "/images/filter-blue-on.svg", QT_TRANSLATE_NOOP("QObject", "Blue")},
        {"/images/filter-purple.svg", "/images/filter-purple-on.svg", QT_TRANSLATE_NOOP("QObject", "Purple")},
    };
    for (int i = 0; i < 6; ++i)
        addChoice(i, choices[i].off, choices[i].on, tr("Label: ") + QObject::tr(choices[i].colour));
    finishRow();
}

// The order fixes the stored values: 0 clears the flag, 1 is pick and 2 is reject.
CTagControlPropertyCell::CTagControlPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : OneOfPropertyCell(key, display, parent)
{
    addChoice(0, "/images/action-pick-clear-off.svg", "/images/action-pick-clear.svg", tr("Clear Flag"));
    addChoice(1, "/images/action-pick-off.svg", "/images/action-pick-on.svg", tr("Flag as Pick"));
    addChoice(2, "/images/action-reject-off.svg", "/images/action-reject-on.svg", tr("Flag as Reject"));
    finishRow();
}
