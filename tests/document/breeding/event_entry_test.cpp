// The New Event dialog without its window, and the document's add-event operation.
#include "document/breeding/event_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

#include "document/core/data_file.h"
#include "document/core/sheep_doc.h"
#include "platform/settings.h"
#include "records/app_services.h"
#include "records/event.h"
#include "records/sheep.h"
#include "support/scripted_host_fixture.h"
#include "typed_weights.h"

namespace {

// Writes the user's weight unit to the per-user settings; the cases below expect "LB" to behave
// like "lb", so the unit is read without regard to case.
void SetUnit(const char16_t* unit) {
    CRegistrySettings::SetString(HKEY_CURRENT_USER, u"Settings", u"Unit", unit);
}

// Linear search over the model's (name, code) pairs for an event code, giving -1 when the plug-in
// does not list it, so tests pick events by code rather than by list position.
int IndexOf(const CNewEventModel& model, uint32_t code) {
    const auto& events = model.GetEvents();
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].second == code) return int(i);
    return -1;
}

// A shell whose dialog is answered by a function over the model.
class DialogShell : public IDocumentShell {
public:
    // Every RunNewEventDialog call defers to this function, so a test sets it before the document
    // runs the dialog; an empty std::function would throw bad_function_call.
    std::function<bool(CNewEventModel&)> answer;
    bool RunNewEventDialog(CNewEventModel& model) override { return answer(model); }
};

class NewEvent : public ::testing::Test {
protected:
    // Each test starts from the full test breed plug-in, one ewe A101, an unmodified document, two
    // decimal places and pounds as the user's unit.
    void SetUp() override {
        ASSERT_EQ(doc.GetBreedPlugIn().LoadFile(std::string(CVL_TEST_PLUGIN_DIR) + "/breed_full.so", true),
                  BREED_LOADED);
        sheep = new CSheep(u"A101", SEX_EWE, &doc);
        ASSERT_GE(doc.AddSheep(sheep, false), 0);
        // Cleared after the sheep is added so later IsModified checks see only the operation under
        // test.
        doc.SetModifiedFlag(false);
        // Two places give the shown weights such as "71.23" and "10.00" expected below.
        CSheepAppServices::Get().SetDecimalPlaces(2);
        SetUnit(u"lb");
    }
    CNewEventModel NewModel() {
        // The true flag with a null event is the new-event form; Init must run before any choice
        // or OK.
        CNewEventModel model(&doc, true, nullptr);
        model.Init();
        return model;
    }

    CScopedScriptedHost host;
    CSheepDoc doc;
    CSheep* sheep = nullptr;
};

TEST_F(NewEvent, ListsThePlugInsEventsAndEnablesOkOnceOneIsChosen) {
    CNewEventModel model = NewModel();
    ASSERT_FALSE(model.GetEvents().empty());
    EXPECT_EQ(model.GetEvents()[0], std::make_pair(WString(u"Purchase"), 1u));
    EXPECT_FALSE(model.IsOkEnabled());
    EXPECT_FALSE(model.OnOK());
    // An index equal to the list size is one past the end: it is refused and OK stays disabled.
    EXPECT_FALSE(model.ChooseEvent(int(model.GetEvents().size())));
    EXPECT_FALSE(model.IsOkEnabled());
    ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
    EXPECT_TRUE(model.IsOkEnabled());
    EXPECT_EQ(model.GetCode(), 4u);
}

