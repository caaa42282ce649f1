/*
 * Builds an invented flock, the same for the same options, and loads it into a sheep document. Run
 * sets up markets, abattoirs and farms first, because purchases draw sellers and herd numbers from
 * them. It then runs one autumn (buying and tupping) and one spring (lambing) per year. Next,
 * Conclude records departures and drops anything past the end day. AddRoutineEvents scatters care
 * events up to the event target, and Finish turns every working GenAnimal into CSheep records,
 * class averages and farm details. All randomness comes from one generator, so changing the order
 * of any draw changes the whole flock.
 */
#include "tools/flock_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "document/core/document_stores.h"
#include "document/core/ear_tag_index.h"
#include "document/core/sheep_doc.h"
#include "records/address.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep.h"
#include "records/signet.h"
#include "records/tupping.h"

namespace {

// Codes the breed gives to the records of the tupping and lambing work and to routine care.
constexpr uint32_t kServed = 3;
constexpr uint32_t kInseminated = 6;
constexpr uint32_t kTupped = 7;
constexpr uint32_t kTupping = 8;
constexpr uint32_t kLambed = 10;
constexpr uint32_t kTreated = 11;
constexpr uint32_t kDosed = 12;
constexpr uint32_t kVaccinated = 13;
constexpr uint32_t kShorn = 14;
constexpr uint32_t kScanned = 15;
constexpr uint32_t kConditionScored = 16;
constexpr uint32_t kFootCare = 17;
constexpr uint32_t kNote = 18;
constexpr uint32_t kMovedOn = 19;
constexpr uint32_t kMovedOff = 20;
constexpr uint32_t kWeaned = 22;

// Breed flags (bits 4 to 7).
constexpr unsigned kFlagPedigree = 4;
constexpr unsigned kFlagKeptForBreeding = 5;
constexpr unsigned kFlagToBeCulled = 7;

// Days added to the service date to reach a ewe's due date in Spring.
constexpr int kGestation = 147;
// Days per year, used to turn ages in years into day counts.
constexpr double kYear = 365.25;

// splitmix64: small, fast, and the same sequence everywhere (the standard distributions are not).
class CRandom {
public:
    // The seed is mixed with a fixed constant. The same seed always produces the same sequence on
    // every platform.
    explicit CRandom(uint64_t seed) : m_state(seed ^ 0x5DEECE66DCAFEULL) {}
    // Each call adds a fixed step to the state and scrambles the sum with shifts and multiplies.
    // One call gives 64 bits.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // [0, 1)
    double Real() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // lo..hi inclusive
    int Int(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }
    bool Chance(double p) { return Real() < p; }
    // Box–Muller from two uniform draws. u1 is kept above zero so the logarithm stays finite. Each
    // call uses two Real draws.
    double Normal(double mean, double sd) {
        double u1 = Real(), u2 = Real();
        if (u1 < 1e-12) u1 = 1e-12;
        return mean + sd * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Next() % N];
    }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        // items must not be empty.
        return items[Next() % items.size()];
    }

private:
    uint64_t m_state;
};

// A day number in COleDateTime's form: whole days at midnight, with fractions for the time of day.
// Every date in the builder uses this form.
double Day(int year, int month, int day) {
    return COleDateTime(year, month, day, 0, 0, 0).m_dt;
}
// The day is floored first, so a time of day never changes the year.
int YearOf(double day) {
    return COleDateTime(std::floor(day)).GetYear();
}

WString Text(const char* s) {
    return Utf8ToW(s);
}
// Formats one double with a printf format, such as "%.4g" for weights.
WString Number(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return Text(buf);
}

const char* const kColours[] = {"Red", "Blue", "Yellow", "Green", "Orange", "White", "Purple", "Pink"};

const char* const kPlacePrefixes[] = {"Bryn", "Cefn",    "Pen",   "Tre",   "Llan",   "Hill",  "Moor",
                                      "Ash",  "Oak",     "High",  "Low",   "Nether", "Upper", "West",
                                      "East", "North",   "Green", "Stone", "Brook",  "Fell",  "Ridge",
                                      "Glen", "Heather", "Thorn", "Birk",  "Rowan",  "Whin",  "Crag"};
const char* const kPlaceSuffixes[] = {"gate", "field", "side",  "wood",  "ley",   "ton",  "by",
                                      "dale", "hope",  "combe", "hurst", "croft", "mead", "thwaite"};
const char* const kFarmKinds[] = {"Farm", "Farm", "Farm", "Hall Farm", "Grange", "House Farm", "Fold"};
const char* const kRoads[] = {"Church Lane", "Mill Road", "Station Road", "Back Lane",   "Chapel Road",
                              "Moor Lane",   "The Green", "Ford Road",    "High Street", "Brook Lane"};
// The name and county fill the address lines, the post area starts each postcode, and the dialling
// code starts each phone number.
struct Town {
    const char* name;
    const char* county;
    const char* postArea;
    const char* dialling;
};
const Town kTowns[] = {
    {"Welshpool", "Powys", "SY21", "01938"},       {"Builth Wells", "Powys", "LD2", "01982"},
    {"Hexham", "Northumberland", "NE46", "01434"}, {"Skipton", "North Yorkshire", "BD23", "01756"},
    {"Kendal", "Cumbria", "LA9", "01539"},         {"Brecon", "Powys", "LD3", "01874"},
    {"Hawes", "North Yorkshire", "DL8", "01969"},  {"Bakewell", "Derbyshire", "DE45", "01629"},
    {"Oswestry", "Shropshire", "SY11", "01691"},   {"Ludlow", "Shropshire", "SY8", "01584"},
    {"Penrith", "Cumbria", "CA11", "01768"},       {"Dolgellau", "Gwynedd", "LL40", "01341"},
    {"Lanark", "Lanarkshire", "ML11", "01555"},    {"Melrose", "Roxburghshire", "TD6", "01896"},
    {"Ruthin", "Denbighshire", "LL15", "01824"},   {"Tregaron", "Ceredigion", "SY25", "01974"}};
const char* const kRamNames[] = {"Major",   "Duke",  "Samson",   "Hercules", "Boris", "Captain", "Titan",
                                 "Rocky",   "Bruno", "Sergeant", "Monarch",  "Baron", "Ranger",  "Hector",
                                 "Jupiter", "Thor",  "Goliath",  "Admiral",  "Chief", "Ajax"};
const char* const kEweNames[] = {"Daisy", "Bluebell", "Heather", "Primrose", "Clover", "Poppy", "Meg",
                                 "Bess",  "Holly",    "Ivy",     "Rosie",    "Fern",   "Mabel", "Nell"};
const char* const kDeathCauses[] = {"Pneumonia",     "Twin lamb disease",  "Fly strike",  "Found dead",
                                    "Hypocalcaemia", "Mastitis",           "Worm burden", "Misadventure",
                                    "Listeriosis",   "Clostridial disease"};
