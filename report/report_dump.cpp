// The report dump: the object's flags, the gross report up to the video byte counters and
// the named accumulators, one trace line each, at level 2 under "KEZ_REPORT_MODULE".
#include "platform/crt.h"
#include "trace/trace_level.h"
#include "trace/trace_log.h"
#include "dump_suffix.h"
#include "report.h"

namespace {
// Writes the report object to the trace log as a fixed series of formatted lines. One level test
// guards the whole dump; past it the method reads the flags, then the gross report, then the
// accumulators, so that a stored result can be compared with the counts it came from. Nothing is
// calculated or changed here: GetGrossReport completes the report before it dumps, while a direct
// OutputMember call shows whatever the last calculation left. Packed words pass through the suffix
// formatters, which share one local buffer. This level serves both the guard and the lines, so the
// two cannot drift apart.
const unsigned int kDumpLevel = 2;
const wchar_t kDumpModule[] = L"KEZ_REPORT_MODULE";
// Counted in wide characters, not bytes. The formatters are limited to 19 or 29 of them with the
// terminator, so a smaller buffer would still have to hold 29.
const size_t kSuffixChars = 256;
}  // namespace

// One statement a dump line, however long: kept out of the formatter.
// clang-format off
#define KEZ_DUMP_LINE(...) __LogFunc(kDumpLevel, kDumpModule, __VA_ARGS__)

