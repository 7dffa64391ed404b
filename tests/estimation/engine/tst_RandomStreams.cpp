#include "Ran1.h"
#include "RandomStreams.h"
#include "RefitRandom.h"

#include <QtTest>

#include <array>

using namespace vostra::engine;

class TestRandomStreams : public QObject {
    Q_OBJECT

private slots:
    // The first numbers of a run, worked out independently from the generator's definition.
    void firstNumbersOfTheRunSeed() {
        const std::array<double, 8> expected = {0.40248205593338016, 0.4666309441122744,  0.842994777515263,
                                                0.2809719430317646,  0.41846593470215077, 0.19027037104104608,
                                                0.5700629597946966,  0.22990764019697324};
        Ran1 ran1;
        std::int16_t seed = -1831;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE_EQ(ran1(seed), expected[i]);
            QCOMPARE(seed, std::int16_t(1)); // set by the (re)initialisation and left there
        }
    }

    void negativeSeedRestartsAndPositiveSeedContinues() {
        Ran1 ran1;
        std::int16_t seed = -1831;
        const double first = ran1(seed);
        const double second = ran1(seed);
        for (int i = 0; i < 50; ++i)
            ran1(seed);

        seed = -1831; // the next run of the same estimate
        QCOMPARE_EQ(ran1(seed), first);
        QCOMPARE_EQ(ran1(seed), second);

        // A positive seed on an initialised generator continues the sequence: it does not restart.
        Ran1 other;
        std::int16_t otherSeed = -1831;
        other(otherSeed);
        otherSeed = 7;
        QCOMPARE_EQ(other(otherSeed), second);
    }

    void freshGeneratorInitialisesWhateverTheSeed() {
        Ran1 ran1;
        std::int16_t seed = 7;
        QVERIFY(!ran1.initialised());
        QCOMPARE_EQ(ran1(seed), 0.8775373366240697);
        QCOMPARE(seed, std::int16_t(1));
        QCOMPARE_EQ(ran1(seed), 0.156249563289317);

        Ran1 atProcessStart;
        std::int16_t zero = 0;
        QCOMPARE_EQ(atProcessStart(zero), 0.27427201583647964);
        QCOMPARE(zero, std::int16_t(1));
    }

    // Index draws over an array with upper bound 2: the two ends come up half as often as the
    // middle, and no draw leaves the array.
    void indexDrawsFavourTheInnerPositions() {
        RandomStreams streams;
        std::array<int, 3> counts{};
        for (int i = 0; i < 40000; ++i) {
            const std::int32_t j = streams.drawIndex(2);
            QVERIFY(j >= 0 && j <= 2);
            ++counts[static_cast<std::size_t>(j)];
        }
        // Counted independently for this stream.
        QCOMPARE(counts, (std::array<int, 3>{10070, 19967, 9963}));
    }

    void everyRunDrawsTheSameNumbers() {
        RandomStreams streams;
        streams.startRun();
        QCOMPARE(streams.seed(), RandomStreams::kRunSeed);
        const double a = streams.draw();
        QCOMPARE(streams.seed(), std::int16_t(1));
        const float refit = streams.refitDraw();
        for (int i = 0; i < 10; ++i) {
            streams.draw();
            streams.refitDraw();
        }
        streams.startRun();
        QCOMPARE_EQ(streams.draw(), a);
        QCOMPARE_EQ(streams.refitDraw(), refit);
    }

    // The refit stream: the classic 24-bit BASIC recurrence from its start value.
    void refitStreamFirstNumbers() {
        RefitRandom refit;
        QCOMPARE_EQ(refit.next(), 11837123.0f / 16777216.0f); // 0.7055475
        QCOMPARE_EQ(refit.next(), 8949370.0f / 16777216.0f);  // 0.533424
        QCOMPARE_EQ(refit.next(), 9722709.0f / 16777216.0f);  // 0.5795186
        refit.restart();
        QCOMPARE_EQ(refit.next(), 11837123.0f / 16777216.0f);
    }
};

int runRandomStreamsTests(int argc, char** argv) {
    TestRandomStreams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RandomStreams.moc"
