#pragma once
// The options of one import job, and their text form: an XMP packet in the library's private
// namespace, stored with the job and in queue files.

#include <QString>
#include <QStringList>

class XMPHelper;

class ImportSettings
{
public:
    ImportSettings() = default;
    ImportSettings(const ImportSettings&) = default;
    // Copies every field; the keyword list arrives normalised.
    ImportSettings& operator=(const ImportSettings& other);

    QString toString() const;
    // Reads what it can; a broken text leaves the fields as they were.
    void fromString(const QString& text);
    void exportXMP(XMPHelper& xmp) const;
    // True only when every key was read and the queue type is in range.
    bool importXMP(XMPHelper& xmp);

    // The folder-scan filter item that admits exactly one file name: the wildcard characters
    // of the name are bracketed, so that "a[1].jpg" or "*.jpg" match only themselves.
    static QString literalFilterItem(const QString& fileName);
    // List fields travel joined by ","; "\" escapes "," and "\" inside an item.
    static QString joinList(const QStringList& items);
    static QStringList splitList(const QString& text);

    int moveCopy = 1;           // 0 move, 1 copy, 2 in place
    QString importPath;
    QString libraryLoc;
    unsigned long long libraryID = 0;
    QString libraryUuid;
    int organize = 0;           // 0 source structure, 1 flat, 2 by folderTemplate
    QString folderTemplate;
    bool recurse = false;
    bool renameOn = false;
    QString fileTemplate;
    QString keywordList;
    QStringList folderFilter;
    QString jobName;
    int queueType = 0;          // 0 none (previews by preference), 1 batch, 2 print, 3 none and no previews
    QString queueName;
    QStringList presetList;
    bool queueOnlyNewFiles = false;
};
