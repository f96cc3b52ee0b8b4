// mnygen: writes a generated Money file for tests, benchmarks and the demo.
//   mnygen [--seed N] [--transactions N] [--layout 2004|2008] [--password-stdin] OUT.mny
//   mnygen --from-sql SCRIPT.sql [--from-sql ...] [--layout ...] [--password-stdin] OUT.mny
// The second form writes the tables of an exported database given as SQL scripts (the demo
// household) instead of a generated household.
// With --password-stdin the password is the first line of standard input; it is never
// taken from the command line, where other users of the machine could see it.
#include "converter/mnygen/MnyGenerator.h"
#include "converter/mnygen/MnySqlSource.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: mnygen [--seed N] [--transactions N] [--layout 2004|2008] [--password-stdin] OUT.mny\n"
                 "       mnygen --from-sql SCRIPT.sql [--from-sql ...] [--layout 2004|2008] [--password-stdin] OUT.mny\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace fvd::mnygen;
    MnyGenOptions options;
    bool passwordStdin = false;
    std::vector<std::string> scripts;
    std::string out;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
                return argv[++i];
            };
            if (a == "--seed") options.household.seed = std::stoull(value());
            else if (a == "--transactions") options.household.transactions = std::stoull(value());
            else if (a == "--layout") {
                std::string layout = value();
                if (layout == "2004") options.household.layout = MnyLayout::Money2004;
                else if (layout == "2008") options.household.layout = MnyLayout::Money2008;
                else return Usage();
            } else if (a == "--from-sql") scripts.push_back(value());
            else if (a == "--password-stdin") passwordStdin = true;
            else if (!a.empty() && a[0] != '-' && out.empty()) out = a;
            else return Usage();
        }
        if (out.empty()) return Usage();
        if (passwordStdin) {
            std::getline(std::cin, options.password);
            while (!options.password.empty() && (options.password.back() == '\r' || options.password.back() == '\n'))
                options.password.pop_back();
        }
        MnyGenResult result =
            scripts.empty() ? GenerateMnyFile(options)
                            : WriteMnyRows(MnySqlSource(scripts, options.household.layout), options.household.layout,
                                           options.password, 38353.4375);
        SaveMnyFile(out, result.file);
        std::printf("%s: %zu pages, %zu bytes\n", out.c_str(), result.stats.pages, result.file.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mnygen: %s\n", e.what());
        return 1;
    }
}