const char* const kLambDeaths[] = {"Hypothermia", "Watery mouth", "Joint ill",
                                   "Found dead",  "Fox",          "Pneumonia"};
struct Treatment {
    const char* condition;
    const char* product;
    const char* dose;
};
const Treatment kTreatments[] = {{"Lameness", "Oxytetracycline LA", "5 ml"},
                                 {"Mastitis", "Penicillin-streptomycin", "6 ml"},
                                 {"Pneumonia", "Tilmicosin", "2 ml"},
                                 {"Orf", "Oxytetracycline spray", "1 spray"},
                                 {"Eye infection", "Cloxacillin eye ointment", "1 tube"},
                                 {"Scald", "Zinc sulphate footbath", "10 %"}};
struct Dose {
    const char* product;
    const char* dose;
};
const Dose kDrenches[] = {{"Ivermectin drench", "10 ml"},
                          {"Levamisole drench", "12 ml"},
                          {"Closantel drench", "15 ml"},
                          {"Albendazole drench", "8 ml"},
                          {"Moxidectin pour-on", "5 ml"}};
const Dose kVaccines[] = {{"Clostridial vaccine", "2 ml"},
                          {"Clostridial and pasteurella vaccine", "2 ml"},
                          {"Enzootic abortion vaccine", "2 ml"},
                          {"Orf vaccine", "1 scratch"}};
const char* const kFootTreatments[] = {"Trimmed", "Footbath", "Foot rot treated", "Checked"};
const char* const kNotes[] = {"Good mother", "Lame near fore", "Broken mouth", "Poor udder",
                              "Prolapse",    "Bottle-fed",     "Strong lamb",  "Show quality",
                              "Wool slip",   "Check teeth",    "Kept back",    "Heavy fleece"};

// One event as the builder collects it. Finish sorts each animal's list by date and turns it into
// CEventValue records, with params as the event's parameters.
struct GenEvent {
    double date;
    uint32_t code;
    std::vector<WString> params;
};

// The builder's working record for one animal. departure and departCode are planned up front and
// become events only in Conclude if they fall before the end day.
struct GenAnimal {
    CRefPtr<CSheep> sheep;
    int32_t sex = SEX_EWE;
    double birth = 0;
    double arrival = 0;      // born or bought
    double departure = 1e9;  // planned; after the end of the history means still here
    uint32_t departCode = EVENT_CODE_NONE;
    WString departAddress;  // buyer or abattoir
    WString departCause;    // of a death
    bool purchased = false;
    bool breeding = false;  // kept to breed
    std::vector<GenEvent> events;
    std::vector<CRefPtr<CEweLambingData>> lambings;
    std::vector<CRefPtr<CRamLambingData>> tuppings;
};

// Keeps tattoos and holding names unique without regard to case.
struct NoCaseLess {
    bool operator()(const WString& a, const WString& b) const { return CompareNoCase(a, b) < 0; }
};

class CFlockBuilder {
public:
    // Example: 1000 animals give 8 years, so firstYear is lastYear - 7. Foundation ewes are max(8,
    // int(1000 / 13.9 * 1.05)) = 75. A negative event count asks for 10 events per animal.
    explicit CFlockBuilder(const CFlockGeneratorOptions& o)
        : m_rng(o.seed), m_target(std::max(0, o.animals)), m_lastYear(o.lastYear) {
        m_eventTarget = o.events < 0 ? int64_t(m_target) * 10 : o.events;
        // Big flocks get a longer history, so that no year numbers more lambs than a tattoo holds.
        const int years = m_target <= 500     ? 5
                          : m_target <= 3000  ? 8
                          : m_target <= 20000 ? 10
                                              : std::clamp(m_target / 50000, 12, 90);
        m_firstYear = m_lastYear - years + 1;
        // The history ends on 1 December of the last year; Spring can move this earlier.
        m_endDay = Day(m_lastYear, 12, 1);
        m_foundationEwes = std::max(8, int(double(m_target) / (1.1 + 1.6 * years) * 1.05));
        // The home herd number has six digits, from 100000 to 899999.
        m_ownHerd = 100000 + int(m_rng.Next() % 800000);
    }

    CGeneratedFlock Run();

private:
    // ---- holdings ----------------------------------------------------------------------------
    void MakeAddresses(CGeneratedFlock& out);
    WString MakePostCode(const Town& town);
    WString MakePhone(const Town& town);
    // A random movement document number with six digits.
    WString MovementDocument() { return FormatW("MD%06d", m_rng.Int(1, 999999)); }

    // ---- animals -----------------------------------------------------------------------------
    bool Full() const { return int(m_animals.size()) >= m_target; }
    // Returns the new animal's index. The push can reallocate m_animals, so references taken
    // before a call must be fetched again afterwards.
    int NewAnimal(const WString& tattoo, int32_t sex, double birth);
    uint64_t NextEid(int herd);
    void Purchase(int32_t sex, double date, double ageYears);
    void PlanLife(GenAnimal& a, bool lamb);
    void Depart(GenAnimal& a, double date, uint32_t code);
    void SetSignetFigures(GenAnimal& a, bool onFarm);
    void Autumn(int year);
    void Spring(int year);
    void Conclude();
    void AddRoutineEvents();
    GenEvent RoutineEvent(const GenAnimal& a, double date);
    CGeneratedFlock Finish(CGeneratedFlock out);

    // An animal is here from its arrival day up to, but not including, its departure, and never on
    // or after the end day.
    bool OnFarm(const GenAnimal& a, double day) const {
        return a.arrival <= day && day < a.departure && day < m_endDay;
    }
    // The time a record was typed in: 0 to 2 days after the event, between 07:00 and 21:00. For
    // example, Int giving 600 minutes adds 10/24 of a day.
    double Entered(double day) {
        return std::floor(day) + m_rng.Int(0, 2) + (m_rng.Int(7 * 60, 21 * 60) / 1440.0);
    }

    // The single source of randomness; the order of draws fixes the output.
    CRandom m_rng;
    int m_target;
    int64_t m_eventTarget;
    int m_lastYear;
    int m_firstYear;
    double m_endDay;
    int m_foundationEwes;
    int m_ownHerd;
    int m_ownSerial = 0;
    std::vector<GenAnimal> m_animals;
    // Purchase checks this set so that a bought animal never reuses a tattoo, whatever its case.
    std::set<WString, NoCaseLess> m_tattoos;
    // Every EID handed out, so NextEid never repeats one.
    std::set<uint64_t> m_eids;
    std::map<int, int> m_lambNumbers;  // lambing year -> last lamb number
    // Holding names for each role, filled by MakeAddresses and drawn on as buyers, sellers and
    // grazing.
    std::vector<WString> m_markets, m_abattoirs, m_farms;
    // Runs alongside m_farms: entry i is the herd number of m_farms[i], because both are pushed
    // only when a farm name is accepted.
    std::vector<int> m_farmHerds;
    // Gives bought animals serial numbers; a tattoo already taken just moves on to the next
    // serial.
    int m_purchaseSerial = 0;
};

