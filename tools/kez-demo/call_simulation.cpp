/*
 * Plays an invented call in simulated time and feeds a report and the trace log with the figures
 * of such a call. Connecting draws the milestones and starting rates, the media phase advances in
 * steps of one audio packet, and hanging up writes the closing totals. At each second boundary the
 * finished second is sampled and the bit rates are adapted to its loss before the network of the
 * next second is drawn, so loss in one second shapes the sending in the next. All draws come from
 * one seeded generator, which makes their order part of the result: an added or moved draw changes
 * what follows it.
 */
#include "call_simulation.h"

#include <algorithm>

#include "seeded_random.h"
#include "trace/trace_log.h"

namespace {

constexpr uint32_t kAudioPacketMs = 20;  // 50 packets per second
constexpr uint32_t kRtcpIntervalMs = 5000;
constexpr uint32_t kPacketPayload = 1200;
constexpr uint32_t kIFrameIntervalMs = 10000;
// Lower limit for both directions. At usual frame rates it also keeps the frame size, and with it
// the packet count that ReceiveFrame divides by, above zero.
constexpr uint32_t kMinVideoKbps = 120;

const wchar_t* const kDemo = L"Demo";
const wchar_t* const kNet = L"Net";
const wchar_t* const kAudio = L"Audio";
const wchar_t* const kVideo = L"Video";

// The state of one direction of the network during one simulated second.
struct PathState {
    // In thousandths, while the option is in percent: an option of 4 allows up to 40 here outside
    // a burst and 200 to 400 within one.
    uint32_t lossPerMille = 0;
    uint32_t jitterMs = 0;
    uint32_t delayMs = 0;
    // Counted over the second:
    uint32_t audioSent = 0, audioLost = 0, audioLate = 0;
    uint32_t videoSent = 0, videoLost = 0;
    // On the sending side this counts all bytes sent, on the receiving side only those of packets
    // that arrived.
    uint32_t videoBytes = 0;
};

// One object stands for one call: counters, rates and flags are not reset between runs, so each
// call needs a new object.
class CallSimulation {
public:
    // Only references are kept, so options and report must outlive the object. The seed fills the
    // lower half of the generator's start value and the upper half is fixed.
    CallSimulation(const DemoOptions& options, CKezReport& report)
        : m_options(options), m_report(report), m_random(0x4B455A32ull << 32 | options.seed) {}

    CallFacts Run() {
        // Set first, because Connect derives the camera break and the audio phase from it, and
        // Media takes it as the end of the call.
        m_facts.simulatedMs = m_options.seconds * 1000;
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
        return m_facts;
    }

private:
    void Sample(_ReportSoloType kind, uint32_t value) { m_report.WriteGrossReport(kind, static_cast<KEZULONG>(value)); }
    // One call stands for one packet, so callers make it once per packet.
    void Traffic(KEZULONG type) { m_report.WriteGrossReport(type, static_cast<KEZULONG>(1)); }

    // The report stamps its milestones with the real tick counter, but this call runs many
    // times faster than real time. Moving the call's start stamp back just before a
    // milestone makes the stamp read in simulated milliseconds. A fresh report reads the
    // tick counter as it is constructed, so it serves as the clock.
    void AlignCallStart(uint32_t simulatedNowMs) {
        const CKezReport clock;
        // If the clock reads 50000 and the milestone lies at 600, the start becomes 49400 and a
        // stamp taken now reads 600. Real time runs on, so the milestone's sample has to follow at
        // once.
        m_report.m_oNeedTempData.ulC_StartTime = clock.m_oNeedTempData.ulC_StartTime - simulatedNowMs;
    }

