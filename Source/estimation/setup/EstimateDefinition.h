#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

// One estimate definition as the estimate window writes it and reads it back: the master row of
// tblESTIMATE_DEFINITION, its three scope lists and its bootstrap replication count. A field read
// from a row that holds Null stays empty here; the window decides what an empty field means.
struct EstimateDefinition {
    qint32 estimateId = 0; // given by the database; 0 for a definition not stored yet
    QString name;
    std::optional<QString> description;
    std::optional<qint32> userId;
    std::optional<QDate> dateStart; // the week-ending Sunday of the first week
    std::optional<QDate> dateEnd;   // the week-ending Sunday of the last week
    std::optional<bool> weeklyEstimates;
    std::optional<qint32> estimateTypeId;
    std::optional<qint32> ibarScenarioId;            // InstEff_ObservationModeScenarioID
    std::optional<qint32> pbarScenarioId;            // 24hr_AggregationScenarioID
    std::optional<qint32> cpueAggregationScenarioId; // Cpue_AggregationScenarioID
    std::optional<qint32> contactMethodScenarioId;   // Cpue_ContactMethodEstimatorScenarioID
    std::optional<int> poolingOverrideNum;           // empty: the pooling override is off
    std::optional<qint32> approachId;                // MultiCpueEstimatorApproachID
    std::optional<bool> preferRatioOfMeans;
    std::optional<QDateTime> dateEstimate; // when the definition was last applied

    QVector<qint32> areas;   // management units of interest
    QVector<qint32> species; // species of interest
    QVector<qint32> gears;   // gear types of interest

    // tblConfidenceIntervalOptions.NumBoot; written only for a bootstrap definition.
    std::optional<qint32> numBoot;

    // The estimate type that carries bootstrap replicates.
    static constexpr qint32 kBootstrapType = 2;
    bool isBootstrap() const { return estimateTypeId == kBootstrapType; }
};
