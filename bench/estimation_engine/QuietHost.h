#pragma once

#include "EstimationHost.h"

#include <QTextStream>

// The benchmarks' host of a run: boxes and log entries are printed and boxes take their default answer
// (No to a Yes/No question, OK otherwise); the status and progress go unseen.
class QuietHost : public vostra::engine::EstimationHost {
public:
    void logError(const QString& message) override {
        QTextStream(stdout) << "  log: " << message << Qt::endl;
    }
    int showMessage(const QString& prompt, const QString& title, int buttonSet, int) override {
        QTextStream(stdout) << "  [" << title << "] " << prompt << Qt::endl;
        return buttonSet == 4 ? 7 : 1;
    }
    QString programTitle() const override { return QStringLiteral("Vostra"); }
    void setStatusText(const QString&) override {}
    void showProgress(int) override {}
    void setProgressValue(int) override {}
    void hideProgress() override {}
    void setHourglass(bool) override {}
};
