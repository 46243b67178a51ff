// Public: the records that cross the module boundary by pointer: the 384-byte gross report and
// the audio and video quality snapshots. Little-endian, at fixed offsets.
#ifndef KEZTRACE2_REPORT_REPORT_RECORDS_H
#define KEZTRACE2_REPORT_REPORT_RECORDS_H

#include <stddef.h>

#include "../kez_api.h"

// Pins one field of an exported layout.
#define KEZ_REPORT_PIN(T, field, offset) \
    static_assert(offsetof(T, field) == (offset), #T "::" #field " sits at " #offset)

// The gross report of a call. Members ending in Detail are percentage words (four one-byte
// shares, the first class in bits 31-24); the Hist arrays hold bucket shares at scale 255,
// four buckets to a word. The filler bytes are explicit so that every copy carries zeros.
struct _NewGrossReportStruct {
    // The four single bytes fill the word at 0x00, so ulAudioConnectTime lands on 0x04 without
    // padding. InitGrossReport clears the whole record with one byte fill, so members must stay
    // plain data: a type with its own constructor would have its state overwritten there.
    unsigned char ucHardwareAbility;
    unsigned char ucProcessCPUUsage;
    unsigned char ucCPUFreq;
    unsigned char ucCPUBrandInfo;
    KEZULONG ulAudioConnectTime;
    // Detail stands in the middle of this name and not at its end, so the percentage-word rule
    // given above the struct does not cover this word.
    KEZULONG ulAudioChannelDetailInfo;
    KEZULONG ulAudioPacketLossRateSend;
    KEZULONG ulAudioJitterSend;
    KEZULONG ulAudioTimeDelay;
    unsigned char ucFECStatus;
    unsigned char ucAudioBRAvg;
    // A KEZULONG has to start on a multiple of four, and the two bytes at 0x18 and 0x19 would
    // otherwise leave a hidden gap before 0x1C. The zeros come from the fill in InitGrossReport;
    // setting the other fields one at a time leaves these bytes untouched.
    unsigned char ucFiller1A[2];  // always 0
    KEZULONG ulAudioByteRateAvgSend;
    KEZULONG ulAudioByteRateAvgRecv;
    // Shares of 50, 30, 15 and 5 percent make the word 0x321E0F05. In little-endian memory the
    // first class is therefore the last byte: 50 sits at 0x27 and 5 at 0x24, which matters to code
    // that reads the record byte by byte.
    KEZULONG ulAudioSendPktsDetail;
    KEZULONG ulAudioRecvPktsDetail;
    // These two words hold their place in the layout. Dropping one would move ulAudioPacketsRecv
    // and everything behind it down by four bytes.
    KEZULONG ulAudioReserved1;
    KEZULONG ulAudioReserved2;
    KEZULONG ulAudioPacketsRecv;
    KEZULONG ulAudioPacketsSend;
    KEZULONG ulAudioBytesRecv;
    KEZULONG ulAudioBytesSend;
    KEZULONG ulCPUUsageDetail;
    // One byte wide in spite of the ul prefix. A larger value stored here keeps its low eight
    // bits, so 300 would read back as 44.
    unsigned char ulDisplayType;
    unsigned char ucFiller49[3];  // always 0
    KEZULONG ulWidth;
    KEZULONG ulHeight;
    KEZULONG ulOpVideoOkTime;
    KEZULONG ulOwnVideoOkTime;
    KEZULONG MediaErrorCode;
    KEZULONG AudioErr;
    KEZULONG VideoErr;
    KEZULONG ulIFramePktsTotalDetail;
    KEZULONG ulOpPktOkTime;
    // From here to 0xA7 the record runs in seven pairs of eight bytes, a Detail word with its
    // Samples word right behind it. The Detail words outside this run, such as
    // ulIFramePktsTotalDetail and the loss and jitter ones, have no such partner.
    KEZULONG ulVideoSendLevelDetail;
    KEZULONG ulVideoSendLevelSamples;
    KEZULONG ulVideoSendFrameRateDetail;
    KEZULONG ulVideoSendFrameRateSamples;
    KEZULONG ulInsideVideoSendBRDetail;
    KEZULONG ulInsideVideoSendBRSamples;
    KEZULONG ulActualVideoSendBRDetail;
    KEZULONG ulActualVideoSendBRSamples;
    KEZULONG ulVideoRecvFrameRateDetail;
    KEZULONG ulVideoRecvFrameRateSamples;
    KEZULONG ulInsideVideoRecvBRDetail;
    KEZULONG ulInsideVideoRecvBRSamples;
    KEZULONG ulActualVideoRecvBRDetail;
    KEZULONG ulActualVideoRecvBRSamples;
    unsigned char ucResendUsage;
    unsigned char ucToFarCapabilityBW;
    unsigned char ucFromFarCapabilityBW;
    unsigned char ucFillerAB;  // always 0
    // Receive comes before send in the loss and jitter Detail words and in the two loss averages,
    // while the matching Hist arrays further down put send first. The types are the same either
    // way, so an assignment to the wrong one compiles silently.
    KEZULONG ulVideoPktLossRateRecvDetail;
    KEZULONG ulVideoPktLossRateSendDetail;
    KEZULONG ulVideoJitterRecvDetail;
    KEZULONG ulVideoJitterSendDetail;
    KEZULONG ulVideoTimeDelay;
    unsigned char ucVideoPktLossRateRecvAvg;
    unsigned char ucVideoPktLossRateSendAvg;
    unsigned char ucVoiceTimeRate;
    unsigned char ucFillerC3;  // always 0
    KEZULONG ulVideoPacketsRecv;
    KEZULONG ulVideoPacketsSend;
    KEZULONG ulVideoBytesRecv;
    KEZULONG ulVideoBytesSend;
    // Four words of four buckets give 16 buckets. A full share is 255 and not 100, so a quarter of
    // the samples is about 64 here but 25 in a Detail word; the two kinds cannot be compared
    // without rescaling.
    KEZULONG ulInsideVideoSendBRHist[4];
    KEZULONG ulInsideVideoRecvBRHist[4];
    KEZULONG ulActualVideoSendBRHist[4];
    KEZULONG ulActualVideoRecvBRHist[4];
    KEZULONG ulInsideVideoSendBRAvg;
    KEZULONG ulInsideVideoRecvBRAvg;
    KEZULONG ulActualVideoSendBRAvg;
    KEZULONG ulActualVideoRecvBRAvg;
    // Three words, so 12 buckets, against 16 for the bit rates above and 8 for the loss and jitter
    // arrays below. A loop over buckets has to take its limit from the array at hand.
    KEZULONG ulVideoSendFrameRateHist[3];
    KEZULONG ulVideoRecvFrameRateHist[3];
    KEZULONG ulVideoPktLossRateSendHist[2];
    KEZULONG ulVideoPktLossRateRecvHist[2];
    KEZULONG ulVideoJitterSendHist[2];
    KEZULONG ulVideoJitterRecvHist[2];
    unsigned char ucVideoExtraLevel;
    unsigned char ucFiller15D[3];  // always 0
    KEZULONG ulVideoFrameRateHist3[3];
    KEZULONG ulVideoExtra2;
    KEZULONG ulVideoExtra3;
    KEZULONG ulVideoExtra4;
    KEZULONG ulVideoExtra5;
    KEZULONG ulVideoReserved;
};

// The last word starts at 0x17C and ends at 0x180, which is 384. This catches a member added at
// the end, which would leave every pinned offset unchanged. It also holds only while KEZULONG is
// four bytes wide.
static_assert(sizeof(_NewGrossReportStruct) == 384, "the gross report is 384 bytes");
// Every member has a pin, so a new one needs its own line here. Two members of equal size that
// trade places keep the total size and are caught by these lines alone. The message of a failed
// pin names the expected offset, not the actual one.
KEZ_REPORT_PIN(_NewGrossReportStruct, ucHardwareAbility, 0x00);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucProcessCPUUsage, 0x01);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucCPUFreq, 0x02);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucCPUBrandInfo, 0x03);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioConnectTime, 0x04);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioChannelDetailInfo, 0x08);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioPacketLossRateSend, 0x0C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioJitterSend, 0x10);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioTimeDelay, 0x14);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFECStatus, 0x18);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucAudioBRAvg, 0x19);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFiller1A, 0x1A);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioByteRateAvgSend, 0x1C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioByteRateAvgRecv, 0x20);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioSendPktsDetail, 0x24);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioRecvPktsDetail, 0x28);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioReserved1, 0x2C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioReserved2, 0x30);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioPacketsRecv, 0x34);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioPacketsSend, 0x38);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioBytesRecv, 0x3C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulAudioBytesSend, 0x40);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulCPUUsageDetail, 0x44);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulDisplayType, 0x48);
// The pins fix where a filler starts but not that it is long enough. With two bytes here instead
// of three, the compiler would add a hidden one and ulWidth would still sit at 0x4C; with four,
// ulWidth would move to 0x50 and the build would stop.
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFiller49, 0x49);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulWidth, 0x4C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulHeight, 0x50);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulOpVideoOkTime, 0x54);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulOwnVideoOkTime, 0x58);
KEZ_REPORT_PIN(_NewGrossReportStruct, MediaErrorCode, 0x5C);
KEZ_REPORT_PIN(_NewGrossReportStruct, AudioErr, 0x60);
KEZ_REPORT_PIN(_NewGrossReportStruct, VideoErr, 0x64);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulIFramePktsTotalDetail, 0x68);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulOpPktOkTime, 0x6C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoSendLevelDetail, 0x70);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoSendLevelSamples, 0x74);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoSendFrameRateDetail, 0x78);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoSendFrameRateSamples, 0x7C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoSendBRDetail, 0x80);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoSendBRSamples, 0x84);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoSendBRDetail, 0x88);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoSendBRSamples, 0x8C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoRecvFrameRateDetail, 0x90);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoRecvFrameRateSamples, 0x94);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoRecvBRDetail, 0x98);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoRecvBRSamples, 0x9C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoRecvBRDetail, 0xA0);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoRecvBRSamples, 0xA4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucResendUsage, 0xA8);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucToFarCapabilityBW, 0xA9);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFromFarCapabilityBW, 0xAA);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFillerAB, 0xAB);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPktLossRateRecvDetail, 0xAC);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPktLossRateSendDetail, 0xB0);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoJitterRecvDetail, 0xB4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoJitterSendDetail, 0xB8);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoTimeDelay, 0xBC);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucVideoPktLossRateRecvAvg, 0xC0);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucVideoPktLossRateSendAvg, 0xC1);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucVoiceTimeRate, 0xC2);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFillerC3, 0xC3);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPacketsRecv, 0xC4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPacketsSend, 0xC8);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoBytesRecv, 0xCC);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoBytesSend, 0xD0);
// The pin after an array also checks its length: 0xD4 plus four words of four bytes is 0xE4, where
// the next histogram begins.
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoSendBRHist, 0xD4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoRecvBRHist, 0xE4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoSendBRHist, 0xF4);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoRecvBRHist, 0x104);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoSendBRAvg, 0x114);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulInsideVideoRecvBRAvg, 0x118);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoSendBRAvg, 0x11C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulActualVideoRecvBRAvg, 0x120);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoSendFrameRateHist, 0x124);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoRecvFrameRateHist, 0x130);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPktLossRateSendHist, 0x13C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoPktLossRateRecvHist, 0x144);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoJitterSendHist, 0x14C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoJitterRecvHist, 0x154);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucVideoExtraLevel, 0x15C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ucFiller15D, 0x15D);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoFrameRateHist3, 0x160);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoExtra2, 0x16C);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoExtra3, 0x170);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoExtra4, 0x174);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoExtra5, 0x178);
KEZ_REPORT_PIN(_NewGrossReportStruct, ulVideoReserved, 0x17C);

