#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Time on the performance counter, and the median cost of a call measured in batches.
namespace bench {

std::int64_t NowNs();

double Median(std::vector<double> values);

// Nanoseconds per call of `body`: the median over `batches` batches of `callsPerBatch` calls.
template <class Body>
double MedianNsPerCall(Body&& body, int callsPerBatch, int batches) {
    std::vector<double> perCall;
    perCall.reserve(static_cast<std::size_t>(batches));
    for (int batch = 0; batch < batches; ++batch) {
        const std::int64_t start = NowNs();
        for (int call = 0; call < callsPerBatch; ++call) body();
        perCall.push_back(static_cast<double>(NowNs() - start) / callsPerBatch);
    }
    return Median(std::move(perCall));
}

}  // namespace bench
