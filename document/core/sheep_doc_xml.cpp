// The document's side of the exchange file: its text for the XML property, the file import with its
// checks, and the hooks that take each finished top-level element.
#include <algorithm>
#include <atomic>

#include "document/core/sheep_doc.h"
#include "document/core/xml_heap.h"
#include "document/core/xml_exchange.h"
#include "platform/install.h"
#include "platform/message_help.h"
#include "records/address.h"
#include "records/scan.h"
#include "records/sheep.h"
#include "records/value_rules.h"

namespace {

constexpr unsigned IDS_BAD_NAMESPACE = 67;
constexpr unsigned IDS_NO_BREED_XSL = 68;
constexpr unsigned IDS_UPDATE_PLUGIN = 129;
constexpr unsigned IDS_INSTALL_BREED = 147;
constexpr unsigned IDS_IMPORTING = 1025;
CVL_MESSAGE_HELP(IDS_UPDATE_PLUGIN, IDS_INSTALL_BREED);

const char16_t kImportFailed[] = u"Failed to import file";
const char16_t kTakenBack[] = u"\nNothing of the file was imported: the flock is as it was before.";
const char16_t kNoSchema[] =
    u"The XML schema of the program cannot be found, so the file cannot be checked. Please repair the "
    u"program's installation.";

// A farm detail from a file never replaces the breed (key 0): the flock's plug-in is bound to it.
bool TakesFarmDetail(int32_t key) {
    return key > 0 && key <= 0xFFFF;
}

void ShowParseError(const std::string& path, const CXmlCheckResult& check) {
    CXmlParseErrorInfo info;
    info.url = Utf8ToW(path);
    info.code = check.code;
    info.reason = check.reason;
    info.line = check.line;
    info.column = check.column;
    const WString file = Utf8ToW(path);
    CvlMessageBoxText(FormatParseError(&file, info), MB_OK | MB_ICONERROR);
}

}  // namespace

// Keeps each finished top-level record of a reading, in order, for the flock to take later.
class CSheepDoc::CStagedRecords : public IXmlImportOwner {
public:
    explicit CStagedRecords(CSheepDoc& doc) : m_doc(doc) {}
    bool OnResponseElement(CXmlReader& reader, const WString& name,
                           const CXMLAttributes& attributes) override {
        if (m_pRefused && *m_pRefused) return false;
        return m_doc.OnResponseElement(reader, name, attributes);
    }
    bool OnImportElement(CXmlReader& reader, const WString&) override {
        if (CRefPtr<CXMLObject> record = reader.TakeLastObject()) m_records.push_back(std::move(record));
        return true;
    }
    std::vector<CRefPtr<CXMLObject>> m_records;
    const std::atomic<bool>* m_pRefused = nullptr;

private:
    CSheepDoc& m_doc;
};

std::string CSheepDoc::GetXMLText() {
    return WriteFlockXML(*this, true);
}

bool CSheepDoc::ImportXML(const std::string& path) {
    try {
        // Every pass of the import draws on one reserve of the libraries' heap.
        const CXmlHeapReserve reserve;
        if (!reserve.Held()) throw std::bad_alloc();
        return ImportCheckedXML(path);
    } catch (const std::bad_alloc&) {
        // Before the first animal went in: the checks, or what the take-back keeps.
        CvlMessageBoxText(FormatW("There is not enough memory to import %s.", path.c_str()) + kTakenBack,
                          MB_OK | MB_ICONERROR);
        return false;
    }
}

