#pragma once

// The numerical core of the estimation engine, in one include. No database, no windows: the engine
// run over the strata feeds these calculations from its arrays and the survey database, and writes
// and reports what they return.
//
//   TaggedValue.h        Empty / Null / Boolean / Int16 / Int32 / Double, with Null-aware comparisons
//   EngineFault.h        run-time faults (number, description, source); CpueStepFault
//   CheckedMath.h        arithmetic that faults like the program always did, half-to-even rounding,
//                        a machine-independent exp
//   Grid.h               0-based rectangular arrays (the per-stratum and per-cell arrays)
//   WeekYear.h, CpueSample.h, CpueSampleFlags.h, IbarCell.h, PbarCell.h, EstimateResult.h,
//   IbarResult.h         the engine's records
//   Ran1.h, RefitRandom.h, RandomStreams.h
//                        the bootstrap stream (seeded -1831 per run) and the curve-fit restart stream
//   CNLLSqr.h            the saturation-curve fitter and its four outcomes
//   MRatiosSum.h         Mean of Ratios with the saturation-curve correction
//   CpueCalc.h           CPUE of a stratum (hierarchical and weighted approaches)
//   IbarCalc.h           Ibar of a cell
//   PbarCalc.h           Pbar of a cell
//   CatchExpansion.h     the catch formula and the review decision
//   EngineErrorReport.h  the texts of the engine's error report and the sink it goes to

#include "CNLLSqr.h"
#include "CatchExpansion.h"
#include "CheckedMath.h"
#include "CpueCalc.h"
#include "CpueSample.h"
#include "CpueSampleFlags.h"
#include "EngineErrorReport.h"
#include "EngineFault.h"
#include "EstimateResult.h"
#include "Grid.h"
#include "IbarCalc.h"
#include "IbarCell.h"
#include "IbarResult.h"
#include "MRatiosSum.h"
#include "PbarCalc.h"
#include "PbarCell.h"
#include "Ran1.h"
#include "RandomStreams.h"
#include "RefitRandom.h"
#include "TaggedValue.h"
#include "WeekYear.h"
