// zqbench [--runs N] [suite...]: runs the named suites (all when none is named) and prints one
// Markdown table. Suites: download, unpaced, files, views, startup, handover.
#include "Application.h"
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "BenchSuites.h"
#include "Dialogs.h"
#include "QtHandOver.h"

namespace {

// No person answers: every box says OK, every file dialog is cancelled.
class TSilentAnswerer : public IDialogAnswerer {
  public:
    TModalResult MessageBox(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    bool FileDialog(TFileDialog&) override { return false; }
};

const std::map<std::string, void (*)(int)> Suites = {
    {"download", BenchDownloadPaced},
    {"unpaced", BenchDownloadUnpaced},
    {"files", BenchFiles},
    {"views", BenchViews},
    {"startup", BenchStartUp},
    {"handover", BenchHandOver},
};
const char* const Order[] = {"download", "unpaced", "files", "views", "startup", "handover"};

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int runs = 5;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (Suites.count(a))
            chosen.push_back(a);
        else {
            std::fprintf(stderr,
                         "usage: zqbench [--runs N] [download|unpaced|files|views|startup|handover]...\n");
            return 2;
        }
    }
    if (chosen.empty()) chosen.assign(std::begin(Order), std::end(Order));

    TApplication app(argc, argv);
    TQtHandOverSink handOver;
    platform::SetHandOverSink(&handOver);
    TSilentAnswerer answerer;
    SetDialogAnswerer(&answerer);
    std::printf("%d runs each\n\n", runs);
    PrintTableHead();
    int status = 0;
    try {
        for (const std::string& s : chosen)
            Suites.at(s)(runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zqbench: %s\n", e.what());
        status = 1;
    }
    SetDialogAnswerer(nullptr);
    platform::SetHandOverSink(nullptr);
    return status;
}
