/*
 * Keeps one animal's record and its dated events, and serves it to the flock document, scripts and
 * breed modules. Numbered field ids give generic reading, comparing, writing and copying of
 * fields. The setters stamp the edit time and, while the animal belongs to a document, pass
 * ear-tag and electronic-ID changes through the document's indices. Events are values kept in
 * order in m_events, while the CEvent objects handed out for them sit in a linked list, each
 * knowing its index, and are shifted, moved or detached as events come and go. Adding or removing
 * a system event rewrites the dates, departure reason or ear tag it stands for, breed hooks run on
 * adds and on reported deletes, and picture files are found and named by the tattoo at the start
 * of their names.
 */
#include "records/sheep.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "abi/breed_abi.h"
#include "platform/host.h"
#include "platform/strings.h"
#include "records/app_services.h"
#include "records/electronic_id.h"
#include "records/flock_document.h"
#include "records/record_interfaces.h"
#include "records/scan.h"
#include "records/signet.h"
#include "records/value_rules.h"

// Versionable schema 1: loading hands other schema numbers to the class instead of refusing them.
IMPLEMENT_SERIAL(CSheep, CXMLObject, VERSIONABLE_SCHEMA | 1)

namespace {

// String id of the message loaded by LoadCvlString when an EID is taken; its first %s is replaced
// with the tattoo of the animal that holds it.
constexpr unsigned IDS_EID_IN_USE = 40;

// Allele names for allele numbers 1 to 5, in that order; ScrapieAlleleFromText gives 0 for a name
// not listed here.
const char16_t* const kAlleles[] = {u"ARR", u"AHQ", u"ARH", u"ARQ", u"VRQ"};

// Genotype order of the genotype column.
constexpr int32_t kScrapieOrder[] = {9, 10, 11, 12, 35, 34, 18, 27, 19, 36, 13, 21, 29, 37, 45, 127};
// ScrapieRank gives this size to codes missing from the table, so they rank after every listed
// genotype.
constexpr int kScrapieOrderSize = static_cast<int>(std::size(kScrapieOrder));

// Ids 16..28 -> the figure they show.
constexpr SignetFigure kFigureOfField[] = {FIG_LEAN_INDEX,
                                           FIG_EIGHT_WEEK_WEIGHT_EBV,
                                           FIG_FAT_DEPTH_EBV,
                                           FIG_LITTER_EBV,
                                           FIG_MATERNAL_EBV,
                                           FIG_MATURE_EBV,
                                           FIG_MUSCLE_DEPTH_EBV,
                                           FIG_SCAN_WEIGHT_EBV,
                                           FIG_MATERNAL_ACTUAL,
                                           FIG_SCAN_WEIGHT_ACTUAL,
                                           FIG_MUSCLE_DEPTH_ACTUAL,
                                           FIG_FAT_DEPTH_ACTUAL,
                                           FIG_AWT};

// The kind decides what SetFieldValue's void pointer points at: Text a WString, Date a
// COleDateTime, Integer, Scrapie and Flag an int32_t, Figure a double, Eid a uint64_t.
enum class FieldKind { None, Text, Date, Integer, Figure, Eid, Scrapie, Flag };

FieldKind KindOf(unsigned id) {
    switch (id) {
        case 1:
        case 2:
        case 3:
        case 10:
        case 11:
        case 12:
        case 15:
            return FieldKind::Text;
        case 4:
        case 5:
        case 6:
            return FieldKind::Date;
        case 7:
        case 8:
        case 9:
            return FieldKind::Integer;
        case 29:
            return FieldKind::Eid;
        case 30:
            return FieldKind::Scrapie;
        default:
            // Ids 16 to 28 index kFigureOfField from its start; an id in no case and in neither
            // range is None, which SetFieldValue and CopyFieldFrom refuse.
            if (id >= 16 && id <= 28) return FieldKind::Figure;
            if (id >= SF_FLAG_FIRST && id <= SF_FLAG_LAST) return FieldKind::Flag;
            return FieldKind::None;
    }
}

// Callers pass a difference already widened to long long, so two int32_t values far apart cannot
// overflow before the sign is taken.
int Sign(long long v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Missing figures sort after every entered one; two missing figures are equal.
int CompareFigures(double a, double b) {
    const bool na = std::isnan(a), nb = std::isnan(b);
    // Example: (NaN, 3.0) gives 1 and (3.0, NaN) gives -1, so a missing figure lands last in
    // ascending order.
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a == b ? 0 : (a < b ? -1 : 1);
}

// Dates that SetFieldValue counts as different: statuses differ, both invalid, or both valid apart.
bool DatesDiffer(const COleDateTime& a, const COleDateTime& b) {
    // Two null dates share a status that is neither invalid nor valid, so they count as equal and
    // writing null over null changes nothing.
    if (a.GetStatus() != b.GetStatus()) return true;
    // An invalid date equals nothing here, so writing one always counts as a change.
    if (a.GetStatus() == COleDateTime::invalid) return true;
    return a.GetStatus() == COleDateTime::valid && a.m_dt != b.m_dt;
}

WString FormatDate(const COleDateTime& date) {
    // "%x" is the locale's own date form, so the text follows the user's settings.
    return date.Format("%x");
}

}  // namespace

bool ScrapieAlleleToText(int allele, WString& text) {
    // Out of range the text is left as it was, which is how FormatScrapie ends up with an empty
    // half.
    if (allele < 1 || allele > 5) return false;
    text = kAlleles[allele - 1];
    return true;
}

// Compared without case, so "arr" gives 1; 0 when no name matches.
int ScrapieAlleleFromText(WStringView text) {
    for (int i = 0; i < 5; ++i)
        if (EqualsNoCase(text, kAlleles[i])) return i + 1;
    return 0;
}

int ScrapieRank(int32_t code) {
    // The position in kScrapieOrder is the rank CompareField sorts genotypes by.
    for (int i = 0; i < kScrapieOrderSize; ++i)
        if (kScrapieOrder[i] == code) return i;
    return kScrapieOrderSize;
}

// ---- construction ----------------------------------------------------------------------------

CSheep::CSheep()
    : m_dtDateofBirth(COleDateTime::Null()),
      m_dtDateofPurchase(COleDateTime::Null()),
      m_dtDateofDepart(COleDateTime::Null()),
      m_dtEdited(COleDateTime::GetCurrentTime()) {
    // Dates start null and the edit stamp at the local time of construction; automation is enabled
    // so the object can be handed out through IDispatch.
    EnableAutomation();
    for (double& f : m_figures) f = NotEnteredDouble();
}

CSheep::CSheep(const char16_t* tattoo, int32_t sex, IFlockDocument* doc) : CSheep() {
    // A null tattoo leaves it empty; the document pointer is stored without filing anything in the
    // document's indices.
    if (tattoo) m_strTattoo = tattoo;
    m_nSex = sex;
    m_pDocument = doc;
}

CSheep::~CSheep() {
    DetachEventObjects();
}

void CSheep::SetDocument(IFlockDocument* doc) {
    // Only the pointer changes: no ear-tag or EID entry is filed or removed here.
    m_pDocument = doc;
}

// ---- setters ---------------------------------------------------------------------------------

void CSheep::StampEdited() {
    // Local time, as the constructor uses; SetEditedNow stamps in UTC instead.
    m_dtEdited = COleDateTime::GetCurrentTime();
}

void CSheep::SetEditedNow() {
    m_dtEdited = COleDateTime::GetCurrentTimeUtc();
}

bool CSheep::SetTattoo(const WString& tattoo) {
    if (m_pDocument) {
        // A new key would leave the animal out of order and its entries under the old key.
        if (CompareNoCase(m_strTattoo, tattoo) != 0) return false;
        // The EID map names animals by their exact tattoo.
        WString holder;
        // The entry is re-keyed only when it names this animal, case ignored, so an entry held by
        // another animal stays; no edit stamp is set by this setter.
        if (m_nElectronicID != 0 && m_pDocument->LookupTattooByEID(m_nElectronicID, &holder) &&
            EqualsNoCase(holder, m_strTattoo))
            m_pDocument->SetEIDTattoo(m_nElectronicID, tattoo);
    }
    m_strTattoo = tattoo;
    return true;
}

void CSheep::SetName(const WString& v) {
    // Each plain setter stamps the edit time before writing, even when the value is the same.
    StampEdited();
    m_strName = v;
}

void CSheep::SetSex(int32_t v) {
    StampEdited();
    m_nSex = v;
}

void CSheep::SetOneOf(int32_t v) {
    StampEdited();
    m_nOneOf = v;
}

void CSheep::StoreEarTag(const WString& colour, const WString& number) {
    // Writes both parts with no edit stamp and no index update; the ear-tag paths here call it
    // only when there is no document.
    m_strEartagColour = colour;
    m_strEartagNumber = number;
}

void CSheep::SetEartagColour(const WString& v) {
    StampEdited();
    // With a document the new colour goes, with the current number, only to the document's ear-tag
    // index update; this method writes the field itself only without a document.
    if (m_pDocument)
        m_pDocument->UpdateEarTagIndex(this, v, m_strEartagNumber);
    else
        m_strEartagColour = v;
}

void CSheep::SetEartagNumber(const WString& v) {
    // As the colour setter, with the current colour passed along.
    StampEdited();
    if (m_pDocument)
        m_pDocument->UpdateEarTagIndex(this, m_strEartagColour, v);
    else
        m_strEartagNumber = v;
}

void CSheep::SetSire(const WString& v) {
    StampEdited();
    m_strSire = v;
}

void CSheep::SetDam(const WString& v) {
    StampEdited();
    m_strDam = v;
}

void CSheep::SetComments(const WString& v) {
    StampEdited();
    m_strComments = v;
}

void CSheep::SetFigure(SignetFigure figure, double v) {
    StampEdited();
    // The value passes through StoredFigure before it is kept.
    m_figures[figure] = StoredFigure(v);
}

void CSheep::SetGeneticScrapie(int32_t v) {
    StampEdited();
    m_nGeneticScrapie = v;
}

void CSheep::SetElectronicID(uint64_t v) {
    StampEdited();
    // Index upkeep runs only when attached and the EID changes; the field itself is written at the
    // end in every case.
    if (m_pDocument && v != m_nElectronicID) {
        WString holder;
        // The old entry goes only when it names this animal by exactly its tattoo.
        if (m_nElectronicID != 0 && m_pDocument->LookupTattooByEID(m_nElectronicID, &holder) &&
            holder == m_strTattoo)
            m_pDocument->RemoveEID(m_nElectronicID);
        // An animal being made for the flock must not take the entry of one already in it: the
        // flock refuses the EID when the new animal is filed.
        const CSheep* other =
            v != 0 && m_pDocument->LookupTattooByEID(v, &holder) && !EqualsNoCase(holder, m_strTattoo)
                ? m_pDocument->FindSheep(holder)
                : nullptr;
        // The entry is written unless another animal both holds it and really has v: an entry
        // under a tattoo with no animal, or whose animal has another EID, is taken over; v = 0
        // files nothing.
        if (v != 0 && (other == nullptr || other->m_nElectronicID != v))
            m_pDocument->SetEIDTattoo(v, m_strTattoo);
    }
    m_nElectronicID = v;
}

bool CSheep::TestFlag(unsigned bit) const {
    // The bit is taken modulo 32, so bit 33 tests bit 1; SetFlag wraps the same way.
    return (m_nFlags >> (bit % 32)) & 1u;
}

void CSheep::SetFlag(unsigned bit, bool on) {
    const uint32_t mask = 1u << (bit % 32);
    m_nFlags = on ? (m_nFlags | mask) : (m_nFlags & ~mask);
}

// ---- field identifiers -----------------------------------------------------------------------

WString CSheep::GetFieldText(const unsigned& id) const {
    // Text as shown for each field id; an id of no known kind gives empty text.
    switch (id) {
        case 1:
            return m_strTattoo;
        case 2:
            return m_strEartagNumber;
        case 3:
            return m_strEartagColour;
        case 4:
            return FormatDate(m_dtDateofBirth);
        case 5:
            return FormatDate(m_dtDateofPurchase);
        case 6:
            return FormatDate(m_dtDateofDepart);
        case 7:
            switch (m_nDepartReason) {
                case DEPART_SOLD:
                    return u"Sold";
                case DEPART_DIED:
                    return u"Died";
                case DEPART_KILLED:
                    return u"Killed";
                default:
                    return WString();
            }
        case 8:
            switch (m_nSex) {
                case SEX_EWE:
                    return u"Ewe";
                case SEX_RAM:
                    return u"Ram";
                default:
                    return WString();
            }
        case 9:
            // Empty when WrittenLitterSize reports 0, otherwise the stored value in decimal.
            return WrittenLitterSize(m_nOneOf) == 0 ? WString() : FormatW("%d", static_cast<int>(m_nOneOf));
        case 10:
            return m_strSire;
        case 11:
            return m_strDam;
        case 12:
            return m_strName;
        case 15:
            return m_strComments;
        case 29:
            return m_nElectronicID == 0 ? WString() : FormatElectronicID(m_nElectronicID);
        case 30:
            return FormatScrapie();
        default:
            if (id >= 16 && id <= 28) {
                const double v = m_figures[kFigureOfField[id - 16]];
                // Two decimals, e.g. 3.5 shows as "3.50"; a NaN figure shows empty.
                return std::isnan(v) ? WString() : DoubleToW(v, "%0.2f");
            }
            if (id >= SF_FLAG_FIRST && id <= SF_FLAG_LAST)
                return TestFlag(id - SF_FLAG_FIRST) ? u"Yes" : u"No";
            return WString();
    }
}

double CSheep::GetFigureOfField(unsigned id) const {
    // No range check: the caller keeps id - SF_LEAN_INDEX within kFigureOfField's 13 entries.
    return m_figures[kFigureOfField[id - SF_LEAN_INDEX]];
}

int CSheep::CompareField(const CSheep* other, unsigned id, bool ascending) const {
    // c holds the ascending order; its sign is flipped at the end for descending.
    int c = 0;
    const CSheep& b = *other;
    // Texts as the user reads them; the flock's own key order is not this one.
    switch (id) {
        // Ids 0 and 1 both order by tattoo.
        case 0:
            c = CompareCollated(m_strTattoo, b.m_strTattoo);
            break;
        case 1:
            c = CompareCollated(m_strTattoo, b.m_strTattoo);
            break;
        case 2:
            c = CompareCollated(m_strEartagNumber, b.m_strEartagNumber);
            break;
        case 3:
            c = CompareCollated(m_strEartagColour, b.m_strEartagColour);
            break;
        case 4:
            c = CompareDates(m_dtDateofBirth, b.m_dtDateofBirth);
            break;
        case 5:
            c = CompareDates(m_dtDateofPurchase, b.m_dtDateofPurchase);
            break;
        case 6:
            c = CompareDates(m_dtDateofDepart, b.m_dtDateofDepart);
            break;
        case 7:
            // Widened before subtracting so Sign sees the true difference of two int32_t values.
            c = Sign(static_cast<long long>(m_nDepartReason) - b.m_nDepartReason);
            break;
        case 8:
            c = Sign(static_cast<long long>(m_nSex) - b.m_nSex);
            break;
        case 9:
            c = Sign(static_cast<long long>(m_nOneOf) - b.m_nOneOf);
            break;
        case 10:
            c = CompareCollated(m_strSire, b.m_strSire);
            break;
        case 11:
            c = CompareCollated(m_strDam, b.m_strDam);
            break;
        case 12:
            c = CompareCollated(m_strName, b.m_strName);
            break;
        case 15:
            c = CompareCollated(m_strComments, b.m_strComments);
            break;
        case 29:
            // EIDs compare as unsigned numbers, so 0, no EID, sorts first.
            c = m_nElectronicID == b.m_nElectronicID ? 0 : (m_nElectronicID < b.m_nElectronicID ? -1 : 1);
            break;
        case 30: {
            // Two listed genotypes compare by their place in kScrapieOrder; two unlisted ones both
            // rank 16 and fall back to their codes; a listed one sorts before any unlisted one.
            const int ra = ScrapieRank(m_nGeneticScrapie), rb = ScrapieRank(b.m_nGeneticScrapie);
            c = ra != rb ? (ra < rb ? -1 : 1)
                         : (ra == kScrapieOrderSize
                                ? Sign(static_cast<long long>(m_nGeneticScrapie) - b.m_nGeneticScrapie)
                                : 0);
            break;
        }
        default:
            if (id >= 16 && id <= 28) {
                const SignetFigure f = kFigureOfField[id - 16];
                // Missing figures sort after entered ones, as CompareFigures decides.
                c = CompareFigures(m_figures[f], b.m_figures[f]);
            } else if (id >= SF_FLAG_FIRST && id <= SF_FLAG_LAST) {
                // A cleared flag sorts before a set one in ascending order.
                c = Sign(static_cast<int>(TestFlag(id - SF_FLAG_FIRST)) -
                         static_cast<int>(b.TestFlag(id - SF_FLAG_FIRST)));
            }
            break;
    }
    // Negating flips missing figures too: in descending order they come first. Ids of no known
    // kind give 0 either way.
    return ascending ? c : -c;
}

bool CSheep::SetFieldValue(const unsigned& id, const void* value) {
    // The caller makes value point at the type KindOf's kind expects; true means the field was
    // written and stamped, false that nothing changed or the change was refused.
    const unsigned field = id;
    switch (KindOf(field)) {
        case FieldKind::None:
            return false;
        case FieldKind::Text: {
            const WString& text = *static_cast<const WString*>(value);
            WString* target = nullptr;
            switch (field) {
                case 1:
                    target = &m_strTattoo;
                    break;
                case 2:
                    target = &m_strEartagNumber;
                    break;
                case 3:
                    target = &m_strEartagColour;
                    break;
                case 10:
                    target = &m_strSire;
                    break;
                case 11:
                    target = &m_strDam;
                    break;
                case 12:
                    target = &m_strName;
                    break;
                // Of the text ids only 15, the comments, reaches this default.
                default:
                    target = &m_strComments;
                    break;
            }
            // Exact comparison, so a change of case counts; for the tattoo that is the one change
            // SetTattoo accepts.
            if (*target == text) return false;
            if (field == 1) {
                if (!SetTattoo(text)) return false;
            } else if (field == 2 && m_pDocument) {
                // With a document the ear-tag parts go only through its index update, as in the
                // plain setters.
                m_pDocument->UpdateEarTagIndex(this, m_strEartagColour, text);
            } else if (field == 3 && m_pDocument) {
                m_pDocument->UpdateEarTagIndex(this, text, m_strEartagNumber);
            } else {
                *target = text;
            }
            break;
        }
        case FieldKind::Date: {
            const COleDateTime& date = *static_cast<const COleDateTime*>(value);
            COleDateTime& target =
                field == 4 ? m_dtDateofBirth : (field == 5 ? m_dtDateofPurchase : m_dtDateofDepart);
            // A null written over null is no change; an invalid date always is.
            if (!DatesDiffer(target, date)) return false;
            target = date;
            break;
        }
        case FieldKind::Integer:
        case FieldKind::Scrapie: {
            const int32_t v = *static_cast<const int32_t*>(value);
            // Ids 7, 8 and 9 name their own fields; the Scrapie kind, id 30, falls to the
            // genotype. No code is range-checked.
            int32_t& target = field == 7   ? m_nDepartReason
                              : field == 8 ? m_nSex
                              : field == 9 ? m_nOneOf
                                           : m_nGeneticScrapie;
            if (target == v) return false;
            target = v;
            break;
        }
        case FieldKind::Figure: {
            const double v = *static_cast<const double*>(value);
            double& target = m_figures[kFigureOfField[field - 16]];
            // NaN never equals itself, hence the second test: a missing figure written over a
            // missing one is no change.
            if (v == target || (std::isnan(v) && std::isnan(target))) return false;
            target = StoredFigure(v);
            break;
        }
        case FieldKind::Flag: {
            const int32_t v = *static_cast<const int32_t*>(value);
            const unsigned bit = field - SF_FLAG_FIRST;
            // Any non-zero value sets the flag.
            if ((v != 0) == TestFlag(bit)) return false;
            SetFlag(bit, v != 0);
            break;
        }
        case FieldKind::Eid: {
            const uint64_t eid = *static_cast<const uint64_t*>(value);
            // An unchanged EID reports true yet sets no stamp, unlike every other kind.
            if (eid == m_nElectronicID) return true;
            if (m_pDocument) {
                WString holder;
                // Refused with a message when the entry names another animal by exact tattoo; an
                // entry under this same tattoo passes.
                if (m_pDocument->LookupTattooByEID(eid, &holder) && holder != m_strTattoo) {
                    CvlMessage msg;
                    msg.stringId = IDS_EID_IN_USE;
                    msg.args = {holder};
                    WString text = LoadCvlString(IDS_EID_IN_USE);
                    if (const size_t p = text.find(u"%s"); p != WString::npos) text.replace(p, 2, holder);
                    msg.text = text;
                    msg.type = MB_OK;
                    msg.helpId = CvlPromptHelpId(IDS_EID_IN_USE);
                    CvlShowMessage(msg);
                    return false;
                }
                // The old entry is removed whatever animal it names, then the new one is filed;
                // eid 0 leaves no entry for this animal.
                if (m_nElectronicID != 0) m_pDocument->RemoveEID(m_nElectronicID);
                if (eid != 0) m_pDocument->SetEIDTattoo(eid, m_strTattoo);
            }
            m_nElectronicID = eid;
            break;
        }
    }
    StampEdited();
    return true;
}

bool CSheep::CopyFieldFrom(const CSheep& source, unsigned id) {
    // Reads the source's field of the same id and writes it through SetFieldValue, so indices,
    // stamping and refusals match a value typed in.
    switch (KindOf(id)) {
        case FieldKind::None:
            return false;
        case FieldKind::Text: {
            const WString* v = id == 1    ? &source.m_strTattoo
                               : id == 2  ? &source.m_strEartagNumber
                               : id == 3  ? &source.m_strEartagColour
                               : id == 10 ? &source.m_strSire
                               : id == 11 ? &source.m_strDam
                               : id == 12 ? &source.m_strName
                                          : &source.m_strComments;
            return SetFieldValue(id, v);
        }
        case FieldKind::Date: {
            const COleDateTime& v =
                id == 4 ? source.m_dtDateofBirth : (id == 5 ? source.m_dtDateofPurchase : source.m_dtDateofDepart);
            return SetFieldValue(id, &v);
        }
        case FieldKind::Integer:
        case FieldKind::Scrapie: {
            const int32_t v = id == 7   ? source.m_nDepartReason
                              : id == 8 ? source.m_nSex
                              : id == 9 ? source.m_nOneOf
                                        : source.m_nGeneticScrapie;
            return SetFieldValue(id, &v);
        }
        case FieldKind::Figure: {
            const double v = source.m_figures[kFigureOfField[id - 16]];
            return SetFieldValue(id, &v);
        }
        case FieldKind::Flag: {
            const int32_t v = source.TestFlag(id - SF_FLAG_FIRST) ? 1 : 0;
            return SetFieldValue(id, &v);
        }
        case FieldKind::Eid: {
            const uint64_t v = source.m_nElectronicID;
            // Checked first so an unchanged EID gives false here, where SetFieldValue would give
            // true.
            return v != m_nElectronicID && SetFieldValue(id, &v);
        }
    }
    // Reached only if KindOf returns a kind with no case above.
    return false;
}

// ---- genotype --------------------------------------------------------------------------------

WString CSheep::FormatScrapie() const {
    // The first allele comes from the bits above the low three, the second from the low three: 13
    // gives 1 and 5, "ARR/VRQ". An allele outside 1 to 5 leaves its half empty, e.g. "ARR/".
    if (m_nGeneticScrapie == SCRAPIE_UNKNOWN) return WString();
    WString first, second;
    ScrapieAlleleToText((m_nGeneticScrapie >> 3), first);
    ScrapieAlleleToText(m_nGeneticScrapie & 7, second);
    return first + u"/" + second;
}

bool CSheep::ParseScrapie(WStringView text) {
    if (text.empty()) {
        m_nGeneticScrapie = SCRAPIE_UNKNOWN;
        return true;
    }
    // The slash must be the fourth character.
    if (text.find(u'/') != 3) return false;
    const int first = ScrapieAlleleFromText(text.substr(0, 3));
    // substr takes at most three characters: "ARR/VRQX" reads "VRQ" and is accepted, while
    // "ARR/VR" matches no allele.
    const int second = ScrapieAlleleFromText(text.substr(4, 3));
    if (first && second) {
        // Example: "ARR/VRQ" gives (1 << 3) | 5 = 13.
        m_nGeneticScrapie = (first << 3) | second;
        return true;
    }
    // Neither half a known name, e.g. "XXX/YYY", means unknown and succeeds; one known half alone
    // fails with the genotype unchanged. No edit stamp is set here.
    if (!first && !second) {
        m_nGeneticScrapie = SCRAPIE_UNKNOWN;
        return true;
    }
    return false;
}

WString CSheep::GetTagDescription() const {
    const WString colour = m_strEartagColour.empty() ? WString(u"-") : m_strEartagColour;
    const WString number = m_strEartagNumber.empty() ? WString(u"-") : m_strEartagNumber;
    // Colour, number and bracketed tattoo separated by tabs, a dash for an empty part: no colour,
    // number 12, tattoo AB1 gives "-", tab, "12", tab, "(AB1)".
    return colour + u"\t" + number + u"\t(" + m_strTattoo + u")";
}

// ---- events ----------------------------------------------------------------------------------

const CEventValue& CSheep::GetEventValue(int index) const {
    // Throws for an index outside the events; other methods call it just to check an index.
    if (index < 0 || index >= GetEventCount()) AfxThrowInvalidArgException();
    return m_events[static_cast<size_t>(index)];
}

CRefPtr<CEvent> CSheep::GetEventAt(int index) const {
    if (index < 0 || index >= GetEventCount()) AfxThrowInvalidArgException();
    // At most one object per index is handed out here: an attached one is reused.
    for (CEvent* object = m_pEventObjects; object; object = object->m_pNextAttached)
        if (object->m_nIndex == index) return CRefPtr<CEvent>(object);
    // The new object starts empty; attaching ties it to the slot, where the value stays.
    auto object = CRefPtr<CEvent>::Adopt(new CEvent(CEventValue()));
    AttachEventObject(object.Get(), index);
    return object;
}

void CSheep::AttachEventObject(CEvent* object, int index) const {
    // While attached the object's own value is kept empty: the event lives in m_events at
    // m_nIndex, and DetachEventObject moves it back. New objects go to the head of the list.
    object->m_pOwner = const_cast<CSheep*>(this);
    object->m_nIndex = index;
    object->m_value = CEventValue();
    object->m_pNextAttached = m_pEventObjects;
    m_pEventObjects = object;
}

void CSheep::UnlinkEventObject(CEvent* object) const {
    // Walks by the link pointer so the head and later objects unlink the same way; an object not
    // in the list is only reset.
    for (CEvent** link = &m_pEventObjects; *link; link = &(*link)->m_pNextAttached) {
        if (*link != object) continue;
        *link = object->m_pNextAttached;
        break;
    }
    // An index of -1 marks an object that stands for no event here; TakeEvent tests this.
    object->m_nIndex = -1;
    object->m_pNextAttached = nullptr;
}

void CSheep::DetachEventObject(CEvent* object, bool cut) const {
    // The slot goes right after: its value moves, which cannot fail (an animal's end calls this).
    object->m_value = std::move(m_events[static_cast<size_t>(object->m_nIndex)]);
    UnlinkEventObject(object);
    if (cut) {
        // Cut: the object loses its owner and is marked detached.
        object->m_pOwner = nullptr;
        object->MarkDetached();
    } else {
        // Apart from the events, whoever holds it may still read it through this animal.
        const_cast<CSheep*>(this)->InternalAddRef();
        object->m_bHoldsOwner = true;
    }
    // The reference the animal has held since TakeEvent set m_bHeldByAnimal.
    if (object->m_bHeldByAnimal) {
        object->m_bHeldByAnimal = false;
        object->InternalRelease();  // last: it may be the object's end
    }
}

void CSheep::DetachEventObjects() {
    while (m_pEventObjects) DetachEventObject(m_pEventObjects, true);
}

bool CSheep::CanTakeEvent(const CEventValue& event, WString* why) {
    // A tagging event needs the colour and number as its first two parameters; the reason is
    // written only when why is given.
    if (event.GetCode() == EVENT_RETAG && event.GetParameterTexts().size() < 2) {
        if (why) *why = u"An ear-tag event needs the ear-tag colour and number.";
        return false;
    }
    return true;
}

int CSheep::SortedPlace(const CEventValue& event) const {
    // With no events the place is 0.
    if (m_events.empty()) return 0;
    // The search ends before the event is inserted (and any hook runs): one buffer serves all.
    thread_local CEventValue::SortText text;
    text.made = false;
    // Events mostly come in their order (a file, a download, a new one today): one comparison
    // with the last settles those.
    if (event.Compare(m_pDocument, m_events.back(), text) != -1) return GetEventCount();
    int low = 0, high = GetEventCount() - 1, middle = 0, c = 0;
    do {
        middle = (low + high) / 2;
        c = event.Compare(m_pDocument, m_events[static_cast<size_t>(middle)], text);
        if (c != -1) {
            low = middle + 1;
            if (c == 0) break;
        } else {
            high = middle - 1;
        }
    } while (low <= high);
    // Example: three events, the new one before the last; middle 1 compares 1, so low becomes 2;
    // middle 2 compares -1, so high becomes 1 and the search ends at place 2. An equal entry found
    // ends the search just past it.
    return c != -1 ? middle + 1 : middle;
}

bool CSheep::AddEvent(CEventValue event, bool stamp) {
    WString why;
    // A refused event throws an OLE dispatch error with the reason before anything changes.
    if (!CanTakeEvent(event, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    const int place = SortedPlace(event);
    // Returns what OnEventAdded reports: whether it was a system event.
    return InsertEventAt(place, std::move(event), stamp);
}

// adopt true: the caller's reference passes to the animal.
bool CSheep::AddEvent(CEvent* event, bool stamp) {
    WString why;
    if (!CanTakeEvent(*event, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    // An unattached object's document answers for its order as the animal's would.
    return TakeEvent(SortedPlace(event->Value()), event, stamp, true);
}

// adopt false: the caller keeps its own reference.
bool CSheep::AddEvent(const CRefPtr<CEvent>& event, bool stamp) {
    WString why;
    if (!CanTakeEvent(*event, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    return TakeEvent(SortedPlace(event->Value()), event.Get(), stamp, false);
}

bool CSheep::InsertEventAt(int index, CEvent* event, bool stamp) {
    // Inserts at the place given, without sorting.
    return TakeEvent(index, event, stamp, true);
}

bool CSheep::InsertEventAt(int index, const CRefPtr<CEvent>& event, bool stamp) {
    return TakeEvent(index, event.Get(), stamp, false);
}

int CSheep::PlaceEvent(int index, CEventValue&& event, bool stamp) {
    WString why;
    if (!CanTakeEvent(event, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    // -1 means the end; any index outside -1 to the count throws.
    if (index < -1 || index > GetEventCount()) AfxThrowInvalidArgException();
    if (index == -1) index = GetEventCount();
    // Room first: a want of memory leaves the events, the event given and the objects' places as
    // they were; the insert then moves values that cannot fail to move.
    if (m_events.size() == m_events.capacity()) m_events.reserve(m_events.size() + m_events.size() / 2 + 1);
    m_events.insert(m_events.begin() + index, std::move(event));
    // Objects at or after the place move up one so each still names its event.
    for (CEvent* object = m_pEventObjects; object; object = object->m_pNextAttached)
        if (object->m_nIndex >= index) ++object->m_nIndex;
    if (stamp) StampEdited();
    return index;
}

bool CSheep::InsertEventAt(int index, CEventValue event, bool stamp) {
    // Plain values get no object; OnEventAdded makes one only if a hook needs it.
    return OnEventAdded(PlaceEvent(index, std::move(event), stamp), nullptr);
}

bool CSheep::TakeEvent(int index, CEvent* event, bool stamp, bool adopt) {
    WString why;
    if (!CanTakeEvent(*event, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    if (index < -1 || index > GetEventCount()) AfxThrowInvalidArgException();
    // The caller's reference is taken over only once the event is in: whatever fails before,
    // the caller still holds it and lets it go.
    CRefPtr<CEvent> held(event);
    bool system = false;
    // The object already stands for an event, so it stays where it is; with adopt the caller's
    // reference is dropped since the animal keeps none.
    if (event->m_nIndex >= 0) {
        // It already stands for an event (here or on another animal): this one gets a copy.
        system = OnEventAdded(PlaceEvent(index, CEventValue(event->Value()), stamp), nullptr);
        if (adopt) event->InternalRelease();
        return system;
    }
    // The value moves from the object into the list; attaching then empties the object's own
    // value.
    const int place = PlaceEvent(index, std::move(event->m_value), stamp);
    // The animal it held apart from the events is let go once the event is in.
    const auto formerOwner = CRefPtr<CSheep>::Adopt(event->m_bHoldsOwner ? event->m_pOwner : nullptr);
    event->m_bHoldsOwner = false;
    AttachEventObject(event, place);
    // The hook gets the held object, so no new object is made for it.
    system = OnEventAdded(place, held);
    if (adopt) {
        // Kept by the animal while the event is its own; a hook may have taken the event away.
        if (event->m_pOwner == this && event->m_nIndex >= 0)
            event->m_bHeldByAnimal = true;
        else
            event->InternalRelease();
    }
    return system;
}

bool CSheep::OnEventAdded(int index, CRefPtr<CEvent> object) {
    // The hook is looked up only with a document; without the export no object is made for a plain
    // value.
    if (m_pDocument && GetScopedBreedProc(m_pDocument, "CVLOnAddBreedEvent")) {
        if (!object) object = GetEventAt(index);
        CallBreedEventHook("CVLOnAddBreedEvent", object.Get());
    }
    // The hook may have changed the event, or the events: the object knows where it is now.
    const CEventValue& added = object ? object->Value() : m_events[static_cast<size_t>(index)];
    // A non-system event changes no field and reports false.
    if (!added.IsSystemEvent()) return false;
    // A tagging event gives the current tag only when it is the latest.
    if (added.GetCode() == EVENT_RETAG) {
        const int at = object ? object->m_nIndex : index;
        // Example: a tagging event dated before the current one is kept but gives no tag, and
        // still reports true.
        if (at >= 0 && at != CurrentTagEventIndex(-1)) return true;
    }
    // Fields are set from the event without an edit stamp; PlaceEvent stamped already when asked.
    ApplySystemEvent(added);
    return true;
}

namespace {
// Undated tagging events are older than every dated one.
int CompareTagging(const CEventValue& a, const CEventValue& b) {
    // Example: an undated event against a dated one gives -1. Equal dates fall to the created
    // stamps under the same rule; a full tie gives 0.
    const bool datedA = a.GetDate().GetStatus() == COleDateTime::valid;
    const bool datedB = b.GetDate().GetStatus() == COleDateTime::valid;
    if (datedA != datedB) return datedA ? 1 : -1;
    if (datedA && a.GetDate().m_dt != b.GetDate().m_dt) return a.GetDate().m_dt < b.GetDate().m_dt ? -1 : 1;
    const bool enteredA = a.GetCreated().GetStatus() == COleDateTime::valid;
    const bool enteredB = b.GetCreated().GetStatus() == COleDateTime::valid;
    if (enteredA != enteredB) return enteredA ? 1 : -1;
    if (enteredA && a.GetCreated().m_dt != b.GetCreated().m_dt)
        return a.GetCreated().m_dt < b.GetCreated().m_dt ? -1 : 1;
    return 0;
}
}  // namespace

// skip excludes that index, -1 excludes none; -1 comes back when no tagging event qualifies, and
// one without colour and number never counts.
int CSheep::CurrentTagEventIndex(int skip) const {
    int current = -1;
    for (int i = 0; i < GetEventCount(); ++i) {
        const CEventValue& event = m_events[static_cast<size_t>(i)];
        if (i == skip || event.GetCode() != EVENT_RETAG || !CanTakeEvent(event)) continue;
        // Of equal ones the later in the list, as entered.
        if (current < 0 || CompareTagging(event, m_events[static_cast<size_t>(current)]) >= 0) current = i;
    }
    return current;
}

void CSheep::ApplySystemEvent(const CEventValue& event) {
    // Only the fields the event stands for change; other codes do nothing, and no stamp is set.
    switch (event.GetCode()) {
        case EVENT_PURCHASED:
            m_dtDateofPurchase = event.GetDate();
            break;
        case EVENT_BORN:
            m_dtDateofBirth = event.GetDate();
            break;
        case EVENT_SOLD:
            m_dtDateofDepart = event.GetDate();
            m_nDepartReason = DEPART_SOLD;
            break;
        case EVENT_DIED:
            m_dtDateofDepart = event.GetDate();
            m_nDepartReason = DEPART_DIED;
            break;
        case EVENT_KILLED:
            m_dtDateofDepart = event.GetDate();
            m_nDepartReason = DEPART_KILLED;
            break;
        case EVENT_RETAG:
            // With a document the tag goes through its index, as in the ear-tag setters.
            if (m_pDocument)
                m_pDocument->UpdateEarTagIndex(this, event.GetParameter(0), event.GetParameter(1));
            else
                StoreEarTag(event.GetParameter(0), event.GetParameter(1));
            break;
        default:
            break;
    }
}

void CSheep::OnSystemEventRemoved(int index, const CEventValue& event) {
    // Stamps even when nothing below changes.
    StampEdited();
    switch (event.GetCode()) {
        case EVENT_PURCHASED:
            m_dtDateofPurchase = COleDateTime::Null();
            break;
        case EVENT_BORN:
            m_dtDateofBirth = COleDateTime::Null();
            break;
        case EVENT_SOLD:
        case EVENT_DIED:
        case EVENT_KILLED:
            m_dtDateofDepart = COleDateTime::Null();
            // Any of the three departures clears both the date and the reason.
            m_nDepartReason = DEPART_NONE;
            break;
        case EVENT_RETAG: {
            // Only the tagging event that gave the current tag is undone (not one a script's tag has
            // replaced since); the latest of the others gives the tag then. One without its colour
            // and number never gave one.
            if (!CanTakeEvent(event) || index != CurrentTagEventIndex(-1) ||
                event.GetParameter(0) != m_strEartagColour || event.GetParameter(1) != m_strEartagNumber)
                break;
            WString colour, number;
            // No other tagging event leaves the tag empty.
            if (const int next = CurrentTagEventIndex(index); next >= 0) {
                colour = m_events[static_cast<size_t>(next)].GetParameter(0);
                number = m_events[static_cast<size_t>(next)].GetParameter(1);
            }
            if (m_pDocument)
                m_pDocument->UpdateEarTagIndex(this, colour, number);
            else
                StoreEarTag(colour, number);
            break;
        }
        default:
            break;
    }
}

void CSheep::RemoveEventAt(int index, bool deleteEvent) {
    // Throws for a bad index before anything changes.
    const CEventValue& event = GetEventValue(index);
    // Fields are undone before the delete hook runs.
    if (event.IsSystemEvent()) OnSystemEventRemoved(index, event);
    if (event.HasFlag(m_pDocument, EVENT_FLAG_REPORT_DELETE)) {
        // For a reported delete an object is made if there is none, so the hook gets one.
        CRefPtr<CEvent> object = GetEventAt(index);
        CallBreedEventHook("CVLOnDeleteBreedEvent", object.Get());
        // The hook may have moved it.
        index = object->m_nIndex;
        // Below 0 the hook has already taken the event away, so nothing is left to erase.
        if (index < 0) return;
    }
    for (CEvent* object = m_pEventObjects; object;) {
        // Read before detaching, which unlinks the object.
        CEvent* next = object->m_pNextAttached;
        // deleteEvent cuts the object; otherwise it keeps the value and a hold on this animal.
        if (object->m_nIndex == index) DetachEventObject(object, deleteEvent);
        object = next;
    }
    m_events.erase(m_events.begin() + index);
    // Objects past the erased slot move down one to keep naming their events.
    for (CEvent* object = m_pEventObjects; object; object = object->m_pNextAttached)
        if (object->m_nIndex > index) --object->m_nIndex;
}

void CSheep::ReplaceEventAt(int index, const CRefPtr<CEvent>& newEvent) {
    // Throws for a bad index.
    GetEventValue(index);
    WString why;
    // A refused new event leaves the old one in place.
    if (!CanTakeEvent(*newEvent, &why)) AfxThrowOleDispatchExceptionSc(E_INVALIDARG, why);
    // An object standing for the old event other than newEvent is cut from the animal.
    const bool same = newEvent->m_pOwner == this && newEvent->m_nIndex == index;
    RemoveEventAt(index, !same);
    AddEvent(newEvent, true);
}

const CEventValue* CSheep::FindEvent(int& pos, uint32_t code, const COleDateTime* on,
                                     const COleDateTime* to) const {
    // A start outside the events returns null with pos untouched: with no events and pos 0, pos
    // stays 0.
    if (pos < 0 || pos >= GetEventCount()) return nullptr;
    for (int i = pos; i < GetEventCount(); ++i) {
        const CEventValue& event = m_events[static_cast<size_t>(i)];
        if (event.GetCode() != code) continue;
        const COleDateTime date = event.GetDate();
        bool match = true;
        // Both dates: an inclusive range. Only on: the same valid moment, or both null. Neither:
        // any date matches.
        if (on && to) {
            match = *on <= date && date <= *to;
        } else if (on) {
            match = (on->GetStatus() == COleDateTime::valid && date.GetStatus() == COleDateTime::valid &&
                     on->m_dt == date.m_dt) ||
                    (on->GetStatus() == COleDateTime::null && date.GetStatus() == COleDateTime::null);
        }
        if (match) {
            // pos moves past the match so the next call goes on from there; after no match it
            // becomes -1, which ends a loop of calls.
            pos = i + 1;
            return &event;
        }
    }
    pos = -1;
    return nullptr;
}

const CEventValue* CSheep::FindFirstEvent(uint32_t code, const COleDateTime* on,
                                          const COleDateTime* to) const {
    int pos = 0;
    return FindEvent(pos, code, on, to);
}

const CEventValue* CSheep::FindEventOnDate(uint32_t code, const COleDateTime& day, int& index) const {
    // With no events index is left as it was; otherwise it ends as -1 when nothing is found.
    if (m_events.empty()) return nullptr;
    const CEventValue* found = nullptr;
    index = -1;
    for (int i = 0; i < GetEventCount(); ++i) {
        const CEventValue& event = m_events[static_cast<size_t>(i)];
        // Matches the day the event was created, not its own date.
        if (event.GetCode() != code || !SameDay(event.GetCreated(), day)) continue;
        if (found) {
            // A second match gives a message and no result.
            CvlMessageBoxText(u"Found more than one event of this type created on this day");
            index = -1;
            return nullptr;
        }
        found = &event;
        index = i;
    }
    return found;
}

void CSheep::CallBreedEventHook(const char* exportName, CEvent* event) {
    if (!m_pDocument) return;
    // The same function type serves both the add and the delete hooks.
    auto hook = reinterpret_cast<PFN_CVLOnAddBreedEvent>(GetScopedBreedProc(m_pDocument, exportName));
    if (!hook) return;
    CRecordInterface<ISheep> sheep(this, IID_ISheep);
    CRecordInterface<IEvent> dual(event, IID_IEvent);
    // If either interface cannot be had, the hook is not called.
    if (sheep && dual) hook(sheep.Get(), dual.Get());
}

bool CSheep::IsBornOnFarm() const {
    if (!m_pDocument) return false;
    // Unlike the event hooks this uses GetBreedProc; false when there is no document, export or
    // interface.
    auto bornOnFarm = reinterpret_cast<PFN_CVLBornOnFarm>(m_pDocument->GetBreedProc("CVLBornOnFarm"));
    if (!bornOnFarm) return false;
    CRecordInterface<ISheep> sheep(const_cast<CSheep*>(this), IID_ISheep);
    if (!sheep) return false;
    return bornOnFarm(m_pDocument->GetDocumentDual(), sheep.Get()) != 0;
}

// ---- pictures --------------------------------------------------------------------------------

WString PictureFileStem(WStringView tattoo) {
    WString stem;
    stem.reserve(tattoo.size());
    // Example: "AB/12" gives "AB%2F12".
    for (char16_t c : tattoo) {
        if (c == u'/')
            stem += u"%2F";
        else
            stem += c;
    }
    return stem;
}

bool CSheep::HasSafeImageName() const {
    // An empty tattoo would begin every file's name; a file's name holds no NUL. Any other tattoo
    // names files in the folder itself once its slashes are written out.
    return !m_strTattoo.empty() && m_strTattoo.find(u'\0') == WString::npos;
}

namespace {
std::string FolderWithSlash(const WString& folder) {
    std::string dir = WToUtf8(folder);
    // Ensures a trailing slash so a file name can be appended.
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The kinds of picture the Picture page shows, by the whole extension.
bool IsPictureExtension(WStringView extension) {
    // The whole extension, dot included, without case: ".jpg" matches, ".jpeg" does not.
    for (const char16_t* known : {u".TIF", u".GIF", u".JPG", u".BMP", u".PCX"})
        if (EqualsNoCase(extension, known)) return true;
    return false;
}
}  // namespace

const std::vector<WString>& CSheep::FindImages() {
    // Cached after the first call, even when empty; later only AddImage changes the list.
    if (m_pImages) return *m_pImages;
    CCvlWaitCursor wait;
    auto images = std::make_unique<std::vector<WString>>();
    if (HasSafeImageName()) {
        const WString stem = PictureFileStem(m_strTattoo);
        for (const WString& folder : CSheepAppServices::Get().GetImageSearchPath()) {
            const std::string dir = FolderWithSlash(folder);
            std::error_code ec;
            // An error ends that folder's scan quietly; other folders are still read.
            std::filesystem::directory_iterator it(dir, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code typeError;
                // An entry whose type cannot be read counts as a file.
                if (it->is_directory(typeError)) continue;
                const WString name = Utf8ToW(it->path().filename().string());
                // Prefix match without case, so names of longer tattoos that start with this one
                // also match: stem "AB1" takes "AB12_0.jpg".
                if (name.size() < stem.size() || !EqualsNoCase(WStringView(name).substr(0, stem.size()), stem))
                    continue;
                const size_t dot = name.rfind(u'.');
                // The extension after the last dot decides.
                if (dot == WString::npos || !IsPictureExtension(WStringView(name).substr(dot))) continue;
                // The full path, folder plus name, is kept.
                images->push_back(Utf8ToW(dir) + name);
            }
        }
    }
    m_pImages = std::move(images);
    return *m_pImages;
}

void CSheep::AddImage(const WString& path) {
    // A list filled only now already holds the new file.
    const std::vector<WString>& images = FindImages();
    // Exact path comparison; a new path is appended.
    if (std::find(images.begin(), images.end(), path) == images.end()) m_pImages->push_back(path);
}

WString CSheep::MakeImageName(int* error) {
    // EINVAL stays when no name can be made from the tattoo.
    if (error) *error = EINVAL;
    if (!HasSafeImageName()) return WString();
    const WString stem = PictureFileStem(m_strTattoo);
    long largest = -1;
    for (const WString& path : FindImages()) {
        const size_t slash = path.rfind(u'/');
        const WString name = slash == WString::npos ? path : path.substr(slash + 1);
        // A name needs more than the stem and one character to carry a number.
        if (name.size() <= stem.size() + 1) continue;
        long n = 0;
        // The number ScanDecimalInt reads after the stem and one character; the largest wins, so
        // largest 4 gives 5, and none gives 0.
        if (ScanDecimalInt(WStringView(name).substr(stem.size() + 1), n)) largest = std::max(largest, n);
    }
    const long next = largest + 1;
    // No folder at all: nothing refused the name, there was nowhere to put it.
    if (error) *error = ENOENT;
    bool tooLong = false;
    for (const WString& folder : CSheepAppServices::Get().GetImageSearchPath()) {
        // The name has no extension: the folder, the stem, "_" and the number.
        const std::string path = FolderWithSlash(folder) + WToUtf8(stem) + "_" + std::to_string(next);
        // O_EXCL fails on an existing file, and the next folder is tried with the same number.
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A name too long for one folder's file system is said as such, whatever the others say.
            tooLong = tooLong || errno == ENAMETOOLONG;
            if (error) *error = tooLong ? ENAMETOOLONG : errno;
            continue;
        }
        ::close(fd);
        ::unlink(path.c_str());
        if (error) *error = 0;
        // The path in the first folder that allowed the file.
        return Utf8ToW(path);
    }
    // Every folder failed, or there was none: empty, with error as set above.
    return WString();
}