    void Connect() {
        // What the engine knows before the first packet.
        Sample(RST_CallStart, 0);
        Sample(RST_MediaErrorCode, 0);  // the media set-up succeeded
        Sample(RST_HardwareAbility, m_random.Between(2, 4));
        Sample(RST_CPUFreq, m_random.Between(18, 36));  // 100 MHz units
        Sample(RST_CPUBrandInfo, m_random.Between(1, 2));
        Sample(RST_AudioChannelDetailInfo, 0x00010002);  // codec 1, two channels
        Sample(RST_DisplayType, 1);
        // Up to 20 frames per second the picture is 1280 by 720; above that each side is halved,
        // which leaves a quarter of the pixels.
        const bool hd = m_options.fps <= 20;
        Sample(RST_VideoWidth, hd ? 1280 : 640);
        Sample(RST_VideoHeight, hd ? 720 : 360);
        Sample(RST_VideoExtraLevel, 3);
        Sample(RST_AudioErr, 0);
        Sample(RST_VideoErr, 0);

        // Each of the first three times is added to the one before, so audio connect, first packet
        // and first frame stay in this order: 400, then 400 + 250 = 650, then 650 + 100 = 750.
        m_audioConnectMs = m_random.Between(150, 600);
        m_firstPacketMs = m_audioConnectMs + m_random.Between(100, 400);
        m_firstFrameMs = m_firstPacketMs + m_random.Between(50, 300);
        m_ownVideoOkMs = m_random.Between(200, 900);
        m_baseDelayMs = m_random.Between(40, 90);
        // 15 frames per second allow 800 kbps; the cap of 1500 takes hold from 33 frames per
        // second, where the formula gives 1520.
        m_maxKbps = std::min<uint32_t>(1500, 200 + 40 * m_options.fps);
        // Both directions start at three quarters of the maximum, 600 of 800 kbps, which leaves
        // Adapt room to raise them.
        m_sendKbps = m_maxKbps * 3 / 4;
        m_recvKbps = m_maxKbps * 3 / 4;
        // Shorter calls have no camera break, as both times keep their start value, which no frame
        // time reaches. In a call of 20 s, draws of 60 and 4 switch the camera off at 12000 ms and
        // on again at 16000 ms.
        if (m_options.seconds >= 20) {
            m_cameraOffMs = m_facts.simulatedMs / 100 * m_random.Between(55, 70);
            m_cameraOnMs = m_cameraOffMs + 1000 * m_random.Between(3, 6);
        }
        __LogFunc(KEZ_LEVEL_INFO, kDemo, L"calling: %u s, seed %u, loss %u%%, jitter %u ms, %u fps", m_options.seconds,
                  m_options.seed, m_options.lossPercent, m_options.jitterMs, m_options.fps);

        // The start stamp has to be moved before the sample below, since the report takes the
        // audio connect time when that sample arrives.
        AlignCallStart(m_audioConnectMs);
        Sample(RST_AudioConnect, 0);
        m_facts.audioConnectMs = m_audioConnectMs;
        __LogFunc(KEZ_LEVEL_INFO, kAudio, L"audio connected after %u ms", m_audioConnectMs);
        Sample(RST_OwnVideoOkTime, m_ownVideoOkMs);
        // Relies on a call that lasts longer than the connecting; the difference is unsigned and
        // would wrap otherwise.
        m_facts.audioPhaseMs = m_facts.simulatedMs - m_audioConnectMs;
    }

    void Media() {
        const uint32_t endMs = m_facts.simulatedMs;
        uint32_t nextSecondMs = 1000;
        // The network must be drawn before the first packet. The first second is a partial one:
        // with audio connected at 400 ms it holds 30 packets instead of 50.
        StartSecond();
        for (uint32_t t = m_audioConnectMs; t < endMs; t += kAudioPacketMs) {
            // The old second is closed before the packet at t is counted, so a packet at exactly
            // 2000 ms belongs to the third second.
            while (t >= nextSecondMs) {
                EndSecond(nextSecondMs / 1000);
                StartSecond();
                nextSecondMs += 1000;
            }
            AudioPacket();
            // Packets are 20 ms apart, so just one of them falls into the first 20 ms of each 5 s
            // interval: of the packets at 5010 and 5030 ms, only the first triggers it.
            if (t % kRtcpIntervalMs < kAudioPacketMs) {
                Rtcp();
            }
            VideoFramesDue(t);
        }
        // t stays below endMs, so the loop never closes the last second. In a call of 10 s it
        // closes seconds 1 to 9, and this line closes the tenth.
        EndSecond(endMs / 1000);
    }

