/*
 * Loads the values of one metadata option into a text editor, from a single version or from the
 * whole selection, and turns the edited text back into a change list for a bulk command.
 * versionHover() and hotnessChanged() fill the editor, m_loadedText and m_counts; each serves one
 * of the two modes and returns at once in the other. Focus loss, Return and addKeyword() set
 * m_commitPending, without which editChanged() does nothing. editChanged() then compares the text
 * with m_loadedText and the values with m_counts.
 */
#include "UI/Metadata/KeywordSettingsWidget.h"

#include "Asset/AssetManager.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/Commander.h"
#include "Globals/GlobalsServices.h"
#include "Keywords/KeywordSupport.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const int kBasePriority = 180000;

// The number of versions selected in the organise window.
int selectedCount()
{
    return GlobalsServices::topWindowVersions(false).size();
}
} // namespace

KeywordSettingsWidget::KeywordSettingsWidget(QString optionName, QWidget* parent, const char* name,
                                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_optionName(optionName)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setObjectName(QStringLiteral("keywordlist_custom"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_edit.setObjectName(QStringLiteral("KeywordTextEdit"));
    m_edit.setAcceptRichText(false);
    // Tab moves the focus on instead of entering a tab character, and so ends the edit like any
    // other focus loss.
    m_edit.setTabChangesFocus(true);
    m_edit.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable);
    m_edit.setLineWrapMode(QTextEdit::WidgetWidth);
    m_edit.setFocusPolicy(Qt::StrongFocus);
    // Key presses and focus changes pass through eventFilter() before the editor handles them.
    m_edit.installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the editor a child of this widget although it is a member. That is no
    // double deletion: members are destroyed before the QWidget base deletes its children, and the
    // editor leaves the child list by then.
    layout->addWidget(&m_edit);
    connect(Commander::instance(), &Commander::hotnessChanged, this, &KeywordSettingsWidget::hotnessChanged);
    setBasePriority(kBasePriority);
}

KeywordSettingsWidget::~KeywordSettingsWidget()
{
    m_edit.removeEventFilter(this);
}

QSize KeywordSettingsWidget::sizeHint() const
{
    return QSize(100, 10);
}

// "x;y,z" becomes "x; y, z". The blanks go in before the escaping, because entities such as
// "&amp;" end in ";" themselves and would otherwise get a blank too.
QString KeywordSettingsWidget::displayHtml(const QString& stored)
{
    QString shown = stored;
    shown.replace(QLatin1Char(','), QStringLiteral(", ")).replace(QLatin1Char(';'), QStringLiteral("; "));
    return shown.toHtmlEscaped();
}

// m_version keeps its value, which is why editChanged() also tests m_id in single-version mode.
void KeywordSettingsWidget::clearLoaded()
{
    m_id = DbID();
    m_loadedText = BString();
    m_edit.clear();
}

void KeywordSettingsWidget::clearKeywordsFromEdit()
{
    clearLoaded();
}

void KeywordSettingsWidget::forceClearFocus()
{
    m_edit.clearFocus();
}

void KeywordSettingsWidget::versionHover(const AssetPtr<VersionAsset>& version)
{
    if (!m_singleVersionMode)
        return;
    if (version.isNull()) {
        clearLoaded();
        return;
    }
    m_version = version;
    m_id = version->dbId();
    const BrowseTable& table = AssetManager::instance()->browseTable;
    BString text;
    if (!table.getKeywordsForVersion(text, m_id, BString(m_optionName)))
        text = BString();
    m_loadedText = text;
    m_counts.clear();
    // Unread, the keywords show without their counts.
    (void)table.getKeywordsForVersions(m_counts, QList<DbID>{m_id}, BString(m_optionName));
    m_edit.setHtml(displayHtml(QString(m_loadedText)));
}

void KeywordSettingsWidget::hotnessChanged(const AssetPtr<VersionAsset>& version)
{
    if (m_singleVersionMode)
        return;
    if (version.isNull()) {
        clearLoaded();
        return;
    }
    m_version = version;
    m_id = version->dbId();
    const BrowseTable& table = AssetManager::instance()->browseTable;
    BString text;
    if (!table.getKeywordsForVersion(text, m_id, BString(m_optionName)))
        text = BString();
    // The hot version's own text is needed below to tell which values it carries; with several
    // versions it is then replaced by the HTML.
    m_loadedText = text;
    const QList<DbID> ids = GlobalsServices::topWindowVersions(false);
    const int n = ids.size();
    m_counts.clear();
    const bool read = table.getKeywordsForVersions(m_counts, ids, BString(m_optionName));
    if (n == 1) {
        m_edit.setHtml(displayHtml(QString(m_loadedText)));
        return;
    }
    QStringList hotList = QString(m_loadedText).split(QLatin1Char(','), Qt::SkipEmptyParts);
    hotList.removeAll(QStringLiteral("None"));
    QString html = QStringLiteral("<body>");
    // With n = 3, a value counted 3 times is shown plain. One counted once and carried by the hot
    // version gets the first colour; one counted twice, or once on another version, gets the
    // second.
    for (auto it = m_counts.constBegin(); it != m_counts.constEnd(); ++it) {
        QString shown = it.key();
        shown.replace(QLatin1Char(';'), QStringLiteral("; "));
        shown = shown.toHtmlEscaped();
        if (it.value() == n)
            html += shown + QStringLiteral(", ");
        else if (it.value() == 1 && hotList.contains(it.key()))
            html += QStringLiteral("<font color='%1'>").arg(QLatin1String(hotOnlyColour())) + shown +
                    QStringLiteral("</font>, ");
        else
            html += QStringLiteral("<font color='%1'>").arg(QLatin1String(partlyColour())) + shown +
                    QStringLiteral("</font>, ");
    }
    html += QStringLiteral("<font></font></body>");
    // From here on the loaded text is HTML. The plain text compared in editChanged() therefore
    // differs from it even when nothing was typed, and leaving the editor makes a step with an
    // empty change list.
    m_loadedText = BString(html);
    const bool blocked = m_edit.blockSignals(true);
    m_edit.clear();
    if (!read) {
        m_loadedText = BString();
        qDebug() << "Problem getting" << m_optionName << "for" << m_id.db << m_id.id;
    } else {
        m_edit.setHtml(html);
    }
    m_edit.blockSignals(blocked);
}

void KeywordSettingsWidget::endEdit(bool explicitCommit)
{
    m_commitPending = true;
    // Setting the editor's own plain text again drops the colours of the HTML display.
    m_edit.setPlainText(m_edit.toPlainText());
    if (explicitCommit)
        editChanged();
}

bool KeywordSettingsWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_edit)
        return QWidget::eventFilter(watched, event);
    // Each event of the editor takes a pending commit back; only the endings of an edit below set
    // it again.
    m_commitPending = false;
    switch (event->type()) {
    case QEvent::FocusOut:
        m_commitPending = true;
        m_edit.clearFocus();
        m_edit.setPlainText(m_edit.toPlainText());
        editChanged();
        // The event is passed on, so the editor still handles its own loss of focus.
        return false;
    case QEvent::FocusIn:
        return false;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // Taking the focus commits through the focus loss; only an editor without focus
        // commits here, so that one Return makes one step.
        const bool hadFocus = m_edit.hasFocus();
        m_edit.clearFocus();
        if (!hadFocus)
            endEdit(true);
        // The key is consumed, so the editor inserts no line break.
        return true;
    }
    default:
        event->setAccepted(false);
        return false;
    }
}

