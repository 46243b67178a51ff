#include "call_simulation.h"

#include <algorithm>

#include "seeded_random.h"
#include "trace/trace_log.h"

namespace {

constexpr uint32_t kAudioPacketMs = 20;  // 50 packets per second
constexpr uint32_t kRtcpIntervalMs = 5000;
constexpr uint32_t kPacketPayload = 1200;
constexpr uint32_t kIFrameIntervalMs = 10000;
constexpr uint32_t kMinVideoKbps = 120;

const wchar_t* const kDemo = L"Demo";
const wchar_t* const kNet = L"Net";
const wchar_t* const kAudio = L"Audio";
const wchar_t* const kVideo = L"Video";

// The state of one direction of the network during one simulated second.
struct PathState {
    uint32_t lossPerMille = 0;
    uint32_t jitterMs = 0;
    uint32_t delayMs = 0;
    // Counted over the second:
    uint32_t audioSent = 0, audioLost = 0, audioLate = 0;
    uint32_t videoSent = 0, videoLost = 0;
    uint32_t videoBytes = 0;
};

class CallSimulation {
public:
    CallSimulation(const DemoOptions& options, CKezReport& report)
        : m_oOptions(options), m_oReport(report), m_oRandom(0x4B455A32ull << 32 | options.seed) {}

    CallFacts Run() {
        m_oFacts.simulatedMs = m_oOptions.seconds * 1000;
        // Scope lines come at the scope's level plus 2: level 0 puts the phases at info.
        {
            LogEnterFunction scope(kDemo, KEZ_LEVEL_ERROR, L"Connect");
            Connect();
        }
        {
            LogEnterFunction scope(kDemo, KEZ_LEVEL_ERROR, L"Media");
            Media();
        }
        {
            LogEnterFunction scope(kDemo, KEZ_LEVEL_ERROR, L"HangUp");
            HangUp();
        }
        return m_oFacts;
    }

private:
    void Sample(_ReportSoloType kind, uint32_t value) {
        m_oReport.WriteGrossReport(kind, static_cast<KEZULONG>(value));
    }
    void Traffic(KEZULONG type) { m_oReport.WriteGrossReport(type, static_cast<KEZULONG>(1)); }

    // The report stamps its milestones with the real tick counter, but this call runs many
    // times faster than real time. Moving the call's start stamp back just before a
    // milestone makes the stamp read in simulated milliseconds. A fresh report reads the
    // tick counter as it is constructed, so it serves as the clock.
    void AlignCallStart(uint32_t simulatedNowMs) {
        const CKezReport clock;
        m_oReport.m_oNeedTempData.ulC_StartTime = clock.m_oNeedTempData.ulC_StartTime - simulatedNowMs;
    }

    void Connect() {
        // What the engine knows before the first packet.
        Sample(RST_CallStart, 0);
        Sample(RST_MediaErrorCode, 0);  // the media set-up succeeded
        Sample(RST_HardwareAbility, m_oRandom.Between(2, 4));
        Sample(RST_CPUFreq, m_oRandom.Between(18, 36));  // 100 MHz units
        Sample(RST_CPUBrandInfo, m_oRandom.Between(1, 2));
        Sample(RST_AudioChannelDetailInfo, 0x00010002);  // codec 1, two channels
        Sample(RST_DisplayType, 1);
        const bool hd = m_oOptions.fps <= 20;
        Sample(RST_VideoWidth, hd ? 1280 : 640);
        Sample(RST_VideoHeight, hd ? 720 : 360);
        Sample(RST_VideoExtraLevel, 3);
        Sample(RST_AudioErr, 0);
        Sample(RST_VideoErr, 0);

        m_uAudioConnectMs = m_oRandom.Between(150, 600);
        m_uFirstPacketMs = m_uAudioConnectMs + m_oRandom.Between(100, 400);
        m_uFirstFrameMs = m_uFirstPacketMs + m_oRandom.Between(50, 300);
        m_uOwnVideoOkMs = m_oRandom.Between(200, 900);
        m_uBaseDelayMs = m_oRandom.Between(40, 90);
        m_uMaxKbps = std::min<uint32_t>(1500, 200 + 40 * m_oOptions.fps);
        m_uSendKbps = m_uMaxKbps * 3 / 4;
        m_uRecvKbps = m_uMaxKbps * 3 / 4;
        if (m_oOptions.seconds >= 20) {
            m_uCameraOffMs = m_oFacts.simulatedMs / 100 * m_oRandom.Between(55, 70);
            m_uCameraOnMs = m_uCameraOffMs + 1000 * m_oRandom.Between(3, 6);
        }
        __LogFunc(KEZ_LEVEL_INFO, kDemo, L"calling: %u s, seed %u, loss %u%%, jitter %u ms, %u fps", m_oOptions.seconds,
                  m_oOptions.seed, m_oOptions.lossPercent, m_oOptions.jitterMs, m_oOptions.fps);

        AlignCallStart(m_uAudioConnectMs);
        Sample(RST_AudioConnect, 0);
        m_oFacts.audioConnectMs = m_uAudioConnectMs;
        __LogFunc(KEZ_LEVEL_INFO, kAudio, L"audio connected after %u ms", m_uAudioConnectMs);
        Sample(RST_OwnVideoOkTime, m_uOwnVideoOkMs);
        m_oFacts.audioPhaseMs = m_oFacts.simulatedMs - m_uAudioConnectMs;
    }

