#pragma once

#include <QString>
#include <functional>

// The Export Assistant as Tabulo's main window reaches it: show it, and unload it when another
// database is opened or the program ends. The assistant registers its entries at start-up
// (Tabulo's main()); until it does, showing it says that it is not available.
namespace basExportAssistant {

struct Entries {
    // Builds the model on the open database and shows the window modally; returns when the
    // window has closed.
    std::function<void()> show;
    // Whether the window exists (shown, or loaded unseen by a report run).
    std::function<bool()> isLoaded;
    std::function<void()> unload;
};
void setEntries(Entries entries);

bool isAvailable();
// Shows the assistant; false (after a message) when it is not available.
bool ShowExportAssistant();
bool IsLoaded();
void Unload();

QString unavailableText();

} // namespace basExportAssistant