void KeywordSettingsWidget::addKeyword(QString value)
{
    const bool blocked = m_edit.blockSignals(true);
    m_edit.clearFocus();
    m_commitPending = true;
    if (m_edit.toPlainText().isEmpty()) {
        m_edit.setPlainText(value);
    } else {
        const QString text = m_edit.toPlainText().trimmed();
        // "a, b," and "new" give "a, b,new"; "a, b" gives the same, with the comma added here.
        m_edit.setPlainText(text.endsWith(QLatin1Char(',')) ? text + value : text + QLatin1Char(',') + value);
    }
    editChanged();
    m_edit.blockSignals(blocked);
}

void KeywordSettingsWidget::editChanged()
{
    if (!m_commitPending)
        return;
    const QString t = trimKeywordList(m_edit.toPlainText().simplified());
    if (!m_singleVersionMode) {
        const AssetPtr<VersionAsset>& hot = Commander::instance()->hotVersion;
        // In selection mode the text belongs to the hot version it was loaded for. If another one
        // is hot by now, the edit is dropped instead of being written to the wrong selection.
        if (!hot.isNull() && hot->dbId() != m_id)
            return;
        if (hot.isNull() && m_id.isValid())
            return;
    }
    if (t == QString(m_loadedText))
        return;
    // Nothing was ever loaded: there is no version to write to.
    if (m_version.isNull() || (m_singleVersionMode && m_id.isNull()))
        return;

    QStringList parts;
    // Each value is brought to its stored form, "x; y" to "x;y", since the keys of m_counts are
    // compared with it.
    for (QString part : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
        parts.append(part.simplified().replace(QStringLiteral("; "), QStringLiteral(";")));
    QString changes;
    // The keys are copied because the loop removes entries from m_counts. A known value still in
    // the text is struck from parts with all its repeats; a missing one becomes a removal. What
    // remains in parts is new. With "x;y" and "z" known, the text "x; y, w" gives "-z,w".
    const QStringList known = m_counts.keys();
    for (const QString& v : known) {
        if (parts.contains(v)) {
            parts.removeAll(v);
            continue;
        }
        changes += (changes.isEmpty() ? QStringLiteral("-") : QStringLiteral(",-")) + v;
        m_counts.remove(v);
    }
    for (const QString& p : qAsConst(parts)) {
        // A leading "-" would read as the removal of another value.
        if (p.startsWith(QLatin1Char('-'))) {
            qDebug() << "Leaving out" << p << "of" << m_optionName << ": a value may not begin with \"-\"";
            continue;
        }
        if (!changes.isEmpty())
            changes += QLatin1Char(',');
        changes += p;
        // The counts follow the edit, so a further commit without a reload is compared with the
        // values just written.
        m_counts[p] = m_singleVersionMode ? 1 : selectedCount();
    }

    QList<DbID> ids;
    if (m_singleVersionMode) {
        ids.append(m_id);
    } else {
        if (GlobalsServices::topWindowVersions(false).isEmpty())
            return;
        ids = KeywordSupport::targetVersions();
    }
    {
        AssetPtr<SettingsAsset> settings = m_version->settingsAsset();
        if (!settings.isNull()) {
            AutoUser user;
            settings->waitBlock(user);
        }
    }
    try {
        auto* options = new OptionList(true);
        options->setBool(options->idFromName(QStringLiteral("metaDirty"), 0), 0, true, false);
        options->setString(options->idFromName(m_optionName, 0), 0, changes.simplified(), false);
        auto* layer = new SettingsLayer(options, QMap<int, SettingsRegion*>());
        layer->layerId = 0;
        layer->layerPos = 0;
        Settings delta(false);
        delta.addLayer(layer);
        // The command copies the delta.
        Commander::instance()->push(new BulkSettingsChangedCmd(ids, &delta, QObject::tr("Add/Remove MetaData"), QString()));
    } catch (...) {
        // This slot is reached from Qt's event handling, through which no exception may pass; a
        // failure is logged and ends here.
        qDebug() << "Error doing" << m_optionName;
    }
}
