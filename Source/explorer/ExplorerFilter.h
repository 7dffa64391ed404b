#pragma once

#include <QString>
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

    // The where clause of a topic (the filter must be complete), its values bound in order.
    struct Where {
        QString sql;
        QVariantList params;
    };
    Where whereFor(long topic) const;

    // Reading the texts; nullopt when a text does not have its form.
    static std::optional<QVector<qint64>> idList(const QString& inClause);
    static std::optional<double> quantity(const QString& text);
    static QString likePattern(const QString& paperSheetPattern); // SQL LIKE pattern, escape '\'
};
