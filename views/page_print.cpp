/*
 * Draws a printed page's header and footer on a DC and returns the rectangle left for the body
 * inside the margins. All distances in the page setup are in hundredths of an inch and are turned
 * into device units through the DC's ppi. The DC's font and text colour are changed only while the
 * two lines are drawn, then put back.
 */
#include "views/page_print.h"

#include <wx/font.h>

#include "document/core/ui/wx_strings.h"

wxRect PrintPageFrame(wxDC& dc, const CPageSetup& setup, const CPageTextContext& context, const wxSize& ppi,
                      const wxRect& paper) {
    // The axes convert separately because ppi can differ per axis: at 600 ppi, 50 hundredths
    // become 50 × 600 / 100 = 300 device units.
    const auto px = [&](int hundredths) { return hundredths * ppi.x / 100; };
    const auto py = [&](int hundredths) { return hundredths * ppi.y / 100; };
    const wxFont previous = dc.GetFont();
    dc.SetFont(wxFont(wxFontInfo(12).Family(wxFONTFAMILY_ROMAN).FaceName("Times New Roman")));
    const wxColour text = dc.GetTextForeground();
    dc.SetTextForeground(*wxBLACK);
    const int headerY = paper.y + py(setup.m_nHeaderDistance);
    // Subtracting the character height puts the bottom of the footer line, not its top, at the
    // footer distance from the paper's bottom edge.
    const int footerY = paper.GetBottom() - py(setup.m_nFooterDistance) - dc.GetCharHeight();
    for (const auto& [templ, y] :
         {std::pair{setup.m_strHeader, headerY}, std::pair{setup.m_strFooter, footerY}}) {
        WString left, centre, right;
        CPageSetup::SplitTemplate(templ, left, centre, right);
        const wxString l = ToWx(ExpandPageCodes(left, context));
        const wxString c = ToWx(ExpandPageCodes(centre, context));
        const wxString r = ToWx(ExpandPageCodes(right, context));
        dc.DrawText(l, paper.x + px(setup.m_nLeftMargin), y);
        // The centre part is centred on the whole paper width, not on the space between the
        // margins.
        dc.DrawText(c, paper.x + (paper.width - dc.GetTextExtent(c).x) / 2, y);
        dc.DrawText(r, paper.GetRight() - px(setup.m_nRightMargin) - dc.GetTextExtent(r).x, y);
    }
    dc.SetTextForeground(text);
    dc.SetFont(previous);
    // For example, at 100 ppi with 100-hundredth side margins on an 850-wide paper, the body
    // starts 100 in and is 650 wide.
    return wxRect(paper.x + px(setup.m_nLeftMargin), paper.y + py(setup.m_nTopMargin),
                  paper.width - px(setup.m_nLeftMargin + setup.m_nRightMargin),
                  paper.height - py(setup.m_nTopMargin + setup.m_nBottomMargin));
}
