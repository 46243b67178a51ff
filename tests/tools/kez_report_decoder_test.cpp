// The record decoder of kez-report: layout coverage, the decoded forms of every kind of
// member, the notes on records the library would not write, and records made by the library.
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/report.h"

#include "csv_writer.h"
#include "json_writer.h"
#include "record_decoder.h"
#include "table_writer.h"
#include "text_buffer.h"

namespace kez::report {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Tests the decoding of raw gross report records into named fields, shares, buckets, error bits
// and notes, and the text that the writers make from them. Many tests fill a
// _NewGrossReportStruct, pass its memory through Decode and pick a member with Field, so a wrong
// offset, byte order or label shows up on a named member. Others start from raw bytes, or from
// samples fed to CKezReport, to check the decoder against something else than a hand-filled
// struct. Field returns a reference into the record it is given, so that record has to outlive the
// result.
const DecodedField& Field(const DecodedRecord& rec, const std::string& name) {
    for (const DecodedField& f : rec.fields)
        if (name == f.info->name) return f;
    // ASSERT macros need a void function, so a missing name is recorded as a non-fatal failure and
    // the caller runs on with the first field. That needs a record with at least one field.
    ADD_FAILURE() << "no field " << name;
    return rec.fields.front();
}

// The struct's own memory is the input, so these tests rely on a host with the little-endian byte
// order that the decoder reads. Index and offset are both 0, which the compact JSON prints as
// record 1 at offset 0.
DecodedRecord Decode(const _NewGrossReportStruct& r) {
    return DecodeRecord(reinterpret_cast<const unsigned char*>(&r), 0, 0);
}

// Gives the shares in class order, which runs from the word's top byte down: 0x32000019 gives 50,
// 0, 0, 25.
std::vector<unsigned> Percents(const DecodedField& f) {
    std::vector<unsigned> p;
    for (const ClassShare& s : f.shares) p.push_back(s.percent);
    return p;
}

// Keeps the decoder's own order of bits, so a comparison with ElementsAre pins that order too. Set
// bits without a name are not in the result; tests look at otherBits for them.
std::vector<std::string> SetBits(const DecodedField& f) {
    std::vector<std::string> names;
    for (const ErrorBit& b : f.bits)
        if (b.set) names.push_back(b.name);
    return names;
}

// Walks the members in order and keeps two accounts: next, the end of the previous member, and
// owners, the number of members claiming each byte. A gap or an overlap breaks the first at the
// member where it occurs, and the second names the exact bytes.
TEST(RecordFields, CoverEveryByteOnceInRecordOrder) {
    std::vector<int> owners(kRecordSize, 0);
    std::size_t next = 0;
    for (const FieldInfo& f : RecordFields()) {
        EXPECT_EQ(f.offset, next) << f.name << " is not where the previous member ends";
        // ASSERT rather than EXPECT, because the loop below would write past the end of owners if
        // a member ran beyond the record.
        ASSERT_LE(f.offset + f.elementSize * f.count, kRecordSize) << f.name;
        for (std::size_t b = f.offset; b < f.offset + f.elementSize * f.count; ++b) ++owners[b];
        next = f.offset + f.elementSize * f.count;
        EXPECT_LE(f.count, kMaxWords) << f.name << ": its words fit a decoded field";
        if (f.kind == Kind::HistogramWords) {
            ASSERT_NE(f.histogram, nullptr) << f.name;
            EXPECT_LE(f.histogram->list->count, kMaxBuckets) << f.name;
            EXPECT_EQ(f.elementSize, 4u) << f.name;
            // A bucket takes one byte and a word holds four, so a histogram of 16 buckets needs 4
            // words and one of 8 buckets needs 2.
            EXPECT_EQ(f.count * 4, f.histogram->list->count) << f.name << ": one share byte per bucket";
            EXPECT_STREQ(f.histogram->wordsName, f.name);
            EXPECT_EQ(f.histogram->wordsOffset, f.offset) << f.name;
        }
        if (f.kind == Kind::ShareWord) {
            ASSERT_NE(f.series, nullptr) << f.name;
            EXPECT_EQ(f.elementSize, 4u) << f.name;
            EXPECT_STREQ(f.series->wordNames[f.seriesWord], f.name);
            const _NewGrossReportStruct r = {};
            // The series table gives the member as a pointer to member picked at run time, which
            // offsetof cannot take. The member's address less the struct's address is its offset;
            // r is there only to have an address.
            EXPECT_EQ(
                reinterpret_cast<const char*>(&(r.*f.series->words[f.seriesWord])) - reinterpret_cast<const char*>(&r),
                static_cast<std::ptrdiff_t>(f.offset))
                << f.name;
        }
    }
    EXPECT_EQ(next, kRecordSize);
    for (std::size_t b = 0; b < kRecordSize; ++b) EXPECT_EQ(owners[b], 1) << "byte " << b;
}

// The decoder's class and bucket names, and the table text, are the series table's.
TEST(RecordDecoder, LabelsComeFromTheSeriesTable) {
    // An all-zero record is enough here: classes and buckets carry their names even without
    // samples, and the table text then shows the shares as 0%.
    _NewGrossReportStruct r = {};
    DecodedRecord rec = Decode(r);
    std::ostringstream table;
    WriteTable(table, {rec});
    std::size_t shareWords = 0, histograms = 0;
    for (const ClassSeries* s : kClassSeries) {
        // Class names run on through the words of a series, four to a word: class k of word w is
        // classNames[4 * w + k], so the second word starts at name 4.
        for (KEZULONG w = 0; w < s->wordCount; ++w, ++shareWords) {
            const DecodedField& f = Field(rec, s->wordNames[w]);
            ASSERT_EQ(f.shares.size(), 4u) << s->wordNames[w];
            for (unsigned k = 0; k < 4; ++k) {
                EXPECT_EQ(f.shares[k].name, s->classNames[4 * w + k]) << s->wordNames[w];
            }
            EXPECT_THAT(table.str(), HasSubstr(std::string(s->classNames[4 * w]) + " 0%  " + s->classNames[4 * w + 1]));
        }
    }
    for (const HistogramSeries* h : kHistogramSeries) {
        const DecodedField& f = Field(rec, h->wordsName);
        ASSERT_EQ(f.buckets.size(), h->list->count) << h->wordsName;
        for (KEZULONG b = 0; b < h->list->count; ++b) EXPECT_EQ(f.buckets[b].range, h->list->bucketNames[b]);
        ++histograms;
    }
    // The loops above show that every row of the series tables has a field. Counting the members
    // by kind closes the other direction: a share word or histogram added to the record without a
    // row makes the totals differ.
    std::size_t fieldShares = 0, fieldHistograms = 0;
    for (const FieldInfo& f : RecordFields()) {
        fieldShares += f.kind == Kind::ShareWord;
        fieldHistograms += f.kind == Kind::HistogramWords;
    }
    EXPECT_EQ(fieldShares, shareWords) << "every share word of the record has its row";
    EXPECT_EQ(fieldHistograms, histograms);
}

// Starts from bytes instead of a struct, so offsets and byte order are checked without leaning on
// the struct's layout or the host's byte order.
TEST(RecordDecoder, ReadsMembersLittleEndianAtTheirOffsets) {
    unsigned char bytes[kRecordSize] = {};
    const unsigned char word[] = {0x19, 0x00, 0x00, 0x32};  // 0x32000019
    std::memcpy(bytes + 0x0C, word, 4);                     // ulAudioPacketLossRateSend
    // Reading this member as more than one byte would take in the 0x01 that follows and give 0x1FF
    // instead of 0xFF. That same 0x01 has to come out as a filler note.
    bytes[0x48] = 0xFF;                                     // ulDisplayType, one byte
    bytes[0x49] = 0x01;                                     // the filler after it
    DecodedRecord rec = DecodeRecord(bytes, 0, 0);
    EXPECT_EQ(Field(rec, "ulAudioPacketLossRateSend").raw[0], 0x32000019u);
    EXPECT_THAT(Percents(Field(rec, "ulAudioPacketLossRateSend")), ElementsAre(50, 0, 0, 25));
    EXPECT_EQ(Field(rec, "ulDisplayType").raw[0], 0xFFu);
    EXPECT_THAT(rec.notes, ElementsAre(HasSubstr("filler byte at 0x49")));
}

TEST(RecordDecoder, SplitsShareWordsWithTheirClassNames) {
    _NewGrossReportStruct r = {};
    // Four different shares make any swap of bytes visible: 0x0a, 0x14, 0x1e and 0x28 are 10, 20,
    // 30 and 40, the top byte being the first class.
    r.ulIFramePktsTotalDetail = 0x0a141e28;
    r.ulVideoRecvFrameRateSamples = 0x32191900;
    DecodedRecord rec = Decode(r);
    const DecodedField& iframe = Field(rec, "ulIFramePktsTotalDetail");
    EXPECT_THAT(Percents(iframe), ElementsAre(10, 20, 30, 40));
    ASSERT_EQ(iframe.shares.size(), 4u);
    EXPECT_EQ(iframe.shares[0].name, "at most 2");
    EXPECT_EQ(iframe.shares[3].name, "at least 7");
    EXPECT_THAT(Percents(Field(rec, "ulVideoRecvFrameRateSamples")), ElementsAre(50, 25, 25, 0));
    EXPECT_THAT(rec.notes, IsEmpty());
}

TEST(RecordDecoder, TurnsHistogramWordsIntoBucketRangesAndShares) {
    _NewGrossReportStruct r = {};
    // Buckets fill a word from the top byte down and carry on in the next one: bucket 5 is the
    // second byte of word 1, as 5 = 4 * 1 + 1. Shares are parts of 255, and tenths is the percent
    // times ten, rounded: 85 / 255 gives 333 and 170 / 255 gives 667, not 666.
    r.ulInsideVideoSendBRHist[0] = 0x55000000;  // bucket 0: 85/255
    r.ulInsideVideoSendBRHist[1] = 0x00AA0000;  // bucket 5: 170/255
    // The low byte of word 1 is bucket 7, the last of eight, and 255 of 255 is the full 100.0%.
    r.ulVideoPktLossRateSendHist[1] = 0x000000FF;
    DecodedRecord rec = Decode(r);
    const DecodedField& br = Field(rec, "ulInsideVideoSendBRHist");
    ASSERT_EQ(br.buckets.size(), 16u);
    EXPECT_EQ(br.buckets[0].range, "0 kbps");
    EXPECT_EQ(br.buckets[0].tenths, 333u);
    EXPECT_EQ(br.buckets[1].range, "1-40 kbps");
    EXPECT_EQ(br.buckets[5].range, "101-150 kbps");
    EXPECT_EQ(br.buckets[5].share255, 170u);
    EXPECT_EQ(br.buckets[5].tenths, 667u);
    EXPECT_EQ(br.buckets[15].range, "at least 4001 kbps");
    // The last bucket is open at the top, so its upper end is held as the largest 32-bit value.
    EXPECT_EQ(br.buckets[15].high, 0xFFFFFFFFu);
    const DecodedField& loss = Field(rec, "ulVideoPktLossRateSendHist");
    ASSERT_EQ(loss.buckets.size(), 8u);
    EXPECT_EQ(loss.buckets[7].range, "at least 21%");
    EXPECT_EQ(loss.buckets[7].tenths, 1000u);
    EXPECT_EQ(TenthsText(loss.buckets[7].tenths), "100.0");
}

TEST(RecordDecoder, NamesErrorBitsAndKeepsTheUnnamedOnes) {
    _NewGrossReportStruct r = {};
    r.AudioErr = 0xE1;  // 0x80 and 0x40 have no name in the audio bits
    // 0x1C3 is 0x100 + 0x80 + 0x40 + 0x02 + 0x01. The lower four have names in the video bits and
    // 0x100 has none, so it has to stay visible in otherBits.
    r.VideoErr = 0x1C3;
    DecodedRecord rec = Decode(r);
    EXPECT_THAT(SetBits(Field(rec, "AudioErr")), ElementsAre("NoNew", "Engine"));
    EXPECT_EQ(Field(rec, "AudioErr").otherBits, 0xC0u);
    EXPECT_THAT(SetBits(Field(rec, "VideoErr")), ElementsAre("NoNew", "No1st", "Init", "Start"));
    EXPECT_EQ(Field(rec, "VideoErr").otherBits, 0x100u);
}

TEST(RecordDecoder, SplitsTheCompositeWordsAsTheDumpDoes) {
    _NewGrossReportStruct r = {};
    // Parts of 2, 2 and 28 bits. The word comes to 0xD000001E, whose top bit is set, so its signed
    // form in the JSON is 3489660958 - 4294967296 = -805306338.
    r.ulVideoSendFrameRateSamples = (3u << 30) | (1u << 28) | 30u;
    // The low three bytes are the parts, from high to low: 0x64 is 100, 0x0a is 10 and 0x05 is 5.
    r.ulActualVideoSendBRSamples = 0x640a05;
    r.ulVideoSendLevelSamples = 0x00000064;  // receive-loss classes 5 to 8
    DecodedRecord rec = Decode(r);
    const DecodedField& fr = Field(rec, "ulVideoSendFrameRateSamples");
    ASSERT_EQ(fr.parts.size(), 3u);
    EXPECT_EQ(fr.parts[0].value, 3u);
    EXPECT_EQ(fr.parts[1].value, 1u);
    EXPECT_EQ(fr.parts[2].value, 30u);
    const DecodedField& br = Field(rec, "ulActualVideoSendBRSamples");
    ASSERT_EQ(br.parts.size(), 3u);
    EXPECT_EQ(br.parts[0].value, 100u);
    EXPECT_EQ(br.parts[1].value, 10u);
    EXPECT_EQ(br.parts[2].value, 5u);
    EXPECT_THAT(Percents(Field(rec, "ulVideoSendLevelSamples")), ElementsAre(0, 0, 0, 100));

    std::ostringstream json;
    WriteJson(json, {rec});
    EXPECT_THAT(json.str(),
                HasSubstr("\"signed\":-805306338,\"parts\":{\"bits31_30\":3,\"bits29_28\":1,\"bits27_0\":30}"));
    std::ostringstream table;
    WriteTable(table, {rec});
    EXPECT_THAT(table.str(), HasSubstr("high 100, mid 10, CPU 5%"));
    EXPECT_THAT(table.str(), HasSubstr("bits 31-30: 3, bits 29-28: 1, bits 27-0: 0x1e"));
}

// Breaks four rules at once: class shares above 100%, bucket shares above 255, a reserved member
// that is not 0 and a filler byte that is not 0. The match takes exactly four notes in whatever
// order, so an extra note fails as well.
TEST(RecordDecoder, NotesWhatTheLibraryWouldNotWrite) {
    _NewGrossReportStruct r = {};
    r.ulCPUUsageDetail = 0x64640000;          // 200%
    r.ulVideoJitterSendHist[0] = 0xFFFF0000;  // 510/255
    r.ulAudioReserved1 = 7;
    // Byte 2 of the filler that starts at 0x15D, hence 0x15f in the note.
    r.ucFiller15D[2] = 1;
    DecodedRecord rec = Decode(r);
    EXPECT_THAT(rec.notes, ::testing::UnorderedElementsAre(
                               HasSubstr("ulCPUUsageDetail: class shares add up to 200%"),
                               HasSubstr("ulVideoJitterSendHist: bucket shares add up to 510/255"),
                               HasSubstr("ulAudioReserved1 holds 7"), HasSubstr("filler byte at 0x15f")));
}

// The message gives the size, the whole records and the bytes left over, with singular and plural
// kept apart: 500 = 1 * 384 + 116.
TEST(RecordDecoder, InputSizeMustBeWholeRecords) {
    struct Case {
        std::size_t size;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {0, false, "the input is empty"},
        {1, false, "the input has 1 byte, not a multiple of the record size 384 (0 records and 1 byte over)"},
        {385, false, "(1 record and 1 byte over)"},
        {383, false, "383 bytes"},
        {384, true, ""},
        {500, false, "the input has 500 bytes, not a multiple of the record size 384 (1 record and 116 bytes over)"},
        {768, true, ""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckInputSize(c.size, error), c.ok) << c.size;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.size;
        // The substring check does not show that error was left untouched, so accepted sizes get a
        // check of their own.
        if (c.ok) {
            EXPECT_THAT(error, IsEmpty());
        }
    }
    std::vector<unsigned char> two(768, 0);
    std::vector<DecodedRecord> records = DecodeRecords(two.data(), two.size());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].index, 1u);
    EXPECT_EQ(records[1].offset, 384u);
}