TEST_F(NewEvent, ShowsRowsUnitsAndBrowseByEventCode) {
    struct Case {
        uint32_t code;
        int rows;
        bool units;
        bool browse;
    };
    // Rows cap at three (code 30), and a label exists only for a shown row, named
    // "Param<code>.<row>"; rows beyond show an empty label.
    const Case cases[] = {
        {1, 3, false, true},    // an address event with three parameters
        {4, 1, true, false},    // the weighing
        {9, 0, false, false},   // no parameters
        {30, 3, false, false},  // any number of parameters: the three the dialog can show
        {33, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CNewEventModel model = NewModel();
        ASSERT_TRUE(model.ChooseEvent(IndexOf(model, c.code)));
        EXPECT_EQ(model.GetShownRows(), c.rows);
        EXPECT_EQ(model.IsUnitsShown(), c.units);
        EXPECT_EQ(model.IsBrowseShown(), c.browse);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(model.GetLabel(row),
                      row < c.rows ? Utf8ToW("Param" + std::to_string(c.code) + "." + std::to_string(row))
                                   : WString());
    }
}

TEST_F(NewEvent, StoresAWeightInTheProgramsUnitAndRefusesOneThatIsNotANumber) {
    struct Case {
        const char16_t* unit;
        const char16_t* typed;
        bool accepted;
        const char16_t* stored;
    };
    // Traced: 10 lb is stored as 21.2 (10 × 2.12), kilograms pass unchanged apart from trailing
    // zeros ("10.50" to "10.5"), an empty entry is accepted as empty, and refused text stays in
    // the field as typed.
    const Case cases[] = {
        {u"lb", u"10", true, u"21.2"},    {u"LB", u"10", true, u"21.2"}, {u"kg", u"10", true, u"10"},
        {u"kg", u"10.50", true, u"10.5"}, {u"lb", u"", true, u""},       {u"lb", u"abc", false, u"abc"},
        {u"kg", u"12kg", false, u"12kg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WToUtf8(c.unit) + " " + WToUtf8(c.typed));
        SetUnit(c.unit);
        // Messages are cleared per case so the count checks only this case's OK.
        host.Clear();
        CNewEventModel model = NewModel();
        ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
        model.m_strParameter[0] = c.typed;
        EXPECT_EQ(model.OnOK(), c.accepted);
        EXPECT_EQ(model.m_strParameter[0], c.stored);
        EXPECT_EQ(host.Messages().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            // The refusal message names the parameter's label, Param4.0.
            EXPECT_NE(host.Messages()[0].text.find(u"Param4.0"), WString::npos);
        }
    }
}

// The one rule for a typed weight: what is no weight is refused with one message and stored nowhere.
TEST_F(NewEvent, ATypedWeightKeepsTheRuleOfEveryPage) {
    // With kilograms as the user's unit an accepted figure is stored without conversion, so each
    // table row states its stored text directly; a null stored entry means the text is no weight.
    SetUnit(u"kg");
    for (const TypedWeight& w : kTypedWeights) {
        SCOPED_TRACE(TypedWeightName(w));
        ScopedCommaLocale locale(w.commaLocale);
        // A comma locale that the system lacks skips the row rather than failing.
        if (!locale.Ok()) continue;
        host.Clear();
        CNewEventModel model = NewModel();
        ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
        model.m_strParameter[0] = w.typed;
        EXPECT_EQ(model.OnOK(), w.stored != nullptr);
        EXPECT_EQ(model.m_strParameter[0], w.stored ? w.stored : w.typed);
        EXPECT_EQ(host.Messages().size(), w.stored ? 0u : 1u);
        // A unit button leaves what is no weight for OK to name.
        if (!w.stored) {
            // Switching unit on text that is no weight leaves it untouched, so OK can still name
            // it.
            model.SetWeightInPounds(true);
            EXPECT_EQ(model.m_strParameter[0], w.typed);
        }
    }
}

// One weight typed in either unit stores one figure, by the rule of the user's unit.
TEST_F(NewEvent, AWeightTypedInTheOtherUnitStoresTheSameFigure) {
    for (const char16_t* unit : {u"lb", u"kg"}) {
        SetUnit(unit);
        std::vector<WString> stored;
        // 9.54 lb and 4.5 kg are the same weight, since 9.54 / 2.12 = 4.5. Under lb both store
        // 20.2248 (9.54 × 2.12); under kg both store 4.5.
        for (const auto& [pounds, typed] : {std::pair{true, u"9.54"}, {false, u"4.5"}}) {
            CNewEventModel model = NewModel();
            ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
            model.SetWeightInPounds(pounds);
            model.m_strParameter[0] = typed;
            ASSERT_TRUE(model.OnOK());
            stored.push_back(model.m_strParameter[0]);
        }
        EXPECT_EQ(stored, (std::vector<WString>(2, unit[0] == u'l' ? u"20.2248" : u"4.5"))) << WToUtf8(unit);
    }
}

// A weight typed in the New Event dialog, in either unit under either user unit, read back from the
// saved file: the History line and the dialog opened on it again show what was typed, and OK on it
// untouched keeps the stored figure to the digit.
TEST_F(NewEvent, ATypedWeightComesBackFromTheFileAsTyped) {
    const struct {
        const char16_t* typed;
        bool typedPounds;
        const char16_t* user;
    } cases[] = {
        {u"152", true, u"lb"},   {u"150.5", true, u"lb"}, {u"70", false, u"kg"},  {u"3.2", false, u"lb"},
        {u"70", false, u"lb"},   {u"152", true, u"kg"},   {u"0.01", true, u"lb"}, {u"999.99", false, u"lb"},
        {u"4,5", false, u"kg"},  // the locale's own decimal comma where it writes one
    };
    // The process id in the name keeps concurrent test processes from sharing one file.
    const std::string path = testing::TempDir() + "/new_event_weights_" + std::to_string(getpid()) + ".cvl";
    for (const auto& c : cases) {
        SCOPED_TRACE(WToUtf8(c.typed) + (c.typedPounds ? " lb, user " : " kg, user ") + WToUtf8(c.user));
        const bool comma = WString(c.typed).find(u',') != WString::npos;
        // The comma locale is taken only for a figure typed with a comma; the others run in the
        // default locale.
        ScopedCommaLocale locale(comma);
        if (!locale.Ok()) continue;
        SetUnit(c.user);
        const bool userPounds = c.user[0] == u'l';
        while (sheep->GetEventCount() > 0) sheep->RemoveEventAt(0, true);
        CNewEventModel model = NewModel();
        ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
        model.SetWeightInPounds(c.typedPounds);
        model.m_strParameter[0] = c.typed;
        ASSERT_TRUE(model.OnOK());
        // The built event is added to the sheep so the save writes it into the file.
        sheep->AddEvent(model.BuildEvent(), true);
        ASSERT_TRUE(doc.OnSaveDocument(path));

        // The file is read straight through the archive, without opening a document, so the test
        // sees exactly the parameter text that was written.
        CDocumentArchive saved;
        const std::vector<uint8_t> bytes = ReadDataFile(path, nullptr);
        CArchive archive{std::span<const uint8_t>(bytes)};
        saved.Read(archive);
        ASSERT_EQ(saved.flock.size(), 1u);
        CSheep& read = *saved.flock[0];
        ASSERT_EQ(read.GetEventCount(), 1);
        const WString stored = read.GetEventAt(0)->GetParameter(0);
        // The stored figure carries no exponent and no comma, whatever the locale it was typed in.
        EXPECT_EQ(stored.find_first_of(u"eE,"), WString::npos) << WToUtf8(stored);
        double figure = 0;
        ASSERT_TRUE(ReadTypedWeight(c.typed, figure));
        // The expected shown text is the typed figure formatted to two decimals, which matches the
        // decimal places set in SetUp.
        const WString asTyped = DoubleToW(figure, "%.2f");
        EXPECT_EQ(ShownWeightInUnit(userPounds, c.typedPounds, stored), asTyped);
        // The History line shows the user's unit.
        if (userPounds == c.typedPounds) {
            EXPECT_EQ(ShownWeightWithUnit(stored), asTyped + (userPounds ? u" lb" : u" kg"));
        }

        CRefPtr<CEvent> again = read.GetEventAt(0);
        // The false flag with an existing event is the edit form; it is built over the event read
        // from the file.
        CNewEventModel edit(&doc, false, again.Get());
        edit.Init();
        edit.SetWeightInPounds(c.typedPounds);
        EXPECT_EQ(edit.m_strParameter[0], asTyped);
        // OK with nothing changed must give back the stored string digit for digit, not a figure
        // recomputed from the rounded display.
        ASSERT_TRUE(edit.OnOK());
        EXPECT_EQ(edit.m_strParameter[0], stored);
    }
    std::remove(path.c_str());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(NewEvent, RefusesADateThatDoesNotExist) {
    CNewEventModel model = NewModel();
    ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 9)));
    // An invalid date stands for a date that does not exist; OK refuses it with one message naming
    // Date.
    model.m_dtEvent.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(model.OnOK());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_NE(host.Messages()[0].text.find(u"Date"), WString::npos);
}

