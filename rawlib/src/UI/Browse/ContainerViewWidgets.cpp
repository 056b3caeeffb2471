// The views as widgets, alone in their file: it reaches no view's code.
#include "Asset/ContainerViewServices.h"
#include "UI/Browse/BrowseMetaView.h"
#include "UI/Browse/BrowseMetaWidget.h"
#include "UI/Panels/CSimpleSearchWidget.h"
#include "UI/Trees/DBView.h"
#include "UI/Trees/DirectoryView.h"

QWidget* ContainerViewServices::widget(DBView* tree) { return tree; }
QWidget* ContainerViewServices::widget(BrowseMetaView* metaView) { return metaView; }
QWidget* ContainerViewServices::widget(BrowseMetaWidget* browser) { return browser; }
QWidget* ContainerViewServices::widget(CSimpleSearchWidget* search) { return search; }
QWidget* ContainerViewServices::widget(DirectoryView* folders) { return folders; }
