/*
 * Implements the page setup record: copying, the six distances, header and footer expansion and
 * placement, and the file form. LayoutHeaderFooter splits each template at its tabs with
 * SplitTemplate, expands each part through ExpandTemplate, which hands every ampersand code to the
 * virtual ExpandCode, and places the parts from the margins and the caller's width measure.
 * Serialize writes the two printer blocks as counted byte runs, then the distances and centring
 * flags as 16-bit pairs, then the two templates, and loading reads them back in the same order.
 * SetDistances and storing share IsStorableDistance, so a stored value always fits 16 bits.
 */
#include "document/core/page_setup.h"

#include <algorithm>

IMPLEMENT_SERIAL(CPageSetup, CCmdTarget, VERSIONABLE_SCHEMA | 1)

BEGIN_INTERFACE_MAP(CPageSetup, CCmdTarget)
INTERFACE_PART(IID_IPageSetup, m_xPageSetup)
INTERFACE_PART(IID_ISupportErrorInfo, m_xSupportErrorInfo)
END_INTERFACE_MAP()

namespace {

// DEVMODEW: dmSize and dmDriverExtra follow the 32-character device name and two version words.
constexpr size_t kDevModeSizeAt = 68;
constexpr size_t kDevModeExtraAt = 70;

// The count to store for the DEVMODE block is dmSize plus dmDriverExtra, each read as a
// little-endian 16-bit word. For example, dmSize 220 and dmDriverExtra 100 in a 400-byte block
// give 320.
uint32_t DevModeLength(const std::vector<uint8_t>& dm) {
    // A block shorter than 72 bytes cannot hold both words, so it is stored whole.
    if (dm.size() < kDevModeExtraAt + 2) return uint32_t(dm.size());
    uint32_t n = uint32_t(dm[kDevModeSizeAt] | dm[kDevModeSizeAt + 1] << 8) +
                 uint32_t(dm[kDevModeExtraAt] | dm[kDevModeExtraAt + 1] << 8);
    // Size fields that claim more than the block holds would send bytes from beyond it.
    return n <= dm.size() ? n : uint32_t(dm.size());
}

// Writes the count and then that many bytes. n must not exceed block.size(), which DevModeLength
// ensures for m_devMode and which holds for m_devNames because its own size is passed.
void StoreBlock(CArchive& ar, const std::vector<uint8_t>& block, uint32_t n) {
    ar << n;
    if (n) ar.Write(block.data(), n);
}

void LoadBlock(CArchive& ar, std::vector<uint8_t>& block) {
    uint32_t n;
    ar >> n;
    if (n == 0) return;  // keeps what the record holds
    ar.CheckAvailable(n);
    std::vector<uint8_t> loaded(n);
    ar.Read(loaded.data(), n);
    // The block is replaced only once the read has returned, so a read that throws leaves the old
    // bytes in place.
    block = std::move(loaded);
}

// The check comes before anything is written, so a value that does not fit never leaves half a
// pair in the archive.
void StorePair(CArchive& ar, int32_t low, int32_t high) {
    if (!CPageSetup::IsStorableDistance(low) || !CPageSetup::IsStorableDistance(high))
        throw CArchiveException(CArchiveException::genericException);
    ar << uint16_t(low) << uint16_t(high);
}

// A flag read from a file goes back as it came; any other true value as 1.
int32_t FlagToStore(int32_t flag) {
    // 0 and 1 stay as they are. -1 and 70000 are not storable, so each goes out as 1 instead of
    // throwing.
    return CPageSetup::IsStorableDistance(flag) ? flag : 1;
}

// The values are zero-extended, so each loaded value lies in 0..65535 and storing it again cannot
// throw.
void LoadPair(CArchive& ar, int32_t& low, int32_t& high) {
    uint16_t lo, hi;
    ar >> lo >> hi;
    low = lo;
    high = hi;
}

}  // namespace