    void HangUp() {
        Sample(RST_VoiceTimeRate, m_random.Between(35, 65));
        Sample(RST_VideoMaxGapTime, m_maxGapMs);
        Sample(RST_ActualVideoSendBRHigh, m_facts.bitRateCuts);
        Sample(RST_ActualVideoSendBRMid, m_bitRateRaises);
        Sample(RST_ActualVideoRecvBRSamples, m_seconds);
        // bits 31-30 capture mode, 29-28 encoder mode, 27-0 frames sent
        Sample(RST_VideoSendFrameRateSamples, (1u << 30) | (2u << 28) | (m_facts.framesSent & 0x0FFFFFFF));
        // The engine's own figures, which the report only carries.
        Sample(RST_AudioExtra1, 2 * m_options.jitterMs + 40);  // jitter buffer, ms
        Sample(RST_AudioExtra2, m_facts.audioPacketsLost);     // packets concealed
        Sample(RST_AudioExtra3, 1);                            // echo canceller on
        Sample(RST_VideoExtra1, m_keyFramesRequested);
        Sample(RST_VideoExtra2, m_framesDropped);
        Sample(RST_VideoExtra3, 2);  // encoder preset
        Sample(RST_VideoExtra4, 0);  // capture device index
        Sample(RST_VideoExtra5, 1);  // renderer
        __LogFunc(KEZ_LEVEL_INFO, kDemo, L"hung up after %u ms: %u frames sent, %u shown, %u loss bursts",
                  m_facts.simulatedMs, m_facts.framesSent, m_facts.framesShown, m_facts.lossBursts);

        // The call is over: no more samples, and the audio byte rates are taken over the
        // audio phase, whose length stands where its start stamp was.
        m_report.m_bReportTimeOver = 1;
        m_report.m_oNeedTempData.ulA_StartTime = m_facts.audioPhaseMs;
    }

    // Draws the network for the coming second: background loss, loss bursts, jitter, delay.
    void StartSecond() {
        const uint32_t loss = m_options.lossPercent;
        // A new burst can start only when the last one has run out, and with a loss option of 0
        // there is none. The value passed to Chance grows with the option, 100000 for 4, and stays
        // at 500000 from 20 on.
        if (m_burstSecondsLeft == 0 && loss > 0 && m_random.Chance(std::min<uint32_t>(500000, loss * 25000))) {
            m_burstSecondsLeft = m_random.Between(1, 3);
            // For an option of 4 the burst loses between 200 and 400 packets in a thousand; the
            // cap of 600 keeps some traffic flowing at high settings.
            m_burstPerMille = std::min<uint32_t>(600, m_random.Between(loss * 50, loss * 100));
            ++m_facts.lossBursts;
            __LogFunc(KEZ_LEVEL_INFO, kNet, L"loss burst at %u s: %u%% for %u s", m_seconds, m_burstPerMille / 10,
                      m_burstSecondsLeft);
        }
        const bool burst = m_burstSecondsLeft > 0;
        for (PathState* path : {&m_send, &m_recv}) {
            *path = PathState();
            // In a burst both directions share one loss rate; otherwise each draws its own, up to
            // the option: 0 to 40 per thousand for 4%.
            path->lossPerMille = burst ? m_burstPerMille : m_random.Between(0, loss * 10);
            const uint32_t jitter = m_options.jitterMs;
            // An option of 30 gives 15 to 45 ms, and a burst adds 80 ms.
            path->jitterMs = jitter / 2 + m_random.Between(0, jitter) + (burst ? 2 * jitter + 20 : 0);
            // The delay includes this second's jitter, so the jitter has to be drawn first.
            path->delayMs = m_baseDelayMs + path->jitterMs + m_random.Between(0, 10) + (burst ? 100 : 0);
        }
        if (burst) {
            // Counted down only after both paths are drawn, so a burst of 1 covers the second that
            // it starts in.
            --m_burstSecondsLeft;
        }
    }

