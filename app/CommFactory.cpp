#include "CommFactory.h"

#include <string>

namespace {

// A port that never opens: its handle stays 0 and it sends nothing.
class TClosedComm : public ICommPort {
  public:
    uintptr_t Handle() const override { return 0; }
    std::string GetCommName() const override { return name_; }
    void SetCommName(const std::string& name) override { name_ = name; }
    void OpenComm() override {}
    void CloseComm() override {}
    bool SendCommData(const uint8_t*, uint16_t) override { return false; }

  private:
    std::string name_ = "COM2";
};

} // namespace

TCommFactory DefaultCommFactory() {
    return [](int) { return std::make_unique<TClosedComm>(); };
}
