// The bound lists of the report's histograms. Each starts with 0, so that its first bucket
// takes 0 alone, and ends with the largest value, so that no sample falls outside.
#ifndef KEZTRACE2_REPORT_HISTOGRAM_BOUNDS_H
#define KEZTRACE2_REPORT_HISTOGRAM_BOUNDS_H

#include "../kez_api.h"

extern const KEZULONG BitRateBounds[16];
extern const KEZULONG FrameRateBounds[12];
extern const KEZULONG LossBounds[8];
extern const KEZULONG JitterBounds[8];

#endif
