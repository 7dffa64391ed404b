#include "ReferenceListCatalogue.h"

#include <QStringList>

namespace {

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
    QList<DependentColumn> out;
    for (const char* t : tables)
        out.append({QLatin1String(t), QLatin1String(column)});
    return out;
}

QList<ReferenceListDef> build() {
    using namespace ListKind;
    QList<ReferenceListDef> lists;
    lists << generic(
        ObservationModes, "Observation Mode", "tblObservationModeDescriptions", "ObservationModeID",
        sameColumn("ObservationModeID", {"tblCatchSurveys", "tblEffortProfiles", "tblGearCount"}));
    lists.last().systemIds << 6; // the 24-hour effort survey mode
    lists << generic(Harvesters, "Harvester", "tblHarvesters", "HarvesterID",
                     {{QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("PrimaryHarvesterID")},
                      {QStringLiteral("tblHarvesters_CatchSurveys"), QStringLiteral("HarvesterID")}});
    lists << generic(NativeBands, "Native Band", "tblNativeBands", "BandAffiliationID",
                     {{QStringLiteral("tblCatchSurveys_Episode"), QStringLiteral("BandID")}});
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
    lists << generic(
        GearTypes, "Gear Types", "tblGearTypeDescriptions", "GearTypeID",
        sameColumn("GearTypeID", {"tblAreaOpenings", "tblCatchSurveys_Episode", "tblEffortProfiles",
                                  "tblGearCount", "tblGearInterestDefinitions"}));
    lists << generic(
        Species, "Species", "tblSpecies", "SpeciesID",
        sameColumn("SpeciesID", {"tblAreaOpenings", "tblCatchSurveys", "tblSpeciesInterestDefinitions"}));

    // A scenario definition's UseInterviewsFromMU is not re-pointed.
    lists << generic(
        ManagementUnits, "Management Unit", "tblManagementUnitDescriptions", "ManagementUnitID",
        sameColumn("ManagementUnitID",
                   {"tblGearCount_Flight", "tblCatchSurveys_Episode", "tblAccessSiteDescriptions",
                    "tblAreaOpenings", "tblAreasInterestDefinitions", "tblPbarScenarioDefinitions",
                    "tblCpueAggregationScenarioDefinitions"}));
    lists.last().notProvidedIgnoresCase = false;
    // A Pbar scenario's AccessSiteID is not re-pointed.
    lists << generic(AccessSites, "Access Site", "tblAccessSiteDescriptions", "AccessSiteID",
                     sameColumn("AccessSiteID", {"tblEffortProfiles_Day"}));
    lists.last().unitColumn = QStringLiteral("ManagementUnitID");
    lists.last().notProvidedIgnoresCase = false;
    return lists;
}

} // namespace

bool ReferenceListDef::isSystemRow(qint32 id, const QString& name) const {
    if (systemIds.contains(id)) return true;
    return notProvidedIgnoresCase ? name.toUpper().contains(QLatin1String("NOT PROVIDED"))
                                  : name.contains(QLatin1String("Not Provided"), Qt::CaseSensitive);
}

QString ReferenceListDef::dependentColumn(const QString& table) const {
    for (const DependentColumn& d : dependents)
        if (d.table.compare(table, Qt::CaseInsensitive) == 0) return d.column;
    return idColumn;
}

QStringList ReferenceListDef::dependentTables() const {
    QStringList out;
    for (const DependentColumn& d : dependents)
        out << d.table;
    return out;
}

QString ReferenceListCatalogue::recordsText(const QString& table, qint64 count) {
    struct Records {
        const char* table;
        const char* one;
        const char* many;
    };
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
    };
    for (const Records& r : records)
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? r.one : r.many);
    return QString::number(count) + (count == 1 ? QStringLiteral(" row of ") : QStringLiteral(" rows of ")) +
           table;
}

const QList<ReferenceListDef>& ReferenceListCatalogue::all() {
    static const QList<ReferenceListDef> lists = build();
    return lists;
}

const ReferenceListDef* ReferenceListCatalogue::find(int kind) {
    for (const ReferenceListDef& d : all())
        if (int(d.kind) == kind) return &d;
    return nullptr;
}

const ReferenceListDef& ReferenceListCatalogue::of(ListKind::Kind kind) {
    return *find(kind);
}
