/*
 * Gathers one stratum's CPUE sample from interview rows, for the estimator types named by the
 * variant's two passes. gatherCpueSample builds a short-lived Frame whose run takes each pass in
 * turn. A pass either walks the own management unit's rows and pools from the scenario's group
 * when they fall short, or, for pooled-only variants, pools at once. walk writes accepted rows
 * into the slot's arrays from index 0, and poolFrom trims them to the pooled count and sets the
 * Pooled and HasData flags. An EngineFault raised during the run is reported through the sink and
 * becomes false.
 */
#include "GatheringFrame.h"

#include "CheckedMath.h"
#include "EngineFault.h"

namespace vostra::cpue {

using engine::EngineFault;
using engine::isTrue;
namespace checked = engine::checked;

namespace {

enum class PassEnd {
    Next,    // the pass is over; the gathering goes on
    EndCall, // the empty pooling group: the call ends
};

class Frame {
public:
    Frame(const GatheringVariant& variant, const GatheringInput& input, InterviewSource& source,
          const StratumSlots& stratumSlots, EngineReportSink& sink)
        : m_variant(variant), m_input(input), m_source(source), m_slots(stratumSlots), m_sink(sink) {}

    void run() {
        // Both passes share the stratum's slots, so the gate before pass 1 reads the sample that
        // pass 0 left in its own type's slot.
        for (int pass = 0; pass < 2; ++pass) {
            const int k = m_variant.passType(pass);
            // The gate of the hierarchical members: ten elements or more of the preferred type are
            // enough, and the other type is not gathered.
            if (pass == 1 && m_variant.hierarchical && sample(m_variant.passType(0)).upperBound() >= 9)
                return;
            const PassEnd end = m_variant.pooledOnly ? poolFrom(k) : ownUnitFirst(k, pass);
            // An empty pooling group ends the whole gathering, including a pass not yet run, yet
            // gatherCpueSample still returns true.
            if (end == PassEnd::EndCall) return;
        }
    }

private:
    CpueSample& sample(int k) { return *m_slots.sample[k]; }
    CpueSampleFlags& flags(int k) { return *m_slots.flags[k]; }

    // The override minus 1, as the pooling tests compare it.
    TaggedValue overrideLessOne() const {
        // With no override the result is Null; the tests below then neither pool an empty own unit
        // nor let a walked own sample stand.
        if (m_input.poolingOverride.isNull()) return TaggedValue::null();
        return TaggedValue(checked::sub(m_input.poolingOverride.toDouble(), 1.0));
    }

    PassEnd ownUnitFirst(int k, int pass) {
        const std::vector<InterviewRow> rows = m_source.interviews(
            {m_input.managementUnitId}, m_input.gearTypeId, m_input.speciesId, m_input.period);
        if (rows.empty()) {
            // With no own interviews, a pass pools only when the variant allows it and the
            // override exceeds 1. For example, an override of 1 gives 0, which is not above 0, so
            // the pass ends with its sample and flags untouched.
            if (m_variant.poolsWithoutOwnInterviews(pass) &&
                isTrue(engine::greaterThan(overrideLessOne(), TaggedValue(0.0))))
                return poolFrom(k);
            return PassEnd::Next;
        }
        walk(rows, k);
        // Pool when short: the own sample stands when its upper bound reaches the override minus 1.
        const TaggedValue limit = overrideLessOne();
        // Example: an override of 10 gives a limit of 9, so an own sample whose upper bound is 9
        // or more stands. A Null override always leads to pooling.
        if (!limit.isNull() && static_cast<double>(sample(k).upperBound()) >= limit.toDouble()) {
            flags(k).Pooled = false;
            flags(k).HasData = true;
            return PassEnd::Next;
        }
        return poolFrom(k);
    }

