#pragma once
// The timeline's "Filter" dialog: which tasks and interrupts the relative
// outlook shows, which functions, extra-information channels and labels the
// timeline draws, the colours of tasks, functions and channels, and the
// hardware events for reference. "Export" and "Import" write and read the
// choices as a filter file (McuFilterFile.h).
//
// After OK the dialog holds the new relative-outlook list and flag sets, and
// the colours are in the colour tables; Cancel changes nothing outside it.
#include <array>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "McuFilterFile.h"

class CChkListBox;
class McuColorTable;
class QListWidget;
class RAZEUIDoc;

class CMcuFilterDlg : public CommonDialog {
public:
    static constexpr int kIdd = 202;
    // The four check lists in order, the hardware-event list.
    static constexpr int kListIds[4] = {1026, 1027, 1028, 1029};
    static constexpr int kHwEventList = 1030;
    static constexpr int kExportButton = 1978;
    static constexpr int kImportButton = 1977;

    CMcuFilterDlg(std::vector<std::string> tasks, std::vector<std::string> functions,
                  std::vector<std::string> labels, std::vector<std::string> hwEvents,
                  std::vector<std::string> relativeList, std::vector<bool> extraInfoShown,
                  std::vector<bool> customJobShown, std::vector<bool> sourceMarkShown, McuColorTable* taskColors,
                  McuColorTable* functionColors, McuColorTable* extraInfoColors, RAZEUIDoc* doc,
                  std::vector<std::string> extraInfoNames, QWidget* parent = nullptr);

    // Results after OK.
    std::vector<std::string> relativeList;
    std::vector<bool> extraInfoShown;
    std::vector<bool> customJobShown;
    std::vector<bool> sourceMarkShown;

    // The lists' entries as records (list order), and setting them.
    McuFilterLists Records() const;
    void SetRecords(int list, const std::vector<McuFilterRecord>& records);
    // "All O&n" / "All O&ff" of a list (0-3).
    void SetAllShown(int list, bool shown);
    // Writes or reads a filter file with the messages of the buttons; true
    // on success.
    bool ExportTo(const std::string& path);
    bool ImportFrom(const std::string& path);
    CChkListBox* List(int list) const { return lists_[static_cast<size_t>(list)]; }

private:
    void OnInitDialogOnce();
    void OnOK();
    void OnExport();
    void OnImport();

    std::vector<std::string> tasks_, functions_, labels_, hwEvents_, extraInfoNames_;
    McuColorTable* taskColors_;
    McuColorTable* functionColors_;
    McuColorTable* extraInfoColors_;
    RAZEUIDoc* doc_;
    std::array<CChkListBox*, 4> lists_{};
    QListWidget* hwList_ = nullptr;
};
