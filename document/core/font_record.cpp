/*
 * Converts fonts between a LOGFONTW and their fixed 60-byte stored form, and picks a desktop face
 * to show a stored face name in. FromBytes remembers the face bytes and the name they gave.
 * ToBytes writes those bytes back unchanged while the name still matches, so only an edited name
 * is encoded again. DesktopFaceName tries the stored name first, then the first installed face of
 * the group whose Windows list holds that name.
 */
#include "document/core/font_record.h"

#include <algorithm>
#include <vector>

#include "platform/archive.h"

namespace {

// The order is little-endian: 400 is written as 90 01 00 00.
void Put32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}
int32_t Get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

WString CFontRecord::GetFaceName() const {
    const char16_t* end = std::find(m_lf.lfFaceName, m_lf.lfFaceName + LF_FACESIZE, u'\0');
    return WString(m_lf.lfFaceName, end);
}

void CFontRecord::SetFaceName(WStringView name) {
    std::fill(std::begin(m_lf.lfFaceName), std::end(m_lf.lfFaceName), u'\0');
    // Zeroing first leaves a NUL after the copied characters and clears what is left of a longer
    // old name.
    std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), m_lf.lfFaceName);
}

std::array<uint8_t, CFontRecord::kStoredSize> CFontRecord::ToBytes() const {
    std::array<uint8_t, kStoredSize> b{};
    Put32(&b[0], m_lf.lfHeight);
    Put32(&b[4], m_lf.lfWidth);
    Put32(&b[8], m_lf.lfEscapement);
    Put32(&b[12], m_lf.lfOrientation);
    Put32(&b[16], m_lf.lfWeight);
    // Five 32-bit fields fill bytes 0 to 19, these eight single bytes fill 20 to 27 in LOGFONT
    // order, and the face fills 28 to 59.
    const uint8_t flags[] = {m_lf.lfItalic,  m_lf.lfUnderline,     m_lf.lfStrikeOut,
                             m_lf.lfCharSet, m_lf.lfOutPrecision,  m_lf.lfClipPrecision,
                             m_lf.lfQuality, m_lf.lfPitchAndFamily};
    std::copy(std::begin(flags), std::end(flags), &b[20]);
    WString face = GetFaceName();
    if (m_hasRead && face == m_faceNameRead) {
        std::copy(m_faceRead.begin(), m_faceRead.end(), &b[28]);
    } else {
        std::string ansi = WToAnsi(face);
        // The name is cut to 31 bytes so that at least one zero byte ends it.
        ansi.resize(std::min(ansi.size(), kFaceBytes - 1));
        std::copy(ansi.begin(), ansi.end(), &b[28]);  // the rest stays zero
    }
    return b;
}

void CFontRecord::FromBytes(std::span<const uint8_t, kStoredSize> b) {
    m_lf.lfHeight = Get32(&b[0]);
    m_lf.lfWidth = Get32(&b[4]);
    m_lf.lfEscapement = Get32(&b[8]);
    m_lf.lfOrientation = Get32(&b[12]);
    m_lf.lfWeight = Get32(&b[16]);
    m_lf.lfItalic = b[20];
    m_lf.lfUnderline = b[21];
    m_lf.lfStrikeOut = b[22];
    m_lf.lfCharSet = b[23];
    m_lf.lfOutPrecision = b[24];
    m_lf.lfClipPrecision = b[25];
    m_lf.lfQuality = b[26];
    m_lf.lfPitchAndFamily = b[27];
    std::copy(b.begin() + 28, b.end(), m_faceRead.begin());
    // A name that fills all 32 bytes has no room for its NUL: its last byte is dropped.
    auto end = std::find(m_faceRead.begin(), m_faceRead.end() - 1, uint8_t(0));
    SetFaceName(AnsiToW(std::string(m_faceRead.begin(), end)));
    // The name is taken after SetFaceName so that ToBytes compares against the same conversion and
    // truncation, and an unedited name counts as unchanged.
    m_faceNameRead = GetFaceName();
    m_hasRead = true;
}

void CFontRecord::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        auto b = ToBytes();
        ar.Write(b.data(), b.size());
    } else {
        std::array<uint8_t, kStoredSize> b;
        ar.Read(b.data(), b.size());
        FromBytes(b);
    }
}

namespace {

struct CFaceKind {
    std::vector<const char16_t*> windows;
    std::vector<const char16_t*> desktop;
};

const CFaceKind kFaceKinds[] = {
    {{u"System", u"MS Shell Dlg", u"MS Shell Dlg 2", u"MS Sans Serif", u"Microsoft Sans Serif", u"Tahoma",
      u"Segoe UI", u"Arial", u"Verdana", u"Helvetica", u"Small Fonts"},
     {u"DejaVu Sans", u"Liberation Sans", u"Noto Sans", u"Cantarell", u"Sans"}},
    {{u"Times New Roman", u"MS Serif", u"Times", u"Georgia", u"Book Antiqua", u"Garamond"},
     {u"Liberation Serif", u"DejaVu Serif", u"Noto Serif", u"Serif"}},
    {{u"Courier New", u"Courier", u"Fixedsys", u"Terminal", u"Lucida Console", u"Consolas"},
     {u"Liberation Mono", u"DejaVu Sans Mono", u"Noto Mono", u"Monospace"}},
};

}  // namespace

WString DesktopFaceName(WStringView stored, const std::function<bool(WStringView)>& installed,
                        WStringView interfaceFace) {
    // An empty name gives empty without asking installed.
    if (stored.empty()) return {};
    if (installed(stored)) return WString(stored);
    for (const CFaceKind& kind : kFaceKinds) {
        const bool known = std::any_of(kind.windows.begin(), kind.windows.end(),
                                       [&](const char16_t* name) { return EqualsNoCase(stored, name); });
        // Only the first group that lists the name is used, and if none of its desktop faces is
        // installed the result is empty. Example: "Arial" missing with only "Liberation Sans"
        // installed gives "Liberation Sans".
        if (!known) continue;
        if (EqualsNoCase(stored, u"System") && !interfaceFace.empty() && installed(interfaceFace))
            return WString(interfaceFace);
        for (const char16_t* face : kind.desktop)
            if (installed(face)) return face;
        return {};
    }
    return {};
}