    void Media() {
        const uint32_t endMs = m_oFacts.simulatedMs;
        uint32_t nextSecondMs = 1000;
        StartSecond();
        for (uint32_t t = m_uAudioConnectMs; t < endMs; t += kAudioPacketMs) {
            while (t >= nextSecondMs) {
                EndSecond(nextSecondMs / 1000);
                StartSecond();
                nextSecondMs += 1000;
            }
            AudioPacket();
            if (t % kRtcpIntervalMs < kAudioPacketMs) {
                Rtcp();
            }
            VideoFramesDue(t);
        }
        EndSecond(endMs / 1000);
    }

    void HangUp() {
        Sample(RST_VoiceTimeRate, m_oRandom.Between(35, 65));
        Sample(RST_VideoMaxGapTime, m_uMaxGapMs);
        Sample(RST_ActualVideoSendBRHigh, m_oFacts.bitRateCuts);
        Sample(RST_ActualVideoSendBRMid, m_uBitRateRaises);
        Sample(RST_ActualVideoRecvBRSamples, m_uSeconds);
        // bits 31-30 capture mode, 29-28 encoder mode, 27-0 frames sent
        Sample(RST_VideoSendFrameRateSamples, (1u << 30) | (2u << 28) | (m_oFacts.framesSent & 0x0FFFFFFF));
        // The engine's own figures, which the report only carries.
        Sample(RST_AudioExtra1, 2 * m_oOptions.jitterMs + 40);  // jitter buffer, ms
        Sample(RST_AudioExtra2, m_oFacts.audioPacketsLost);     // packets concealed
        Sample(RST_AudioExtra3, 1);                             // echo canceller on
        Sample(RST_VideoExtra1, m_uIFramesRequested);
        Sample(RST_VideoExtra2, m_uFramesDropped);
        Sample(RST_VideoExtra3, 2);  // encoder preset
        Sample(RST_VideoExtra4, 0);  // capture device index
        Sample(RST_VideoExtra5, 1);  // renderer
        __LogFunc(KEZ_LEVEL_INFO, kDemo, L"hung up after %u ms: %u frames sent, %u shown, %u loss bursts",
                  m_oFacts.simulatedMs, m_oFacts.framesSent, m_oFacts.framesShown, m_oFacts.lossBursts);

        // The call is over: no more samples, and the audio byte rates are taken over the
        // audio phase, whose length stands where its start stamp was.
        m_oReport.m_bReportTimeOver = 1;
        m_oReport.m_oNeedTempData.ulA_StartTime = m_oFacts.audioPhaseMs;
    }

