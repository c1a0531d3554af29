// Wall time of each frame's work (the wait for the next frame left out) and the process's
// peak memory, for the autoplay summary. A fixed histogram keeps memory flat however long
// the game runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ambrel::app {

class FrameStats {
public:
    void Add(double ms);
    long Count() const { return count_; }
    // The upper edge of the bin holding the fraction q of the frames: bins grow by 1 %
    // from 1 us, so the figure is within 1 % of the true one (never above the longest).
    double Percentile(double q) const;
    double Max() const { return max_; }
    // ,"frameMsP50":..,"frameMsP99":..,"frameMsMax":..,"peakRssMb":..
    std::string JsonFields() const;

private:
    static constexpr double kFirstMs = 0.001;
    static constexpr double kGrowth = 1.01;
    static constexpr int kBins = 1900;  // up to about 160 s
    std::array<uint32_t, kBins> bins_{};
    long count_ = 0;
    double max_ = 0;
};

// Peak resident set of this process so far, in MB (0 when the system does not say).
double PeakRssMb();

}  // namespace ambrel::app