TEST_F(NewEvent, UnitButtonsReExpressTheWeightTyped) {
    CNewEventModel model = NewModel();
    ASSERT_TRUE(model.ChooseEvent(IndexOf(model, 4)));
    ASSERT_TRUE(model.IsWeightInPounds());
    model.m_strParameter[0] = u"151";
    // 151 lb shown in kg: 151 / 2.12 = 71.226..., shown as 71.23 to two places.
    model.SetWeightInPounds(false);
    EXPECT_EQ(model.m_strParameter[0], u"71.23");
    model.SetWeightInPounds(false);  // already kg: nothing more
    EXPECT_EQ(model.m_strParameter[0], u"71.23");
    // Back in the unit it was typed in: as typed, never 150.99.
    model.SetWeightInPounds(true);
    EXPECT_EQ(model.m_strParameter[0], u"151");
    model.SetWeightInPounds(false);
    ASSERT_TRUE(model.OnOK());
    // The stored figure comes from the typed 151 lb, not from the rounded kilogram display.
    EXPECT_EQ(model.m_strParameter[0], StoredWeightFromEntry(1, 1, u"151"));  // stored from what was typed
    model.m_strParameter[0] = u"151";
    // Text typed over the kilogram display counts as kilograms: 151 × 2.12 = 320.12 shown in lb.
    model.SetWeightInPounds(true);  // 151 typed over the kg shown: 151 kg, shown in lb
    EXPECT_EQ(model.m_strParameter[0], u"320.12");
    ASSERT_TRUE(model.OnOK());
    EXPECT_EQ(model.m_strParameter[0], StoredWeightFromEntry(1, 0, u"151"));
    // Empty text and text that is no number survive a unit toggle unchanged.
    for (const char16_t* kept : {u"", u"heavy"}) {
        model.m_strParameter[0] = kept;
        model.SetWeightInPounds(!model.IsWeightInPounds());
        EXPECT_EQ(model.m_strParameter[0], kept);
    }
}

