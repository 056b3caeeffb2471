#pragma once
// The named standard print sizes offered by the fixed-size format's panel: one list per
// interface language in "<user data folder>/locale/<language>/printFixedSizes.txt", a line
// "name|unit|width|height" per size.

#include <QList>
#include <QSizeF>
#include <QString>

class FixedSizeData
{
public:
    enum sizeUnits { Inches = 0, Millimetres = 1 };

    FixedSizeData() = default;
    FixedSizeData(const QString& name, sizeUnits unit, double width, double height);

    void setName(QString& name) { m_name = name; }
    void setSize(QSizeF size, sizeUnits unit);
    QString name() const { return m_name; }
    sizeUnits sizeUnit() const { return m_unit; }
    QSizeF size() const { return QSizeF(m_width, m_height); }
    QSizeF sizeMM() const;

    // Parses one line; false, leaving the entry as it was, when it has fewer than four fields.
    bool fromString(QString& line);
    // One line without its line feed.
    QString toString() const;

private:
    QString m_name;
    sizeUnits m_unit = Inches;
    double m_width = 2.0;
    double m_height = 3.0;
};

class FixedSizeDataController
{
public:
    FixedSizeDataController() = default;
    ~FixedSizeDataController();
    FixedSizeDataController(const FixedSizeDataController&) = delete;
    FixedSizeDataController& operator=(const FixedSizeDataController&) = delete;

    // The list file of the current interface language.
    static QString filePath();

    QList<FixedSizeData*>& fixedSizeDataList() { return m_list; }
    bool loadData();
    // Replaces the file by the list, through a temporary file; false when that fails.
    bool saveData();
    FixedSizeData* findByName(QString name);

private:
    void clear();
    QList<FixedSizeData*> m_list;
};