    // Draws the network for the coming second: background loss, loss bursts, jitter, delay.
    void StartSecond() {
        const uint32_t loss = m_oOptions.lossPercent;
        if (m_uBurstSecondsLeft == 0 && loss > 0 && m_oRandom.Chance(std::min<uint32_t>(500000, loss * 25000))) {
            m_uBurstSecondsLeft = m_oRandom.Between(1, 3);
            m_uBurstPerMille = std::min<uint32_t>(600, m_oRandom.Between(loss * 50, loss * 100));
            ++m_oFacts.lossBursts;
            __LogFunc(KEZ_LEVEL_INFO, kNet, L"loss burst at %u s: %u%% for %u s", m_uSeconds, m_uBurstPerMille / 10,
                      m_uBurstSecondsLeft);
        }
        const bool burst = m_uBurstSecondsLeft > 0;
        for (PathState* path : {&m_oSend, &m_oRecv}) {
            *path = PathState();
            path->lossPerMille = burst ? m_uBurstPerMille : m_oRandom.Between(0, loss * 10);
            const uint32_t jitter = m_oOptions.jitterMs;
            path->jitterMs = jitter / 2 + m_oRandom.Between(0, jitter) + (burst ? 2 * jitter + 20 : 0);
            path->delayMs = m_uBaseDelayMs + path->jitterMs + m_oRandom.Between(0, 10) + (burst ? 100 : 0);
        }
        if (burst) {
            --m_uBurstSecondsLeft;
        }
    }

    bool Lost(const PathState& path) { return m_oRandom.Between(0, 999) < path.lossPerMille; }

    void AudioPacket() {
        const uint32_t bytes = m_uAudioBps / 8 / 50 + 12;
        Traffic(KEZ_TRAFFIC_RTP_SEND);
        Sample(RST_AudioBytesSend, bytes);
        ++m_oSend.audioSent;
        if (Lost(m_oSend)) {
            ++m_oSend.audioLost;
        }
        // The far end's packet to us.
        ++m_oRecv.audioSent;
        if (Lost(m_oRecv)) {
            ++m_oRecv.audioLost;
            ++m_oFacts.audioPacketsLost;
            return;
        }
        // Beyond the jitter buffer a packet still counts as received, but not as played.
        const bool late = m_oRandom.Between(0, 2 * m_oRecv.jitterMs) > 2 * m_oOptions.jitterMs + 40;
        Traffic(late ? KEZ_TRAFFIC_RTP_RECV : KEZ_TRAFFIC_EFFECT_RTP_RECV);
        Sample(RST_AudioBytesRecv, bytes);
        if (late) {
            ++m_oRecv.audioLate;
        }
    }

    void Rtcp() {
        Traffic(KEZ_TRAFFIC_RTCP_SEND);
        Traffic(Lost(m_oRecv) ? KEZ_TRAFFIC_RTCP_RECV : KEZ_TRAFFIC_EFFECT_RTCP_RECV);
    }

    void VideoFramesDue(uint32_t t) {
        const uint32_t fps = m_oOptions.fps;
        // Our frames, from audio connect on.
        while (m_uSendFrames * 1000 / fps + m_uAudioConnectMs <= t) {
            const bool iFrame = m_uSendFrames == 0 || m_bIFrameRequested ||
                                (m_uSendFrames * 1000 / fps) % kIFrameIntervalMs < 1000 / fps;
            m_bIFrameRequested = false;
            SendFrame(iFrame);
            ++m_uSendFrames;
        }
        // The far end's frames: the first I-frame starts arriving at its first packet and is
        // shown once complete; the frames after it follow at the frame rate.
        for (;;) {
            const uint32_t at = m_uRecvFrames == 0 ? m_uFirstPacketMs : m_uFirstFrameMs + m_uRecvFrames * 1000 / fps;
            if (at > t) {
                break;
            }
            ++m_uRecvFrames;
            ReceiveFrame(at);
        }
    }

