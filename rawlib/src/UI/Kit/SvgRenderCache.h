#pragma once
// The SVG icons of the thumbnail features, loaded once from the support folder's "images"
// folder and kept for the life of the process (GUI thread only).

#include <QMap>
#include <QString>

class QSvgRenderer;

class SvgRenderCache
{
public:
    static SvgRenderCache& instance();
    // The renderer for the file; made on first use and returned again for the same name, also
    // when the file did not load (an invalid renderer draws nothing and is not retried).
    static QSvgRenderer* rendererFile(const QString& fileName);

private:
    SvgRenderCache() = default;
    QMap<QString, QSvgRenderer*> m_renderers;
};