    PassEnd poolFrom(int k) {
        const std::vector<std::int32_t> group =
            m_source.poolingGroup(m_input.aggregationScenarioId, m_input.managementUnitId);
        if (group.empty()) {
            m_sink.showMessage(noPoolingGroupMessage(m_input.managementUnitId), m_input.programTitle, 0, 0);
            return PassEnd::EndCall;
        }
        const std::vector<InterviewRow> rows =
            m_source.interviews(group, m_input.gearTypeId, m_input.speciesId, m_input.period);
        // When there are no pooled rows, the sample and flags stay as the own walk set them.
        if (rows.empty()) return PassEnd::Next;
        const std::size_t accepted = walk(rows, k);
        // The pooled sample replaces the own one exactly, whatever the own walk left behind.
        CpueSample& s = sample(k);
        if (accepted == 0) {
            s.clear();
        } else {
            // This cuts any own entries past the pooled count, because walk only overwrites from
            // index 0 and grows the arrays.
            s.A.resize(accepted);
            s.B.resize(accepted);
        }
        flags(k).Pooled = true;
        flags(k).HasData = true;
        return PassEnd::Next;
    }

    // Walks the rows for type k, appending the accepted ones from the first element; returns how
    // many were accepted.
    std::size_t walk(const std::vector<InterviewRow>& rows, int k) {
        CpueSample& s = sample(k);
        std::size_t i = 0;
        for (const InterviewRow& row : rows) {
            const std::optional<EstimatorLookup> lookup =
                m_source.estimatorLookup(m_input.contactMethodScenarioId, row.observationModeId);
            // An observation mode with no estimator in the scenario aborts the gathering;
            // gatherCpueSample then reports the fault and returns false.
            if (!lookup) throw noEstimator(row.observationModeId);
            const bool ofType =
                isTrue(engine::equals(lookup->estimatorType, TaggedValue(static_cast<double>(k))));
            // A Null trip length or minimum skips the row. Minutes become hours: for example, a
            // minimum of 30 needs at least 0.5 trip hours.
            const bool longEnough =
                !row.tripHours.isNull() && !lookup->minimumMinutes.isNull() &&
                row.tripHours.toDouble() >= checked::div(lookup->minimumMinutes.toDouble(), 60.0);
            if (!(ofType && longEnough)) continue;
            if (i >= s.A.size()) {
                s.A.resize(i + 1, 0.0f);
                s.B.resize(i + 1, 0.0);
            }
            // A holds catch per unit of gear, narrowed to single precision by the checked
            // conversion; B holds the trip hours at the same index.
            s.A[i] = checked::toSingle(checked::div(row.catchCount.toDouble(), row.unitsOfGear.toDouble()));
            s.B[i] = row.tripHours.toDouble();
            ++i;
        }
        return i;
    }

    EngineFault noEstimator(const TaggedValue& mode) {
        const QString text =
            QStringLiteral(
                "No CPUE estimator is defined for the contact method (observation mode %1) in the contact "
                "method estimator scenario %2")
                .arg(m_source.observationModeLabel(mode),
                     m_source.contactMethodScenarioLabel(m_input.contactMethodScenarioId));
        return EngineFault(kNoEstimatorErrorNumber, text.toStdString(), "sqryCpueEstimatorLookup");
    }

    // These are held by reference, since the Frame lives only within gatherCpueSample's call.
    const GatheringVariant& m_variant;
    const GatheringInput& m_input;
    InterviewSource& m_source;
    const StratumSlots& m_slots;
    EngineReportSink& m_sink;
};

} // namespace

std::string noPoolingGroupMessage(std::int32_t managementUnitId) {
    return "There are no management units selected under the current scenario for management unit " +
           std::to_string(managementUnitId) +
           ".  Modify scenario accordingly if you desire estimates for this Management unit.";
}

bool gatherCpueSample(const GatheringVariant& variant, const GatheringInput& input, InterviewSource& source,
                      const StratumSlots& stratumSlots, EngineReportSink& sink) {
    try {
        Frame(variant, input, source, stratumSlots, sink).run();
        return true;
    } catch (const EngineFault& fault) {
        const std::string lead = variant.messageLead();
        engine::reportFault(
            sink, engine::StepErrorTexts{variant.name, lead, engine::kCheckScenarioClosing, variant.logStart},
            fault);
        return false;
    }
}

} // namespace vostra::cpue