// A record the library itself made decodes to the shares the samples imply, with no notes.
TEST(RecordDecoder, ReadsWhatTheLibraryWrites) {
    CKezReport report;
    for (KEZULONG v : {1u, 2u, 5u, 40u}) report.WriteGrossReport(RST_AudioSendLoss, v);
    // One 0 and two of 120 are thirds: the class shares are cut to 33 and 66, while the
    // histogram's 85 and 170 of 255 show as 33.3 and 66.7. The mean is 240 / 3 = 80. Class shares
    // that add up to 99% because of the cut leave no note.
    for (KEZULONG v : {0u, 120u, 120u}) report.WriteGrossReport(RST_InsideVideoSendBitRate, v);
    report.WriteGrossReport(RST_VideoErr, 0x41);
    report.WriteGrossReport(RST_VideoPacketsRecv, 10);
    report.WriteGrossReport(RST_AudioBytesSend, 1000);
    _NewGrossReportStruct r;
    // The order matters: retrieval first, then the audio figures again for a fixed length, then a
    // second copy of the struct to pick them up. The rate would otherwise depend on how long the
    // test took. Here 1000 bytes over a length of 1000 read back as a rate of 1000.
    report.GetGrossReport(&r);
    report.CalculateFinalReportAudio(1000);
    r = report.m_oGrossReportStruct;

    DecodedRecord rec = Decode(r);
    EXPECT_THAT(Percents(Field(rec, "ulAudioPacketLossRateSend")), ElementsAre(50, 25, 0, 25));
    EXPECT_THAT(Percents(Field(rec, "ulInsideVideoSendBRDetail")), ElementsAre(33, 66, 0, 0));
    const DecodedField& hist = Field(rec, "ulInsideVideoSendBRHist");
    EXPECT_EQ(hist.buckets[0].tenths, 333u);
    EXPECT_EQ(hist.buckets[5].tenths, 667u);
    EXPECT_EQ(Field(rec, "ulInsideVideoSendBRAvg").raw[0], 80u);
    EXPECT_THAT(SetBits(Field(rec, "VideoErr")), ElementsAre("No1st", "Start"));
    EXPECT_EQ(Field(rec, "ulAudioByteRateAvgSend").raw[0], 1000u);
    EXPECT_THAT(rec.notes, IsEmpty());
}

