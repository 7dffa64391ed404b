#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QComboBox;
class QWidget;

// What the catch-interview window asks of the reference-list editors, the two pickers and the
// explorer, one function per button of the window. Keeping the calls here means the window does
// not depend on how those windows are built.
namespace CatchListLinks {

// The pickers' answer: OK False when the user cancelled. With n persons chosen both arrays have
// n + 1 elements, the last one spare (ID 0, empty name); with none chosen, only the spare one.
struct PersonPick {
    bool OK = false;
    bool NoneSelected = false;
    QVector<qint32> IDs{0};
    QStringList Names{QString()};
};

// The edit buttons beside the lists: open the list's editor on the entry selected in the list
// (all actions, behind the system password) or, with none selected, for adding; afterwards the
// list is refilled and the item the editor returned selected.
void EditManagementUnits(QComboBox* list);    // cmdEditManagementUnit
void EditObservationModes(QComboBox* list);   // cmdEditObservationMode
void EditHarvesters(QComboBox* list);         // cmdEditHarvester
void EditNativeBands(QComboBox* list);        // cmdEditNativeBand
void EditObservers(QComboBox* list);          // cmdEditObserver
void EditObservationMethods(QComboBox* list); // cmdEditObservationMethod
void EditPermitNumbers(QComboBox* list);      // cmdEditPermitNumber
void EditGearTypes(QComboBox* list);          // cmdEditGearType
void EditSpecies(QComboBox* list);            // cmdEditSpecies

// cmdEditOtherObservers: the observer picker, the lead observer left out.
PersonPick PickOtherObservers(const QString& prompt, const QString& recordKind, qint32 leadObserverID,
                              const QVector<qint32>& current);
// cmdEditOtherHarvesters: the harvester picker, the primary gear operator left out.
PersonPick PickOtherHarvesters(qint32 primaryHarvesterID, const QVector<qint32>& current);

// View > Explore/Find...: opens a new explorer modally on the topic and returns when it closes.
// The explorer registers itself here; until it does, the command opens nothing.
using ExplorerOpener = std::function<void(QWidget* parent, const QString& topic)>;
void setExplorerOpener(ExplorerOpener opener);
void OpenExplorer(QWidget* parent, const QString& topic);

} // namespace CatchListLinks
