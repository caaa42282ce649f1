/*
 * Expands a header or footer template for one page by copying its text and replacing each &-code
 * with a value from the context.
 */
#include "document/settings/page_text.h"

#include "platform/oledate.h"

WString ExpandPageCodes(WStringView part, const CPageTextContext& context) {
    WString out;
    for (size_t i = 0; i < part.size(); ++i) {
        if (part[i] != u'&') {
            out += part[i];
            continue;
        }
        // A lone & at the end is dropped.
        if (++i >= part.size()) break;
        switch (part[i]) {
            case u'&':
                out += u'&';
                break;
            case u'D':
                out += context.date.empty() ? COleDateTime::GetCurrentTime().Format("%x") : context.date;
                break;
            case u'F':
                out += context.path;
                break;
            case u'K':
                out += context.address.substr(0, context.address.find(u'\r'));
                break;
            case u'N':
                out += IntToW(context.pages);
                break;
            case u'O': {
                const size_t lf = context.address.find(u'\n');
                // Takes the address up to its first LF, less the character before it:
                // "Farm\r\nRoad" gives "Farm", and an LF at the start gives nothing.
                out += lf == WString::npos ? context.address : context.address.substr(0, lf ? lf - 1 : 0);
                break;
            }
            case u'P':
                out += IntToW(context.page);
                break;
            case u'T':
                out += context.title;
                break;
            default:
                break;
        }
    }
    return out;
}