    void SendFrame(bool iFrame) {
        uint32_t bytes = m_uSendKbps * 1000 / 8 / m_oOptions.fps;
        if (iFrame) {
            bytes *= 4;
        }
        const uint32_t packets = (bytes + kPacketPayload - 1) / kPacketPayload;
        Sample(RST_VideoPacketsSend, packets);
        Sample(RST_VideoBytesSend, bytes);
        if (iFrame) {
            Sample(RST_IFramePktsTotal, packets);
        }
        m_oSend.videoSent += packets;
        m_oSend.videoBytes += bytes;
        for (uint32_t i = 0; i < packets; ++i) {
            if (Lost(m_oSend)) {
                ++m_oSend.videoLost;
            }
        }
        ++m_oFacts.framesSent;
    }

    void ReceiveFrame(uint32_t at) {
        const bool cameraOff = at >= m_uCameraOffMs && at < m_uCameraOnMs;
        if (cameraOff) {
            if (!m_bCameraOffSeen) {
                m_bCameraOffSeen = true;
                Sample(RST_OpCapDisable, 1);
                __LogFunc(KEZ_LEVEL_INFO, kVideo, L"far end camera off at %u ms", at);
            }
            return;
        }
        if (m_bCameraOffSeen && !m_bCameraOnSeen) {
            m_bCameraOnSeen = true;
            m_bWaitingForIFrame = true;
            __LogFunc(KEZ_LEVEL_INFO, kVideo, L"far end camera on again at %u ms", at);
        }
        const bool first = m_uRecvFrames == 1;
        const bool iFrame =
            first || m_bWaitingForIFrame || (at - m_uFirstPacketMs) % kIFrameIntervalMs < 1000 / m_oOptions.fps;
        uint32_t bytes = m_uRecvKbps * 1000 / 8 / m_oOptions.fps;
        if (iFrame) {
            bytes *= 4;
        }
        const uint32_t packets = (bytes + kPacketPayload - 1) / kPacketPayload;
        uint32_t lost = 0;
        for (uint32_t i = 0; i < packets; ++i) {
            // The first I-frame is resent until it is whole.
            if (Lost(m_oRecv) && !first) {
                ++lost;
            }
        }
        m_oRecv.videoSent += packets;
        m_oRecv.videoLost += lost;
        if (first) {
            AlignCallStart(at);
            m_oFacts.firstPacketMs = at;
        }
        Sample(RST_VideoPacketsRecv, packets - lost);
        Sample(RST_VideoBytesRecv, bytes / packets * (packets - lost));
        m_oRecv.videoBytes += bytes / packets * (packets - lost);
        if (lost > 0) {
            // Ask for the packets again; most come back in time, otherwise the decoder waits
            // for the next I-frame.
            m_bResendThisSecond = true;
            if (m_oRandom.Between(0, 99) < 30) {
                ++m_uFramesDropped;
                if (!m_bWaitingForIFrame) {
                    m_bWaitingForIFrame = true;
                    ++m_uIFramesRequested;
                    __LogFunc(KEZ_LEVEL_DETAIL, kVideo, L"frame lost at %u ms, I-frame requested", at);
                }
                return;
            }
        }
        if (m_bWaitingForIFrame && !iFrame) {
            ++m_uFramesDropped;
            return;
        }
        m_bWaitingForIFrame = false;
        if (first) {
            // The first frame is decoded once its I-frame is complete.
            at = m_uFirstFrameMs;
            AlignCallStart(at);
            Sample(RST_OpVideoOk, 0);
            m_oFacts.firstFrameMs = at;
            __LogFunc(KEZ_LEVEL_INFO, kVideo, L"first remote frame shown at %u ms", at);
        }
        if (m_uLastShownMs != 0) {
            m_uMaxGapMs = std::max(m_uMaxGapMs, at - m_uLastShownMs);
        }
        m_uLastShownMs = at;
        Sample(RST_VideoGapStamp, at);
        ++m_uShownThisSecond;
        ++m_oFacts.framesShown;
    }

    static uint32_t Percent(uint32_t part, uint32_t whole) { return whole == 0 ? 0 : part * 100 / whole; }

