#include "CpueCalc.h"
#include "EngineFault.h"
#include "EngineTestSupport.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

using namespace vostra::engine;
using enginetest::sample;
using enginetest::uniformSample;

namespace {

constexpr std::int16_t kWeighted = 2;
const CpueSampleFlags kPooled{true, true};
const CpueSampleFlags kOwnUnit{false, true};

} // namespace

class TestCpueCalc : public QObject {
    Q_OBJECT

private slots:
    // Type 0: rate 2 at 1 hour each (CPUE 2, pooled); type 1: rate 1 at 1 hour each (CPUE 1, own
    // unit). The result shows which type the hierarchical approach picked.
    void hierarchicalChoice_data() {
        QTest::addColumn<bool>("preferRatioOfMeans");
        QTest::addColumn<int>("n0");
        QTest::addColumn<int>("n1");
        QTest::addColumn<int>("chosen");
        QTest::newRow("prefer RoM, 12 and 30: rule 1") << true << 12 << 30 << 0;
        QTest::newRow("prefer RoM, 10 and 3: rule 1 at ten") << true << 10 << 3 << 0;
        QTest::newRow("prefer RoM, 9 and 10: rule 2") << true << 9 << 10 << 1;
        QTest::newRow("prefer RoM, 6 and 3: larger") << true << 6 << 3 << 0;
        QTest::newRow("prefer RoM, 3 and 6: larger") << true << 3 << 6 << 1;
        QTest::newRow("prefer RoM, 5 and 5: tie to MoR") << true << 5 << 5 << 1;
        QTest::newRow("prefer MoR, 30 and 12: rule 1") << false << 30 << 12 << 1;
        QTest::newRow("prefer MoR, 10 and 9: rule 2") << false << 10 << 9 << 0;
        QTest::newRow("prefer MoR, 3 and 6: larger") << false << 3 << 6 << 1;
        QTest::newRow("prefer MoR, 6 and 3: larger") << false << 6 << 3 << 0;
        QTest::newRow("prefer MoR, 5 and 5: tie to RoM") << false << 5 << 5 << 0;
    }
    void hierarchicalChoice() {
        QFETCH(bool, preferRatioOfMeans);
        QFETCH(int, n0);
        QFETCH(int, n1);
        QFETCH(int, chosen);
        RandomStreams streams;
        const EstimateResult r =
            CpueCalc(0, kHierarchicalApproach, preferRatioOfMeans, uniformSample(n0, 2, 1.0),
                     uniformSample(n1, 1, 1.0), kPooled, kOwnUnit, streams);
        const EstimateResult expected =
            chosen == 0 ? EstimateResult{TaggedValue(2.0), TaggedValue(n0), TaggedValue(true)}
                        : EstimateResult{TaggedValue(1.0), TaggedValue(n1), TaggedValue(false)};
        QCOMPARE(r, expected);
    }

    void hierarchicalRatioOfMeansWithoutHoursIsNull() {
        RandomStreams streams;
        // Preferring the Mean of Ratios, two empty samples tie and go to the Ratio of Means.
        const EstimateResult r =
            CpueCalc(0, kHierarchicalApproach, false, CpueSample{}, CpueSample{}, kPooled, kOwnUnit, streams);
        QCOMPARE(r, (EstimateResult{TaggedValue::null(), TaggedValue(1), TaggedValue(true)}));
        // Negative hours: not above 0 either.
        const EstimateResult negative = CpueCalc(0, kHierarchicalApproach, true, sample({1, 1}, {-1, -2}),
                                                 CpueSample{}, kOwnUnit, kOwnUnit, streams);
        QCOMPARE(negative.first, TaggedValue::null());
        QCOMPARE(negative.second, TaggedValue(2));
    }

    // Mean of Ratios over interviews of which only some have hours: S counts the points, the
    // divisor every element (hours 2, 0, 4, 0: S = 1, CPUE 0.25).
    void hierarchicalMeanOfRatiosDividesByEveryElement() {
        RandomStreams streams;
        const EstimateResult r = CpueCalc(0, kHierarchicalApproach, false, CpueSample{},
                                          sample({1, 0, 2, 0}, {2, 0, 4, 0}), kOwnUnit, kPooled, streams);
        QCOMPARE(r, (EstimateResult{TaggedValue(0.25), TaggedValue(4), TaggedValue(true)}));
    }

