/*
 * Turns what a reader hands over into changes to a flock, in steps that only record choices until
 * the last one. Equivalence records are parsed into review rows by CReviewModel, whose Answer
 * methods write the farmer's choices into a CDownloadDecisions shared by reference with every
 * later step. Control records become CControlEvent readings, get their parameters mapped, and
 * readings without a tattoo are resolved per EID, adding to the same decisions. ApplyDownload then
 * writes the EIDs, then the new animals, then the readings, and ApplyOutcomeMessage words whatever
 * it could not do.
 */
#include "wyndrace/download_model.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/oledate.h"
#include "records/app_services.h"
#include "wyndrace/protocol.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

constexpr size_t kEidDigits = 22;
const WStringView kClosingRecord = u"[CSEOK]";

}  // namespace

bool ParseEquivalenceRecord(WStringView record, uint64_t& eid, WString& tattoo) {
    // "[EA" + 22 digits + "|" + at least one character + "]"
    constexpr size_t kBar = 3 + kEidDigits;
    // kBar is 25, so the shortest record is 28 characters: "[EA", 22 digits, "|" at index 25, one
    // tattoo character and "]".
    if (record.size() < kBar + 3 || record.substr(0, 3) != u"[EA" || record[kBar] != u'|' ||
        record.back() != u']')
        return false;
    uint64_t value = 0;
    for (size_t i = 3; i < kBar; ++i) {
        if (!IsDigit(record[i])) return false;
        uint64_t digit = uint64_t(record[i] - u'0');
        // The bound keeps value * 10 + digit within UINT64_MAX, so 22 digits that would overflow
        // make the record unreadable instead of wrapping.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    // The tattoo runs from just after the bar to just before the closing bracket: in a
    // 28-character record it is the single character at index 26.
    WStringView text = record.substr(kBar + 1, record.size() - kBar - 2);
    if (text.find_first_of(u"]|") != WStringView::npos) return false;
    // The outputs are written only on success, so a rejected record leaves the caller's values
    // untouched.
    eid = value;
    tattoo.assign(text);
    return true;
}

// Rows are rebuilt from scratch with their counters, while decisions persist, so a rebuilt row
// shows the answer given earlier. The row's index in m_rows differs from its record index once
// records are skipped.
void CReviewModel::Build(const std::vector<WString>& records, IDownloadFlock& flock,
                         CDownloadDecisions& decisions, bool onlyErrors) {
    m_rows.clear();
    m_open = 0;
    m_unreadable = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        CReviewRow row;
        row.record = int(i);
        if (!ParseEquivalenceRecord(records[i], row.eid, row.tattoo)) {
            // The reader's closing record is expected and not counted as unreadable.
            if (records[i] != kClosingRecord) ++m_unreadable;
            continue;
        }
        // A row renamed by AnswerNewSheep keeps the tattoo its decision was filed under.
        if (auto kept = decisions.decidedTattoo.find(row.record); kept != decisions.decidedTattoo.end())
            row.tattoo = kept->second;
        std::optional<uint64_t> current = flock.FindByTattoo(row.tattoo);
        // The flock answers 0 for an animal without an EID, which lands in the kReviewNoEid case
        // below.
        if (current && *current == row.eid) {
            row.kind = kReviewNothing;
            row.image = kImageNothing;
            // Written here as well because onlyErrors skips the write at the end of the loop.
            decisions.rowKinds[row.record] = row.kind;
            if (onlyErrors) continue;
        } else if (current) {
            auto decided = decisions.eidsToSet.find(row.tattoo);
            if (decided != decisions.eidsToSet.end()) {
                row.kind = kReviewNothing;
                // An EID of 0 in eidsToSet is a refusal, shown as declined.
                row.image = decided->second != 0 ? kImageConfirmed : kImageDeclined;
            } else {
                row.kind = *current == 0 ? kReviewNoEid : kReviewOtherEid;
                row.image = kImageQuestion;
                ++m_open;
            }
        } else {
            row.kind = kReviewNoAnimal;
            auto decided = decisions.sheepToCreate.find(row.tattoo);
            if (decided != decisions.sheepToCreate.end()) {
                row.image = decided->second.skip ? kImageDeclined : kImageConfirmed;
            } else {
                row.image = kImageQuestion;
                ++m_open;
            }
        }
        decisions.rowKinds[row.record] = row.kind;
        m_rows.push_back(std::move(row));
    }
}