// The header puts the path on the left, the title in the centre and the date on the right. The
// footer has empty left and right parts and "Page n" in the centre.
CPageSetup::CPageSetup() : m_strHeader(u"&F\t&T\t&D"), m_strFooter(u"\tPage &P\t") {
    EnableAutomation();
}

// The base part is copied first, then this object enables its own automation interfaces, and only
// then are the fields taken.
CPageSetup::CPageSetup(const CPageSetup& other) : CCmdTarget(other) {
    EnableAutomation();
    CopyFields(other);
}

CPageSetup& CPageSetup::operator=(const CPageSetup& other) {
    // Only the fields are assigned. The base part and the interface members keep this object's
    // identity.
    if (this != &other) CopyFields(other);
    return *this;
}

void CPageSetup::CopyFields(const CPageSetup& other) {
    m_devMode = other.m_devMode;
    m_devNames = other.m_devNames;
    m_nTopMargin = other.m_nTopMargin;
    m_nLeftMargin = other.m_nLeftMargin;
    m_nRightMargin = other.m_nRightMargin;
    m_nBottomMargin = other.m_nBottomMargin;
    m_nHeaderDistance = other.m_nHeaderDistance;
    m_nFooterDistance = other.m_nFooterDistance;
    m_strHeader = other.m_strHeader;
    m_strFooter = other.m_strFooter;
    m_bCenterVertically = other.m_bCenterVertically;
    m_bCenterHorizontally = other.m_bCenterHorizontally;
    m_strPrintSetup = other.m_strPrintSetup;
    m_nSavedOriginX = other.m_nSavedOriginX;
    m_nSavedOriginY = other.m_nSavedOriginY;
}

HRESULT CPageSetup::XPageSetup::get_Application(IDispatch** ppApplication) {
    if (ppApplication == nullptr) return E_POINTER;
    *ppApplication = nullptr;
    // The out pointer is cleared first, so it is null when nothing fills it.
    return Dual([&] { AfxOleGetApplicationDual(reinterpret_cast<void**>(ppApplication)); });
}

bool CPageSetup::SetDistances(int32_t top, int32_t left, int32_t right, int32_t bottom, int32_t header,
                              int32_t footer) {
    // All six values are checked before any is set, so one bad value leaves every old distance in
    // place.
    for (int32_t v : {top, left, right, bottom, header, footer})
        if (!IsStorableDistance(v)) return false;
    m_nTopMargin = top;
    m_nLeftMargin = left;
    m_nRightMargin = right;
    m_nBottomMargin = bottom;
    m_nHeaderDistance = header;
    m_nFooterDistance = footer;
    return true;
}

void CPageSetup::SplitTemplate(WStringView text, WString& left, WString& centre, WString& right) {
    size_t first = text.find(u'\t');
    if (first == WStringView::npos) {
        left.clear();
        centre.clear();
        right = WString(text);
        return;
    }
    size_t last = text.rfind(u'\t');
    left = WString(text.substr(0, first));
    // With one tab the first and last tab are the same, so the centre is empty: "a\tb" gives left
    // "a", centre "" and right "b". With three tabs the middle ones stay in the centre:
    // "a\tb\tc\td" gives centre "b\tc".
    centre = WString(text.substr(first + 1, last > first ? last - first - 1 : 0));
    right = WString(text.substr(last + 1));
}

WString CPageSetup::ExpandCode(char16_t code, const CHeaderFooterContext& context) const {
    switch (code) {
        case u'&':
            return u"&";
        case u'D':
            return context.date;
        case u'F':
            return context.path;
        case u'K': {
            const size_t cr = context.address.find(u'\r');
            // The address is cut at its first carriage return: "Farm\r\nLane" gives "Farm".
            return cr == WString::npos ? context.address : context.address.substr(0, cr);
        }
        case u'N':
            return FormatW("%d", context.pageCount);
        case u'O': {
            const size_t lf = context.address.find(u'\n');
            if (lf == WString::npos) return context.address;
            // The carriage return before the line feed goes with it; a bare line feed cuts there.
            const size_t end = lf > 0 && context.address[lf - 1] == u'\r' ? lf - 1 : lf;
            // "Farm\r\nLane" gives "Farm", and "A\nB" gives "A". An address without a line feed is
            // returned whole.
            return context.address.substr(0, end);
        }
        case u'P':
            return FormatW("%d", context.page);
        case u'T':
            return context.title;
        default:
            // Codes are case-sensitive, and an unknown letter is dropped together with its
            // ampersand: "&X" and "&p" both give nothing.
            return {};
    }
}

