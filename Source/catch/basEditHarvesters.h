#pragma once

#include "PersonPickResult.h"

#include <QVector>

class frmEditHarvesters;

// The picker of a catch interview's other harvesters (the fishing group of the primary gear
// operator). The lead harvester is never offered. currentIds has the shape of the result's IDs:
// its last element is spare and not read. The picker writes nothing to the database.
namespace basEditHarvesters {

HarvesterPickResult frmEditHarvesters_Show(qint32 leadHarvesterId, const QVector<qint32>& currentIds);

void frmEditHarvesters_SetButtons();
void frmEditHarvesters_OnOK();
void frmEditHarvesters_OnCancel();

// The open picker (null when none), for tests.
frmEditHarvesters* frmEditHarvesters_Window();

} // namespace basEditHarvesters
