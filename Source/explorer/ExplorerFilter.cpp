#include "ExplorerFilter.h"

#include "ExplorerTopic.h"
#include "MInterface.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

bool empty(const QString& s) {
    return s.trimmed().isEmpty();
}

QDateTime date(const QString& s) {
    return MInterface::ParseKeyDate(s);
}

// The columns a topic's filter tests. The listed rows' own table holds every one of them but the
// paper sheet and the mark, which are the record's (the rows' copies of the record's key equal it).
struct FilterColumns {
    const char* paperSheet;
    const char* marked;
    const char* date;
    const char* dateEnd; // openings test their end, the others the same date twice
    const char* quantity;
    const char* location;
    const char* gearType;
    const char* observer;
};

const FilterColumns kColumns[ExplorerTopics::kCount] = {
    {"tblCatchSurveys_Episode.PaperSheetID", "tblCatchSurveys_Episode.MarkedForPossibleErrors",
     "tblCatchSurveys.InterviewDate", "tblCatchSurveys.InterviewDate", "tblCatchSurveys.Catch",
     "tblCatchSurveys.ManagementUnitID", "tblCatchSurveys.GearTypeID", "tblCatchSurveys.PrimaryObserverID"},
    {"tblEffortProfiles_Day.PaperSheetID", "tblEffortProfiles_Day.MarkedForPossibleErrors",
     "tblEffortProfiles.SurveyStartDate", "tblEffortProfiles.SurveyStartDate",
     "tblEffortProfiles.ObserverGearCount", "tblEffortProfiles.AccessSiteID", "tblEffortProfiles.GearTypeID",
     "tblEffortProfiles.PrimaryObserverID"},
    {"tblGearCount_Flight.PaperSheetID", "tblGearCount_Flight.MarkedForPossibleErrors",
     "tblGearCount.TimeMUEntered", "tblGearCount.TimeMUEntered", "tblGearCount.GearCount",
     "tblGearCount.ManagementUnitID", "tblGearCount.GearTypeID", "tblGearCount.PrimaryObserverID"},
    {nullptr, nullptr, "tblAreaOpenings.StartOpening", "tblAreaOpenings.EndOpening",
     "tblAreaOpenings.NumberDaysOpen", "tblAreaOpenings.ManagementUnitID", "tblAreaOpenings.GearTypeID",
     nullptr},
};

// A column in a condition that must not lead the search.
QString notLeading(const char* column) {
    return QLatin1Char('+') + QString::fromLatin1(column);
}

QString jsonList(const QVector<qint64>& ids) {
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

QString ExplorerFilter::dateText(const QString& value) {
    const QDateTime dt = date(value);
    return dt.isValid() ? MInterface::FormatKeyDate(dt) : value;
}

std::optional<QVector<qint64>> ExplorerFilter::idList(const QString& inClause) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*In\s*\(\s*(-?\d+(\s*,\s*-?\d+)*)\s*\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(inClause);
    if (!m.hasMatch()) return std::nullopt;
    QVector<qint64> ids;
    for (const QString& part : m.captured(1).split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok) return std::nullopt;
        ids << id;
    }
    return ids;
}

