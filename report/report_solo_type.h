// Public: the sample kinds of CKezReport::WriteGrossReport.
#ifndef KEZTRACE2_REPORT_REPORT_SOLO_TYPE_H
#define KEZTRACE2_REPORT_REPORT_SOLO_TYPE_H

// The sample kinds of CKezReport::WriteGrossReport(_ReportSoloType kind, KEZULONG value), each
// with what its value means. Units of the class series and histograms come from the series
// table (class_series.h), which the README's table is checked against. The other form,
// WriteGrossReport(KezTrafficType type, KEZULONG value) of report_codes.h, counts audio
// packets: value is a number of packets, whatever their size in bytes.
//
// 32 bits wide. The underlying type is fixed so that any 32-bit value a caller passes is a
// valid value of the type; the intake rejects those above RST_Reserved64 and prints "Please
// send a ReportSoloType to WriteGrossReport!" to standard output.
enum _ReportSoloType : int {
    RST_CallStart = 0,                   // value unused; the call starts (once, until InitNeedTempData)
    RST_HardwareAbility = 1,             // a code of the host, low 8 bits kept
    RST_AudioExtra1 = 2,                 // the host's own, kept in the audio snapshot
    RST_AudioExtra2 = 3,                 // the host's own, kept in the audio snapshot
    RST_AudioExtra3 = 4,                 // the host's own, kept in the audio snapshot
    RST_ProcessCPUUsage = 5,             // percent, 0-100
    RST_CPUFreq = 6,                     // hundreds of MHz (25: 2.5 GHz), low 8 bits kept
    RST_CPUBrandInfo = 7,                // a code of the host, low 8 bits kept
    RST_AudioConnect = 8,                // value unused; audio connected (once)
    RST_AudioChannelDetailInfo = 9,      // a bit set of the host, stored
    RST_AudioSendLoss = 10,              // percent, 0-100
    RST_AudioSendJitter = 11,            // ms
    RST_AudioSendDelay = 12,             // ms
    RST_AudioFECState = 13,              // 1 on, 0 off: the record keeps the share of samples that were on
    RST_AudioBitRate = 14,               // bits per second (the record keeps the mean in kbps)
    RST_AudioBytesRecv = 15,             // bytes, added up
    RST_AudioBytesSend = 16,             // bytes, added up
    RST_Reserved17 = 17,                 // no effect
    RST_Reserved18 = 18,                 // no effect
    RST_CPUUsage = 19,                   // percent, 0-100
    RST_VideoSendFrameRateSamples = 20,  // stored as given
    RST_ActualVideoSendBRMid = 21,       // low 8 bits, added times 256 to ulActualVideoSendBRSamples
    RST_ActualVideoSendBRHigh = 22,      // low 16 bits, added times 65536 to ulActualVideoSendBRSamples
    RST_ActualVideoRecvBRSamples = 23,   // stored as given
    RST_DisplayType = 24,                // a code of the host, low 8 bits kept
    RST_VideoWidth = 25,                 // pixels
    RST_VideoHeight = 26,                // pixels
    RST_OpVideoOk = 27,                  // value unused; the far end's video is up (once)
    RST_OwnVideoOkTime = 28,             // ms
    RST_MediaErrorCode = 29,             // an error code; only the first per object is kept
    RST_VideoErr = 30,                   // error bits (KezVideoErrorBit), ORed in
    RST_AudioErr = 31,                   // error bits (KezAudioErrorBit), ORed in
    RST_IFramePktsTotal = 32,            // packets of one I-frame
    RST_VideoSendLevel = 33,             // a level, 0 and up
    RST_VideoSendFPS = 34,               // tenths of a frame per second (150: 15 fps)
    RST_InsideVideoSendBitRate = 35,     // kbps
    RST_ActualVideoSendBitRate = 36,     // kbps
    RST_VideoRecvFPS = 37,               // tenths of a frame per second
    RST_InsideVideoRecvBitRate = 38,     // kbps
    RST_ActualVideoRecvBitRate = 39,     // kbps
    RST_VideoReSend = 40,                // 0 no resend, any other value a resend
    RST_ToFarCapabilityBW = 41,          // the host's bandwidth figure, added up (in the dump only)
    RST_FromFarCapabilityBW = 42,        // the host's bandwidth figure, added up (in the dump only)
    RST_VideoRecvLoss = 43,              // percent, 0-100
    RST_VideoSendLoss = 44,              // percent, 0-100
    RST_VideoRecvJitter = 45,            // ms
    RST_VideoSendJitter = 46,            // ms
    RST_VideoTimeDelay = 47,             // ms
    RST_VoiceTimeRate = 48,              // percent, low 8 bits kept
    RST_VideoPacketsRecv = 49,           // packets, added up; the first also stamps ulOpPktOkTime
    RST_VideoPacketsSend = 50,           // packets, added up
    RST_VideoBytesRecv = 51,             // bytes, added up
    RST_VideoBytesSend = 52,             // bytes, added up
    RST_VideoMaxGapTime = 53,            // ms
    RST_OpCapDisable = 54,               // value unused; capture is off
    RST_VideoExtra1 = 55,                // the host's own, kept in the video snapshot
    RST_VideoGapStamp = 56,              // a time stamp in ms, one per frame; the differences are counted
    RST_VideoLossLevel = 57,             // a level, 0 and up
    RST_VideoExtraLevel = 58,            // a level, 0-5 (a larger value is ignored)
    RST_VideoFrameRate3 = 59,            // tenths of a frame per second
    RST_VideoExtra2 = 60,                // the host's own
    RST_VideoExtra3 = 61,                // the host's own
    RST_VideoExtra4 = 62,                // the host's own
    RST_VideoExtra5 = 63,                // the host's own
    RST_Reserved64 = 64,                 // no effect
};

static_assert(sizeof(_ReportSoloType) == 4, "_ReportSoloType is 32 bits wide");

#endif
