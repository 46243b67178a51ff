// The version gate, step by step: which read sections a writer waits for, and what readers
// see. Each case is a script of steps on named readers and writers; a writer publishes its
// version and waits for the readers on a thread of its own. A reader that is to count as
// arriving after a publication begins after a Blocked step of that writer: a reader that
// begins in the instant between the publication and the writer's phase flip is waited for
// too.
#include "trace/version_gate.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blocking_probe.h"

namespace {

enum class Op {
    Begin,    // the reader begins a section and reads the version
    End,      // the reader ends its section
    Write,    // the writer takes the writer lock and publishes its version, then waits
              // for the readers and frees the old version on a thread of its own
    Blocked,  // the writer has not returned yet
    Done,     // the writer returns
    Sees,     // the reader's version is this writer's (an empty name: the first version)
};

struct Step {
    Op op;
    std::string who;
    std::string what = "";
};

struct Interleaving {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Interleaving& c, std::ostream* os) { *os << c.name; }

// A version that knows when it has been freed.
struct Version {
    std::string writer;
    bool* pbFreed;
};

class VersionGateTest : public ::testing::TestWithParam<Interleaving> {
protected:
    CVersionGate m_oGate;
    Version* m_pCurrent = nullptr;
};

TEST_P(VersionGateTest, WritersWaitOnlyForEarlierReaders) {
    std::map<std::string, bool> freed;  // by writer name; "" is the first version
    m_pCurrent = new Version{"", &freed[""]};
    struct Reader {
        uint32_t uTicket;
        Version* pSeen;
    };
    std::map<std::string, std::vector<Reader>> readers;  // nested sections stack up
    std::map<std::string, std::unique_ptr<BlockingProbe>> writers;

    for (const Step& s : GetParam().steps) {
        SCOPED_TRACE(std::string(s.who) + " " + s.what);
        switch (s.op) {
        case Op::Begin: {
            uint32_t uTicket = m_oGate.BeginRead();
            Version* pSeen = CVersionGate::ReadVersion(&m_pCurrent);
            readers[s.who].push_back({uTicket, pSeen});
            break;
        }
        case Op::End: {
            ASSERT_FALSE(readers[s.who].empty());
            Reader r = readers[s.who].back();
            readers[s.who].pop_back();
            EXPECT_FALSE(*r.pSeen->pbFreed) << "freed while a reader held it";
            m_oGate.EndRead(r.uTicket);
            break;
        }
        case Op::Sees:
            ASSERT_FALSE(readers[s.who].empty());
            EXPECT_EQ(readers[s.who].back().pSeen->writer, s.what);
            EXPECT_FALSE(*readers[s.who].back().pSeen->pbFreed);
            break;
        case Op::Write: {
            bool* pbFreed = &freed[s.who];
            std::string name = s.who;
            auto pPublished = std::make_shared<std::promise<void>>();
            std::future<void> published = pPublished->get_future();
            writers[s.who] = std::make_unique<BlockingProbe>([this, name, pbFreed, pPublished] {
                m_oGate.BeginWrite();
                Version* pOld = CVersionGate::PublishVersion(&m_pCurrent, new Version{name, pbFreed});
                pPublished->set_value();
                m_oGate.WaitForReaders();
                *pOld->pbFreed = true;
                delete pOld;
                m_oGate.EndWrite();
            });
            // A writer that waits for another writer publishes later; the next steps of
            // such a script do not depend on it.
            published.wait_for(kBlockedFor);
            break;
        }
        case Op::Blocked: EXPECT_TRUE(writers[s.who]->StaysBlocked()) << "the writer did not wait"; break;
        case Op::Done: EXPECT_TRUE(writers[s.who]->Finishes()) << "the writer is stuck"; break;
        }
    }
    for (auto& w : writers) ASSERT_TRUE(w.second->Finishes());
    for (auto& r : readers) EXPECT_TRUE(r.second.empty()) << "the script leaves a section open";
    delete m_pCurrent;
}

const Step Begin(const char* r) { return {Op::Begin, r}; }
const Step End(const char* r) { return {Op::End, r}; }
const Step Write(const char* w) { return {Op::Write, w}; }
const Step Blocked(const char* w) { return {Op::Blocked, w}; }
const Step Done(const char* w) { return {Op::Done, w}; }
const Step Sees(const char* r, const char* w) { return {Op::Sees, r, w}; }

INSTANTIATE_TEST_SUITE_P(
    Steps, VersionGateTest,
    ::testing::Values(Interleaving{"NoReaderWriterReturnsAtOnce",
                                   {Write("W"), Done("W"), Begin("R"), Sees("R", "W"), End("R")}},
                      Interleaving{"FinishedReaderIsNotWaitedFor", {Begin("R"), End("R"), Write("W"), Done("W")}},
                      Interleaving{"ReaderInsideAtPublicationHoldsWriter",
                                   {Begin("R"), Write("W"), Blocked("W"), Sees("R", ""), End("R"), Done("W")}},
                      // The writer waits out the old reader only: one arriving later enters at once, sees the
                      // new version, and may stay inside after the writer has returned.
                      Interleaving{"LaterReaderEntersAtOnceAndIsNotWaitedFor",
                                   {Begin("Old"), Write("W"), Blocked("W"), Begin("New"), Sees("New", "W"), End("Old"),
                                    Done("W"), Sees("New", "W"), End("New")}},
                      // Nested sections: the inner one begun after the publication sees the new version; the
                      // outer one still holds the writer after the inner one has ended.
                      Interleaving{"NestedSectionAfterPublicationSeesNewOuterHoldsWriter",
                                   {Begin("R"), Write("W"), Blocked("W"), Begin("R"), Sees("R", "W"), End("R"),
                                    Blocked("W"), Sees("R", ""), End("R"), Done("W")}},
                      Interleaving{"SeveralOldReadersAllWaitedFor",
                                   {Begin("A"), Begin("B"), Begin("C"), Write("W"), End("B"), Blocked("W"), End("A"),
                                    Blocked("W"), End("C"), Done("W")}},
                      // Writers one after the other: the second waits for the first, whose reader holds it.
                      Interleaving{"SecondWriterWaitsForFirst",
                                   {Begin("R"), Write("W1"), Blocked("W1"), Write("W2"), Blocked("W2"), End("R"),
                                    Done("W1"), Done("W2"), Begin("S"), Sees("S", "W2"), End("S")}},
                      // A reader that entered after the first writer's flip uses the other counter set; the
                      // second writer must wait for it there.
                      Interleaving{"ReaderOfOtherSetHoldsNextWriter",
                                   {Begin("R1"), Write("W1"), Blocked("W1"), Begin("R2"), End("R1"), Done("W1"),
                                    Write("W2"), Blocked("W2"), Sees("R2", "W1"), End("R2"), Done("W2")}},
                      // Three writers while a reader stays across the first two in turn.
                      Interleaving{"ReadersAcrossManyFlips",
                                   {Begin("A"), Write("W1"), Blocked("W1"), Begin("B"), End("A"), Done("W1"),
                                    Write("W2"), Blocked("W2"), Begin("C"), End("B"), Done("W2"), Write("W3"),
                                    Blocked("W3"), Sees("C", "W2"), End("C"), Done("W3")}}));

// Readers spread over the counter slots by where their stack lies: threads a few stacks
// apart rarely share one, and one thread's nested frames stay on a valid slot.
TEST(VersionGateSlotTest, StacksOfDifferentThreadsSpreadOverSlots) {
    for (uintptr_t uStep : {uintptr_t(1) << 20, uintptr_t(0x801000)}) {  // 1 MB and 8 MB + a guard page
        const uint32_t nSlots = CVersionGate::kSlots;
        std::vector<int> used(nSlots);
        int nShared = 0;
        for (uintptr_t t = 0; t < 16; ++t) {
            uint32_t uSlot =
                CVersionGate::SlotOfStack(uintptr_t(0x7f0000000000ull >> (sizeof(void*) == 4 ? 24 : 0)) + t * uStep);
            ASSERT_LT(uSlot, nSlots);
            nShared += used[uSlot]++ > 0;
        }
        EXPECT_EQ(nShared, 0) << "step " << uStep;
    }
}

}  // namespace
