// One animal of the flock: its identifiers, parentage, dates, figures, flags, genotype, its events
// in date order and its pictures. The document owns every animal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/object.h"
#include "records/event.h"
#include "records/lambing.h"
#include "records/sheep_automation.h"
#include "records/sheep_storage.h"
#include "records/tupping.h"
#include "records/xml_object.h"

class IFlockDocument;
class CEweLambingData;
class CRamLambingData;
class CCriteria;

// Field identifiers of GetFieldText, CompareField and SetFieldValue.
enum SheepField : unsigned {
    SF_KEY = 0,
    SF_TATTOO = 1,
    SF_EARTAG_NUMBER = 2,
    SF_EARTAG_COLOUR = 3,
    SF_DATE_OF_BIRTH = 4,
    SF_DATE_OF_PURCHASE = 5,
    SF_DATE_OF_DEPART = 6,
    SF_DEPART_REASON = 7,
    SF_SEX = 8,
    SF_ONE_OF = 9,
    SF_SIRE = 10,
    SF_DAM = 11,
    SF_NAME = 12,
    SF_COMMENTS = 15,
    SF_LEAN_INDEX = 16,
    SF_AWT = 28,
    SF_ELECTRONIC_ID = 29,
    SF_GENETIC_SCRAPIE = 30,
    SF_FLAG_FIRST = 31,
    SF_FLAG_LAST = 38,
};

constexpr int32_t DEPART_NONE = -1;
constexpr int32_t DEPART_SOLD = 0;
constexpr int32_t DEPART_DIED = 1;
constexpr int32_t DEPART_KILLED = 2;
constexpr int32_t SEX_EWE = 0;
constexpr int32_t SEX_RAM = 1;
// Neither: an exchange file carries it as an empty Sex and reads it back so.
constexpr int32_t SEX_NOT_SET = -1;
constexpr int32_t SCRAPIE_UNKNOWN = 127;

// The 13 Signet figures in the order the record declares them.
enum SignetFigure : int {
    FIG_LEAN_INDEX,
    FIG_EIGHT_WEEK_WEIGHT_EBV,
    FIG_LITTER_EBV,
    FIG_MATURE_EBV,
    FIG_MATERNAL_EBV,
    FIG_MUSCLE_DEPTH_EBV,
    FIG_SCAN_WEIGHT_EBV,
    FIG_FAT_DEPTH_EBV,
    FIG_MATERNAL_ACTUAL,
    FIG_MUSCLE_DEPTH_ACTUAL,
    FIG_SCAN_WEIGHT_ACTUAL,
    FIG_FAT_DEPTH_ACTUAL,
    FIG_AWT,
    FIG_COUNT
};

// A scrapie allele's text (1 "ARR" .. 5 "VRQ"); false for any other number.
bool ScrapieAlleleToText(int allele, WString& text);
// The allele of a text, without regard to case; 0 for any other text.
int ScrapieAlleleFromText(WStringView text);
// A genotype's place in the sort order (ARR/ARR first, unknown last); codes outside the table
// go after unknown, in code order.
int ScrapieRank(int32_t code);

// The tattoo as picture files' names begin: each '/' written "%2F" (a file's name holds no slash),
// every other character as it is, so the pictures of tattoos without '/' keep their names.
WString PictureFileStem(WStringView tattoo);

class CSheep : public CSheepAutomation {
    DECLARE_SERIAL(CSheep)
public:
    CSheep();
    CSheep(const char16_t* tattoo, int32_t sex, IFlockDocument* doc);
    ~CSheep() override;
    CSheep(const CSheep&) = delete;
    CSheep& operator=(const CSheep&) = delete;

    // The owner; also made the owner of every event.
    void SetDocument(IFlockDocument* doc);
    IFlockDocument* GetDocument() const { return m_pDocument; }

