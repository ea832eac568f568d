#pragma once
// "(E) GPRS TBF status" (dialog 245, page kind 7): the TBF record, the block
// information and the GPRS general values, from BlkModel, in DSP_Edit boxes
// (change marking off) and the timeslot radio buttons of both directions.
#include <array>

#include "BlkModel.h"
#include "EmTimeslotRadios.h"

class CBlkPage : public EmTimeslotFormPage<BlkModel> {
public:
    explicit CBlkPage(int pageKind = 7, QWidget* parent = nullptr);
};