    // The samples an engine takes once a second, and the adaptation that follows them.
    void EndSecond(uint32_t second) {
        m_uSeconds = second;
        const uint32_t sendLoss = Percent(m_oSend.audioLost, m_oSend.audioSent);
        const uint32_t recvLoss = Percent(m_oRecv.audioLost + m_oRecv.videoLost, m_oRecv.audioSent + m_oRecv.videoSent);
        const uint32_t videoSendLoss = Percent(m_oSend.videoLost, m_oSend.videoSent);
        const uint32_t videoRecvLoss = Percent(m_oRecv.videoLost, m_oRecv.videoSent);

        Sample(RST_AudioSendLoss, sendLoss);
        Sample(RST_AudioSendJitter, m_oSend.jitterMs);
        Sample(RST_AudioSendDelay, m_oSend.delayMs);
        Sample(RST_AudioBitRate, m_uAudioBps);
        Sample(RST_AudioFECState, m_bFec ? 1 : 0);

        const uint32_t cpu = CpuLoad();
        Sample(RST_CPUUsage, cpu);
        Sample(RST_ProcessCPUUsage, cpu * 2 / 3);

        const uint32_t sendFps = cpu > 85 ? m_oOptions.fps / 2 : m_oOptions.fps;
        const uint32_t actualSendKbps = m_oSend.videoBytes * 8 / 1000;
        const uint32_t actualRecvKbps = m_oRecv.videoBytes * 8 / 1000;
        Sample(RST_VideoSendLevel, std::min<uint32_t>(7, m_uSendKbps / 150));
        Sample(RST_VideoSendFPS, sendFps * 10);  // tenths of a frame per second
        Sample(RST_InsideVideoSendBitRate, m_uSendKbps);
        Sample(RST_ActualVideoSendBitRate, actualSendKbps);
        Sample(RST_InsideVideoRecvBitRate, m_uRecvKbps);
        Sample(RST_ActualVideoRecvBitRate, actualRecvKbps);
        Sample(RST_VideoRecvFPS, m_uShownThisSecond * 10);
        Sample(RST_VideoFrameRate3, m_uShownThisSecond * 10);
        Sample(RST_VideoReSend, m_bResendThisSecond ? 1 : 0);
        Sample(RST_VideoRecvLoss, videoRecvLoss);
        Sample(RST_VideoSendLoss, videoSendLoss);
        Sample(RST_VideoLossLevel, videoRecvLoss * 3 / 10);  // what resending leaves
        Sample(RST_VideoRecvJitter, m_oRecv.jitterMs);
        Sample(RST_VideoSendJitter, m_oSend.jitterMs);
        Sample(RST_VideoTimeDelay, (m_oSend.delayMs + m_oRecv.delayMs) / 2);
        Sample(RST_VideoExtraLevel, std::min<uint32_t>(5, recvLoss / 4));
        if (second % 5 == 0) {
            Sample(RST_ToFarCapabilityBW, m_uSendKbps * (100 - std::min<uint32_t>(videoSendLoss, 50)) / 100);
            Sample(RST_FromFarCapabilityBW, m_uRecvKbps * (100 - std::min<uint32_t>(videoRecvLoss, 50)) / 100);
        }
        if (Percent(m_oRecv.audioLost + m_oRecv.audioLate, m_oRecv.audioSent) > 20) {
            Sample(RST_AudioErr, KEZ_AUDIO_ERR_PLAY);
        }
        if (cpu > 85) {
            Sample(RST_VideoErr, KEZ_VIDEO_ERR_SLOW);
            __LogFunc(KEZ_LEVEL_WARNING, kVideo, L"CPU at %u%%: capture slowed to %u fps", cpu, sendFps);
        }
        __LogFunc(KEZ_LEVEL_DETAIL, kNet,
                  L"second %u: loss %u%% sent, %u%% received; jitter %u ms; delay %u ms; video %u/%u kbps; "
                  L"%u frames shown; CPU %u%%",
                  second, sendLoss, recvLoss, m_oSend.jitterMs, m_oSend.delayMs, actualSendKbps, actualRecvKbps,
                  m_uShownThisSecond, cpu);

        Adapt(sendLoss, videoSendLoss, videoRecvLoss);
        m_uShownThisSecond = 0;
        m_bResendThisSecond = false;
    }

