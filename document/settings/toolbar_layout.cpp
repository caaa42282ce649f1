/*
 * Keeps the Standard toolbar's button order while it is customised. The free functions compute the
 * show-me pointer's path, a command's menu path, the view switch a show-me request needs first,
 * and the parsed form of a show-me link. CToolbarLayout holds the current positions and a copy of
 * the starting ones. Add accepts only what GetAvailable offers, so each catalogue button appears
 * on the bar at most once, while separators may repeat.
 */
#include "document/settings/toolbar_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/core/command_ids.h"
#include "document/settings/bar_rules.h"

CToolbarLayout::CToolbarLayout(std::vector<int> current)
    : m_current(std::move(current)), m_original(m_current) {}

// Built fresh on each call from kStandardCatalogue and the current bar, so a removed button is
// offered again at once.
std::vector<int> CToolbarLayout::GetAvailable() const {
    std::vector<int> available{kSeparator};
    for (const CBarButton& button : kStandardCatalogue)
        if (std::find(m_current.begin(), m_current.end(), button.command) == m_current.end())
            available.push_back(button.command);
    return available;
}

bool CToolbarLayout::IsAvailable(int command) const {
    const std::vector<int> available = GetAvailable();
    return std::find(available.begin(), available.end(), command) != available.end();
}

bool CToolbarLayout::Add(int command, size_t position) {
    // position may equal the size, which appends. A button already on the bar is refused, while
    // kSeparator is always available.
    if (position > m_current.size() || !IsAvailable(command)) return false;
    m_current.insert(m_current.begin() + std::ptrdiff_t(position), command);
    return true;
}

bool CToolbarLayout::Remove(size_t position) {
    if (position >= m_current.size()) return false;
    m_current.erase(m_current.begin() + std::ptrdiff_t(position));
    return true;
}

bool CToolbarLayout::MoveUp(size_t position) {
    // Position 0 has nothing before it to swap with; MoveDown likewise refuses the last position.
    if (position == 0 || position >= m_current.size()) return false;
    std::swap(m_current[position - 1], m_current[position]);
    return true;
}

bool CToolbarLayout::MoveDown(size_t position) {
    if (position + 1 >= m_current.size()) return false;
    std::swap(m_current[position], m_current[position + 1]);
    return true;
}

// ---- the show-me pointer ------------------------------------------------------------------------

std::vector<CPointerPoint> SmoothPointerPath(CPointerPoint start, int left, int top, int right, int bottom) {
    // The edges are put in order so that a rectangle given right to left or bottom to top still
    // works; right and bottom count as outside.
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const auto inside = [&](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
    std::vector<CPointerPoint> path;
    if (inside(start.x, start.y)) return path;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double dx = std::abs(cx - start.x), dy = std::abs(cy - start.y);
    // Five pixels along the line to the centre; a level line has no slope to divide by.
    double stepY = dy == 0 ? 0.0 : 5.0 / std::sqrt(dx * dx / (dy * dy) + 1);
    double stepX = std::sqrt(25.0 - stepY * stepY);
    // The magnitudes came from abs, so the signs are set here to point towards the centre.
    if (start.x > cx) stepX = -stepX;
    if (start.y > cy) stepY = -stepY;
    double x = start.x, y = start.y;
    // The centre is inside, so the walk ends within the distance to it.
    const size_t limit = size_t(std::hypot(dx, dy) / 5.0) + 2;
    while (path.size() < limit) {
        x += stepX;
        y += stepY;
        // Each stop is truncated to int, while x and y keep their fractions, so the error does not
        // build up from one step to the next.
        path.push_back({int(x), int(y)});
        if (inside(int(x), int(y))) return path;
    }
    // A target narrower than a step is passed over: the pointer ends on its centre.
    path.push_back({cx, cy});
    return path;
}

namespace {

// Searches depth first. An index is pushed before its item is tried and popped when neither the
// item nor its sub-menu holds the command, so on success path holds one index per level. Only
// items without sub-items are compared by command.
bool FindPath(const std::vector<CMenuNode>& items, int command, std::vector<int>& path) {
    for (size_t i = 0; i < items.size(); ++i) {
        path.push_back(int(i));
        if (items[i].items.empty() ? items[i].command == command : FindPath(items[i].items, command, path))
            return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

std::vector<int> FindMenuPath(const std::vector<CMenuNode>& top, int command) {
    std::vector<int> path;
    if (!FindPath(top, command, path)) path.clear();
    return path;
}

int ShowMeSwitchCommand(int activeKind, int mask, int command) {
    // Returns 0 when the active kind is in the mask. Otherwise record view, flock list and
    // pedigree are tried in that order; for example, mask 6 (flock list and report) gives
    // ID_VIEW_FLOCK.
    if (activeKind & mask) return 0;
    if (mask & SHOWME_RECORD_VIEW) return ID_VIEW_SHEEP;
    if (mask & SHOWME_FLOCK_LIST) return ID_VIEW_FLOCK;
    if (mask & SHOWME_PEDIGREE) return ID_VIEW_ANTECEDANTS;
    return command;
}

namespace {

// A decimal number of at most six digits that fills the text.
std::optional<int> LinkNumber(std::string_view text) {
    // At most six digits keep the value below 1000000, so it cannot overflow int. Empty text or
    // any sign, space or letter gives nullopt.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<CShowMeLink> ParseShowMeLink(std::string_view href) {
    constexpr std::string_view kScheme = "showme:";
    // The scheme and the kind are matched case-sensitively. Example: "showme:menu/3/120" gives
    // menu true, barOrMask 3 and command 120, and "showme:button/0/120" gives menu false with bar
    // 0.
    if (href.substr(0, kScheme.size()) != kScheme) return std::nullopt;
    href.remove_prefix(kScheme.size());
    CShowMeLink link;
    if (href.substr(0, 7) == "button/") {
        href.remove_prefix(7);
    } else if (href.substr(0, 5) == "menu/") {
        link.menu = true;
        href.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    const size_t slash = href.find('/');
    // Only the first slash splits the text; any further slash ends up in the command text, and
    // LinkNumber rejects it.
    if (slash == std::string_view::npos) return std::nullopt;
    const auto first = LinkNumber(href.substr(0, slash));
    const auto command = LinkNumber(href.substr(slash + 1));
    // Commands are 16-bit numbers; a menu's mask names the four kinds of view.
    if (!first || !command || *command == 0 || *command > 0xFFFF) return std::nullopt;
    // The mask may combine the four kinds, so 15 is its largest accepted value.
    if (link.menu && *first > (SHOWME_RECORD_VIEW | SHOWME_FLOCK_LIST | SHOWME_REPORT_VIEW | SHOWME_PEDIGREE))
        return std::nullopt;
    link.barOrMask = *first;
    link.command = *command;
    return link;
}
