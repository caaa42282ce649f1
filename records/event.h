// One dated event in an animal's life. What a code means, how many parameters it takes and how it
// reads as text is the breed plug-in's: the event asks it through the document of its animal.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/oledate.h"
#include "platform/packed_texts.h"
#include "records/record_interfaces.h"
#include "records/xml_object.h"

class CArchive;
class CSheep;
class IFlockDocument;

// Codes with a fixed meaning here; every other code is the plug-in's alone.
constexpr uint32_t EVENT_SOLD = 0;
constexpr uint32_t EVENT_PURCHASED = 1;
constexpr uint32_t EVENT_DIED = 2;
constexpr uint32_t EVENT_WEIGHED = 4;
constexpr uint32_t EVENT_RETAG = 5;
constexpr uint32_t EVENT_BORN = 9;
constexpr uint32_t EVENT_KILLED = 21;
constexpr uint32_t EVENT_CODE_NONE = 0xFFFFFFFFu;

// The plug-in's type flag asking to be told when an event of the code is deleted.
constexpr uint32_t EVENT_FLAG_REPORT_DELETE = 0x20;

// The address keys an XML file refers to (key -> 1).
using CAddressKeySet = std::map<WString, int>;

// The escaped Type names of event codes for one writing run, asked of the plug-in once per code.
// A code the plug-in has no name for is written as its decimal number, which the reading takes
// back when no event of the breed has that name.
// A writer holds one for its run only, so a name the plug-in changes is seen by the next run.
class CEventXmlNames {
public:
    CEventXmlNames() = default;
    // One thread's names in front of the run's: a code this one has not met is taken from shared
    // under its lock, so that the writer's threads ask the plug-in one at a time, once per code.
    explicit CEventXmlNames(CEventXmlNames& shared) : m_pShared(&shared) {}
    CEventXmlNames(const CEventXmlNames&) = delete;
    CEventXmlNames& operator=(const CEventXmlNames&) = delete;

    const std::string& Get(IFlockDocument* doc, uint32_t code);
    // Held by a thread of the run that asks the plug-in something else meanwhile.
    std::mutex& PlugInLock() { return m_lock; }

private:
    IFlockDocument* m_pDocument = nullptr;
    std::map<uint32_t, std::string> m_names;
    CEventXmlNames* m_pShared = nullptr;
    std::mutex m_lock;
};

// For the length of a scope on this thread (a reading that inserts many events in order), what
// events ask the plug-in and the settings for their names and texts is asked once per code.
class CEventTextScope {
public:
    CEventTextScope();
    ~CEventTextScope();
    CEventTextScope(const CEventTextScope&) = delete;
    CEventTextScope& operator=(const CEventTextScope&) = delete;

    static CEventTextScope* Current();
    // The document's breed export, looked up once for the scope.
    void* BreedProc(IFlockDocument* doc, const char* name);
    struct Cache;
    Cache& GetCache() { return *m_pCache; }

private:
    std::unique_ptr<Cache> m_pCache;
    CEventTextScope* m_pOuter;
    CUtcOffsetHold m_offset;  // a reading converts every stamp with one offset
};

// The document's breed export; from the open scope's cache when there is one.
void* GetScopedBreedProc(IFlockDocument* doc, const char* name);

// An event as its animal keeps it: a plain value, the dates packed so that a million of them take
// 40 bytes each. What needs the plug-in is asked through the document given.
class CEventValue {
public:
    // Undated, with no code, every stamp null.
    CEventValue() = default;
    // Each text that is not null is appended as a parameter, in order; created is stamped now.
    CEventValue(const COleDateTime& date, uint32_t code, const char16_t* text1 = nullptr,
                const char16_t* text2 = nullptr, const char16_t* text3 = nullptr);

    COleDateTime GetDate() const { return Unpack(m_date, m_dateStatus); }
    void SetDate(const COleDateTime& date) { Pack(date, m_date, m_dateStatus); }
    uint32_t GetCode() const { return m_nCode; }
    void SetCode(uint32_t code) { m_nCode = code; }
    std::vector<WString> GetParameters() const { return m_arrParameters.ToVector(); }
    const CPackedTexts& GetParameterTexts() const { return m_arrParameters; }
    CPackedTexts& ParameterTexts() { return m_arrParameters; }
    void SetParameters(const std::vector<WString>& parameters) { m_arrParameters.Assign(parameters); }
    // The text at position i (parameter i + 1), or empty when the event has none there.
    WString GetParameter(size_t i) const {
        return i < m_arrParameters.size() ? WString(m_arrParameters[i]) : WString();
    }
    COleDateTime GetCreated() const { return Unpack(m_created, m_createdStatus); }
    void SetCreated(const COleDateTime& created) { Pack(created, m_created, m_createdStatus); }
    COleDateTime GetEdited() const { return Unpack(m_edited, m_editedStatus); }
    void SetEdited(const COleDateTime& edited) { Pack(edited, m_edited, m_editedStatus); }
    void SetEditedNow();

