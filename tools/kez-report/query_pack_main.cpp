// kez-query-pack: writes the fleet questions as SQL files, one folder per engine, from the
// same tables as kez-report's verdict and --summary --by; --check compares a folder with
// what it would write, so that the files shipped never drift from the tool.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fleet_questions.h"

namespace {

const char* const kEngines[] = {"sqlite", "postgresql", "clickhouse"};

std::string Read(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    ok = bool(in);
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: kez-query-pack [--check] DIR\n");
        return 2;
    }
    const std::string dir = argv[argc - 1];
    int differ = 0;
    for (const char* name : kEngines) {
        kez::report::Engine engine;
        kez::report::EngineFromName(name, engine);
        for (const kez::report::QueryFile& q : kez::report::QueryPack(engine)) {
            const std::string path = dir + "/" + name + "/" + q.name;
            if (check) {
                bool ok = false;
                if (Read(path, ok) != q.sql || !ok) {
                    std::fprintf(stderr, "kez-query-pack: %s differs from what the tool asks; run kez-query-pack %s\n",
                                 path.c_str(), dir.c_str());
                    ++differ;
                }
                continue;
            }
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << q.sql;
            if (!out.flush()) {
                std::fprintf(stderr, "kez-query-pack: cannot write %s (does the folder %s/%s exist?)\n", path.c_str(),
                             dir.c_str(), name);
                return 3;
            }
        }
    }
    return differ ? 1 : 0;
}
