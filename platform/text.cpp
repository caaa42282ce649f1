/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and maps case, compares, collates, trims,
 * splits, formats and parses numbers. ToUpper, ToLower and CompareNoCase share case tables built
 * once on first use by Tables(). The collation keys take their upper-casing from the same tables.
 * Both ANSI conversions go through IconvConvert, which writes '?' for each input unit it cannot
 * convert. Number formatting and parsing use '.' whatever LC_NUMERIC says, and the parsers also
 * read ',' as the decimal mark.
 */
#include "platform/text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Each invalid sequence yields one U+FFFD and advances a single byte, so the bytes after a bad
// lead are examined again as possible leads: "\xC3(" gives U+FFFD then '('.
WString Utf8ToW(std::string_view s) {
    WString out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < n) {
        unsigned c = byte(i);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // The last continuation byte sits at i+extra, which must lie inside s; a sequence cut
        // short by the end of the text fails here.
        bool ok = i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned cc = byte(i + k);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and out-of-range values are invalid.
        static const char32_t minFor[4] = {0, 0x80, 0x800, 0x10000};
        // For example, E0 80 80 decodes to 0, which is below minFor[2] = 0x800, so it is rejected.
        // F4 90 80 80 decodes to 0x110000, which is above the limit and also rejected.
        if (ok && (cp < minFor[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += extra + 1;
        // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // giving high unit 0xD800+0x3D = 0xD83D and low unit 0xDC00+0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string WToUtf8(WStringView s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high unit followed by a low unit combines: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. Any other surrogate becomes U+FFFD, so the output always encodes valid
        // scalar values.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {
// Two tables of 65,536 units each, indexed by the unit itself. A mapping whose result lies outside
// the BMP leaves the unit unchanged. If the C.UTF-8 locale cannot be created, only ASCII letters
// are mapped.
struct CaseTables {
    std::array<char16_t, 0x10000> upper{};
    std::array<char16_t, 0x10000> lower{};
    CaseTables() {
        // C.UTF-8 carries Unicode's simple case mapping and never depends on the user's locale.
        locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        for (unsigned c = 0; c < 0x10000; ++c) {
            char16_t u = static_cast<char16_t>(c), l = static_cast<char16_t>(c);
            if (c >= 0xD800 && c <= 0xDFFF) {
                // surrogates map to themselves
            } else if (loc) {
                wint_t uu = towupper_l(static_cast<wint_t>(c), loc);
                wint_t ll = towlower_l(static_cast<wint_t>(c), loc);
                if (uu < 0x10000) u = static_cast<char16_t>(uu);
                if (ll < 0x10000) l = static_cast<char16_t>(ll);
            } else if (c < 0x80) {
                if (c >= 'a' && c <= 'z') u = static_cast<char16_t>(c - 32);
                if (c >= 'A' && c <= 'Z') l = static_cast<char16_t>(c + 32);
            }
            upper[c] = u;
            lower[c] = l;
        }
        if (loc) freelocale(loc);
    }
};
// A function-local static: the language makes its construction thread-safe on the first call, and
// afterwards it is only read.
const CaseTables& Tables() {
    static const CaseTables t;
    return t;
}
}  // namespace

char16_t ToUpperSimple(char16_t c) {
    return Tables().upper[c];
}
char16_t ToLowerSimple(char16_t c) {
    return Tables().lower[c];
}

WString ToUpper(WStringView s) {
    const auto& t = Tables();
    WString r(s);
    for (auto& c : r) c = t.upper[c];
    return r;
}

WString ToLower(WStringView s) {
    const auto& t = Tables();
    WString r(s);
    for (auto& c : r) c = t.lower[c];
    return r;
}

// Compares units after upper-casing, in code-unit order; when one text is a prefix of the other,
// the shorter sorts first. "abc" against "ABD" gives -1 at the third unit, and "ab" against "ABC"
// gives -1 on length.
int CompareNoCase(WStringView a, WStringView b) {
    const auto& t = Tables();
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = t.upper[a[i]], y = t.upper[b[i]];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// strxfrm stops at a NUL, so text holding NULs is transformed piece by piece and the pieces are
// joined with a NUL byte in the key. The result follows the current LC_COLLATE.
void AppendCollationKey(WStringView s, std::string& key) {
    const std::string text = WToUtf8(ToUpper(s));
    // A key runs to several bytes a character (a weight for each level): room for the usual one, so
    // that strxfrm runs once.
    thread_local std::string part;
    // A text with a NUL in it is collated piece by piece.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        // When the text holds no NUL, text.c_str() is used directly and no piece is copied. Empty
        // text takes this path too and appends strxfrm's key for "".
        const bool whole = start == 0 && end == text.size();
        const std::string piece = whole ? std::string() : text.substr(start, end - start);
        const char* from = whole ? text.c_str() : piece.c_str();
        const size_t length = end - start;
        // The first try allows 8 key bytes per text byte plus 16. strxfrm returns the length it
        // needed, without the terminator, so a result that does not fit grows the buffer to n+1
        // and runs it again.
        if (part.size() < length * 8 + 16) part.resize(length * 8 + 16);
        size_t n = std::strxfrm(part.data(), from, part.size());
        if (n >= part.size()) {
            part.resize(n + 1);
            n = std::strxfrm(part.data(), from, part.size());
        }
        key.append(part.data(), n);
        // The loop leaves before pushing a separator, so a key never ends with a NUL added here.
        if (end == text.size()) break;
        key.push_back('\0');
        start = end + 1;
    }
}

std::string CollationKey(WStringView s) {
    std::string key;
    AppendCollationKey(s, key);
    return key;
}

int CompareCollated(WStringView a, WStringView b) {
    const int c = CollationKey(a).compare(CollationKey(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareOrdinal(WStringView a, WStringView b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
// Converts between encodings with iconv; characters the target cannot hold become '?'.
std::string IconvConvert(const char* to, const char* from, const char* in, size_t inLen, size_t unit) {
    // The output starts at four bytes per input byte plus 16 and doubles on E2BIG, keeping the
    // bytes already written. Returns empty when iconv cannot open the conversion. A non-error
    // return from iconv means all input was consumed.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    out.resize(inLen * 4 + 16);
    char* inp = const_cast<char*>(in);
    size_t inLeft = inLen;
    char* outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace one input unit with '?'
        if (outLeft < 4) {
            size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
        }
        if (std::strcmp(to, "UTF-16LE") == 0) {
            *outp++ = '?';
            *outp++ = 0;
            outLeft -= 2;
        } else {
            *outp++ = '?';
            --outLeft;
        }
        // Skips one input unit past the bad one: 2 bytes from UTF-16LE, 1 from Windows-1252. The
        // skip is clamped, so a half unit left at the end still ends the loop.
        size_t skip = unit < inLeft ? unit : inLeft;
        inp += skip;
        inLeft -= skip;
    }
    out.resize(out.size() - outLeft);
    iconv_close(cd);
    return out;
}
}  // namespace

// Units are split into low byte then high byte by hand, so iconv gets UTF-16LE whatever the host's
// byte order.
std::string WToAnsi(WStringView s) {
    if (s.empty()) return std::string();
    std::string le;
    le.reserve(s.size() * 2);
    for (char16_t c : s) {
        le.push_back(static_cast<char>(c & 0xFF));
        le.push_back(static_cast<char>(c >> 8));
    }
    return IconvConvert("WINDOWS-1252", "UTF-16LE", le.data(), le.size(), 2);
}

WString AnsiToW(std::string_view s) {
    if (s.empty()) return WString();
    std::string le = IconvConvert("UTF-16LE", "WINDOWS-1252", s.data(), s.size(), 1);
    WString out;
    out.reserve(le.size() / 2);
    // Rejoins byte pairs into units; an odd trailing byte is dropped.
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(le[i]) |
                                            (static_cast<unsigned char>(le[i + 1]) << 8)));
    return out;
}

// Pure ASCII passes without iconv. Otherwise the round trip must give s back exactly: u"é" becomes
// 0xE9 and back and passes, while a character that comes back as '?' fails.
bool FitsAnsi(WStringView s) {
    for (char16_t c : s)
        if (c >= 0x80) return AnsiToW(WToAnsi(s)) == s;
    return true;
}

// The ranges allowed for the lead byte exclude C0, C1 and F5 to FF. The second-byte bounds shut
// out overlong forms after E0 and F0, surrogates after ED (ED A0 80 fails), and values above
// U+10FFFF after F4.
bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t more = 0;
        unsigned low = 0x80, high = 0xBF;  // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Fails on a sequence cut short: fewer than `more` bytes remain after the lead.
        if (n - i <= more) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (size_t k = 2; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

std::string CodePageToAnsi(std::string_view s, unsigned codePage) {
    // Code page 1252 is passed through as it is. Other code pages are named "CPnnn" for iconv, and
    // 65001 is named "UTF-8".
    if (s.empty() || codePage == 1252) return std::string(s);
    const std::string from = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("WINDOWS-1252", from.c_str());
    // Opening the conversion first means a code page iconv does not know gives back the input
    // unchanged, instead of IconvConvert's empty result.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(s);
    iconv_close(cd);
    return IconvConvert("WINDOWS-1252", from.c_str(), s.data(), s.size(), 1);
}

namespace {
// Only these six ASCII blanks count; U+00A0 and other Unicode spaces are kept.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}
}  // namespace

WString TrimLeft(WStringView s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return WString(s.substr(i));
}

WString TrimRight(WStringView s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return WString(s.substr(0, n));
}

WString Trim(WStringView s) {
    return TrimLeft(TrimRight(s));
}

bool IsBlankText(WStringView s) {
    for (const char16_t c : s)
        if (!IsBlank(c)) return false;
    return true;
}

// Text with k separators gives k+1 parts, and adjacent separators give empty parts. "a,,b" gives
// "a", "", "b", and empty text gives one empty part.
std::vector<WString> Split(WStringView s, char16_t sep) {
    std::vector<WString> parts;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Only one digit is read after '%'. "%10" gives args[0] followed by '0'. A digit with no matching
// argument, such as "%3" with two args, is copied as it is.
WString FormatPlaceholders(WStringView fmt, const std::vector<WString>& args) {
    WString out;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] == u'%' && i + 1 < fmt.size() && fmt[i + 1] >= u'1' && fmt[i + 1] <= u'9') {
            size_t k = static_cast<size_t>(fmt[i + 1] - u'1');
            if (k < args.size()) {
                out += args[k];
                ++i;
                continue;
            }
        }
        out.push_back(fmt[i]);
    }
    return out;
}

WString IntToW(long long v) {
    return Utf8ToW(std::to_string(v));
}

// The output is capped at 511 bytes by buf. Only the first radix string is replaced.
WString DoubleToW(double v, const char* printfFormat) {
    // snprintf follows LC_NUMERIC; swap any decimal comma back to '.'. Asked of nl_langinfo, which
    // threads may call together (localeconv fills one shared structure).
    char buf[512];
    std::snprintf(buf, sizeof buf, printfFormat, v);
    std::string s(buf);
    const char* dp = nl_langinfo(RADIXCHAR);
    if (dp && std::strcmp(dp, ".") != 0) {
        size_t p = s.find(dp);
        if (p != std::string::npos) s.replace(p, std::strlen(dp), ".");
    }
    return Utf8ToW(s);
}

namespace {
// Commas become '.'. Any non-ASCII unit turns the whole result into a one-byte control string that
// neither strtod nor strtoll accepts, so the callers return false.
std::string ToCNumber(WStringView s) {
    std::string a;
    for (char16_t c : s) {
        if (c >= 0x80) return std::string("\x01");
        a.push_back(c == u',' ? '.' : static_cast<char>(c));
    }
    return a;
}

// The "C" locale is created once, so '.' is always the radix here, whatever the current
// LC_NUMERIC.
double StrtodC(const char* p, char** end) {
    static locale_t cloc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(p, end, cloc);
}
}  // namespace

// The trimmed text must be consumed entirely: "1,5" gives 1.5, "1.5x" and empty text give false.
// strtod also accepts forms such as "inf" and hexadecimal.
bool ParseDouble(WStringView s, double& out) {
    std::string a = ToCNumber(Trim(s));
    if (a.empty()) return false;
    char* end = nullptr;
    double v = StrtodC(a.c_str(), &end);
    if (end == a.c_str() || *end != '\0') return false;
    out = v;
    return true;
}

bool ParseInt(WStringView s, long long& out) {
    std::string a = ToCNumber(Trim(s));
    if (a.empty()) return false;
    // strtoll sets errno only on failure, so errno is cleared first for ERANGE to mean this call.
    // Because of the comma mapping, "1,5" stops at '.' and is refused.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(a.c_str(), &end, 10);
    if (end == a.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

long long WToLongLenient(WStringView s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) neg = s[i++] == u'-';
    long long v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        // Digits keep being consumed once v reaches 2^58 but no longer add to it, so v never
        // overflows. "12abc" gives 12, "  +7" gives 7, and "-" gives 0.
        if (v < (1LL << 58)) v = v * 10 + (s[i] - u'0');
        ++i;
    }
    return neg ? -v : v;
}

// Copying stops at the first non-ASCII unit, strtod skips leading blanks and stops at the first
// character it cannot use, and no number at all gives 0.0. "1,5" gives 1.5, but "1,000" gives 1.0.
double WToDoubleLenient(WStringView s) {
    std::string a;
    for (char16_t c : s) {
        if (c >= 0x80) break;
        a.push_back(c == u',' ? '.' : static_cast<char>(c));
    }
    char* end = nullptr;
    double v = StrtodC(a.c_str(), &end);
    return end == a.c_str() ? 0.0 : v;
}

WString FormatW(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The first vsnprintf consumes ap, so the second call needs its own copy. The write of n+1
    // bytes puts its NUL in the string's terminator slot, and a negative n gives an empty result.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
    va_end(ap2);
    return Utf8ToW(s);
}