    WString GetEventName(IFlockDocument* doc) const;
    uint32_t HasFlag(IFlockDocument* doc, uint32_t mask) const;
    int GetParameterCount(IFlockDocument* doc) const;
    bool IsSystemEvent() const;
    WString FormatText(IFlockDocument* doc, bool includeDate) const;
    void AppendText(IFlockDocument* doc, WString& result) const;
    int Compare(IFlockDocument* doc, const CEventValue& other) const;
    // This event's text for many comparisons: made by the first that needs it. The storage may be
    // kept from one event's comparisons to the next, made set false between them.
    struct SortText {
        WString text;
        bool made = false;
    };
    int Compare(IFlockDocument* doc, const CEventValue& other, SortText& text) const;

    // The fields as the data file has them, after the event's class.
    void Serialize(CArchive& ar);
    void PrefetchForStoring() const { __builtin_prefetch(m_arrParameters.Data()); }
    void AppendXML(IFlockDocument* doc, std::string& out, CAddressKeySet& addressKeys,
                   CEventXmlNames* names) const;

private:
    static COleDateTime Unpack(double dt, COleDateTime::DateTimeStatus status) {
        COleDateTime d(dt);
        d.SetStatus(status);
        return d;
    }
    static void Pack(const COleDateTime& from, double& dt, COleDateTime::DateTimeStatus& status) {
        dt = from.m_dt;
        status = from.GetStatus();
    }

    CPackedTexts m_arrParameters;
    double m_date = 0;
    double m_created = 0;
    double m_edited = 0;
    uint32_t m_nCode = EVENT_CODE_NONE;
    COleDateTime::DateTimeStatus m_dateStatus = COleDateTime::null;
    COleDateTime::DateTimeStatus m_createdStatus = COleDateTime::null;
    COleDateTime::DateTimeStatus m_editedStatus = COleDateTime::null;
};

// The event's automation object, and the form an event takes apart from an animal (a new one, one
// read from an XML element, one copied to the clipboard). While it stands for an event of an
// animal, its value is the animal's, and the animal keeps it at its place as the events change.
class CEvent : public CXMLObject {
    DECLARE_SERIAL(CEvent)
public:
    CEvent();
    // Each text that is not null is appended as a parameter, in order.
    CEvent(const COleDateTime& date, uint32_t code, const char16_t* text1 = nullptr,
           const char16_t* text2 = nullptr, const char16_t* text3 = nullptr);
    explicit CEvent(const CEventValue& value) : m_value(value) { EnableAutomation(); }
    CEvent(const CEvent& other);
    // The XML element form: reads Type, Created and Edited; clears *ok (and reports) on a bad one.
    CEvent(CXMLContentHandler* handler, const WString& elementName, const CXMLAttributes& attributes,
           bool* ok);
    ~CEvent() override;
    CEvent& operator=(const CEvent&) = delete;

    // The animal whose document answers for an event apart from it, held while the event is apart;
    // one that stands for an animal's event keeps that animal.
    void SetOwner(CSheep* owner);
    CSheep* GetOwner() const { return m_pOwner; }

    // The event's fields: the animal's while this stands for one of its events.
    const CEventValue& Value() const;
    CEventValue& Value();

    COleDateTime GetDate() const { return Value().GetDate(); }
    void SetDate(const COleDateTime& date) { Value().SetDate(date); }
    uint32_t GetCode() const { return Value().GetCode(); }
    void SetCode(uint32_t code) { Value().SetCode(code); }
    std::vector<WString> GetParameters() const { return Value().GetParameters(); }
    const CPackedTexts& GetParameterTexts() const { return Value().GetParameterTexts(); }
    void SetParameters(const std::vector<WString>& parameters) { Value().SetParameters(parameters); }
    WString GetParameter(size_t i) const { return Value().GetParameter(i); }
    COleDateTime GetCreated() const { return Value().GetCreated(); }
    void SetCreated(const COleDateTime& created) { Value().SetCreated(created); }
    COleDateTime GetEdited() const { return Value().GetEdited(); }
    void SetEditedNow() { Value().SetEditedNow(); }
    void SetEdited(const COleDateTime& edited) { Value().SetEdited(edited); }

