#include "document/core/xml_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/core/xml_exchange.h"
#include "document/core/xml_heap.h"
#include "platform/host.h"
#include "platform/outside_file.h"
#include "platform/strings.h"
#include "records/event.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
// Never XML_PARSE_NOENT, DTDLOAD, DTDATTR or HUGE: no entity is ever substituted or fetched and the
// parser keeps its limits on depth and sizes.
constexpr int kParseOptions = XML_PARSE_NONET;
// The exchange file's passes also take a text or CDATA section over libxml2's 10,000,000 bytes,
// which the writer writes for a longer text the flock holds. HUGE also lifts the parser's check of
// entity expansion: safe only because every pass refuses a document type declaration before the
// parser is given it (CAttributeScan), so no entity is ever declared. What a pass holds stays in
// proportion to the file. The passes read UTF-8 alone (CAttributeScan::Head refuses any other
// encoding), so the parser reads the very bytes the count of attributes saw.
constexpr int kExchangeParseOptions = kParseOptions | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC;
constexpr uint32_t kEFail = 0x80004005u;

const char16_t kNoDoctype[] = u"A document type declaration is not allowed in this file";

// Appends text with each line end as CR LF (a CR LF that the parser kept, as it does inside CDATA
// sections, stays one line end).
template <class Text>
void AppendWithCrLf(WString& s, const Text& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (c == '\r' || c == '\n') {
            s += u"\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            s.push_back(static_cast<char16_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)));
        }
    }
}

// Every name and text handed on has its line ends as CR LF. s is overwritten, its storage reused.
void AssignMadeXMLString(WString& s, std::string_view utf8) {
    s.clear();
    // ASCII (the text around child elements, most of all) needs no decoding first.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        AppendWithCrLf(s, utf8);
    else
        AppendWithCrLf(s, Utf8ToW(utf8));
}

// The same, faster: almost every name, value and text of an exchange file is ASCII on one line,
// which is copied in one pass; anything else is made again.
void AssignXMLString(WString& out, std::string_view utf8) {
    if (out.size() != utf8.size()) out.resize(utf8.size());
    char16_t* to = out.data();
    const auto* from = reinterpret_cast<const unsigned char*>(utf8.data());
    unsigned other = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = from[i];
        to[i] = c;
        other |= unsigned(c >= 0x80) | unsigned(c == '\r') | unsigned(c == '\n');
    }
    if (other) AssignMadeXMLString(out, utf8);
}

// Without entity substitution the parser hands an ampersand in an attribute value on as "&#38;";
// nothing else can make that sequence.
void AssignAttributeValue(WString& out, const xmlChar* begin, const xmlChar* end) {
    const std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    if (raw.find('&') == std::string_view::npos) {
        AssignXMLString(out, raw);
        return;
    }
    std::string value;
    value.reserve(raw.size());
    for (size_t at = 0;;) {
        const size_t reference = raw.find("&#38;", at);
        value.append(
            raw.substr(at, reference == std::string_view::npos ? std::string_view::npos : reference - at));
        if (reference == std::string_view::npos) break;
        value += '&';
        at = reference + 5;
    }
    AssignMadeXMLString(out, value);
}

std::string_view View(const xmlChar* s, int len) {
    return {reinterpret_cast<const char*>(s), static_cast<size_t>(len)};
}

WString TrimmedMessage(const char* message) {
    WString text = message ? Utf8ToW(message) : WString();
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ')) text.pop_back();
    // The parser's words for bytes of another encoding (Latin-1, say) ask its own user to declare one.
    constexpr std::u16string_view kNotUtf8 = u"Input is not proper UTF-8";
    if (WStringView(text).starts_with(kNotUtf8)) {
        const size_t bytes = text.find(u"Bytes: ");
        WString said = u"Not UTF-8: only UTF-8 is read";
        if (bytes != WString::npos) said += u" (the bytes " + text.substr(bytes + 7) + u" are of another encoding)";
        return said;
    }
    return text;
}

int Line(void* ctxt) {
    return ctxt ? xmlSAX2GetLineNumber(ctxt) : 0;
}
int Column(void* ctxt) {
    return ctxt ? xmlSAX2GetColumnNumber(ctxt) : 0;
}

// Why the parser found the input not well-formed, and where: its own last error.
struct CParserError {
    int code = 0;
    WString message;
    int line = 0;
    int column = 0;
};

const char kTooManyAttributes[] =
    "An element with more than %d attributes (far more than any element of this file may have)";
const char kForeignEncoding[] = "Encoded in %s: only UTF-8 is read";

// The encoding of the input other than UTF-8 that its first bytes show or its declaration names;
// empty for UTF-8. head is the start of the input, as much of it as is at hand.
std::string ForeignEncoding(std::string_view head) {
    const auto at = [&](size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0x100u; };
    const unsigned b0 = at(0), b1 = at(1), b2 = at(2), b3 = at(3);
    const bool ucs4Mark =
        (b0 == 0 && b1 == 0 && ((b2 == 0xFE && b3 == 0xFF) || (b2 == 0xFF && b3 == 0xFE))) ||
        (b2 == 0 && b3 == 0 && ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)));
    const int zeros = int(b0 == 0) + int(b1 == 0) + int(b2 == 0) + int(b3 == 0);
    if (ucs4Mark || (zeros == 3 && head.size() >= 4)) return "UCS-4";
    if (b0 == 0xFE && b1 == 0xFF) return "UTF-16 (big-endian)";
    if (b0 == 0xFF && b1 == 0xFE) return "UTF-16 (little-endian)";
    // Markup in UTF-16 without a byte-order mark: every other byte of its first characters is zero.
    if (b0 == 0 && b1 != 0 && b1 < 0x80 && b2 == 0) return "UTF-16 (big-endian)";
    if (b0 != 0 && b0 < 0x80 && b1 == 0 && (b3 == 0 || b3 == 0x100u)) return "UTF-16 (little-endian)";
    if (b0 == 0x4C && b1 == 0x6F && b2 == 0xA7 && b3 == 0x94) return "EBCDIC";
    // Without a declaration: EBCDIC's '<' (an 'L', which cannot begin an XML document) and a letter
    // beyond ASCII.
    if (b0 == 0x4C && b1 >= 0x81 && b1 <= 0xE9) return "EBCDIC";
    // What the declaration names, as the parser would read it.
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    if (!head.starts_with("<?xml") || head.size() < 6 || !std::strchr(" \t\r\n", head[5])) return {};
    head = head.substr(0, head.find("?>"));
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (size_t from = 5;;) {
        const size_t name = head.find("encoding", from);
        if (name == std::string_view::npos) return {};
        from = name + 8;
        if (!blank(head[name - 1])) continue;
        size_t i = from;
        while (i < head.size() && blank(head[i])) ++i;
        if (i == head.size() || head[i] != '=') continue;
        ++i;
        while (i < head.size() && blank(head[i])) ++i;
        if (i == head.size() || (head[i] != '"' && head[i] != '\'')) return {};
        const size_t close = head.find(head[i], i + 1);
        if (close == std::string_view::npos) return {};
        std::string declared(head.substr(i + 1, close - i - 1));
        std::string upper = declared;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        // ASCII's bytes are UTF-8's; "UTF8" is libxml2's own alias of UTF-8.
        if (upper == "UTF-8" || upper == "UTF8" || upper == "US-ASCII" || upper == "ASCII") return {};
        // Shown as the declaration has it, within reason.
        for (char& c : declared)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != ':')
                c = '?';
        if (declared.size() > 40) declared = declared.substr(0, 40) + "...";
        return declared.empty() ? "an unnamed encoding" : declared;
    }
}

// Counts the attributes of each start tag in the bytes before the parser is given them: libxml2
// compares an element's attributes with each other in quadratic time before any callback could stop
// it, so a file with one tag of many attributes would hold the reading for minutes. The schema lets
// no element carry more than a few. Comments, CDATA sections, processing instructions and quoted
// values are passed over. A declaration (a document type's) stops the scan too, before the parser
// sees it: no pass of an exchange file ever declares an entity.
class CAttributeScan {
public:
    static constexpr int kMaxAttributes = 1000;

