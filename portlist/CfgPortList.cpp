#include "CfgPortList.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "PortRecords.h"
#include "SerialTty.h"
#include "UsbId.h"

namespace {

struct TFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Text lines ended by CR, LF or CR LF. A read error raises std::runtime_error.
class TLineReader {
  public:
    explicit TLineReader(std::FILE* file) : file_(file) {}

    // False at the end of the file.
    bool Next(std::string& line) {
        line.clear();
        int c = std::getc(file_);
        if (c == EOF) return Ended();
        for (; c != EOF && c != '\n' && c != '\r'; c = std::getc(file_))
            line += static_cast<char>(c);
        if (c == '\r') {
            c = std::getc(file_);
            if (c != '\n' && c != EOF) std::ungetc(c, file_);
        }
        if (c == EOF) Ended();
        return true;
    }

  private:
    bool Ended() const {
        if (std::ferror(file_)) throw std::runtime_error("read failure");
        return false;
    }
    std::FILE* file_;
};

bool BeginsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

std::string TrimmedAfterEq(const std::string& text) {
    const auto eq = text.find('=');
    return eq == std::string::npos ? std::string() : TrimText(text.substr(eq + 1));
}

// The port of an upper-cased, trimmed DEV line: the text from its first C, and of that the part
// after the first "=" when it holds one, trimmed; without a C the trimmed text after the line's
// first "=" ("" when there is none).
std::string ConfigPortValue(const std::string& line) {
    const auto c = line.find('C');
    if (c == std::string::npos) return TrimmedAfterEq(line);
    const std::string fromC = TrimText(line.substr(c));
    return fromC.find('=') == std::string::npos ? fromC : TrimmedAfterEq(fromC);
}

// Skips to the line after the header; false when the file ends first.
bool FindSection(TLineReader& reader) {
    std::string line;
    if (!reader.Next(line)) return false; // line 1 is never examined
    while (reader.Next(line))
        if (TrimText(line) == "[Connection]") return true;
    return false;
}

// The port named by one section line, "" when the line names none. Sets `ended` at the next
// section's header.
std::string EntryPort(const std::string& raw, bool& ended) {
    const std::string line = UpperAscii(TrimText(raw));
    if (line.empty() || line[0] == ';' || line[0] == '#') return {};
    if (line[0] == '[') {
        ended = true;
        return {};
    }
    if (!BeginsWith(line, "DEV")) return {}; // TOTDEV too: the count is not used
    const std::string port = ConfigPortValue(line);
    return port.size() >= 4 && BeginsWith(port, "COM") ? port : std::string();
}

} // namespace

int32_t ReadConfigPorts(const std::string& path, TComPortInfo* items, int32_t maxCount, int32_t& count) {
    ZeroRecords(items, maxCount);
    const TFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return tlCfgNoPort;
    int32_t n = 0;
    try {
        TLineReader reader(file.get());
        if (!FindSection(reader)) return tlCfgNoPort;
        std::string line;
        bool ended = false;
        while (!ended && reader.Next(line)) {
            const std::string port = EntryPort(line, ended);
            // Entries past a full array are still read, so a read failure further on still counts.
            if (port.empty() || n >= maxCount || !platform::ExclusiveOpenTest(port)) continue;
            FillRecord(items[n++], {port, "Configured Port (" + port + ")", "", "", "Unknown", ""});
        }
    } catch (const std::runtime_error&) {
        return tlCfgNoPort;
    }
    count = n;
    return n > 0 ? tlOk : tlCfgNoPort;
}
