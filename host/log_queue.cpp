/*
 * Lays out log records in a ring of equal cells over memory the caller supplies, with a header
 * that describes the ring and holds a Mark. A record goes through Reserve, which claims its cells
 * for a sequence number, then Fill, which writes the contents and commits last, and is then read
 * by Read once IsCommitted says so. Inspect judges records by their stored check values instead.
 * Nothing here takes a lock, so callers must see to it that no two threads reserve or fill the
 * same cells.
 */
#include "log_queue.h"

#include <cstring>

namespace kez::host::logqueue {
namespace {

// Offsets within a record's first cell.
constexpr size_t kSeq = 0, kCells = 8, kReserveCheck = 12, kDropped = 16, kLevel = 20, kTime = 24, kThread = 32,
                 kTextBytes = 40, kCheck = 44, kCommit = 48, kText = 56;
// Since the fixed part never wraps around the ring's end, its fields can be reached directly; only
// the text needs wrap handling. The 8-byte fields lie at multiples of 8, so the cells must be
// aligned to 8 as well.
static_assert(kText <= kCellBytes, "a record's fixed part fits its first cell");

// Offsets within the header page.
constexpr char kMagic[8] = {'K', 'e', 'z', 'Q', 'u', 'e', 'u', 'e'};
// Version 1 rings hold wchar_t text, which Read converts; InitHeader writes version 2 only.
constexpr uint32_t kVersion = 2, kWideVersion = 1;
constexpr size_t kHVersion = 8, kHCellBytes = 12, kHWcharBytes = 16, kHCellCount = 24, kHGeneration = 32, kHMarks = 40,
                 kMarkBytes = 5 * 8;
static_assert(kHMarks + 2 * kMarkBytes <= kHeaderBytes, "the header fits its page");
static_assert(sizeof(Mark) == kMarkBytes, "a mark is five words");

template <typename T>
T& Field(unsigned char* base, size_t offset) {
    return *reinterpret_cast<T*>(base + offset);
}
template <typename T>
const T& Field(const unsigned char* base, size_t offset) {
    return *reinterpret_cast<const T*>(base + offset);
}

// Spreads the input bits over the whole word. Each step can be reversed, so different inputs give
// different 64-bit results, and 0 stays 0.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// Ties the cell count to the sequence number, so that a count left from another record in this
// cell does not match.
uint32_t ReserveCheck(uint64_t seq, uint32_t cells) {
    return static_cast<uint32_t>(Mix(seq ^ (static_cast<uint64_t>(cells) << 40) ^ 0x52455345u));
}

// Depends on the sequence number, so the commit of an earlier record in the same cell does not
// count for the new one.
uint32_t CommitValue(uint64_t seq) { return static_cast<uint32_t>(Mix(seq ^ 0x434f4d4d4954ull)); }

// The final | 1 keeps the check from being zero, so a mark of all zeros is not valid. Each field
// is mixed in on top of the others before it, which makes their order count.
uint64_t MarkCheck(const Mark& m) { return Mix(Mix(Mix(Mix(m.nextSeq) ^ m.headCell) ^ m.logSize) ^ m.logIdentity) | 1; }

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
size_t Padded(size_t bytes) { return (bytes + 7) & ~size_t(7); }

// A running sum of sums over 64-bit words: stale or zeroed words anywhere change it.
struct WordSum {
    uint64_t a = 0, b = 0;
    void Add(uint64_t word) {
        a += word;
        // Adding the running sum makes the order count: the words 1, 2 end with b = 4, but 2, 1
        // with b = 5, though a is 3 both times.
        b += a;
    }
    void AddBytes(const unsigned char* p, size_t bytes) {
        // Reads whole words, so `bytes` must be a multiple of 8; callers pass padded lengths.
        for (size_t i = 0; i < bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            Add(word);
        }
    }
    uint32_t Value() const { return static_cast<uint32_t>(Mix(a ^ Mix(b))); }
};

// The code point at text[i], UTF-16 pairs joined where wchar_t has 16 bits; a lone surrogate or
// a value beyond U+10FFFF is U+FFFD. `units` tells how many units it took.
uint32_t CodePointAt(const wchar_t* text, size_t i, size_t chars, size_t& units) {
    units = 1;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
    uint32_t c = static_cast<uint32_t>(text[i]);
    if (sizeof(wchar_t) == 2) {
        c &= 0xFFFF;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low < 0xE000) {
                units = 2;
                // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // U+1F600.
                return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            }
        }
    }
    return (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF ? 0xFFFD : c;
}

// Must agree with EncodeUtf8: Utf8Bytes measures a text with this function, and Fill then writes
// it with the other.
size_t Utf8Length(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

size_t EncodeUtf8(uint32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | c >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    // For example, U+20AC becomes E2 82 AC.
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | c >> 12);
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | c >> 18);
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

Ring::Ring(unsigned char* cells, uint64_t cellCount, bool checked, bool wide)
    : m_cells(cells),
      m_cellCount(cellCount),
      m_ringBytes(static_cast<size_t>(cellCount) * kCellBytes),
      m_checked(checked),
      m_wide(wide) {}

uint64_t Ring::CellsFor(size_t bytes) {
    // Fixed part and padded text, rounded up to whole cells. Empty text still takes one cell. The
    // sum is done in 64 bits so that a large size does not wrap where size_t is narrower.
    return (kText + ((static_cast<uint64_t>(bytes) + 7) & ~uint64_t(7)) + kCellBytes - 1) / kCellBytes;
}

size_t Ring::Utf8Bytes(const wchar_t* text, size_t& chars, size_t limit) {
    // The ASCII start of the line, most often all of it, in one tight loop.
    const size_t ascii = chars < limit ? chars : limit;
    // On entry `chars` is the length of the text, on return the number of units that fit into
    // `limit` bytes. The cut never falls inside a code point: for U+0061, U+00E9, U+20AC and a
    // limit of 4, the result is 3 bytes and chars = 2, as the third would need 3 more bytes.
    size_t i = 0;
    while (i < ascii && static_cast<uint32_t>(text[i]) < 0x80) ++i;
    size_t bytes = i;
    while (i < chars) {
        if (static_cast<uint32_t>(text[i]) < 0x80) {  // the common case, one byte
            if (bytes == limit) break;
            ++bytes;
            ++i;
            continue;
        }
        size_t units = 1;
        const size_t length = Utf8Length(CodePointAt(text, i, chars, units));
        if (bytes + length > limit) break;
        bytes += length;
        i += units;
    }
    chars = i;
    return bytes;
}

// The text size of one record that takes up the whole ring. The ring needs at least one cell, or
// the subtraction would wrap.
size_t Ring::MaxBytes() const { return m_ringBytes - kText; }

unsigned char* Ring::TextAt(uint64_t cell, size_t offset) const {
    size_t position = Offset(cell) + kText + offset;
    // One subtraction is enough, as a text of at most MaxBytes passes the ring's end no more than
    // once.
    if (position >= m_ringBytes) {
        position -= m_ringBytes;
    }
    return m_cells + position;
}

void Ring::Reserve(uint64_t cell, uint64_t seq, uint32_t cells) {
    unsigned char* head = At(cell);
    Field<uint64_t>(head, kSeq) = seq;
    Field<uint32_t>(head, kCells) = cells;
    Field<uint32_t>(head, kReserveCheck) = ReserveCheck(seq, cells);
    // Cleared here because AddDropped only counts up from what it finds.
    Field<uint32_t>(head, kDropped) = 0;
    // The complement can never equal the value IsCommitted looks for, so nothing left in the cell
    // passes as a commit while the record is being filled.
    __atomic_store_n(&Field<uint32_t>(head, kCommit), ~CommitValue(seq), __ATOMIC_RELAXED);
}

// A plain increment, so calls for one cell must not overlap. The count is not part of
// ContentCheck, so it may still grow after the record is committed.
void Ring::AddDropped(uint64_t cell) { ++Field<uint32_t>(At(cell), kDropped); }

// Needs a Reserve for the same cell and seq first, with enough cells for the text. The length is
// not checked here: `chars` has to be a count that Utf8Bytes found to fit, or the text would run
// into the next record.
void Ring::Fill(uint64_t cell, uint64_t seq, std::chrono::system_clock::time_point when, unsigned int level,
                uint64_t threadId, const wchar_t* text, size_t chars) {
    unsigned char* head = At(cell);
    Field<uint32_t>(head, kLevel) = level;
    Field<int64_t>(head, kTime) = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    Field<uint64_t>(head, kThread) = threadId;
    const size_t ringBytes = m_ringBytes;
    const size_t start = Offset(cell) + kText;
    const size_t room = ringBytes - start;  // before the ring wraps
    size_t bytes = 0;
    unsigned char* to = m_cells + start;
    for (size_t i = 0; i < chars;) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide code unit, not a byte
        const uint32_t c = static_cast<uint32_t>(text[i]);
        // Once the text has passed the ring's end this test fails for good, and ASCII characters
        // also take the slower path through TextAt.
        if (c < 0x80 && bytes < room) {  // the common case: one byte, no wrap
            to[bytes++] = static_cast<unsigned char>(c);
            ++i;
            continue;
        }
        unsigned char encoded[4];
        size_t length = 1, units = 1;
        if (c < 0x80) {
            encoded[0] = static_cast<unsigned char>(c);
        } else {
            length = EncodeUtf8(CodePointAt(text, i, chars, units), encoded);
        }
        if (bytes + length <= room) {
            std::memcpy(to + bytes, encoded, length);
        } else {
            // A code point can lie across the ring's end: with room 10 and 9 bytes written, the
            // first of three bytes goes into the ring's last place and the other two to the start
            // of m_cells.
            for (size_t b = 0; b < length; ++b) *TextAt(cell, bytes + b) = encoded[b];
        }
        bytes += length;
        i += units;
    }
    Field<uint32_t>(head, kTextBytes) = static_cast<uint32_t>(bytes);
    // ContentCheck sums whole words, so the bytes after the text need a known value instead of
    // what an earlier record left there.
    for (size_t pad = bytes; pad < Padded(bytes); ++pad) {
        *TextAt(cell, pad) = 0;
    }
    if (m_checked) {
        // Has to come after the fields and the padding, since the sum reads them back from the
        // ring. Without m_checked, kCheck keeps its old content.
        Field<uint32_t>(head, kCheck) = ContentCheck(cell);
    }
    // Everything above is in place before the record counts as committed.
    __atomic_store_n(&Field<uint32_t>(head, kCommit), CommitValue(seq), __ATOMIC_RELEASE);
}