WString CPageSetup::ExpandTemplate(WStringView part, const CHeaderFooterContext& context) const {
    WString out;
    size_t at = 0;
    // Literal text is copied up to each ampersand, then the ampersand and its code letter are
    // skipped as a pair. For example, "&&P" gives "&" and then a literal "P", that is "&P".
    while (at < part.size()) {
        const size_t amp = part.find(u'&', at);
        if (amp == WStringView::npos) {
            out += part.substr(at);
            break;
        }
        out += part.substr(at, amp - at);
        if (amp + 1 >= part.size()) break;  // a last ampersand expands to nothing
        out += ExpandCode(part[amp + 1], context);
        at = amp + 2;
    }
    return out;
}

std::vector<CHeaderFooterText> CPageSetup::LayoutHeaderFooter(
    int paperWidth, int paperHeight, const CHeaderFooterContext& context,
    const std::function<int(const WString&)>& textWidth) const {
    std::vector<CHeaderFooterText> texts;
    const struct {
        const WString* text;
        int y;
    } lines[] = {{&m_strHeader, m_nHeaderDistance}, {&m_strFooter, paperHeight - m_nFooterDistance}};
    for (const auto& line : lines) {
        WString left, centre, right;
        SplitTemplate(*line.text, left, centre, right);
        left = ExpandTemplate(left, context);
        centre = ExpandTemplate(centre, context);
        right = ExpandTemplate(right, context);
        // The centre part is centred on the whole paper width, not between the margins, and the
        // right part ends at the right margin. For example, paper 850 wide, right margin 75 and a
        // right text 200 wide give x 575; a centre text 300 wide gives x 275.
        const int centreX = (paperWidth - textWidth(centre)) / 2;
        const int rightX = paperWidth - m_nRightMargin - textWidth(right);
        // The result always holds six entries: header left, centre and right, then footer left,
        // centre and right.
        texts.push_back({std::move(left), m_nLeftMargin, line.y});
        texts.push_back({std::move(centre), centreX, line.y});
        texts.push_back({std::move(right), rightX, line.y});
    }
    return texts;
}

void CPageSetup::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreBlock(ar, m_devMode, DevModeLength(m_devMode));
        StoreBlock(ar, m_devNames, uint32_t(m_devNames.size()));
        // The pair order (top and bottom, left and right, header and footer, then the flags) must
        // match the load branch exactly.
        StorePair(ar, m_nTopMargin, m_nBottomMargin);
        StorePair(ar, m_nLeftMargin, m_nRightMargin);
        StorePair(ar, m_nHeaderDistance, m_nFooterDistance);
        // The flags go through FlagToStore, so a true value outside 0..65535 is stored as 1
        // instead of throwing.
        StorePair(ar, FlagToStore(m_bCenterVertically), FlagToStore(m_bCenterHorizontally));
        // m_strPrintSetup and the saved origin are not written.
        ar << m_strHeader << m_strFooter;
    } else {
        LoadBlock(ar, m_devMode);
        LoadBlock(ar, m_devNames);
        LoadPair(ar, m_nTopMargin, m_nBottomMargin);
        LoadPair(ar, m_nLeftMargin, m_nRightMargin);
        LoadPair(ar, m_nHeaderDistance, m_nFooterDistance);
        LoadPair(ar, m_bCenterVertically, m_bCenterHorizontally);
        ar >> m_strHeader >> m_strFooter;
    }
}