// ---- holdings --------------------------------------------------------------------------------

WString CFlockBuilder::MakePostCode(const Town& town) {
    // Twenty letters, matching Int(0, 19). A postcode is the town's post area, one digit and two
    // of these letters.
    const char letters[] = "ABDEFGHJLNPQRSTUWXYZ";
    return FormatW("%s %d%c%c", town.postArea, m_rng.Int(1, 9), letters[m_rng.Int(0, 19)],
                   letters[m_rng.Int(0, 19)]);
}

WString CFlockBuilder::MakePhone(const Town& town) {
    // The town's dialling code followed by six random digits.
    return FormatW("%s %06d", town.dialling, m_rng.Int(200000, 899999));
}

// Example: 1000 animals give 8 farms, 3 markets and 2 abattoirs, because each clamp lifts its
// quotient to the minimum.
void CFlockBuilder::MakeAddresses(CGeneratedFlock& out) {
    const int farms = std::clamp(m_target / 400, 8, 250);
    const int markets = std::clamp(m_target / 5000, 3, 16);
    const int abattoirs = std::clamp(m_target / 10000, 2, 8);
    std::set<WString, NoCaseLess> names;
    auto add = [&](WString name, const Town& town, const WString& firstLine, std::vector<WString>& kind) {
        // A name already used is ignored completely: nothing is added to out or to kind, so
        // callers compare sizes to see whether it was taken.
        if (!names.insert(name).second) return;
        auto address = MakeRef<CLocalAddress>(name);
        WString postal = firstLine;
        if (m_rng.Chance(0.7)) postal += u"\r\n" + Text(m_rng.Pick(kRoads));
        postal += u"\r\n" + Text(town.name) + u"\r\n" + Text(town.county);
        address->SetAddress(postal);
        address->SetPostCode(MakePostCode(town));
        address->SetTelephone(MakePhone(town));
        if (m_rng.Chance(0.3)) address->SetFax(MakePhone(town));
        if (m_rng.Chance(0.4)) {
            std::string mail;
            for (char16_t c : name)
                if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) mail += char(c | 0x20);
            address->SetEmail(Utf8ToW(mail + "@example.co.uk"));
        }
        // Created at noon on some day of the year before the history begins; edited up to 2000
        // days later at 06:00.
        const double created = Day(m_firstYear - 1, 1, 1) + m_rng.Int(0, 300) + 0.5;
        address->SetCreated(COleDateTime(created));
        address->SetEdited(COleDateTime(created + m_rng.Int(0, 2000) + 0.25));
        kind.push_back(name);
        out.addresses[name] = address;
    };
    for (int i = 0; i < markets; ++i) {
        // Markets go through the towns in order. Abattoirs step by 5 from 3, which gives distinct
        // towns because 5 and 16 share no factor.
        const Town& town = kTowns[size_t(i) % std::size(kTowns)];
        add(Text(town.name) + u" Livestock Market", town, Text("Auction Mart"), m_markets);
    }
    for (int i = 0; i < abattoirs; ++i) {
        const Town& town = kTowns[size_t(i * 5 + 3) % std::size(kTowns)];
        add(Text(town.name) + u" Meats Ltd", town, Text("Abattoir, Industrial Estate"), m_abattoirs);
    }
    // Farm names can clash, so up to three tries per wanted farm are allowed; fewer farms result
    // if they all clash.
    for (int i = 0; i < farms * 3 && int(m_farms.size()) < farms; ++i) {
        const Town& town = m_rng.Pick(kTowns);
        WString name = Text(m_rng.Pick(kPlacePrefixes)) + Text(m_rng.Pick(kPlaceSuffixes)) + u" " +
                       Text(m_rng.Pick(kFarmKinds));
        const size_t before = m_farms.size();
        add(name, town, name, m_farms);
        // A herd number is added only when the farm was accepted, which keeps m_farmHerds lined up
        // with m_farms.
        if (m_farms.size() != before) m_farmHerds.push_back(100000 + int(m_rng.Next() % 800000));
    }
}

// ---- animals ---------------------------------------------------------------------------------

uint64_t CFlockBuilder::NextEid(int herd) {
    // 826 (the country), 0, the herd's six digits, the animal's five.
    for (;;) {
        // The home herd takes its serials in order; any other herd takes a random one. The loop
        // repeats until the EID is new. Example: herd 123456 with serial 42 gives 826012345600042.
        const int serial = herd == m_ownHerd ? (++m_ownSerial % 100000) : m_rng.Int(1, 99999);
        if (herd == m_ownHerd && serial == 0) {
            ++m_ownHerd;  // a second holding number once the first runs out
            continue;
        }
        const uint64_t eid = 826000000000000ULL + uint64_t(herd) * 100000ULL + uint64_t(serial);
        if (m_eids.insert(eid).second) return eid;
    }
}

int CFlockBuilder::NewAnimal(const WString& tattoo, int32_t sex, double birth) {
    GenAnimal a;
    // The sheep belongs to no document yet; its tattoo is recorded as taken.
    a.sheep = MakeRef<CSheep>(tattoo.c_str(), sex, nullptr);
    a.sex = sex;
    a.birth = birth;
    m_tattoos.insert(tattoo);
    m_animals.push_back(std::move(a));
    return int(m_animals.size()) - 1;
}

// A sale goes to a market 80% of the time and otherwise to a farm; a kill goes to an abattoir; a
// death names no place.
void CFlockBuilder::Depart(GenAnimal& a, double date, uint32_t code) {
    a.departure = date;
    a.departCode = code;
    if (code == EVENT_SOLD) a.departAddress = m_rng.Chance(0.8) ? m_rng.Pick(m_markets) : m_rng.Pick(m_farms);
    if (code == EVENT_KILLED) a.departAddress = m_rng.Pick(m_abattoirs);
}