TEST_F(NewEvent, AnExistingWeighingShowsItsWeightInTheUsersUnitAndStoresItBackUnchanged) {
    // 21.2 is the stored figure for 10 lb, so with lb as the user's unit the form shows 10.00.
    CEvent event(COleDateTime(2024, 3, 1, 0, 0, 0), 4, u"21.2");
    event.SetOwner(sheep);
    CNewEventModel model(&doc, false, &event);
    model.Init();
    EXPECT_TRUE(model.IsOkEnabled());
    EXPECT_EQ(model.GetCode(), 4u);
    EXPECT_EQ(model.m_strParameter[0], u"10.00");
    EXPECT_EQ(model.m_dtEvent, event.GetDate());
    ASSERT_TRUE(model.OnOK());
    // OK leaves the stored 21.2 as it was instead of converting the shown 10.00 again.
    EXPECT_EQ(model.BuildEvent()->GetParameters()[0], u"21.2");
}

TEST_F(NewEvent, EditingAnEventWithALongListKeepsTheParametersTheDialogDoesNotShow) {
    CEvent event(COleDateTime(2024, 3, 1, 0, 0, 0), 30);
    // Five parameters where the dialog shows three: the two hidden ones must come back unchanged
    // in BuildEvent.
    event.SetParameters({u"P1", u"P2", u"P3", u"P4", u"P5"});
    event.SetOwner(sheep);
    CNewEventModel model(&doc, false, &event);
    model.Init();
    EXPECT_EQ(model.GetShownRows(), 3);
    model.m_strParameter[1] = u"Q2";
    ASSERT_TRUE(model.OnOK());
    EXPECT_EQ(model.BuildEvent()->GetParameters(), (std::vector<WString>{u"P1", u"Q2", u"P3", u"P4", u"P5"}));
}