uint32_t Ring::ContentCheck(uint64_t cell) const {
    const unsigned char* head = At(cell);
    WordSum sum;
    sum.Add(Field<uint64_t>(head, kSeq));
    sum.Add(Field<uint32_t>(head, kCells) | static_cast<uint64_t>(Field<uint32_t>(head, kLevel)) << 32);
    sum.Add(static_cast<uint64_t>(Field<int64_t>(head, kTime)));
    sum.Add(Field<uint64_t>(head, kThread));
    // The length is taken from the record as it stands, so it must be known to fit the record's
    // cells before this is called. Fill has just written it, and Inspect tests it first.
    const size_t bytes = Padded(Field<uint32_t>(head, kTextBytes));
    sum.Add(bytes);
    const size_t ringBytes = m_ringBytes;
    const size_t start = Offset(cell) + kText;
    // The text is summed in two pieces, up to the ring's end and then from its start; the second
    // is empty when the record does not wrap.
    const size_t first = bytes < ringBytes - start ? bytes : ringBytes - start;
    sum.AddBytes(m_cells + start, first);
    sum.AddBytes(m_cells, bytes - first);
    return sum.Value();
}

uint32_t Ring::CellsAt(uint64_t cell) const { return Field<uint32_t>(At(cell), kCells); }

