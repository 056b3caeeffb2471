/*
 * Shows a version's stored value as the single entry of a combo box and swaps in a list of lenses
 * when the user first highlights an entry. update() loads the value and arms that fill,
 * comboCurrentHighlightedChanged() performs it once, and comboCurrentIndexChanged() commits what
 * the user picks. Signals of the combo are blocked whenever the code itself changes the entries,
 * so that a refill is not taken for a choice.
 */
#include "UI/Metadata/CComboPropertyCell.h"

#include "Globals/Globals.h"
#include "Keywords/IptcDataDisplay.h"
#include "lens/LensDB.h"
#include "Asset/VersionAsset.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>

CComboPropertyCell::CComboPropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignVCenter);
    m_combo = new QComboBox(parent);
    if (globals)
        m_combo->setView(globals->getComboListView(m_combo));
    m_combo->setFixedHeight(20);
    m_combo->setMinimumContentsLength(25);
    m_combo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_combo->setFocusPolicy(Qt::StrongFocus);
    connect(m_combo, &QComboBox::textHighlighted, this,
            &CComboPropertyCell::comboCurrentHighlightedChanged);
    // The signal carries an index, so the text is looked up here for the slot.
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { comboCurrentIndexChanged(m_combo->itemText(index)); });
    m_combo->hide();
}

CComboPropertyCell::~CComboPropertyCell()
{
    delete m_name;
    delete m_combo;
}

QWidget* CComboPropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CComboPropertyCell::valueWidget() const
{
    return m_combo;
}

void CComboPropertyCell::clearFocus()
{
    m_combo->clearFocus();
}

// A null version hides the row, makes it read-only and leaves one empty entry. A real version arms
// the lens fill again, since the camera may differ.
void CComboPropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    QString value;
    if (version.isNull()) {
        m_combo->hide();
        m_readOnly = true;
    } else {
        m_fillPending = true;
        value = display.getDisplayValue(m_key, version);
        m_combo->show();
    }
    // Adding the first entry to an empty combo changes its current index, which would otherwise
    // run comboCurrentIndexChanged().
    const bool blocked = m_combo->blockSignals(true);
    m_combo->clear();
    m_combo->addItem(value);
    m_combo->setToolTip(value);
    m_combo->blockSignals(blocked);
}

void CComboPropertyCell::comboCurrentHighlightedChanged(QString)
{
    if (!m_fillPending)
        return;
    // Cleared before the checks, so a highlight on a read-only row or on a key other than "lens"
    // also uses up the fill until the next load.
    m_fillPending = false;
    if (m_readOnly || m_version.isNull() || m_key != QLatin1String("lens") || !m_display)
        return;
    const QString maker = m_display->getDisplayValue(QStringLiteral("TIFFTAG_MAKE"), m_version);
    const QString model = m_display->getDisplayValue(QStringLiteral("TIFFTAG_MODEL"), m_version);
    QStringList lenses;
    if (globals && globals->lensDb)
        globals->lensDb->getLensesForExifCamera(lenses, BString(maker), BString(model));
    addItems(lenses);
}

// The new entries replace the stored value in the list, and the first becomes current without
// being written. An empty list leaves the combo empty.
void CComboPropertyCell::addItems(QStringList& items)
{
    const bool blocked = m_combo->blockSignals(true);
    m_combo->clear();
    for (const QString& name : qAsConst(items)) {
        m_combo->addItem(name);
        m_combo->setItemData(m_combo->count() - 1, name, Qt::ToolTipRole);
    }
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
    m_combo->blockSignals(blocked);
}

void CComboPropertyCell::comboCurrentIndexChanged(QString)
{
    if (m_readOnly || m_version.isNull() || !m_display)
        return;
    const QString text = m_combo->currentText();
    // Choosing the value already stored must not create a write.
    if (text == m_display->getDisplayValue(m_key, m_version))
        return;
    // A change to the combo during the commit must not come back into this slot.
    const bool blocked = m_combo->blockSignals(true);
    commit(m_display, m_key, m_version, text);
    m_combo->blockSignals(blocked);
}
