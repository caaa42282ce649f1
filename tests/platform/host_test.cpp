/*
 * Exercises the message, progress and wait-cursor calls against a scripted host that records every
 * message box, progress event and cursor show instead of displaying them. Message calls go through
 * whichever host is current. CScopedScriptedHost and CCvlHostScope install one and put the
 * previous one back on scope exit; with no host set, the default host logs to stderr and returns
 * the default button. Replies queued with Reply are used in order, and only by questions. Script
 * faults go to a failure handler or, without one, abort the process.
 */
#include "platform/host.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/message_help.h"
#include "support/scripted_host_fixture.h"

// The box with a Help button below.
CVL_MESSAGE_HELP(145);

TEST(Host, MessageByNumberCarriesTextArgsAndPromptHelp) {
    CScopedScriptedHost host;
    // A bare number gives an OK box, and the scripted host answers a notice with IDOK without
    // using any queued reply.
    EXPECT_EQ(CvlMessageBox(40), IDOK);
    EXPECT_EQ(CvlMessageBox(112, {u"Texel"}, MB_ICONERROR), IDOK);
    EXPECT_EQ(CvlMessageBox(145, MB_ICONSTOP | MB_HELP, 0x30091), IDOK);
    ASSERT_EQ(host.Messages().size(), 3u);

    const CvlMessage& plain = host.Messages()[0];
    EXPECT_EQ(plain.stringId, 40u);
    // The expected help ids equal 0x30000 plus the string number: 40 is 0x28 and gives 0x30028;
    // 145 is 0x91 and gives 0x30091.
    EXPECT_EQ(plain.helpId, 0x30028u);
    // With no args the recorded text is the table entry as it stands, so the %s is still in it.
    EXPECT_EQ(plain.text, u"This electronic ID is already in use by %s");
    EXPECT_EQ(plain.type, MB_OK);

    const CvlMessage& withArgs = host.Messages()[1];
    // With args the recorded text is the formatted sentence, while args keeps the arguments
    // exactly as they were passed.
    EXPECT_EQ(withArgs.text, u"Failed to initialize the Texel plugin. Please reinstall the Corvalen.");
    EXPECT_EQ(withArgs.args, std::vector<WString>{u"Texel"});
    EXPECT_EQ(withArgs.helpId, CvlPromptHelpId(112));
    // Only the icon bits are compared, so other bits set in type do not affect this check.
    EXPECT_EQ(withArgs.type & MB_ICONMASK, MB_ICONERROR);

    EXPECT_EQ(host.Messages()[2].helpId, 0x30091u);
    // MessageIds lists the string numbers in the order the boxes were shown.
    EXPECT_EQ(host.MessageIds(), (std::vector<unsigned>{40, 112, 145}));
}

// The help book's test walks the registered ids: a box whose Help button carries another id fails
// the script, in whichever test shows it.
TEST(Host, AHelpButtonNeedsItsHelpIdRegistered) {
    CScopedScriptedHost host;
    std::vector<std::string> failures;
    // With a handler installed, script faults are collected as strings instead of ending the
    // process as in the death test below.
    host.SetFailureHandler([&](const std::string& what) { failures.push_back(what); });
    // None of these three is a fault: 145 has its help id registered at the top of the file, 40
    // shows no Help button, and a literal text has no help id to check.
    CvlMessageBox(145, MB_ICONSTOP | MB_HELP);
    CvlMessageBox(40, MB_OK);
    CvlMessageBoxText(u"No help id: the book's topic on messages", MB_OK | MB_HELP);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(CvlIsMessageHelpRegistered(CvlPromptHelpId(145)));

    // The reply is queued before the question so that the box gets answered. The unregistered help
    // id is reported, but IDYES still comes back and the box is still recorded as the fourth
    // message.
    host.Reply(IDYES);
    EXPECT_EQ(CvlMessageBox(40, MB_YESNO | MB_HELP), IDYES);
    ASSERT_EQ(failures.size(), 1u);
    // The failure names the offending help id in hex.
    EXPECT_NE(failures[0].find("0x30028"), std::string::npos) << failures[0];
    EXPECT_EQ(host.Messages().size(), 4u);
}

