// Opening the record pages written beside a fleet page. Their names follow from the page's, so
// in a folder that others may write (a shared temporary folder) somebody could have put a link
// or a file of theirs there first: a page is written only into a regular file of our own,
// never through a link.
#ifndef KEZTRACE2_TOOLS_KEZ_REPORT_PAGE_FILE_H
#define KEZTRACE2_TOOLS_KEZ_REPORT_PAGE_FILE_H

#include <cstdio>
#include <string>

namespace kez::report {

// Opens utf8Path for writing, emptied; null with the reason in `error` when it cannot, or
// when the name is a link or a file that is not the user's.
std::FILE* OpenPageFile(const std::string& utf8Path, std::string& error);

}  // namespace kez::report

#endif
