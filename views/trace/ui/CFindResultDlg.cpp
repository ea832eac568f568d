/*
 * Lists find results with check boxes and keeps the checked ones. OnInitDialog builds the rows
 * from results_, accept collects key and title into chosen_, and FillFindResults later turns that
 * choice into map entries with record numbers.
 */
#include "CFindResultDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "CChkListBox.h"
#include "FindResultMap.h"

CFindResultDlg::CFindResultDlg(QWidget* parent) : CommonDialog(parent) {
    setWindowTitle(QStringLiteral("Select Find Results to Save"));
    list_ = MakeControl<CChkListBox>(IDC_RESULTS);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(1, "OK"));
    buttons->addWidget(MakeButton(2, "Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the find results you want to save below:"), this));
    layout->addWidget(list_);
    layout->addLayout(buttons);
}

void CFindResultDlg::OnInitDialog() {
    list_->clear();
    shownKeys_.clear();
    // Layer-1 results first, then PS results.
    for (bool ps : {false, true}) {
        for (const Result& r : results_) {
            // Each pass takes one kind of key, so a key of neither kind gets no row.
            if (ps ? !FindResultMap::IsPsResultKey(r.key) : !FindResultMap::IsL1ResultKey(r.key))
                continue;
            // Every row starts checked, and its title is cut to the map's maximum length.
            list_->AddItem(r.title.substr(0, FindResultMap::kMaxTitleLength),
                           ChkListRecord{r.key, 1, 0xFFFFFF});
            shownKeys_.push_back(r.key);
        }
    }
}

void CFindResultDlg::accept() {
    chosen_.clear();
    pending_ = false;
    for (int row = 0; row < list_->count(); ++row) {
        const std::optional<ChkListRecord> record = list_->GetRecord(row);
        if (!record || !record->checked)
            continue;
        // The title comes from the row, so it is the shortened one. Should two checked rows share
        // a key, the later title wins.
        chosen_[record->value] = list_->item(row)->text().toStdString();
        pending_ = true;
    }
    CommonDialog::accept();
}

void FillFindResults(FindResultMap& map, const std::map<int32_t, std::string>& chosen,
                     const std::function<std::vector<uint32_t>(int32_t key)>& records) {
    // Earlier entries go even when nothing was chosen. Without a records function, each entry gets
    // an empty list.
    map.Clear();
    for (const auto& [key, title] : chosen)
        map.Set(FindResultEntry{key, title, records ? records(key) : std::vector<uint32_t>{}});
}