// Lambs: 5% die within 120 days. Of the rest, 1.2% of rams and 28% of ewes are kept, and the
// others leave at 110–240 days, killed 60% of the time or sold. Kept lambs and all purchases
// become breeding stock and follow the cull plan below.
void CFlockBuilder::PlanLife(GenAnimal& a, bool lamb) {
    const double start = a.arrival;
    if (lamb) {
        if (m_rng.Chance(0.05)) {
            a.departCause = Text(m_rng.Pick(kLambDeaths));
            Depart(a, start + m_rng.Int(1, 120), EVENT_DIED);
            return;
        }
        const double keep = a.sex == SEX_RAM ? 0.012 : 0.28;
        if (!m_rng.Chance(keep)) {
            Depart(a, start + m_rng.Int(110, 240), m_rng.Chance(0.6) ? EVENT_KILLED : EVENT_SOLD);
            return;
        }
    }
    a.breeding = true;
    // Breeding stock: culled at five to eight years (rams sooner), unless death comes first.
    const double cullAge = a.sex == SEX_RAM ? m_rng.Int(3, 6) : m_rng.Int(5, 8);
    double cull = a.birth + cullAge * kYear;
    // Culls go in the autumn sales.
    const int cullYear = YearOf(cull);
    // The cull is moved to 1 September of its year plus up to 50 days, so it falls in the autumn
    // sales.
    cull = Day(cullYear, 9, 1) + m_rng.Int(0, 50);
    // An animal always stays at least 200 days.
    if (cull <= start + 200) cull = start + 200 + m_rng.Int(0, 300);
    const double years = std::max(0.0, (cull - start) / kYear);
    // The chance of dying before the cull grows with the years here: after 5 years it is 1 -
    // 0.97^5, about 14%. The death falls between day 30 and the cull, floored to a whole day.
    if (m_rng.Chance(1.0 - std::pow(0.97, years))) {
        a.departCause = Text(m_rng.Pick(kDeathCauses));
        Depart(a, start + 30 + m_rng.Real() * std::max(1.0, cull - start - 30), EVENT_DIED);
        a.departure = std::floor(a.departure);
        return;
    }
    Depart(a, cull, m_rng.Chance(0.85) ? EVENT_SOLD : EVENT_KILLED);
}

// The estimated breeding values are rounded to two decimals. Measured scan figures, rounded to one
// decimal, go only to animals bred on the farm, and to 75% of those.
void CFlockBuilder::SetSignetFigures(GenAnimal& a, bool bornHere) {
    CSheep& s = *a.sheep;
    s.SetFigure(FIG_LEAN_INDEX, std::round(m_rng.Normal(a.sex == SEX_RAM ? 190 : 160, 35)));
    s.SetFigure(FIG_EIGHT_WEEK_WEIGHT_EBV, std::round(m_rng.Normal(1.2, 0.8) * 100) / 100);
    s.SetFigure(FIG_SCAN_WEIGHT_EBV, std::round(m_rng.Normal(2.5, 1.2) * 100) / 100);
    s.SetFigure(FIG_MUSCLE_DEPTH_EBV, std::round(m_rng.Normal(1.1, 0.7) * 100) / 100);
    s.SetFigure(FIG_FAT_DEPTH_EBV, std::round(m_rng.Normal(-0.1, 0.3) * 100) / 100);
    if (m_rng.Chance(0.7)) s.SetFigure(FIG_LITTER_EBV, std::round(m_rng.Normal(0.05, 0.04) * 100) / 100);
    if (m_rng.Chance(0.6)) s.SetFigure(FIG_MATURE_EBV, std::round(m_rng.Normal(3.0, 1.5) * 100) / 100);
    if (m_rng.Chance(0.6)) s.SetFigure(FIG_MATERNAL_EBV, std::round(m_rng.Normal(0.8, 0.5) * 100) / 100);
    if (bornHere && m_rng.Chance(0.75)) {
        // Scanned on the farm: the measured figures too.
        s.SetFigure(FIG_SCAN_WEIGHT_ACTUAL,
                    std::round(m_rng.Normal(a.sex == SEX_RAM ? 52 : 45, 5) * 10) / 10);
        s.SetFigure(FIG_MUSCLE_DEPTH_ACTUAL, std::round(m_rng.Normal(29, 2.5) * 10) / 10);
        s.SetFigure(FIG_FAT_DEPTH_ACTUAL, std::round(m_rng.Normal(3.4, 0.7) * 10) / 10);
        if (m_rng.Chance(0.5)) s.SetFigure(FIG_MATERNAL_ACTUAL, std::round(m_rng.Normal(24, 3) * 10) / 10);
        if (m_rng.Chance(0.5)) s.SetFigure(FIG_AWT, std::round(m_rng.Normal(21, 3) * 10) / 10);
    }
}

void CFlockBuilder::Purchase(int32_t sex, double date, double ageYears) {
    // Does nothing once the flock is full, or when there are no farms to buy from.
    if (Full() || m_farms.empty()) return;
    const size_t sellerIndex = m_rng.Next() % m_farms.size();
    const bool atMarket = m_rng.Chance(0.35);
    const WString seller = atMarket ? m_rng.Pick(m_markets) : m_farms[sellerIndex];
    // A farm sale uses that farm's herd number; a market sale uses a random herd.
    const int herd = atMarket ? 100000 + int(m_rng.Next() % 800000) : m_farmHerds[sellerIndex];
    WString tattoo, number;
    do {
        // The tattoo is "UK", the herd number and a five-digit serial. Serials that collide with a
        // taken tattoo are skipped.
        const int serial = ++m_purchaseSerial % 100000;
        number = FormatW("%06d %05d", herd, serial);
        tattoo = u"UK " + number;
    } while (m_tattoos.count(tattoo));
    // Born between 1 March and 30 April of the year ageYears before the purchase.
    const int birthYear = YearOf(date - ageYears * kYear);
    const double birth = Day(birthYear, 3, 1) + m_rng.Int(0, 60);
    const int index = NewAnimal(tattoo, sex, birth);
    GenAnimal& a = m_animals[size_t(index)];
    a.purchased = true;
    a.arrival = date;
    CSheep& s = *a.sheep;
    COleDateTime born(birth);
    s.SetFieldValue(SF_DATE_OF_BIRTH, &born);
    a.events.push_back({date, EVENT_PURCHASED, {seller, MovementDocument()}});
    a.events.push_back({date, EVENT_RETAG, {Text("White"), number}});
    // Only animals born from the year in this test onward get an EID.
    if (birthYear >= 2010) s.SetElectronicID(NextEid(herd));
    if (sex == SEX_RAM) {
        s.SetName(Text(m_rng.Pick(kPlacePrefixes)) + Text(m_rng.Pick(kPlaceSuffixes)) + u" " +
                  Text(m_rng.Pick(kRamNames)));
        s.SetFlag(kFlagPedigree, true);
        SetSignetFigures(a, false);
        s.SetGeneticScrapie(m_rng.Chance(0.8) ? 9 : 10);
    } else if (m_rng.Chance(0.4)) {
        s.SetGeneticScrapie(m_rng.Pick({9, 12, 10, 11, 36, 13}));
    }
    if (m_rng.Chance(0.2)) s.SetComments(u"Bought at " + seller);
    // Bought animals are always breeding stock, because PlanLife is given false.
    PlanLife(a, false);
}

