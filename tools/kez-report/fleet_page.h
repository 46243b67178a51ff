// The fleet page: what a reader of the fleet wants first. Per measure p50/p90/p99 with units
// and a distribution drawn as a CDF; the breakdown by --by; a line per day; the worst calls
// linked to their own record pages, written beside the page; --compare side by side. Inline
// SVG, no script, no outside resource.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_PAGE_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_FLEET_PAGE_H

#include <ostream>
#include <string>

#include "fleet_groups.h"
#include "fleet_summary.h"

namespace kez::report {

// pagePath names the page's file: the worst calls' pages go beside it, as PAGE-call-N.html.
// False with error set when one of those cannot be written.
bool WriteFleetPage(std::ostream& out, const std::string& pagePath, const std::string& source,
                    const FleetSummary& fleet, const FleetGroups& groups, std::string& error);

// The name of the worst call's page (1-based) beside the page at pagePath.
std::string WorstCallPagePath(const std::string& pagePath, std::size_t n);

}  // namespace kez::report

#endif