bool Ring::IsReserved(uint64_t cell, uint64_t seq) const {
    const unsigned char* head = At(cell);
    // Relaxed loads are enough, as this tells only that the cell is claimed for seq. It says
    // nothing about the contents, which need IsCommitted.
    const uint32_t cells = __atomic_load_n(&Field<uint32_t>(head, kCells), __ATOMIC_RELAXED);
    return __atomic_load_n(&Field<uint64_t>(head, kSeq), __ATOMIC_RELAXED) == seq &&
           __atomic_load_n(&Field<uint32_t>(head, kReserveCheck), __ATOMIC_RELAXED) == ReserveCheck(seq, cells);
}

bool Ring::IsCommitted(uint64_t cell, uint64_t seq) const {
    // The acquire load pairs with the release store at the end of Fill: a thread that sees the
    // commit value also sees the fields and text written before it.
    return __atomic_load_n(&Field<uint32_t>(At(cell), kCommit), __ATOMIC_ACQUIRE) == CommitValue(seq);
}

void Ring::Read(uint64_t cell, Record& out) const {
    const unsigned char* head = At(cell);
    out.level = Field<uint32_t>(head, kLevel);
    out.when = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(Field<int64_t>(head, kTime))));
    out.threadId = Field<uint64_t>(head, kThread);
    out.droppedAfter = Field<uint32_t>(head, kDropped);
    out.cells = Field<uint32_t>(head, kCells);
    // Bounded by the record's own cells, whatever the field says: a record the writer reads
    // after a fault may hold anything.
    size_t bytes = Field<uint32_t>(head, kTextBytes);
    // A cell count of zero or beyond the ring gives no room at all, so such a record is read with
    // empty text.
    const uint64_t room = out.cells == 0 || out.cells > m_cellCount ? 0 : out.cells * kCellBytes - kText;
    if (bytes > room) {
        bytes = static_cast<size_t>(room);
    }
    const size_t ringBytes = m_ringBytes;
    const size_t start = Offset(cell) + kText;
    if (m_wide) {
        // An earlier version's record: wide text, made UTF-8 here.
        bytes -= bytes % sizeof(wchar_t);
        std::wstring wide(bytes / sizeof(wchar_t), L'\0');
        // The two pieces are joined before decoding, because a surrogate pair may lie across the
        // ring's end.
        const size_t first = bytes < ringBytes - start ? bytes : ringBytes - start;
        unsigned char* to = reinterpret_cast<unsigned char*>(&wide[0]);
        std::memcpy(to, m_cells + start, first);
        std::memcpy(to + first, m_cells, bytes - first);
        out.text.clear();
        for (size_t i = 0; i < wide.size();) {
            unsigned char encoded[4];
            size_t units = 1;
            const size_t length = EncodeUtf8(CodePointAt(wide.data(), i, wide.size(), units), encoded);
            out.text.append(reinterpret_cast<const char*>(encoded), length);
            i += units;
        }
        return;
    }
    out.text.resize(bytes);
    const size_t first = bytes < ringBytes - start ? bytes : ringBytes - start;
    std::memcpy(&out.text[0], m_cells + start, first);
    std::memcpy(&out.text[0] + first, m_cells, bytes - first);
}

