// Internal to the host kit: the missing folders of a log's path, made with the rules of the
// files beside a log. A folder the kit makes is the user's alone (0700 on Unix), is never
// reached through a link, and one found in its place that belongs to another user is
// refused, as is a folder of another user to make them in: such a user could swap the
// folders under the log later.
#ifndef KEZTRACE2_HOST_PLATFORM_MAKE_FOLDERS_H
#define KEZTRACE2_HOST_PLATFORM_MAKE_FOLDERS_H

#include <filesystem>
#include <string>

namespace kez::host {

// Makes every missing folder of `folder`, deepest last. True when there is nothing to make
// or all were made; false with `error` saying which folder and why. A folder that exists
// already is left as it is, whoever owns it: what the host was given stays its choice.
bool MakeMissingFolders(const std::filesystem::path& folder, std::string& error);

}  // namespace kez::host

#endif
