/*
 * Holds the assistant's registered entry functions and its model as module state. Each entry call
 * checks that its function was registered before calling it. The model is owned here: setModel()
 * replaces and destroys the previous one, and model() raises 91 while none is set.
 */
#include "basExportAssistant.h"

#include "AppError.h"
#include "CExportAssistant.h"
#include "forms/MessageService.h"

namespace basExportAssistant {

namespace {
Entries s_entries;
std::unique_ptr<CExportAssistant> s_model;
} // namespace

void setEntries(Entries entries) {
    s_entries = std::move(entries);
}

// Available exactly when a show function was registered.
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
    // False when no isLoaded function was registered.
    return s_entries.isLoaded && s_entries.isLoaded();
}

void Unload() {
    // Unloads only a window that exists.
    if (s_entries.unload && IsLoaded()) s_entries.unload();
}

QString unavailableText() {
    return QStringLiteral("The Export Assistant is not available in this version of Tabulo.");
}

CExportAssistant& model() {
    if (!s_model)
        throw AppError(91, QStringLiteral("basExportAssistant"),
                       QStringLiteral("Object variable or With block variable not set"));
    return *s_model;
}

bool hasModel() {
    return s_model != nullptr;
}

void setModel(std::unique_ptr<CExportAssistant> model) {
    s_model = std::move(model);
}

void SortColumn(QTreeWidget* list, int column) {
    CExportAssistant::SortColumn(list, column);
}

} // namespace basExportAssistant
