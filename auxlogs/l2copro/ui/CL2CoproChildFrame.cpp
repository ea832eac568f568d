/*
 * Keeps a record list above a detail pane and runs the window's two searches over them. A find
 * next is driven from the event loop: FindListCtrlItem supplies the start row, slices look for a
 * match, and the row goes back through a stored callback. A find all hands its rows to a worker,
 * and the records found enter the result view only after that worker is joined. Both take their
 * terms from query_, which the find dialog fills. Whatever ends the reader's records or the window
 * has to end both searches first.
 */
#include "CL2CoproChildFrame.h"

#include <QKeyEvent>
#include <QTimer>

#include <cstdio>

#include "CL2CoproDetailView.h"
#include "CL2CoproSummaryView.h"
#include "ControlChooser.h"
#include "FindListCtrlItem.h"
#include "L2CoproLogReader.h"
#include "L2CoproViewHost.h"
#include "ThreadHandOver.h"
#include "ViewIndexMaps.h"

namespace {
// The 128 spare bytes hold the format's fixed words and the number, so the text is not cut.
// snprintf returns the length written, and the resize drops the unused zeros after it; a negative
// return gives an empty title. The searching format has no place for total, and a surplus argument
// is ignored.
std::string L2CoproTitle(const char* format, const std::string& text, int total = 0) {
    std::string out(text.size() + 128, '\0');
    const int n = std::snprintf(out.data(), out.size(), format, text.c_str(), total);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}
} // namespace

CL2CoproChildFrame::CL2CoproChildFrame(L2CoproLogReader* reader, ViewIndexMap& lists,
                                       std::shared_ptr<L2CoproViewHost> host, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), reader_(reader), lists_(lists), host_(std::move(host)), findDlg_(this) {
    setObjectName("L2CoproChildFrame");
    list_ = new CL2CoproSummaryView(reader_, lists_, *host_, this);
    detail_ = new CL2CoproDetailView(this);
    addWidget(list_);
    addWidget(detail_);
    setStretchFactor(0, 2);
    setStretchFactor(1, 1);
    QFont font("Arial");
    font.setPointSizeF(9);
    list_->setFont(font);
    list_->onShowRecord = [this](int64_t record) { ShowRecord(record); };
    // Keys typed while the list has the focus go to the list first; the filter lets eventFilter
    // act on them before that.
    list_->installEventFilter(this);
    if (std::vector<std::string>* history = host_->FindHistory(); history && !history->empty())
        query_.text = history->front();
}

CL2CoproChildFrame::~CL2CoproChildFrame() {
    // The worker reads the reader and this window's query: it ends first.
    worker_.reset();
    findNext_.reset();
    findAnswer_ = nullptr;
}

void CL2CoproChildFrame::SetViewIdAndTitle(int32_t viewId, const std::string& title) {
    SetViewKey(viewId);
    SetViewTitle(title);
}

// The key is held in three places that must agree: the base class, the list, and viewId_, by which
// FindAll decides which rows to search.
void CL2CoproChildFrame::SetViewKey(int32_t key) {
    DocViewWindow::SetViewKey(key);
    viewId_ = key;
    list_->SetViewId(key);
}

void CL2CoproChildFrame::SetViewTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
    if (QWidget* frame = parentWidget())
        frame->setWindowTitle(QString::fromStdString(title));
}

void CL2CoproChildFrame::SetListFont(const QFont& font) {
    (void)font; // the list keeps its own font
}

// The cache goes before the new row count is set, so rows are not drawn from old entries. Without
// a reader the count is 0.
void CL2CoproChildFrame::RefreshFileView() {
    list_->ClearCache();
    list_->SetRowCount(reader_ ? reader_->GetRecordCount() : 0);
    list_->viewport()->update();
}

int64_t CL2CoproChildFrame::RowCount() const {
    return list_->RowCount();
}

void CL2CoproChildFrame::SetRowCount(int64_t rows) {
    list_->SetRowCount(rows);
}

void CL2CoproChildFrame::Repaint() {
    list_->viewport()->update();
}

void CL2CoproChildFrame::ClearCache() {
    list_->ClearCache();
}

// Without a reader the text is empty, which clears the detail pane rather than leaving the
// previous record in it.
void CL2CoproChildFrame::ShowRecord(int64_t record) {
    detail_->ShowText(reader_ ? reader_->GetRecordText(static_cast<int>(record)) : std::string());
}

