/*
 * Checks the texts an engine fault turns into. reportFault hands a log line and a message box to a
 * sink, and RecordingSink keeps them so the test can compare them; errorMessageText and
 * errorLogText build the same two texts without a sink.
 */
#include "EngineErrorReport.h"
#include "PbarCalc.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace vostra::engine;

namespace {

// Keeps every logged line, shown prompt and title in order; buttonSet and style hold only the last
// box's values, -1 until a box is shown.
class RecordingSink : public EngineReportSink {
public:
    void logError(const std::string& message) override { logged.push_back(message); }
    void showMessage(const std::string& prompt, const std::string& title, int buttonSet, int style) override {
        shown.push_back(prompt);
        titles.push_back(title);
        this->buttonSet = buttonSet;
        this->style = style;
    }
    std::vector<std::string> logged, shown, titles;
    int buttonSet = -1;
    int style = -1;
};

} // namespace

class TestEngineErrorReport : public QObject {
    Q_OBJECT

private slots:
    // An overflow reported once gives one log line and one box, error number 6, with button set 0
    // and style 16.
    void reportOfAnIbarOverflow() {
        RecordingSink sink;
        reportFault(sink, kSubIBarTexts, EngineFault::overflow());
        QCOMPARE(
            sink.logged,
            std::vector<std::string>{
                "Vostra Application Error::MAINCODE::subIBar.  Error: Overflow.  Error Source: Vostra."});
        QCOMPARE(sink.shown,
                 std::vector<std::string>{"An error occurred in the main Ibar procedure: 'subIbar'. "
                                          "Error number = 6, Error Description: Overflow  Check the "
                                          "scenario definition."});
        QCOMPARE(sink.titles, std::vector<std::string>{"Unexpected Error"});
        QCOMPARE(sink.buttonSet, 0);
        QCOMPARE(sink.style, 16);
    }

    // The repeat-cap fault carries its own number, description and source, and the log names that
    // source rather than Vostra.
    void reportOfThePbarRepeatCap() {
        const EngineFault cap(kPbarRepeatCapError, kPbarRepeatCapDescription, kPbarRepeatCapSource);
        QCOMPARE(errorMessageText(kSubPbarTexts, cap),
                 std::string(
                     "An error occurred in the main Pbar procedure: 'subPbar'. Error number = -2147220989, "
                     "Error Description: ") +
                     kPbarRepeatCapDescription + "  Check the scenario definition.");
        QCOMPARE(errorLogText(kSubPbarTexts, cap),
                 std::string("Vostra Application Error::MAINCODE::subPbar.  Error: ") +
                     kPbarRepeatCapDescription + ".  Error Source: MAINCODE.PbarCalc.");
    }
};

int runEngineErrorReportTests(int argc, char** argv) {
    TestEngineErrorReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EngineErrorReport.moc"
