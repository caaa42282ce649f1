/*
 * Parses three top-level elements into objects. Each constructor checks the element's attributes
 * and reports the first unknown or bad one through the handler. OnEndElement fills a field from
 * each known child's text and passes anything else to FinishOrIgnore. The Definition's Attribute
 * children are read in two steps: the ID when the child starts, the text when it ends.
 */
#include "document/core/xml_doc_objects.h"

#include <limits>

#include "records/record_xml.h"
#include "records/scan.h"

using record_xml::FinishOrIgnore;
using record_xml::Is;

// Digits build up in an unsigned value, bounded by 2^63 for a negative number and by 2^63-1
// otherwise; characters after the digits are ignored, and value is left untouched on failure.
bool ScanInt64(WStringView text, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    if (i >= text.size() || text[i] < u'0' || text[i] > u'9') return false;
    uint64_t v = 0;
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const unsigned digit = text[i] - u'0';
        // The check comes before the multiply. For 9223372036854775808, at the last digit v is
        // 922337203685477580 and (limit-8)/10 is 922337203685477579, so it fails; with a minus
        // sign the limit is one higher and the number passes.
        if (v > (limit - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // Negating in unsigned arithmetic lets -9223372036854775808 come out as the smallest int64
    // without overflowing a signed value.
    value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

namespace {

// The ID attribute of a farm detail: a decimal number, else message 7.
bool ReadID(CXMLContentHandler* handler, const WString& name, const WString& value, int32_t& id) {
    long parsed = 0;
    if (!ScanDecimalInt(value, parsed)) {
        CXMLObject::ReportBadValue(handler, name, value);
        return false;
    }
    id = static_cast<int32_t>(parsed);
    return true;
}

}  // namespace

// ---- Definition --------------------------------------------------------------------------------

CXMLSheepDocHeader::CXMLSheepDocHeader(CXMLContentHandler* handler, const WString& elementName,
                                       const CXMLAttributes& attributes, bool* ok) {
    SetElementName(elementName);
    // Only FlockID is accepted; the first other attribute is reported, sets *ok to false and ends
    // the loop.
    for (const auto& [name, value] : attributes) {
        if (Is(name, u"FlockID")) {
            m_strFlockID = value;
        } else {
            ReportUnknownAttribute(handler, name, elementName);
            *ok = false;
            return;
        }
    }
}

bool CXMLSheepDocHeader::OnStartChildElement(CXMLContentHandler* handler, const WString& name,
                                             const CXMLAttributes& attributes) {
    if (!Is(name, u"Attribute")) return true;
    // An Attribute child must have ID as its first attribute; when there are no attributes at all,
    // it is reported as an empty ID.
    if (attributes.empty() || !Is(attributes.front().first, u"ID")) {
        ReportBadValue(handler, attributes.empty() ? WString(u"ID") : attributes.front().first,
                       attributes.empty() ? WString() : attributes.front().second);
        return false;
    }
    // The ID waits in m_nPendingID until the element ends, and its text is then stored under it; a
    // repeated ID replaces the earlier text.
    return ReadID(handler, attributes.front().first, attributes.front().second, m_nPendingID);
}

bool CXMLSheepDocHeader::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    const std::pair<const char16_t*, WString*> texts[] = {{u"Breed", &m_strBreed},
                                                          {u"DisplayWeightUnit", &m_strDisplayWeightUnit},
                                                          {u"Telephone", &m_strTelephone},
                                                          {u"Fax", &m_strFax},
                                                          {u"Post", &m_strPost}};
    for (const auto& [element, field] : texts) {
        if (Is(name, element)) {
            *field = text;
            return true;
        }
    }
    // A version that is not a number fails the element.
    if (Is(name, u"AppVersion")) return ScanInt64(text, m_nAppVersion);
    if (Is(name, u"DllVersion")) return ScanInt64(text, m_nDllVersion);
    if (Is(name, u"Attribute")) {
        m_attributes[m_nPendingID] = text;
        return true;
    }
    return FinishOrIgnore(*this, handler, name, text);
}

// ---- Attribute ---------------------------------------------------------------------------------

CXMLDocAttribute::CXMLDocAttribute(CXMLContentHandler* handler, const WString& elementName,
                                   const CXMLAttributes& attributes, bool* ok) {
    SetElementName(elementName);
    // Every attribute must be ID; when there are none, m_nID stays 0.
    for (const auto& [name, value] : attributes) {
        if (!Is(name, u"ID")) {
            ReportUnknownAttribute(handler, name, elementName);
            *ok = false;
            return;
        }
        if (!ReadID(handler, name, value, m_nID)) {
            *ok = false;
            return;
        }
    }
}

// Every end, whether of a child or of the element itself, goes to FinishOrIgnore; the value
// arrives through OnElementComplete.
bool CXMLDocAttribute::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    return FinishOrIgnore(*this, handler, name, text);
}

void CXMLDocAttribute::OnElementComplete(CXMLContentHandler*, const WString& text) {
    m_strValue = text;
}

// ---- SheepResponse -----------------------------------------------------------------------------

CWebXMLResponse::CWebXMLResponse(CXMLContentHandler*, const WString& elementName, const CXMLAttributes&,
                                 bool*) {
    // Attributes are ignored and never fail the element.
    SetElementName(elementName);
}

bool CWebXMLResponse::OnEndElement(CXMLContentHandler* handler, const WString& name, const WString& text) {
    const std::pair<const char16_t*, WString*> texts[] = {
        {u"Message", &m_strMessage}, {u"Redirect", &m_strRedirect}, {u"SessionKey", &m_strSessionKey}};
    for (const auto& [element, field] : texts) {
        if (Is(name, element)) {
            *field = text;
            return true;
        }
    }
    // Status and MsgBoxFlags must be decimal; a bad one fails the element without a report of its
    // own, unlike ReadID.
    const std::pair<const char16_t*, int32_t*> numbers[] = {{u"Status", &m_nStatus},
                                                            {u"MsgBoxFlags", &m_nMsgBoxFlags}};
    for (const auto& [element, field] : numbers) {
        if (Is(name, element)) {
            long value = 0;
            if (!ScanDecimalInt(text, value)) return false;
            *field = static_cast<int32_t>(value);
            return true;
        }
    }
    return FinishOrIgnore(*this, handler, name, text);
}