    // ---- fields -------------------------------------------------------------------------------
    const WString& GetTattoo() const { return m_strTattoo; }
    // The key. The document keeps its flock, ear-tag index and EID map by key, so an animal in a
    // document refuses a tattoo naming another key (false); a change of case only is taken and the
    // EID map follows it.
    bool SetTattoo(const WString& tattoo);
    uint64_t GetElectronicID() const { return m_nElectronicID; }
    const WString& GetSire() const { return m_strSire; }
    const WString& GetDam() const { return m_strDam; }
    const WString& GetName() const { return m_strName; }
    const WString& GetComments() const { return m_strComments; }
    const COleDateTime& GetDateofBirth() const { return m_dtDateofBirth; }
    const COleDateTime& GetDateofPurchase() const { return m_dtDateofPurchase; }
    const COleDateTime& GetDateofDepart() const { return m_dtDateofDepart; }
    int32_t GetDepartReason() const { return m_nDepartReason; }
    int32_t GetSex() const { return m_nSex; }
    int32_t GetOneOf() const { return m_nOneOf; }
    int32_t GetGeneticScrapie() const { return m_nGeneticScrapie; }
    const WString& GetEartagColour() const { return m_strEartagColour; }
    const WString& GetEartagNumber() const { return m_strEartagNumber; }
    double GetFigure(SignetFigure figure) const { return m_figures[figure]; }
    // The figure a field id 16..28 shows.
    double GetFigureOfField(unsigned id) const;
    uint32_t GetFlags() const { return m_nFlags; }
    const COleDateTime& GetEdited() const { return m_dtEdited; }

    // Setters stamp Edited (local time) first and then store, all but SetFlags.
    void SetName(const WString& v);
    void SetSex(int32_t v);
    void SetOneOf(int32_t v);
    // In a document, the ear tag is stored by re-filing the animal in its ear-tag index.
    void SetEartagColour(const WString& v);
    void SetEartagNumber(const WString& v);
    void SetSire(const WString& v);
    void SetDam(const WString& v);
    void SetComments(const WString& v);
    void SetFigure(SignetFigure figure, double v);
    void SetGeneticScrapie(int32_t v);
    // In a document, the EID map follows (the old EID's entry goes when it names this animal); an
    // EID that another animal of the flock holds stays filed under that animal.
    void SetElectronicID(uint64_t v);
    void SetFlags(uint32_t v) { m_nFlags = v; }
    // Stores without stamping or re-filing: for the document's ear-tag index and the readers.
    void StoreEarTag(const WString& colour, const WString& number);
    void StoreElectronicID(uint64_t v) { m_nElectronicID = v; }
    void StoreDateofBirth(const COleDateTime& date) { m_dtDateofBirth = date; }
    void SetEditedNow();
    void SetEdited(const COleDateTime& edited) { m_dtEdited = edited; }

    bool TestFlag(unsigned bit) const;
    void SetFlag(unsigned bit, bool on);

    // ---- field identifiers --------------------------------------------------------------------
    WString GetFieldText(const unsigned& id) const;
    int CompareField(const CSheep* other, unsigned id, bool ascending) const;
    // value points to the id's type: WString, COleDateTime, int32_t, double or uint64_t.
    bool SetFieldValue(const unsigned& id, const void* value);
    // Stores source's value of the field through SetFieldValue; false when nothing changed.
    bool CopyFieldFrom(const CSheep& source, unsigned id);