    // False when the input, whose start head is, is not UTF-8: the parser is then given none of it.
    bool Head(std::string_view head) {
        m_encoding = ForeignEncoding(head);
        if (m_encoding.empty()) return true;
        m_tagLine = m_tagColumn = 1;
        return false;
    }
    // False once a start tag carries more than kMaxAttributes or a declaration begins; Line() and
    // Column() tell where it began, Declared() which. Lines and columns are counted in runs, from one
    // tag's start to the next.
    bool Feed(const char* data, size_t size) {
        const char* end = data + size;
        const char* counted = data;  // the line and column are those of this place
        for (const char* p = data; p < end; ++p) {
            if (m_state == Text) {
                // Text is most of a file: skip to the next tag.
                const auto* lt = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
                if (!lt) break;
                Advance(counted, lt);
                counted = p = lt;
                m_tagLine = m_line;
                m_tagColumn = m_column;
                m_state = Open;
                m_count = 0;
                m_marker.clear();
                continue;
            }
            if (m_state == Quoted) {
                // A value holds no markup: on to its closing quote.
                const auto* quote = static_cast<const char*>(std::memchr(p, m_quote, size_t(end - p)));
                if (!quote) break;
                p = quote;
            }
            const char c = *p;
            switch (m_state) {
                case Text:
                    break;
                case Open:
                    m_state = c == '!' ? Bang : c == '?' ? Instruction : c == '/' ? Declaration : Tag;
                    if (m_state == Tag && c == '>') m_state = Text;
                    break;
                case Tag:
                    if (c == '"' || c == '\'') {
                        m_quote = c;
                        m_state = Quoted;
                    } else if (c == '=') {
                        if (++m_count > kMaxAttributes) {
                            Advance(counted, p);
                            return false;
                        }
                    } else if (c == '>') {
                        m_state = Text;
                    }
                    break;
                case Quoted:
                    m_state = Tag;
                    break;
                case Bang:
                    m_marker += c;
                    if (m_marker == "--") {
                        m_state = Comment;
                    } else if (m_marker == "[CDATA[") {
                        m_state = CData;
                    } else if (std::string_view("--").substr(0, m_marker.size()) != m_marker &&
                               std::string_view("[CDATA[").substr(0, m_marker.size()) != m_marker) {
                        m_declared = true;
                        return false;
                    }
                    break;
                case Declaration:
                    if (c == '>') m_state = Text;
                    break;
                case Comment:
                    if (c == '>' && m_last[0] == '-' && m_last[1] == '-') m_state = Text;
                    break;
                case CData:
                    if (c == '>' && m_last[0] == ']' && m_last[1] == ']') m_state = Text;
                    break;
                case Instruction:
                    if (c == '>' && m_last[1] == '?') m_state = Text;
                    break;
            }
            m_last[0] = m_last[1];
            m_last[1] = c;
        }
        Advance(counted, end);
        return true;
    }
    int Line() const { return m_tagLine; }
    int Column() const { return m_tagColumn; }
    bool Declared() const { return m_declared; }
    bool ForeignEncoded() const { return !m_encoding.empty(); }
    // Why the scan stopped, as the passes tell it.
    WString Refusal() const {
        if (!m_encoding.empty()) return FormatW(kForeignEncoding, m_encoding.c_str());
        return m_declared ? WString(kNoDoctype) : FormatW(kTooManyAttributes, kMaxAttributes);
    }

private:
    enum State { Text, Open, Tag, Quoted, Bang, Declaration, Comment, CData, Instruction };
    void Advance(const char* from, const char* to) {
        const size_t lines = size_t(std::count(from, to, '\n'));
        if (lines == 0) {
            m_column += int(to - from);
            return;
        }
        m_line += int(lines);
        const auto* last = static_cast<const char*>(memrchr(from, '\n', size_t(to - from)));
        m_column = int(to - last);
    }

    State m_state = Text;
    char m_quote = 0;
    char m_last[2] = {0, 0};
    std::string m_marker;
    int m_count = 0;
    int m_line = 1, m_column = 1;
    int m_tagLine = 0, m_tagColumn = 0;
    bool m_declared = false;
    std::string m_encoding;
};

// Feeds the input to a push parser in blocks; false when the file cannot be opened (why's message
// then says why) or the parser cannot be made, which only want of memory does (noMemory then tells
// which). Once stop is raised no more is fed, and the input does not count as well-formed. A file is
// read up to the size it had when it was opened.
bool Pump(xmlSAXHandler* sax, void* user, std::string_view text, const std::string* path, void** slot,
          bool* wellFormed, CParserError* why, bool* noMemory, const std::atomic<bool>* stop = nullptr,
          bool characters = false) {
    *noMemory = false;
    COutsideFile file;
    if (path && !file.Open(*path)) {
        *noMemory = errno == ENOMEM;
        if (why) why->message = Utf8ToW(file.Refusal());
        return false;
    }
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(sax, user, nullptr, 0, path ? path->c_str() : nullptr);
    if (!ctxt) {
        *noMemory = true;
        return false;
    }
    xmlCtxtUseOptions(ctxt, kExchangeParseOptions);
    *slot = ctxt;
    CAttributeScan scan;
    bool scanStopped = false;
    bool told = false;
    auto stopped = [&] {
        told = told || (stop && stop->load());
        return told || XmlHeapRanShort() || scanStopped || ctxt->disableSAX || ctxt->instate == XML_PARSER_EOF;
    };
    bool first = true;
    auto feed = [&](const char* bytes, size_t n) {
        // The first block holds the start of the input, its declaration with it.
        // Characters (a script's text) were decoded already: what their declaration names means nothing.
        if (std::exchange(first, false) && !characters && !scan.Head({bytes, n}))
            scanStopped = true;
        else if (!scan.Feed(bytes, n))
            scanStopped = true;
        else
            xmlParseChunk(ctxt, bytes, static_cast<int>(n), 0);
    };
    if (path) {
        std::unique_ptr<char[]> block(new char[kChunk]);
        ssize_t n = 0;
        while (!stopped() && (n = file.Read(block.get(), kChunk)) > 0) feed(block.get(), size_t(n));
    } else {
        for (size_t at = 0; at < text.size() && !stopped(); at += kChunk)
            feed(text.data() + at, std::min(kChunk, text.size() - at));
    }
    if (!stopped()) xmlParseChunk(ctxt, nullptr, 0, 1);
    if (wellFormed) *wellFormed = ctxt->wellFormed != 0 && !scanStopped && !told;
    // The parser stops where its own memory ran out (its input buffer's too, which it notes only as
    // the parse's end) without always calling the text ill-formed.
    if (!scanStopped && (ctxt->errNo == XML_ERR_NO_MEMORY || (ctxt->wellFormed && ctxt->errNo != XML_ERR_OK &&
                                                              ctxt->errNo != XML_ERR_USER_STOP))) {
        *noMemory = true;
        if (wellFormed) *wellFormed = false;
    }
    // Kept before the context goes: the global error handler, which a caller may read instead, is
    // given neither the line nor the column.
    if (scanStopped && why && ctxt->wellFormed) {
        why->code = scan.ForeignEncoded() ? XML_ERR_UNSUPPORTED_ENCODING : XML_ERR_USER_STOP;
        why->message = scan.Refusal();
        why->line = scan.Line();
        why->column = scan.Column();
    } else if (const xmlError* error = xmlCtxtGetLastError(ctxt); why && error && error->code != XML_ERR_OK) {
        why->code = error->code;
        why->message = TrimmedMessage(error->message);
        why->line = error->line;
        why->column = error->int2;
    }
    // The libraries' heap ran short: the parse stopped where a callback or this loop saw it.
    if (XmlHeapRanShort()) {
        *noMemory = true;
        if (wellFormed) *wellFormed = false;
        if (why && why->line <= 0) {
            why->line = Line(ctxt);
            why->column = Column(ctxt);
        }
    }
    *slot = nullptr;
    xmlFreeParserCtxt(ctxt);
    return true;
}

}  // namespace

CQuietErrors::CQuietErrors() {
    xmlSetGenericErrorFunc(this, &OnGeneric);
    xsltSetGenericErrorFunc(this, &OnGeneric);
}

CQuietErrors::~CQuietErrors() {
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xsltSetGenericErrorFunc(nullptr, nullptr);
}

void CQuietErrors::OnGeneric(void* ctx, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // libxslt's handler is one for the program: the validator's threads may all reach it at once.
    static std::mutex one;
    try {
        std::lock_guard lock(one);
        static_cast<CQuietErrors*>(ctx)->text += buffer;
    } catch (const std::bad_alloc&) {
        // Called by the parser: the message is lost, the failure it reports is not.
    }
}

// ---- the reader --------------------------------------------------------------------------------

struct CXmlReader::Callbacks {
    static CXmlReader& Self(void* ctx) { return *static_cast<CXmlReader*>(ctx); }

    static void Stop(CXmlReader& self) {
        if (self.m_pContext) xmlStopParser(static_cast<xmlParserCtxtPtr>(self.m_pContext));
    }

    static void Refused(CXmlReader& self, const WString& name) {
        if (self.m_nErrorCode != 0) {
            self.Fail(FormatW("'%s' reported at line %d column %d", WToUtf8(self.m_strErrorText).c_str(),
                              Line(self.m_pContext), Column(self.m_pContext)),
                      CvlPromptHelpId(self.m_nErrorCode));
        } else {
            self.Fail(FormatW("(%#.8lx) The content of the element '%s' was refused at line %d column %d",
                              static_cast<unsigned long>(kEFail), WToUtf8(name).c_str(), Line(self.m_pContext),
                              Column(self.m_pContext)),
                      0);
        }
        Stop(self);
    }

    // No exception may cross the parser: a record that cannot be made for want of memory stops the
    // parse, which then reports it.
    template <class Body>
    static void Guarded(CXmlReader& self, Body body) {
        try {
            if (XmlHeapRanShort()) throw std::bad_alloc();
            body();
        } catch (const std::bad_alloc&) {
            if (self.m_bOutOfMemory) return;
            self.m_bOutOfMemory = true;
            self.m_nStopLine = Line(self.m_pContext);
            self.m_nStopColumn = Column(self.m_pContext);
            Stop(self);
        }
    }