    // Each call draws anew, so it must be made once per packet. A rate of 0 never loses one,
    // because no draw is below 0.
    bool Lost(const PathState& path) { return m_random.Between(0, 999) < path.lossPerMille; }

    void AudioPacket() {
        // The bit rate is split over 50 packets per second and 12 bytes are added to each: 32000
        // bit/s give 80 + 12 = 92 bytes.
        const uint32_t bytes = m_audioBps / 8 / 50 + 12;
        // Traffic and bytes are counted before the loss is drawn, since a packet lost on the way
        // has still been sent.
        Traffic(KEZ_TRAFFIC_RTP_SEND);
        Sample(RST_AudioBytesSend, bytes);
        ++m_send.audioSent;
        if (Lost(m_send)) {
            ++m_send.audioLost;
        }
        // The far end's packet to us.
        ++m_recv.audioSent;
        // A lost packet leaves here, before any receive traffic or bytes are recorded for it.
        if (Lost(m_recv)) {
            ++m_recv.audioLost;
            ++m_facts.audioPacketsLost;
            return;
        }
        // Beyond the jitter buffer a packet still counts as received, but not as played.
        const bool late = m_random.Between(0, 2 * m_recv.jitterMs) > 2 * m_options.jitterMs + 40;
        // With a jitter option of 30 the limit above is 100 ms. Outside a burst the path's jitter
        // is at most 45, so the draw ends at 90 and no packet is late; in a burst it reaches up to
        // 190 or more.
        Traffic(late ? KEZ_TRAFFIC_RTP_RECV : KEZ_TRAFFIC_EFFECT_RTP_RECV);
        Sample(RST_AudioBytesRecv, bytes);
        if (late) {
            ++m_recv.audioLate;
        }
    }

    void Rtcp() {
        Traffic(KEZ_TRAFFIC_RTCP_SEND);
        // Unlike a lost audio packet, a control packet that meets loss is still recorded, but not
        // as an effective one.
        Traffic(Lost(m_recv) ? KEZ_TRAFFIC_RTCP_RECV : KEZ_TRAFFIC_EFFECT_RTCP_RECV);
    }

    void VideoFramesDue(uint32_t t) {
        const uint32_t fps = m_options.fps;
        // Our frames, from audio connect on.
        while (m_sendFrames * 1000 / fps + m_audioConnectMs <= t) {
            // Besides the first and the requested frames, the first frame of each 10 s interval is
            // an I-frame. At 15 frames per second, frame 150 falls on 10000 ms and qualifies,
            // while frame 151 on 10066 ms does not, as 66 is not below 1000 / 15 = 66.
            const bool keyFrame = m_sendFrames == 0 || m_keyFrameRequested ||
                                  (m_sendFrames * 1000 / fps) % kIFrameIntervalMs < 1000 / fps;
            m_keyFrameRequested = false;
            SendFrame(keyFrame);
            ++m_sendFrames;
        }
        // The far end's frames: the first I-frame starts arriving at its first packet and is
        // shown once complete; the frames after it follow at the frame rate.
        for (;;) {
            // Times are computed from the frame number and not by adding a rounded interval, so
            // the rounding does not build up over the call.
            const uint32_t at = m_recvFrames == 0 ? m_firstPacketMs : m_firstFrameMs + m_recvFrames * 1000 / fps;
            if (at > t) {
                break;
            }
            // Counted before the call, because ReceiveFrame knows the first frame by m_recvFrames
            // being 1.
            ++m_recvFrames;
            ReceiveFrame(at);
        }
    }

