/*
 * Runs a list's text search by fixing the start, handing the list a callback and letting that
 * callback select the row or report a miss.
 */
#include "ListTextSearch.h"

int64_t FirstRowToSearch(const ListFindStart& start) {
    if (start.current < 0)
        return start.includeCurrent ? 0 : 1;
    return start.includeCurrent ? start.current : start.current + 1;
}

int FindListCtrlItem(ListFindTarget& list, const std::string& text, int includeCurrent, int32_t* done) {
    ListFindStart start;
    start.includeCurrent = includeCurrent != 0;
    // Read before the selection changes, so -1 still reaches the find although row 0 is selected
    // next.
    start.current = list.FirstSelectedRow();
    list.KeepOnlySelected(start.current < 0 ? 0 : start.current);
    list.FindItem(start, text, [&list, done](int64_t row) {
        if (row >= 0)
            list.SelectAndCenter(row);
        else if (row == kListFindNotFound)
            list.ShowMessage(ListFindTarget::kNotFoundText);
        if (done)
            *done = 1;
    });
    return 0;
}
