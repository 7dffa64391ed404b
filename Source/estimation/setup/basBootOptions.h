#pragma once

#include "BootOptionsResult.h"

// The bootstrap replications dialog's operations. The count lives in g_tBootOptions, from which the
// estimate definition's Apply writes it.
namespace basBootOptions {

// Shows the dialog modally for a definition (-1: none) with its stored count, or 1000 when it has
// none, and returns a copy of g_tBootOptions taken after the dialog closed. A failed read of the
// stored count is reported, the dialog is not shown and the result is {false, 0}.
BootOptionsResult frmBootOptions_Show(const qint32& lngEstimateID);

// OK takes a whole count from 1 to 2147483647 (fractions rounded, a half to the even number) and
// closes; anything else keeps the dialog open with a message. Cancel closes and leaves OK False.
void frmBootOptions_OnOK();
void frmBootOptions_OnCancel();

} // namespace basBootOptions
