/*
 * Holds the callbacks, view map and plug-in texts that the bus-monitor windows work from, and
 * wraps the callbacks in BmRecord, which makes a record, fills it as often as asked and frees it.
 * The callbacks must be registered before a BmRecord is built, because it tries to obtain its
 * record only in the constructor. Only the plug-in texts and their generation counter are guarded
 * by the lock here.
 */
#include "BmSharedData.h"

BM_DLL_Shared_Data_T bm_dll_shared_data;
BMDoc* global_bm_doc_ptr = nullptr;

void BM_DLL_Shared_Data_T::RegisterCallBack(BmGetRecordFn get, BmNewRecordFn make, BmFreeRecordFn free,
                                            BmSaveAsFn saveAs, BmUpdateSaveFn updateSave) {
    m_pfnGetASMTrace = get;
    m_pfnNewASMTrace = make;
    m_pfnFreeASMTrace = free;
    m_pfnSaveAs = saveAs;
    m_pfnUpdateSaveUI = updateSave;
}

void BM_DLL_Shared_Data_T::SetDefaultViewItemCountEx(int count) {
    m_ViewMap.SetCount(BMViewMap::kAllRecords, count);
}

void BM_DLL_Shared_Data_T::Reset() {
    m_ViewMap.Clear();
}

void BM_DLL_Shared_Data_T::AppendPostProcessText(int index, const std::string& text) {
    std::lock_guard<std::mutex> guard(textLock_);
    // The first append for an index creates its entry and later ones add to the end, so several
    // plug-ins can contribute to one record.
    m_PostProcessText[index] += text;
    // Raised under the same lock as the text change, so a reader that sees the new number also
    // finds the new text.
    ++textGeneration_;
}

bool BM_DLL_Shared_Data_T::PostProcessText(int index, std::string& out) const {
    std::lock_guard<std::mutex> guard(textLock_);
    const auto it = m_PostProcessText.find(index);
    if (it == m_PostProcessText.end()) {
        out.clear();
        return false;
    }
    out = it->second;
    return true;
}

void BM_DLL_Shared_Data_T::ClearPostProcessTexts() {
    std::lock_guard<std::mutex> guard(textLock_);
    m_PostProcessText.clear();
    ++textGeneration_;
}

unsigned BM_DLL_Shared_Data_T::PostProcessGeneration() const {
    std::lock_guard<std::mutex> guard(textLock_);
    return textGeneration_;
}

BMDoc::BMDoc() {
    global_bm_doc_ptr = this;
}

BMDoc::~BMDoc() {
    // A document built later may have taken over the pointer, and it must not be cleared by the
    // older one's destruction.
    if (global_bm_doc_ptr == this)
        global_bm_doc_ptr = nullptr;
}

BmRecord::BmRecord(const BM_DLL_Shared_Data_T& shared) : shared_(shared) {
    if (shared.HasRecordCallbacks())
        record_ = shared.m_pfnNewASMTrace();
}

BmRecord::~BmRecord() {
    // The callback is looked up at this moment, so the shared object must outlive the record and
    // keep its free callback registered.
    if (record_)
        shared_.m_pfnFreeASMTrace(record_);
}

bool BmRecord::Fetch(int index) {
    if (!record_)
        return false;
    try {
        return shared_.m_pfnGetASMTrace(index, record_);
    } catch (...) {
        return false;
    }
}