// Purchases for the season, then each ram goes in with his share of the ewes.
void CFlockBuilder::Autumn(int year) {
    // The autumn sale falls between 1 and 26 September.
    const double sale = Day(year, 9, 1) + m_rng.Int(0, 25);
    int rams = 0, ewes = 0;
    for (const GenAnimal& a : m_animals)
        if (a.breeding && OnFarm(a, sale)) (a.sex == SEX_RAM ? rams : ewes)++;
    // The year before the history opens buys the foundation ewes. ewes is set to the number wanted
    // even if some purchases were skipped.
    if (year < m_firstYear) {
        for (int i = 0; i < m_foundationEwes; ++i) Purchase(SEX_EWE, sale, m_rng.Int(1, 4));
        ewes = m_foundationEwes;
    } else {
        // One replacement per 40 ewes on the farm, plus 0–3. For example, 120 ewes give 3 to 6.
        const int bought = std::max(0, ewes / 40 + m_rng.Int(0, 3));
        for (int i = 0; i < bought; ++i) Purchase(SEX_EWE, sale + m_rng.Int(0, 20), m_rng.Int(1, 3));
    }
    const int ramsWanted = std::max(1, ewes / 45 + 1);
    // Example: 120 ewes want 120/45 + 1 = 3 rams. If enough rams are already here, the count can
    // be zero or below, and the loop then buys none.
    const int ramsBought = ramsWanted - rams + (year >= m_firstYear ? m_rng.Int(0, 1) : 0);
    for (int i = 0; i < ramsBought; ++i) Purchase(SEX_RAM, sale + m_rng.Int(0, 20), m_rng.Int(1, 2));
    // What the history still lacks arrives with the last season's purchases.
    if (year == m_lastYear)
        while (!Full())
            Purchase(m_rng.Chance(0.9) ? SEX_EWE : SEX_RAM, sale + m_rng.Int(0, 30), m_rng.Int(0, 3));

    const double tupping = Day(year, 10, 10) + m_rng.Int(0, 20);
    // No tupping happens on or after the end day.
    if (tupping >= m_endDay) return;
    std::vector<int> ramList, eweList;
    for (size_t i = 0; i < m_animals.size(); ++i) {
        const GenAnimal& a = m_animals[i];
        // Only breeding animals that are here and at least 540 days old take part. A ewe must also
        // still be here 150 days after tupping.
        if (!a.breeding || !OnFarm(a, tupping) || tupping - a.birth < 540) continue;
        if (a.sex == SEX_RAM) {
            ramList.push_back(int(i));
        } else if (a.departure > tupping + 150) {
            eweList.push_back(int(i));
        }
    }
    if (ramList.empty() || eweList.empty()) return;
    // A Fisher–Yates shuffle, so each ram gets a random share of ewes.
    for (size_t i = eweList.size(); i > 1; --i) std::swap(eweList[i - 1], eweList[m_rng.Next() % i]);
    // One group per 40 ewes, but no more groups than rams. For example, 95 ewes and 2 rams give
    // min(2, 3) = 2 groups.
    const size_t groups = std::min(ramList.size(), std::max<size_t>(1, (eweList.size() + 39) / 40));
    for (size_t g = 0; g < groups; ++g) {
        GenAnimal& ram = m_animals[size_t(ramList[g])];
        const bool ai = m_rng.Chance(0.05);
        const double in = tupping;
        const double entered = Entered(in);
        auto record = MakeRef<CRamLambingData>();
        record->StoreDateIn(COleDateTime(in));
        // An A.I. record has no date out, and neither does one whose out date would pass the end.
        if (!ai && in + 35 < m_endDay) record->StoreDateOut(COleDateTime(in + 35 + m_rng.Int(0, 10)));
        record->StoreMethod(ai ? TUPPING_AI : TUPPING_NATURAL);
        record->SetCreated(COleDateTime(entered));
        record->SetEdited(COleDateTime(entered));
        const WString& ramKey = ram.sheep->GetTattoo();
        ram.events.push_back({in, kTupping, {Text(ai ? "A.I." : "Normal")}});
        // The ewes are dealt in turn, so ewe e goes to group e % groups.
        for (size_t e = g; e < eweList.size(); e += groups) {
            GenAnimal& ewe = m_animals[size_t(eweList[e])];
            record->AddEwe(ewe.sheep->GetTattoo());
            ewe.events.push_back({in, ai ? kInseminated : kTupped, {ramKey}});
            if (!ai && m_rng.Chance(0.1)) ewe.events.push_back({in + m_rng.Int(1, 20), kServed, {ramKey}});
            // Each ewe gets one open lambing record naming the ram, created at this season's entry
            // time. Spring finds these records by the year they were created.
            auto lambing = MakeRef<CEweLambingData>();
            lambing->StoreTup(ramKey);
            lambing->SetCreated(COleDateTime(entered));
            lambing->SetEdited(COleDateTime(entered));
            ewe.lambings.push_back(lambing);
        }
        ram.tuppings.push_back(record);
    }
}

