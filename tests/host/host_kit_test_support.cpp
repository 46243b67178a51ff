/*
 * Writes KezTraceCfg.ini whole, byte for byte, or deletes it, in the current directory.
 */
#include "host_kit_test_support.h"

#include <cstdio>
#include <fstream>

void WriteTraceConfig(const std::string& content) {
    std::ofstream("KezTraceCfg.ini", std::ios::binary | std::ios::trunc) << content;
}

void RemoveTraceConfig() {
    std::remove("KezTraceCfg.ini");
}
