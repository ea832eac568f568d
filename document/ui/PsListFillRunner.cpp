/*
 * Hands a prepared fill to RunDocumentWork as callbacks that borrow the local fill, so they are
 * valid only until RunPsListFill returns; without a fill, nothing runs.
 */
#include "PsListFillRunner.h"

#include <algorithm>
#include <memory>

#include "DocumentWorkRunner.h"
#include "LumbrixDoc.h"
#include "PsListFill.h"

void RunPsListFill(CLumbrixDoc& doc, const std::vector<int32_t>& keys) {
    std::unique_ptr<PsListFill> fill = doc.PreparePsListFill(keys);
    if (!fill)
        return;
    DocumentWork work;
    work.caption = "Filtering ...";
    work.run = [&fill] { fill->Run(); };
    work.total = [&fill] { return fill->Total(); };
    work.done = [&fill] { return fill->Done(); };
    work.cancel = [&fill] { fill->Cancel(); };
    RunDocumentWork(doc, work);
}