    // The code's name from the plug-in; empty without an owner's plug-in.
    WString GetEventName() const { return Value().GetEventName(GetDocument()); }
    // The plug-in's type flags of the code AND mask; message 1034 and 0 when the plug-in has none.
    uint32_t HasFlag(uint32_t mask) const { return Value().HasFlag(GetDocument(), mask); }
    // The plug-in's parameter count for the code (0xFFFFFFFF as -1: a list of any length).
    int GetParameterCount() const { return Value().GetParameterCount(GetDocument()); }
    bool IsSystemEvent() const { return Value().IsSystemEvent(); }
    // The display text through the plug-in's template.
    WString FormatText(bool includeDate) const { return Value().FormatText(GetDocument(), includeDate); }
    // The text without the date, added to result; a template the parameters do not fit replaces
    // all of result with the error.
    void AppendText(WString& result) const { Value().AppendText(GetDocument(), result); }
    // The order of an animal's events, a strict weak order: by date (undated after dated), then by
    // text, code and parameters.
    int Compare(const CEvent& other) const { return Value().Compare(GetDocument(), other.Value()); }

    void Serialize(CArchive& ar) override { Value().Serialize(ar); }
    // The Event element; enters the address key of codes 0, 1, 19, 20 and 21 in addressKeys.
    std::string WriteXML(CAddressKeySet& addressKeys) const;

    bool OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                             const CXMLAttributes& attributes) override;
    bool OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) override;

    // True for the codes whose parameter 1 is an address key.
    static bool IsAddressCode(uint32_t code);

    // The document whose plug-in answers for this event (the owner's), or null.
    IFlockDocument* GetDocument() const;

    // ---- automation ---------------------------------------------------------------------------
    // The automation form (a collection's Add): Edited is the valid zero date. parameters is empty
    // or a one-dimensional array of strings: DISP_E_TYPEMISMATCH for anything else, E_INVALIDARG
    // for more dimensions. The caller owns the one reference.
    static CEvent* CreateForAutomation(DATE date, uint32_t code, const VARIANT& parameters);

    DATE GetDateAuto() const {
        ThrowIfOwnerGone();
        return GetDate().m_dt;
    }
    void SetDateAuto(DATE date);
    IDispatch* GetApplication();
    IDispatch* GetParent();
    WString GetValue() const {
        ThrowIfOwnerGone();
        return GetEventName();
    }
    void SetValue(const WString& name);
    COleVariant GetParametersAuto() const;
    void SetParametersAuto(const VARIANT& parameters);
    WString TextAuto(const VARIANT& includeDate) const;

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()

protected:
    // A script's call on the event of an animal the flock no longer files is refused as the
    // animal's own calls are.
    void ThrowIfOwnerGone() const;

    class XEvent : public CDualImpl<CEvent, IEvent, IID_IEvent> {
    public:
        using CDualImpl::CDualImpl;
        HRESULT get_Value(BSTR* pValue) override;
        HRESULT put_Value(BSTR value) override;
        HRESULT get_Date(DATE* pDate) override;
        HRESULT put_Date(DATE date) override;
        HRESULT get_Application(IDispatch** ppApplication) override;
        HRESULT get_Parent(ISheep** ppSheep) override;
        HRESULT get_Parameters(VARIANT* pParameters) override;
        HRESULT put_Parameters(VARIANT parameters) override;
        HRESULT Text(VARIANT includeDate, BSTR* pText) override;
    } m_xEvent{this};

private:
    friend class CSheep;  // attaches and detaches, and keeps the place

    CEventValue m_value;  // the event's fields while this stands for none of an animal's
    CSheep* m_pOwner = nullptr;
    // While attached: the event's place among the owner's events, and the next object the owner
    // has attached.
    int m_nIndex = -1;
    CEvent* m_pNextAttached = nullptr;
    bool m_bHeldByAnimal = false;  // the owner holds a reference it took over
    bool m_bHoldsOwner = false;    // apart from the owner's events: this holds a reference to it
    COleAppLock m_appLock;
};

// The code's name from a document's plug-in (two-call fetch); empty without the export.
WString GetEventNameFromPlugIn(IFlockDocument* doc, uint32_t code);
// The plug-in's code for a name; EVENT_CODE_NONE without the export.
uint32_t GetEventCodeFromPlugIn(IFlockDocument* doc, const WString& name);
