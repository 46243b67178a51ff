#include "trace/read_write_gate.h"

#include <gtest/gtest.h>

#include "blocking_probe.h"

namespace {

class ReadWriteGateTest : public ::testing::Test {
protected:
    CReadWriteGate m_oGate;
};

TEST_F(ReadWriteGateTest, FreshGateAdmitsWriterAndReaderAtOnce) {
    BlockingProbe writer([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    ASSERT_TRUE(writer.Finishes());
    BlockingProbe reader([&] {
        m_oGate.BeginRead();
        m_oGate.EndRead();
    });
    ASSERT_TRUE(reader.Finishes());
}

TEST_F(ReadWriteGateTest, ReaderEntersWhileWriterWaitsAndWriterWaitsForAllReaders) {
    m_oGate.BeginRead();  // reader A
    BlockingProbe writer([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    ASSERT_TRUE(writer.StaysBlocked());

    BlockingProbe readerB([&] { m_oGate.BeginRead(); });
    ASSERT_TRUE(readerB.Finishes()) << "no writer preference: B joins A at once";

    m_oGate.EndRead();  // A leaves, B still inside
    EXPECT_TRUE(writer.StaysBlocked());
    m_oGate.EndRead();  // B leaves
    EXPECT_TRUE(writer.Finishes());
}

TEST_F(ReadWriteGateTest, ReaderWaitsForWriter) {
    m_oGate.BeginWrite();
    BlockingProbe reader([&] {
        m_oGate.BeginRead();
        m_oGate.EndRead();
    });
    ASSERT_TRUE(reader.StaysBlocked());
    m_oGate.EndWrite();
    EXPECT_TRUE(reader.Finishes());
}

TEST_F(ReadWriteGateTest, WriterExcludesSecondWriter) {
    m_oGate.BeginWrite();
    BlockingProbe second([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    ASSERT_TRUE(second.StaysBlocked());
    m_oGate.EndWrite();
    EXPECT_TRUE(second.Finishes());
}

// The last reader puts the token back once: one writer gets in, a second one must wait.
TEST_F(ReadWriteGateTest, TokenReturnedOnceWhenLastReaderLeaves) {
    m_oGate.BeginRead();
    m_oGate.BeginRead();
    m_oGate.EndRead();
    m_oGate.EndRead();

    BlockingProbe first([&] { m_oGate.BeginWrite(); });
    ASSERT_TRUE(first.Finishes());
    BlockingProbe second([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    ASSERT_TRUE(second.StaysBlocked()) << "the token was doubled";
    m_oGate.EndWrite();
    EXPECT_TRUE(second.Finishes());
}

// An unmatched EndRead leaves the gate free with no reader counted: a writer still has it
// alone, and a reader arriving meanwhile waits for the token.
TEST_F(ReadWriteGateTest, UnmatchedEndReadLeavesGateFreeWithNoReaders) {
    m_oGate.EndRead();
    BlockingProbe writer([&] { m_oGate.BeginWrite(); });
    ASSERT_TRUE(writer.Finishes());

    BlockingProbe secondWriter([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    BlockingProbe reader([&] {
        m_oGate.BeginRead();
        m_oGate.EndRead();
    });
    EXPECT_TRUE(secondWriter.StaysBlocked());
    EXPECT_TRUE(reader.StaysBlocked()) << "the reader count went below zero";
    m_oGate.EndWrite();
    EXPECT_TRUE(secondWriter.Finishes());
    EXPECT_TRUE(reader.Finishes());
}

// A writer's EndWrite while a reader is counted (only possible by misuse) leaves the token
// with the readers.
TEST_F(ReadWriteGateTest, EndWriteWhileReadersCountedLeavesTokenAlone) {
    m_oGate.BeginRead();
    m_oGate.EndWrite();
    BlockingProbe writer([&] {
        m_oGate.BeginWrite();
        m_oGate.EndWrite();
    });
    EXPECT_TRUE(writer.StaysBlocked());
    m_oGate.EndRead();
    EXPECT_TRUE(writer.Finishes());
}

}  // namespace
