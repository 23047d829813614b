// zqbench [--runs N] [suite...]: runs the named suites (all when none is named) and prints one
// Markdown table. Suites: download, unpaced, files, views, startup, handover.
#include "Application.h"
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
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

// A run count: a whole number from 1 on, in decimal digits only.
std::optional<int> RunCount(const std::string& text) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(text);
    if (n < 1) return std::nullopt;
    return n;
}

// What the offscreen platform says it lacks (size hints, a runtime folder) tells nothing about the
// figures; everything else Qt says goes on as it would.
QtMessageHandler qtDefaultHandler = nullptr;
void DropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QStringLiteral("propagateSizeHints()")) ||
        text.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        return;
    qtDefaultHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int runs = 5;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::optional<int> count;
        if (a == "--runs" && i + 1 < argc && (count = RunCount(argv[i + 1]))) {
            runs = *count;
            ++i;
        } else if (Suites.count(a))
            chosen.push_back(a);
        else {
            std::fprintf(stderr, "zqbench: %s\n",
                         a == "--runs" ? "--runs takes a whole number from 1 on"
                                       : ("no option or suite '" + a + "'").c_str());
            std::fprintf(stderr,
                         "usage: zqbench [--runs N] [download|unpaced|files|views|startup|handover]...\n");
            return 2;
        }
    }
    if (chosen.empty()) chosen.assign(std::begin(Order), std::end(Order));

    qtDefaultHandler = qInstallMessageHandler(DropPlatformNotes);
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
