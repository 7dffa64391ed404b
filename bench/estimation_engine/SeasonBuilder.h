#pragma once

#include <QString>

// A synthetic survey season for timing and for the reproducibility tests of the estimation run: every
// management unit, gear type and week has its catch interviews (one row per species), flights with
// active-gear counts, 24-hour surveys at the unit's access sites and openings for every stratum; and one
// weighted weekly bootstrap estimate definition over all of it, and two hierarchical, always-pooled ones
// over the whole period (Ratio of Means preferred, Mean of Ratios preferred). The same shape always makes the
// same file contents (fixed seed).
namespace seasonbuild {

struct SeasonShape {
    int units = 6;
    int species = 4;
    int gears = 3;
    int weeks = 26;
    int interviews = 30;              // per unit, gear type and week; each has a row for every species
    int flights = 8;                  // per unit and week
    int sites = 3;                    // access sites per unit
    int surveyDays = 3;               // days a week each site is surveyed
    int replicates = 200;             // NumBoot of the weighted weekly estimate
    int wholePeriodReplicates = 1000; // NumBoot of the two estimates over the whole period
    double meanOfRatiosShare = 0.4;   // share of the contact methods whose estimator is the Mean of Ratios
};

inline constexpr int kEstimateId = 1;
inline constexpr int kWholePeriodRatioOfMeansId = 2;
inline constexpr int kWholePeriodMeanOfRatiosId = 3;

// Creates the survey database at `path` (which must not exist). Throws std::runtime_error or AppError.
void buildSeason(const QString& path, const SeasonShape& shape);

} // namespace seasonbuild
