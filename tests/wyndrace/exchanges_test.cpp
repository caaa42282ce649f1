/*
 * Exercises the serial exchanges with a scripted reader: the default line record and how it maps
 * onto termios, the test command that identifies the reader, the mapping of system errors into
 * result codes, and the upload and download of tables. Fixture tests script the reader through
 * `reader` (SetReply keyed by the command it answers, Received to read back every byte written)
 * and pass its path with `config` to the exchange functions. The expected transcripts fix the
 * order of commands: the bare `[CSS]` test always comes first, then a clear, send or erase command
 * ended by CRLF, then any records.
 */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "reader_fixture.h"
#include "wyndrace/protocol.h"
#include "wyndrace/transfer.h"

namespace {

using namespace std::chrono_literals;

TEST(DefaultConfig, OnlyTheLineSettingsAndTheirFlagsChange) {
    // The patterns cover all zero, all set, exactly the cleared mask and an unrelated value; e.g.
    // 0x4080 & ~0x6E stays 0x4080, and OR 0x3311 gives 0x7391.
    for (uint32_t flags : {0u, 0xFFFFFFFFu, 0x6Eu, 0x4080u}) {
        COMMCONFIG before;
        // Filling with 0xA5 makes every byte recognisable, so the memcmp below catches a write to
        // any field or padding the function should leave alone.
        std::memset(&before, 0xA5, sizeof before);
        before.dcb.flags = flags;
        COMMCONFIG after = before;
        // The function returns the pointer it was given.
        EXPECT_EQ(EIDGetDefaultConfig(&after), &after);
        EXPECT_EQ(after.dcb.flags, (flags & ~0x6Eu) | 0x3311u) << std::hex << flags;
        EXPECT_EQ(after.dcb.BaudRate, 9600u);
        EXPECT_EQ(after.dcb.ByteSize, 8);
        EXPECT_EQ(after.dcb.Parity, 0);
        EXPECT_EQ(after.dcb.StopBits, 0);
        // Every other byte of the record is as it was.
        COMMCONFIG expected = before;
        // Only the five line settings are copied into the expected record, so any other difference
        // fails the memcmp.
        expected.dcb.flags = after.dcb.flags;
        expected.dcb.BaudRate = 9600;
        expected.dcb.ByteSize = 8;
        expected.dcb.Parity = 0;
        expected.dcb.StopBits = 0;
        EXPECT_EQ(std::memcmp(&after, &expected, sizeof after), 0);
    }
}

TEST(DefaultConfig, TheLineIsRawAndCarriesTheRecordsSettings) {
    COMMCONFIG config = EIDEmptyCommConfig();
    EIDGetDefaultConfig(&config);
    termios tio{};
    // Cooked-mode bits are set first so the checks below show that ApplyCommConfigToTermios clears
    // them rather than finding them already clear.
    tio.c_iflag = ICRNL | INLCR;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ECHO | ICANON;
    ASSERT_TRUE(ApplyCommConfigToTermios(config, tio));
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // Software flow control is switched on while hardware flow control (CRTSCTS) stays off.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));

    // Parity 2 must give PARENB without PARODD, StopBits 2 gives CSTOPB and ByteSize 7 gives CS7.
    config.dcb.BaudRate = 19200;
    config.dcb.Parity = 2;
    config.dcb.StopBits = 2;
    config.dcb.ByteSize = 7;
    ASSERT_TRUE(ApplyCommConfigToTermios(config, tio));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B19200));
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CSTOPB | CSIZE), tcflag_t(PARENB | CSTOPB | CS7));

    // A baud rate with no termios speed constant makes the conversion fail instead of picking a
    // nearby speed.
    config.dcb.BaudRate = 12345;
    EXPECT_FALSE(ApplyCommConfigToTermios(config, tio));
}

class TestExchange : public ReaderTest {};

