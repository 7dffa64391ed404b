#include "EstimationRunImpl.h"

#include "CatchExpansion.h"

#include <algorithm>
#include <charconv>

namespace vostra::engine {

using namespace runparts;

void EstimationRun::Impl::report(const StepErrorTexts& t, const EngineFault& fault) {
    beforeBox();
    if (passAbandoned()) throw PassAbandoned{};
    tell(t, fault);
}

void EstimationRun::Impl::tell(const StepErrorTexts& t, const EngineFault& fault) {
    host.logError(q(errorLogText(t, fault)));
    host.showMessage(q(errorMessageText(t, fault)), q(std::string(kUnexpectedErrorTitle)),
                     kMessageButtonSetOk, kMessageStyleCritical);
}

void EstimationRun::Impl::replay(const std::vector<Effect>& effects) {
    if (effects.empty()) return;
    settleOutput();
    if (passAbandoned()) throw PassAbandoned{};
    for (const Effect& e : effects) {
        if (e.isLog) {
            host.logError(e.text);
        } else {
            beforeBox();
            host.showMessage(e.text, e.title, e.buttonSet, e.style);
        }
    }
}

// Waits for the writing to catch up. A writer call that failed meanwhile is reported now, before
// anything of the steps after it is shown: its rows are gone, what came before it is committed,
// the rest of its pass is written and the run halts. A failure that ends the run is raised here.
void EstimationRun::Impl::settleOutput() {
    if (!output) return;
    for (;;) {
        const std::optional<OutputQueue::Failure> failure = output->settle();
        catchUpProgress();
        if (!failure) {
            // What the writer made last is shown before anything else the run says.
            host.yieldWhileWaiting();
            return;
        }
        if (!failure->ofCall) throw failure->error;
        commitOutput();
        tell(*failure->texts, faultOf(failure->error));
        st.m_bContinue = false;
        if (failure->pass < issuing) abandonPass = true;
        output->resume();
    }
}

// The progress of the passes whose output is written.
void EstimationRun::Impl::catchUpProgress() {
    if (!output) return;
    const std::int64_t written = output->passesWritten();
    while (done < written)
        progress(static_cast<std::int32_t>(done / st.m_lNumEstimates));
}

void EstimationRun::Impl::pushOutput(OutputCall&& call) {
    output->push(std::move(call));
    if (output->failed()) {
        settleOutput();
        if (passAbandoned()) throw PassAbandoned{};
    }
}

// Hands one writer call of the pass over: its rows are kept or discarded together. A failure
// (but a passed-over duplicate) is reported with the step's texts and halts the run after the pass;
// a lock held too long ends the run.
void EstimationRun::Impl::writerCall(const StepErrorTexts& t, bool duplicatesPassOver,
                                     std::initializer_list<OutputRow> rows) {
    OutputCall call;
    call.kind = OutputCall::Kind::Rows;
    call.pass = issuing;
    call.texts = &t;
    call.duplicatesPassOver = duplicatesPassOver;
    for (const OutputRow& row : rows) {
        if (call.rowCount++ == 0)
            call.row = row;
        else
            call.second = std::make_shared<const OutputRow>(row);
    }
    pushOutput(std::move(call));
}

// A writer call whose row this run has already written is passed over as the database would
// refuse it; a call handed over marks the row (if it fails, the run halts after this pass, and
// the pass offers each row once).
void EstimationRun::Impl::keptRowCall(std::vector<char>& kept, std::size_t key, const StepErrorTexts& t,
                                      std::initializer_list<OutputRow> rows) {
    if (kept[key]) return;
    writerCall(t, true, rows);
    kept[key] = 1;
}

EstimateResult EstimationRun::Impl::resolveCpue(PassRecord& rec) {
    if (!rec.drawn.needsFit()) return CpueFinish(rec.drawn, streams);
    if (rec.fit) {
        const FitAhead& ahead = pool->wait(*rec.fit);
        rec.drawn.points = rec.fit->takePoints();
        return CpueFinish(rec.drawn, streams, ahead);
    }
    return CpueFinish(rec.drawn, streams);
}

void EstimationRun::Impl::commit(PassRecord& rec) {
    const std::int32_t estimateId = st.definition.EstimateID;
    const WeekYear wy = st.m_aWeeks.at(rec.w);
    const std::int32_t week = st.outputWeek(rec.w);
    // The point values of this pass only: a step that writes nothing leaves Null.
    st.kept = {TaggedValue::null(), TaggedValue::null(), TaggedValue::null(), TaggedValue::null()};

    // CPUE step.
    replay(rec.cpueEffects);
    if (rec.cpueClears) st.m_bContinue = false;
    if (rec.cpueWrites) {
        std::optional<EstimateResult> result;
        try {
            result = resolveCpue(rec);
        } catch (const CpueStepFault& fault) {
            if (fault.number() == EngineFault::kSubscriptOutOfRange) {
                // The repair of a subscript fault: fresh samples, and a calculation that failed
                // has no CPUE (never one of 0).
                for (int k = 0; k < 2; ++k)
                    st.m_aCpueData(rec.a, rec.s, rec.g, rec.w, k).clear();
                result = EstimateResult::allNull();
            } else {
                report(kSubCpueTexts, fault);
                st.m_bContinue = false;
            }
        }
        if (result) {
            const EstimateResult& r = *result;
            st.kept.Cpue = r.first;
            if (rec.rep == 0) {
                writerCall(kOutputCpueTexts, false,
                           {OutputRow::cpue(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                            rec.species, r.first),
                            OutputRow::cpueSE(estimateId, wy.Year, week, rec.unit, rec.gear, rec.species,
                                              r.second, r.third)});
                summaries.cpueValue(rec.rep, stratumKey(rec), summaryKey(rec, wy, week), r.first);
            } else if (!r.first.isNull()) {
                writerCall(kOutputCpueTexts, false,
                           {OutputRow::cpue(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                            rec.species, r.first)});
                summaries.cpueValue(rec.rep, stratumKey(rec), summaryKey(rec, wy, week), r.first);
            }
        }
    }
    host.yieldToEvents();

    // Ibar step.
    replay(rec.ibarEffects);
    if (rec.ibarClears) st.m_bContinue = false;
    if (rec.ibarWrites) {
        const IbarResult& r = rec.ibar;
        st.kept.Ibar = r.Ibar;
        if (rec.rep == 0) {
            keptRowCall(ibarKept, cellKey(rec), kOutputIbarTexts,
                        {OutputRow::ibar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.Ibar),
                         OutputRow::ibarSE(estimateId, wy.Year, week, rec.unit, rec.gear, r.Count)});
        } else if (!r.Ibar.isNull()) {
            keptRowCall(ibarKept, cellKey(rec), kOutputIbarTexts,
                        {OutputRow::ibar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.Ibar)});
        }
    }
    host.yieldToEvents();

    // Pbar step.
    replay(rec.pbarEffects);
    if (rec.pbarClears) st.m_bContinue = false;
    if (rec.pbarWrites) {
        const EstimateResult& r = rec.pbar;
        st.kept.Pbar = r.first;
        st.kept.Pbar2 = r.second;
        if (rec.rep == 0) {
            if (isTrue(greaterThan(r.third, TaggedValue(0.0)))) {
                keptRowCall(pbarKept, cellKey(rec), kOutputPbarTexts,
                            {OutputRow::pbar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.first,
                                             r.second),
                             OutputRow::pbarSE(estimateId, wy.Year, week, rec.unit, rec.gear, r.third)});
            }
        } else if (!r.second.isNull()) {
            keptRowCall(
                pbarKept, cellKey(rec), kOutputPbarTexts,
                {OutputRow::pbar(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear, r.first, r.second)});
        }
    }
    host.yieldToEvents();

    // Catch expansion.
    expandCatch(rec, wy, week);
}