// The ewes tupped last autumn lamb, in date order, until the flock is complete.
void CFlockBuilder::Spring(int year) {
    struct Due {
        double date;
        int ewe;
    };
    std::vector<Due> due;
    for (size_t i = 0; i < m_animals.size(); ++i) {
        GenAnimal& ewe = m_animals[i];
        if (ewe.sex != SEX_EWE || ewe.lambings.empty()) continue;
        CEweLambingData& record = *ewe.lambings.back();
        if (record.GetMethod() != LAMBING_TUPPED || YearOf(record.GetCreated().m_dt) != year - 1) continue;
        // The service date is the tupping event's.
        double served = record.GetCreated().m_dt;
        for (auto it = ewe.events.rbegin(); it != ewe.events.rend(); ++it)
            if (it->code == kTupped || it->code == kInseminated) {
                served = it->date;
                break;
            }
        // The due date is the service day plus 0–16 days, floored, then 147 days plus or minus 3.
        due.push_back({std::floor(served + m_rng.Int(0, 16)) + kGestation + m_rng.Int(-3, 3), int(i)});
    }
    // A stable sort keeps ewes with the same due date in index order, so the output stays
    // reproducible.
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.date < b.date; });
    const WString colour = Text(kColours[size_t(year) % std::size(kColours)]);
    for (const Due& d : due) {
        // Once the flock is full, the history ends the day after this due date. min keeps any
        // earlier end.
        if (Full()) {
            // The history ends here: the other ewes have yet to lamb.
            m_endDay = std::min(m_endDay, std::floor(d.date) + 1);
            return;
        }
        GenAnimal& ewe = m_animals[size_t(d.ewe)];
        // A ewe that has already left is passed over, and her record stays open.
        if (!OnFarm(ewe, d.date)) continue;
        CEweLambingData& record = *ewe.lambings.back();
        const WString tup = record.GetTup();
        const double r = m_rng.Real();
        // 3% fail, 2% are Caesarean, and the rest are normal. A litter is single 33% of the time,
        // twins 57% and triplets 10%.
        const int method = r < 0.03 ? LAMBING_FAILED : r < 0.05 ? LAMBING_CESARIAN : LAMBING_NORMAL;
        const int litter = method == LAMBING_FAILED ? 0 : [&] {
            const double x = m_rng.Real();
            return x < 0.33 ? 1 : x < 0.9 ? 2 : 3;
        }();
        // The scan 60–80 days before lambing records the litter size, 0 for a barren ewe.
        ewe.events.push_back({d.date - m_rng.Int(60, 80), kScanned, {FormatW("%d", litter)}});
        record.StoreMethod(method);
        const double entered = Entered(d.date);
        record.SetEdited(COleDateTime(entered));
        // A barren ewe's record keeps its method and a comment, but no lambing date.
        if (method == LAMBING_FAILED) {
            record.StoreComments(Text("Barren"));
            continue;
        }
        record.StoreDate(COleDateTime(d.date));
        if (m_rng.Chance(0.1))
            record.StoreComments(Text(m_rng.Chance(0.5) ? "Assisted" : "Needed help to suckle"));
        ewe.events.push_back({d.date, kLambed, {}});
        const WString birthText = Text(method == LAMBING_CESARIAN ? "Cesarian" : "Normal");
        for (int l = 0; l < litter; ++l) {
            const int32_t sex = m_rng.Chance(0.5) ? SEX_RAM : SEX_EWE;
            // The mean weight falls with litter size, and no lamb weighs under 1.5 kg.
            const double weight = std::max(1.5, m_rng.Normal(litter == 1   ? 5.2
                                                             : litter == 2 ? 4.4
                                                                           : 3.6,
                                                             0.7));
            const WString weightText = Number("%.4g", std::round(weight * 10) / 10);
            auto lamb = MakeRef<CLambData>();
            lamb->SetCreated(COleDateTime(entered));
            lamb->SetEdited(COleDateTime(entered));
            // Once the flock is full, and for 4% of lambs anyway, the lamb appears only on the
            // lambing record as dead; no animal is made.
            if (Full() || m_rng.Chance(0.04)) {
                lamb->SetAll(Text("Dead"), sex, Text(m_rng.Pick(kLambDeaths)), weightText);
                lamb->SetEdited(COleDateTime(entered));
                record.AddLamb(lamb);
                continue;
            }
            // Lamb numbers count on within a lambing year. Number 7 with a year ending in 05, for
            // example, gives the tattoo 007/05.
            const int number = ++m_lambNumbers[year];
            const WString tattoo = GeneratedLambTattoo(number, year);
            const int index = NewAnimal(tattoo, sex, d.date);
            GenAnimal& a = m_animals[size_t(index)];
            GenAnimal& mother = m_animals[size_t(d.ewe)];  // NewAnimal may have moved her
            a.arrival = d.date;
            CSheep& s = *a.sheep;
            s.SetSire(tup);
            s.SetDam(mother.sheep->GetTattoo());
            s.SetOneOf(litter);
            if (sex == SEX_RAM)
                s.SetName(Text(m_rng.Pick(kRamNames)) + FormatW(" %02d", year % 100));
            else if (m_rng.Chance(0.1))
                s.SetName(Text(m_rng.Pick(kEweNames)));
            // The ear tag number is the lamb number formatted through the four-digit template.
            const WString number4 = FormatEartagNumber(u"{nnnn}", COleDateTime(d.date), number);
            a.events.push_back({d.date, EVENT_BORN, {birthText}});
            a.events.push_back({d.date, EVENT_WEIGHED, {weightText}});
            a.events.push_back({d.date, EVENT_RETAG, {colour, number4}});
            if (year >= 2010) s.SetElectronicID(NextEid(m_ownHerd));
            lamb->SetAll(tattoo, sex, WString(), weightText);
            lamb->SetEdited(COleDateTime(entered));
            record.AddLamb(lamb);
            // Lives are planned only after the lamb's other records exist; breeding lambs are
            // flagged and some also get pedigree figures.
            PlanLife(a, true);
            if (a.breeding) {
                s.SetFlag(kFlagKeptForBreeding, true);
                if (sex == SEX_RAM || m_rng.Chance(0.3)) {
                    s.SetFlag(kFlagPedigree, true);
                    SetSignetFigures(a, true);
                    s.SetGeneticScrapie(m_rng.Pick({9, 9, 9, 10, 11, 12, 12, 36, 13, 35}));
                }
            }
            if (m_rng.Chance(0.05)) s.SetComments(Text(m_rng.Pick(kNotes)));
        }
    }
}

// One draw of r picks the kind of event. For lambs under 200 days: weighed 50%, dosed 15%,
// vaccinated 15%, weaned 10%. Older animals: weighed 22%, condition 14%, dosed 12%, vaccinated
// 12%, shorn 10%, feet 10%. Whatever r is left falls through to a treatment below 0.96, or else a
// note.
GenEvent CFlockBuilder::RoutineEvent(const GenAnimal& a, double date) {
    const double age = date - a.birth;
    const double r = m_rng.Real();
    if (age < 200) {
        // Lambs: weighed as they grow, dosed and vaccinated, weaned.
        if (r < 0.5) {
            // Weight grows from 4.5 kg by a daily gain near 0.27 kg; at 100 days that is about
            // 31.5 kg. It never goes below 2 kg.
            const double kg = std::round((4.5 + age * m_rng.Normal(0.27, 0.04)) * 10) / 10;
            return {date, EVENT_WEIGHED, {Number("%.4g", std::max(2.0, kg))}};
        }
        if (r < 0.65) {
            const Dose& d = m_rng.Pick(kDrenches);
            return {date, kDosed, {Text(d.product), Text(d.dose)}};
        }
        if (r < 0.8) {
            // Lambs get only the first or the fourth vaccine in the table.
            const Dose& d = kVaccines[m_rng.Chance(0.5) ? 0 : 3];
            return {date, kVaccinated, {Text(d.product), Text(d.dose)}};
        }
        if (r < 0.9) return {date, kWeaned, {}};
    } else {
        if (r < 0.22) {
            const double kg = std::round(m_rng.Normal(a.sex == SEX_RAM ? 95 : 72, 8) * 10) / 10;
            return {date, EVENT_WEIGHED, {Number("%.4g", kg)}};
        }
        // Condition scores run from 2.0 to 4.0 in half points.
        if (r < 0.36) return {date, kConditionScored, {Number("%.1f", m_rng.Int(4, 8) * 0.5)}};
        if (r < 0.48) {
            const Dose& d = m_rng.Pick(kDrenches);
            return {date, kDosed, {Text(d.product), Text(d.dose)}};
        }
        if (r < 0.6) {
            const Dose& d = m_rng.Pick(kVaccines);
            return {date, kVaccinated, {Text(d.product), Text(d.dose)}};
        }
        if (r < 0.7) return {date, kShorn, {}};
        if (r < 0.8) {
            const char* product = m_rng.Chance(0.5) ? "Zinc sulphate footbath" : "Oxytetracycline spray";
            return {date, kFootCare, {Text(m_rng.Pick(kFootTreatments)), Text(product)}};
        }
    }
    if (r < 0.96) {
        const Treatment& t = m_rng.Pick(kTreatments);
        return {date, kTreated, {Text(t.condition), Text(t.product), Text(t.dose)}};
    }
    return {date, kNote, {Text(m_rng.Pick(kNotes))}};
}

