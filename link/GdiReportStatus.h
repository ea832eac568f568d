#pragma once
// The texts of a GDI snapshot report's status word, shown in the PS view's
// result column and in the GDI Snapshot window.
#include <cstdint>

// The text of every status but 0 (normal mode, whose text names the log file
// and differs between the two places); "" for an unknown status.
inline const char* GdiStatusText(int32_t status) {
    switch (status) {
    case 1:
        return "MNT Mode, success!";
    case 2:
        return "Assert Mode, success!";
    case 3:
        return "Failed to close the log file!";
    case 4:
        return "Failed at FS_Write!";
    case 5:
        return "Failed to dump jpeg file (gdi_layer_save_jpeg_file)!";
    case 6:
        return "No Space To Save!";
    case 7:
        return "Failed to open or create the file!";
    case -1:
        return "Capture screen mode, success!";
    default:
        return "";
    }
}