    static void OnStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int nNamespaces, const xmlChar** namespaces, int nAttributes, int nDefaulted,
                        const xmlChar** attributes) {
        CXmlReader& self = Self(ctx);
        Guarded(self, [&] {
            Start(self, localname, prefix, uri, nNamespaces, namespaces, nAttributes, nDefaulted, attributes);
        });
    }
    static void OnEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
        CXmlReader& self = Self(ctx);
        Guarded(self, [&] { End(self, localname, prefix, uri); });
    }
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        CXmlReader& self = Self(ctx);
        Guarded(self, [&] { self.m_text.append(View(ch, len)); });
    }

    static void Start(CXmlReader& self, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int nAttributes, int, const xmlChar** attributes) {
        if (self.m_failure.failed || self.m_bOutOfMemory) return;
        self.m_text.clear();
        const size_t count = static_cast<size_t>(std::max(nAttributes, 0));
        CXMLAttributes& list = self.m_attributeLists[std::min(count, self.m_attributeLists.size() - 1)];
        // Only the last list, for elements with more attributes than the others take, changes length.
        if (list.size() != count) list.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            list[i].first = self.Name(a[0]);
            AssignAttributeValue(list[i].second, a[3], a[4]);
        }
        self.m_pAttributes = &list;
        const WString& name = self.Name(localname);
        bool ok = true;
        if (!self.m_stack.empty()) {
            // Held by the stack throughout: a start only ever pushes.
            CXMLObject* top = self.m_stack.back().Get();
            ok = top->OnStartChildElement(&self, name, list);
        } else if (self.m_pOwner) {
            ok = self.m_pOwner->OnResponseElement(self, name, list);
        }
        if (!ok) Refused(self, name);
    }

    static void End(CXmlReader& self, const xmlChar* localname, const xmlChar*, const xmlChar*) {
        if (self.m_failure.failed || self.m_bOutOfMemory) return;
        const WString& name = self.Name(localname);
        bool ok = true;
        if (self.m_stack.empty()) {
            if (self.m_pOwner) ok = self.m_pOwner->OnImportElement(self, name);
        } else {
            CXMLObject* top = self.m_stack.back().Get();
            // Its own end hands the record to its parent, which may drop it: it is held until its
            // hook returns. A child's end leaves it on the stack.
            CRefPtr<CXMLObject> held;
            if (EqualsNoCase(name, top->GetElementName())) held = self.m_stack.back();
            AssignXMLString(self.m_wideText, self.m_text);
            ok = top->OnEndElement(&self, name, self.m_wideText);
        }
        if (!ok) Refused(self, name);
    }

    static void OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        CXmlReader& self = Self(ctx);
        Guarded(self, [&] { Doctype(self); });
    }
    static void Doctype(CXmlReader& self) {
        self.Fail(FormatW("(%#.8lx) %s at line %d column %d", static_cast<unsigned long>(kEFail),
                          WToUtf8(kNoDoctype).c_str(), Line(self.m_pContext), Column(self.m_pContext)),
                  0);
        Stop(self);
    }

    static void OnError(void* ctx, xmlErrorPtr error) {
        CXmlReader& self = Self(ctx);
        Guarded(self, [&] { Error(self, error); });
    }
    static void Error(CXmlReader& self, xmlErrorPtr error) {
        if (!error || error->level < XML_ERR_ERROR || self.m_failure.failed || self.m_bOutOfMemory) return;
        // The parser's own allocation failed: told like ours.
        if (error->code == XML_ERR_NO_MEMORY) {
            self.m_bOutOfMemory = true;
            self.m_nStopLine = Line(self.m_pContext);
            self.m_nStopColumn = Column(self.m_pContext);
            Stop(self);
            return;
        }
        const int line = error->line > 0 ? error->line : Line(self.m_pContext);
        const int column = error->int2 > 0 ? error->int2 : Column(self.m_pContext);
        self.Fail(FormatW("(%#.8lx) %s at line %d column %d", static_cast<unsigned long>(error->code),
                          WToUtf8(TrimmedMessage(error->message)).c_str(), line, column),
                  0);
        Stop(self);
    }
};

CXmlReader::CXmlReader(int mode, IXmlImportOwner* owner, IFlockDocument* document)
    : m_nMode(mode), m_pOwner(owner), m_pDocument(document) {}

CXmlReader::~CXmlReader() = default;

const WString& CXmlReader::Name(const unsigned char* utf8) {
    // The parser hands each name on from its dictionary, which keeps every name at one address until
    // the parse ends: a dictionary name found at its address is that name. Any other name is compared
    // by its bytes too, so a name at a reused address is never mistaken. When every probed slot is
    // taken the first is overwritten: the name returned last stays valid until the next call.
    const char* bytes = reinterpret_cast<const char*>(utf8);
    const auto address = reinterpret_cast<uintptr_t>(utf8);
    const size_t home = (address >> 3) ^ (address >> 11);
    NameSlot* empty = nullptr;
    for (size_t probe = 0; probe < kNameProbes; ++probe) {
        NameSlot& slot = m_names[(home + probe) % m_names.size()];
        if (slot.address == utf8 && (slot.owned || std::strcmp(slot.utf8.c_str(), bytes) == 0)) return slot.wide;
        if (!slot.address) {
            empty = &slot;
            break;
        }
    }
    NameSlot& slot = empty ? *empty : m_names[home % m_names.size()];
    auto* ctxt = static_cast<xmlParserCtxtPtr>(m_pContext);
    slot.address = utf8;
    slot.owned = ctxt && ctxt->dict && xmlDictOwns(ctxt->dict, utf8) == 1;
    slot.utf8 = bytes;
    AssignMadeXMLString(slot.wide, bytes);
    return slot.wide;
}

void CXmlReader::Fail(const WString& text, unsigned helpId) {
    if (m_failure.failed) return;
    m_failure.failed = true;
    m_failure.text = text;
    m_failure.helpId = helpId;
    m_failure.line = Line(m_pContext);
    m_failure.column = Column(m_pContext);
}

bool CXmlReader::Parse(std::string_view utf8) {
    return Run(utf8, nullptr);
}

bool CXmlReader::ParseCharacters(std::string_view utf8) {
    m_bCharacters = true;
    const bool read = Run(utf8, nullptr);
    m_bCharacters = false;
    return read;
}

bool CXmlReader::ParseFile(const std::string& path) {
    return Run({}, &path);
}

bool CXmlReader::Run(std::string_view text, const std::string* path) {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Callbacks::OnStart;
    sax.endElementNs = &Callbacks::OnEnd;
    sax.characters = &Callbacks::OnCharacters;
    // White space between elements is text like any other: the parser need not tell it apart.
    sax.ignorableWhitespace = &Callbacks::OnCharacters;
    sax.cdataBlock = &Callbacks::OnCharacters;
    sax.internalSubset = &Callbacks::OnDoctype;
    sax.serror = &Callbacks::OnError;
    m_failure = CXmlFailure();
    m_names.fill(NameSlot());
    m_bReported = false;
    m_bOutOfMemory = false;
    m_nErrorCode = 0;
    m_strErrorText.clear();
    bool wellFormed = true;
    const CXmlHeapReserve reserve;
    if (!reserve.Held()) {
        m_bOutOfMemory = true;
        m_nStopLine = m_nStopColumn = 0;
    }
    if (reserve.Held()) {
        CQuietErrors quiet;
        // The plug-in's names and texts and the weight unit are asked once for the whole reading.
        CEventTextScope eventTexts;
        CParserError why;
        bool noMemory = false;
        if (!Pump(&sax, this, text, path, &m_pContext, &wellFormed, &why, &noMemory, m_pStop, m_bCharacters)) {
            if (noMemory) m_bOutOfMemory = true;
            std::string cannot = path ? "Cannot open " + *path : "Cannot read the text";
            if (path && !why.message.empty()) cannot += ": " + WToUtf8(why.message);
            Fail(FormatW("(%#.8lx) %s", static_cast<unsigned long>(kEFail), cannot.c_str()), 0);
            wellFormed = false;
        } else if (noMemory) {
            // Where a record's own memory ran out, it kept the place already.
            if (!m_bOutOfMemory) {
                m_nStopLine = why.line;
                m_nStopColumn = why.column;
            }
            m_bOutOfMemory = true;
        } else if (!wellFormed && !m_failure.failed && !why.message.empty()) {
            Fail(FormatW("(%#.8lx) %s at line %d column %d", static_cast<unsigned long>(why.code),
                         WToUtf8(why.message).c_str(), why.line, why.column),
                 0);
            m_failure.line = why.line;
            m_failure.column = why.column;
            m_failure.encoding = why.code == XML_ERR_UNSUPPORTED_ENCODING;
        } else if (!wellFormed && !m_failure.failed) {
            Fail(FormatW("(%#.8lx) %s", static_cast<unsigned long>(kEFail),
                         quiet.text.empty() ? "The text is not well-formed" : quiet.text.c_str()),
                 0);
        }
    }
    // Records that a stopped parse left behind are this reader's to release.
    m_stack.clear();
    if (m_bOutOfMemory) {
        // Told with what the records held now freed.
        m_failure = CXmlFailure();
        Fail(FormatW("There is not enough memory to read %s: the reading stopped at line %d column %d.",
                     path ? path->c_str() : "the text", m_nStopLine, m_nStopColumn),
             0);
        m_failure.line = m_nStopLine;
        m_failure.column = m_nStopColumn;
    }
    return wellFormed && !m_failure.failed;
}

void CXmlReader::ShowFailure() const {
    if (!m_failure.failed || m_bReported) return;
    CvlMessageBoxText(m_failure.text, MB_OK | MB_ICONERROR | (m_failure.helpId ? MB_HELP : 0), m_failure.helpId);
}

void CXmlReader::SetError(const WString& text, unsigned number) {
    m_strErrorText = text;
    m_nErrorCode = number;
}

bool CXmlReader::PopObject(const WString& elementName, const WString& text) {
    if (m_stack.size() > 1) {
        CRefPtr<CXMLObject> parent = m_stack[m_stack.size() - 2];
        return parent->OnEndElement(this, elementName, text);
    }
    if (m_pOwner) return m_pOwner->OnImportElement(*this, elementName);
    m_stack.clear();
    return true;
}

void CXmlReader::PushObject(CRefPtr<CXMLObject> object) {
    m_stack.push_back(std::move(object));
}