    void SendFrame(bool keyFrame) {
        // 600 kbps at 15 frames per second make 5000 bytes per frame, and an I-frame has four
        // times that.
        uint32_t bytes = m_sendKbps * 1000 / 8 / m_options.fps;
        if (keyFrame) {
            bytes *= 4;
        }
        // Rounds up, so a partly filled packet counts: 5000 bytes need 5 packets and 20000 bytes
        // need 17.
        const uint32_t packets = (bytes + kPacketPayload - 1) / kPacketPayload;
        Sample(RST_VideoPacketsSend, packets);
        Sample(RST_VideoBytesSend, bytes);
        if (keyFrame) {
            Sample(RST_IFramePktsTotal, packets);
        }
        m_send.videoSent += packets;
        m_send.videoBytes += bytes;
        for (uint32_t i = 0; i < packets; ++i) {
            if (Lost(m_send)) {
                ++m_send.videoLost;
            }
        }
        ++m_facts.framesSent;
    }

    void ReceiveFrame(uint32_t at) {
        const bool cameraOff = at >= m_cameraOffMs && at < m_cameraOnMs;
        if (cameraOff) {
            // The flag lets only the first frame of the break report it; the others return without
            // drawing any loss.
            if (!m_cameraOffSeen) {
                m_cameraOffSeen = true;
                Sample(RST_OpCapDisable, 1);
                __LogFunc(KEZ_LEVEL_INFO, kVideo, L"far end camera off at %u ms", at);
            }
            return;
        }
        // The flag set here makes this very frame count as an I-frame below, so the picture can
        // come back with it.
        if (m_cameraOffSeen && !m_cameraOnSeen) {
            m_cameraOnSeen = true;
            m_waitingForKeyFrame = true;
            __LogFunc(KEZ_LEVEL_INFO, kVideo, L"far end camera on again at %u ms", at);
        }
        const bool first = m_recvFrames == 1;
        const bool keyFrame =
            first || m_waitingForKeyFrame || (at - m_firstPacketMs) % kIFrameIntervalMs < 1000 / m_options.fps;
        uint32_t bytes = m_recvKbps * 1000 / 8 / m_options.fps;
        if (keyFrame) {
            bytes *= 4;
        }
        const uint32_t packets = (bytes + kPacketPayload - 1) / kPacketPayload;
        uint32_t lost = 0;
        // Lost stands before the test for the first frame, so the generator advances once per
        // packet for that frame too.
        for (uint32_t i = 0; i < packets; ++i) {
            // The first I-frame is resent until it is whole.
            if (Lost(m_recv) && !first) {
                ++lost;
            }
        }
        m_recv.videoSent += packets;
        m_recv.videoLost += lost;
        if (first) {
            // Moved before the receive samples below, so that a stamp taken with them reads the
            // arrival of the first packet.
            AlignCallStart(at);
            m_facts.firstPacketMs = at;
        }
        Sample(RST_VideoPacketsRecv, packets - lost);
        // Bytes are shared evenly over the packets: 5000 bytes in 5 packets with 2 lost leave
        // 3000. The division rounds down, so 17 whole packets of a 20000-byte frame count as
        // 19992.
        Sample(RST_VideoBytesRecv, bytes / packets * (packets - lost));
        m_recv.videoBytes += bytes / packets * (packets - lost);
        if (lost > 0) {
            // Ask for the packets again; most come back in time, otherwise the decoder waits
            // for the next I-frame.
            m_resendThisSecond = true;
            // About three in ten of the frames that lost packets are given up; the others go on as
            // if resending had completed them.
            if (m_random.Between(0, 99) < 30) {
                ++m_framesDropped;
                // While a wait is already on, another dropped frame does not count as a new
                // request.
                if (!m_waitingForKeyFrame) {
                    m_waitingForKeyFrame = true;
                    ++m_keyFramesRequested;
                    __LogFunc(KEZ_LEVEL_DETAIL, kVideo, L"frame lost at %u ms, I-frame requested", at);
                }
                // m_lastShownMs stays as it is, so the dropped frame lengthens the gap measured at
                // the next frame shown.
                return;
            }
        }
        if (m_waitingForKeyFrame && !keyFrame) {
            ++m_framesDropped;
            return;
        }
        m_waitingForKeyFrame = false;
        if (first) {
            // The first frame is decoded once its I-frame is complete.
            at = m_firstFrameMs;
            // The start stamp is moved a second time, from the first packet to the first frame,
            // because this milestone lies later, such as 750 against 650 ms.
            AlignCallStart(at);
            Sample(RST_OpVideoOk, 0);
            m_facts.firstFrameMs = at;
            __LogFunc(KEZ_LEVEL_INFO, kVideo, L"first remote frame shown at %u ms", at);
        }
        // 0 means that no frame has been shown yet. Frames skipped while the camera is off do not
        // update the time, so that break counts as a gap as well.
        if (m_lastShownMs != 0) {
            m_maxGapMs = std::max(m_maxGapMs, at - m_lastShownMs);
        }
        m_lastShownMs = at;
        Sample(RST_VideoGapStamp, at);
        ++m_shownThisSecond;
        ++m_facts.framesShown;
    }

