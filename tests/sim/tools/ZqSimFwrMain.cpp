// zqsim-fwr: writes a programmer firmware file for tests and demos.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SimFwrFile.h"

namespace {

// Returns 2, which main passes on for an unknown flag, a flag without its value, a second output
// path, a missing output path or a block count outside 1..29.
int Usage() {
    std::fprintf(stderr,
                 "usage: zqsim-fwr OUT.FWR [--version V1.03] [--blocks 1..29] [--end-adr A] [--bad-sum]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    zqsim::TFwrFields fields;
    std::string out;
    unsigned blocks = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        // A flag given last without its value is not taken as a flag: it starts with "--", so it
        // falls through to Usage.
        const bool hasValue = i + 1 < argc;
        if (k == "--bad-sum")
            fields.BadSum = true;
        else if (k == "--version" && hasValue)
            fields.Version = argv[++i];
        else if (k == "--blocks" && hasValue)
            blocks = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
        else if (k == "--end-adr" && hasValue)
            fields.EndAdr = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
        else if (out.empty() && k.rfind("--", 0) != 0)
            out = k;
        else
            return Usage();
    }
    // The body must fit the program's 64 KiB firmware buffer with the 4195 bytes around it.
    if (out.empty() || blocks < 1 || blocks > 29) return Usage();
    // Built only after the range check, from the version given or the default; EndAdr and BadSum
    // travel to the writer in the same fields.
    fields.Image = zqsim::MakeFwrImage(fields.Version, blocks);
    std::string err;
    // On failure err holds the reason, printed as "zqsim-fwr: <reason>" with exit code 1.
    if (!zqsim::WriteFwrFile(out, fields, &err)) {
        std::fprintf(stderr, "zqsim-fwr: %s\n", err.c_str());
        return 1;
    }
    std::printf("%s: %s, %u blocks\n", out.c_str(), fields.Version.c_str(), blocks);
    return 0;
}
