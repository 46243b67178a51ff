// Internal to the host kit: the note a file listener can write first, saying which
// configuration file the library reads for this executable and the threshold in force, so
// that a log holding only errors says why:
//   ... INFO    4711 [KezTrace2Host] configuration: /opt/app/KezTraceCfg.ini, tracelevel 3: levels 0 to 3 pass
//   ... INFO    4711 [KezTrace2Host] configuration: no /opt/app/KezTraceCfg.ini: only level 0 passes
#ifndef KEZTRACE2_HOST_CONFIG_NOTE_H
#define KEZTRACE2_HOST_CONFIG_NOTE_H

#include <cstdint>
#include <filesystem>
#include <string>

struct IKezLogCallback;

namespace kez::host {

struct ConfigNote {
    std::filesystem::path file;  // KezTraceCfg.ini beside the executable
    bool found = false;          // a regular file of that name
    uint32_t threshold = 0;      // its tracelevel as the library reads it; 0 without one
};

// The file the library reads for the running executable, and its threshold now.
ConfigNote ReadConfigNote();
// The threshold that a "KezTraceCfg.ini" at `file` gives; `found` is false for no regular file.
uint32_t ThresholdOfFile(const std::filesystem::path& file, bool& found);
// The threshold of a configuration file's bytes, read as the Linux library reads them.
uint32_t ThresholdOfText(const std::string& bytes);
// The note's text, without the "[KezTrace2Host] " that WriteConfigNote puts before it.
std::string ConfigNoteText(const ConfigNote& note);
// Hands the note to the listener as one line of level KEZ_LEVEL_INFO.
void WriteConfigNote(IKezLogCallback& listener);

}  // namespace kez::host

#endif