// The open count drops only when the row was still a question, so answering a row twice does not
// count it twice.
void CReviewModel::Settle(size_t row, int image, const WString& tattoo, CDownloadDecisions& decisions) {
    CReviewRow& r = m_rows.at(row);
    if (r.image == kImageQuestion) --m_open;
    r.image = image;
    r.tattoo = tattoo;
    // Stored by record index so the next Build shows the row under this tattoo.
    decisions.decidedTattoo[r.record] = tattoo;
}

void CReviewModel::AnswerEid(size_t row, bool yes, CDownloadDecisions& decisions) {
    const CReviewRow& r = m_rows.at(row);
    if (r.kind != kReviewNoEid && r.kind != kReviewOtherEid) return;
    // 0 records the refusal; ApplyDownload skips such entries.
    decisions.eidsToSet[r.tattoo] = yes ? r.eid : 0;
    Settle(row, yes ? kImageConfirmed : kImageDeclined, r.tattoo, decisions);
}

// Any earlier creation under the row's tattoo is dropped first, so a rename does not leave a
// second animal to create. A tattoo the flock already has becomes an EID mapping, a new one a
// creation with the row's EID, and no sheep or an empty tattoo a skipped creation under the row's
// own tattoo.
void CReviewModel::AnswerNewSheep(size_t row, const std::optional<CNewSheep>& sheep, const WString& tattoo,
                                  IDownloadFlock& flock, CDownloadDecisions& decisions) {
    const CReviewRow& r = m_rows.at(row);
    if (r.kind != kReviewNoAnimal) return;
    decisions.sheepToCreate.erase(r.tattoo);
    if (sheep && !tattoo.empty() && flock.FindByTattoo(tattoo)) {
        decisions.eidsToSet[tattoo] = r.eid;
        Settle(row, kImageConfirmed, tattoo, decisions);
    } else if (sheep && !tattoo.empty()) {
        // The caller's sex is kept; the EID always comes from the row.
        CNewSheep s = *sheep;
        s.eid = r.eid;
        s.skip = false;
        decisions.sheepToCreate[tattoo] = s;
        Settle(row, kImageConfirmed, tattoo, decisions);
    } else {
        CNewSheep s;
        s.eid = r.eid;
        s.skip = true;
        decisions.sheepToCreate[r.tattoo] = s;
        Settle(row, kImageDeclined, r.tattoo, decisions);
    }
}

int CReviewModel::EarlierSex(size_t row, const CDownloadDecisions& decisions) const {
    auto it = decisions.sheepToCreate.find(m_rows.at(row).tattoo);
    // A skipped creation counts as no earlier sex.
    return it == decisions.sheepToCreate.end() || it->second.skip ? -1 : it->second.sex;
}

std::vector<CControlEvent> BuildControlEvents(const std::vector<WString>& records) {
    std::vector<CControlEvent> events;
    for (const WString& text : records) {
        CControlRecord record;
        // Records that do not parse as readings are left out, so event indexes differ from record
        // indexes.
        if (!ParseControlRecord(WToAnsi(text), record)) continue;
        CControlEvent event;
        event.eid = record.eid;
        event.tattoo = AnsiToW(record.text);
        for (const std::string& v : record.values) event.values.push_back(AnsiToW(v));
        if (record.year >= 0) {
            // A time that cannot be read leaves the reading at midnight; one that reads but does not
            // exist makes the reading undated, as a date that does not exist does.
            bool noTime = record.hour < 0;
            // A negative year means the reading carries no date, leaving whenValid false. Reading
            // the date back catches one that SetDateTime accepted but moved to another day.
            COleDateTime when;
            event.whenValid =
                when.SetDateTime(record.year, record.month, record.day, noTime ? 0 : record.hour,
                                 noTime ? 0 : record.minute, noTime ? 0 : record.second) == 0 &&
                when.GetYear() == record.year && when.GetMonth() == record.month &&
                when.GetDay() == record.day;
            if (event.whenValid) event.when = when.m_dt;
        }
        events.push_back(std::move(event));
    }
    return events;
}

void MapParameters(std::vector<CControlEvent>& events, const std::vector<int>& mapping) {
    for (CControlEvent& event : events) {
        // Every entry is reset on each call. With values {"a","b","c"} and mapping {2,-1}, mapped
        // becomes {"c",""}.
        event.mapped.assign(mapping.size(), WString());
        for (size_t k = 0; k < mapping.size(); ++k)
            if (mapping[k] >= 0 && size_t(mapping[k]) < event.values.size())
                event.mapped[k] = event.values[mapping[k]];
    }
}