CRefPtr<CXMLObject> CXmlReader::TakeLastObject() {
    if (m_stack.empty()) return nullptr;
    CRefPtr<CXMLObject> last = std::move(m_stack.back());
    m_stack.pop_back();
    return last;
}

// ---- the checking pass -------------------------------------------------------------------------

CXmlSchema::~CXmlSchema() {
    if (m_pSchema) xmlSchemaFree(static_cast<xmlSchemaPtr>(m_pSchema));
}

namespace {

// Collects libxml2's errors for the length of a scope as they are raised (no context of a parse
// handles them), telling a failed allocation apart: under want of memory its message may not be
// made at all. libxml2 keeps the handler per thread.
class CRaisedErrors {
public:
    CRaisedErrors() { xmlSetStructuredErrorFunc(this, &OnError); }
    ~CRaisedErrors() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    CRaisedErrors(const CRaisedErrors&) = delete;
    CRaisedErrors& operator=(const CRaisedErrors&) = delete;
    std::string text;
    bool outOfMemory = false;

private:
    static void OnError(void* ctx, xmlErrorPtr error) {
        auto& self = *static_cast<CRaisedErrors*>(ctx);
        if (!error) return;
        if (error->code == XML_ERR_NO_MEMORY) self.outOfMemory = true;
        try {
            if (error->level >= XML_ERR_ERROR && error->message) self.text += error->message;
        } catch (const std::bad_alloc&) {
            self.outOfMemory = true;
        }
    }
};

const char kNoMemoryForSchema[] = "There is not enough memory to read the program's XML schema.";

}  // namespace

bool CXmlSchema::Load(const std::string& path, WString* reason) {
    const CXmlHeapReserve reserve;
    CQuietErrors quiet;
    CRaisedErrors raised;
    xmlSchemaParserCtxtPtr parser = reserve.Held() ? xmlSchemaNewParserCtxt(path.c_str()) : nullptr;
    if (parser) {
        m_pSchema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
    }
    if (m_pSchema && XmlHeapRanShort()) {
        xmlSchemaFree(static_cast<xmlSchemaPtr>(m_pSchema));
        m_pSchema = nullptr;
    }
    raised.outOfMemory = raised.outOfMemory || XmlHeapRanShort();
    if (!m_pSchema && reason) {
        const std::string& said = raised.text.empty() ? quiet.text : raised.text;
        *reason = Utf8ToW(!parser || raised.outOfMemory ? kNoMemoryForSchema
                          : said.empty()                ? "Cannot read " + path
                                                        : said);
    }
    return m_pSchema != nullptr;
}

namespace {

struct CChecker {
    CXmlCheckResult result;
    const std::string ns = kCvlXmlNamespace;
    // The parser hands the namespace on from its dictionary, at one address for the whole parse:
    // once that address has been seen to hold ns, it is not compared again.
    const xmlChar* nsSeen = nullptr;
    void* ctxt = nullptr;
    int depth = 0;
    bool invalid = false;  // the schema refused something; reported once the namespace is checked
    CXmlCheckResult firstError;
    std::vector<const xmlChar*> path;   // local names of the open elements (the parser's dictionary)
    const char* dateElement = nullptr;  // the date element whose text is being collected
    bool dateMayBeEmpty = false;
    std::string text;
    bool outOfMemory = false;
    // The schema's handler, given an element's text joined (JoinedText).
    xmlSAXHandler plugged{};
    std::string pending;
    charactersSAXFunc pendingTo = nullptr;
};

// The writer's forms of dates and stamps, which the schema types only as xs:date and xs:dateTime.
// Together with those types this accepts exactly what the patterns "\d{4}-\d{2}-\d{2}" and
// "\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}" would: the types already refuse any other digits, and an
// empty value is the types' (or the Empty member's) to judge.
constexpr char kDateForm[] = "dddd-dd-dd";
constexpr char kStampForm[] = "dddd-dd-ddTdd:dd:dd";

bool HasForm(std::string_view value, std::string_view form) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    if (value.empty()) return true;
    if (value.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i) {
        const bool ok = form[i] == 'd' ? (value[i] >= '0' && value[i] <= '9') : value[i] == form[i];
        if (!ok) return false;
    }
    return true;
}

// The elements typed Date (or OptionalDate, Event's Date), by local name; null for any other.
const char* DateElement(const xmlChar* localname) {
    static const char* const names[] = {"Date", "BirthDate", "PurchaseDate", "DepartDate", "DateIn", "DateOut"};
    if (localname[0] != 'D' && localname[0] != 'B' && localname[0] != 'P') return nullptr;
    for (const char* name : names)
        if (std::strcmp(reinterpret_cast<const char*>(localname), name) == 0) return name;
    return nullptr;
}

// The schema plug-in hands some callbacks its own data: the pass in progress is found here.
thread_local CChecker* t_checker = nullptr;

void CheckerStop(CChecker& c) {
    if (c.ctxt) xmlStopParser(static_cast<xmlParserCtxtPtr>(c.ctxt));
}

void CheckerRecord(CChecker& c, CXmlCheckResult::Kind kind, const WString& reason, int code, int line, int column) {
    if (c.firstError.kind != CXmlCheckResult::Ok) return;
    c.firstError.kind = kind;
    c.firstError.reason = reason;
    c.firstError.code = code;
    c.firstError.line = line > 0 ? line : Line(c.ctxt);
    c.firstError.column = column > 0 ? column : Column(c.ctxt);
}

// Refuses a date or stamp outside the writer's forms as the schema's pattern would have.
void CheckerRefuseForm(CChecker& c, const std::string& where, std::string_view value, const char* type) {
    const std::string text = where + ": '" + std::string(value) + "' is not a valid value of the type '{" + c.ns +
                             "}" + type + "'.";
    CheckerRecord(c, CXmlCheckResult::Invalid, Utf8ToW(text), XML_SCHEMAV_CVC_PATTERN_VALID, 0, 0);
    c.invalid = true;
}

bool IsOurNamespace(CChecker& c, const xmlChar* uri) {
    if (!uri) return false;
    if (uri == c.nsSeen) return true;
    if (c.ns != reinterpret_cast<const char*>(uri)) return false;
    auto* parser = static_cast<xmlParserCtxtPtr>(c.ctxt);
    if (parser && parser->dict && xmlDictOwns(parser->dict, uri) == 1) c.nsSeen = uri;
    return true;
}

void CheckerStart(void*, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int nNamespaces,
                  const xmlChar** namespaces, int nAttributes, int, const xmlChar** attributes) {
    CChecker& c = *t_checker;
    ++c.depth;
    c.path.push_back(localname);
    bool ours = IsOurNamespace(c, uri);
    for (int i = 0; i < nNamespaces; ++i)
        if (!IsOurNamespace(c, namespaces[2 * i + 1])) ours = false;
    if (!ours) {
        c.result.kind = CXmlCheckResult::WrongNamespace;
        c.result.line = Line(c.ctxt);
        c.result.column = Column(c.ctxt);
        CheckerStop(c);
        return;
    }
    if (c.invalid) {
        CheckerStop(c);
        return;
    }
    if (c.depth == 2) {
        const std::string name = reinterpret_cast<const char*>(localname);
        if (name == "Dedov" || name == "Address") ++c.result.topLevelRecords;
    }
    // Every Created and Edited attribute of the file is typed OptionalStamp.
    for (int i = 0; i < nAttributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        const char* name = reinterpret_cast<const char*>(a[0]);
        if (a[2] || (name[0] != 'C' && name[0] != 'E') ||
            (std::strcmp(name, "Created") != 0 && std::strcmp(name, "Edited") != 0))
            continue;
        const std::string_view value(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]));
        if (!HasForm(value, kStampForm)) {
            CheckerRefuseForm(c, "Element '{" + c.ns + "}" + reinterpret_cast<const char*>(localname) +
                                     "', attribute '" + name + "'",
                              value, "OptionalStamp");
            return;
        }
    }
    c.dateElement = DateElement(localname);
    // Only an event's Date may be empty (OptionalDate).
    c.dateMayBeEmpty = c.dateElement && c.path.size() >= 2 &&
                       std::strcmp(reinterpret_cast<const char*>(c.path[c.path.size() - 2]), "Event") == 0;
    c.text.clear();
}

void CheckerText(void*, const xmlChar* text, int length) {
    CChecker& c = *t_checker;
    if (c.dateElement) c.text.append(reinterpret_cast<const char*>(text), size_t(length));
}

void CheckerEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {
    CChecker& c = *t_checker;
    --c.depth;
    if (!c.path.empty()) c.path.pop_back();
    if (c.dateElement && !c.invalid && !HasForm(c.text, kDateForm))
        CheckerRefuseForm(c, "Element '{" + c.ns + "}" + c.dateElement + "'", c.text,
                          c.dateMayBeEmpty ? "OptionalDate" : "Date");
    c.dateElement = nullptr;
    if (c.invalid) CheckerStop(c);
}

void CheckerDoctype(void*, const xmlChar*, const xmlChar*, const xmlChar*) {
    CChecker& c = *t_checker;
    CheckerRecord(c, CXmlCheckResult::Malformed, kNoDoctype, XML_ERR_USER_STOP, 0, 0);
    CheckerStop(c);
}

void CheckerParserError(void*, xmlErrorPtr error) {
    CChecker& c = *t_checker;
    if (!error || error->level < XML_ERR_ERROR) return;
    if (error->code == XML_ERR_NO_MEMORY) {
        c.outOfMemory = true;
        CheckerStop(c);
        return;
    }
    CheckerRecord(c, CXmlCheckResult::Malformed, TrimmedMessage(error->message), error->code, error->line,
                  error->int2);
    CheckerStop(c);
}

