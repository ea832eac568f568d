#include "CommentTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ByteStream.h"

namespace {

constexpr const char* kTimeTag = "(--time):";
constexpr const char* kGroupTag = "\r\n(--group):";
constexpr size_t kTrailerBuffer = 256;
constexpr size_t kMaxGroupLength = 63;

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool ParseCommentTrailer(CommentItem& item) {
    const size_t at = item.text.find(kTimeTag);
    if (at == std::string::npos)
        return false;
    const std::string tail = item.text.substr(at);
    item.text.erase(at);
    while (!item.text.empty() && IsBlank(item.text.back()))
        item.text.pop_back();
    // "(--time):%u\r\n(--group):%64s"
    const char* p = tail.c_str() + std::strlen(kTimeTag);
    while (IsBlank(*p))
        ++p;
    if (*p < '0' || *p > '9')
        return true;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    item.time = static_cast<uint32_t>(value);
    if (std::strncmp(end, kGroupTag, std::strlen(kGroupTag)) != 0)
        return true;
    p = end + std::strlen(kGroupTag);
    while (IsBlank(*p))
        ++p;
    std::string group;
    while (*p && !IsBlank(*p) && group.size() < kMaxGroupLength)
        group.push_back(*p++);
    if (!group.empty())
        item.group = group;
    return true;
}

void AppendCommentTrailer(CommentItem& item) {
    std::string trailer =
        "\r\n\r\n" + std::string(kTimeTag) + std::to_string(item.time) + kGroupTag + item.group;
    if (trailer.size() > kTrailerBuffer - 1)
        trailer.resize(kTrailerBuffer - 1);
    item.text += trailer;
}

CommentTable::CommentTable() {
    DeleteAll();
}

bool CommentTable::AppendLoaded(CommentItem item) {
    if (!IsKeptKind(item.kind))
        return false;
    ParseCommentTrailer(item);
    if (item.group.empty())
        item.group = kDefaultGroup;
    groups_[item.group].push_back(static_cast<int32_t>(items_.size()));
    items_.push_back(std::move(item));
    return true;
}

void CommentTable::DeleteAll() {
    items_.clear();
    groups_.clear();
    groups_[kDefaultGroup];
}

int32_t CommentTable::AddComment(int32_t kind, uint64_t localTime, int32_t index, const std::string& message,
                                 const std::string& text, uint32_t time, const std::string& group) {
    size_t i = 0;
    bool exists = false;
    for (; i < items_.size(); ++i) {
        const CommentItem& item = items_[i];
        if (item.localTime != localTime) {
            if (item.localTime > localTime)
                break;
            continue;
        }
        if (item.kind != kind) {
            if (item.kind > kind)
                break;
            continue;
        }
        if (item.index != index) {
            if (item.index > index)
                break;
            continue;
        }
        exists = true;
        break;
    }
    const int32_t position = static_cast<int32_t>(i);
    if (!exists) {
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), CommentItem());
        items_[i].group = group.empty() ? std::string(kDefaultGroup) : group;
        for (auto& [name, positions] : groups_) {
            for (int32_t& p : positions) {
                if (p >= position)
                    ++p;
            }
        }
        std::vector<int32_t>& members = groups_[items_[i].group];
        members.insert(std::upper_bound(members.begin(), members.end(), position), position);
    }
    CommentItem& item = items_[i];
    item.localTime = localTime;
    item.kind = kind;
    item.index = index;
    item.message = message;
    item.time = time;
    if (item.text.empty())
        item.text = text;
    else
        item.text += "\r\n\r\n" + text;
    return position;
}

int CommentTable::DeleteComment(int32_t position) {
    if (position < 0 || static_cast<size_t>(position) >= items_.size())
        return 1;
    const std::string group = items_[static_cast<size_t>(position)].group;
    items_.erase(items_.begin() + position);
    if (auto it = groups_.find(group); it != groups_.end()) {
        std::vector<int32_t>& members = it->second;
        members.erase(std::remove(members.begin(), members.end(), position), members.end());
        if (members.empty() && group != kDefaultGroup)
            groups_.erase(it);
    }
    for (auto& [name, positions] : groups_) {
        for (int32_t& p : positions) {
            if (p > position)
                --p;
        }
    }
    return 1;
}

int CommentTable::FindComment(int32_t kind, int32_t index, int32_t& position) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        const CommentItem& item = items_[i];
        if (item.kind != kind || item.index < index)
            continue;
        if (item.index != index)
            return 0;
        position = static_cast<int32_t>(i);
        return 1;
    }
    return 0;
}

bool CommentTable::WriteToLog(FILE* f, LogVersion version) const {
    if (!f)
        return false;
    const bool wideTime = version.IsAtLeast(3, 5);
    std::vector<uint8_t> bytes;
    ByteWriter w(&bytes);
    w.U32(static_cast<uint32_t>(items_.size()));
    for (const CommentItem& original : items_) {
        CommentItem item = original;
        AppendCommentTrailer(item);
        w.U32(static_cast<uint32_t>(item.kind));
        if (wideTime)
            w.U64(item.localTime);
        else
            w.U32(item.secondsTime);
        w.U32(static_cast<uint32_t>(item.index));
        w.U32(static_cast<uint32_t>(item.text.size()));
        w.Bytes(item.text);
        w.U32(static_cast<uint32_t>(item.message.size()));
        w.Bytes(item.message);
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}