// The latest audio values, one per sample kind.
struct _tag_KEZAudioQuality_ {
    // The constructor zeroes this snapshot, but InitGrossReport and InitNeedTempData do not touch
    // it, so its values outlast both resets. A zero can mean either a measured zero or that no
    // sample has arrived.
    KEZULONG ulSendLoss;
    KEZULONG ulExtra1;
    // Delay precedes jitter here, while the gross report has jitter at 0x10 and delay at 0x14.
    // Values have to be carried over by name, not as a block.
    KEZULONG ulSendDelay;
    KEZULONG ulSendJitter;
    KEZULONG ulExtra2;
    KEZULONG ulBitRate;
    KEZULONG ulExtra3;
    KEZULONG ulFECOn;
};

// Eight words of four bytes, with no single-byte members and so no filler.
static_assert(sizeof(_tag_KEZAudioQuality_) == 32, "the audio snapshot is 32 bytes");
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulSendLoss, 0x00);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulExtra1, 0x04);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulSendDelay, 0x08);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulSendJitter, 0x0C);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulExtra2, 0x10);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulBitRate, 0x14);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulExtra3, 0x18);
KEZ_REPORT_PIN(_tag_KEZAudioQuality_, ulFECOn, 0x1C);

// The latest video values, one per sample kind.
struct _tag_KEZVideoQuality_ {
    // Send loss comes first here, the reverse of the averages in the gross report, where receive
    // is at 0xC0 and send at 0xC1.
    KEZULONG ulSendLoss;
    KEZULONG ulRecvLoss;
    KEZULONG ulTimeDelay;
    KEZULONG ulInsideSendBitRate;
    KEZULONG ulInsideRecvBitRate;
    KEZULONG ulSendFPS;
    KEZULONG ulRecvFPS;
    KEZULONG ulSendLevel;
    KEZULONG ulExtra1;
    KEZULONG ulWidth;
    KEZULONG ulHeight;
    // A full word, whereas ucVideoExtraLevel in the gross report has room for values up to 255.
    KEZULONG ulExtraLevel;
    KEZULONG ulExtra2;
    KEZULONG ulExtra3;
};

// Fourteen words of four bytes: the last starts at 0x34 and ends at 0x38, which is 56.
static_assert(sizeof(_tag_KEZVideoQuality_) == 56, "the video snapshot is 56 bytes");
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulSendLoss, 0x00);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulRecvLoss, 0x04);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulTimeDelay, 0x08);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulInsideSendBitRate, 0x0C);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulInsideRecvBitRate, 0x10);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulSendFPS, 0x14);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulRecvFPS, 0x18);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulSendLevel, 0x1C);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulExtra1, 0x20);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulWidth, 0x24);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulHeight, 0x28);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulExtraLevel, 0x2C);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulExtra2, 0x30);
KEZ_REPORT_PIN(_tag_KEZVideoQuality_, ulExtra3, 0x34);

#endif
