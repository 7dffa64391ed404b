#pragma once

#include "AppError.h"
#include "EstimateDefinition.h"
#include "dao/Database.h"

#include <QString>
#include <QStringList>
#include <optional>

// Every read and write of the estimate definitions: the master row, its scope rows and its
// bootstrap row. The writes expect the caller's transaction (the write runner's) around them; the
// child rows and a definition's output rows go with a deleted master row through the schema's
// cascades. Errors of the database reach the caller unchanged.
class EstimateDefinitionStore {
public:
    explicit EstimateDefinitionStore(dao::Database database);

    // "EstimateID, Name" of every definition ordered by name, for the definitions list.
    static QString listSql();

    // The whole definition; 3021 when no definition has that identifier.
    EstimateDefinition load(qint32 estimateId) const;

    // True once the engine has written CPUE output for the definition: it then counts as performed.
    bool hasOutput(qint32 estimateId) const;

    // The stored bootstrap replication count; none when the definition has no bootstrap row.
    std::optional<qint32> storedNumBoot(qint32 estimateId) const;

    // Stores a new definition with its scope rows, and its bootstrap row when it is a bootstrap one;
    // returns the identifier the database gave it. DateEstimate is the moment of the write.
    qint32 insert(const EstimateDefinition& definition) const;

    // A changed definition is stored anew: the old master row goes (with its scope and bootstrap
    // rows) and the new one gets a new identifier. A definition that has output is refused with
    // kPerformedRefusal and nothing is changed: its results must not go with it behind the user's back.
    // One that is no longer there (deleted by another user) is refused with 3021.
    qint32 replace(qint32 oldEstimateId, const EstimateDefinition& definition) const;

    // Deletes the master row; its scope, bootstrap and output rows go with it.
    void remove(qint32 estimateId) const;

    // The items of other editors that a definition may name.
    enum class Reference {
        User,
        IbarScenario,
        PbarScenario,
        CpueAggregationScenario,
        ContactMethodScenario,
        CpueEstimator
    };
    // Names of the definitions naming the item (for CpueEstimator: through their contact-method
    // scenario), ordered by name; empty when none does.
    QStringList definitionsNaming(Reference reference, qint32 id) const;

    // The refusal of replace() for a performed definition.
    static constexpr long kPerformedRefusal = 30000;
    static bool isPerformedRefusal(const AppError& error);

private:
    dao::Database m_db;
};
