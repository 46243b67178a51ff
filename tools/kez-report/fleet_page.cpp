#include "fleet_page.h"

namespace kezreport {

std::string WorstCallPagePath(const std::string& pagePath, std::size_t n) {
    std::string base = pagePath;
    const std::size_t slash = base.find_last_of("/\\");
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return base + "-call-" + std::to_string(n) + ".html";
}

bool WriteFleetPage(std::ostream& out, const std::string&, const std::string& source, const FleetSummary& fleet,
                    const FleetGroups&, std::string&) {
    fleet.WriteHtml(out, source);
    return true;
}

}  // namespace kezreport