std::optional<double> ExplorerFilter::quantity(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

QString ExplorerFilter::likePattern(const QString& paperSheetPattern) {
    // The dialog puts one asterisk before and after the user's text; those stay wildcards, and
    // everything between them is matched as typed.
    QString text = paperSheetPattern;
    const bool lead = text.startsWith(QLatin1Char('*'));
    if (lead) text.remove(0, 1);
    const bool trail = text.endsWith(QLatin1Char('*'));
    if (trail) text.chop(1);
    QString escaped;
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return (lead ? QStringLiteral("%") : QString()) + escaped + (trail ? QStringLiteral("%") : QString());
}

bool ExplorerFilter::isCompleteFor(long topic) const {
    if (empty(DateStart) || empty(DateEnd) || empty(GearTypesIDInClause)) return false;
    const QDateTime start = date(DateStart), end = date(DateEnd);
    if (!start.isValid() || !end.isValid()) return false;
    if (!(start < end)) return false;

    const bool marked =
        MarkedPossibleErrors.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        MarkedPossibleErrors.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
    auto surveyFilter = [&](const QString& minimum, const QString& location) {
        for (const QString* s :
             {&PaperSheetID, &MarkedPossibleErrors, &PrimaryObserversInClause, &minimum, &location})
            if (empty(*s)) return false;
        // Texts that would not make a sound query count as incomplete too.
        return marked && quantity(minimum) && idList(location) && idList(GearTypesIDInClause) &&
               idList(PrimaryObserversInClause);
    };
    switch (topic) {
    case etCatchInterviews:
        return surveyFilter(MinCatch, ManagementUnitIDsInClause);
    case etEffortSurveys:
        return surveyFilter(MinGearCount, AccessSiteIDsInClause);
    case etGearCounts:
        return surveyFilter(MinGearCount, ManagementUnitIDsInClause);
    case etFisheryOpenings:
        if (empty(MinDaysOpen) || empty(ManagementUnitIDsInClause)) return false;
        return quantity(MinDaysOpen) && idList(ManagementUnitIDsInClause) && idList(GearTypesIDInClause);
    default:
        return true;
    }
}

QString ExplorerFilter::refusalText(long topic) {
    switch (topic) {
    case etCatchInterviews:
        return QStringLiteral("The current catch interview filter is incomplete/invalid or has not been set");
    case etEffortSurveys:
        return QStringLiteral(
            "The current 24-hr effort survey filter is incomplete/invalid or has not been set");
    case etGearCounts:
        return QStringLiteral(
            "The current instantaneous total effort survey filter is incomplete/invalid or has not been set");
    case etFisheryOpenings:
        return QStringLiteral("The current regulations filter is incomplete/invalid or has not been set");
    default:
        return QString();
    }
}

ExplorerFilter::Terms ExplorerFilter::rowTerms(long topic) const {
    Terms t;
    if (topic < 0 || topic >= ExplorerTopics::kCount) return t;
    const FilterColumns& c = kColumns[topic];
    auto in = [&](const char* column, const QString& list) {
        t.sql << notLeading(column) + QStringLiteral(" IN (SELECT value FROM json_each(?))");
        t.params << jsonList(idList(list).value_or(QVector<qint64>()));
    };
    QString minimum = MinDaysOpen, location = ManagementUnitIDsInClause;
    if (topic == etCatchInterviews) minimum = MinCatch;
    if (topic == etEffortSurveys || topic == etGearCounts) minimum = MinGearCount;
    if (topic == etEffortSurveys) location = AccessSiteIDsInClause;

    t.sql << QString::fromLatin1(c.date) + QStringLiteral(" >= ?");
    t.params << date(DateStart);
    t.sql << QString::fromLatin1(c.date) + QStringLiteral(" <= ?");
    t.params << date(DateEnd);
    if (c.dateEnd != c.date) {
        // An opening ends after it starts (its window refuses any other), so one that ends by the
        // end date starts by it too: the test of the start above lets the search of the openings
        // in the order of their start begin there, and their end is tested as well.
        t.sql << notLeading(c.dateEnd) + QStringLiteral(" <= ?");
        t.params << date(DateEnd);
    }
    t.sql << notLeading(c.quantity) + QStringLiteral(" >= ?");
    t.params << quantity(minimum).value_or(0.0);
    in(c.location, location);
    in(c.gearType, GearTypesIDInClause);
    if (c.observer) in(c.observer, PrimaryObserversInClause);
    return t;
}

ExplorerFilter::Terms ExplorerFilter::recordTerms(long topic) const {
    Terms t;
    if (topic < 0 || topic >= ExplorerTopics::kCount) return t;
    const FilterColumns& c = kColumns[topic];
    if (!c.paperSheet) return t;
    const QString pattern = likePattern(PaperSheetID);
    if (pattern == QLatin1String("%%")) {
        // An empty paper sheet box asks for a paper sheet, whatever it says: so said, the test
        // costs the database far less than the pattern.
        t.sql << notLeading(c.paperSheet) + QStringLiteral(" IS NOT NULL");
    } else {
        t.sql << notLeading(c.paperSheet) + QStringLiteral(" LIKE ? ESCAPE '\\'");
        t.params << pattern;
    }
    // Without the mark asked for, every record passes that test.
    if (MarkedPossibleErrors.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        t.sql << notLeading(c.marked) + QStringLiteral(" <> 0");
    return t;
}
