// Internal to the host kit: where the running program lives, one implementation per system.
#ifndef KEZTRACE2_HOST_PLATFORM_EXECUTABLE_DIRECTORY_H
#define KEZTRACE2_HOST_PLATFORM_EXECUTABLE_DIRECTORY_H

#include <filesystem>

namespace kez::host {

// The directory of the running executable; empty when it cannot be found.
std::filesystem::path ExecutableDirectory();

}  // namespace kez::host

#endif
