/*
 * Builds the Charts page: a chooser between a lambing and a weight chart above a chart window. The
 * chosen kind lives in a static shared by every instance, so the choice carries over when another
 * animal is shown and is reset each time a page is built. Each draw builds the series data for the
 * current sheep, gives the chart its points and one series, then repaints it.
 */
#include "views/record_chart_page.h"

#include <wx/choice.h>
#include <wx/sizer.h>

#include "document/breeding/event_entry.h"
#include "document/core/ui/context_help.h"
#include "document/reports/chart_model.h"
#include "platform/host.h"
#include "platform/message_help.h"
#include "records/app_services.h"
#include "records/sheep.h"
#include "views/chart_wnd.h"

namespace {

constexpr uint32_t kChartColour = 255;  // red
constexpr int32_t kChartHatch = 5;      // diagonal cross

using ChartHelp = CvlControlHelp<IDC_HEADER_TATTOO, IDC_HEADER_SEX, IDC_HEADER_NAME, IDC_HEADER_ONE_OF,
                                 IDC_CHART_KIND, IDC_CHART>;
CVL_HELP_TABLE(ChartHelp::table);
CVL_MESSAGE_HELP(IDS_WEIGHT_NOT_CONVERTED);

}  // namespace

// Shared by every instance of the page.
int CSheepViewChartTab::s_nChartKind = CHART_NONE;

CSheepViewChartTab::CSheepViewChartTab(wxWindow* sheet, CSheepView* view)
    : CSheepViewPage(sheet, view, PAGE_CHARTS, "Charts") {
    // Every newly built page starts with no chart kind chosen.
    s_nChartKind = CHART_NONE;
    auto* top = new wxBoxSizer(wxVERTICAL);
    CreateHeader(top, false);
    m_pKind = new wxChoice(this, IDC_CHART_KIND);
    m_pKind->Append("Lambing");
    m_pKind->Append("Weight");
    top->Add(m_pKind, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    m_pChart = new CChartWnd;
    m_pChart->Create(this, wxRect(0, 0, 320, 200), IDC_CHART);
    top->Add(m_pChart, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(top);
    m_pKind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnKindChanged(); });
    CvlAttachContextHelp(this, ChartHelp::table);
}

void CSheepViewChartTab::ShowSheep(CSheep* sheep) {
    CSheepViewPage::ShowSheep(sheep);
    // Without an animal the chooser is hidden; Layout lets the sizer reflow after the change.
    m_pKind->Show(sheep != nullptr);
    Layout();
    if (!sheep) return;
    // The choice's index doubles as the chart kind, so the entries' order must match CHART_LAMBING
    // and CHART_WEIGHT; a kind outside the entries clears the selection.
    m_pKind->SetSelection(s_nChartKind >= 0 && s_nChartKind < int(m_pKind->GetCount()) ? s_nChartKind
                                                                                         : wxNOT_FOUND);
    DrawChart(sheep);
}

void CSheepViewChartTab::OnKindChanged() {
    // GetSelection gives wxNOT_FOUND when nothing is chosen, and then DrawChart draws nothing.
    s_nChartKind = m_pKind->GetSelection();
    DrawChart(GetCurrentSheep());
}

void CSheepViewChartTab::DrawChart(CSheep* sheep) {
    if (!sheep) return;
    if (s_nChartKind == CHART_LAMBING)
        DrawLambingChart(*sheep);
    else if (s_nChartKind == CHART_WEIGHT)
        DrawWeightChart(*sheep);
    else
        return;
    // Points without a series repaint nothing by themselves; the old animal's chart must go.
    m_pChart->Refresh();
}

void CSheepViewChartTab::DrawLambingChart(const CSheep& sheep) {
    // The wait cursor shows while the chart data is built.
    CCvlWaitCursor wait;
    const CChartSeriesData data = BuildLambingChart(sheep);
    m_pChart->SetPoints(CHART_BARS, data.dates);
    m_pChart->AddSeries(data.values, kChartColour, kChartHatch);
}

void CSheepViewChartTab::DrawWeightChart(const CSheep& sheep) {
    CCvlWaitCursor wait;
    const CChartSeriesData data = BuildWeightChart(sheep, IsUserUnitPounds() ? 1 : 0);
    // A failed weight conversion only warns; the data is still charted.
    if (data.failed) CvlMessageBox(IDS_WEIGHT_NOT_CONVERTED, MB_OK | MB_ICONEXCLAMATION | MB_HELP);
    m_pChart->SetPoints(CHART_LINE, data.dates);
    m_pChart->AddSeries(data.values, kChartColour, kChartHatch);
}