TEST(Host, LiteralTextAndFullFormMessages) {
    CScopedScriptedHost host;
    CvlMessageBoxText(u"Reports cannot be exported as XML.");
    // Full form: the caller fills the CvlMessage itself. CVL_HELP_FROM_ID asks for the id derived
    // from stringId, which is 0x30028 for 40, while the given text is used as it is.
    CvlMessage formatted;
    formatted.stringId = 40;
    formatted.text = u"This electronic ID is already in use by UK0001";
    formatted.helpId = CVL_HELP_FROM_ID;
    CvlShowMessage(formatted);
    CvlMessage fromOtherTable;
    // String 59 is taken from another table and formatted with one argument; helpId is left unset
    // and is still 0 when recorded.
    fromOtherTable.table = CvlStringTable::Wyndrace;
    fromOtherTable.stringId = 59;
    fromOtherTable.args = {u"Weight"};
    fromOtherTable.caption = u"Error";
    CvlShowMessage(fromOtherTable);

    ASSERT_EQ(host.Messages().size(), 3u);
    // A literal text carries neither a string number nor a help id.
    EXPECT_EQ(host.Messages()[0].stringId, 0u);
    EXPECT_EQ(host.Messages()[0].helpId, 0u);
    EXPECT_EQ(host.Messages()[0].text, u"Reports cannot be exported as XML.");
    EXPECT_EQ(host.Messages()[1].text, u"This electronic ID is already in use by UK0001");
    EXPECT_EQ(host.Messages()[1].helpId, 0x30028u);
    EXPECT_EQ(host.Messages()[2].text, u"Please select Weight's control mapping");
    EXPECT_EQ(host.Messages()[2].caption, u"Error");
    EXPECT_EQ(host.Messages()[2].helpId, 0u);  // the full form keeps the help the caller gave
}

