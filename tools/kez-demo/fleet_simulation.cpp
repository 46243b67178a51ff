/*
 * Generates simulated calls on several threads and writes them in index order to one new call
 * report file. DescribeFleetCall derives a call from the seed and its index alone, so no worker
 * depends on another. WriteFleet's workers claim chunks of calls, simulate them and park the
 * results in a ring, while the calling thread takes the chunks out in order and appends them. The
 * ring, the count of chunks written and the stop flag change only under one mutex, and two
 * condition variables signal a finished chunk and free room.
 */
#include "fleet_simulation.h"

#if defined(_WIN32)
#include <io.h>
#define KEZ_ISATTY _isatty
#else
#include <unistd.h>
#define KEZ_ISATTY isatty
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "call_simulation.h"
#include "host/call_report_file.h"
#include "seeded_random.h"

// Must equal a name in kVersions, or no call takes the regressed branch in DescribeFleetCall.
const char* const kRegressedVersion = "5.3.0";

namespace {

struct Weighted {
    const char* name;
    uint32_t weight;
};

// Versions roll out over the period: a version's share grows from its release day on.
struct Version {
    const char* name;
    double releasedAt;  // share of the period
};
// Kept in release order, since DescribeFleetCall weights a version by its position. One entry
// needs releasedAt 0.0, or a call at the very start has no version to pick.
const Version kVersions[] = {{"5.1.2", 0.0}, {"5.2.0", 0.0}, {"5.3.0", 0.3}, {"5.3.1", 0.7}};
const Weighted kPlatforms[] = {{"windows", 35}, {"macos", 15}, {"android", 30}, {"ios", 18}, {"linux", 2}};
const Weighted kRegions[] = {{"eu-west", 35}, {"us-east", 30}, {"ap-south", 20}, {"sa-east", 15}};
const int64_t kFirstDayUtcMs = 1767225600000;  // 2026-01-01
constexpr uint32_t kSimulatedSecondsMax = 90;  // the shares settle well within this

// Draws x below the sum of the weights and takes off each weight it passes. For kRegions and x =
// 70: 70 - 35 = 35, 35 - 30 = 5, and 5 is below 20, so the result is ap-south.
template <std::size_t N>
const char* Pick(const Weighted (&list)[N], SeededRandom& r) {
    uint32_t total = 0;
    for (const Weighted& w : list) total += w.weight;
    uint32_t x = r.Between(0, total - 1);
    for (const Weighted& w : list) {
        if (x < w.weight) return w.name;
        x -= w.weight;
    }
    return list[0].name;
}

bool Mobile(const std::string& platform) { return platform == "android" || platform == "ios"; }

// One generator step scatters the combined value, so that neighbouring indexes do not start from
// neighbouring states.
uint64_t Mix(uint64_t a, uint64_t b) {
    SeededRandom r(a * 0x9E3779B97F4A7C15ull ^ b);
    return r.Next();
}

}  // namespace

