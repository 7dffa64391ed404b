#pragma once

#include <QString>
#include <functional>
#include <memory>

class CExportAssistant;
class QTreeWidget;

// The Export Assistant as Tabulo reaches it: its window (shown by Tabulo's main window, unloaded
// when another database is opened or the program ends) and its model, which the editors share.
// The window registers its entries at start-up (Tabulo's main()); until it does, showing it says
// that it is not available.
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

// The assistant's model: made anew each time the assistant opens and kept until the next
// opening (or the end of the program). model() raises 91 while there is none.
CExportAssistant& model();
bool hasModel();
void setModel(std::unique_ptr<CExportAssistant> model);

// A column click of the reports' or the query's list (column from 0).
void SortColumn(QTreeWidget* list, int column);

} // namespace basExportAssistant
