/*
 * Holds the fixed description of each reference list: its lookup table, its ID, name and
 * description columns, the tables whose columns refer to its items, and its system rows. build()
 * assembles the definitions once into the static list that all() hands out, and find() and of()
 * look one up by kind. Dependent entries come in three sorts: plain data tables, scenario
 * definition rows carrying their owning scenario, and scope rows of estimate definitions carrying
 * a word for what they hold. recordsText turns a table and a row count into the wording users
 * read.
 */
#include "ReferenceListCatalogue.h"

#include <QStringList>

namespace {

// Every list built here uses the name column Name and starts with the system ID -9999. The
// description column is Description unless one is given, as with the observers' Details.
ReferenceListDef generic(ListKind::Kind kind, const char* itemName, const char* table, const char* idColumn,
                         QList<DependentColumn> dependents, const char* descrColumn = "Description") {
    ReferenceListDef d;
    d.kind = kind;
    d.itemName = QLatin1String(itemName);
    d.table = QLatin1String(table);
    d.idColumn = QLatin1String(idColumn);
    d.nameColumn = QStringLiteral("Name");
    d.descrColumn = QLatin1String(descrColumn);
    d.dependents = std::move(dependents);
    d.systemIds = {-9999};
    return d;
}

// Dependent tables whose column is the list's own ID column.
QList<DependentColumn> sameColumn(const char* column, std::initializer_list<const char*> tables) {
    // Makes one entry per table, in the order given, all naming the same column; the merger walks
    // dependents in this order.
    QList<DependentColumn> out;
    for (const char* t : tables)
        out.append({QLatin1String(t), QLatin1String(column)});
    return out;
}

// The four kinds of estimation scenario, by the table of their definition rows.
ScenarioOwner ibarScenario() {
    return {QStringLiteral("ObservationModeScenarioID"), QStringLiteral("tblIbarScenarios"),
            QStringLiteral("InstEff_ObservationModeScenarioID"), QStringLiteral("Ibar scenario")};
}
ScenarioOwner contactMethodScenario() {
    return {QStringLiteral("Cpue_ContactMethodEstimatorScenarioID"),
            QStringLiteral("tblCpueContactMethodEstimatorScenarios"),
            QStringLiteral("Cpue_ContactMethodEstimatorScenarioID"),
            QStringLiteral("contact method - Cpue estimator scenario")};
}
ScenarioOwner pbarScenario() {
    return {QStringLiteral("24hr_AggregationScenarioID"), QStringLiteral("tblPbarScenarios"),
            QStringLiteral("24hr_AggregationScenarioID"), QStringLiteral("Pbar aggregation scenario")};
}
ScenarioOwner cpueAggregationScenario() {
    return {QStringLiteral("Cpue_AggregationScenarioID"), QStringLiteral("tblCpueAggregationScenarios"),
            QStringLiteral("Cpue_AggregationScenarioID"), QStringLiteral("Cpue aggregation scenario")};
}

DependentColumn scenarioRows(const char* table, const char* column, ScenarioOwner owner) {
    // Scenario rows keep their owning scenario kind alongside the table and column.
    return {QLatin1String(table), QLatin1String(column), std::move(owner)};
}

// The rows of an estimate definition's scope: the units, species or gear types its strata are made of.
DependentColumn scopeRows(const char* table, const char* column, const char* what) {
    // Scope rows have no scenario owner; the last field carries the plural word for the items they
    // hold.
    return {QLatin1String(table), QLatin1String(column), std::nullopt, QLatin1String(what)};
}

QList<ReferenceListDef> build() {
    using namespace ListKind;
    // The lists are appended in ListKind order, one per enumerator from ObservationModes to
    // AccessSites. Within each list, the plain data tables come before the scenario and scope
    // rows.
    QList<ReferenceListDef> lists;
    // The scenarios that name an item are re-pointed with it: left to the cascade they would lose
    // the item, and an estimate would no longer find what it counts or how it estimates.
    lists << generic(
        ObservationModes, "Observation Mode", "tblObservationModeDescriptions", "ObservationModeID",
        sameColumn("ObservationModeID", {"tblCatchSurveys", "tblEffortProfiles", "tblGearCount"}) +
            QList<DependentColumn>{
                scenarioRows("tblIbarScenarioDefinitions", "ObservationModeID", ibarScenario()),
                scenarioRows("tblContactMethodEstimatorScenarioDefinitions", "ObservationModeID",
                             contactMethodScenario())});
    // ID 6 counts as a system row of this list whatever its name, alongside -9999.
    lists.last().systemIds << 6; // the 24-hour effort survey mode
    // Written out in full because the episode table calls its harvester column PrimaryHarvesterID,
    // unlike the list's own ID column.
    lists << generic(Harvesters, "Harvester", "tblHarvesters", "HarvesterID",
                     {{QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("PrimaryHarvesterID")},
                      {QStringLiteral("tblHarvesters_CatchSurveys"), QStringLiteral("HarvesterID")}});
    lists << generic(NativeBands, "Native Band", "tblNativeBands", "BandAffiliationID",
                     {{QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("BandID")}});
    // Observers are referred to from six tables: as the primary observer of episodes, days and
    // flights, and as the other observers of each.
    lists << generic(Observers, "Observer", "tblObserverNames", "ObserverID",
                     {{QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("PrimaryObserverID")},
                      {QStringLiteral("tblEffortProfiles_Day"), QStringLiteral("PrimaryObserverID")},
                      {QStringLiteral("tblGearCount_Flight"), QStringLiteral("PrimaryObserverID")},
                      {QStringLiteral("tblObserver_CatchSurveys"), QStringLiteral("ObserverID")},
                      {QStringLiteral("tblObservers_EffortProfiles"), QStringLiteral("ObserverID")},
                      {QStringLiteral("tblObserver_GearCount"), QStringLiteral("ObserverID")}},
                     "Details");
    lists << generic(ObservationMethods, "Observation Method", "tblObservationTechnique",
                     "ObservationMethodID", sameColumn("ObservationMethodID", {"tblCatchSurveys_Episode"}));
    lists << generic(PermitNumbers, "Permit Number", "tblPermitDescriptions", "PermitID",
                     sameColumn("PermitID", {"tblCatchSurveys_Episode"}));
    lists << generic(ObservationConditions, "Observation Conditions", "tblObservationConditionsDescriptions",
                     "ObservationConditionsID",
                     sameColumn("ObservationConditionsID", {"tblEffortProfiles_Day", "tblGearCount_Flight"}));
    // The scope rows of the estimate definitions likewise: an estimate with output keeps what it
    // covers, and the output rows (which name units, species and gear types of its scope only) keep
    // naming items that exist.
    lists << generic(
        GearTypes, "Gear Types", "tblGearTypeDescriptions", "GearTypeID",
        sameColumn("GearTypeID",
                   {"tblAreaOpenings", "tblCatchSurveys_Episode", "tblEffortProfiles", "tblGearCount"}) +
            QList<DependentColumn>{scopeRows("tblGearInterestDefinitions", "GearTypeID", "gear types")});
    lists << generic(
        Species, "Species", "tblSpecies", "SpeciesID",
        sameColumn("SpeciesID", {"tblAreaOpenings", "tblCatchSurveys"}) +
            QList<DependentColumn>{scopeRows("tblSpeciesInterestDefinitions", "SpeciesID", "species")});

    // tblCpueAggregationScenarioDefinitions appears twice, once for its ManagementUnitID column
    // and once for UseInterviewsFromMU; lookups by table name answer the first of these.
    lists << generic(ManagementUnits, "Management Unit", "tblManagementUnitDescriptions", "ManagementUnitID",
                     sameColumn("ManagementUnitID", {"tblGearCount_Flight", "tblCatchSurveys_Episode",
                                                     "tblAccessSiteDescriptions", "tblAreaOpenings"}) +
                         QList<DependentColumn>{
                             scopeRows("tblAreasInterestDefinitions", "ManagementUnitID", "management units"),
                             scenarioRows("tblPbarScenarioDefinitions", "ManagementUnitID", pbarScenario()),
                             scenarioRows("tblCpueAggregationScenarioDefinitions", "ManagementUnitID",
                                          cpueAggregationScenario()),
                             scenarioRows("tblCpueAggregationScenarioDefinitions", "UseInterviewsFromMU",
                                          cpueAggregationScenario())});
    // With this set to false, isSystemRow matches only the exact spelling Not Provided, both here
    // and for access sites.
    lists.last().notProvidedIgnoresCase = false;
    lists << generic(AccessSites, "Access Site", "tblAccessSiteDescriptions", "AccessSiteID",
                     sameColumn("AccessSiteID", {"tblEffortProfiles_Day"}) +
                         QList<DependentColumn>{
                             scenarioRows("tblPbarScenarioDefinitions", "AccessSiteID", pbarScenario())});
    // Only access sites set unitColumn: it names the column of their table that holds their
    // management unit.
    lists.last().unitColumn = QStringLiteral("ManagementUnitID");
    lists.last().notProvidedIgnoresCase = false;
    return lists;
}

} // namespace

