// Public: the codes a host passes to and reads from CKezReport besides the sample kinds: the
// audio traffic types of WriteGrossReport(KEZULONG, KEZULONG) and the error bits carried by
// AudioErr and VideoErr.
#ifndef KEZTRACE2_REPORT_REPORT_CODES_H
#define KEZTRACE2_REPORT_REPORT_CODES_H

#include "../kez_api.h"

// Each type is a set of counter bits: 0x01 all received, 0x02 RTCP received, 0x04 RTP
// received, 0x08 effective RTCP, 0x10 effective RTP, 0x20 all sent, 0x40 RTCP sent, 0x80 RTP
// sent. Only these six sets are accepted.
enum KezTrafficType : KEZULONG {
    KEZ_TRAFFIC_RTCP_RECV = 3,
    KEZ_TRAFFIC_RTP_RECV = 5,
    KEZ_TRAFFIC_EFFECT_RTCP_RECV = 11,
    KEZ_TRAFFIC_EFFECT_RTP_RECV = 21,
    KEZ_TRAFFIC_RTCP_SEND = 96,
    KEZ_TRAFFIC_RTP_SEND = 160,
};

// AudioErr. Bits 0x40 and above have no name; they are carried like the others.
enum KezAudioErrorBit : KEZULONG {
    KEZ_AUDIO_ERR_ENGINE = 0x01,
    KEZ_AUDIO_ERR_SEL_DEVICE = 0x02,
    KEZ_AUDIO_ERR_CREATE_CHANNEL = 0x04,
    KEZ_AUDIO_ERR_REC = 0x08,
    KEZ_AUDIO_ERR_PLAY = 0x10,
    KEZ_AUDIO_ERR_NO_NEW = 0x20,
};

// VideoErr. Bits 0x100 and above have no name.
enum KezVideoErrorBit : KEZULONG {
    KEZ_VIDEO_ERR_START = 0x01,
    KEZ_VIDEO_ERR_INIT = 0x02,
    KEZ_VIDEO_ERR_DEVICE = 0x04,
    KEZ_VIDEO_ERR_SLOW = 0x08,
    KEZ_VIDEO_ERR_LOCAL = 0x10,
    KEZ_VIDEO_ERR_RMT = 0x20,
    KEZ_VIDEO_ERR_NO_1ST = 0x40,
    KEZ_VIDEO_ERR_NO_NEW = 0x80,
};

// The names the report dump gives the bits, highest bit first.
struct KezErrorBitName {
    const char* pszName;
    KEZULONG ulMask;
};

static const KezErrorBitName kKezAudioErrorBitNames[6] = {
    {"NoNew", KEZ_AUDIO_ERR_NO_NEW},
    {"Play", KEZ_AUDIO_ERR_PLAY},
    {"REC", KEZ_AUDIO_ERR_REC},
    {"CreateChannel", KEZ_AUDIO_ERR_CREATE_CHANNEL},
    {"SelDevice", KEZ_AUDIO_ERR_SEL_DEVICE},
    {"Engine", KEZ_AUDIO_ERR_ENGINE},
};

static const KezErrorBitName kKezVideoErrorBitNames[8] = {
    {"NoNew", KEZ_VIDEO_ERR_NO_NEW}, {"No1st", KEZ_VIDEO_ERR_NO_1ST}, {"Rmt", KEZ_VIDEO_ERR_RMT},
    {"Local", KEZ_VIDEO_ERR_LOCAL},  {"Slow", KEZ_VIDEO_ERR_SLOW},    {"Device", KEZ_VIDEO_ERR_DEVICE},
    {"Init", KEZ_VIDEO_ERR_INIT},    {"Start", KEZ_VIDEO_ERR_START},
};

#endif
