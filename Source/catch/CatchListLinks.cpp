#include "CatchListLinks.h"

#include <QComboBox>

// The reference-list editors and the pickers come from their own module; until it is part of the
// program these buttons open nothing and the pickers answer Cancel.
namespace CatchListLinks {

namespace {
ExplorerOpener& explorerOpener() {
    static ExplorerOpener opener;
    return opener;
}
} // namespace

void EditManagementUnits(QComboBox*) {}
void EditObservationModes(QComboBox*) {}
void EditHarvesters(QComboBox*) {}
void EditNativeBands(QComboBox*) {}
void EditObservers(QComboBox*) {}
void EditObservationMethods(QComboBox*) {}
void EditPermitNumbers(QComboBox*) {}
void EditGearTypes(QComboBox*) {}
void EditSpecies(QComboBox*) {}

PersonPick PickOtherObservers(const QString&, const QString&, qint32, const QVector<qint32>&) { return {}; }
PersonPick PickOtherHarvesters(qint32, const QVector<qint32>&) { return {}; }

void setExplorerOpener(ExplorerOpener opener) { explorerOpener() = std::move(opener); }

void OpenExplorer(QWidget* parent, const QString& topic) {
    if (explorerOpener()) explorerOpener()(parent, topic);
}

} // namespace CatchListLinks
