#pragma once
// The "Auto switch" check box of the UMTS pages: a click toggles the shown
// decoder's auto-switch flag (set becomes clear, clear becomes set); without
// a decoder it does nothing.
class EMInfoDecoder;

void EmToggleAutoSwitch(EMInfoDecoder* decoder);
