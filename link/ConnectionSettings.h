#pragma once
// The connection settings the main program keeps and the connection dialogs
// edit (as a copy, written back on OK). Member names and defaults are those of
// the program's settings object; ports are numbered as platform/SerialPorts.h
// describes.
#include <cstdint>
#include <string>

struct ConnectionSettings {
    int comPort = 0;         // PS port; 0 = "USB Auto Connect", -1 = none
    int baudRate = 115200;   // PS baud rate
    int flowControl = 1;     // PS flow control: 1 hardware, 2 software
    int l1ComPort = 1;       // L1 port of a split connection; -1 = none
    int l1BaudRate = 115200; //
    int l1FlowControl = 2;   //
    int gpsComPort = -1;     // GPS port; -1 = none, kVirtualComPort = the virtual port pair
    int connMode = -1;       // index of the "Conn. mode :" list (ConnectionMode)
    int mailrunMaster = 0;   // relay service: 0 ARM, 1 Fcore
    int mailrunArm = 1;      // relay service trace switches (0/1)
    int mailrunFcore = 0;    //
    int mailrunL2Copro = 0;  //
    std::string mailrunArmTrace = "TRACE_LMU_MDARM";
    std::string mailrunFcoreTrace = "TRACE_LMU_FCORE4";
};

// The "Conn. mode :" list.
enum ConnectionMode : int {
    kConnModeNone = 0,
    kConnModeSplitL1Ps = 1,
    kConnModeSmartPhoneMd1 = 2,
    kConnModeSmartPhoneMd2 = 3,
    kConnModeSmartPhoneExtMd2 = 4,
    kConnModeKivaMd1 = 5,
    kConnModeKivaMd2 = 6,
};
constexpr int kConnectionModeCount = 7;
// Its texts, index = mode.
extern const char* const kConnectionModeNames[kConnectionModeCount];

// The baud rates the port dialog offers, by list index.
constexpr int kBaudRateCount = 11;
extern const int kBaudRates[kBaudRateCount];
// List index of a baud rate; -1 for a rate not in the list.
int BaudRateIndex(int baudRate);
// Baud rate of a list index; -1 for no selection or an index out of range.
int BaudRateAt(int index);

// Flow control values: 1 hardware (list index 0), 2 software (index 1).
constexpr int kFlowHardware = 1;
constexpr int kFlowSoftware = 2;
// List index of a flow-control value; -1 for another value.
int FlowControlIndex(int flowControl);
// Flow-control value of a list index; -1 for no selection.
int FlowControlAt(int index);

// The GPS setting's value for the virtual port pair (the program's end of a
// pseudo-terminal pair, see VirtualComPort.h).
constexpr int kVirtualComPort = 99999;