    // One row per rule of the weights table; the type-1 samples are plain sums (fewer than 8
    // points, or equal rates that the fit cannot use).
    void weightedWeights_data() {
        QTest::addColumn<CpueSample>("ratioOfMeans");
        QTest::addColumn<CpueSample>("meanOfRatios");
        QTest::addColumn<TaggedValue>("value");
        QTest::addColumn<TaggedValue>("size");

        // 1: no Ratio of Means hours, the Mean of Ratios alone (7 interviews of rate 2 per hour).
        QTest::newRow("1 H = 0") << CpueSample{} << uniformSample(7, 2, 1.0) << TaggedValue(2.0)
                                 << TaggedValue(7);
        // 2: one interview each, both with hours: half and half (C/H = 2, S/n = 3).
        QTest::newRow("2 one and one")
            << sample({4}, {2}) << sample({3}, {1}) << TaggedValue(0.5 * 2 + 0.5 * 3) << TaggedValue(2);
        // 2: the type-1 sample is empty: both weights 0, so C / H.
        QTest::newRow("2 one and empty")
            << sample({4}, {2}) << CpueSample{} << TaggedValue(2.0) << TaggedValue(1);
        // 3: 4 and 8 elements: the upper bounds weigh, 3/10 and 7/10 (C/H = 2, S/n = 4).
        const double w3R = static_cast<float>(3.0 / 10.0);
        const double w3M = static_cast<float>(7.0 / 10.0);
        QTest::newRow("3 four and eight") << uniformSample(4, 2, 1.0) << uniformSample(8, 6, 1.5)
                                          << TaggedValue(w3R * 2.0 + w3M * 4.0) << TaggedValue(12);
        // 4: one type-0 interview with hours and 8 type-1: 1/9 and 8/9 (C/H = 2.5, S/n = 4).
        const float w4R = static_cast<float>(1.0 / 9.0);
        const double w4M = static_cast<float>(1.0 - w4R);
        QTest::newRow("4 one and eight")
            << sample({5}, {2}) << uniformSample(8, 6, 1.5)
            << TaggedValue(static_cast<double>(w4R) * 2.5 + w4M * 4.0) << TaggedValue(9);
        // 5: three type-0 interviews and one type-1 with hours: wM = 1/4, wR = 3/4 (C/H = 2, S/n = 3).
        QTest::newRow("5 three and one") << uniformSample(3, 2, 1.0) << sample({3}, {1})
                                         << TaggedValue(0.75 * 2 + 0.25 * 3) << TaggedValue(4);
        // 6: a single type-0 interview with negative hours: no rule fits, both weights 0, C / H.
        QTest::newRow("6 negative hours")
            << sample({4}, {-2}) << uniformSample(3, 1, 1.0) << TaggedValue(-2.0) << TaggedValue(4);
    }
    void weightedWeights() {
        QFETCH(CpueSample, ratioOfMeans);
        QFETCH(CpueSample, meanOfRatios);
        QFETCH(TaggedValue, value);
        QFETCH(TaggedValue, size);
        RandomStreams streams;
        const EstimateResult r =
            CpueCalc(0, kWeighted, true, ratioOfMeans, meanOfRatios, kOwnUnit, kPooled, streams);
        QCOMPARE(r, (EstimateResult{value, size, TaggedValue(true)}));
    }

    // A weighted stratum without a single interview has no CPUE (it used to report 0) and goes to
    // review; its size is 0 and its pooled flag as gathered.
    void weightedWithoutInterviewsIsNull() {
        RandomStreams streams;
        QCOMPARE(CpueCalc(0, kWeighted, true, CpueSample{}, CpueSample{}, kOwnUnit, kPooled, streams),
                 (EstimateResult{TaggedValue::null(), TaggedValue(0), TaggedValue(true)}));
        QCOMPARE(CpueCalc(0, kWeighted, true, CpueSample{}, CpueSample{}, kOwnUnit, kOwnUnit, streams),
                 (EstimateResult{TaggedValue::null(), TaggedValue(0), TaggedValue(false)}));
    }

