#pragma once

class QComboBox;

// An optional list of a data-entry window (a choice the paper form may leave blank): its "Not
// Provided" system entry (ReferenceListDef::notProvidedID) stands first, and a blank choice is
// saved as that entry, never as whatever entry happens to come first by name.
namespace OptionalList {

// Moves the Not Provided entry to the top of a filled list, keeping the entry that was selected.
void putNotProvidedFirst(QComboBox* list);
// The Not Provided entry's index; -1 when the list has none (its row was merged away).
int notProvidedIndex(const QComboBox* list);
// Selects the Not Provided entry; with none in the list nothing is selected and false comes back.
bool selectNotProvided(QComboBox* list);

} // namespace OptionalList