    // Rounds down, so 1 lost of 30 gives 3. A second without packets counts as free of loss and
    // does not divide by zero.
    static uint32_t Percent(uint32_t part, uint32_t whole) { return whole == 0 ? 0 : part * 100 / whole; }

    // The samples an engine takes once a second, and the adaptation that follows them.
    void EndSecond(uint32_t second) {
        // Set before anything else, as Adapt takes its three-second rhythm from it and the next
        // StartSecond logs it.
        m_seconds = second;
        const uint32_t sendLoss = Percent(m_send.audioLost, m_send.audioSent);
        const uint32_t recvLoss = Percent(m_recv.audioLost + m_recv.videoLost, m_recv.audioSent + m_recv.videoSent);
        const uint32_t videoSendLoss = Percent(m_send.videoLost, m_send.videoSent);
        const uint32_t videoRecvLoss = Percent(m_recv.videoLost, m_recv.videoSent);

        Sample(RST_AudioSendLoss, sendLoss);
        Sample(RST_AudioSendJitter, m_send.jitterMs);
        Sample(RST_AudioSendDelay, m_send.delayMs);
        Sample(RST_AudioBitRate, m_audioBps);
        Sample(RST_AudioFECState, m_fec ? 1 : 0);

        // CpuLoad draws and counts a spike down, so it is called once per second and its result
        // reused.
        const uint32_t cpu = CpuLoad();
        Sample(RST_CPUUsage, cpu);
        Sample(RST_ProcessCPUUsage, cpu * 2 / 3);

        const uint32_t sendFps = cpu > 85 ? m_options.fps / 2 : m_options.fps;
        // The counter covers one second, so bytes times 8 over 1000 is already kbps: 75000 bytes
        // give 600.
        const uint32_t actualSendKbps = m_send.videoBytes * 8 / 1000;
        const uint32_t actualRecvKbps = m_recv.videoBytes * 8 / 1000;
        Sample(RST_VideoSendLevel, std::min<uint32_t>(7, m_sendKbps / 150));
        Sample(RST_VideoSendFPS, sendFps * 10);  // tenths of a frame per second
        Sample(RST_InsideVideoSendBitRate, m_sendKbps);
        Sample(RST_ActualVideoSendBitRate, actualSendKbps);
        Sample(RST_InsideVideoRecvBitRate, m_recvKbps);
        Sample(RST_ActualVideoRecvBitRate, actualRecvKbps);
        Sample(RST_VideoRecvFPS, m_shownThisSecond * 10);
        Sample(RST_VideoFrameRate3, m_shownThisSecond * 10);
        Sample(RST_VideoReSend, m_resendThisSecond ? 1 : 0);
        Sample(RST_VideoRecvLoss, videoRecvLoss);
        Sample(RST_VideoSendLoss, videoSendLoss);
        Sample(RST_VideoLossLevel, videoRecvLoss * 3 / 10);  // what resending leaves
        Sample(RST_VideoRecvJitter, m_recv.jitterMs);
        Sample(RST_VideoSendJitter, m_send.jitterMs);
        Sample(RST_VideoTimeDelay, (m_send.delayMs + m_recv.delayMs) / 2);
        Sample(RST_VideoExtraLevel, std::min<uint32_t>(5, recvLoss / 4));
        // Every fifth second the capability is reported as the bit rate less its loss: 600 kbps
        // with 10% loss give 540. The loss is capped at 50, so the figure never falls below half.
        if (second % 5 == 0) {
            Sample(RST_ToFarCapabilityBW, m_sendKbps * (100 - std::min<uint32_t>(videoSendLoss, 50)) / 100);
            Sample(RST_FromFarCapabilityBW, m_recvKbps * (100 - std::min<uint32_t>(videoRecvLoss, 50)) / 100);
        }
        // Late packets count like lost ones here, as neither is played. Of 50 packets, 11 make 22%
        // and raise the error, while 10 make exactly 20% and do not.
        if (Percent(m_recv.audioLost + m_recv.audioLate, m_recv.audioSent) > 20) {
            Sample(RST_AudioErr, KEZ_AUDIO_ERR_PLAY);
        }
        if (cpu > 85) {
            Sample(RST_VideoErr, KEZ_VIDEO_ERR_SLOW);
            __LogFunc(KEZ_LEVEL_WARNING, kVideo, L"CPU at %u%%: capture slowed to %u fps", cpu, sendFps);
        }
        __LogFunc(KEZ_LEVEL_DETAIL, kNet,
                  L"second %u: loss %u%% sent, %u%% received; jitter %u ms; delay %u ms; video %u/%u kbps; "
                  L"%u frames shown; CPU %u%%",
                  second, sendLoss, recvLoss, m_send.jitterMs, m_send.delayMs, actualSendKbps, actualRecvKbps,
                  m_shownThisSecond, cpu);

        // Adapting comes after the samples, so they show the rates that this second ran with. The
        // counters of the two paths are cleared by the next StartSecond.
        Adapt(sendLoss, videoSendLoss, videoRecvLoss);
        m_shownThisSecond = 0;
        m_resendThisSecond = false;
    }

