#include "PhoneMask.h"

namespace PhoneMask {

namespace {
// A function, not a global: other files' globals may be made from emptyText() at start-up.
QString layout() {
    return QStringLiteral("(###)-###-####");
}
} // namespace

QString inputMask() {
    return QStringLiteral("(000)-000-0000;_");
}

QString emptyText() {
    return layout().replace(QLatin1Char('#'), QLatin1Char('_'));
}

bool fits(const QVariant& stored) {
    if (!stored.isValid() || stored.isNull()) return false;
    const QString text = stored.toString();
    const QString kLayout = layout();
    if (text.size() != kLayout.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (kLayout[i] == QLatin1Char('#')) {
            if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_')) return false;
        } else if (c != kLayout[i]) {
            return false;
        }
    }
    return true;
}

} // namespace PhoneMask