void EstimationRun::Impl::expandCatch(const PassRecord& rec, const WeekYear& wy, std::int32_t week) {
    const std::int32_t estimateId = st.definition.EstimateID;
    // The same for every replicate of the stratum: looked up once.
    std::optional<TaggedValue>& openDays = daysOpen[stratumKey(rec)];
    if (!openDays) openDays = survey.daysOpen(rec.unit, rec.gear, rec.species, surveyPeriod(rec.w));
    const TaggedValue days = *openDays;
    try {
        // A degenerate expansion (an absurd CPUE of a bootstrap fit) sends the stratum to review
        // instead of ending the run.
        std::optional<std::int32_t> value;
        if (decideCatch(days, st.kept) == CatchDecision::Catch) value = expandedCatch(days, st.kept);
        if (value) {
            writerCall(kSubOutputCatchTexts, true,
                       {OutputRow::catchRow(estimateId, rec.rep, wy.Year, week, rec.unit, rec.gear,
                                            rec.species, *value)});
            summaries.catchValue(rec.rep, stratumKey(rec), std::size_t(rec.s), summaryKey(rec, wy, week),
                                 *value);
        } else {
            const CatchReviewValues v = catchReviewValues(days, st.kept);
            keptRowCall(reviewKept, stratumKey(rec), kSubOutputCatchTexts,
                        {OutputRow::review(estimateId, wy.Year, week, rec.unit, rec.gear, rec.species,
                                           v.NumberDaysOpen, v.Ibar, v.Pbar, v.Pbar2, v.Cpue)});
        }
    } catch (const EngineFault& fault) {
        report(kSubOutputCatchTexts, fault);
        st.m_bContinue = false;
    }
}

QString EstimationRun::Impl::statusText(QLatin1StringView head, QLatin1StringView number,
                                        QLatin1StringView tail) {
    QString text;
    text.reserve(head.size() + number.size() + tail.size());
    text.append(head).append(number).append(tail);
    return text;
}

void EstimationRun::Impl::progress(std::int32_t rep) {
    ++done;
    host.setProgressValue(static_cast<int>(done));
    const std::int64_t remaining = std::int64_t(total) - done;
    // Put together in one buffer rather than with arg(), which parses its pattern at every pass,
    // or with +, which allocates for every piece.
    char digits[24];
    const QLatin1StringView number(digits, std::to_chars(digits, digits + sizeof digits, remaining).ptr);
    if (rep > 0) {
        host.setStatusText(statusText(QLatin1StringView("Bootstrapping: "), number,
                                      QLatin1StringView(" bootstrap computations remaining...")));
    } else {
        host.setStatusText(
            statusText({}, number, QLatin1StringView(" independent catch estimates remaining...")));
        host.repaintMainWindow();
    }
}

} // namespace vostra::engine
