#pragma once

#include "ListingQuery.h"
#include "dao/Database.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <optional>

// The filter of the survey topics, as the filter dialog fills it: eleven texts, kept for the life of
// the explorer. Their forms are the dialog's: a paper sheet pattern "*<text>*", "True"/"False" for
// the possible-errors mark, dates, minimum quantities, and lists of IDs written "In(4,7,12)".
//
// The texts never become SQL: a topic's where clause binds every value. The text between the
// pattern's outer asterisks is matched literally (an apostrophe, "%" or "_" is just a character),
// a quantity must be a number and a list must hold whole numbers only, else the filter counts as
// incomplete, as a filter without its dates does.
struct ExplorerFilter {
    QString PaperSheetID;
    QString MarkedPossibleErrors;
    QString DateStart; // stored "dd-MMM-yyyy hh:mm" when the text given was a date
    QString DateEnd;
    QString MinCatch;
    QString MinGearCount;
    QString MinDaysOpen;
    QString ManagementUnitIDsInClause;
    QString AccessSiteIDsInClause;
    QString GearTypesIDInClause;
    QString PrimaryObserversInClause;

    // What the date properties store for a text: a date in the record-key form, anything else as given.
    static QString dateText(const QString& value);

    // True when the topic can be listed with this filter; a topic number that is no topic passes.
    bool isCompleteFor(long topic) const;
    // The status text of a topic whose filter is refused.
    static QString refusalText(long topic);

    // The filter's conditions on a topic (the filter must be complete), their values bound. Those
    // on the listed rows' own table: only the date range may lead the database's search (through
    // the index of the rows' date, in the listing's order), every other condition only sorts out
    // rows that are read anyway; the date that bounds where the listing begins (the end date, the
    // listing being latest first) is the term at `startTerm`, the one where it ends (the start date)
    // at `endTerm`. With the database at hand, conditions that the rows in it meet whatever their
    // values (a list naming every entry of the table its column is joined on, a date range holding
    // every date) are left out: they would only cost.
    QVector<ListingQuery::Term> rowTerms(long topic, int* startTerm = nullptr, int* endTerm = nullptr,
                                         const dao::Database* db = nullptr) const;
    // The conditions of its lists that the record the rows belong to answers as well as they do
    // (its key holds the location and the lead observer, and a catch interview's the gear type),
    // on the record's columns: none for openings. With the database at hand, as in rowTerms.
    QVector<ListingQuery::Term> recordListTerms(long topic, const dao::Database* db = nullptr) const;
    // What it asks of the record the rows belong to (the interview, survey day or flight: its paper
    // sheet and its mark, which the rows' table does not hold), as one condition on the record's
    // table; no condition (an empty text) for openings. A record without a paper sheet (Null)
    // never passes, the paper sheet box left empty included.
    ListingQuery::Term recordTerm(long topic) const;
    // Whether the filter asks for the possible-errors mark, and for a text in the paper sheet
    // (not only that there is one): what only a few records may pass.
    bool asksForMark() const;
    bool asksForSheetText() const;

    // Reading the texts; nullopt when a text does not have its form.
    static std::optional<QVector<qint64>> idList(const QString& inClause);
    static std::optional<double> quantity(const QString& text);
    static QString likePattern(const QString& paperSheetPattern); // SQL LIKE pattern, escape '\'
};
