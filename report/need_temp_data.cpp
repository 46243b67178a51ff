// The accumulators' histograms and their bound lists.
#include "histogram_bounds.h"
#include "need_temp_data.h"

const KEZULONG BitRateBounds[16] = {0, 40, 60, 80, 100, 150, 200, 250, 300, 400, 500, 800, 1200, 2000, 4000, 0xFFFFFFFFu};
const KEZULONG FrameRateBounds[12] = {0, 20, 30, 40, 50, 70, 100, 120, 150, 200, 250, 0xFFFFFFFFu};
const KEZULONG LossBounds[8] = {0, 3, 5, 7, 10, 15, 20, 0xFFFFFFFFu};
const KEZULONG JitterBounds[8] = {0, 10, 20, 50, 100, 150, 250, 0xFFFFFFFFu};

#define KEZ_BOUNDS(list) sizeof(list) / sizeof(list[0]), list

_NeedTempDataStruct::_NeedTempDataStruct()
    : oV_InsideSendBitRateHist(KEZ_BOUNDS(BitRateBounds)),
      oV_InsideRecvBitRateHist(KEZ_BOUNDS(BitRateBounds)),
      oV_ActualSendBitRateHist(KEZ_BOUNDS(BitRateBounds)),
      oV_ActualRecvBitRateHist(KEZ_BOUNDS(BitRateBounds)),
      oV_SendFPSHist(KEZ_BOUNDS(FrameRateBounds)),
      oV_RecvFPSHist(KEZ_BOUNDS(FrameRateBounds)),
      oV_SendLossHist(KEZ_BOUNDS(LossBounds)),
      oV_RecvLossHist(KEZ_BOUNDS(LossBounds)),
      oV_SendJitterHist(KEZ_BOUNDS(JitterBounds)),
      oV_RecvJitterHist(KEZ_BOUNDS(JitterBounds)),
      oV_FrameRateHist3(KEZ_BOUNDS(FrameRateBounds)) {}

#undef KEZ_BOUNDS