TEST_F(TestExchange, TheReaderIsAskedWithExactlyTheTestCommand) {
    std::string identity;
    // The identity is what the reader sends after echoing the command.
    EXPECT_EQ(RunTestExchange(reader.Path(), config, &identity), EID_OK);
    // The test command goes out without a trailing CRLF.
    EXPECT_EQ(reader.Received(), "[CSS]");
    EXPECT_EQ(identity, "2S v1.0");
}

TEST_F(TestExchange, EachOutcomeShowsItsMessageOnlyWhenTheFlagsAskForIt) {
    struct Case {
        const char* name;
        std::optional<std::string> reply;  // the reader's reply; nullopt: silence
        bool missingPort;
        uint32_t flags;
        bool result;
        std::string message;  // empty: no message
    };
    const std::string missing = "/dev/no-such-reader";
    // Judging by the cases, flag bit 1 shows failure messages and bit 2 shows success messages; a
    // reply without `[CSSOK]`, or the two-byte "OK" with an empty name, still counts as success.
    const Case cases[] = {
        {"success, silent", std::string("[CSS]X1[CSSOK]"), false, 0, true, ""},
        {"success, failures only", std::string("[CSS]X1[CSSOK]"), false, 1, true, ""},
        {"success shown", std::string("[CSS]X1[CSSOK]"), false, 2, true, "The Wyndrace X1 has been detected successfully"},
        {"no OK record", std::string("[CSS]X2"), false, 3, true, "The Wyndrace X2 has been detected successfully"},
        {"two bytes", std::string("OK"), false, 3, true, "The Wyndrace  has been detected successfully"},
        {"silence, silent", std::nullopt, false, 0, false, ""},
        {"silence, success only", std::nullopt, false, 2, false, ""},
        {"silence shown", std::nullopt, false, 1, false,
         "Failed to receive a response from the Wyndrace. Please check that it is switched on and connected to "},
        {"missing port shown", std::nullopt, true, 3, false,
         "Failed to connect to the port /dev/no-such-reader. Are you sure the Wyndrace is connected to it?"},
        {"missing port, success only", std::nullopt, true, 2, false, ""},
    };
    for (const auto& c : cases) {
        Messages().clear();
        reader.SetReply("[CSS]", c.reply);
        // A path that does not exist makes the open fail before anything is sent.
        const WString port = c.missingPort ? Utf8ToW(missing) : Port();
        EXPECT_EQ(TestDevice(c.flags, port.c_str(), config), c.result) << c.name;
        std::string expected = c.message;
        // The silence message ends with the reader's path, so it is appended here; the
        // missing-port message already names its own path.
        if (!c.missingPort && !c.reply && !expected.empty()) expected += reader.Path();
        if (expected.empty()) {
            EXPECT_TRUE(Messages().empty()) << c.name;
        } else {
            ASSERT_EQ(Messages().size(), 1u) << c.name;
            EXPECT_EQ(Messages()[0].text, expected) << c.name;
        }
    }
}

TEST_F(TestExchange, AFullReplyIsTakenWithoutReadingPastIt) {
    // The reply carries 27 bytes of identity and then more text; the exchange must stop after the
    // 27 and leave "overflow" unread.
    reader.SetReply("[CSS]", std::string("[CSS]") + std::string(27, 'Z') + "overflow");
    std::string identity;
    EXPECT_EQ(RunTestExchange(reader.Path(), config, &identity), EID_OK);
    EXPECT_EQ(identity, std::string(27, 'Z'));
}

TEST_F(TestExchange, ABusyPortIsASystemErrorThatNeverPassesForAReaderCode) {
    CReaderPort holder;
    // Holding the port open makes the next open fail with EBUSY.
    ASSERT_EQ(holder.Open(reader.Path(), config), EID_OK);
    const uint32_t code = RunTestExchange(reader.Path(), config);
    EXPECT_EQ(EIDErrnoOf(code), EBUSY);
    // The busy error must stay apart from the no-reply code so callers can tell a held port from a
    // silent reader.
    EXPECT_NE(code, EID_NO_REPLY);
    EXPECT_TRUE(TestDevice(0, Port().c_str(), config) == false);
    // Any flags show the system's text.
    TestDevice(2, Port().c_str(), config);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, std::strerror(EBUSY));
    // Once the holder closes, the same exchange succeeds, so the failure came only from the held
    // port.
    holder.Close();
    EXPECT_EQ(RunTestExchange(reader.Path(), config), EID_OK);
}