Ring::Found Ring::Inspect(uint64_t cell, uint64_t seq, uint32_t& cells) const {
    const unsigned char* head = At(cell);
    cells = Field<uint32_t>(head, kCells);
    // No record with this number starts here, so the search ends. `cells` has been set all the
    // same and means nothing in this case. The test against m_cellCount also bounds the sizes
    // worked out from it below.
    if (Field<uint64_t>(head, kSeq) != seq || cells == 0 || cells > m_cellCount ||
        Field<uint32_t>(head, kReserveCheck) != ReserveCheck(seq, cells)) {
        return Found::End;
    }
    // Reserved, but not completely written. The length test must stand before ContentCheck, which
    // would otherwise read as far as a damaged length says. `cells` has passed its own check by
    // now, so it can be used to step over the record.
    if (Field<uint32_t>(head, kCommit) != CommitValue(seq) ||
        Field<uint32_t>(head, kTextBytes) > cells * kCellBytes - kText ||
        (m_wide && Field<uint32_t>(head, kTextBytes) % sizeof(wchar_t) != 0) ||
        Field<uint32_t>(head, kCheck) != ContentCheck(cell)) {
        return Found::Torn;
    }
    return Found::Whole;
}

bool HeaderValid(const unsigned char* file, size_t fileBytes) {
    // The size comes first, so that no field is read beyond a file shorter than the header.
    if (fileBytes < kHeaderBytes || std::memcmp(file, kMagic, sizeof(kMagic)) != 0 ||
        (Field<uint32_t>(file, kHVersion) != kVersion && Field<uint32_t>(file, kHVersion) != kWideVersion) ||
        Field<uint32_t>(file, kHCellBytes) != kCellBytes || Field<uint32_t>(file, kHWcharBytes) != sizeof(wchar_t)) {
        return false;
    }
    const uint64_t cells = Field<uint64_t>(file, kHCellCount);
    // Divides the file size instead of multiplying the count, since a huge count could overflow
    // and seem to fit. The file may be longer than its cells need.
    return cells != 0 && cells <= (fileBytes - kHeaderBytes) / kCellBytes;
}