// One line per member; the suffix formatters fill szSuffix right before the line that shows
// it. One-byte members go out widened without sign.
int CKezReport::OutputMember() {
    // Below the dump's level every line stops at the level test; skipping them all saves the
    // suffix formatting, which would be the whole cost of a dump nobody sees.
    if (!TraceLevelPasses(kDumpLevel)) return 2;

    // One buffer serves all suffixes, so a line may hold only one formatter call. With two, both
    // arguments would point to the same text, and C++ does not fix which call runs last.
    wchar_t szSuffix[kSuffixChars];
    // sizeof gives the size of the whole buffer in bytes only because szSuffix is an array in this
    // scope; for a pointer it would give the size of the pointer.
    KezMemset(szSuffix, 0, sizeof(szSuffix));
    // References, not copies: the lines read the live object, so no other call may change it until
    // the dump returns.
    const _NewGrossReportStruct& g = m_oGrossReportStruct;
    const _NeedTempDataStruct& t = m_oNeedTempData;

    // From here to the return each line is one trace call, 203 in all, which is the number
    // report.h states; adding or removing a line changes it. Line breaks inside a text only space
    // out the groups.
    KEZ_DUMP_LINE(L"################################################################ ");
    KEZ_DUMP_LINE(L"Class Data Member Below: ");
    // Intake runs only while this is exactly 1, so another value, even a nonzero one, means that
    // no samples were being taken when the dump was made.
    KEZ_DUMP_LINE(L"KEZINT m_bUseReport      = %d ", m_bUseReport);
    // If this was already nonzero at the audio calculation, the byte rates below were divided by
    // the audio start tick and not by the elapsed time.
    KEZ_DUMP_LINE(L"KEZINT m_bReportTimeOver = %d \n", m_bReportTimeOver);
    KEZ_DUMP_LINE(L"Report Common Below: ");
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucHardwareAbility = %d\n\n", (KEZULONG)g.ucHardwareAbility);
    KEZ_DUMP_LINE(L"Report Audio Below: ");
    // The doubled %% prints one percent sign; a single one would begin another conversion.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucProcessCPUUsage          = %d%%", (KEZULONG)g.ucProcessCPUUsage);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucCPUFreq                  = %d(x100MHz)", (KEZULONG)g.ucCPUFreq);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucCPUBrandInfo             = %d\n", (KEZULONG)g.ucCPUBrandInfo);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioConnectTime         = %d ", g.ulAudioConnectTime);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioChannelDetailInfo   = %d ", g.ulAudioChannelDetailInfo);
    // This word and the next two go out in plain decimal without a byte suffix. To read four
    // packed shares from such a number, convert it to hexadecimal: 421075225 is 0x19191919, which
    // is 25 in each byte.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioPacketLossRateSend  = %d ", g.ulAudioPacketLossRateSend);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioJitterSend          = %d ", g.ulAudioJitterSend);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioTimeDelay           = %d \n", g.ulAudioTimeDelay);
    // Share of the samples that had error correction on, rounded down: 1 of 3 gives 33. With no
    // samples the calculation leaves the byte as it was.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucFECStatus                = %d%%", (KEZULONG)g.ucFECStatus);
    // The mean bit rate divided by 1000: a total of 1280000 over 20 samples gives 64000, shown as
    // 64. One byte holds means up to 255999.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucAudioBRAvg               = %d\n", (KEZULONG)g.ucAudioBRAvg);
    // Bytes per second: 480000 bytes over 60000 ms give 8000. With an elapsed time of 0 the audio
    // calculation returns at once, and the results it would have set keep their earlier values.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioByteRateAvgSend     = %d ", g.ulAudioByteRateAvgSend);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioByteRateAvgRecv     = %d ", g.ulAudioByteRateAvgRecv);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioSendPktsDetail      = %d ", g.ulAudioSendPktsDetail);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioRecvPktsDetail      = %d ", g.ulAudioRecvPktsDetail);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioReserved1           = %d ", g.ulAudioReserved1);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioReserved2           = %d \n", g.ulAudioReserved2);
    // The audio calculation copies this from ulA_PacketsRecv. If the accumulator's line further
    // down shows more, packets were counted after the last calculation that had a nonzero elapsed
    // time.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioPacketsRecv         = %d ", g.ulAudioPacketsRecv);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioPacketsSend         = %d ", g.ulAudioPacketsSend);
    // CalculateFinalReportAudio turns the accumulated byte counts into rates only; it does not
    // store them in these two totals.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioBytesRecv           = %d ", g.ulAudioBytesRecv);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulAudioBytesSend           = %d \n\n", g.ulAudioBytesSend);
    KEZ_DUMP_LINE(L"Report Video Below: ");
    // Shown without a suffix, so the bytes have to be read from the digits, two for each:
    // 0x32190f0a is 50, 25, 15 and 10.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulCPUUsageDetail             = 0x%08x \n", g.ulCPUUsageDetail);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulDisplayType                = %d ", (KEZULONG)g.ulDisplayType);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulWidth                      = %d ", g.ulWidth);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulHeight                     = %d ", g.ulHeight);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulOpVideoOkTime              = %d ", g.ulOpVideoOkTime);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulOwnVideoOkTime             = %d \n", g.ulOwnVideoOkTime);
    KEZ_DUMP_LINE(L"MediaErrorCode                                         = 0x%08x", g.MediaErrorCode);
    // The names in the text follow the formatter's argument order, highest bit first, and must
    // change together with it. For 0x05 the suffix is (0,0,0,4,0,1): CreateChannel and Engine.
    // Bits from 0x40 up appear only in the hexadecimal value.
    KEZ_DUMP_LINE(L"AudioErr[NoNew:Play:REC:CreateChannel:SelDevice:Engine]= 0x%08x%s", g.AudioErr, FormatAudioErrorBits(g.AudioErr, szSuffix));
    // Each set bit shows its weight, not 1: 0x90 gives (128,0,0,16,0,0,0,0), which is NoNew and
    // Local. Bits from 0x100 up appear only in the hexadecimal value.
    KEZ_DUMP_LINE(L"VideoErr[NoNew:No1st:Rmt:Local:Slow:Device:Init:Start] = 0x%08x%s\n", g.VideoErr, FormatVideoErrorBits(g.VideoErr, szSuffix));
    // The first class is in the top byte: 0x46140a00 gives (70,20,10,0). The bracketed ranges are
    // fixed text that takes nothing from the sorting of the samples, so a change of class limits
    // must be repeated here by hand. The same holds for the other lines with ranges.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulIFramePktsTotalDetail      = 0x%08x%s[0-3][3-4][5-6][>=7] ", g.ulIFramePktsTotalDetail, FormatDetailBytes(g.ulIFramePktsTotalDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulOpPktOkTime                = %d ", g.ulOpPktOkTime);
    // Shares are rounded down one by one, so four of them can add up to less than 100: three equal
    // classes give (33,33,33,0).
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoSendLevelDetail       = 0x%08x%s[0-2][3][4-5][>=6]", g.ulVideoSendLevelDetail, FormatDetailBytes(g.ulVideoSendLevelDetail, szSuffix));
    // The same word is shown twice, as one number and byte by byte: 258 appears as 258(0,0,1,2).
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoSendLevelSamples      = %d%s", g.ulVideoSendLevelSamples, FormatDetailBytes(g.ulVideoSendLevelSamples, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoSendFrameRateDetail   = 0x%08x%s[0-5][6-10][11-15][>15]", g.ulVideoSendFrameRateDetail, FormatDetailBytes(g.ulVideoSendFrameRateDetail, szSuffix));
    // This word is split by bits, not bytes: bits 31-30, bits 29-28 and the low 28 bits.
    // 0x9000000f gives (2,1,0xf). The shift by 28 still carries the top two bits, hence the mask
    // 0x3.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoSendFrameRateSamples  = %d (%d,%d,0x%x)", g.ulVideoSendFrameRateSamples, g.ulVideoSendFrameRateSamples >> 30, (g.ulVideoSendFrameRateSamples >> 28) & 0x3, g.ulVideoSendFrameRateSamples & 0x0FFFFFFF);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulInsideVideoSendBRDetail    = 0x%08x%s[0-100][100-200][200-300][>300]", g.ulInsideVideoSendBRDetail, FormatDetailBytes(g.ulInsideVideoSendBRDetail, szSuffix));
    // The video calculation stores this only when there were samples, so an older nonzero value
    // can stand here while ulV_InsideSendBitRateSamples is 0.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulInsideVideoSendBRSamples   = %d ", g.ulInsideVideoSendBRSamples);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulActualVideoSendBRDetail   = 0x%08x%s[0-100][100-200][200-300][>300]", g.ulActualVideoSendBRDetail, FormatDetailBytes(g.ulActualVideoSendBRDetail, szSuffix));
    // Three lanes: bits 31-16 and 15-8 hold the intake's bit-rate values, bits 7-0 the mean CPU
    // use, which the video calculation caps at 100. 0x012c5025 gives (300,80,%37); the percent
    // sign comes before the number.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulActualVideoSendBRSamples    = 0x%x (%d,%d,%%%d) ", g.ulActualVideoSendBRSamples, g.ulActualVideoSendBRSamples >> 16, (g.ulActualVideoSendBRSamples >> 8) & 0xFF, g.ulActualVideoSendBRSamples & 0xFF);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoRecvFrameRateDetail   = 0x%08x%s[0-5][6-10][11-15][>15] ", g.ulVideoRecvFrameRateDetail, FormatDetailBytes(g.ulVideoRecvFrameRateDetail, szSuffix));
    // When long gaps were sampled, the video calculation puts four interval shares here, not a
    // sample count, so the suffix is the part to read. For 100 intervals split 50, 25, 15 and 10
    // the word is 0x32190f0a and the suffix (50,25,15,10).
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoRecvFrameRateSamples  = %d %s ", g.ulVideoRecvFrameRateSamples, FormatDetailBytes(g.ulVideoRecvFrameRateSamples, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulInsideVideoRecvBRDetail     = 0x%08x%s[0-100][100-200][200-300][>300]", g.ulInsideVideoRecvBRDetail, FormatDetailBytes(g.ulInsideVideoRecvBRDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulInsideVideoRecvBRSamples    = %d ", g.ulInsideVideoRecvBRSamples);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulActualVideoRecvBRDetail     = 0x%08x%s[0-100][100-200][200-300][>300]", g.ulActualVideoRecvBRDetail, FormatDetailBytes(g.ulActualVideoRecvBRDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulActualVideoRecvBRSamples    = 0x%x ", g.ulActualVideoRecvBRSamples);
    // Resends as a share of both answers, yes and no: 3 yes and 9 no give 3 * 100 / 12 = 25.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucResendUsage                 = %d%% \n", (KEZULONG)g.ucResendUsage);
    // With long-gap samples the video calculation stores half of the mean long gap here, cut to
    // one byte. Double the number to read it: 150 stands for a mean of 300 or 301.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucToFarCapabilityBW          = %d(x10Kbps) ", (KEZULONG)g.ucToFarCapabilityBW);
    // With frame-rate samples the video calculation stores the mean received frame rate here: a
    // total of 450 over 30 samples shows as 15.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucFromFarCapabilityBW        = %d(x10Kbps) ", (KEZULONG)g.ucFromFarCapabilityBW);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoPktLossRateRecvDetail = 0x%08x%s[0-3][3-10][10-20][>20] ", g.ulVideoPktLossRateRecvDetail, FormatDetailBytes(g.ulVideoPktLossRateRecvDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoPktLossRateSendDetail = 0x%08x%s[0-3][3-10][10-20][>20]", g.ulVideoPktLossRateSendDetail, FormatDetailBytes(g.ulVideoPktLossRateSendDetail, szSuffix));
    // No ranges are printed for this word and the next two, so the class limits must be looked up
    // where the samples are sorted.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoJitterRecvDetail      = 0x%08x%s ", g.ulVideoJitterRecvDetail, FormatDetailBytes(g.ulVideoJitterRecvDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoJitterSendDetail      = 0x%08x%s ", g.ulVideoJitterSendDetail, FormatDetailBytes(g.ulVideoJitterSendDetail, szSuffix));
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoTimeDelay             = 0x%08x%s ", g.ulVideoTimeDelay, FormatDetailBytes(g.ulVideoTimeDelay, szSuffix));
    // An integer mean of the received loss samples: a total of 90 over 40 samples gives 2. With no
    // samples it keeps its earlier value.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucVideoPktLossRateRecvAvg    = %d%% ", (KEZULONG)g.ucVideoPktLossRateRecvAvg);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucVideoPktLossRateSendAvg    = %d%% \n", (KEZULONG)g.ucVideoPktLossRateSendAvg);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ucVoiceTimeRate              = %d%% \n", (KEZULONG)g.ucVoiceTimeRate);
    // Unlike the means, both packet totals are copied at each video calculation without a
    // condition, so an accumulator of 0 replaces an earlier value.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoPacketsRecv           = %d ", g.ulVideoPacketsRecv);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoPacketsSend           = %d ", g.ulVideoPacketsSend);
    // CalculateFinalReportVideo copies the packet counters but not the byte counters, so this line
    // and ulV_ByteRecv need not agree after it has run.
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoBytesRecv             = %d ", g.ulVideoBytesRecv);
    KEZ_DUMP_LINE(L"m_oGrossReportStruct.ulVideoBytesSend             = %d \n", g.ulVideoBytesSend);
    KEZ_DUMP_LINE(L"Temp Common Below: ");
    // A tick reading, not a time of day. InitNeedTempData stamps the start times from a single
    // reading, so the common, audio and video lines agree until one of them is set again.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_StartTime                   = %d ", t.ulC_StartTime);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_StartFlag                   = %d ", t.ulC_StartFlag);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_PacketsRecv                 = %d ", t.ulC_PacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_ProtocolPacketsRecv         = %d ", t.ulC_ProtocolPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_DataPacketsRecv             = %d ", t.ulC_DataPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_EffectPacketsRecv           = %d ", t.ulC_EffectPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_EffectProtocolPacketsRecv   = %d ", t.ulC_EffectProtocolPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_EffectDataPacketsRecv       = %d ", t.ulC_EffectDataPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_PacketsSend                 = %d ", t.ulC_PacketsSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_ProtocolPacketsSend         = %d ", t.ulC_ProtocolPacketsSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulC_DataPacketsSend             = %d  \n", t.ulC_DataPacketsSend);
    KEZ_DUMP_LINE(L"Temp Audio Below: ");
    // The divisor of both audio byte rates once the report time is over. If it is 0 then, the
    // calculation leaves the rates untouched rather than divide by it.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_StartTime              = %d ", t.ulA_StartTime);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_StartFlag              = %d ", t.ulA_StartFlag);
    // The numerator of ulAudioByteRateAvgRecv: this count times 1000, divided by the elapsed time,
    // reproduces that rate as long as the report time is not over.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_ByteRecv               = %d ", t.ulA_ByteRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_LastByteRateTimeRecv   = %d ", t.ulA_LastByteRateTimeRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_LeftByteRecv           = %d \n", t.ulA_LeftByteRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_ByteSend               = %d ", t.ulA_ByteSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_LastByteRateTimeSend   = %d ", t.ulA_LastByteRateTimeSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_LeftByteSend           = %d \n", t.ulA_LeftByteSend);
    // By the type sets in report_codes.h, each accepted receive type counts in the total and in
    // exactly one of RTCP and RTP. Type 21 is 0x01 + 0x04 + 0x10, so it adds to the total, to RTP
    // and to effective RTP. Packets counted this way keep the total equal to RTCP plus RTP.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_PacketsRecv            = %d ", t.ulA_PacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_RTCPPacketsRecv        = %d ", t.ulA_RTCPPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_RTPPacketsRecv         = %d ", t.ulA_RTPPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_EffectRTCPPacketsRecv  = %d ", t.ulA_EffectRTCPPacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_EffectRTPPacketsRecv   = %d \n", t.ulA_EffectRTPPacketsRecv);
    // The send types follow the same rule with one counter less: 96 is 0x20 + 0x40 and 160 is 0x20
    // + 0x80, so there is no effective count for sent packets.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_PacketsSend            = %d ", t.ulA_PacketsSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_RTCPPacketsSend        = %d ", t.ulA_RTCPPacketsSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_RTPPacketsSend         = %d \n", t.ulA_RTPPacketsSend);
    // This and the next line give ucFECStatus: 30 of 40 samples make 75.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_AudioFECOnCount        = %d ", t.ulA_AudioFECOnCount);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_AudioFECCountSamples   = %d \n", t.ulA_AudioFECCountSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_AudioBRTotal           = %d ", t.ulA_AudioBRTotal);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_AudioBRTotalSamples    = %d \n", t.ulA_AudioBRTotalSamples);
    // The class series print their sample count first and then the counts of classes 1 to 4. The
    // shares follow from these: 40 samples split 30, 6, 3 and 1 give 75, 15, 7 and 2, since 7.5
    // and 2.5 are rounded down.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendLossSamples;       = %d  ", t.ulA_SendLossSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendLossNum1;\t      = %d  ", t.ulA_SendLossNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendLossNum2;\t      = %d  ", t.ulA_SendLossNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendLossNum3;\t      = %d  ", t.ulA_SendLossNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendLossNum4;\t      = %d\n", t.ulA_SendLossNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendJitterSamples      = %d  ", t.ulA_SendJitterSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendJitterNum1         = %d  ", t.ulA_SendJitterNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendJitterNum2         = %d  ", t.ulA_SendJitterNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendJitterNum3         = %d  ", t.ulA_SendJitterNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendJitterNum4         = %d\n", t.ulA_SendJitterNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendDelaySamples       = %d  ", t.ulA_SendDelaySamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendDelayNum1          = %d  ", t.ulA_SendDelayNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendDelayNum2          = %d  ", t.ulA_SendDelayNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendDelayNum3          = %d  ", t.ulA_SendDelayNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulA_SendDelayNum4          = %d\n\n\n", t.ulA_SendDelayNum4);
    KEZ_DUMP_LINE(L"Temp Video Below: ");
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_StartTime                  = %d   ", t.ulV_StartTime);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_StartFlag                  = %d\n ", t.ulV_StartFlag);
    // ulV_CPUUsageTotal has no line of its own, so the mean CPU use can be read only from the low
    // byte of ulActualVideoSendBRSamples.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_CPUUsageSamples            = %d  ", t.ulV_CPUUsageSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_CPUUsageNum1               = %d  ", t.ulV_CPUUsageNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_CPUUsageNum2               = %d  ", t.ulV_CPUUsageNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_CPUUsageNum3               = %d  ", t.ulV_CPUUsageNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_CPUUsageNum4               = %d\n", t.ulV_CPUUsageNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_IFramePktsTotalSamples     = %d  ", t.ulV_IFramePktsTotalSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_IFramePktsTotalNum1        = %d  ", t.ulV_IFramePktsTotalNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_IFramePktsTotalNum2        = %d  ", t.ulV_IFramePktsTotalNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_IFramePktsTotalNum3        = %d  ", t.ulV_IFramePktsTotalNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_IFramePktsTotalNum4        = %d\n", t.ulV_IFramePktsTotalNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLevelSamples           = %d  ", t.ulV_SendLevelSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLevelNum1              = %d  ", t.ulV_SendLevelNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLevelNum2              = %d  ", t.ulV_SendLevelNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLevelNum3              = %d  ", t.ulV_SendLevelNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLevelNum4              = %d\n", t.ulV_SendLevelNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendFPSSamples             = %d  ", t.ulV_SendFPSSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendFPSNum1                = %d  ", t.ulV_SendFPSNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendFPSNum2                = %d  ", t.ulV_SendFPSNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendFPSNum3                = %d  ", t.ulV_SendFPSNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendFPSNum4                = %d\n", t.ulV_SendFPSNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideSendBitRateSamples   = %d  ", t.ulV_InsideSendBitRateSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideSendBitRateNum1      = %d  ", t.ulV_InsideSendBitRateNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideSendBitRateNum2      = %d  ", t.ulV_InsideSendBitRateNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideSendBitRateNum3      = %d  ", t.ulV_InsideSendBitRateNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideSendBitRateNum4      = %d\n", t.ulV_InsideSendBitRateNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualSendBitRateSamples   = %d  ", t.ulV_ActualSendBitRateSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualSendBitRateNum1      = %d  ", t.ulV_ActualSendBitRateNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualSendBitRateNum2      = %d  ", t.ulV_ActualSendBitRateNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualSendBitRateNum3      = %d  ", t.ulV_ActualSendBitRateNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualSendBitRateNum4      = %d\n", t.ulV_ActualSendBitRateNum4);
    // The frame-rate total is not printed either; the mean made from it is in
    // ucFromFarCapabilityBW.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvFPSSamples             = %d  ", t.ulV_RecvFPSSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvFPSNum1                = %d  ", t.ulV_RecvFPSNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvFPSNum2                = %d  ", t.ulV_RecvFPSNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvFPSNum3                = %d  ", t.ulV_RecvFPSNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvFPSNum4                = %d\n", t.ulV_RecvFPSNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideRecvBitRateSamples   = %d  ", t.ulV_InsideRecvBitRateSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideRecvBitRateNum1      = %d  ", t.ulV_InsideRecvBitRateNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideRecvBitRateNum2      = %d  ", t.ulV_InsideRecvBitRateNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideRecvBitRateNum3      = %d  ", t.ulV_InsideRecvBitRateNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_InsideRecvBitRateNum4      = %d\n", t.ulV_InsideRecvBitRateNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualRecvBitRateSamples   = %d  ", t.ulV_ActualRecvBitRateSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualRecvBitRateNum1      = %d  ", t.ulV_ActualRecvBitRateNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualRecvBitRateNum2      = %d  ", t.ulV_ActualRecvBitRateNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualRecvBitRateNum3      = %d  ", t.ulV_ActualRecvBitRateNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ActualRecvBitRateNum4      = %d\n", t.ulV_ActualRecvBitRateNum4);
    // When the two counts add up to 0, the video calculation skips the division and ucResendUsage
    // keeps its earlier value.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ReSendYes                  = %d  ", t.ulV_ReSendYes);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ReSendNo                   = %d\n", t.ulV_ReSendNo);
    // CalculateFinalReportVideo does not use these four values for the gross members of similar
    // name: it fills ucToFarCapabilityBW from the long gaps and ucFromFarCapabilityBW from the
    // received frame rate.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ToFarCapabilityBWSamples   = %d ", t.ulV_ToFarCapabilityBWSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ToFarCapabilityBW          = %d \n", t.ulV_ToFarCapabilityBW);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_FromFarCapabilityBWSamples = %d  ", t.ulV_FromFarCapabilityBWSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_FromFarCapabilityBW        = %d\n", t.ulV_FromFarCapabilityBW);
    // The video calculation packs this series as eight classes in two words. Only the counts of
    // the first four are listed, so they can add up to less than the sample count.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossSamples            = %d  ", t.ulV_RecvLossSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossTotal              = %d  ", t.ulV_RecvLossTotal);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossNum1               = %d  ", t.ulV_RecvLossNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossNum2               = %d  ", t.ulV_RecvLossNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossNum3               = %d  ", t.ulV_RecvLossNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvLossNum4               = %d\n", t.ulV_RecvLossNum4);
    // The loss series print their total too, so the mean can be checked from the trace: 75 over 30
    // samples gives 2 in ucVideoPktLossRateSendAvg.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossSamples            = %d  ", t.ulV_SendLossSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossTotal              = %d  ", t.ulV_SendLossTotal);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossNum1               = %d  ", t.ulV_SendLossNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossNum2               = %d  ", t.ulV_SendLossNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossNum3               = %d  ", t.ulV_SendLossNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendLossNum4               = %d\n", t.ulV_SendLossNum4);
    // Both jitter series and the delay series print class counts only, so a mean cannot be worked
    // out from these lines.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvJitterSamples          = %d  ", t.ulV_RecvJitterSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvJitterNum1             = %d  ", t.ulV_RecvJitterNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvJitterNum2             = %d  ", t.ulV_RecvJitterNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvJitterNum3             = %d  ", t.ulV_RecvJitterNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_RecvJitterNum4             = %d\n", t.ulV_RecvJitterNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendJitterSamples          = %d  ", t.ulV_SendJitterSamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendJitterNum1             = %d  ", t.ulV_SendJitterNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendJitterNum2             = %d  ", t.ulV_SendJitterNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendJitterNum3             = %d  ", t.ulV_SendJitterNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_SendJitterNum4             = %d\n", t.ulV_SendJitterNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_TimeDelaySamples           = %d  ", t.ulV_TimeDelaySamples);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_TimeDelayNum1              = %d  ", t.ulV_TimeDelayNum1);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_TimeDelayNum2              = %d  ", t.ulV_TimeDelayNum2);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_TimeDelayNum3              = %d  ", t.ulV_TimeDelayNum3);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_TimeDelayNum4              = %d\n", t.ulV_TimeDelayNum4);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_PacketsRecv                = %d  ", t.ulV_PacketsRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_PacketsSend                = %d  ", t.ulV_PacketsSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ByteRecv                   = %d  ", t.ulV_ByteRecv);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_ByteSend                   = %d\n", t.ulV_ByteSend);
    KEZ_DUMP_LINE(L"m_oNeedTempData.ucV_OpCapIsDisable             = %d  ", (KEZULONG)t.ucV_OpCapIsDisable);
    // The last accumulator shown. The gap classes, the long-gap totals and the eleven histograms
    // have no lines, so the interval shares in ulVideoRecvFrameRateSamples cannot be recomputed
    // from the trace.
    KEZ_DUMP_LINE(L"m_oNeedTempData.ulV_MaxGapTime                 = %d\n", t.ulV_MaxGapTime);
    // The same value as the early exit, so a caller cannot tell from it whether the dump was
    // written.
    return 2;
}

#undef KEZ_DUMP_LINE
// clang-format on
