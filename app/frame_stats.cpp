/*
 * Sorts frame times into bins whose edges grow geometrically; Percentile adds up the bins' counts
 * until the asked share is reached, and JsonFields prints the results beside the process's peak
 * memory.
 */
#include "app/frame_stats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ambrel::app {

void FrameStats::Add(double ms) {
    // The negated test also turns NaN into 0.
    if (!(ms >= 0)) ms = 0;
    ++count_;
    max_ = std::max(max_, ms);
    // The index is the power of kGrowth that reaches ms: 0.002 gives log 2 / log 1.01, about 69.7,
    // so bin 70.
    long bin = ms <= kFirstMs ? 0 : static_cast<long>(std::ceil(std::log(ms / kFirstMs) / std::log(kGrowth)));
    ++bins_[static_cast<size_t>(std::min<long>(bin, kBins - 1))];
}

double FrameStats::Percentile(double q) const {
    if (count_ == 0) return 0;
    auto need = static_cast<long>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_)));
    need = std::max(need, 1L);
    long seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += bins_[static_cast<size_t>(i)];
        if (seen >= need) return std::min(kFirstMs * std::pow(kGrowth, i), max_);
    }
    return max_;
}

std::string FrameStats::JsonFields() const {
    char buf[160];
    std::snprintf(buf, sizeof buf, ",\"frameMsP50\":%.3f,\"frameMsP99\":%.3f,\"frameMsMax\":%.3f,\"peakRssMb\":%.1f",
                  Percentile(0.5), Percentile(0.99), Max(), PeakRssMb());
    return buf;
}

double PeakRssMb() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0;
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

}  // namespace ambrel::app
