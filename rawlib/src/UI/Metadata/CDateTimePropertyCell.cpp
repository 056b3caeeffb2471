/*
 * Shows a version's date in an editor and writes it back when editing ends with a different value.
 * update() parses the raw stored text with the modulator and shows the editor's minimum for text
 * that is no valid date; dateTimeEditingFinished() recognises that same minimum and leaves the
 * date unset. The read-only state is kept in the editor itself.
 */
#include "UI/Metadata/CDateTimePropertyCell.h"

#include "Metadata/BModulator.h"
#include "Globals/Globals.h"
#include "Keywords/IptcDataDisplay.h"
#include "Options/OptionServices.h"
#include "Asset/VersionAsset.h"

#include <QDateTimeEdit>
#include <QLabel>

namespace {
// Characters of "yyyy-MM-dd HH:mm:ss": milliseconds and offset alone never cause a write.
const int kComparedLength = 19;

// Falls back to the shared option converter when globals holds no modulator, so parsing and
// writing work without one.
BModulator& modulator()
{
    return globals && globals->modulator ? *globals->modulator : optionValueConverter();
}
} // namespace

// Stands for "not set". update() and dateTimeEditingFinished() must use the same value, or an
// untouched empty date would be written as the year 1000.
QDateTime CDateTimePropertyCell::minimumDateTime()
{
    return QDateTime(QDate(1000, 1, 1), QTime(0, 0, 0));
}

CDateTimePropertyCell::CDateTimePropertyCell(QString key, IptcDataDisplay* display, QWidget* parent)
    : m_key(key), m_display(display)
{
    m_name = makeNameLabel(key, display, parent, Qt::AlignRight | Qt::AlignVCenter);
    m_name->setFixedHeight(16);
    m_edit = new QDateTimeEdit(parent);
    const QString format = globals && !QString(globals->dateFormat).isEmpty() ? QString(globals->dateFormat)
                                                                              : QStringLiteral("yyyy-MM-dd h:mm:ss a");
    m_edit->setDisplayFormat(format);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Qt's default minimum lies later than the year 1000, so without this line the editor would
    // not take the value that stands for an unset date.
    m_edit->setMinimumDate(QDate(1000, 1, 1));
    m_edit->setToolTip(QString());
    m_edit->setFixedHeight(16);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    connect(m_edit, &QDateTimeEdit::editingFinished, this, &CDateTimePropertyCell::dateTimeEditingFinished);
    m_edit->hide();
}

CDateTimePropertyCell::~CDateTimePropertyCell()
{
    delete m_name;
    delete m_edit;
}

QWidget* CDateTimePropertyCell::propertyWidget() const
{
    return m_name;
}

QWidget* CDateTimePropertyCell::valueWidget() const
{
    return m_edit;
}

void CDateTimePropertyCell::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void CDateTimePropertyCell::clearFocus()
{
    m_edit->clearFocus();
}

void CDateTimePropertyCell::update(IptcDataDisplay& display, const AssetPtr<VersionAsset>& version)
{
    m_version = version;
    m_edit->setToolTip(QString());
    if (version.isNull()) {
        m_edit->hide();
        m_edit->setReadOnly(true);
        return;
    }
    const bool blocked = m_edit->blockSignals(true);
    m_edit->show();
    // The raw text is parsed, not the formatted one, whose layout may follow the user's settings.
    const QString raw = display.getUnModulatedDisplayValue(m_key, version);
    const QDateTime parsed = modulator().toQDateTime(BString(raw));
    if (!parsed.isValid()) {
        m_edit->setDateTime(minimumDateTime());
        m_edit->setToolTip(tr("Date and Time are not set"));
    } else {
        m_edit->setDateTime(parsed);
        m_edit->setToolTip(raw);
    }
    m_edit->blockSignals(blocked);
}

// The editor signals the end of editing on Enter and on loss of focus, even when nothing was
// changed, so the checks here decide whether there is something to write.
void CDateTimePropertyCell::dateTimeEditingFinished()
{
    if (m_edit->isReadOnly() || m_version.isNull() || !m_display)
        return;
    const QString raw = m_display->getUnModulatedDisplayValue(m_key, m_version);
    if (!modulator().toQDateTime(BString(raw)).isValid() && m_edit->dateTime() == minimumDateTime())
        return;
    m_edit->setToolTip(QString());
    const QString text = QString(modulator().toSQLDate(m_edit->dateTime()));
    // A stored "2021-05-04 10:20:30.125" equals an edited 10:20:30 in its first 19 characters and
    // is left alone, fraction included; 10:20:31 differs and is committed.
    if (raw.left(kComparedLength) == text.left(kComparedLength))
        return;
    commit(m_display, m_key, m_version, text);
}