void CL2CoproChildFrame::OnSyncToken(const TraceSyncToken& token) {
    list_->SyncBySyncToken(token);
}

// ------------------------------------------------------------ searches

void CL2CoproChildFrame::OnFind() {
    findDlg_.caseSensitive = query_.caseSensitive ? 1 : 0;
    findDlg_.direction = direction_;
    findDlg_.notExist = query_.notExist ? 1 : 0;
    findDlg_.text = query_.text;
    findDlg_.rawData = query_.rawData ? 1 : 0;
    findDlg_.history = host_->FindHistory();
    findDlg_.columnStore = host_->FindColumnStore();
    const int result = GetControlChooser().RunDialog(findDlg_);
    // Cancelling leaves query_ as it was, since the dialog's fields are copied back only below
    // this check.
    if (result != QDialog::Accepted && result != CL2CoproFindDlg::kFindAll)
        return;
    query_.caseSensitive = findDlg_.caseSensitive != 0;
    query_.notExist = findDlg_.notExist != 0;
    query_.text = findDlg_.text;
    query_.rawData = findDlg_.rawData != 0;
    for (int i = 0; i < L2CoproLogReader::kColumnCount; ++i)
        query_.columns[i] = findDlg_.columns[i] != 0;
    if (result == CL2CoproFindDlg::kFindAll)
        FindAll();
    else
        FindNext(findDlg_.direction);
}

void CL2CoproChildFrame::FindNext(int direction) {
    // Stored even when the call returns just below, so the find dialog next opens with the
    // direction last asked for.
    direction_ = direction;
    if (findNext_ || !reader_)
        return;
    list_->setFocus();
    ListFindHooks hooks;
    hooks.show = [host = host_](const std::string& text) { host->ShowMessage(text); };
    // The list's find: the record search from the selected row (none: from
    // the top), in slices.
    hooks.find = [this](const ListFindStart& start, const std::string&, ListFindAnswer answer) {
        // The search keeps the direction it is built with: 1 goes down, 0 up. The first slice is
        // queued instead of run here, so the answer cannot arrive before this hook has returned.
        findNext_ = std::make_unique<L2CoproFindNext>(start.current, list_->RowCount(), direction_ != 0);
        findAnswer_ = std::move(answer);
        QTimer::singleShot(0, this, [this] { RunFindNextSlice(); });
    };
    FindListCtrlItem(list_, query_.text, 0, nullptr, std::move(hooks));
}

void CL2CoproChildFrame::RunFindNextSlice() {
    // A slice already queued when StopWorkers drops the search still fires, and finds nothing to
    // do here.
    if (!findNext_)
        return;
    L2CoproFindNext::Hooks hooks;
    hooks.rowToRecord = [this](int64_t row) { return list_->RowToRecord(row); };
    hooks.askWrap = [this](bool atEnd) { return host_->AskYesNo(atEnd ? kEndQuestion : kBeginningQuestion); };
    hooks.match = [this](int64_t record) { return MatchL2CoproRecord(*reader_, query_, record); };
    // Each unfinished slice queues the next, so keys and painting get their turn in between. At
    // 2000 rows a slice, a match 5000 rows away is reached in the third.
    if (findNext_->Run(kSliceRows, hooks) == L2CoproFindNext::State::Running) {
        QTimer::singleShot(0, this, [this] { RunFindNextSlice(); });
        return;
    }
    EndFindNext();
}

void CL2CoproChildFrame::EndFindNext() {
    // State and row are read before the search is destroyed. The search and the stored answer are
    // both cleared before the message and the answer run, so FindNextRunning is already false for
    // whatever those calls do.
    const L2CoproFindNext::State state = findNext_->Current();
    const int64_t row = findNext_->Row();
    findNext_.reset();
    const ListFindAnswer answer = std::move(findAnswer_);
    findAnswer_ = nullptr;
    if (state == L2CoproFindNext::State::SyntaxError)
        host_->ShowMessage(kSyntaxErrorText);
    // A syntax error is answered too, so the list text search is not left waiting. A negative row
    // becomes the list search's own "not found" value.
    if (answer)
        answer(row >= 0 ? row : kListFindNotFound);
}