// The writers that read only the members' words give, from a record decoded at any level, what
// they give from the full decoding; the notes come with Checked and Full alike.
TEST(RecordDecoder, EveryDetailLevelGivesTheSameOutput) {
    // The C++ standard fixes what mt19937 yields for a given seed, so the random bytes are the
    // same on every platform and a failure repeats.
    std::mt19937 rng(5);
    std::vector<unsigned char> bytes(kRecordSize * 3);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    std::memset(bytes.data() + kRecordSize, 0, kRecordSize);  // a record with no call data
    for (std::size_t i = 0; i < 3; ++i) {
        const unsigned char* at = bytes.data() + i * kRecordSize;
        DecodedRecord full = DecodeRecord(at, i, i * kRecordSize);
        std::ostringstream fullCsv, fullJson, fullCompact;
        Verdict verdict = Judge(full);
        WriteCsvRecord(fullCsv, full, verdict);
        WriteJsonRecord(fullJson, full, verdict);
        WriteCompactJsonRecord(fullCompact, full, verdict);
        EXPECT_EQ(full.hasData, i != 1);
        EXPECT_EQ(verdict.status, i == 1 ? Verdict::NoData : Verdict::Bad) << i;

        // Reused records, as a long input reuses one: nothing stays from the previous record.
        DecodedRecord raw, checked;
        // Each target is first filled from the next record in a ring, under index and offset 9.
        // For the zeroed record 1 that neighbour is the random record 2, so words, notes or a
        // hasData flag left from the first decoding would show.
        DecodeRecordInto(bytes.data() + ((i + 1) % 3) * kRecordSize, 9, 9, raw, Detail::Raw);
        DecodeRecordInto(bytes.data() + ((i + 1) % 3) * kRecordSize, 9, 9, checked, Detail::Checked);
        DecodeRecordInto(at, i, i * kRecordSize, raw, Detail::Raw);
        DecodeRecordInto(at, i, i * kRecordSize, checked, Detail::Checked);
        ASSERT_EQ(raw.fields.size(), full.fields.size());
        for (std::size_t f = 0; f < full.fields.size(); ++f)
            EXPECT_THAT(std::vector<uint32_t>(raw.fields[f].raw.begin(), raw.fields[f].raw.end()),
                        ElementsAreArray(full.fields[f].raw.begin(), full.fields[f].raw.end()))
                << full.fields[f].info->name;
        EXPECT_THAT(raw.notes, IsEmpty());
        EXPECT_EQ(checked.notes, full.notes);
        EXPECT_EQ(raw.hasData, full.hasData);

        // The verdict and the CSV line need only the members' words, so they are made from raw.
        // The JSON forms are made from checked, the cheaper level that still carries the notes.
        Verdict fromRaw = Judge(raw);
        EXPECT_EQ(fromRaw.Headline(), verdict.Headline());
        std::ostringstream csv, json, compact;
        WriteCsvRecord(csv, raw, fromRaw);
        WriteJsonRecord(json, checked, Judge(checked));
        WriteCompactJsonRecord(compact, checked, Judge(checked));
        EXPECT_EQ(csv.str(), fullCsv.str());
        EXPECT_EQ(json.str(), fullJson.str());
        EXPECT_EQ(compact.str(), fullCompact.str());
    }
}

