// The user query list editor comes with the query editors.
#include "basEditUserQueryList.h"

#include "forms/MessageService.h"

void basEditUserQueryList::frmEditUserQueryList_OnShow() {
    MessageService::MsgBox(QStringLiteral("This editor is not available in this version of Tabulo."),
                           vb::Information);
}
