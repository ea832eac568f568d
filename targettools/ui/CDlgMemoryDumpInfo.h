#pragma once
// "Memory Dump Info" (dialog 350): the error of a dump above the hint; its
// "Diagnose" button and prompt are hidden when it opens.
#include <string>

#include "CommonDialog.h"

class CDlgMemoryDumpInfo : public CommonDialog {
public:
    enum { IDD = 350, IDC_ERROR = 1895, IDC_DIAGNOSE = 1896, IDC_HINT = 1897, IDC_PROMPT = 1923 };
    static constexpr const char* kTitle = "Memory Dump Info";

    CDlgMemoryDumpInfo(const std::string& error, const std::string& hint, QWidget* parent = nullptr);
};