void CheckerSchemaError(void*, xmlErrorPtr error) {
    CChecker& c = *t_checker;
    if (!error || error->level < XML_ERR_ERROR) return;
    if (error->code == XML_ERR_NO_MEMORY) {
        c.outOfMemory = true;
        CheckerStop(c);
        return;
    }
    CheckerRecord(c, CXmlCheckResult::Invalid, TrimmedMessage(error->message), error->code, error->line,
                  error->int2);
    c.invalid = true;
}

// The schema's plug-in gathers an element's text by reallocating it for each piece the parser hands
// on (a block of a long text, a CDATA section, a character reference), which took minutes for a long
// text of many: the pieces reach it joined, one run of text or of CDATA at a time.
void JoinedFlush(void* ctx) {
    CChecker& c = *t_checker;
    if (!c.pendingTo) return;
    const charactersSAXFunc to = std::exchange(c.pendingTo, nullptr);
    const auto* bytes = reinterpret_cast<const xmlChar*>(c.pending.data());
    for (size_t at = 0; at < c.pending.size();) {
        const size_t n = std::min<size_t>(c.pending.size() - at, INT_MAX);
        to(ctx, bytes + at, int(n));
        at += n;
    }
    c.pending.clear();
}
void JoinedAppend(void* ctx, charactersSAXFunc to, const xmlChar* text, int length) {
    CChecker& c = *t_checker;
    if (c.pendingTo != to) JoinedFlush(ctx);
    c.pendingTo = to;
    c.pending.append(reinterpret_cast<const char*>(text), size_t(length));
}
void JoinedText(void* ctx, const xmlChar* text, int length) {
    JoinedAppend(ctx, t_checker->plugged.characters, text, length);
}
void JoinedCData(void* ctx, const xmlChar* text, int length) {
    JoinedAppend(ctx, t_checker->plugged.cdataBlock, text, length);
}
void JoinedStart(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nNamespaces,
                 const xmlChar** namespaces, int nAttributes, int nDefaulted, const xmlChar** attributes) {
    JoinedFlush(ctx);
    t_checker->plugged.startElementNs(ctx, localname, prefix, uri, nNamespaces, namespaces, nAttributes,
                                      nDefaulted, attributes);
}
void JoinedEnd(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    JoinedFlush(ctx);
    t_checker->plugged.endElementNs(ctx, localname, prefix, uri);
}

// A callback of the pass that ran out of memory stops it; no exception may cross the parser.
template <auto callback, class... Args>
void CheckerGuarded(Args... args) {
    try {
        if (XmlHeapRanShort()) throw std::bad_alloc();
        callback(args...);
    } catch (const std::bad_alloc&) {
        if (t_checker->outOfMemory) return;
        t_checker->outOfMemory = true;
        CheckerStop(*t_checker);
    }
}

CXmlCheckResult Check(std::string_view text, const std::string* path, const CXmlSchema* schema) {
    const CXmlHeapReserve reserve;
    if (!reserve.Held()) {
        CXmlCheckResult result;
        result.kind = CXmlCheckResult::OutOfMemory;
        return result;
    }
    CChecker checker;
    t_checker = &checker;
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &CheckerGuarded<&CheckerStart, void*, const xmlChar*, const xmlChar*, const xmlChar*,
                                         int, const xmlChar**, int, int, const xmlChar**>;
    sax.endElementNs = &CheckerGuarded<&CheckerEnd, void*, const xmlChar*, const xmlChar*, const xmlChar*>;
    sax.characters = &CheckerGuarded<&CheckerText, void*, const xmlChar*, int>;
    sax.cdataBlock = &CheckerGuarded<&CheckerText, void*, const xmlChar*, int>;
    sax.internalSubset =
        &CheckerGuarded<&CheckerDoctype, void*, const xmlChar*, const xmlChar*, const xmlChar*>;
    sax.serror = &CheckerGuarded<&CheckerParserError, void*, xmlErrorPtr>;
    xmlSAXHandlerPtr handler = &sax;
    void* user = &checker;
    xmlSchemaValidCtxtPtr valid = nullptr;
    xmlSchemaSAXPlugPtr plug = nullptr;
    xmlSAXHandler joined{};  // the plug-in's handler's, in front of it
    if (schema && schema->Get()) {
        // A file is never passed unchecked: a schema that cannot be put to work is want of memory.
        valid = xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(schema->Get()));
        if (valid) {
            xmlSchemaSetValidStructuredErrors(valid, &CheckerGuarded<&CheckerSchemaError, void*, xmlErrorPtr>,
                                              &checker);
            plug = xmlSchemaSAXPlug(valid, &handler, &user);
        }
        if (plug && XmlHeapRanShort()) {
            xmlSchemaSAXUnplug(plug);
            plug = nullptr;
        }
        if (plug) {
            // The plug-in's own handler, with the text on its way to it joined; its user data as it is.
            checker.plugged = *handler;
            joined = *handler;
            joined.startElementNs = &CheckerGuarded<&JoinedStart, void*, const xmlChar*, const xmlChar*,
                                                 const xmlChar*, int, const xmlChar**, int, int, const xmlChar**>;
            joined.endElementNs = &CheckerGuarded<&JoinedEnd, void*, const xmlChar*, const xmlChar*, const xmlChar*>;
            if (checker.plugged.characters)
                joined.characters = joined.ignorableWhitespace =
                    &CheckerGuarded<&JoinedText, void*, const xmlChar*, int>;
            if (checker.plugged.cdataBlock)
                joined.cdataBlock = &CheckerGuarded<&JoinedCData, void*, const xmlChar*, int>;
            handler = &joined;
        }
        if (!plug) {
            if (valid) xmlSchemaFreeValidCtxt(valid);
            t_checker = nullptr;
            CXmlCheckResult result;
            result.kind = CXmlCheckResult::OutOfMemory;
            return result;
        }
    }
    bool opened = false;
    bool wellFormed = true;
    CQuietErrors quiet;
    CParserError why;
    bool noMemory = false;
    opened = Pump(handler, user, text, path, &checker.ctxt, &wellFormed, &why, &noMemory);
    if (noMemory || XmlHeapRanShort()) checker.outOfMemory = true;
    if (opened && !wellFormed && checker.result.kind == CXmlCheckResult::Ok) {
        if (!why.message.empty())
            CheckerRecord(checker, CXmlCheckResult::Malformed, why.message, why.code, why.line, why.column);
        else
            CheckerRecord(
                checker, CXmlCheckResult::Malformed,
                TrimmedMessage(quiet.text.empty() ? "The file is not well-formed" : quiet.text.c_str()),
                XML_ERR_INTERNAL_ERROR, 0, 0);
    }
    if (plug) xmlSchemaSAXUnplug(plug);
    if (valid) xmlSchemaFreeValidCtxt(valid);
    t_checker = nullptr;

    CXmlCheckResult result = checker.result;
    if (checker.outOfMemory) {
        result = CXmlCheckResult();
        result.kind = CXmlCheckResult::OutOfMemory;
    } else if (!opened) {
        result.kind = CXmlCheckResult::CannotRead;
        result.reason = Utf8ToW("Cannot open " + (path ? *path : std::string())) +
                        (why.message.empty() ? WString() : u": " + why.message);
    } else if (result.kind == CXmlCheckResult::Ok && checker.firstError.kind != CXmlCheckResult::Ok) {
        const int count = result.topLevelRecords;
        result = checker.firstError;
        result.topLevelRecords = count;
    }
    return result;
}

}  // namespace

CXmlCheckResult CheckXmlFile(const std::string& path, const CXmlSchema* schema) {
    return Check({}, &path, schema);
}

CXmlCheckResult CheckXmlText(std::string_view text, const CXmlSchema* schema) {
    return Check(text, nullptr, schema);
}

// ---- the breed validator -----------------------------------------------------------------------

namespace {

void OnTransformError(void* ctx, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    try {
        *static_cast<std::string*>(ctx) += buffer;
    } catch (const std::bad_alloc&) {
        // Called by libxslt: the message is lost, the failure it reports is not.
    }
}

}  // namespace

void* ApplyXslSafely(void* compiled, void* input, bool readFiles, std::string* messages) {
    auto style = static_cast<xsltStylesheetPtr>(compiled);
    auto doc = static_cast<xmlDocPtr>(input);
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    for (xsltSecurityOption option : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
                                      XSLT_SECPREF_WRITE_NETWORK, XSLT_SECPREF_READ_NETWORK})
        xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
    if (!readFiles) xsltSetSecurityPrefs(security, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
    xsltTransformContextPtr transform = xsltNewTransformContext(style, doc);
    xmlDocPtr result = nullptr;
    if (transform) {
        xsltSetCtxtSecurityPrefs(security, transform);
        xsltSetTransformErrorFunc(transform, messages, &OnTransformError);
        SetXmlHeapTransform(transform);
        result = xsltApplyStylesheetUser(style, doc, nullptr, nullptr, nullptr, transform);
        SetXmlHeapTransform(nullptr);
        if (result && (transform->state != XSLT_STATE_OK || XmlHeapRanShort())) {
            xmlFreeDoc(result);
            result = nullptr;
        }
        xsltFreeTransformContext(transform);
    }
    xsltFreeSecurityPrefs(security);
    return result;
}

