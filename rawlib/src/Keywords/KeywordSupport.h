#pragma once
// What the keyword and set controllers share: their per-user files, one folder per interface
// language below the user folder ("<user folder>/locale/<en|de|ja>/<file>"), and putting
// keywords on the target images.

#include "Catalogue/DbID.h"

#include <QList>
#include <QString>

namespace KeywordSupport {
QString path(const QString& fileName);

// A per-user file that was there but did not load (cut short, or written by a newer version) is
// never written over by what little was read of it: the first save after such a load copies it
// to a free name beside it and says so once; while that copy cannot be made, saves are refused.
class UnreadFile
{
public:
    // After each load of `file`.
    void loaded(const QString& file, bool ok);
    // Before a save over `file`: true when it may be written.
    [[nodiscard]] bool mayWrite(const QString& file);
    // Where the unread file was kept; empty when none was.
    QString keptAs() const { return m_keptAs; }

private:
    bool m_unread = false;
    bool m_refusalSaid = false;
    QString m_keptAs;
};
// Saves must not fail merely because a fresh user folder has no language folder yet.
bool makeFolder();
// The versions that keyword changes go to: with the multi-view preference on and the main window
// not in its thumbnail mode, the active versions of the organise window's selection, otherwise
// all its selected versions; none without an organise window.
QList<DbID> targetVersions();
// Pushes one undoable step `title` that adds the keywords of `keywordList` to the target versions
// (a keyword beginning with "-" is taken off them). Nothing is pushed without target versions.
// False when making or pushing the step threw.
bool pushAddKeywords(const QString& keywordList, const QString& title);
} // namespace KeywordSupport