// An ID match wins first. When case is ignored, "not provided (old)" is a system row; when case
// counts, it is not, while "Site - Not Provided" is, since containment is enough.
bool ReferenceListDef::isSystemRow(qint32 id, const QString& name) const {
    if (systemIds.contains(id)) return true;
    return notProvidedIgnoresCase ? name.toUpper().contains(QLatin1String("NOT PROVIDED"))
                                  : name.contains(QLatin1String("Not Provided"), Qt::CaseSensitive);
}

// Matches the table without regard to case and answers the first matching entry's column. A table
// that is not listed falls back to the list's ID column; for example, tblX for species gives
// SpeciesID.
QString ReferenceListDef::dependentColumn(const QString& table) const {
    for (const DependentColumn& d : dependents)
        if (d.table.compare(table, Qt::CaseInsensitive) == 0) return d.column;
    return idColumn;
}

// Works like dependentColumn, but the fallback entry carries no scenario owner.
DependentColumn ReferenceListDef::dependentOf(const QString& table) const {
    for (const DependentColumn& d : dependents)
        if (d.table.compare(table, Qt::CaseInsensitive) == 0) return d;
    return {table, idColumn, std::nullopt};
}

QStringList ReferenceListDef::dependentTables() const {
    // Answers the tables in dependents order, with a table listed as many times as it has entries.
    QStringList out;
    for (const DependentColumn& d : dependents)
        out << d.table;
    return out;
}

