#include "basExportAssistant.h"

#include "forms/MessageService.h"

namespace basExportAssistant {

namespace {
Entries s_entries;
}

void setEntries(Entries entries) {
    s_entries = std::move(entries);
}

bool isAvailable() {
    return bool(s_entries.show);
}

bool ShowExportAssistant() {
    if (!s_entries.show) {
        MessageService::MsgBox(unavailableText(), vb::Information);
        return false;
    }
    s_entries.show();
    return true;
}

bool IsLoaded() {
    return s_entries.isLoaded && s_entries.isLoaded();
}

void Unload() {
    if (s_entries.unload && IsLoaded()) s_entries.unload();
}

QString unavailableText() {
    return QStringLiteral("The Export Assistant is not available in this version of Tabulo.");
}

} // namespace basExportAssistant
