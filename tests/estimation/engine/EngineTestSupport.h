#pragma once

// Small helpers shared by the engine core tests: readable QCOMPARE output for the engine's values
// and builders for samples.

#include "CpueSample.h"
#include "EstimateResult.h"
#include "IbarResult.h"
#include "TaggedValue.h"

#include <QtTest>

#include <initializer_list>
#include <string>

namespace vostra::engine {

inline char* toString(const TaggedValue& value) {
    return qstrdup(value.toString().c_str());
}

inline char* toString(const EstimateResult& r) {
    const std::string text =
        "{" + r.first.toString() + ", " + r.second.toString() + ", " + r.third.toString() + "}";
    return qstrdup(text.c_str());
}

inline char* toString(const IbarResult& r) {
    const std::string text = "{" + r.Ibar.toString() + ", " + r.Count.toString() + "}";
    return qstrdup(text.c_str());
}

} // namespace vostra::engine

namespace enginetest {

using vostra::engine::CpueSample;

// A sample from parallel lists of catch rates and hours.
inline CpueSample sample(std::initializer_list<float> rates, std::initializer_list<double> hours) {
    CpueSample s;
    s.A.assign(rates);
    s.B.assign(hours);
    return s;
}

// n interviews, each with the given catch rate and hours.
inline CpueSample uniformSample(int n, float rate, double hours) {
    CpueSample s;
    s.A.assign(static_cast<std::size_t>(n), rate);
    s.B.assign(static_cast<std::size_t>(n), hours);
    return s;
}

} // namespace enginetest