TEST(ResultCodes, SystemErrorsNeverCollideWithTheReadersCodes) {
    // ENOENT and ENOTDIR map onto the reader's named codes; every other errno tried keeps its
    // value, recoverable with EIDErrnoOf.
    EXPECT_EQ(EIDErrorFromErrno(ENOENT), EID_PORT_NOT_FOUND);
    EXPECT_EQ(EIDErrorFromErrno(ENOTDIR), EID_PATH_NOT_FOUND);
    for (int e : {EAGAIN, ESRCH, EINTR, EIO, EACCES, EBUSY, ENXIO, ENODEV}) {
        const uint32_t code = EIDErrorFromErrno(e);
        EXPECT_NE(code, EID_OK);
        EXPECT_NE(code, EID_PORT_NOT_FOUND);
        EXPECT_NE(code, EID_PATH_NOT_FOUND);
        EXPECT_NE(code, EID_NO_REPLY);
        EXPECT_NE(code, EID_SCAN_STOPPED);
        EXPECT_EQ(EIDErrnoOf(code), e);
        EXPECT_EQ(EIDSystemErrorText(code), std::strerror(e));
    }
    // EIO counts as the port having gone away; a busy port or a silent reader does not.
    EXPECT_TRUE(EIDIsPortGone(EIDErrorFromErrno(EIO)));
    EXPECT_FALSE(EIDIsPortGone(EIDErrorFromErrno(EBUSY)));
    EXPECT_FALSE(EIDIsPortGone(EID_NO_REPLY));
}

class Upload : public ReaderTest {
protected:
    // Turns a vector into a pull source: each call yields the next item and returns false once the
    // list is used up. The list and cursor sit behind shared_ptr so every copy of the lambda
    // advances the same position.
    EquivalenceSource From(std::vector<CEquivalenceItem> items) {
        auto list = std::make_shared<std::vector<CEquivalenceItem>>(std::move(items));
        auto at = std::make_shared<size_t>(0);
        return [list, at](CEquivalenceItem& item) {
            if (*at >= list->size()) return false;
            item = (*list)[(*at)++];
            return true;
        };
    }
};

TEST_F(Upload, TheReaderIsClearedThenEachAnimalWithAnEidIsSentAndEchoed) {
    int sent = 0;
    // The animal with EID 0 is skipped, so only two of the three are sent and counted.
    EXPECT_EQ(UploadEquivalenceTable(reader.Path(), config,
                                     From({{826000000000001ull, u"UK1"}, {0, u"NOEID"}, {7, u"T7"}}), &sent),
              EID_OK);
    EXPECT_EQ(sent, 2);
    // Each EID is zero-padded to 22 digits after "EA", e.g. 7 becomes 21 zeros then 7; records
    // carry no CRLF.
    EXPECT_EQ(reader.Received(),
              "[CSS][CEE]\r\n[EA0000000826000000000001|UK1][EA0000000000000000000007|T7]");
}