// Words the rows for the table when the table is known, using the singular only for a count of
// exactly 1. For example, tblGearCount gives "1 gear count" for 1 and "0 gear counts" or "3 gear
// counts" for 0 or 3. An unknown table gives, for example, "2 rows of tblX".
QString ReferenceListCatalogue::recordsText(const QString& table, qint64 count) {
    struct Records {
        const char* table;
        const char* one;
        const char* many;
    };
    // The wording is keyed on the table alone, not the column, so both CPUE aggregation entries
    // read as pooled units.
    static const Records records[] = {
        {"tblCatchSurveys_Episode", "catch interview", "catch interviews"},
        {"tblCatchSurveys", "species catch of a catch interview", "species catches of catch interviews"},
        {"tblObserver_CatchSurveys", "other observer of a catch interview",
         "other observers of catch interviews"},
        {"tblHarvesters_CatchSurveys", "other harvester of a catch interview",
         "other harvesters of catch interviews"},
        {"tblAreaOpenings", "fishery regulation row", "fishery regulation rows"},
        {"tblGearCount_Flight", "gear count flight", "gear count flights"},
        {"tblGearCount", "gear count", "gear counts"},
        {"tblObserver_GearCount", "other observer of a gear count flight",
         "other observers of gear count flights"},
        {"tblEffortProfiles_Day", "24-hour effort survey", "24-hour effort surveys"},
        {"tblEffortProfiles", "24-hour effort count", "24-hour effort counts"},
        {"tblObservers_EffortProfiles", "other observer of a 24-hour effort survey",
         "other observers of 24-hour effort surveys"},
        {"tblAccessSiteDescriptions", "access site", "access sites"},
        {"tblAreasInterestDefinitions", "management unit of an estimate definition",
         "management units of estimate definitions"},
        {"tblSpeciesInterestDefinitions", "species of an estimate definition",
         "species of estimate definitions"},
        {"tblGearInterestDefinitions", "gear type of an estimate definition",
         "gear types of estimate definitions"},
        {"tblPbarScenarioDefinitions", "access site of a Pbar scenario", "access sites of Pbar scenarios"},
        {"tblCpueAggregationScenarioDefinitions", "pooled unit of a CPUE aggregation scenario",
         "pooled units of CPUE aggregation scenarios"},
        {"tblIbarScenarioDefinitions", "observation mode of an Ibar scenario",
         "observation modes of Ibar scenarios"},
        {"tblContactMethodEstimatorScenarioDefinitions",
         "contact method of a contact method - Cpue estimator scenario",
         "contact methods of contact method - Cpue estimator scenarios"},
    };
    // Table names are compared without regard to case.
    for (const Records& r : records)
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? r.one : r.many);
    return QString::number(count) + (count == 1 ? QStringLiteral(" row of ") : QStringLiteral(" rows of ")) +
           table;
}

const QList<ReferenceListDef>& ReferenceListCatalogue::all() {
    // Built on the first call; the static lives for the whole program, so references and pointers
    // into it stay valid.
    static const QList<ReferenceListDef> lists = build();
    return lists;
}

const ReferenceListDef* ReferenceListCatalogue::find(int kind) {
    // A linear search over all lists; a kind with no entry gives nullptr.
    for (const ReferenceListDef& d : all())
        if (int(d.kind) == kind) return &d;
    return nullptr;
}

const ReferenceListDef& ReferenceListCatalogue::of(ListKind::Kind kind) {
    // Requires a kind the catalogue holds; each ListKind enumerator has an entry.
    return *find(kind);
}