std::optional<uint64_t> ConflictingEid(const CDownloadDecisions& decisions, const WString& tattoo,
                                       uint64_t eid) {
    // A refusal (0) or a skipped creation binds no EID, so neither conflicts.
    if (auto it = decisions.eidsToSet.find(tattoo);
        it != decisions.eidsToSet.end() && it->second != 0 && it->second != eid)
        return it->second;
    if (auto it = decisions.sheepToCreate.find(tattoo);
        it != decisions.sheepToCreate.end() && !it->second.skip && it->second.eid != eid)
        return it->second.eid;
    return std::nullopt;
}

// settled caches each EID's tattoo so readings sharing an EID are asked about once. cancelled
// keeps a cancelled EID from being asked again, and its readings stay without a tattoo.
bool ResolveTattoos(std::vector<CControlEvent>& events, IDownloadFlock& flock, CDownloadDecisions& decisions,
                    const EidDecider& decide, const std::function<void(const WString&, uint64_t)>& refused) {
    bool complete = true;
    std::map<uint64_t, WString> settled;
    std::set<uint64_t> cancelled;
    for (CControlEvent& event : events) {
        if (!event.tattoo.empty()) continue;
        if (auto known = settled.find(event.eid); known != settled.end()) {
            event.tattoo = known->second;
            continue;
        }
        if (cancelled.count(event.eid)) continue;
        if (std::optional<WString> tattoo = flock.FindByEid(event.eid)) {
            event.tattoo = settled[event.eid] = *tattoo;
            continue;
        }
        for (;;) {
            std::optional<CEidDecision> decision = decide(event.eid);
            if (!decision || decision->tattoo.empty()) {
                cancelled.insert(event.eid);
                complete = false;
                break;
            }
            // A tattoo the flock already has is a mapping, whatever was asked.
            std::optional<uint64_t> existing = flock.FindByTattoo(decision->tattoo);
            // An existing animal turns a creation into a mapping.
            bool create = decision->create && !existing;
            std::optional<uint64_t> other = ConflictingEid(decisions, decision->tattoo, event.eid);
            // The flock's own EID counts only when set: an animal holding 0 can take this one,
            // while one holding another EID refuses it.
            if (!other && existing && *existing != 0 && *existing != event.eid) other = existing;
            if (other) {
                if (refused) refused(decision->tattoo, *other);
                // The same EID is asked again until it gets an acceptable tattoo or is cancelled.
                continue;
            }
            if (create) {
                decisions.sheepToCreate[decision->tattoo] = CNewSheep{event.eid, decision->sex, false};
            } else {
                decisions.eidsToSet[decision->tattoo] = event.eid;
            }
            event.tattoo = settled[event.eid] = decision->tattoo;
            break;
        }
    }
    return complete;
}

double WeightFactor(WeightUnit from, WeightUnit to) {
    if (from == WeightUnit::Kg && to == WeightUnit::Lb) return kPoundsPerKilogram;
    if (from == WeightUnit::Lb && to == WeightUnit::Kg) return 1 / kPoundsPerKilogram;
    // The same unit, or None on either side, leaves the value as it is.
    return 1;
}

int FirstNonWeight(const std::vector<WString>& cells) {
    double value = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!ReadTypedWeight(cells[i], value)) return int(i);
    return -1;
}

WString ShownReading(const WString& value, WeightUnit from, WeightUnit to, int decimals) {
    double number = 0;
    if (from == to || from == WeightUnit::None || to == WeightUnit::None || !ReadTypedWeight(value, number))
        return value;
    // Negative decimals are treated as 0.
    return FormatW("%.*f", std::max(decimals, 0), number * WeightFactor(from, to));
}

WString WeightForFlock(const WString& shown, WeightUnit unit) {
    double value = 0;
    if (unit == WeightUnit::None || !ReadTypedWeight(shown, value)) return shown;
    // A reading must be stored as the same weight typed by hand would be, whichever unit the
    // farmer works in.
    return StoredWeightFromEntry(IsUserUnitPounds() ? 1 : 0, unit == WeightUnit::Lb ? 1 : 0, shown);
}

int FirstUndatedEvent(const std::vector<CControlEvent>& events) {
    for (size_t i = 0; i < events.size(); ++i)
        if (!events[i].whenValid) return int(i);
    return -1;
}

bool SameReading(const CHeldEvent& held, double date, const WString& code,
                 const std::vector<WString>& parameters) {
    // DATE counts days, so times are rounded to whole seconds: 0.5 is second 43200, and two
    // readings less than half a second apart match.
    const auto second = [](double when) { return std::llround(when * 86400.0); };
    return second(held.date) == second(date) && EqualsNoCase(held.code, code) &&
           held.parameters == parameters;
}