// Routine care spread over the animals' time on the farm, until the flock has its events.
void CFlockBuilder::AddRoutineEvents() {
    int64_t count = 0;
    std::vector<double> cumulative;
    cumulative.reserve(m_animals.size());
    double total = 0;
    for (const GenAnimal& a : m_animals) {
        count += int64_t(a.events.size());
        const double to = std::min(a.departure, m_endDay);
        total += std::max(0.0, to - a.arrival - 1);
        cumulative.push_back(total);
    }
    // Summer grazing away from home: a movement off and back on.
    for (GenAnimal& a : m_animals) {
        // About 15% of breeding animals go to summer grazing in the year after they arrive, while
        // the event target still has room for two more.
        if (!a.breeding || count + 2 > m_eventTarget || !m_rng.Chance(0.15)) continue;
        const int year = YearOf(a.arrival) + 1;
        const double off = Day(year, 5, 10) + m_rng.Int(0, 20), on = Day(year, 9, 1) + m_rng.Int(0, 20);
        if (!OnFarm(a, off) || !OnFarm(a, on + 1)) continue;
        const WString& grazing = m_rng.Pick(m_farms);
        a.events.push_back({off, kMovedOff, {grazing, MovementDocument()}});
        a.events.push_back({on, kMovedOn, {grazing, MovementDocument()}});
        count += 2;
    }
    // With no stay longer than a day, there is nowhere to put events.
    if (total <= 0) return;
    for (; count < m_eventTarget; ++count) {
        const double x = m_rng.Real() * total;
        const size_t i =
            size_t(std::upper_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin());
        // The index is clamped to the last animal, should the search run past the end.
        GenAnimal& a = m_animals[std::min(i, m_animals.size() - 1)];
        const double to = std::min(a.departure, m_endDay);
        // A stay too short for an event still uses up one step of the count, so the loop always
        // ends.
        if (to - a.arrival <= 1) continue;
        // The event falls on a whole day after the arrival day and before the animal leaves.
        const double date = std::floor(a.arrival + 1 + m_rng.Real() * (to - a.arrival - 1));
        a.events.push_back(RoutineEvent(a, date));
    }
}

// Departures and replacement tags close each animal's story; nothing happens after the end.
void CFlockBuilder::Conclude() {
    // Animals leaving after the end day get no departure event. Breeding ones due to leave within
    // 300 days of the end, other than by death, are flagged to be culled.
    for (GenAnimal& a : m_animals) {
        CSheep& s = *a.sheep;
        if (a.departure < m_endDay) {
            switch (a.departCode) {
                case EVENT_DIED:
                    a.events.push_back({a.departure, EVENT_DIED, {a.departCause}});
                    break;
                case EVENT_SOLD:
                case EVENT_KILLED:
                    a.events.push_back({a.departure, a.departCode, {a.departAddress, MovementDocument()}});
                    break;
                default:
                    break;
            }
        } else if (a.breeding && a.departCode != EVENT_DIED && a.departure < m_endDay + 300) {
            s.SetFlag(kFlagToBeCulled, true);
        }
        // Now and then a lost tag is replaced by a red one with the same number.
        if (a.breeding && m_rng.Chance(0.05)) {
            const double to = std::min(a.departure, m_endDay);
            auto tag = std::find_if(a.events.begin(), a.events.end(),
                                    [](const GenEvent& e) { return e.code == EVENT_RETAG; });
            if (to - a.arrival > 60 && tag != a.events.end()) {
                // The second parameter of the first retag is the tag number; the red tag keeps
                // that number.
                WString number = tag->params[1];
                a.events.push_back({std::floor(a.arrival + 30 + m_rng.Real() * (to - a.arrival - 31)),
                                    EVENT_RETAG,
                                    {Text("Red"), std::move(number)}});
            }
        }
        // Events on or after the end day are dropped, which includes planned ones such as grazing
        // and scans.
        std::erase_if(a.events, [&](const GenEvent& e) { return e.date >= m_endDay; });
    }
}

