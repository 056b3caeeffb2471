// Options of one save: output size, JPEG quality and colour space for the save path, and
// where and under which name an output goes. A subset is kept in "SaveSettings.xml" in the
// folder shared by the maker's products; every new object reads that file once.
#pragma once

#include "LMVRecords.h"

#include <QColorSpace>
#include <QSize>
#include <QString>
#include <QStringList>

class SaveSettings {
public:
    SaveSettings();  // defaults, then the stored values

    void toDefault();
    static QString pathForDataFile();
    void load();
    bool save() const;
    void makeEqualTo(const SaveSettings& other);

    QSize getScaledSize(double width, double height) const;
    float getJPEGQuality() const;
    void setJPEGQuality(float quality);
    // A new colour space for the output; invalid when a profile file exists but holds no
    // usable profile. `source` may be null.
    QColorSpace createOutputColorSpace(const QColorSpace* source, const QString& profilePath) const;
    void disableOriginalColorSpace();

    QStringList getSavedLocations() const;
    void setSavedLocations(const QStringList& locations);
    QString saveLocation() const;
    void setSaveLocation(const QString& folder);
    QString getExampleString(const QString& path) const;
    // Output path for a source file, or a null string when there is none to use.
    QString getOutPath(const QString& path, int counter) const;

    int iWhereMode() const { return m_iWhereMode; }
    void setIWhereMode(int v) { m_iWhereMode = v; }
    bool bSubfolder() const { return m_bSubfolder; }
    void setBSubfolder(bool v) { m_bSubfolder = v; }
    QString sSubfolder() const { return m_sSubfolder; }
    void setSSubfolder(const QString& v) { m_sSubfolder = v; }
    int iNameTemplate() const { return m_iNameTemplate; }
    void setINameTemplate(int v) { m_iNameTemplate = v; }
    int iOverwriteMode() const { return m_iOverwriteMode; }
    void setIOverwriteMode(int v) { m_iOverwriteMode = v; }
    QString sPrefix() const { return m_sPrefix; }
    void setSPrefix(const QString& v) { m_sPrefix = v; }
    int iFileType() const { return m_iFileType; }
    void setIFileType(int v) { m_iFileType = v; }
    bool bResize() const { return m_bResize; }
    void setBResize(bool v) { m_bResize = v; }
    int iResizeMode() const { return m_iResizeMode; }
    void setIResizeMode(int v) { m_iResizeMode = v; }
    bool bShowDialog() const { return m_bShowDialog; }
    void setBShowDialog(bool v) { m_bShowDialog = v; }
    QString sLastLocations() const { return m_sLastLocations; }
    void setSLastLocations(const QString& v) { m_sLastLocations = v; }
    int iColorSpace() const { return m_iColorSpace; }
    void setIColorSpace(int v) { m_iColorSpace = v; }
    int iCustomW() const { return m_iCustomW; }
    void setICustomW(int v) { m_iCustomW = v; }
    int iCustomH() const { return m_iCustomH; }
    void setICustomH(int v) { m_iCustomH = v; }
    bool bSharpen() const { return m_bSharpen; }
    void setBSharpen(bool v) { m_bSharpen = v; }
    bool bAutoShapren() const { return m_bAutoShapren; }
    void setBAutoShapren(bool v) { m_bAutoShapren = v; }
    int iSharpen() const { return m_iSharpen; }
    void setISharpen(int v) { m_iSharpen = v; }

private:
    int m_iWhereMode = 0;
    bool m_bSubfolder = false;
    QString m_sSubfolder;
    int m_iNameTemplate = 0;
    int m_iOverwriteMode = 0;
    QString m_sPrefix;
    int m_iFileType = 0;
    bool m_bResize = false;
    int m_iResizeMode = 0;
    bool m_bShowDialog = true;
    QString m_sLastLocations;
    int m_iColorSpace = 0;
    int m_iCustomW = 0;
    int m_iCustomH = 0;
    bool m_bSharpen = false;
    bool m_bAutoShapren = false;
    int m_iSharpen = 0;

    QString _selfFolder;
    bool _bFixedJpegQuality = false;
    float _fJpegQiality = 0.0f;
};
