/*
 * Builds the serial-port components of the programmer units and wires their events to the main
 * window. DefaultCommFactory returns a factory that makes one TComm per unit with fixed line
 * settings. BindUnitCommEvents then tags each component's callbacks with its unit number, so one
 * set of window handlers serves every unit.
 */
#include "CommFactory.h"

#include "SPCOMMA.h"

namespace {

std::unique_ptr<TComm> MakeUnitComm(int unit) {
    auto comm = std::make_unique<TComm>();
    // Every unit starts on the same name; the search sets each unit's own port name before opening
    // it (OpenUnitPort).
    comm->SetCommName("COM2");
    comm->SetBaudRate(1000000);
    comm->SetByteSize(TByteSize::_8);
    comm->SetParity(TParity::None);
    comm->SetStopBits(TStopBits::_2);
    comm->SetParityCheck(false);
    comm->SetOutx_CtsFlow(false);
    comm->SetOutx_DsrFlow(false);
    comm->SetDsrSensitivity(false);
    comm->SetTxContinueOnXoff(false);
    comm->SetOutx_XonXoffFlow(false);
    comm->SetInx_XonXoffFlow(false);
    comm->SetReplaceWhenParityError(false);
    comm->SetIgnoreNullChar(false);
    comm->SetDtrControl(TDtrControl::DtrDisable);
    comm->SetRtsControl(TRtsControl::RtsDisable);
    comm->SetXonLimit(500);
    comm->SetXoffLimit(500);
    // The first four units' ports end a received chunk after 5 ms of quiet, the others after 3 ms.
    comm->SetReadIntervalTimeout(unit < 4 ? 5 : 3);
    comm->SetReadTotalTimeoutMultiplier(0);
    comm->SetReadTotalTimeoutConstant(0);
    comm->SetWriteTotalTimeoutMultiplier(0);
    comm->SetWriteTotalTimeoutConstant(0);
    return comm;
}

} // namespace

TCommFactory DefaultCommFactory() {
    return [](int unit) -> std::unique_ptr<ICommPort> { return MakeUnitComm(unit); };
}

void BindUnitCommEvents(ICommPort* port, int unit, const TUnitCommEvents& events) {
    auto* comm = dynamic_cast<TComm*>(port);
    if (!comm) return;
    // Each lambda captures the unit and its own copy of the handler, so the events stay valid
    // after the TUnitCommEvents passed in is gone.
    comm->OnReceiveData = [unit, on = events.ReceiveData](TComm*, const uint8_t* buffer, uint16_t length) {
        on(unit, buffer, length);
    };
    comm->OnReceiveError = [unit, on = events.ReceiveError](TComm*, uint32_t mask) { on(unit, mask); };
    comm->OnRequestHangup = [unit, on = events.RequestHangup](TComm*) { on(unit); };
}