TEST(Host, ButtonsAndDefaultAnswers) {
    struct Case {
        unsigned type;
        std::vector<int> buttons;
        int defaultAnswer;
    } cases[] = {
        {MB_OK, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, {IDOK, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES},  // no third button: the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CvlMessageButtons(c.type), c.buttons) << c.type;
        // DEFBUTTON2 picks the second button and DEFBUTTON3 the third; when the box has fewer
        // buttons the first one is the default, as the last case shows.
        EXPECT_EQ(CvlDefaultButton(c.type), c.defaultAnswer) << c.type;
        // A box counts as a question exactly when it has more than one button.
        EXPECT_EQ(CvlIsQuestion(c.type), c.buttons.size() > 1) << c.type;
    }
}

TEST(Host, DefaultHostLogsAndTakesTheDefaultButtonWithoutBlocking) {
    // Removing the host returns the one that was set. nullptr here shows the scoped hosts of
    // earlier tests were all put back, so the default host answers below.
    ASSERT_EQ(CvlSetHost(nullptr), nullptr);
    testing::internal::CaptureStderr();
    // The default host returns the default button without waiting: DEFBUTTON2 on YES/NO gives
    // IDNO, and the plain YES/NO below gives IDYES.
    EXPECT_EQ(CvlMessageBox(1020, {u"UK0001"}, MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(CvlMessageBox(18, MB_YESNO), IDYES);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Are you sure that you want to delete UK0001 from the database?"), std::string::npos)
        << err;
    // The log carries the help id in hex: 1020 is 0x3FC, so 0x303FC.
    EXPECT_NE(err.find("0x303FC"), std::string::npos) << err;
}

TEST(Host, SetHostGivesThePreviousOneAndScopesRestore) {
    CScriptedHost outer, inner;
    // CvlSetHost returns the host it replaces, and none was installed yet.
    EXPECT_EQ(CvlSetHost(&outer), nullptr);
    {
        CCvlHostScope scope(inner);
        EXPECT_EQ(&CvlGetHost(), &inner);
    }
    EXPECT_EQ(&CvlGetHost(), &outer);
    EXPECT_EQ(CvlSetHost(nullptr), &outer);
    // Once outer is removed, CvlGetHost still returns a host, just not outer.
    EXPECT_NE(&CvlGetHost(), &outer);
}

TEST(ScriptedHost, AnswersQuestionsInOrderAndLeavesNoticesAlone) {
    CScopedScriptedHost host;
    // A reply with a number must meet that question; a reply without one answers whichever
    // question comes next.
    host.Reply(1020, IDNO);
    host.Reply(IDCANCEL);
    EXPECT_EQ(CvlMessageBox(110), IDOK);  // a notice takes no scripted answer
    EXPECT_EQ(CvlMessageBox(1020, {u"UK0001"}, MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(CvlMessageBox(16, MB_YESNOCANCEL), IDCANCEL);
    // Both replies were used, and the notice took neither of them.
    EXPECT_EQ(host.PendingReplies(), 0u);
    EXPECT_EQ(host.MessageIds(), (std::vector<unsigned>{110, 1020, 16}));
}

TEST(ScriptedHost, ScriptFaultsAreReportedLoudly) {
    CScriptedHost host;
    CCvlHostScope scope(host);
    std::vector<std::string> failures;
    host.SetFailureHandler([&](const std::string& what) { failures.push_back(what); });

    // With no reply queued, the fault is reported and the box's default is returned, here IDNO
    // from MB_DEFBUTTON2.
    EXPECT_EQ(CvlMessageBox(18, MB_YESNO | MB_DEFBUTTON2), IDNO);  // unscripted: reported, default taken
    host.Reply(57, IDYES);
    // The queued reply names 57 but question 117 comes instead; the fault is reported and the
    // reply's answer is still returned.
    EXPECT_EQ(CvlMessageBox(117, MB_YESNO), IDYES);  // wrong number
    host.Reply(IDYES);
    // IDYES is not one of OK/Cancel, so after the report the default IDOK is returned.
    EXPECT_EQ(CvlMessageBox(16, MB_OKCANCEL), IDOK);  // not one of the buttons

    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("unscripted question 18"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("expected question 57"), std::string::npos) << failures[1];
    EXPECT_NE(failures[2].find("not a button"), std::string::npos) << failures[2];
    // All three boxes are recorded, faults or not.
    EXPECT_EQ(host.Messages().size(), 3u);
}

TEST(ScriptedHostDeathTest, UnscriptedQuestionAbortsWithoutAHandler) {
    // Without a failure handler a fault ends the process; the death test matches the reported text
    // on stderr.
    EXPECT_DEATH(
        {
            CScriptedHost host;
            CCvlHostScope scope(host);
            CvlMessageBox(18, MB_YESNO);
        },
        "unscripted question 18");
}

TEST(Host, ProgressIsOneAtATime) {
    CScopedScriptedHost host;
    // A step with no bar shown records no event.
    host.StepProgress();  // nothing shown: ignored
    // Begin takes a string number for the title and a range; the Begin event records that title,
    // with the range 3 as its value.
    EXPECT_TRUE(host.BeginProgress(1024, 3));
    EXPECT_FALSE(host.BeginProgressText(u"Importing", 10));  // refused, the first stays
    host.StepProgress();
    host.StepProgress();
    // Setting the position records an event just as a step does, so p[3] holds the 3 set here.
    host.SetProgressPos(3);
    EXPECT_EQ(host.GetProgressPos(), 3);
    host.EndProgress();
    host.EndProgress();  // second end: ignored
    EXPECT_FALSE(host.IsProgressShown());
    EXPECT_TRUE(host.BeginProgressText(u"Loading", 1));
    EXPECT_EQ(host.GetProgressPos(), 0);
    host.EndProgress();

    using E = CScriptedHost::ProgressEvent;
    const auto& p = host.Progress();
    // Seven events: Begin, two steps, the set position and End, then Begin and End of the second
    // bar. The ignored step, the refused begin and the second end add none.
    ASSERT_EQ(p.size(), 7u);
    EXPECT_EQ(p[0].kind, E::Begin);
    EXPECT_EQ(p[0].title, u"Saving");
    EXPECT_EQ(p[0].value, 3);
    EXPECT_EQ(p[1].value, 1);
    EXPECT_EQ(p[2].value, 2);
    EXPECT_EQ(p[3].value, 3);
    EXPECT_EQ(p[4].kind, E::End);
    EXPECT_EQ(p[5].title, u"Loading");
    EXPECT_EQ(p[6].kind, E::End);
}

TEST(Host, ProgressRefusedByTheHostLeavesNothingShown) {
    CScopedScriptedHost host;
    host.SetProgressAvailable(false);
    // The host can refuse a bar. Begin then returns false, and the step and end that follow do
    // nothing.
    EXPECT_FALSE(host.BeginProgress(1025, 100));
    host.StepProgress();
    host.EndProgress();
    EXPECT_FALSE(host.IsProgressShown());
    EXPECT_TRUE(host.Progress().empty());
}

TEST(Host, WaitCursorGuardsNest) {
    CScopedScriptedHost host;
    {
        CCvlWaitCursor outer;
        {
            CCvlWaitCursor inner;
            // The depth counts the guards that are alive, inner included.
            EXPECT_EQ(host.GetWaitCursorDepth(), 2);
        }
        EXPECT_EQ(host.GetWaitCursorDepth(), 1);
    }
    EXPECT_EQ(host.GetWaitCursorDepth(), 0);
    host.EndWaitCursor();  // unbalanced end: ignored
    EXPECT_EQ(host.GetWaitCursorDepth(), 0);
    // Two nested guards gave a single show; the inner one only raised the depth.
    EXPECT_EQ(host.WaitCursorShows(), 1);
}

// The cursor is the windows': a worker's wait neither shows it nor counts.
TEST(Host, AWaitOnAWorkerThreadLeavesTheCursorAlone) {
    CScopedScriptedHost host;
    int depthSeen = -1;
    // The guard is built and destroyed on another thread, and join() makes depthSeen's write
    // visible before the checks.
    std::thread([&] {
        CCvlWaitCursor wait;
        depthSeen = host.GetWaitCursorDepth();
    }).join();
    EXPECT_EQ(depthSeen, 0);
    EXPECT_EQ(host.WaitCursorShows(), 0);
}

TEST(Host, UiThreadIsTheCreatingThreadUnlessOverridden) {
    CScriptedHost host;
    // The thread that built the host counts as the UI thread, with no call needed.
    EXPECT_TRUE(host.IsUiThread());
    bool onWorker = true;
    std::thread([&] { onWorker = host.IsUiThread(); }).join();
    EXPECT_FALSE(onWorker);
    // SetUiThread(false) overrides that, even on the creating thread.
    host.SetUiThread(false);
    EXPECT_FALSE(host.IsUiThread());
}