// The compact form holds the full form's values: numbers as they are, class shares in
// percent and bucket shares in percent with one decimal.
TEST(JsonWriter, CompactFormHoldsEveryMemberByName) {
    _NewGrossReportStruct r = {};
    // Above 2147483647, so a writer that took the word as signed would print a negative number.
    r.ulAudioConnectTime = 4000000000u;
    r.ulAudioPacketLossRateSend = 0x32190019;
    r.ulInsideVideoSendBRHist[0] = 0x55000000;
    r.ulInsideVideoSendBRHist[1] = 0x00AA0000;
    r.AudioErr = 0xE1;
    r.ucFiller15D[2] = 1;
    DecodedRecord rec = Decode(r);
    std::ostringstream out;
    WriteCompactJsonRecord(out, rec, Judge(rec));
    const std::string line = out.str();
    // rfind with position 0 matches only at the start of the line, so this pins the order of the
    // first keys. The record number counts from 1, while the decoded index counts from 0.
    EXPECT_EQ(line.rfind("{\"schema\":2,\"record\":1,\"offset\":0,\"verdict\":\"bad\",\"ucHardwareAbility\":0,", 0), 0u)
        << line;
    EXPECT_THAT(line, HasSubstr(",\"ulAudioConnectTime\":4000000000,"));
    EXPECT_THAT(line, HasSubstr(",\"ulAudioPacketLossRateSend\":[50,25,0,25],"));
    EXPECT_THAT(line, HasSubstr(",\"ulInsideVideoSendBRHist\":[33.3,0.0,0.0,0.0,0.0,66.7,0.0,0.0,0.0,0.0,0.0,0.0,0.0,"
                                "0.0,0.0,0.0],"));
    EXPECT_THAT(line, HasSubstr(",\"AudioErr\":225,"));
    EXPECT_THAT(
        line, ::testing::EndsWith(",\"notes\":[\"filler byte at 0x15f holds 1; the library always leaves it 0\"]}\n"));
    // Filler reaches this form only as a note. The next loop asks for every decoded field by name,
    // so together the two loops mean that rec.fields holds no such member, although RecordFields
    // covers those bytes.
    for (const char* left : {"ucFiller", "ulVideoReserved", "title", "unit"}) EXPECT_THAT(line, Not(HasSubstr(left)));
    for (const DecodedField& f : rec.fields)
        EXPECT_THAT(line, HasSubstr(",\"" + std::string(f.info->name) + "\":")) << f.info->name;
}