    uint32_t CpuLoad() {
        if (m_uCpuSpikeLeft == 0 && m_oRandom.Chance(m_oOptions.cpuSpikePpm)) {
            m_uCpuSpikeLeft = 2;
        }
        uint32_t cpu = 15 + m_oOptions.fps / 2 + m_uSendKbps / 100 + m_oRandom.Between(0, 10);
        if (m_uCpuSpikeLeft > 0) {
            --m_uCpuSpikeLeft;
            cpu += 45;
        }
        return std::min<uint32_t>(cpu, 100);
    }

    void Adapt(uint32_t audioLoss, uint32_t videoSendLoss, uint32_t videoRecvLoss) {
        // Audio: error correction while loss is noticeable, a leaner codec under heavy loss.
        if (!m_bFec && audioLoss > 3) {
            m_bFec = true;
            __LogFunc(KEZ_LEVEL_INFO, kAudio, L"loss %u%%: error correction on", audioLoss);
        } else if (m_bFec && audioLoss == 0 && ++m_uCleanAudioSeconds >= 5) {
            m_bFec = false;
            __LogFunc(KEZ_LEVEL_INFO, kAudio, L"error correction off");
        }
        if (audioLoss > 0) {
            m_uCleanAudioSeconds = 0;
        }
        m_uAudioBps = audioLoss > 10 ? 24000 : (m_bFec ? 40000 : 32000);

        // Video: cut the bit rate on loss, win it back slowly.
        if (videoSendLoss > 5 && m_uSendKbps > kMinVideoKbps) {
            m_uSendKbps = std::max(kMinVideoKbps, m_uSendKbps * 4 / 5);
            ++m_oFacts.bitRateCuts;
            m_bIFrameRequested = true;
            __LogFunc(KEZ_LEVEL_INFO, kNet, L"send loss %u%%: video bit rate lowered to %u kbps", videoSendLoss,
                      m_uSendKbps);
        } else if (videoSendLoss == 0 && m_uSendKbps < m_uMaxKbps && m_uSeconds % 3 == 0) {
            m_uSendKbps = std::min(m_uMaxKbps, m_uSendKbps + 30);
            ++m_uBitRateRaises;
        }
        if (videoRecvLoss > 5) {
            m_uRecvKbps = std::max(kMinVideoKbps, m_uRecvKbps * 4 / 5);
        } else if (videoRecvLoss == 0 && m_uSeconds % 3 == 0) {
            m_uRecvKbps = std::min(m_uMaxKbps, m_uRecvKbps + 30);
        }
    }

    const DemoOptions& m_oOptions;
    CKezReport& m_oReport;
    SeededRandom m_oRandom;
    CallFacts m_oFacts;

    uint32_t m_uAudioConnectMs = 0, m_uFirstPacketMs = 0, m_uFirstFrameMs = 0, m_uOwnVideoOkMs = 0;
    uint32_t m_uCameraOffMs = 0xFFFFFFFF, m_uCameraOnMs = 0xFFFFFFFF;
    bool m_bCameraOffSeen = false, m_bCameraOnSeen = false;
    uint32_t m_uBaseDelayMs = 0;
    uint32_t m_uSeconds = 0;

    PathState m_oSend, m_oRecv;
    uint32_t m_uBurstSecondsLeft = 0, m_uBurstPerMille = 0;
    uint32_t m_uCpuSpikeLeft = 0;

    uint32_t m_uAudioBps = 32000;
    bool m_bFec = false;
    uint32_t m_uCleanAudioSeconds = 0;

    uint32_t m_uMaxKbps = 0, m_uSendKbps = 0, m_uRecvKbps = 0, m_uBitRateRaises = 0;
    uint32_t m_uSendFrames = 0, m_uRecvFrames = 0;
    bool m_bIFrameRequested = false, m_bWaitingForIFrame = false, m_bResendThisSecond = false;
    uint32_t m_uIFramesRequested = 0, m_uFramesDropped = 0;
    uint32_t m_uShownThisSecond = 0, m_uLastShownMs = 0, m_uMaxGapMs = 0;
};

}  // namespace

CallFacts SimulateCall(const DemoOptions& options, CKezReport& report) { return CallSimulation(options, report).Run(); }