namespace {

// The top-level records handed to the style sheet at a time, and at most their text: enough that
// the style sheet's set-up is paid rarely, few enough that its node sets stay small (libxslt slows
// down on large ones) and the tree small beside the flock (an animal's records vary from a few lines
// to thousands). A larger record is a batch of its own.
constexpr size_t kValidatorBatchRecords = 5;
constexpr long kValidatorBatchBytes = 64 * 1024;

// What applying the style sheet to one batch said.
struct CBatchOutcome {
    bool ok = true;
    std::string messages;        // the style sheet's own
    std::string raised;          // libxml2's
    bool outOfMemory = false;
    bool lost = false;           // the batch's bytes were not the records found: the file is read again
    std::exception_ptr failure;  // what the batch threw
};

// libxml2's own messages on a thread that applies batches (libxml2 keeps its handlers per thread;
// libxslt's generic one is one for the program, so each batch's transform context takes the style
// sheet's messages instead, in ApplyXslSafely).
void Unheard(void*, const char*, ...) {}

// Applies the style sheet to one batch and frees the batch. Each application has a transform
// context of its own, so batches may be applied on several threads over the one compiled style sheet.
bool ApplyToBatch(xsltStylesheetPtr style, xmlDocPtr batch, std::string* messages) {
    auto result = static_cast<xmlDocPtr>(ApplyXslSafely(style, batch, false, messages));
    xmlFreeDoc(batch);
    if (!result) return false;
    xmlFreeDoc(result);
    return true;
}

// A batch the worker makes from the file's bytes: each record's byte range, in the file's order.
using CRecordRanges = std::vector<std::pair<uint64_t, uint64_t>>;

// The records of a UTF-8 file taken straight from its bytes: the root's start tag as the file has
// it, the batch's records and the root's end tag, parsed as a document of its own where it is
// applied. The reading then only finds where each record lies, and the trees are made on the
// workers' threads.
class CRecordSlices {
public:
    explicit CRecordSlices(const std::string& path) : m_file(path) {}
    bool IsOpen() const { return m_file.IsOpen(); }

    std::string rootStart;
    std::string rootEnd;  // empty for a root element without content

    // The batch as a document; null with outcome.lost set when its bytes are not whole elements, or
    // null when the parser refused them (want of memory, as the file was read whole before).
    xmlDocPtr Make(const CRecordRanges& records, CBatchOutcome& outcome) const {
        std::string text = rootStart;
        if (!records.empty()) {
            const uint64_t first = records.front().first, last = records.back().second;
            std::string bytes(size_t(last - first), '\0');
            if (!m_file.ReadAt(first, bytes.data(), bytes.size())) {
                outcome.lost = true;
                return nullptr;
            }
            for (const auto& [begin, end] : records) {
                const std::string_view record(bytes.data() + (begin - first), size_t(end - begin));
                if (record.size() < 2 || record.front() != '<' || record.back() != '>') {
                    outcome.lost = true;
                    return nullptr;
                }
                text += record;
            }
        }
        text += rootEnd;
        if (text.size() > size_t(INT_MAX)) {
            outcome.lost = true;
            return nullptr;
        }
        return xmlReadMemory(text.data(), int(text.size()), nullptr, "UTF-8", kExchangeParseOptions);
    }

private:
    COutsideFile m_file;
};

// The C library reserves a new thread's arena as a 64 MB region (asking for twice that to align it).
// Where the address-space limit leaves no room for it, each allocation of the thread becomes a mapping
// of its own and the thread runs many times slower: work that would have gone to it is done on the
// threads that have one, or on the calling thread. Of `wanted` new threads, how many have room.
unsigned ArenasWithRoom(unsigned wanted) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    // Each thread's arena reservation and its stack, all held at once while they are counted.
    const size_t room = (size_t(128) << 20) + (size_t(16) << 20);
    std::array<void*, 16> probes{};
    unsigned found = 0;
    while (found < std::min<unsigned>(wanted, probes.size())) {
        void* probe = mmap(nullptr, room, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (probe == MAP_FAILED) break;
        probes[found++] = probe;
    }
    for (unsigned i = 0; i < found; ++i) munmap(probes[i], room);
    return found;
}

// Applies batches on worker threads while the reading goes on, and gives the outcome of the first
// batch that refused in the file's order, with the style sheet's messages of the batches before
// it, as applying them one after the other would. Few batches wait at a time, so that the trees in
// memory stay a handful of batches whatever the file's size.
class CValidatorWorkers {
public:
    CValidatorWorkers(xsltStylesheetPtr style, unsigned threads, const CRecordSlices* slices = nullptr)
        : m_style(style), m_slices(slices) {
        // Whatever stops a thread from starting (no thread to be had, or no memory for its state),
        // the ones started work on and the destructor joins them; with none the batches are applied
        // where they are read.
        try {
            threads = ArenasWithRoom(threads);
            m_threads.reserve(threads);
            for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
        } catch (...) {
        }
    }
    ~CValidatorWorkers() {
        Stop();
        for (auto& job : m_waiting)
            if (job.doc) xmlFreeDoc(job.doc);
    }
    CValidatorWorkers(const CValidatorWorkers&) = delete;
    CValidatorWorkers& operator=(const CValidatorWorkers&) = delete;

    bool Threaded() const { return !m_threads.empty(); }
    // Takes the batch; false once a batch has refused, when reading on serves nothing.
    bool Submit(xmlDocPtr batch) {
        const size_t index = m_nSubmitted++;
        if (m_threads.empty()) {
            CBatchOutcome outcome;
            outcome.ok = ApplyToBatch(m_style, batch, &outcome.messages);
            Done(index, std::move(outcome));
            return !m_bRefused;
        }
        try {
            Wait(Job{index, batch, {}});
        } catch (...) {
            xmlFreeDoc(batch);
            throw;
        }
        return !m_bRefused;
    }
    // Takes a batch the workers make from the file's bytes (only with slices and threads).
    bool Submit(CRecordRanges records) {
        Wait(Job{m_nSubmitted++, nullptr, std::move(records)});
        return !m_bRefused;
    }

    // Waits for every batch handed over; the outcome of the run. What the first refused batch threw
    // is thrown here.
    CBatchOutcome Finish() {
        Stop();
        if (m_first.failure) std::rethrow_exception(m_first.failure);
        return std::move(m_first);
    }

private:
    struct Job {
        size_t index = 0;
        xmlDocPtr doc = nullptr;
        CRecordRanges records;
    };
    void Wait(Job job) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_waiting.size() < 2 * m_threads.size(); });
        m_waiting.push_back(std::move(job));
        m_work.notify_one();
    }
    void Work() {
        xmlSetGenericErrorFunc(nullptr, &Unheard);
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [this] { return m_bStopping || !m_waiting.empty(); });
                if (m_waiting.empty()) return;
                job = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            m_room.notify_one();
            CBatchOutcome outcome;
            try {
                CRaisedErrors raised;
                // Once the heap ran short, no batch is begun: the pass ends for want of memory.
                if (!job.doc && !XmlHeapRanShort()) {
                    job.doc = m_slices->Make(job.records, outcome);
                    if (!job.doc && !raised.outOfMemory && !XmlHeapRanShort()) outcome.lost = true;
                }
                if (job.doc && XmlHeapRanShort()) xmlFreeDoc(std::exchange(job.doc, nullptr));
                outcome.ok = job.doc && ApplyToBatch(m_style, job.doc, &outcome.messages);
                outcome.raised = std::move(raised.text);
                outcome.outOfMemory = outcome.outOfMemory || raised.outOfMemory || XmlHeapRanShort();
            } catch (...) {
                outcome.ok = false;
                outcome.failure = std::current_exception();
            }
            std::lock_guard lock(m_mutex);
            Done(job.index, std::move(outcome));
        }
    }

    // Folds outcomes in the file's order: a batch counts only while none before it refused.
    void Done(size_t index, CBatchOutcome outcome) {
        if (!outcome.ok) m_bRefused = true;
        if (index != m_nFolded) {
            try {
                m_early.emplace(index, std::move(outcome));
            } catch (...) {
                // No room to hold it: it stands in for every batch, as the first that refused.
                m_first.ok = false;
                m_first.outOfMemory = true;
            }
            return;
        }
        Fold(std::move(outcome));
        for (auto it = m_early.begin(); it != m_early.end() && it->first == m_nFolded; it = m_early.erase(it))
            Fold(std::move(it->second));
    }
    void Fold(CBatchOutcome outcome) {
        ++m_nFolded;
        if (!m_first.ok) return;
        try {
            m_first.messages += outcome.messages;
            m_first.raised += outcome.raised;
        } catch (const std::bad_alloc&) {
            m_first.outOfMemory = true;
        }
        if (outcome.ok) return;
        m_first.ok = false;
        m_first.outOfMemory = m_first.outOfMemory || outcome.outOfMemory;
        m_first.lost = outcome.lost;
        m_first.failure = outcome.failure;
    }
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_bStopping = true;
        }
        m_work.notify_all();
        for (std::thread& t : m_threads)
            if (t.joinable()) t.join();
    }

    xsltStylesheetPtr m_style;
    const CRecordSlices* m_slices;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work, m_room;
    std::deque<Job> m_waiting;
    std::map<size_t, CBatchOutcome> m_early;
    CBatchOutcome m_first;
    size_t m_nSubmitted = 0, m_nFolded = 0;
    bool m_bStopping = false;
    std::atomic<bool> m_bRefused{false};
};

// The threads that apply the batches: up to 4, fewer on a smaller machine, none on one core, and
// none for a smaller file. The batches waiting and being checked side by side take a few megabytes:
// little beside the flock of a large file, but where a small file's import runs out of memory they
// would be what ran out first.
unsigned ValidatorThreads(const std::string& path) {
    constexpr uintmax_t kFileBytesForThreads = 8u << 20;
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error || bytes < kFileBytesForThreads) return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : std::min(cores, 4u);
}