bool CSheepDoc::ImportCheckedXML(const std::string& path) {
    CCvlWaitCursor wait;
    const std::optional<std::string> schemaPath = CvlGetComponentPath("Schema");
    if (!schemaPath) {
        CvlMessageBoxText(kNoSchema, MB_OK | MB_ICONERROR);
        return false;
    }
    CXmlSchema schema;
    WString reason;
    if (!schema.Load(*schemaPath, &reason)) {
        CvlMessageBoxText(reason, MB_OK | MB_ICONERROR);
        return false;
    }
    // The breed's style sheet is asked for before the checks; a failure to give it counts only for a
    // file the schema passes.
    std::string xsl;
    const bool hasValidator = GetBreedProc("CVLGetXMLValidator") != nullptr;
    const bool gotValidator = hasValidator && m_plugIn.GetXMLValidator(xsl);
    // A large file is read while it is checked, into records the flock does not see yet: they go in,
    // in the file's order, only once the checks passed.
    CStagedRecords staged(*this);
    CXmlReader stagedReader(1, &staged, this);
    bool readWhole = false;
    const auto readBeside = [&](const std::atomic<bool>& refused) {
        staged.m_pRefused = &refused;
        stagedReader.SetStop(&refused);
        readWhole = stagedReader.ParseFile(path) && !refused;
        stagedReader.SetStop(nullptr);
        staged.m_pRefused = nullptr;
        // A reading read again stops where this one stopped: its animals are the ones noted.
        if (!refused) NoteOddTattoos(staged.m_records);
        // What a reading that will not be used holds goes now, not after the checks.
        if (!readWhole) staged.m_records = {};
    };
    m_oddTattoos.clear();
    const CXmlImportChecks checks = CheckXmlImport(path, &schema, gotValidator ? &xsl : nullptr, readBeside);
    const CXmlCheckResult& check = checks.check;
    switch (check.kind) {
        case CXmlCheckResult::Ok:
            break;
        case CXmlCheckResult::WrongNamespace:
            CvlMessageBox(IDS_BAD_NAMESPACE, {CvlXmlNamespace()}, MB_OK | MB_ICONERROR);
            return false;
        case CXmlCheckResult::OutOfMemory:
            CvlMessageBoxText(FormatW("There is not enough memory to check %s.", path.c_str()) + kTakenBack,
                              MB_OK | MB_ICONERROR);
            return false;
        default:
            ShowParseError(path, check);
            return false;
    }
    if (hasValidator && !gotValidator) {
        CvlMessageBox(IDS_NO_BREED_XSL, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!checks.validated) {
        if (checks.outOfMemory) {
            CvlMessageBoxText(FormatW("There is not enough memory to check %s.", path.c_str()) + kTakenBack,
                              MB_OK | MB_ICONERROR);
        } else if (checks.badStyle) {
            CXmlParseErrorInfo info;
            info.reason = checks.reason;
            CvlMessageBoxText(FormatParseError(nullptr, info), MB_OK | MB_ICONERROR);
        } else {
            CvlMessageBoxText(checks.reason, MB_OK | MB_ICONERROR);
        }
        return false;
    }
    // A small file is read here, after its checks, so that the flock takes it as a large one.
    if (!checks.ranAlongside) {
        const std::atomic<bool> refused{false};
        readBeside(refused);
    }
    // Everything the take-back needs is kept before the first animal goes in.
    CImportUndo undo(*this);
    CDroppedEIDReport dropped(*this);
    CProgressScope progress(IDS_IMPORTING, check.topLevelRecords);
    try {
        m_importedAddresses.clear();
        m_strLastImported.clear();
        m_oddTattooAnswer = OddTattoos::Unasked;
        // A reading beside the checks that did not come through whole (a record refused, memory short)
        // is read again here, so that it stops where it stopped and says what it said.
        const bool useStaged = readWhole;
        if (!useStaged) staged.m_records = {};
        CXmlReader fresh(1, this, this);
        CXmlReader& reader = useStaged ? stagedReader : fresh;
        const bool read = useStaged ? ImportStaged(reader, staged.m_records) : reader.ParseFile(path);
        if (reader.RanOutOfMemory()) {
            undo.TakeBack();
            m_strLastImported.clear();
            CvlMessageBoxText(reader.GetFailure().text + kTakenBack, MB_OK | MB_ICONERROR);
            return false;
        }
        ShowLastImported();
        if (!read) reader.ShowFailure();
        return read;
    } catch (const std::bad_alloc&) {
        // Outside the reading's records (its buffers, the views): the reader has let go of what it held.
        undo.TakeBack();
        m_strLastImported.clear();
        CvlMessageBoxText(FormatW("There is not enough memory to read %s.", path.c_str()) + kTakenBack,
                          MB_OK | MB_ICONERROR);
        return false;
    }
}

bool CSheepDoc::ImportStaged(CXmlReader& reader, std::vector<CRefPtr<CXMLObject>>& records) {
    bool read = true;
    for (CRefPtr<CXMLObject>& record : records) {
        if (!ImportObject(reader, std::move(record))) {
            read = false;
            break;
        }
    }
    // What was not taken, past a refusal, is let go of here.
    records = {};
    return read;
}

bool CSheepDoc::ReadXMLText(std::string_view utf8, bool characters) {
    CDroppedEIDReport dropped(*this);
    // Read whole before the flock takes any of it; what was read before a refusal is taken as it was.
    CStagedRecords staged(*this);
    CXmlReader reader(2, &staged, this);
    m_importedAddresses.clear();
    m_strLastImported.clear();
    m_oddTattooAnswer = OddTattoos::Unasked;
    const bool parsed = characters ? reader.ParseCharacters(utf8) : reader.Parse(utf8);
    const bool read = ImportStaged(reader, staged.m_records) && parsed;
    ShowLastImported();
    if (!read) reader.ShowFailure();
    return read;
}

void CSheepDoc::PutXMLText(const WString& xml) {
    if (!ReadXMLText(WToUtf8(xml), true)) CvlMessageBoxText(kImportFailed, MB_OK | MB_ICONERROR);
}

bool CSheepDoc::OnResponseElement(CXmlReader& reader, const WString& name, const CXMLAttributes& attributes) {
    bool ok = true;
    CRefPtr<CXMLObject> object;
    if (EqualsNoCase(name, u"Dedov")) {
        object = MakeRef<CSheep>(&reader, name, attributes, &ok);
    } else if (EqualsNoCase(name, u"Address")) {
        auto type = std::find_if(attributes.begin(), attributes.end(),
                                 [](const auto& a) { return EqualsNoCase(a.first, u"Type"); });
        if (type == attributes.end()) return true;
        long kind = -1;
        if (!ScanDecimalInt(type->second, kind)) return false;
        if (kind == 0)
            object = MakeRef<CLocalAddress>(&reader, name, attributes, &ok);
        else if (kind == 1)
            object = MakeRef<CMAPIAddress>(&reader, name, attributes, &ok);
        else if (kind == CAddress::typeNone)  // an address that is neither, as the writer gives it
            object = MakeRef<CAddress>(&reader, name, attributes, &ok);
        else
            return false;
    } else if (EqualsNoCase(name, u"Definition")) {
        object = MakeRef<CXMLSheepDocHeader>(&reader, name, attributes, &ok);
    } else if (EqualsNoCase(name, u"Attribute")) {
        object = MakeRef<CXMLDocAttribute>(&reader, name, attributes, &ok);
    } else if (EqualsNoCase(name, u"SheepResponse")) {
        object = MakeRef<CWebXMLResponse>(&reader, name, attributes, &ok);
    } else {
        return true;
    }
    if (!ok) return false;
    reader.PushObject(std::move(object));
    return true;
}

bool CSheepDoc::OnImportElement(CXmlReader& reader, const WString&) {
    return ImportObject(reader, reader.TakeLastObject());
}

bool CSheepDoc::ImportObject(CXmlReader& reader, CRefPtr<CXMLObject> object) {
    if (!object) return true;
    if (auto* sheep = dynamic_cast<CSheep*>(object.Get())) return ImportSheepElement(reader, CRefPtr<CSheep>(sheep));
    if (auto* address = dynamic_cast<CAddress*>(object.Get()))
        return ImportAddressElement(CRefPtr<CAddress>(address));
    if (auto* header = dynamic_cast<CXMLSheepDocHeader*>(object.Get())) return ImportHeaderElement(reader, *header);
    if (auto* attribute = dynamic_cast<CXMLDocAttribute*>(object.Get()))
        return ImportFarmDetailElement(attribute->m_nID, attribute->m_strValue);
    if (auto* response = dynamic_cast<CWebXMLResponse*>(object.Get())) {
        m_lastResponse = CRefPtr<CWebXMLResponse>(response);
        return true;
    }
    return true;
}

void CSheepDoc::ShowLastImported() {
    if (m_strLastImported.empty()) return;
    UpdateAllViews(nullptr, HINT_SHEEP_SET);
    SelectSheep(m_strLastImported, true, true, nullptr);
    m_strLastImported.clear();
}

void CSheepDoc::NoteOddTattoos(const std::vector<CRefPtr<CXMLObject>>& records) {
    m_oddTattoos.clear();
    for (const CRefPtr<CXMLObject>& record : records)
        if (const auto* sheep = dynamic_cast<const CSheep*>(record.Get()))
            if (BreedRefusesTattoo(this, sheep->GetTattoo())) m_oddTattoos.push_back(sheep->GetTattoo());
}

bool CSheepDoc::KeepOddTattoos(const std::vector<WString>& tattoos, const char* bringsIn) {
    // A long list is cut: the farmer needs to see what kind of tattoos they are, not every one.
    constexpr size_t kNamed = 10;
    WString names;
    // A long tattoo is cut too, so that the box stays on the screen.
    constexpr size_t kShown = 40;
    for (size_t i = 0; i < tattoos.size() && i < kNamed; ++i) {
        const WString& tattoo = tattoos[i];
        const WString shown = tattoo.size() <= kShown ? tattoo : tattoo.substr(0, kShown) + u"\u2026";
        names += (i ? u", '" : u"'") + shown + u"'";
    }
    if (tattoos.size() > kNamed) names += FormatW(" and %d more", int(tattoos.size() - kNamed));
    const bool one = tattoos.size() == 1;
    const WString text = FormatW(
        "%s not in this breed's standard format: %s.\nDo you want to keep %s? Yes "
        "%s %s with the other animals; No %s the other animals without %s.",
        one ? "This tattoo is" : "These tattoos are", WToUtf8(names).c_str(), one ? "it" : "them", bringsIn,
        one ? "it" : "them", bringsIn, one ? "it" : "them");
    return CvlMessageBoxText(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

bool CSheepDoc::ImportSheepElement(CXmlReader& reader, CRefPtr<CSheep> sheep) {
    CvlGetHost().StepProgress();
    if (BreedRefusesTattoo(this, sheep->GetTattoo())) {
        // A script's XML has nobody to ask: refused, as Records.Add refuses it.
        if (reader.GetMode() == 2) {
            CvlMessageBoxText(RefusalMessage(TattooRefusal(sheep->GetTattoo())), MB_OK | MB_ICONERROR);
            reader.SetReported();
            return false;
        }
        if (m_oddTattooAnswer == OddTattoos::Unasked) {
            // A reading that was not read before it came in names the one it meets.
            if (m_oddTattoos.empty()) m_oddTattoos.push_back(sheep->GetTattoo());
            m_oddTattooAnswer = KeepOddTattoos(m_oddTattoos) ? OddTattoos::Keep : OddTattoos::Drop;
        }
        if (m_oddTattooAnswer == OddTattoos::Drop) return true;
    }
    // Made current once the reading ends: a history entry per animal would make a large import
    // take quadratic time, every entry moving at each insertion.
    if (AddSheep(sheep.Get(), false) < 0) {
        // The farmer kept the animal already there and was asked: nothing more to say.
        reader.SetReported();
        return false;
    }
    m_strLastImported = sheep->GetTattoo();
    sheep.Detach();
    return true;
}

bool CSheepDoc::ImportFarmDetailElement(int32_t key, const WString& value) {
    if (TakesFarmDetail(key)) SetAttribute(static_cast<uint16_t>(key), value);
    return true;
}

bool CSheepDoc::ImportAddressElement(CRefPtr<CAddress> address) {
    const WString name = address->GetID();
    // Taken once per reading; a repeat is dropped with its reference.
    if (!m_importedAddresses.insert(name).second) return true;
    ReplaceAddress(name, std::move(address));
    return true;
}

bool CSheepDoc::ImportHeaderElement(CXmlReader& reader, const CXMLSheepDocHeader& header) {
    if (!EqualsNoCase(header.m_strBreed, GetDocString(FARM_BREED)) ||
        static_cast<uint64_t>(header.m_nAppVersion) > CvlProgramFileVersion()) {
        CvlMessageBox(IDS_INSTALL_BREED, {header.m_strBreed}, MB_OK | MB_ICONERROR | MB_HELP);
        reader.SetReported();
        return false;
    }
    if (static_cast<uint64_t>(header.m_nDllVersion) > m_plugIn.GetVersion()) {
        CvlMessageBox(IDS_UPDATE_PLUGIN, {header.m_strBreed}, MB_OK | MB_ICONERROR | MB_HELP);
        reader.SetReported();
        return false;
    }
    if (!header.m_strTelephone.empty()) SetAttribute(FARM_TELEPHONE, header.m_strTelephone);
    if (!header.m_strFax.empty()) SetAttribute(FARM_FAX, header.m_strFax);
    // A new flock takes the farm's address with the file; an address the flock has is kept. The
    // writer escaped the address in full inside its CDATA section.
    if (!header.m_strPost.empty() && GetDocString(FARM_ADDRESS).empty())
        SetAttribute(FARM_ADDRESS, DecodeCDataField(header.m_strPost));
    for (const auto& [key, value] : header.m_attributes)
        if (TakesFarmDetail(key)) SetAttribute(static_cast<uint16_t>(key), value);
    return true;
}
