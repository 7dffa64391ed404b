#pragma once

#include "PersonPickResult.h"

#include <QString>
#include <QVector>

class frmEditObservers;

// The picker of a survey record's other observers (the crew besides the lead observer). The lead
// observer is never offered. currentIds has the shape of the result's IDs: its last element is
// spare and not read. The picker writes nothing to the database.
namespace basEditObservers {

ObserverPickResult frmEditObservers_Show(const QString& prompt, const QString& recordKind,
                                         qint32 leadObserverId, const QVector<qint32>& currentIds);

void frmEditObservers_SetButtons();
void frmEditObservers_OnOK();
void frmEditObservers_OnCancel();

// The open picker (null when none), for tests.
frmEditObservers* frmEditObservers_Window();

} // namespace basEditObservers