// Must run after Conclude and AddRoutineEvents. Each animal's events are date-sorted and inserted
// with typed-in times, and its edit time becomes the latest of those and of its lambing edits.
CGeneratedFlock CFlockBuilder::Finish(CGeneratedFlock out) {
    for (GenAnimal& a : m_animals) {
        CSheep& s = *a.sheep;
        std::stable_sort(a.events.begin(), a.events.end(),
                         [](const GenEvent& x, const GenEvent& y) { return x.date < y.date; });
        double lastEdit = a.arrival;
        s.ReserveEvents(size_t(s.GetEventCount()) + a.events.size());
        for (GenEvent& e : a.events) {
            CEventValue event(COleDateTime(e.date), e.code);
            event.SetParameters(std::move(e.params));
            const double entered = Entered(e.date);
            event.SetCreated(COleDateTime(entered));
            event.SetEdited(COleDateTime(entered));
            lastEdit = std::max(lastEdit, entered);
            s.InsertEventAt(-1, std::move(event), false);
        }
        // The count is read back from the sheep, so events it held before are included.
        out.eventCount += s.GetEventCount();
        a.events = {};
        // Lambing records made after the end of the history never happened.
        std::erase_if(a.lambings,
                      [&](const CRefPtr<CEweLambingData>& r) { return r->GetCreated().m_dt >= m_endDay; });
        std::erase_if(a.tuppings,
                      [&](const CRefPtr<CRamLambingData>& r) { return r->GetCreated().m_dt >= m_endDay; });
        for (auto& r : a.lambings) lastEdit = std::max(lastEdit, r->GetEdited().m_dt);
        s.SetEdited(COleDateTime(lastEdit));
        for (auto& r : a.lambings) s.AddLambingRecord(std::move(r));
        for (auto& r : a.tuppings) s.AddTuppingRecord(std::move(r));
        a.lambings.clear();
        a.tuppings.clear();
    }

    // Signet class averages of every birth year and sex with recorded animals.
    struct Sums {
        double sum[FIG_COUNT] = {};
        int n[FIG_COUNT] = {};
    };
    std::map<WString, Sums> classes;
    for (const GenAnimal& a : m_animals) {
        const CSheep& s = *a.sheep;
        if (a.purchased || IsNotEntered(s.GetFigure(FIG_LEAN_INDEX))) continue;
        // One class per birth year and sex, counting only animals bred here that have a lean
        // index. The code below reads the year from the key's first four characters.
        Sums& c = classes[CDocumentStores::SignetKey(YearOf(a.birth), a.sex)];
        for (int f = 0; f < FIG_COUNT; ++f)
            if (!IsNotEntered(s.GetFigure(SignetFigure(f)))) {
                c.sum[f] += s.GetFigure(SignetFigure(f));
                ++c.n[f];
            }
    }
    for (auto& [key, entry] : classes) {
        const auto& c = entry;  // clang cannot capture a structured binding
        auto avg = [&](SignetFigure f) {
            // Averages are rounded to two decimals; a figure nobody has stays not entered.
            return c.n[f] ? std::round(c.sum[f] / c.n[f] * 100) / 100 : NotEnteredDouble();
        };
        auto data = MakeRef<CSignetData>();
        data->m_dblLeanIndex = avg(FIG_LEAN_INDEX);
        data->m_dblEightWeekWeightEBV = avg(FIG_EIGHT_WEEK_WEIGHT_EBV);
        data->m_dblLitterEBV = avg(FIG_LITTER_EBV);
        data->m_dblMatureEBV = avg(FIG_MATURE_EBV);
        data->m_dblMaternalEBV = avg(FIG_MATERNAL_EBV);
        data->m_dblMuscleDepthEBV = avg(FIG_MUSCLE_DEPTH_EBV);
        data->m_dblScanWeightEBV = avg(FIG_SCAN_WEIGHT_EBV);
        data->m_dblFatDepthEBV = avg(FIG_FAT_DEPTH_EBV);
        data->m_dblAWT = avg(FIG_AWT);
        // Created at noon on 15 January after the birth year; edited 200 days later, but never
        // later than the day before the end.
        const double created = Day(std::stoi(WToUtf8(key.substr(0, 4))) + 1, 1, 15) + 0.5;
        data->m_dtCreated = COleDateTime(created);
        data->m_dtEdited = COleDateTime(std::min(m_endDay - 1, created + 200));
        out.signetAverages[key] = data;
    }

    // The colour for each year follows the same formula Spring uses, from four years before the
    // history up to the last year.
    for (int year = m_firstYear - 4; year <= m_lastYear; ++year)
        out.yearColours[FormatW("%d", year)] = Text(kColours[size_t(year) % std::size(kColours)]);

    // The home town is chosen by the herd number modulo the number of towns.
    const Town& home = kTowns[size_t(m_ownHerd) % std::size(kTowns)];
    out.farmDetails[FARM_BREED] = Text("General Sheep");
    out.farmDetails[FARM_ADDRESS] = Text(m_rng.Pick(kPlacePrefixes)) + Text(m_rng.Pick(kPlaceSuffixes)) +
                                    u" Farm\r\n" + Text(home.name) + u"\r\n" + Text(home.county) + u"\r\n" +
                                    MakePostCode(home);
    out.farmDetails[FARM_TELEPHONE] = MakePhone(home);
    out.farmDetails[FARM_FAX] = MakePhone(home);
    out.farmDetails[FARM_EARTAG_TEMPLATE] = Text("{nnnn}");

    out.flock.reserve(m_animals.size());
    // The sheep leave the builder's records, which are then emptied; the flock is sorted by tattoo
    // regardless of case.
    for (GenAnimal& a : m_animals) out.flock.push_back(std::move(a.sheep));
    m_animals.clear();
    std::stable_sort(out.flock.begin(), out.flock.end(),
                     [](const CRefPtr<CSheep>& x, const CRefPtr<CSheep>& y) {
                         return CompareNoCase(x->GetTattoo(), y->GetTattoo()) < 0;
                     });
    // The current animal: one still on the farm.
    std::vector<int> here;
    for (size_t i = 0; i < out.flock.size(); ++i)
        if (out.flock[i]->GetDateofDepart().GetStatus() == COleDateTime::null) here.push_back(int(i));
    // currentIndex points into the sorted flock, so it must be picked after the sort. It stays at
    // its default when every animal has left.
    if (!here.empty()) out.currentIndex = m_rng.Pick(here);
    return out;
}

// A zero target skips the history but still goes through Finish, which adds the farm details and
// year colours. Each pass runs the autumn before a year and then that year's spring. The last
// pass, for lastYear + 1, runs only the last autumn, which fills the flock. The loop also stops
// once Spring has moved the end day back before the year in question.
CGeneratedFlock CFlockBuilder::Run() {
    CGeneratedFlock out;
    if (m_target == 0) return Finish(std::move(out));
    MakeAddresses(out);
    for (int year = m_firstYear; year <= m_lastYear + 1 && m_endDay > Day(year - 1, 1, 1); ++year) {
        Autumn(year - 1);
        if (year <= m_lastYear) Spring(year);
    }
    Conclude();
    AddRoutineEvents();
    return Finish(std::move(out));
}

}  // namespace

// The year is taken modulo 100 and made non-negative, and the number has at least three digits: 7
// in a year ending in 05 gives 007/05.
WString GeneratedLambTattoo(int number, int year) {
    return FormatW("%03d/%02d", number, ((year % 100) + 100) % 100);
}

CGeneratedFlock::CGeneratedFlock() = default;
CGeneratedFlock::~CGeneratedFlock() = default;
CGeneratedFlock::CGeneratedFlock(CGeneratedFlock&&) noexcept = default;
CGeneratedFlock& CGeneratedFlock::operator=(CGeneratedFlock&&) noexcept = default;

CGeneratedFlock GenerateFlock(const CFlockGeneratorOptions& options) {
    return CFlockBuilder(options).Run();
}

// Farm details become document attributes first. An ear tag index is then built from each sheep's
// colour and number, leaving out sheep whose key comes out empty, and normalized before the flock
// is attached with the current index. Year colours, addresses and class averages then overwrite
// any store entries with the same keys.
void LoadGeneratedFlock(CGeneratedFlock&& generated, CSheepDoc& doc) {
    for (const auto& [key, text] : generated.farmDetails) doc.SetAttribute(key, text);
    // The index as a saved file holds it, so that attaching finds it in order.
    CEarTagIndex earTags;
    std::vector<CEarTagHashEntry> entries;
    entries.reserve(generated.flock.size());
    for (const auto& sheep : generated.flock) {
        WString key = CEarTagIndex::MakeKey(sheep->GetEartagColour(), sheep->GetEartagNumber());
        if (!key.empty()) entries.push_back({std::move(key), sheep->GetTattoo(), -1});
    }
    earTags.Assign(std::move(entries));
    earTags.Normalize();
    doc.AttachLoadedFlock(std::move(generated.flock), earTags.Entries(), generated.currentIndex);
    CDocumentStores& stores = doc.GetStores();
    for (auto& [year, colour] : generated.yearColours) stores.YearColours()[year] = colour;
    for (auto& [name, address] : generated.addresses) stores.SetAddressAt(name, address);
    for (auto& [key, averages] : generated.signetAverages) stores.SignetAverages()[key] = averages;
}