// Gathers a batch of records under a copy of the root, for the workers. Applied where it is read,
// a batch takes its names from the reader's dictionary: a copied element or attribute then costs no
// copy of its name. Applied on other threads, its names are its own: the reader goes on adding to
// its dictionary meanwhile.
class CValidatorBatches {
public:
    explicit CValidatorBatches(xmlDictPtr names) : m_names(names) {}
    ~CValidatorBatches() {
        if (m_doc) xmlFreeDoc(m_doc);
    }
    void Add(xmlNodePtr root, xmlNodePtr record) {
        if (!m_doc) Start(root);
        xmlAddChild(xmlDocGetRootElement(m_doc), xmlDocCopyNode(record, m_doc, 1));
        ++m_nRecords;
    }
    size_t Size() const { return m_nRecords; }
    // A root without records is checked once too: the style sheet may refuse a file for what it
    // lacks. False once a batch has refused.
    bool Apply(xmlNodePtr root, CValidatorWorkers& workers) {
        if (!m_doc) Start(root);
        m_nRecords = 0;
        return workers.Submit(std::exchange(m_doc, nullptr));
    }

private:
    void Start(xmlNodePtr root) {
        m_doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        if (!m_doc) throw std::bad_alloc();
        if (m_names) {
            m_doc->dict = m_names;
            xmlDictReference(m_names);
        }
        // The root's name, attributes and namespaces, without its records.
        xmlDocSetRootElement(m_doc, xmlDocCopyNode(root, m_doc, 2));
        if (!xmlDocGetRootElement(m_doc)) throw std::bad_alloc();
    }

    xmlDictPtr m_names;
    xmlDocPtr m_doc = nullptr;
    size_t m_nRecords = 0;
};

// The file as the validator's reader takes it, through the same count of attributes as the passes'.
struct CScannedFile {
    COutsideFile file;
    CAttributeScan scan;
    bool scanStopped = false;
    const std::atomic<bool>* stop = nullptr;  // raised: the reading ends here

    static int Read(void* ctx, char* buffer, int size) {
        auto& self = *static_cast<CScannedFile*>(ctx);
        if ((self.stop && *self.stop) || XmlHeapRanShort()) return -1;
        const ssize_t read = self.file.Read(buffer, size_t(size));
        if (read <= 0) return int(read);
        const size_t n = size_t(read);
        if (!self.scan.Feed(buffer, n)) {
            self.scanStopped = true;
            return -1;
        }
        return int(n);
    }
};

// Finds where the root's start tag and each top-level record lie in the file, and hands the records
// on in batches as byte ranges. The file is given up (lost) where its bytes are not the parser's
// text: any encoding but UTF-8.
struct CRecordFinder {
    CRecordFinder(CRecordSlices& s, CValidatorWorkers& w) : slices(s), workers(w) {}
    CRecordSlices& slices;
    CValidatorWorkers& workers;
    void* ctxt = nullptr;
    int depth = 0;
    bool lost = false;
    bool refused = false;
    uint64_t recordStart = 0;
    CRecordRanges batch;
    std::exception_ptr failure;

    void Stop() { xmlStopParser(static_cast<xmlParserCtxtPtr>(ctxt)); }
    void Lose() {
        lost = true;
        Stop();
    }
    // The file offset of a place in the parser's input.
    uint64_t Offset(const xmlChar* at) const {
        auto* parser = static_cast<xmlParserCtxtPtr>(ctxt);
        return uint64_t(xmlByteConsumed(parser)) + uint64_t(at - parser->input->cur);
    }
    // The input as it is, or null when its bytes are not the file's.
    xmlParserInputPtr Input() {
        auto* parser = static_cast<xmlParserCtxtPtr>(ctxt);
        xmlParserInputPtr in = parser->input;
        if (!in || !in->cur || (in->buf && in->buf->encoder) || xmlByteConsumed(parser) < 0) return nullptr;
        return in;
    }
    void Submit() {
        if (!workers.Submit(std::exchange(batch, {}))) {
            refused = true;
            Stop();
        }
    }

    static void Start(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**) {
        auto& f = *static_cast<CRecordFinder*>(user);
        if (++f.depth > 2 || f.lost) return;
        xmlParserInputPtr in = f.Input();
        if (!in) return f.Lose();
        // The parser stands at the tag's end, or just past it.
        const xmlChar* p = in->cur;
        const xmlChar* tagEnd = nullptr;
        bool empty = false;
        if (p[0] == '>') {
            tagEnd = p + 1;
        } else if (p[0] == '/' && p[1] == '>') {
            tagEnd = p + 2;
            empty = true;
        } else if (p - in->base >= 2 && p[-1] == '>') {
            tagEnd = p;
            empty = p[-2] == '/';
        } else {
            return f.Lose();
        }
        // No '<' stands inside a start tag, not even in an attribute's value.
        const xmlChar* lt = tagEnd - 1;
        while (lt > in->base && *lt != '<') --lt;
        if (*lt != '<') return f.Lose();
        if (f.depth == 2) {
            f.recordStart = f.Offset(lt);
            return;
        }
        f.slices.rootStart.assign(reinterpret_cast<const char*>(lt), size_t(tagEnd - lt));
        if (!empty) {
            f.slices.rootEnd = "</";
            if (prefix) f.slices.rootEnd += std::string(reinterpret_cast<const char*>(prefix)) + ":";
            f.slices.rootEnd += std::string(reinterpret_cast<const char*>(localname)) + ">";
        }
    }
    static void End(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto& f = *static_cast<CRecordFinder*>(user);
        if (f.depth-- != 2 || f.lost || f.refused) return;
        xmlParserInputPtr in = f.Input();
        if (!in) return f.Lose();
        const xmlChar* p = in->cur;
        const xmlChar* tagEnd = p > in->base && p[-1] == '>' ? p : p[0] == '>' ? p + 1 : nullptr;
        if (!tagEnd) return f.Lose();
        const uint64_t end = f.Offset(tagEnd);
        f.batch.emplace_back(f.recordStart, end);
        if (f.batch.size() == kValidatorBatchRecords || end - f.batch.front().first >= uint64_t(kValidatorBatchBytes))
            f.Submit();
    }
    // No exception may cross the parser.
    template <auto callback, class... Args>
    static void Guarded(void* user, Args... args) {
        auto& f = *static_cast<CRecordFinder*>(user);
        try {
            callback(user, args...);
        } catch (...) {
            f.failure = std::current_exception();
            f.lost = true;
            f.Stop();
        }
    }
};

// The validator over a large UTF-8 file: one event-driven pass finds the records, and the workers
// read, parse and check each batch of them. Nothing when the file is not one this serves (its
// encoding, or a file that is not well-formed, whose refusal the streaming pass words).
std::optional<CBatchOutcome> ApplyToSlices(xsltStylesheetPtr style, const std::string& path, unsigned threads,
                                           const std::atomic<bool>* stop) {
    CRecordSlices slices(path);
    if (!slices.IsOpen()) return std::nullopt;
    CValidatorWorkers workers(style, threads, &slices);
    if (!workers.Threaded()) return std::nullopt;
    CRecordFinder finder(slices, workers);
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &CRecordFinder::Guarded<&CRecordFinder::Start, const xmlChar*, const xmlChar*,
                                                 const xmlChar*, int, const xmlChar**, int, int, const xmlChar**>;
    sax.endElementNs =
        &CRecordFinder::Guarded<&CRecordFinder::End, const xmlChar*, const xmlChar*, const xmlChar*>;
    bool wellFormed = false, noMemory = false;
    CParserError why;
    const bool opened = Pump(&sax, &finder, {}, &path, &finder.ctxt, &wellFormed, &why, &noMemory, stop);
    bool whole = opened && !finder.lost && (finder.refused || (wellFormed && !noMemory && finder.depth == 0));
    // As the streaming pass does, the last batch goes even when empty: a root without records is
    // checked once too.
    if (whole && !finder.refused) finder.Submit();
    CBatchOutcome applied = workers.Finish();
    if (finder.failure) std::rethrow_exception(finder.failure);
    if (XmlHeapRanShort()) {
        applied.ok = false;
        applied.outOfMemory = true;
        return applied;
    }
    if (!whole || (!applied.ok && applied.lost)) return std::nullopt;
    return applied;
}