// The animals the upload refuses to send before anything goes to the reader: a tattoo the record
// cannot carry as it is. A character outside the reader's code page would arrive as '?', so that
// "Łukasz" became "?ukasz" and two tattoos could become one text on the reader.
TEST(UnsendableTattoos, AreNamedBeforeAnythingIsSent) {
    // Twenty-five tattoos, all starting with a character outside the code page, check that the
    // message lists the first twenty and counts the remaining 25 - 20 = 5.
    std::vector<CEquivalenceItem> many;
    for (int i = 0; i < 25; ++i) many.push_back({uint64_t(i + 1), u"Ł" + IntToW(i)});
    // A case passes when every `named` text appears in the message, no `notNamed` text appears,
    // and the message is empty exactly when nothing is named.
    const struct {
        const char* name;
        std::vector<CEquivalenceItem> items;
        std::vector<WString> named;
        std::vector<WString> notNamed;
    } cases[] = {
        {"the reader's code page holds them", {{1, u"A1"}, {2, u"Zoë"}, {3, u"€5 Ñ"}}, {}, {}},
        {"outside the code page", {{1, u"A1"}, {2, u"Łukasz"}, {3, u"Zoë"}}, {u"Łukasz"}, {u"A1", u"Zoë"}},
        {"two that would become one text", {{1, u"Łukasz"}, {2, u"Żukasz"}}, {u"Łukasz", u"Żukasz"}, {}},
        {"every one named", {{1, u"羊1"}, {2, u"Ann"}, {3, u"Żaneta"}}, {u"羊1", u"Żaneta"}, {u"Ann"}},
        {"without an EID it is never sent", {{0, u"Łukasz"}, {1, u"A1"}}, {}, {}},
        {"a split record is named as before", {{1, u"Łukasz"}, {2, u"X]9"}}, {u"X]9", u"']' or '|'"}, {u"Łukasz"}},
        {"a long list is cut", many, {u"Ł0, Ł1", u"Ł19 and 5 more"}, {u"Ł20"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WString message = UnsendableTattooMessage(c.items);
        EXPECT_EQ(message.empty(), c.named.empty()) << WToUtf8(message);
        for (const WString& name : c.named) EXPECT_NE(message.find(name), WString::npos) << WToUtf8(name);
        for (const WString& name : c.notNamed) EXPECT_EQ(message.find(name), WString::npos) << WToUtf8(name);
    }
}

TEST_F(Upload, AWrongClearReplyEndsBeforeAnyRecord) {
    // The reader answers the clear with an error record instead of confirming it.
    reader.SetReply("[CEE]", std::string("[CEE][CEEERR]\r\n"));
    EXPECT_EQ(UploadEquivalenceTable(reader.Path(), config, From({{1, u"A"}})), EID_NO_REPLY);
    // The upload stops after the clear command, so no animal record is sent.
    EXPECT_EQ(reader.Received(), "[CSS][CEE]\r\n");
}

TEST_F(Upload, AWrongEchoEndsTheUploadAndNothingAfterItIsSent) {
    // The echo of the second record is corrupted.
    reader.CorruptEchoAt(1);
    int sent = 0;
    EXPECT_EQ(UploadEquivalenceTable(reader.Path(), config, From({{1, u"A"}, {2, u"B"}, {3, u"C"}}), &sent),
              EID_NO_REPLY);
    // Only the first record counts as sent; the second reached the reader but its echo failed, and
    // the third never left.
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(reader.Uploaded().size(), 2u);
    // The port was closed on the way out.
    EXPECT_EQ(RunTestExchange(reader.Path(), config), EID_OK);
}

// When the test command gets no answer, the upload reports EID_PORT_NOT_FOUND and never sends the
// clear.
TEST_F(Upload, AReaderThatDoesNotAnswerTheTestGivesTwoAndIsNotCleared) {
    reader.SetReply("[CSS]", std::nullopt);
    EXPECT_EQ(UploadEquivalenceTable(reader.Path(), config, From({{1, u"A"}})), EID_PORT_NOT_FOUND);
    EXPECT_EQ(reader.Received(), "[CSS]");
}

class Download : public ReaderTest {
protected:
    // Each record reaching the sink is stored as UTF-8 in `records`, in arrival order.
    RecordSink Collect() {
        return [this](const WString& record) { records.push_back(WToUtf8(record)); };
    }
    std::vector<std::string> records;
};

TEST_F(Download, EquivalenceRecordsArriveInOrderWithTheOkRecordCounted) {
    reader.SetEquivalenceRecords({"[EA0000000826000000000001|UK1]", "[EA0000000826000000000002|UK2]"});
    EXPECT_EQ(DownloadEquivalenceTable(reader.Path(), config, Collect()), EID_OK);
    // The echo is not passed on as a record, but the closing OK record is.
    EXPECT_EQ(records, std::vector<std::string>({"[EA0000000826000000000001|UK1]",
                                                 "[EA0000000826000000000002|UK2]", "[CSEOK]"}));
    EXPECT_EQ(reader.Received(), "[CSS][CSE]\r\n");
}

TEST_F(Download, AnEmptyTableIsASuccessWithOneRecord) {
    EXPECT_EQ(DownloadEquivalenceTable(reader.Path(), config, Collect()), EID_OK);
    EXPECT_EQ(records, std::vector<std::string>({"[CSEOK]"}));
    records.clear();
    // `false` asks for no erase after the download.
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, false, Collect()), EID_OK);
    EXPECT_EQ(records, std::vector<std::string>({"[CSWOK]"}));
}