    // A Mean of Ratios without any interview with hours above 0 gives the all-Null result (it used
    // to divide 0 by 0 and stop the run).
    void meanOfRatiosWithoutUsablePointIsAllNull_data() {
        QTest::addColumn<int>("approach");
        QTest::addColumn<CpueSample>("ratioOfMeans");
        QTest::addColumn<CpueSample>("meanOfRatios");
        QTest::newRow("hierarchical, prefer RoM, both empty") << 1 << CpueSample{} << CpueSample{};
        QTest::newRow("hierarchical, only zero hours") << 1 << CpueSample{} << sample({1, 2}, {0, 0});
        QTest::newRow("weighted, one interview of negative hours")
            << 2 << sample({4}, {2}) << sample({1}, {-1});
    }
    void meanOfRatiosWithoutUsablePointIsAllNull() {
        QFETCH(int, approach);
        QFETCH(CpueSample, ratioOfMeans);
        QFETCH(CpueSample, meanOfRatios);
        RandomStreams streams;
        QCOMPARE(CpueCalc(0, static_cast<std::int16_t>(approach), true, ratioOfMeans, meanOfRatios, kPooled,
                          kPooled, streams),
                 EstimateResult::allNull());
    }

    void replicateZeroDrawsNothing() {
        RandomStreams streams;
        streams.startRun();
        CpueCalc(0, kWeighted, true, uniformSample(5, 2, 1.0), sample({1, 2, 3}, {1, 2, 3}), kOwnUnit,
                 kOwnUnit, streams);
        RandomStreams fresh;
        fresh.startRun();
        QCOMPARE_EQ(streams.draw(), fresh.draw());
    }

    // A weighted replicate: the type-0 pass draws first, one index per element, then the type-1
    // pass. Worked out here from a second stream with the same seed.
    void weightedBootstrapDrawOrder() {
        const CpueSample s0 = sample({1, 2, 3}, {1, 2, 4});
        const CpueSample s1 = sample({2, 5, 7}, {1, 2.5, 3.5});
        RandomStreams mirror;
        mirror.startRun();
        double h = 0.0, c = 0.0, s = 0.0;
        for (int i = 0; i < 3; ++i) {
            const auto j = static_cast<std::size_t>(mirror.drawIndex(2));
            h += s0.B[j];
            c += s0.A[j];
        }
        for (int i = 0; i < 3; ++i) {
            const auto j = static_cast<std::size_t>(mirror.drawIndex(2));
            s += s1.A[j] / s1.B[j];
        }
        const double expected = 0.5 * (c / h) + 0.5 * (s / 3.0); // upper bounds 2 and 2

        RandomStreams streams;
        streams.startRun();
        const EstimateResult r = CpueCalc(1, kWeighted, true, s0, s1, kOwnUnit, kOwnUnit, streams);
        QCOMPARE(r, (EstimateResult{TaggedValue(expected), TaggedValue(6), TaggedValue(false)}));
        QCOMPARE_EQ(streams.draw(), mirror.draw());
    }

    void arithmeticFaultGivesAllNull() {
        RandomStreams streams;
        // C / H overflows.
        QCOMPARE(CpueCalc(0, kHierarchicalApproach, true, sample({3e38f, 3e38f}, {1e-300, 1e-300}),
                          CpueSample{}, kOwnUnit, kOwnUnit, streams),
                 EstimateResult::allNull());
        // A and B of different lengths: an index out of range.
        QCOMPARE(CpueCalc(0, kHierarchicalApproach, true, sample({1, 2, 3}, {1}), CpueSample{}, kOwnUnit,
                          kOwnUnit, streams),
                 EstimateResult::allNull());
    }

    void faultInTheFallbackSumLeavesTheCalculation() {
        RandomStreams streams;
        QVERIFY_THROWS_EXCEPTION(CpueStepFault,
                                 CpueCalc(0, kHierarchicalApproach, true, CpueSample{},
                                          sample({3e38f}, {1e-300}), kOwnUnit, kOwnUnit, streams));
    }