// EIDs go first and new animals second so the readings that follow find their animals. stop is
// asked after each map entry only, and a stop returns what was done so far.
CApplyOutcome ApplyDownload(IDownloadFlock& flock, const CDownloadDecisions& decisions,
                            const std::vector<CControlEvent>& events, const CApplyControl& control,
                            const std::function<void(const WString&)>& progress,
                            const std::function<bool()>& stop) {
    CApplyOutcome outcome;
    auto step = [&](const WString& tattoo) {
        if (progress) progress(tattoo);
        outcome.stopped = stop && stop();
        return !outcome.stopped;
    };
    for (const auto& [tattoo, eid] : decisions.eidsToSet) {
        // A tattoo with no animal compares unequal, so SetEid is still tried and its failure
        // reported.
        if (eid != 0 && flock.FindByTattoo(tattoo) != eid && !flock.SetEid(tattoo, eid))
            outcome.eidsNotSet.push_back(tattoo);
        if (!step(tattoo)) return outcome;
    }
    for (const auto& [tattoo, sheep] : decisions.sheepToCreate) {
        // An animal made by an earlier try of this apply (Back, then Next again) is not made twice;
        // it still takes its EID if that try could not give it.
        const std::optional<uint64_t> filed = flock.FindByTattoo(tattoo);
        if (!sheep.skip) {
            // A filed animal skips AddSheep; both it and a newly made one fall through to the EID
            // step.
            if (!filed && !flock.AddSheep(tattoo, sheep.sex))
                outcome.notMade.push_back(tattoo);
            else if (sheep.eid != 0 && filed != sheep.eid && !flock.SetEid(tattoo, sheep.eid))
                outcome.eidsNotSet.push_back(tattoo);
        }
        if (!step(tattoo)) return outcome;
    }
    // Each animal's events read once, and the readings added here joined to them.
    std::map<WString, std::vector<CHeldEvent>> held;
    for (const CControlEvent& event : events) {
        if (!event.whenValid) continue;  // the page lets none through
        if (event.tattoo.empty() || !flock.FindByTattoo(event.tattoo)) {
            ++outcome.readingsNotStored;
            continue;
        }
        std::vector<WString> parameters = event.mapped;
        if (control.weightParameter >= 0 && size_t(control.weightParameter) < parameters.size()) {
            // A unit the farmer typed for this reading wins over the unit the reader declared.
            const WeightUnit unit = event.weightUnit != WeightUnit::None ? event.weightUnit : control.readUnit;
            parameters[control.weightParameter] = WeightForFlock(parameters[control.weightParameter], unit);
        }
        auto [at, fresh] = held.try_emplace(event.tattoo);
        // The flock's events are fetched only the first time the tattoo is seen.
        if (fresh) at->second = flock.EventsOf(event.tattoo);
        const bool known = std::any_of(at->second.begin(), at->second.end(), [&](const CHeldEvent& e) {
            return SameReading(e, event.when, control.eventCode, parameters);
        });
        if (known) continue;
        if (flock.AddEvent(event.tattoo, event.when, control.eventCode, parameters))
            at->second.push_back(CHeldEvent{event.when, control.eventCode, std::move(parameters)});
        else
            ++outcome.readingsNotStored;
    }
    return outcome;
}

namespace {

WString NameList(const std::vector<WString>& tattoos) {
    WString names;
    // Joins the tattoos with ", " and no leading separator.
    for (const WString& tattoo : tattoos) names += (names.empty() ? u"" : u", ") + tattoo;
    return names;
}

}  // namespace

WString ApplyOutcomeMessage(const CApplyOutcome& outcome) {
    // Each problem gets its own paragraph in a fixed order, and the closing sentence is always
    // added.
    if (outcome.Whole()) return {};
    WString text;
    if (!outcome.notMade.empty())
        text += FormatPlaceholders(u"These animals could not be added to the flock: %1.\n\n", {NameList(outcome.notMade)});
    if (!outcome.eidsNotSet.empty())
        text += FormatPlaceholders(u"These animals could not be given their electronic ID: %1.\n\n",
                                   {NameList(outcome.eidsNotSet)});
    if (outcome.readingsNotStored > 0)
        text += FormatPlaceholders(u"%1 of the readings were not stored: no animal of the flock could take them.\n\n",
                                   {FormatW("%zu", outcome.readingsNotStored)});
    if (outcome.stopped) text += u"The download was stopped before everything was stored.\n\n";
    // Nothing is erased from the reader after such an apply.
    return text + u"Nothing was erased from the reader: download again once this is put right.";
}
