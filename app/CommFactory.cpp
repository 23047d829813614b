#include "CommFactory.h"

#include "SPCOMMA.h"

TCommFactory DefaultCommFactory() {
    return [](int unit) {
        auto comm = std::make_unique<TComm>();
        comm->SetBaudRate(1000000);
        comm->SetByteSize(TByteSize::_8);
        comm->SetParity(TParity::None);
        comm->SetStopBits(TStopBits::_2);
        comm->SetDtrControl(TDtrControl::DtrDisable);
        comm->SetRtsControl(TRtsControl::RtsDisable);
        comm->SetXonLimit(500);
        comm->SetXoffLimit(500);
        // The first four units end a received chunk after 5 ms of quiet, the others after 3 ms.
        comm->SetReadIntervalTimeout(unit < 4 ? 5 : 3);
        return comm;
    };
}