// compiled is called once the style sheet is compiled (or could not be), when given. Once stop is
// raised the pass reads no further and refuses, its reason unsaid.
bool ValidatorPass(const std::string& xsl, const std::string& path, WString* reason, bool* badStyle,
                   bool* outOfMemory, const std::function<void()>& compiled, const std::atomic<bool>* stop) {
    *badStyle = false;
    if (outOfMemory) *outOfMemory = false;
    CQuietErrors quiet;
    CRaisedErrors raised;
    xmlDocPtr styleDoc = xmlReadMemory(xsl.data(), static_cast<int>(xsl.size()), "validator.xsl", nullptr,
                                       kParseOptions);
    xsltStylesheetPtr style = styleDoc ? xsltParseStylesheetDoc(styleDoc) : nullptr;
    if (compiled) compiled();
    if (!style) {
        if (styleDoc) xmlFreeDoc(styleDoc);
        // A style sheet that could not be compiled for want of memory is not a bad one.
        if (outOfMemory && raised.outOfMemory) {
            *outOfMemory = true;
            return false;
        }
        *badStyle = true;
        *reason = TrimmedMessage(quiet.text.c_str());
        return false;
    }
    std::unique_ptr<xsltStylesheet, void (*)(xsltStylesheetPtr)> styleHolder(style, &xsltFreeStylesheet);
    // What the first batch that refused said first; then what libxml2 said, of the batches and the
    // reading. libxslt tells of an allocation that failed only in words.
    auto explain = [&](const CBatchOutcome& applied, bool read) {
        std::string said = applied.messages;
        if (said.empty()) said = applied.raised + raised.text;
        if (said.empty()) said = quiet.text;
        *reason = TrimmedMessage(said.c_str());
        if (outOfMemory)
            *outOfMemory = !read || raised.outOfMemory || applied.outOfMemory ||
                           applied.messages.find("malloc failed") != std::string::npos ||
                           applied.messages.find("out of memory") != std::string::npos;
    };
    if (const unsigned threads = ValidatorThreads(path)) {
        if (const std::optional<CBatchOutcome> applied = ApplyToSlices(style, path, threads, stop)) {
            if (!applied->ok) explain(*applied, true);
            return applied->ok;
        }
        if (stop && *stop) return false;
    }
    // The file is read as a stream: only the root and the batches being checked are trees.
    CScannedFile input;
    input.stop = stop;
    if (!input.file.Open(path)) {
        *reason = Utf8ToW("Cannot open " + path + ": " + input.file.Refusal());
        return false;
    }
    const auto scanRefused = [&] {
        *reason =
            input.scan.Refusal() + FormatW(" at line %d column %d", input.scan.Line(), input.scan.Column());
        return false;
    };
    // The reader asks for its first bytes a few at a time: the start is looked at before it has any.
    {
        std::string head(size_t(std::min<uint64_t>(kChunk, input.file.Size())), '\0');
        if (!input.file.ReadAt(0, head.data(), head.size())) head.clear();
        if (!input.scan.Head(head)) return scanRefused();
    }
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
        xmlReaderForIO(&CScannedFile::Read, nullptr, &input, path.c_str(), nullptr, kExchangeParseOptions),
        &xmlFreeTextReader);
    bool ok = reader != nullptr;
    xmlNodePtr root = nullptr;
    int step = 0;
    while (ok && !XmlHeapRanShort() && (step = xmlTextReaderRead(reader.get())) == 1) {
        if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
            root = xmlTextReaderCurrentNode(reader.get());
            break;
        }
    }
    ok = ok && root != nullptr;
    CBatchOutcome applied;
    if (ok) {
        CValidatorWorkers workers(style, ValidatorThreads(path));
        {
            CValidatorBatches batches(workers.Threaded() || !root->doc ? nullptr : root->doc->dict);
            const bool empty = xmlTextReaderIsEmptyElement(reader.get()) == 1;
            long batchStart = 0;
            bool refused = false;
            step = empty ? 0 : xmlTextReaderRead(reader.get());
            while (ok && !refused && !XmlHeapRanShort() && step == 1 && xmlTextReaderDepth(reader.get()) > 0) {
                if (xmlTextReaderDepth(reader.get()) == 1 &&
                    xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT) {
                    xmlNodePtr record = xmlTextReaderExpand(reader.get());
                    if (!record) {
                        ok = false;
                        break;
                    }
                    if (batches.Size() == 0) batchStart = xmlTextReaderByteConsumed(reader.get());
                    batches.Add(root, record);
                    // Past the record: the reader frees its tree as it goes on.
                    step = xmlTextReaderNext(reader.get());
                    if (batches.Size() == kValidatorBatchRecords ||
                        xmlTextReaderByteConsumed(reader.get()) - batchStart >= kValidatorBatchBytes)
                        refused = !batches.Apply(root, workers);
                    continue;
                }
                step = xmlTextReaderRead(reader.get());
            }
            if (ok && !refused && step >= 0) batches.Apply(root, workers);
            if (step < 0) ok = false;
        }
        applied = workers.Finish();
        ok = ok && applied.ok;
    }
    if (stop && *stop) return false;
    if (!ok && input.scanStopped) return scanRefused();
    if (!ok) explain(applied, reader != nullptr);
    return ok;
}

// The pass with the libraries' heap reserved: where that heap ran short, it refuses for want of
// memory whatever it found.
bool RunValidatorPass(const std::string& xsl, const std::string& path, WString* reason, bool* badStyle,
                      bool* outOfMemory, const std::function<void()>& compiled = {},
                      const std::atomic<bool>* stop = nullptr) {
    const CXmlHeapReserve reserve;
    bool ok = false;
    if (reserve.Held()) {
        ok = ValidatorPass(xsl, path, reason, badStyle, outOfMemory, compiled, stop);
    } else {
        *badStyle = false;
        if (compiled) compiled();
    }
    if (reserve.Held() && !XmlHeapRanShort()) return ok;
    *badStyle = false;
    if (outOfMemory) *outOfMemory = true;
    *reason = u"There is not enough memory to check " + Utf8ToW(path) + u".";
    return false;
}

// Runs a pass on a thread of its own when there is one to be had, and hands back what it threw. A pass
// makes and frees a small tree or record per element, millions of blocks in a large file: on a
// thread of its own they come from an allocator arena of its own, not from the program's heap, which
// a flock in memory leaves in many pieces that slow every allocation several times over. libxml2
// keeps the error handlers a pass sets per thread, so its messages stay its own.
class CApartPass {
public:
    explicit CApartPass(std::function<void()> pass) : m_pass(std::move(pass)) {
        if (!RoomForAnArena()) {
            Run();
            return;
        }
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (...) {
            // No thread, or no memory for one: the pass runs here.
            Run();
        }
    }
    ~CApartPass() {
        if (m_thread.joinable()) m_thread.join();
    }
    static bool RoomForAnArena() { return ArenasWithRoom(1) == 1; }
    CApartPass(const CApartPass&) = delete;
    CApartPass& operator=(const CApartPass&) = delete;
    // Waits for the pass; what it threw is thrown here.
    void Finish() {
        if (m_thread.joinable()) m_thread.join();
        if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    void Run() {
        try {
            m_pass();
        } catch (...) {
            m_failure = std::current_exception();
        }
    }
    std::function<void()> m_pass;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

}  // namespace

bool RunXmlValidator(const std::string& xsl, const std::string& path, WString* reason, bool* badStyle,
                     bool* outOfMemory) {
    bool ok = false;
    CApartPass pass([&] { ok = RunValidatorPass(xsl, path, reason, badStyle, outOfMemory); });
    pass.Finish();
    return ok;
}

CXmlImportChecks CheckXmlImport(const std::string& path, const CXmlSchema* schema, const std::string* xsl,
                                const CXmlAlongside& alongside) {
    CXmlImportChecks checks;
    // One reserve for every pass: where one of them finds the heap short, all of them stop.
    const CXmlHeapReserve reserve;
    if (!reserve.Held()) {
        checks.check.kind = CXmlCheckResult::OutOfMemory;
        return checks;
    }
    // A large file's passes run side by side, each on a thread of its own: they take a few megabytes
    // beside the flock such a file makes (the reading beside them, the flock itself).
    if ((xsl || alongside) && ValidatorThreads(path) > 0 && CApartPass::RoomForAnArena()) {
        // libxslt's message handler is one for the program: the other passes, which set it too, wait
        // until the style sheet is compiled, whose messages are the validator's.
        std::mutex mutex;
        std::condition_variable changed;
        bool compiled = !xsl;
        const auto done = [&] {
            std::lock_guard lock(mutex);
            compiled = true;
            changed.notify_all();
        };
        // The first refusal, the checks' or the validator's, stops the passes that read on: what they
        // would find is never used.
        std::atomic<bool> refused{false};
        std::optional<CApartPass> validator;
        if (xsl)
            validator.emplace([&] {
                try {
                    checks.validated = RunValidatorPass(*xsl, path, &checks.reason, &checks.badStyle,
                                                        &checks.outOfMemory, done, &refused);
                } catch (...) {
                    done();
                    refused = true;
                    throw;
                }
                if (!checks.validated) refused = true;
            });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return compiled; });
        }
        std::optional<CApartPass> beside;
        if (alongside) {
            beside.emplace([&] { alongside(refused); });
            checks.ranAlongside = true;
        }
        // However the checks end, the pass beside them is told before it is waited for.
        struct Refuse {
            std::atomic<bool>& flag;
            ~Refuse() { flag = true; }
        } refuseOnLeaving{refused};
        CApartPass check([&] { checks.check = CheckXmlFile(path, schema); });
        check.Finish();
        if (checks.check.kind == CXmlCheckResult::Ok) {
            if (validator) validator->Finish();
            if (beside) beside->Finish();
            return checks;
        }
        refused = true;
        // A refused file says only why the checks refused it; what the other passes threw is theirs.
        for (std::optional<CApartPass>* pass : {&validator, &beside}) {
            try {
                if (*pass) (*pass)->Finish();
            } catch (const std::bad_alloc&) {
            }
        }
        checks.validated = true;
        checks.reason.clear();
        checks.badStyle = checks.outOfMemory = false;
        return checks;
    }
    // A smaller file's passes run one after the other: libxml2 does not survive every allocation that
    // fails, and only one pass at a time keeps where memory runs short the same from run to run.
    CApartPass check([&] { checks.check = CheckXmlFile(path, schema); });
    check.Finish();
    if (checks.check.kind == CXmlCheckResult::Ok && xsl) {
        CApartPass validator([&] {
            checks.validated =
                RunValidatorPass(*xsl, path, &checks.reason, &checks.badStyle, &checks.outOfMemory);
        });
        validator.Finish();
    }
    return checks;
}