FleetCall DescribeFleetCall(const FleetOptions& options, uint64_t index) {
    // The order of the draws is part of the result: a draw added or removed here changes the
    // values drawn after it in the same call.
    SeededRandom r(Mix(options.seed, index));
    FleetCall c;
    kez::host::CallInfo& info = c.info;
    const uint64_t periodMs = uint64_t(options.days) * 86400000ull;
    // The period is a divisor here and below, so days must be at least 1.
    const uint64_t at = r.Next() % periodMs;
    info.startUtcMs = kFirstDayUtcMs + int64_t(at);
    const double when = double(at) / double(periodMs);
    std::vector<const Version*> out;
    for (const Version& v : kVersions)
        if (v.releasedAt <= when) out.push_back(&v);
    // Newer versions take more of the calls: weights 1, 2, 3, ...
    uint32_t total = uint32_t(out.size() * (out.size() + 1) / 2), x = r.Between(0, total - 1), k = 0;
    while (x >= k + 1) x -= ++k;
    // With four versions out, x is 0 to 9: 0 gives the oldest, 1 and 2 the second, 3 to 5 the
    // third, 6 to 9 the newest.
    info.clientVersion = out[std::min<std::size_t>(k, out.size() - 1)]->name;
    info.platform = Pick(kPlatforms, r);
    info.region = Pick(kRegions, r);
    const uint32_t n = r.Between(0, 99);
    if (Mobile(info.platform))
        info.network = n < 55 ? "wifi" : "cellular";
    else
        info.network = n < 60 ? "wifi" : n < 95 ? "wired" : "cellular";
    // Most calls are short, a few last an hour.
    const uint32_t minutes = r.Chance(50000) ? r.Between(20, 60) : r.Between(0, 3) + r.Between(0, 12);
    info.durationMs = minutes * 60000 + r.Between(5000, 59999);
    info.callId = "s" + std::to_string(options.seed) + "-" + std::to_string(index + 1);
    info.tags = {{"media", r.Chance(100000) ? "audio-only" : "video"}};
    if (r.Chance(200000)) info.tags.push_back({"meeting", r.Chance(500000) ? "large" : "small"});

    const bool wired = info.network == "wired", wifi = info.network == "wifi";
    // Loss comes in bursts; most calls meet none.
    uint32_t loss = wired ? 0 : wifi ? (r.Chance(150000) ? 1 : 0) : (r.Chance(350000) ? r.Between(1, 2) : 0);
    uint32_t jitter = wired ? r.Between(2, 8) : wifi ? r.Between(4, 16) : r.Between(8, 24);
    if (info.region == "ap-south" || info.region == "sa-east") jitter += 6;
    // Comes after the regional jitter, which is therefore doubled too: 24 + 6 in ap-south becomes
    // 30 * 2 + 30 = 90 ms. A call without loss still gets 3 to 7 percent.
    if (info.clientVersion == kRegressedVersion && info.network == "cellular") {
        loss = loss * 2 + r.Between(3, 7);
        jitter = jitter * 2 + 30;
    }
    c.lossPercent = std::min<uint32_t>(loss, 50);
    c.jitterMs = jitter;
    c.fps = Mobile(info.platform) ? 15 : 24;
    // Older phones run hot now and then.
    c.cpuSpikePpm = Mobile(info.platform) ? 1500 : 300;
    // An hour-long call keeps its full durationMs in info but is simulated for 90 s only.
    c.seconds = std::min<uint32_t>(kSimulatedSecondsMax, info.durationMs / 1000);
    c.callSeed = uint32_t(r.Next());
    return c;
}

namespace {

struct SimulatedCall {
    std::array<unsigned char, kez::host::kCallRecordSize> record;
    kez::host::CallInfo info;
};

// A ring slot. The worker sets done once calls is filled, and the writer clears it when it has
// taken them; both hold the mutex.
struct Chunk {
    std::vector<SimulatedCall> calls;
    bool done = false;
};

constexpr uint64_t kChunkCalls = 256;

}  // namespace