    uint32_t CpuLoad() {
        // A spike lasts two seconds, this one included, and no new one is drawn while it runs.
        if (m_cpuSpikeLeft == 0 && m_random.Chance(m_options.cpuSpikePpm)) {
            m_cpuSpikeLeft = 2;
        }
        // At 15 frames per second and 600 kbps this gives 28 to 38, and a spike lifts it to 83 at
        // most. At 30 frames and 1050 kbps a spike gives 85 to 95 and can pass the limit of 85 in
        // EndSecond.
        uint32_t cpu = 15 + m_options.fps / 2 + m_sendKbps / 100 + m_random.Between(0, 10);
        if (m_cpuSpikeLeft > 0) {
            --m_cpuSpikeLeft;
            cpu += 45;
        }
        return std::min<uint32_t>(cpu, 100);
    }

    void Adapt(uint32_t audioLoss, uint32_t videoSendLoss, uint32_t videoRecvLoss) {
        // Audio: error correction while loss is noticeable, a leaner codec under heavy loss.
        if (!m_fec && audioLoss > 3) {
            m_fec = true;
            __LogFunc(KEZ_LEVEL_INFO, kAudio, L"loss %u%%: error correction on", audioLoss);
        } else if (m_fec && audioLoss == 0 && ++m_cleanAudioSeconds >= 5) {
            m_fec = false;
            __LogFunc(KEZ_LEVEL_INFO, kAudio, L"error correction off");
        }
        // Five clean seconds in a row are needed to switch error correction off; even 1% of loss
        // starts the count again. The loss that switches it on clears the count in the same call.
        if (audioLoss > 0) {
            m_cleanAudioSeconds = 0;
        }
        // Chosen after the switch above, so a change of error correction takes effect in the next
        // second. Loss above 10% takes the lean rate even with error correction on.
        m_audioBps = audioLoss > 10 ? 24000 : (m_fec ? 40000 : 32000);

        // Video: cut the bit rate on loss, win it back slowly.
        if (videoSendLoss > 5 && m_sendKbps > kMinVideoKbps) {
            // A cut takes away a fifth, 600 to 480 kbps, and stops at the floor: 130 would give
            // 104 and becomes 120.
            m_sendKbps = std::max(kMinVideoKbps, m_sendKbps * 4 / 5);
            ++m_facts.bitRateCuts;
            // The next frame sent becomes an I-frame; VideoFramesDue clears the flag as it uses
            // it.
            m_keyFrameRequested = true;
            __LogFunc(KEZ_LEVEL_INFO, kNet, L"send loss %u%%: video bit rate lowered to %u kbps", videoSendLoss,
                      m_sendKbps);
        } else if (videoSendLoss == 0 && m_sendKbps < m_maxKbps && m_seconds % 3 == 0) {
            // Only every third second without loss adds 30 kbps, so the way back from 480 to 600
            // takes four raises. Loss of 1 to 5% leaves the rate alone.
            m_sendKbps = std::min(m_maxKbps, m_sendKbps + 30);
            ++m_bitRateRaises;
        }
        if (videoRecvLoss > 5) {
            // The far end's rate follows the same steps, but neither its cuts nor its raises are
            // counted.
            m_recvKbps = std::max(kMinVideoKbps, m_recvKbps * 4 / 5);
        } else if (videoRecvLoss == 0 && m_seconds % 3 == 0) {
            m_recvKbps = std::min(m_maxKbps, m_recvKbps + 30);
        }
    }

