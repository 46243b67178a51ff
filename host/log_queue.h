// Internal to the host kit: the layout of AsyncFileListener's queue, a ring of 64-byte cells in the
// process's memory or in a mapped "<log>-queue" file, where what a logging thread stored
// survives the process.
//
// Each line is one record of whole cells, wrapping at the end of the ring:
//   seq (8) cells (4) reserveCheck (4) droppedAfter (4) level (4) timeNs (8) threadId (8)
//   textBytes (4) check (4) commit (4) unused (4), then the text in UTF-8, zero-padded to 8
// bytes (in version 1 files, which recovery still reads, the wide text).
// The first three are set under the sink's lock when the room is taken, the sequence numbers
// rising by one per record; the logging thread then fills in the line, its check over all
// of it, and last stores `commit` (release), so that a record with a valid commit and check
// is a whole line. A record's cells are taken back only after its line is in the log file
// and the header's mark says so.
//
// The file form starts with a header page: magic, version, cell and wchar_t size, cell
// count, and the mark, kept twice and switched by a generation number so that a half-stored
// mark is never read: the first unwritten sequence number and its cell, and the log file's
// size and identity right after the lines before it were written and flushed.
#ifndef KEZTRACE2_HOST_LOG_QUEUE_H
#define KEZTRACE2_HOST_LOG_QUEUE_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kez::host::logqueue {

constexpr size_t kCellBytes = 64;
constexpr size_t kHeaderBytes = 4096;

struct Mark {
    uint64_t nextSeq = 1;   // every record before this one is in the log file
    uint64_t headCell = 0;  // where that record starts
    uint64_t logSize = 0;   // the live log file's size then
    uint64_t logIdentity = 0;
    uint64_t check = 0;
};

struct Record {
    std::chrono::system_clock::time_point when;
    unsigned int level = 0;
    uint64_t threadId = 0;
    uint32_t droppedAfter = 0;  // lines dropped at a full queue while this was the newest
    uint32_t cells = 0;
    std::string text;  // UTF-8
};

// Cells of ring memory, 8-byte aligned; `checked` computes the check each record carries (a
// queue in the process's memory does without).
class Ring {
public:
    // `wide`: a version 1 ring, whose records hold wide text (read only). The `cellCount`
    // cells are in memory at `cells`, so their bytes, and every cell's offset, fit a size_t.
    Ring(unsigned char* cells, uint64_t cellCount, bool checked, bool wide = false);

    uint64_t CellCount() const { return m_cellCount; }
    // Cells a line of `bytes` bytes of UTF-8 takes.
    static uint64_t CellsFor(size_t bytes);
    // The UTF-8 bytes of the first `chars` characters of `text`, at most `limit`: `chars` is
    // cut to the characters that fit.
    static size_t Utf8Bytes(const wchar_t* text, size_t& chars, size_t limit);
    // The longest line one record holds, in bytes: the whole ring.
    size_t MaxBytes() const;

    // Takes `cells` cells from `cell` on for record `seq` (under the owner's lock).
    void Reserve(uint64_t cell, uint64_t seq, uint32_t cells);
    // Counts a line dropped behind the record at `cell` (under the owner's lock).
    void AddDropped(uint64_t cell);
    // Stores the line, `chars` characters that Utf8Bytes measured, into a reserved record and
    // commits it.
    void Fill(uint64_t cell, uint64_t seq, std::chrono::system_clock::time_point when, unsigned int level,
              uint64_t threadId, const wchar_t* text, size_t chars);

    // True while the record's room is taken: false once a fault has taken its memory away.
    bool IsReserved(uint64_t cell, uint64_t seq) const;
    // The cells the record at `cell` says it takes.
    uint32_t CellsAt(uint64_t cell) const;
    // True once the record's Fill is complete (acquire).
    bool IsCommitted(uint64_t cell, uint64_t seq) const;
    void Read(uint64_t cell, Record& out) const;

    // For a queue left behind: what is at `cell` when record `seq` is looked for there.
    enum class Found {
        End,    // no record `seq`: the queue ends here
        Torn,   // room taken, but the line never completed (its OnLog had not returned)
        Whole,  // a complete, committed line
    };
    Found Inspect(uint64_t cell, uint64_t seq, uint32_t& cells) const;

private:
    // The byte offset of `cell`, which is below CellCount().
    size_t Offset(uint64_t cell) const { return static_cast<size_t>(cell) * kCellBytes; }
    unsigned char* At(uint64_t cell) const { return m_cells + Offset(cell); }
    // Text byte `offset` of the record at `cell`, wrapping at the end of the ring.
    unsigned char* TextAt(uint64_t cell, size_t offset) const;
    uint32_t ContentCheck(uint64_t cell) const;

    unsigned char* m_cells;
    uint64_t m_cellCount;
    size_t m_ringBytes;
    bool m_checked;
    bool m_wide;
};

// The header page of a queue file.
bool HeaderValid(const unsigned char* file, size_t fileBytes);
void InitHeader(unsigned char* file, uint64_t cellCount, const Mark& first);
uint64_t HeaderCellCount(const unsigned char* file);
// True for a version 1 file, whose records hold wide text.
bool HeaderWide(const unsigned char* file);
void StoreMark(unsigned char* file, Mark mark);
bool LoadMark(const unsigned char* file, Mark& mark);

}  // namespace kez::host::logqueue

#endif
