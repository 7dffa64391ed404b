#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// An entry chosen in one of a list editor's combos: the item's ID and the text shown for it.
struct ListChoice {
    qint32 id = 0;
    QString text;
};

// A list editor's window as its actions (ListItemActions) see it: the values typed and chosen on
// its tabs and the few things the actions make it do. The three list editors' windows implement
// it, so the actions never reach into a window's widgets.
class ListEditorView {
public:
    virtual ~ListEditorView() = default;

    virtual qint32 currentItemID() const = 0;
    virtual QString currentItemName() const = 0;
    virtual bool passwordRequired() const = 0;

    // Add tab: the texts as typed; the actions put them back trimmed.
    virtual QString addName() const = 0;
    virtual QString addDescription() const = 0;
    virtual void setAddTexts(const QString& name, const QString& description) = 0;
    // Update tab.
    virtual QString updateName() const = 0;
    virtual QString updateDescription() const = 0;
    // The management unit chosen on the Add or Update tab (lists whose items lie in a unit).
    virtual std::optional<ListChoice> addUnit() const { return std::nullopt; }
    virtual std::optional<ListChoice> updateUnit() const { return std::nullopt; }
    // Replace tab: the item chosen to take the current item's place.
    virtual std::optional<ListChoice> replacement() const = 0;

    // After a failed Add: the existing names read again, the Replace list emptied (so that the
    // next visit of its tab fills it afresh).
    virtual void refillAfterFailedAdd() = 0;
    // Closes the window after a successful action or Cancel.
    virtual void closeEditor() = 0;
};
