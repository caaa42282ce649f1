/*
 * Describes a selection of animals as caption text and tests an animal against it. A selection
 * combines sex flags, age-band flags and one kind of dated fact: on the farm at the date; born,
 * sold, purchased or died in the date's year; or all. GetDescription builds the caption from the
 * flags and a string template. CSheep::MatchesCriteria checks sex, then the dated fact, then
 * MatchesAge, which measures age in whole days up to the selection's date.
 */
#include "records/criteria.h"

#include "platform/strings.h"
#include "records/sheep.h"

IMPLEMENT_DYNCREATE(CCriteria, CObject)

namespace {

// Resource identifiers of the caption templates; each is filled with the age-and-sex phrase and
// the date.
constexpr unsigned IDS_BORN_IN = 1065;
constexpr unsigned IDS_SOLD_IN = 1066;
constexpr unsigned IDS_DIED_IN = 1067;
constexpr unsigned IDS_PURCHASED_IN = 1068;
constexpr unsigned IDS_ON_FARM_AT = 1069;
constexpr unsigned IDS_ALL_IN_DATABASE = 1070;

// Movement codes that only the selection test reads.
constexpr uint32_t EVENT_ARRIVED = 19;
constexpr uint32_t EVENT_GONE = 20;

// Age bands in days at the selection's date: lambs 1 to 365, shearlings 366 to 730, adults over
// 730.
constexpr long kLambDays = 365;
constexpr long kShearlingDays = 730;

// The year of a date that is not valid is -1, so two such dates share a year.
int YearOf(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::valid ? date.GetYear() : -1;
}

}  // namespace

// A new selection is dated now, so it speaks of today or of this year.
CCriteria::CCriteria() : m_dtDate(COleDateTime::GetCurrentTime()) {}

CCriteria::~CCriteria() = default;

// Traces: adults only with both sexes gives "Adults"; adults and lambs of rams only gives "Adult
// and Lamb Rams"; all three ages of ewes only gives "All Ewes". With neither sex flag no sex word
// is added.
WString CCriteria::GetDescription() const {
    const bool both = m_bRams && m_bEwes;
    WString phrase;
    bool sexWord = !both;
    if (m_bAdults && m_bShearlings && m_bLambs) {
        phrase = u"All";
        if (both) phrase += u" Dedov";
    } else {
        const auto add = [&](BOOL on, const char16_t* word) {
            if (!on) return;
            if (!phrase.empty()) phrase += u" and ";
            phrase += word;
            // The plural goes on the age word only when no sex word follows to carry it.
            if (both) phrase += u"s";
        };
        add(m_bAdults, u"Adult");
        add(m_bShearlings, u"Shearling");
        add(m_bLambs, u"Lamb");
    }
    if (sexWord) {
        if (m_bRams)
            phrase += u" Rams";
        else if (m_bEwes)
            phrase += u" Ewes";
    }

    unsigned id = 0;
    WString date;
    // On the farm shows the full date in the locale's form; every other type shows the year alone;
    // an unknown type gives an empty caption.
    switch (m_nType) {
        case CRITERIA_ON_FARM:
            id = IDS_ON_FARM_AT;
            date = m_dtDate.Format("%x");
            break;
        case CRITERIA_BORN:
            id = IDS_BORN_IN;
            break;
        case CRITERIA_SOLD:
            id = IDS_SOLD_IN;
            break;
        case CRITERIA_PURCHASED:
            id = IDS_PURCHASED_IN;
            break;
        case CRITERIA_DIED:
            id = IDS_DIED_IN;
            break;
        case CRITERIA_ALL:
            id = IDS_ALL_IN_DATABASE;
            break;
        default:
            return WString();
    }
    if (m_nType != CRITERIA_ON_FARM) date = m_dtDate.Format("%Y");
    return FormatPlaceholders(LoadCvlString(id), {phrase, date});
}

