#pragma once

#include <QString>
#include <QVariant>

// The masked phone and fax boxes of the users dialog: "(###)-###-####" with "_" for a position left
// blank. What such a box shows is what is stored, so a stored number can be shown again as it was
// typed.
namespace PhoneMask {

// The input mask of the boxes (digits optional, "_" shown for a blank position).
QString inputMask();
// What a box holds when nothing was typed: "(___)-___-____".
QString emptyText();
// Whether a stored value can be shown in such a box: a text of the mask's 14 characters with a
// digit or "_" in each of its ten positions. Null, the empty text and anything else cannot.
bool fits(const QVariant& stored);

} // namespace PhoneMask