    // ---- events -------------------------------------------------------------------------------
    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    // The events in order, for a walk over them that changes none.
    std::span<const CEventValue> GetEvents() const { return m_events; }
    // Room for count events in all, for a reading that knows how many come.
    void ReserveEvents(size_t count) { m_events.reserve(count); }
    // The event as the animal keeps it. Outside the list: the invalid-argument exception
    // (COleException E_INVALIDARG).
    const CEventValue& GetEventValue(int index) const;
    // The event's automation object, made when first asked for: the same object while anyone holds
    // it, and it follows the event as others come and go. The UI thread's only.
    CRefPtr<CEvent> GetEventAt(int index) const;
    // The sorted insert; TRUE when the event was a system event. An event CanTakeEvent refuses is
    // refused with a dispatch error (E_INVALIDARG and the reason) before anything changes.
    bool AddEvent(CEventValue event, bool stamp);
    bool InsertEventAt(int index, CEventValue event, bool stamp);
    // The same for an event object: on success it stands for the added event, and the animal
    // takes the caller's reference over and keeps it while the event is the animal's; on refusal
    // the caller keeps it. An object that already stands for an event adds a copy.
    bool AddEvent(CEvent* event, bool stamp);
    bool InsertEventAt(int index, CEvent* event, bool stamp);
    // The same, the caller keeping its reference and the animal taking none.
    bool AddEvent(const CRefPtr<CEvent>& event, bool stamp);
    bool InsertEventAt(int index, const CRefPtr<CEvent>& event, bool stamp);
    // The event's object, if any, takes its value (and the animal lets go of a reference it took
    // over); with deleteEvent it is cut from the animal (a script's calls on it fail), without it
    // it holds the animal until it stands for an event again, and whoever holds it can add the
    // event again through it.
    void RemoveEventAt(int index, bool deleteEvent);
    // newEvent then stands for the event, in its sorted place (one that already stands for another
    // event adds a copy); the caller keeps its reference.
    void ReplaceEventAt(int index, const CRefPtr<CEvent>& newEvent);
    // The place of the event that event stands for among this animal's, or -1.
    int IndexOfEvent(const CEvent& event) const { return event.m_pOwner == this ? event.m_nIndex : -1; }
    // The found event stays where it is until the events change.
    const CEventValue* FindEvent(int& pos, uint32_t code, const COleDateTime* on,
                                 const COleDateTime* to) const;
    const CEventValue* FindFirstEvent(uint32_t code, const COleDateTime* on, const COleDateTime* to) const;
    const CEventValue* FindEventOnDate(uint32_t code, const COleDateTime& day, int& index) const;
    // False (with the reason in *why) for an event that the animal must not take: a re-tag
    // without its colour and number.
    static bool CanTakeEvent(const CEventValue& event, WString* why = nullptr);
    static bool CanTakeEvent(const CEvent& event, WString* why = nullptr) {
        return CanTakeEvent(event.Value(), why);
    }
    // The tagging event whose tag is current: the latest by date, then by the order entered (its
    // Created stamp, then its place); -1 when none. skip: an index left out of the choice, or -1.
    int CurrentTagEventIndex(int skip) const;

    // ---- genotype -----------------------------------------------------------------------------
    WString FormatScrapie() const;
    bool ParseScrapie(WStringView text);

    WString GetTagDescription() const;
    // FALSE without the plug-in's answer (no plug-in, or one without the export).
    bool IsBornOnFarm() const;
    // Whether the animal belongs to the selection (records/criteria.cpp).
    BOOL MatchesCriteria(const CCriteria& criteria) const;

    // ---- pictures -----------------------------------------------------------------------------
    const std::vector<WString>& FindImages();
    // A new picture's path without extension: <folder>/<PictureFileStem(tattoo)>_<n> in the first
    // image folder that takes it. Empty when none does, with the reason's errno in *error: EINVAL
    // for a tattoo that names no file, ENAMETOOLONG, ENOENT for no folder, else the last folder's.
    WString MakeImageName(int* error = nullptr);
    // A picture just taken: appended to the list (which is filled first when it was not yet).
    void AddImage(const WString& path);
    // False for a tattoo that names no file (empty, or holding NUL).
    bool HasSafeImageName() const;

    // ---- lambing and tupping records (records/sheep_storage.cpp) --------------------------------
    // A ewe's lambings and a ram's tuppings, in the order added; the animal holds one reference each.
    int GetLambingCount() const { return static_cast<int>(m_lambingRecords.size()); }
    int GetTuppingCount() const { return static_cast<int>(m_tuppingRecords.size()); }
    // Throw std::out_of_range outside the list.
    CEweLambingData* GetLambingAt(int index) const;
    CRamLambingData* GetTuppingAt(int index) const;
    void AddLambingRecord(CRefPtr<CEweLambingData> record);
    void AddTuppingRecord(CRefPtr<CRamLambingData> record);
    // At index (clamped to the list).
    void InsertLambingRecord(int index, CRefPtr<CEweLambingData> record);
    void InsertTuppingRecord(int index, CRefPtr<CRamLambingData> record);
    // Release the record and detach it from clients still holding it.
    void RemoveLambingAt(int index);
    void RemoveTuppingAt(int index);
    // Out of its flock (removed), or filed there again: the animal, its lambings with their lambs
    // and its tuppings answer a script that holds them as removed, or as before.
    void MarkRemoved(bool removed);
    // The last lambing record whose date falls in year; null when none.
    CEweLambingData* FindLambingByYear(const int& year) const;
    // The lambing record created on the day of day (index set); a second one shows a message and
    // gives null with -1; none gives null with -1; without records index is left alone.
    CEweLambingData* FindLambingByCreatedDay(const COleDateTime& day, int& index) const;
    // The first tupping record whose DateIn falls in year (its index in *index when given).
    CRamLambingData* FindTuppingByYear(const int& year, int* index) const;