// Age is whole days between the two midnights; with either date invalid it is 0, which falls in no
// band. So an animal born on the selection's day matches only when all three ages are chosen.
// Example: born 1 March with a date of 1 June gives 92, a lamb.
bool CCriteria::MatchesAge(const COleDateTime& dateOfBirth) const {
    if (m_bAdults && m_bShearlings && m_bLambs) return true;
    long age = 0;
    if (dateOfBirth.GetStatus() == COleDateTime::valid && m_dtDate.GetStatus() == COleDateTime::valid)
        age = (MidnightOf(m_dtDate) - MidnightOf(dateOfBirth)).GetDays();
    if (m_bAdults && age > kShearlingDays) return true;
    if (m_bShearlings && age > kLambDays && age <= kShearlingDays) return true;
    if (m_bLambs && age >= 1 && age <= kLambDays) return true;
    // Born within a year after the date: a lamb of that year's crop.
    if (m_bLambs && m_nType == CRITERIA_BORN && age >= -kLambDays && age <= -1) return true;
    return false;
}

BOOL CSheep::MatchesCriteria(const CCriteria& criteria) const {
    // Only rams or only ewes filters by sex; both or neither lets every sex through.
    if (criteria.m_bRams && !criteria.m_bEwes && m_nSex != SEX_RAM) return FALSE;
    if (criteria.m_bEwes && !criteria.m_bRams && m_nSex != SEX_EWE) return FALSE;

    const int year = YearOf(criteria.m_dtDate);
    switch (criteria.m_nType) {
        case CRITERIA_ON_FARM: {
            // An animal with no events is never on the farm, whatever its dates.
            if (m_events.empty()) return FALSE;
            const bool dateValid = criteria.m_dtDate.GetStatus() == COleDateTime::valid;
            // Whatever its time, an event on the day counts: only one from the next day on is later.
            const COleDateTime nextDay = MidnightOf(criteria.m_dtDate) + COleDateTimeSpan(1, 0, 0, 0);
            bool present = false;
            for (const auto& event : m_events) {
                const COleDateTime when = event.GetDate();
                // Walking stops at the first dated event from the next midnight on, so only events
                // before it in list order count. With an invalid selection date every event is
                // walked, and the last movement event decides. Example: bought 3 March and sold at
                // noon on 10 April means present on 5 April and gone on 10 April.
                if (dateValid && when.GetStatus() == COleDateTime::valid && when >= nextDay) break;
                switch (event.GetCode()) {
                    case EVENT_PURCHASED:
                    case EVENT_ARRIVED:
                        present = true;
                        break;
                    case EVENT_SOLD:
                    case EVENT_DIED:
                    case EVENT_GONE:
                    case EVENT_KILLED:
                        present = false;
                        break;
                    case EVENT_BORN:
                        // Without the plug-in's answer the animal counts as not born here.
                        present = IsBornOnFarm();
                        break;
                    default:
                        break;
                }
            }
            if (!present) return FALSE;
            break;
        }
        case CRITERIA_BORN:
            if (YearOf(m_dtDateofBirth) != year) return FALSE;
            break;
        case CRITERIA_SOLD:
            // A departure in that year for any other reason does not count as sold; died accepts
            // died or killed alike.
            if (YearOf(m_dtDateofDepart) != year || m_nDepartReason != DEPART_SOLD) return FALSE;
            break;
        case CRITERIA_PURCHASED:
            if (YearOf(m_dtDateofPurchase) != year) return FALSE;
            break;
        case CRITERIA_DIED:
            if (YearOf(m_dtDateofDepart) != year ||
                (m_nDepartReason != DEPART_DIED && m_nDepartReason != DEPART_KILLED))
                return FALSE;
            break;
        default:
            break;
    }
    // The age bands apply to every type, all in database included.
    return criteria.MatchesAge(m_dtDateofBirth) ? TRUE : FALSE;
}