TEST_F(NewEvent, TheAddressTipNamesAKnownAddressOnlyForTheAddressEvents) {
    const WString longKey(100, u'L');
    // The 100-character key checks that the tip is cut to its first 79 characters.
    for (const WString& key : {WString(u"HILL"), longKey})
        doc.GetStores().SetAddressAt(key, CRefPtr<CAddress>::Adopt(new CLocalAddress(key)));
    struct Case {
        uint32_t code;
        WString key;
        WString tip;
    };
    // Only code 1 gives a tip, and only for a key that is in the document's address stores; codes
    // 31 and 33 give none.
    const Case cases[] = {{1, u"HILL", u"HILL"},
                          {31, u"HILL", u""},  // an address parameter, but not one of the address events
                          {1, longKey, longKey.substr(0, 79)},
                          {1, u"NOWHERE", u""},
                          {33, u"HILL", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CNewEventModel model = NewModel();
        ASSERT_TRUE(model.ChooseEvent(IndexOf(model, c.code)));
        model.m_strParameter[0] = c.key;
        EXPECT_EQ(model.GetAddressTip(), c.tip);
    }
}

TEST_F(NewEvent, TheDocumentsOperationPresetsTheDialogAndGivesTheEventToTheCaller) {
    DialogShell shell;
    doc.SetShell(&shell);
    WString seen;
    shell.answer = [&](CNewEventModel& model) {
        EXPECT_EQ(model.GetCode(), 1u);
        EXPECT_TRUE(model.IsOkEnabled());
        seen = model.m_strParameter[0] + u"|" + model.m_strParameter[1] + u"|" + model.m_strParameter[2];
        model.m_strParameter[2] = u"";
        return model.OnOK();
    };
    const COleDateTime editedBefore = sheep->GetEdited();
    // The presets fill rows 0 and 2 and choose code 1; a null preset leaves row 1 empty, which
    // gives "HILL||x".
    CRefPtr<CEvent> event = AddEventWithDialog(doc, sheep, u"HILL", nullptr, u"x", 1);
    // Detached before the local shell goes out of scope.
    doc.SetShell(nullptr);
    EXPECT_EQ(seen, u"HILL||x");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->GetCode(), 1u);
    EXPECT_EQ(event->GetParameters(), (std::vector<WString>{u"HILL", u"", u""}));
    EXPECT_EQ(event->GetOwner(), sheep);
    // The operation returns the event owned by the sheep but does not add it; the document is
    // still marked modified and the sheep's Edited stamp is valid and not earlier than before.
    EXPECT_EQ(sheep->GetEventCount(), 0);  // the caller adds it
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(sheep->GetEdited() >= editedBefore);
    EXPECT_EQ(sheep->GetEdited().GetStatus(), COleDateTime::valid);
}

TEST_F(NewEvent, TheDocumentsOperationChangesNothingWhenCancelled) {
    DialogShell shell;
    shell.answer = [](CNewEventModel&) { return false; };
    doc.SetShell(&shell);
    // A dialog answered false yields a null event and leaves the document unmodified.
    EXPECT_FALSE(AddEventWithDialog(doc, sheep, nullptr, nullptr, nullptr, -1));
    doc.SetShell(nullptr);
    EXPECT_FALSE(doc.IsModified());
}

}  // namespace