TEST_F(Download, RecordsSplitAcrossBlocksAndPausesShorterThanTheDeadlineAreJoined) {
    std::vector<std::string> table;
    // Twelve formatted records make a stream long enough to span several blocks.
    for (int i = 0; i < 12; ++i) table.push_back(FormatEquivalenceRecord(826000000000000ull + i, u"TAG" + IntToW(i)));
    reader.SetEquivalenceRecords(table);
    // 37-byte pieces never line up with the 128-byte blocks; the pauses stay inside the deadline.
    reader.SetChunks(37, std::chrono::milliseconds(kDeadlineMs / 3));
    EXPECT_EQ(DownloadEquivalenceTable(reader.Path(), config, Collect()), EID_OK);
    // The closing OK record is delivered after the table's own records.
    table.push_back("[CSEOK]");
    EXPECT_EQ(records, table);
}

TEST_F(Download, WithoutTheOkRecordTheDownloadFails) {
    // The reply ends without the `[CSEOK]` record.
    reader.SetReply("[CSE]", std::string("[CSE][EA0000000000000000000001|A]\r\n"));
    EXPECT_EQ(DownloadEquivalenceTable(reader.Path(), config, Collect()), EID_NO_REPLY);
    // The record that did arrive was already passed on before the download failed.
    EXPECT_EQ(records, std::vector<std::string>({"[EA0000000000000000000001|A]"}));
}

TEST_F(Download, AnEchoOtherThanTheCommandFailsInsteadOfPassingForRecordsAndSaysSo) {
    // Every record follows the foreign echo; the download is still refused, and the reader kept.
    reader.SetReply("[CSE]", std::string("[CSS][EA0000000000000000000001|A]\r\n[CSEOK]\r\n"));
    reader.SetReply("[CSW]", std::string("[CSX][A1|x]\r\n[CSWOK]\r\n"));
    bool wrongEcho = false;
    // The echo `[CSS]` answers another command, so the download is refused even though a complete
    // table follows.
    EXPECT_EQ(DownloadEquivalenceTable(reader.Path(), config, Collect(), {}, nullptr, &wrongEcho),
              EID_NO_REPLY);
    EXPECT_TRUE(wrongEcho);
    EraseResult erase = EraseResult::Erased;
    wrongEcho = false;
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect(), {}, &erase, nullptr, &wrongEcho),
              EID_NO_REPLY);
    EXPECT_TRUE(wrongEcho);
    // With the download refused, the erase is never asked for, and the caller's value is
    // overwritten.
    EXPECT_EQ(erase, EraseResult::NotAsked);
    // Neither refused download passes any record to the sink.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(reader.Received().find("[CEW]"), std::string::npos);
    EXPECT_FALSE(reader.ControlErased());
    // A download that fails otherwise is no wrong echo.
    reader.SetReply("[CSW]", std::string("[CSW][A1|x]\r\n"));
    // Starting from true shows that the function writes false for other failures.
    wrongEcho = true;
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect(), {}, &erase, nullptr, &wrongEcho),
              EID_NO_REPLY);
    EXPECT_FALSE(wrongEcho);
}

