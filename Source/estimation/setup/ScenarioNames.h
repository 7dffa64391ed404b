#pragma once

#include <QString>

// What tells the three kinds of scenario apart: the captions of the editor and the nine names from
// which every statement on the kind's tables is built. The names come from here (the reference
// lists' tables from their catalogue), never from what a user types.
//   kind 0: Pbar (24-hour access-site) aggregation scenarios, per management unit a set of sites
//   kind 1: CPUE aggregation scenarios, per management unit a set of units whose interviews pool
//   kind 2: contact method - CPUE estimator scenarios, per observation mode one estimator
struct ScenarioNames {
    int kind = -1;

    // captions
    QString windowCaption;
    QString scenTitle;     // above the scenario list
    QString selectorTitle; // above the chooser
    QString allTitle;      // above the list of candidates
    QString selectedTitle; // above the list of selected candidates
    QString instructionsStart1;
    QString instructionsStart2;

    // tables and fields
    QString TableScen;      // master table
    QString TableDef;       // definitions table
    QString SelectTable;    // table of the candidates
    QString ScenIDfield;    // scenario identifier, in both tables
    QString SelectTblID;    // identifier of SelectTable
    QString SelectedID;     // definitions field of a selected candidate
    QString ChooseBox;      // definitions field of the chooser item, as read
    QString ChooseTableNme; // table of the chooser items
    QString ChooseIDfld;    // identifier of ChooseTableNme; the definitions field written for it

    // The instructions label: the kind's two pieces and the two that every kind shares.
    QString instructions() const;
    // Whether a chooser item takes at most one candidate (the contact methods).
    bool singleSelection() const { return kind == 2; }

    // The names of kind 0, 1 or 2; nullptr for any other number.
    static const ScenarioNames* of(int kind);
};