TEST(TextBuffer, WritesNumbersAsTheStandardDoes) {
    // Values on both sides of a change in digit count, such as 9 and 10 or 99999999 and 100000000,
    // and the largest 32-bit and 64-bit values.
    const uint64_t values[] = {0,
                               1,
                               9,
                               10,
                               99,
                               100,
                               999,
                               1000,
                               9999,
                               10000,
                               12345678,
                               99999999,
                               100000000,
                               std::numeric_limits<uint32_t>::max(),
                               std::numeric_limits<uint64_t>::max()};
    // Nearly all appends go into one buffer that is compared once, so a call that writes a
    // character too many or too few shifts everything after it.
    TextBuffer b;
    std::string expected;
    for (uint64_t v : values) {
        b.AppendUnsigned(v);
        b.Append(' ');
        expected += std::to_string(v) + " ";
    }
    // The smallest 64-bit value has no positive counterpart in int64_t, so plain negation before
    // writing the digits would overflow.
    for (int64_t v : {int64_t(-1), int64_t(std::numeric_limits<int32_t>::min()), std::numeric_limits<int64_t>::min()}) {
        b.AppendSigned(v);
        expected += std::to_string(v);
    }
    for (unsigned t : {0u, 5u, 333u, 1000u}) {
        b.Append(',');
        b.AppendTenths(t);
        expected += "," + TenthsText(t);
    }
    b.AppendHex8(0x2a);
    expected += "0x0000002a";
    // With false, HexText gives the shortest form; without it, the number is padded to eight
    // digits as AppendHex8 does.
    for (auto hex : {std::pair<uint32_t, const char*>{0, "0x0"}, {0xc0, "0xc0"}, {0x80004005u, "0x80004005"}})
        EXPECT_EQ(HexText(hex.first, false), hex.second);
    EXPECT_EQ(HexText(0xfe), "0x000000fe");
    // Far past the first room: what was written stays.
    const std::string longText(100000, 'x');
    b.Append(longText);
    expected += longText;
    EXPECT_EQ(std::string(b.Data(), b.Size()), expected);
    // Clear has to reset the length, so that the next append starts at the front and not after the
    // long text.
    b.Clear();
    b.Append("after", 5);
    EXPECT_EQ(std::string(b.Data(), b.Size()), "after");
}

}  // namespace
}  // namespace kez::report