    const DemoOptions& m_options;
    CKezReport& m_report;
    SeededRandom m_random;
    CallFacts m_facts;

    uint32_t m_audioConnectMs = 0, m_firstPacketMs = 0, m_firstFrameMs = 0, m_ownVideoOkMs = 0;
    uint32_t m_cameraOffMs = 0xFFFFFFFF, m_cameraOnMs = 0xFFFFFFFF;
    bool m_cameraOffSeen = false, m_cameraOnSeen = false;
    uint32_t m_baseDelayMs = 0;
    uint32_t m_seconds = 0;

    PathState m_send, m_recv;
    uint32_t m_burstSecondsLeft = 0, m_burstPerMille = 0;
    uint32_t m_cpuSpikeLeft = 0;

    uint32_t m_audioBps = 32000;
    bool m_fec = false;
    uint32_t m_cleanAudioSeconds = 0;

    uint32_t m_maxKbps = 0, m_sendKbps = 0, m_recvKbps = 0, m_bitRateRaises = 0;
    uint32_t m_sendFrames = 0, m_recvFrames = 0;
    bool m_keyFrameRequested = false, m_waitingForKeyFrame = false, m_resendThisSecond = false;
    uint32_t m_keyFramesRequested = 0, m_framesDropped = 0;
    uint32_t m_shownThisSecond = 0, m_lastShownMs = 0, m_maxGapMs = 0;
};

}  // namespace

// The temporary object lives until Run has returned, so the references it keeps stay valid
// throughout, and the facts are handed back as a copy.
CallFacts SimulateCall(const DemoOptions& options, CKezReport& report) { return CallSimulation(options, report).Run(); }
