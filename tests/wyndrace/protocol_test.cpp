/*
 * Tests the reader protocol helpers as plain functions on strings. It covers cutting a stream into
 * records that end at ']', reading an EID from a fixed offset, taking and parsing tag messages
 * from a growing receive buffer, finding the identity in a test reply, formatting an equivalence
 * record and splitting a control record into fields. The tag tests replay the same bytes both as
 * the listed reads and one byte per read, so any result that depends on where reads were cut
 * fails.
 */
#include <gtest/gtest.h>

#include "wyndrace/protocol.h"

namespace {

// Feeds the blocks in order to one cutter, so a record split across blocks is joined, and returns
// through pending whatever follows the last ']'.
std::vector<std::string> Cut(const std::vector<std::string>& blocks, std::string* pending = nullptr) {
    CRecordCutter cutter;
    std::vector<std::string> records;
    for (const auto& block : blocks) cutter.Append(block, records);
    if (pending) *pending = cutter.Pending();
    return records;
}

TEST(RecordCutting, RecordsAreCutBehindEveryBracketWithTheirLineEndsStripped) {
    struct Case {
        const char* name;
        std::vector<std::string> blocks;
        std::vector<std::string> records;
        std::string pending;
    };
    // The pending column shows that line ends after the last record are kept raw and only stripped
    // when the next record is cut. A record is whatever comes before a ']', so "garbage]" and a
    // lone "]" are records too, and line ends inside a record stay in it.
    const Case cases[] = {
        {"one block", {"[EA1|A]\r\n[EA2|B]\r\n[CSEOK]\r\n"}, {"[EA1|A]", "[EA2|B]", "[CSEOK]"}, "\r\n"},
        {"split inside a record", {"[EA0000|TA", "TTOO]\r\n[CSE", "OK]\r\n"}, {"[EA0000|TATTOO]", "[CSEOK]"}, "\r\n"},
        {"split between CR and LF", {"[A1]\r", "\n[A2]"}, {"[A1]", "[A2]"}, ""},
        {"bare LF and leading line ends", {"\n\r\n[A1]\n\n[A2]"}, {"[A1]", "[A2]"}, ""},
        {"an unfinished record stays pending", {"[A1]\r\n[A2|x\r\n"}, {"[A1]"}, "\r\n[A2|x\r\n"},
        {"line ends inside a record do not depend on the blocks", {"[A1|x\r", "\ny]"}, {"[A1|x\r\ny]"}, ""},
        {"a record without its opening bracket", {"garbage]\r\n[A1]"}, {"garbage]", "[A1]"}, ""},
        {"nothing but line ends", {"\r\n\r\n"}, {}, "\r\n\r\n"},
        {"an empty record", {"]"}, {"]"}, ""},
    };
    for (const auto& c : cases) {
        std::string pending;
        EXPECT_EQ(Cut(c.blocks, &pending), c.records) << c.name;
        EXPECT_EQ(pending, c.pending) << c.name;
    }
}

TEST(RecordCutting, ABlockOfEveryLengthGivesTheSameRecords) {
    // The first 5 bytes, "[CSW]", are skipped both in the whole stream and in the blocks, so every
    // cut starts at the same byte and only the block size changes.
    const std::string stream = "[CSW][A0000000826000000000001|20240102|030405|T1|1.5|x]\r\n[A2||||]\r\n[CSWOK]\r\n";
    const std::vector<std::string> whole = Cut({stream.substr(5)});
    for (size_t size = 1; size <= 20; ++size) {
        std::vector<std::string> blocks;
        for (size_t at = 5; at < stream.size(); at += size) blocks.push_back(stream.substr(at, size));
        EXPECT_EQ(Cut(blocks), whole) << "blocks of " << size;
    }
}

TEST(ReaderFields, AnEidIsReadFromItsOffsetAsAnUnsigned64BitNumber) {
    struct Case {
        const char* text;
        size_t offset;
        bool ok;
        uint64_t eid;
    };
    // The EID starts at the 8th character, offset 7. Leading spaces and a '+' are skipped, and
    // digits stop at the first non-digit. A '-', a value above UINT64_MAX, no digits, or a text no
    // longer than the offset gives false.
    const Case cases[] = {
        {"[EA0000000826000000123456", 7, true, 826000000123456ull},
        {"1234567  42rest", 7, true, 42},
        {"1234567+42", 7, true, 42},
        {"123456718446744073709551615", 7, true, UINT64_MAX},
        {"123456718446744073709551616", 7, false, 0},  // one past the largest
        {"1234567-42", 7, false, 0},
        {"1234567abc", 7, false, 0},
        {"1234567", 7, false, 0},  // nothing from the 8th character on
        {"123", 7, false, 0},
    };
    for (const auto& c : cases) {
        uint64_t eid = 0;
        EXPECT_EQ(ReadEidField(c.text, c.offset, eid), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(eid, c.eid) << c.text;
        }
    }
}

TEST(TagMessages, MessagesAreCutAtTheirLineEndSoTwoCloseReadsStayApart) {
    // The first message is exactly 25 bytes and ends at its CR LF. The second has 23 bytes and no
    // line end, so it is taken only once "99" brings it to 25 bytes.
    std::string received = "[EA0000000000000000000012\r\n[EA00000000000000000000";
    std::string message;
    ASSERT_TRUE(TakeTagMessage(received, message));
    EXPECT_EQ(message, "[EA0000000000000000000012");
    // The second message is not complete yet: it waits for its remaining bytes.
    EXPECT_FALSE(TakeTagMessage(received, message));
    received += "99";
    ASSERT_TRUE(TakeTagMessage(received, message));
    uint64_t eid = 0;
    ASSERT_TRUE(ParseTagMessage(message, eid));
    EXPECT_EQ(eid, 99u);
    EXPECT_TRUE(received.empty());
}

TEST(TagMessages, OnlyAWholeMessageIsTakenHoweverItsPiecesCame) {
    // "[EA00001234" gives 1234 from its 8th character. The 15-byte piece behind it waits until 10
    // more bytes make 25.
    std::string received = "[EA00001234\r\n[EA000000082600";
    std::string message;
    uint64_t eid = 0;
    ASSERT_TRUE(TakeTagMessage(received, message));
    ASSERT_TRUE(ParseTagMessage(message, eid));
    EXPECT_EQ(eid, 1234u);
    // A piece without its line end is no message, however long the rest takes.
    EXPECT_FALSE(TakeTagMessage(received, message));
    EXPECT_FALSE(TakeTagMessage(received, message));
    received += "0000012345";
    ASSERT_TRUE(TakeTagMessage(received, message));
    ASSERT_TRUE(ParseTagMessage(message, eid));
    EXPECT_EQ(eid, 826000000012345u);
    EXPECT_TRUE(received.empty());
}

// Only a whole message gives a number: it starts with '[' and ends at its line end or after 25
// bytes. Bytes ahead of a '[' and a piece that a new '[' cuts short are dropped, however the bytes
// were cut into reads.
TEST(TagMessages, AStrayPieceIsNeverJoinedToAMessageThatStartsAfresh) {
    const std::string tag = "[EA0000000826000000012345";
    const struct {
        std::vector<std::string> reads;
        std::vector<uint64_t> eids;
    } cases[] = {
        {{"82600[EA0000000826000000099999" + tag + "[EA0000000000000000000007"},
         {826000000099999u, 826000000012345u, 7}},
        {{"0000826062", tag}, {826000000012345u}},
        {{"[EA00000008", tag}, {826000000012345u}},
        {{"[EA000000082600[EA00001234\r\n"}, {1234}},
        {{"\r\n\x7f[STATUS]\r\n", "[EA00000042\r\n"}, {42}},
        {{"0000000000000000012345\r\n"}, {}},  // a tail with its line end is no message either
        {{tag.substr(0, 15), tag.substr(15)}, {826000000012345u}},
        {{"9999", tag.substr(0, 9), tag.substr(9)}, {826000000012345u}},
    };
    for (const auto& c : cases) {
        std::string all;
        for (const std::string& read : c.reads) all += read;
        SCOPED_TRACE(all);
        // As the reads came, and byte by byte.
        std::vector<std::vector<std::string>> cuts = {c.reads, {}};
        for (char byte : all) cuts[1].emplace_back(1, byte);
        for (const auto& reads : cuts) {
            std::string received, message;
            std::vector<uint64_t> eids;
            for (const std::string& read : reads) {
                received += read;
                while (TakeTagMessage(received, message)) {
                    uint64_t eid = 0;
                    if (ParseTagMessage(message, eid)) eids.push_back(eid);
                }
                // After every read the buffer is empty or starts at a '[', so no stray bytes are
                // left to join a later message.
                EXPECT_TRUE(received.empty() || received[0] == '[') << received;
            }
            EXPECT_EQ(eids, c.eids);
        }
    }
}

TEST(TagMessages, OnlyTheFirst25BytesAreParsed) {
    // 25 bytes with no terminator, the next message straight behind.
    std::string received = "[EA0000000000000000000001[EA0000000000000000000002";
    std::string message;
    uint64_t eid = 0;
    ASSERT_TRUE(TakeTagMessage(received, message));
    ASSERT_TRUE(ParseTagMessage(message, eid));
    EXPECT_EQ(eid, 1u);
    ASSERT_TRUE(TakeTagMessage(received, message));
    ASSERT_TRUE(ParseTagMessage(message, eid));
    EXPECT_EQ(eid, 2u);
    // A message without a number after its 7th character is ignored.
    EXPECT_FALSE(ParseTagMessage("[EA0000", eid));
    EXPECT_FALSE(ParseTagMessage("[STATUS:LOWBATTERY]", eid));
}

TEST(TestReply, TheIdentityFollowsTheEchoUpToTheOkRecord) {
    struct Case {
        std::string reply;
        std::string identity;
    };
    // The identity is what follows the 5-byte echo "[CSS]", up to "[CSSOK]" if present and to the
    // end of the reply otherwise.
    const Case cases[] = {
        {"[CSS]2S v1.0[CSSOK]\r\n", "2S v1.0"},
        {"[CSS]2S v1.0", "2S v1.0"},     // no OK record: the rest of the reply
        {"[CSS][CSSOK]", ""},
        {"[C", ""},                       // shorter than the echo
        {"", ""},
        {"[CSS]ABCDEFGHIJKLMNOPQRSTUVWXYZ0", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0"},  // 32 bytes, no terminator
    };
    for (const auto& c : cases) EXPECT_EQ(TestReplyIdentity(c.reply), c.identity) << c.reply;
}

TEST(EquivalenceRecord, TheEidTakesAll22DigitsAndTheTattooIs8Bit) {
    // 826000000123456 has 15 digits and gets 7 leading zeros to make 22. Each tattoo character
    // becomes one byte, so U+00C9 is written as 0xC9.
    EXPECT_EQ(FormatEquivalenceRecord(826000000123456ull, u"UK0123 00045"), "[EA0000000826000000123456|UK0123 00045]");
    EXPECT_EQ(FormatEquivalenceRecord(UINT64_MAX, u""), "[EA0018446744073709551615|]");
    EXPECT_EQ(FormatEquivalenceRecord(1, u"\u00c9t\u00e9"), "[EA0000000000000000000001|\xC9t\xE9]");
}

TEST(ControlRecord, FieldsAreTakenInOrderAndABrokenRecordKeepsWhatWasRead) {
    CControlRecord r;
    // The EID is read from the second field's 8th character, so "EA00000826000000123456" gives
    // 826000000123456. The next two fields are the date and time. The field after them is the
    // text, and every later field, empty ones included, is a value.
    ASSERT_TRUE(ParseControlRecord("[A0|EA00000826000000123456|20240315|134502|UK01|12.5||x]", r));
    EXPECT_EQ(r.eid, 826000000123456ull);
    EXPECT_EQ(std::vector<int>({r.year, r.month, r.day, r.hour, r.minute, r.second}),
              std::vector<int>({2024, 3, 15, 13, 45, 2}));
    EXPECT_EQ(r.text, "UK01");
    EXPECT_EQ(r.values, std::vector<std::string>({"12.5", "", "x"}));

    // Reading "1234567890" from its 8th character gives 890. The record is still accepted, with
    // the parts it lacks left empty or at -1.
    ASSERT_TRUE(ParseControlRecord("[A|1234567890|2024", r));
    EXPECT_EQ(r.eid, 890u);
    EXPECT_EQ(r.year, -1);  // a date that breaks off is not a date
    EXPECT_TRUE(r.text.empty());
    EXPECT_TRUE(r.values.empty());

    // A record that is not a control record, an empty record and empty input all give false.
    EXPECT_FALSE(ParseControlRecord("[CSWOK]", r));
    EXPECT_FALSE(ParseControlRecord("[]", r));
    EXPECT_FALSE(ParseControlRecord("", r));
}

}  // namespace
