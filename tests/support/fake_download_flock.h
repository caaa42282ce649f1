// A document for the download rules and pages: animals by exact tattoo with their EID and sex, the
// events the apply step adds, as text, and the breed's answers set by the test.
#pragma once

#include <map>
#include <vector>

#include "wyndrace/download_model.h"

// Stands in for the flock document behind the download rules and pages. Animals live in a map
// keyed by exact tattoo, and the events the apply step adds are kept in order as text. Public
// fields let a test preset the answers (breed, event codes, decimals, standard tattoos, addresses)
// and make chosen adds or EID writes fail. Every lookup reads the same animals map and event list,
// so an animal added or given an EID is seen by later calls.
class CFakeDownloadFlock : public IDownloadDocument {
public:
    struct Animal {
        uint64_t eid = 0;
        int sex = 0;
    };
    struct Event {
        WString tattoo;
        double date = 0;
        WString code;
        std::vector<WString> parameters;
    };
    std::map<WString, Animal> animals;
    std::vector<Event> events;
    std::vector<WString> refusedAdds;  // tattoos for which AddSheep fails
    std::vector<WString> refusedEids;  // tattoos for which SetEid fails
    std::vector<CEventCodeInfo> codes;
    WString breed = u"Texel";
    std::vector<WString> standardTattoos;  // empty: every tattoo is standard
    std::vector<WString> addresses;
    std::vector<WString> addressDialogs;       // codes the address dialog was opened with
    std::optional<WString> addressAnswer;      // what the dialog gives back
    int decimals = 2;

    // A known animal without an EID gives 0 rather than nullopt, which keeps "no such tattoo"
    // apart from "no EID yet".
    std::optional<uint64_t> FindByTattoo(const WString& tattoo) override {
        auto it = animals.find(tattoo);
        if (it == animals.end()) return std::nullopt;
        return it->second.eid;
    }
    std::optional<WString> FindByEid(uint64_t eid) override {
        for (const auto& [tattoo, animal] : animals)
            if (eid != 0 && animal.eid == eid) return tattoo;
        return std::nullopt;
    }
    bool SetEid(const WString& tattoo, uint64_t eid) override {
        auto it = animals.find(tattoo);
        if (it == animals.end()) return false;
        // Refusal is checked only for a tattoo that exists; an unknown tattoo fails first.
        for (const WString& refused : refusedEids)
            if (refused == tattoo) return false;
        it->second.eid = eid;
        return true;
    }
    bool AddSheep(const WString& tattoo, int sex) override {
        for (const WString& refused : refusedAdds)
            if (refused == tattoo) return false;
        // A duplicate tattoo fails and leaves the existing animal untouched.
        if (animals.count(tattoo)) return false;
        // A new animal starts with EID 0, so TattoosWithoutEid lists it until SetEid succeeds.
        animals[tattoo] = Animal{0, sex};
        return true;
    }
    bool AddEvent(const WString& tattoo, double date, const WString& code,
                  const std::vector<WString>& parameters) override {
        // Every event is accepted, even one for a tattoo not in animals.
        events.push_back(Event{tattoo, date, code, parameters});
        return true;
    }
    std::vector<CHeldEvent> EventsOf(const WString& tattoo) override {
        std::vector<CHeldEvent> out;
        for (const Event& e : events)
            if (e.tattoo == tattoo) out.push_back(CHeldEvent{e.date, e.code, e.parameters});
        return out;
    }

    std::vector<CEventCodeInfo> EventCodes() override { return codes; }
    WString BreedName() override { return breed; }
    bool IsStandardTattoo(const WString& tattoo) override {
        if (standardTattoos.empty()) return true;
        for (const WString& t : standardTattoos)
            if (t == tattoo) return true;
        return false;
    }
    std::vector<WString> TattoosWithoutEid() override {
        std::vector<WString> out;
        // Map order returns the tattoos sorted.
        for (const auto& [tattoo, animal] : animals)
            if (animal.eid == 0) out.push_back(tattoo);
        return out;
    }
    bool AddressExists(const WString& code) override {
        for (const WString& a : addresses)
            if (a == code) return true;
        return false;
    }
    std::optional<WString> AddAddress(long, const WString& code) override {
        addressDialogs.push_back(code);
        // The answer, not the code asked for, joins addresses, so AddressExists afterwards holds
        // for the answer.
        if (addressAnswer) addresses.push_back(*addressAnswer);
        return addressAnswer;
    }
    int DecimalPrecision() override { return decimals; }
};
