#pragma once

#include "PersonPickResult.h"

#include <QDialog>
#include <QVector>

class QListWidget;
class QPushButton;

// What the two pickers share: all persons on the left (the lead person never among them), the
// chosen ones on the right, both sorted by name, one highlighted entry at a time, and the moves
// between them.
class PersonPickerWindow : public QDialog {
    Q_OBJECT
public:
    // Lists every person of the table but the lead on the left, then moves the persons of the
    // current selection (its last, spare element not read) to the right; an ID not listed is
    // skipped. Database errors travel up.
    void loadPersons(const QString& table, const QString& idColumn, qint32 leadId,
                     const QVector<qint32>& current);

    // The chosen persons as the picker answers them on OK.
    PersonPickResult chosenPersons() const;

    // After the reference-list editor has refilled the left list with every person of the table:
    // the lead and the chosen persons leave it again, and a chosen person keeps up with a rename.
    void tidyAfterEdit();

    void closeWindow() { done(QDialog::Accepted); }

public slots:
    void cmdSelect_Click();
    void cmdDeselect_Click();
    void SetButtons();

protected:
    explicit PersonPickerWindow(QWidget* parent = nullptr);
    void wireLists(QListWidget* all, QListWidget* chosen, QPushButton* select, QPushButton* deselect);

private:
    static void moveHighlighted(QListWidget* from, QListWidget* to);

    QListWidget* m_all = nullptr;
    QListWidget* m_chosen = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_deselect = nullptr;
    qint32 m_leadId = 0;
};
