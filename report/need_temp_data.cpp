// The accumulators' histograms, configured from the series table.
#include "class_series.h"
#include "need_temp_data.h"

// Gives each histogram of the accumulators its buckets: the macro turns a series row into two
// constructor arguments, count and bounds, both taken from the same list.
#define KEZ_BOUNDS(row) (row).list->count, (row).list->bounds

// InitNeedTempData clears the plain accumulators but not the histograms, so the bounds given here
// stay in force.
_NeedTempDataStruct::_NeedTempDataStruct()
    : oV_InsideSendBitRateHist(KEZ_BOUNDS(kInsideSendBitRateHist)),
      oV_InsideRecvBitRateHist(KEZ_BOUNDS(kInsideRecvBitRateHist)),
      oV_ActualSendBitRateHist(KEZ_BOUNDS(kActualSendBitRateHist)),
      oV_ActualRecvBitRateHist(KEZ_BOUNDS(kActualRecvBitRateHist)),
      oV_SendFPSHist(KEZ_BOUNDS(kSendFrameRateHist)),
      oV_RecvFPSHist(KEZ_BOUNDS(kRecvFrameRateHist)),
      oV_SendLossHist(KEZ_BOUNDS(kSendLossHist)),
      oV_RecvLossHist(KEZ_BOUNDS(kRecvLossHist)),
      oV_SendJitterHist(KEZ_BOUNDS(kSendJitterHist)),
      oV_RecvJitterHist(KEZ_BOUNDS(kRecvJitterHist)),
      oV_FrameRateHist3(KEZ_BOUNDS(kFrameRate3Hist)) {}

#undef KEZ_BOUNDS
