/*
 * Implements the shared record XML helpers: ending a record's element, reading date-only text,
 * mapping Sex words both ways, and building one escaped or CDATA element line.
 */
#include "records/record_xml.h"

namespace record_xml {

bool FinishOrIgnore(CXMLObject& record, CXMLContentHandler* handler, const WString& name,
                    const WString& text) {
    if (EqualsNoCase(name, record.GetElementName())) {
        record.OnElementComplete(handler, text);
        return handler->PopObject(name, text);
    }
    // The base hook runs only for foreign element names; if it also declines, the bad child is
    // reported and false is returned.
    if (record.CXMLObject::OnEndElement(handler, name, text)) return true;
    CXMLObject::ReportBadChild(handler, name, record.GetElementName());
    return false;
}

bool ParseDateOnly(const WString& text, COleDateTime& date) {
    return date.ParseDateTime(text, VAR_DATEVALUEONLY);
}

const char* XmlSexWord(int32_t sex) {
    // The value 1 is tested before 0; any other value, including -1, writes empty text.
    return sex == 1 ? "Ram" : sex == 0 ? "Ewe" : "";
}

bool ReadXmlSex(WStringView word, int32_t& sex) {
    if (EqualsNoCase(word, u"Ram"))
        sex = 1;
    else if (EqualsNoCase(word, u"Ewe"))
        sex = 0;
    else if (word.empty())
        sex = -1;
    else
        return false;
    return true;
}

std::string EscapedLine(const char* name, WStringView text) {
    return std::string("<") + name + ">" + CXMLObject::EncodeUTF8(text, false) + "</" + name + ">\r\n";
}

std::string CDataLine(const char* name, WStringView text) {
    return std::string("<") + name + ">" + CXMLObject::MakeCDATA(CXMLObject::EncodeUTF8(text, true)) + "</" +
           name + ">\r\n";
}

}  // namespace record_xml
