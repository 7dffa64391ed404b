#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <optional>

// A CPUE estimator definition as Apply stores it.
struct CpueEstimatorValue {
    QString name; // as typed
    qint32 type = 0;
    qint32 minutesExcluded = 0;
};

// What the estimator editor's boxes hold, turned into a value once. The type list takes exactly
// one type and the minutes box a whole number of minutes (0 or more); anything else is refused with
// the text the editor shows, and nothing is written.
struct CpueEstimatorEntry {
    QString name;
    QVector<qint32> selectedTypes;
    QString minutesText;

    struct Checked {
        std::optional<CpueEstimatorValue> value;
        QString refusal; // empty when value is set
    };
    Checked check() const;

    static QString oneTypeText();
    static QString wholeMinutesText();
};
