// One executable for the engine core; each test class runs in turn and the exit code counts the
// failed classes.
#include <QCoreApplication>

int runCatchExpansionTests(int argc, char** argv);
int runCheckedMathTests(int argc, char** argv);
int runCNLLSqrTests(int argc, char** argv);
int runCpueCalcTests(int argc, char** argv);
int runEngineErrorReportTests(int argc, char** argv);
int runIbarCalcTests(int argc, char** argv);
int runMRatiosSumTests(int argc, char** argv);
int runPbarCalcTests(int argc, char** argv);
int runRandomStreamsTests(int argc, char** argv);
int runTaggedValueTests(int argc, char** argv);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (auto run : {runTaggedValueTests, runCheckedMathTests, runRandomStreamsTests, runCNLLSqrTests,
                     runMRatiosSumTests, runCpueCalcTests, runIbarCalcTests, runPbarCalcTests,
                     runCatchExpansionTests, runEngineErrorReportTests})
        failed += run(argc, argv) != 0 ? 1 : 0;
    return failed;
}