TEST_F(Download, TheLastControlRecordDecides) {
    // A record after the OK record means the OK record was not last.
    reader.SetReply("[CSW]", std::string("[CSW][A1|x]\r\n[CSWOK]\r\n[A2|y]\r\n"));
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect()), EID_NO_REPLY);
    // All three records, the OK record included, reach the sink before the failure is reported.
    EXPECT_EQ(records.size(), 3u);
    // A failed download never erases the reader.
    EXPECT_EQ(reader.Received(), "[CSS][CSW]\r\n");
    EXPECT_FALSE(reader.ControlErased());
}

TEST_F(Download, TheEraseFollowsOnlyASuccessfulDownload) {
    // One control record, so a successful download delivers it plus `[CSWOK]`.
    reader.SetControlRecords({"[A0|EA00000826000000000001|20240315|134502|UK1|12.5]"});
    EraseResult erase = EraseResult::NotAsked;
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect(), {}, &erase), EID_OK);
    EXPECT_EQ(erase, EraseResult::Erased);
    // The erase command follows the download on the same connection, ended by CRLF.
    EXPECT_EQ(reader.Received(), "[CSS][CSW]\r\n[CEW]\r\n");
    EXPECT_EQ(records.size(), 2u);

    records.clear();
    reader.ClearReceived();
    // Without an erase request the result is NotAsked and no `[CEW]` is written.
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, false, Collect(), {}, &erase), EID_OK);
    EXPECT_EQ(erase, EraseResult::NotAsked);
    EXPECT_EQ(reader.Received(), "[CSS][CSW]\r\n");
}

TEST_F(Download, AnUnconfirmedEraseKeepsTheRecordsAndSaysSo) {
    reader.SetControlRecords({"[A0|EA00000826000000000001|20240315|134502|UK1|12.5]"});
    // No reply, a garbled one, one to another command.
    for (const std::optional<std::string>& reply :
         {std::optional<std::string>(), std::optional<std::string>("[CEW][CEWERR]\r\n\r\n"),
          std::optional<std::string>("[CEE][CEWOK]\r\n\r\n")}) {
        SCOPED_TRACE(reply.value_or("nothing"));
        // Each reply fails to confirm the erase, yet the download still succeeds and its records
        // are kept.
        reader.SetReply("[CEW]", reply);
        records.clear();
        EraseResult erase = EraseResult::NotAsked;
        EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect(), {}, &erase), EID_OK);
        // The unconfirmed erase is reported apart from success, so the caller knows the reader may
        // still hold the records.
        EXPECT_EQ(erase, EraseResult::Unconfirmed);
        EXPECT_EQ(records.size(), 2u);
    }
}

TEST_F(Download, AStopBetweenBlocksEndsQuietlyWithoutTheErase) {
    std::vector<std::string> table;
    for (int i = 0; i < 20; ++i) table.push_back("[A0|EA00000826000000000001|20240315|134502|UK1|12.5]");
    reader.SetControlRecords(table);
    bool stopped = false;
    EraseResult erase = EraseResult::Erased;
    int blocks = 0;
    // The stop callback returns true on its first call, so the download halts after the first
    // block.
    EXPECT_EQ(DownloadControlTable(reader.Path(), config, true, Collect(), [&] { return ++blocks == 1; }, &erase,
                                   &stopped),
              EID_OK);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(erase, EraseResult::NotAsked);
    // Fewer records than the table arrived, and no erase was sent.
    EXPECT_LT(records.size(), table.size());
    EXPECT_EQ(reader.Received().find("[CEW]"), std::string::npos);
}

TEST_F(Download, AReaderThatHangsUpMidTransferGivesASystemError) {
    reader.SetReply("[CSE]", std::string("[CSE][EA0000000000000000000001|A]\r\n"));
    // The sink hangs up the reader as soon as the first record arrives.
    RecordSink sink = [this](const WString& record) {
        records.push_back(WToUtf8(record));
        reader.HangUp();
    };
    const uint32_t code = DownloadEquivalenceTable(reader.Path(), config, sink);
    // The hang-up may be seen as silence or as the port having gone, depending on when the next
    // read notices it.
    EXPECT_TRUE(code == EID_NO_REPLY || EIDIsPortGone(code)) << code;
    EXPECT_NE(code, EID_OK);
}

}  // namespace