    // An estimation run makes the draws of later strata while the curve fits of earlier ones run on
    // other cores: the draws, a first fit made apart and the finish must give what CpueCalc gives,
    // stratum after stratum on one stream, refits included.
    void drawsThenFinishEqualCpueCalc() {
        std::mt19937 engine(7u);
        const auto uniform = [&] { return static_cast<double>(engine() >> 5) / 134217728.0; };
        const auto makeSample = [&](int n) {
            CpueSample s;
            if (n == 0) return s;
            s.A.clear();
            s.B.clear();
            for (int i = 0; i < n; ++i) {
                const double hours = uniform() < 0.1 ? 0.0 : 0.25 * (1 + static_cast<int>(uniform() * 48));
                s.A.push_back(static_cast<float>(std::round(uniform() * 60.0) / 4.0));
                s.B.push_back(hours);
            }
            return s;
        };
        // These points break the first fit down inside an iteration (see the refit test of MRatiosSum).
        const CpueSample breaksDown = sample({14, 8.5f, 3.5f, 11, 0.5f, 10.5f, 0, 0, 9.5f},
                                             {6.5, 7.75, 11.5, 9.75, 7.5, 10.75, 4.25, 12, 8.75});
        struct Stratum {
            CpueSample s0, s1;
            CpueSampleFlags f0, f1;
        };
        std::vector<Stratum> strata;
        for (int i = 0; i < 60; ++i) {
            Stratum st{makeSample(static_cast<int>(uniform() * 14)),
                       makeSample(static_cast<int>(uniform() * 20)),
                       {uniform() < 0.5, true},
                       {uniform() < 0.5, true}};
            if (i % 7 == 3) st.s1 = breaksDown;
            strata.push_back(st);
        }
        int refitted = 0;
        for (const std::int16_t approach : {kHierarchicalApproach, kWeighted}) {
            for (const bool prefer : {true, false}) {
                // split: the first fit made beforehand; ahead: the whole Mean of Ratios outcome too,
                // where no refit follows.
                RandomStreams whole, split, ahead;
                whole.startRun();
                split.startRun();
                ahead.startRun();
                for (std::int32_t rep = 0; rep < 4; ++rep) {
                    for (const Stratum& st : strata) {
                        const EstimateResult expected =
                            CpueCalc(rep, approach, prefer, st.s0, st.s1, st.f0, st.f1, whole);
                        const CpueDrawn drawn =
                            CpueDraws(rep, approach, prefer, st.s0, st.s1, st.f0, st.f1, split);
                        FitAttempt first;
                        if (drawn.needsFit()) {
                            first = fitMRatiosPoints(drawn.points, kFitStartAsymptote, kFitStartRate);
                            if (first.outcome == CNLLSqr::Outcome::IterationFailure) ++refitted;
                        }
                        QCOMPARE(CpueFinish(drawn, split, drawn.needsFit() ? &first : nullptr), expected);
                        const CpueDrawn drawnAhead =
                            CpueDraws(rep, approach, prefer, st.s0, st.s1, st.f0, st.f1, ahead);
                        QCOMPARE(drawnAhead.needsFit()
                                     ? CpueFinish(drawnAhead, ahead, fitAhead(drawnAhead.points))
                                     : CpueFinish(drawnAhead, ahead),
                                 expected);
                    }
                }
                const double next = whole.draw();
                const float nextRefit = whole.refitDraw();
                QCOMPARE_EQ(split.draw(), next);
                QCOMPARE_EQ(split.refitDraw(), nextRefit);
                QCOMPARE_EQ(ahead.draw(), next);
                QCOMPARE_EQ(ahead.refitDraw(), nextRefit);
            }
        }
        QVERIFY(refitted > 0);
    }

    // Loop positions and indexes are 32-bit: a sample beyond 32,767 interviews is no longer a fault.
    void largeSample() {
        RandomStreams streams;
        streams.startRun();
        const EstimateResult r = CpueCalc(1, kHierarchicalApproach, true, uniformSample(40000, 2, 1.0),
                                          CpueSample{}, kOwnUnit, kOwnUnit, streams);
        QCOMPARE(r, (EstimateResult{TaggedValue(2.0), TaggedValue(40000), TaggedValue(false)}));
    }
};

int runCpueCalcTests(int argc, char** argv) {
    TestCpueCalc test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CpueCalc.moc"
