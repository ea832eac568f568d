/*
 * Reads the decoder's auto-switch flag and writes back its opposite.
 */
#include "EmAutoSwitch.h"

#include "EMInfoDecoder.h"

void EmToggleAutoSwitch(EMInfoDecoder* decoder) {
    if (decoder)
        decoder->SetAutoPageSwitch(!decoder->AutoPageSwitch());
}
