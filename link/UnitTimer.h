#pragma once
// The per-unit part of the main window's 10 ms timer.

// For every unit 0..9 that is busy: a timed gauge gains one step, the reply time-out loses one tick,
// and a unit whose time-out has run out ends failed with "Command Execute Time Out!".
void TickUnitTimeOuts();
