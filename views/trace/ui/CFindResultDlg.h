#pragma once
// "Select Find Results to Save": the find-all result windows of the
// document, layer-1 results first, then PS results, each checked; OK keeps
// the checked ones (key and title) for the log's "FdRt" block.
//
// Use: SetResults with every result window (key and frame title), exec(),
// then Chosen() on QDialog::Accepted; FillFindResults puts the choice with
// the result lists' records into the document's map.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommonDialog.h"

class CChkListBox;
class FindResultMap;

class CFindResultDlg : public CommonDialog {
public:
    enum { IDD = 282, IDC_RESULTS = 1572 };

    struct Result {
        int32_t key = 0;
        std::string title;
    };

    explicit CFindResultDlg(QWidget* parent = nullptr);

    // The result windows; keys of neither result kind are not offered.
    void SetResults(std::vector<Result> results) { results_ = std::move(results); }
    // Key -> title of the results checked at OK.
    const std::map<int32_t, std::string>& Chosen() const { return chosen_; }
    // Set when OK chose at least one result.
    bool Pending() const { return pending_; }

    void accept() override;

protected:
    void OnInitDialog() override;

private:
    std::vector<Result> results_;
    std::vector<int32_t> shownKeys_;
    std::map<int32_t, std::string> chosen_;
    bool pending_ = false;
    CChkListBox* list_;
};

// Empties the map and keeps every chosen result with the record numbers its
// list holds (records(key), in row order).
void FillFindResults(FindResultMap& map, const std::map<int32_t, std::string>& chosen,
                     const std::function<std::vector<uint32_t>(int32_t key)>& records);