    // ---- stored forms (records/sheep_storage.cpp) ---------------------------------------------
    // The XML element form: the defaults, the handler's document, then Edited, Sex and Flags.
    CSheep(CXMLContentHandler* handler, const WString& elementName, const CXMLAttributes& attributes,
           bool* ok);
    void Serialize(CArchive& ar) override;
    // Its texts and record lists, their records, and what the records keep apart from themselves
    // (see PrefetchForStoring in archive.h).
    void PrefetchForStoring(int depth) const;
    // The Dedov element, UTF-8. Events whose code is excluded are left out; the address keys that
    // the events name are entered in addresses; with pictures, each picture's path is mapped to its
    // reference in an export's image folder.
    std::string WriteXML(const CExcludedCodes& excluded, CAddressKeySet& addresses,
                         std::map<WString, WString>* pictures);
    // The same appended to out, the events' names taken from names when given.
    void AppendXML(std::string& out, const CExcludedCodes& excluded, CAddressKeySet& addresses,
                   std::map<WString, WString>* pictures, CEventXmlNames* names);
    // The automation Xml text: the element with the setting's exclusions and no picture map.
    WString GetXml();
    bool OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                             const CXMLAttributes& attributes) override;
    bool OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) override;

protected:
    void StampEdited();
    void ApplySystemEvent(const CEventValue& event);
    void OnSystemEventRemoved(int index, const CEventValue& event);
    void CallBreedEventHook(const char* exportName, CEvent* event);
    // The event's place among the events in order.
    int SortedPlace(const CEventValue& event) const;
    // The object's event put at index (-1: the end; adopt: the caller's reference handed over).
    bool TakeEvent(int index, CEvent* event, bool stamp, bool adopt);
    // Puts event at index (-1: the end), moving the attached objects after it; returns its place.
    int PlaceEvent(int index, CEventValue&& event, bool stamp);
    // The add hook and the system event's effect, object standing for the event at index if any.
    bool OnEventAdded(int index, CRefPtr<CEvent> object);
    // Links object to the event at index.
    void AttachEventObject(CEvent* object, int index) const;
    // Unlinks object: it keeps the event's value; with cut, it is cut from the animal as well.
    void DetachEventObject(CEvent* object, bool cut = false) const;
    void DetachEventObjects();
    void UnlinkEventObject(CEvent* object) const;
    // A finished Event element: checked against the plug-in's parameter count, then added.
    bool AcceptReadEvent(CXMLContentHandler* handler, CRefPtr<CEvent> event);

    // Ordered so that no room is lost between fields: a flock holds a hundred thousand animals.
    WString m_strTattoo;
    uint64_t m_nElectronicID = 0;
    WString m_strSire;
    WString m_strDam;
    WString m_strName;
    WString m_strComments;
    WString m_strEartagColour;
    WString m_strEartagNumber;
    double m_figures[FIG_COUNT];
    std::vector<CEventValue> m_events;
    // The event objects that stand for events of this animal, linked through themselves.
    mutable CEvent* m_pEventObjects = nullptr;
    COwnedRecords<CRamLambingData> m_tuppingRecords;
    COwnedRecords<CEweLambingData> m_lambingRecords;
    IFlockDocument* m_pDocument = nullptr;
    std::unique_ptr<std::vector<WString>> m_pImages;  // null until looked for
    COleDateTime m_dtDateofBirth;
    COleDateTime m_dtDateofPurchase;
    COleDateTime m_dtDateofDepart;
    COleDateTime m_dtEdited;
    int32_t m_nDepartReason = DEPART_NONE;
    int32_t m_nSex = SEX_EWE;
    int32_t m_nOneOf = 0;
    int32_t m_nGeneticScrapie = SCRAPIE_UNKNOWN;
    uint32_t m_nFlags = 0;
    COleAppLock m_appLock;
    // While an XML element is read: it held an Eartag element, whose tag stands over its events'.
    bool m_bEarTagRead = false;

    friend class CEvent;
};