void InitHeader(unsigned char* file, uint64_t cellCount, const Mark& first) {
    Field<uint32_t>(file, kHVersion) = kVersion;
    Field<uint32_t>(file, kHCellBytes) = kCellBytes;
    Field<uint32_t>(file, kHWcharBytes) = sizeof(wchar_t);
    Field<uint64_t>(file, kHCellCount) = cellCount;
    Mark mark = first;
    mark.check = MarkCheck(mark);
    // Copy 0 belongs to generation 0, because LoadMark picks the copy by the generation's lowest
    // bit.
    std::memcpy(file + kHMarks, &mark, kMarkBytes);
    Field<uint64_t>(file, kHGeneration) = 0;
    // The magic last, in one release store: a header cut short by a crash is no header.
    uint64_t magic;
    std::memcpy(&magic, kMagic, sizeof(magic));
    __atomic_store_n(&Field<uint64_t>(file, 0), magic, __ATOMIC_RELEASE);
}

uint64_t HeaderCellCount(const unsigned char* file) { return Field<uint64_t>(file, kHCellCount); }

bool HeaderWide(const unsigned char* file) { return Field<uint32_t>(file, kHVersion) == kWideVersion; }

void StoreMark(unsigned char* file, Mark mark) {
    const uint64_t next = Field<uint64_t>(file, kHGeneration) + 1;
    mark.check = MarkCheck(mark);
    // Overwrites the older of the two copies: going from generation 4 to 5 writes copy 1 and
    // leaves copy 0 as it was. The generation is raised only afterwards, so a store cut short
    // leaves the former mark to be found. Calls must not overlap, as the generation is read and
    // raised in separate steps.
    std::memcpy(file + kHMarks + (next & 1) * kMarkBytes, &mark, kMarkBytes);
    __atomic_store_n(&Field<uint64_t>(file, kHGeneration), next, __ATOMIC_RELEASE);
}

bool LoadMark(const unsigned char* file, Mark& mark) {
    const uint64_t generation = Field<uint64_t>(file, kHGeneration);
    // The newer copy, or the older one when the newer was cut short.
    for (uint64_t g : {generation, generation - 1}) {
        // Generation 5 tries copy 1, then copy 0. At generation 0 the subtraction wraps to an odd
        // number, which still picks copy 1.
        std::memcpy(&mark, file + kHMarks + (g & 1) * kMarkBytes, kMarkBytes);
        if (mark.check == MarkCheck(mark)) {
            return true;
        }
    }
    // `mark` now holds a copy that failed its check, so the caller must not use it.
    return false;
}

}  // namespace kez::host::logqueue
