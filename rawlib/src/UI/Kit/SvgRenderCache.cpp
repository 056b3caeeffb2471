#include "UI/Kit/SvgRenderCache.h"

#include "Globals/Globals.h"

#include <QSvgRenderer>

SvgRenderCache& SvgRenderCache::instance()
{
    // Never destroyed: renderers may still be asked for while other statics go.
    static SvgRenderCache* cache = new SvgRenderCache;
    return *cache;
}

QSvgRenderer* SvgRenderCache::rendererFile(const QString& fileName)
{
    // Joined, not filled in: a "%1" in the folder's own path is no placeholder.
    static const QString folder = (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/");
    QMap<QString, QSvgRenderer*>& renderers = instance().m_renderers;
    auto it = renderers.constFind(fileName);
    if (it != renderers.constEnd())
        return it.value();
    QSvgRenderer* renderer = new QSvgRenderer(folder + fileName);
    renderers.insert(fileName, renderer);
    return renderer;
}
