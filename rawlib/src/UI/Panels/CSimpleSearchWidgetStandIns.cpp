// Stand-ins until the library's panels bring the search field (issue 95): a plain line edit
// that tells no one.
#include "CSimpleSearchWidget.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK CSimpleSearchWidget::CSimpleSearchWidget(QWidget* parent) : QLineEdit(parent) {}
LMV_WEAK QString CSimpleSearchWidget::searchString() { return text(); }
LMV_WEAK void CSimpleSearchWidget::setSearchString(const QString& value) { setText(value); }
LMV_WEAK void CSimpleSearchWidget::clear() { QLineEdit::clear(); }