bool WriteFleet(const FleetOptions& options, std::string& error) {
    std::error_code ec;
    // Looks at the link itself and not its target, so a dangling symbolic link also counts as
    // existing.
    if (std::filesystem::symlink_status(options.out, ec).type() != std::filesystem::file_type::not_found) {
        error = ShownPath(options.out) + " exists already; a fleet is written to a new file";
        return false;
    }
    kez::host::CallReportFile file;
    if (!file.Open(options.out, error)) return false;

    // Rounded up, so 1000 calls make 4 chunks, the last one holding 232.
    const uint64_t chunks = (options.calls + kChunkCalls - 1) / kChunkCalls;
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    // Workers run at most this far ahead of the writer, so that memory stays bounded.
    const size_t window = size_t(threads) * 4;
    std::vector<Chunk> ring(window);
    // The ring slot of chunk `c`: below `window`, so a size_t on every build.
    auto slot = [&](uint64_t c) -> Chunk& { return ring[static_cast<size_t>(c % window)]; };
    std::mutex mutex;
    std::condition_variable ready, room;
    std::atomic<uint64_t> nextChunk{0};
    uint64_t written = 0;
    bool failed = false, stop = false;
    std::string workerError;

    auto work = [&] {
        std::unique_ptr<CKezReport> report;
        for (;;) {
            const uint64_t c = nextChunk.fetch_add(1);
            if (c >= chunks) return;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Chunk c shares its slot with chunk c - window, so it has to wait until that one
                // is written. The chunk the writer needs next always passes this test, so the two
                // sides cannot wait for each other forever.
                room.wait(lock, [&] { return c < written + window || stop; });
                if (stop) return;
            }
            std::vector<SimulatedCall> calls;
            const uint64_t end = std::min(options.calls, (c + 1) * kChunkCalls);
            for (uint64_t i = c * kChunkCalls; i < end; ++i) {
                FleetCall call = DescribeFleetCall(options, i);
                DemoOptions demo;
                demo.seconds = std::max<uint32_t>(call.seconds, 1);
                demo.seed = call.callSeed;
                demo.lossPercent = call.lossPercent;
                demo.jitterMs = std::min<uint32_t>(call.jitterMs, 1000);
                demo.fps = call.fps;
                demo.cpuSpikePpm = call.cpuSpikePpm;
                report.reset(new CKezReport());
                const CallFacts facts = SimulateCall(demo, *report);
                _NewGrossReportStruct record;
                report->GetGrossReport(&record);
                // The milestones in simulated time, so that a seed gives the same file.
                if (record.ulAudioConnectTime) record.ulAudioConnectTime = facts.audioConnectMs;
                if (record.ulOpPktOkTime) record.ulOpPktOkTime = facts.firstPacketMs;
                if (record.ulOpVideoOkTime) record.ulOpVideoOkTime = facts.firstFrameMs;
                calls.emplace_back();
                static_assert(sizeof record == kez::host::kCallRecordSize, "one record");
                std::memcpy(calls.back().record.data(), &record, sizeof record);
                calls.back().info = std::move(call.info);
            }
            std::lock_guard<std::mutex> lock(mutex);
            // Only the hand-over needs the lock; the simulation above runs without it.
            slot(c).calls = std::move(calls);
            slot(c).done = true;
            ready.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

    const bool terminal = KEZ_ISATTY(2) != 0;
    const auto started = std::chrono::steady_clock::now();
    auto shown = started;
    std::vector<SimulatedCall> calls;
    while (written < chunks) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return slot(written).done; });
            calls.swap(slot(written).calls);
            // Cleared before written moves on, or the writer would take the slot for finished when
            // its turn comes round again.
            slot(written).done = false;
        }
        // One append per call, as a host appends its calls.
        for (const SimulatedCall& call : calls)
            if (!failed && !file.Append(call.record.data(), call.info, workerError)) failed = true;
        if (failed) break;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++written;
            room.notify_all();
        }
        const auto now = std::chrono::steady_clock::now();
        if (terminal && now - shown > std::chrono::milliseconds(200)) {
            shown = now;
            // The last chunk may be partial, hence the cap: 1000 calls end at 1000, not 4 * 256 =
            // 1024.
            std::fprintf(stderr, "\rkez-demo: %llu of %llu calls",
                         (unsigned long long)std::min(options.calls, written * kChunkCalls),
                         (unsigned long long)options.calls);
        }
    }
    {
        // After a failed append, workers may be waiting for room that will never come; stop wakes
        // them and they return. The joins must come before the ring and mutex they use go out of
        // scope.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        room.notify_all();
    }
    for (auto& t : pool) t.join();
    if (terminal) std::fprintf(stderr, "\r%60s\r", "");
    if (failed) {
        error = "cannot write the fleet to " + ShownPath(options.out) + ": " + workerError;
        return false;
    }
    return true;
}