void CL2CoproChildFrame::FindAll() {
    if (worker_ || !reader_)
        return;
    // Takes the lowest free id: with 0, 1 and 3 in use the result is 2. Counting from 0 keeps
    // clear of -1, the file view.
    int32_t id = 0;
    while (lists_.Find(id) != lists_.End())
        ++id;
    resultId_ = id;
    workerResultId_ = id;
    workerText_ = query_.text;
    host_->ShowView(id, L2CoproTitle(kSearchingFormat, workerText_));
    L2CoproFindAllWorker::Job job;
    job.reader = reader_;
    job.query = query_;
    job.rowCount = list_->RowCount();
    job.fileView = viewId_ == -1;
    // Searching inside a result view covers just that view's records. They are copied here, before
    // the worker starts, so it need not read the map while this thread changes it.
    if (auto it = lists_.Find(viewId_); it != lists_.End()) {
        const auto& records = it->second.records;
        job.rows.reserve(static_cast<size_t>(records.Count()));
        for (int64_t i = 0; i < records.Count(); ++i)
            job.rows.push_back(records.At(i));
    }
    // The end reaches the window through its event queue (the window joins
    // the worker before it goes, and its queued calls go with it).
    const uint64_t generation = ++workerGeneration_;
    job.done = [this, generation] {
        // If search 1 is stopped by a reset and search 2 begins, the queued end of search 1 still
        // carries 1 while the counter is 2, and is dropped.
        const auto end = [this, generation] {
            if (generation == workerGeneration_)
                OnFindAllDone();
        };
        QMetaObject::invokeMethod(this, HandedOver(end), Qt::QueuedConnection);
    };
    worker_ = std::make_unique<L2CoproFindAllWorker>(std::move(job), findAllEscape_);
    if (!worker_->Start())
        worker_.reset();
}

void CL2CoproChildFrame::OnFindAllDone() {
    // StopWorkers does not change the generation, so an end queued before it passes that test when
    // no later search has begun. The missing worker stops it here.
    if (!worker_)
        return;
    // The results are read only after the join, when the thread can no longer write them, and are
    // copied because the reset destroys their owner.
    worker_->Join();
    const std::vector<uint32_t> found = worker_->Found();
    const bool syntaxError = worker_->SyntaxError();
    worker_.reset();
    if (syntaxError)
        host_->ShowMessage(kSyntaxErrorText);
    for (uint32_t record : found)
        lists_.AddIndex(workerResultId_, record);
    host_->ShowView(workerResultId_,
                    L2CoproTitle(kFinishedFormat, workerText_, static_cast<int>(lists_.GetCount(workerResultId_))));
    host_->RefreshView(workerResultId_);
}

void CL2CoproChildFrame::StopWorkers() {
    // Noted before the reset, which removes the only sign that a find all was running.
    const bool searching = worker_ != nullptr;
    worker_.reset(); // stopped and joined
    findNext_.reset();
    findAnswer_ = nullptr; // a find next ends without a word
    if (searching) {
        // Its result view stays with the records it holds (none: they come
        // at the end), no longer searching.
        if (auto* view = dynamic_cast<DocViewWindow*>(lists_.GetView(workerResultId_)))
            view->SetViewTitle(L2CoproTitle(kFinishedFormat, workerText_,
                                            static_cast<int>(lists_.GetCount(workerResultId_))));
    }
    list_->ClearCache();
    list_->SetRowCount(0);
    list_->viewport()->update();
}

void CL2CoproChildFrame::StopSearches() {
    // Unlike StopWorkers, this only asks: worker_, findNext_ and the stored answer stay in place
    // for the usual end of each search.
    findAllEscape_.store(true);
    if (findNext_)
        findNext_->Stop();
}

void CL2CoproChildFrame::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        StopSearches();
    QSplitter::keyPressEvent(event);
}

bool CL2CoproChildFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (key->key() == Qt::Key_Escape) {
            // Escape is not consumed, so the list still receives it; the other keys handled here
            // return true and stop at this filter.
            StopSearches();
        } else if (key->key() == Qt::Key_F3) {
            FindNext(key->modifiers() & Qt::ShiftModifier ? 0 : 1);
            return true;
        } else if (ctrl && key->key() == Qt::Key_F) {
            OnFind();
            return true;
        } else if (ctrl && key->key() == Qt::Key_G) {
            list_->GoTo();
            return true;
        }
    }
    return QSplitter::eventFilter(watched, event);
}
