/*
 * Reads a finished MessageTree and turns it into text or bytes, without changing the tree. The
 * text export walks siblings and recurses into children; the Unicode functions accept a dump node
 * or an array and rebuild bytes from the hex text in the value columns, not from the record
 * itself. They depend on the column layout and hex spacing the walk produces. The last two
 * functions take plain buffers or text and need no tree.
 */
#include "MessageTreeExport.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include "CommonHelpers.h"
#include "TextFormat.h"

namespace {

bool IsDumpRow(const TreeNodeData* d) {
    // The full set of columns tells a dump row from a plain text node, which has one column.
    return d && d->kind == kNodeText && d->columns.size() == kValueColumnCount;
}

} // namespace

void SaveItemsToFile(FILE* out, const MessageTree& tree, TreeNode first, const std::string& indent,
                     const TreeExportOptions& options) {
    for (TreeNode node = first; node != kNoNode; node = tree.NextSibling(node)) {
        std::fprintf(out, "%s%s ", indent.c_str(), tree.Text(node).c_str());
        const TreeNodeData* d = tree.Data(node);
        if (d && !d->columns.empty()) {
            // In peer mode 2 a codec node writes column 3 as it stands, without "= ", and nothing
            // when it has fewer than four columns. Otherwise decimal falls back to column 0 for
            // nodes with a single column, such as "(struct)".
            if (d->codecLayout == 1 && options.peerDecodeMode == 2 && tree.Text(node) != "Peer Message")
                std::fprintf(out, "%s", d->columns.size() > 3 ? d->columns[3].c_str() : "");
            else
                std::fprintf(out, "= %s",
                             (options.decimal && d->columns.size() >= 2 ? d->columns[1] : d->columns[0]).c_str());
        }
        std::fprintf(out, "\n");
        if (tree.FirstChild(node) != kNoNode)
            SaveItemsToFile(out, tree, tree.FirstChild(node), indent + "\t", options);
    }
}

bool CanGetUnicodeBytes(const MessageTree& tree, TreeNode selected) {
    const TreeNodeData* d = tree.Data(selected);
    if (!d)
        return false;
    const auto& children = tree.Children(selected);
    if (d->kind == kNodeText) {
        for (TreeNode c : children)
            if (!IsDumpRow(tree.Data(c)))
                return false;
        return true;
    }
    if (d->kind == kNodeArray) {
        for (TreeNode c : children) {
            const TreeNodeData* cd = tree.Data(c);
            if (!cd || (cd->kind != kNodeChar && cd->kind != kNodeUChar && cd->kind != kNodeUShort))
                return false;
        }
        return true;
    }
    return false;
}

bool GetUnicodeBytes(const MessageTree& tree, TreeNode selected, std::vector<uint8_t>& bytes, std::string& error) {
    const TreeNodeData* d = tree.Data(selected);
    if (!d)
        return false;
    const auto& children = tree.Children(selected);
    if (d->kind == kNodeText) {
        // Bytes are appended as rows are read, so on false the vector may already hold those of
        // earlier rows.
        for (TreeNode c : children) {
            const TreeNodeData* cd = tree.Data(c);
            if (!IsDumpRow(cd)) {
                error = kUnicodeWrongDataType;
                return false;
            }
            const std::string& hex = cd->columns[0];
            int pair = 0;
            for (size_t pos = 0; pos + 1 < hex.size() + 1 && pos < hex.size(); ++pair) {
                const int hi = HexDigitValue(hex[pos]);
                const int lo = pos + 1 < hex.size() ? HexDigitValue(hex[pos + 1]) : -1;
                if (hi < 0 || lo < 0)
                    break;
                bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
                // Each byte takes three characters; the eighth is followed by "- " as well, so it
                // steps five: from 21 to 26.
                pos += pair == 7 ? 5 : 3;
            }
        }
        return true;
    }
    if (d->kind == kNodeArray) {
        for (TreeNode c : children) {
            const TreeNodeData* cd = tree.Data(c);
            const int kind = cd ? cd->kind : kNodeText;
            if (kind == kNodeChar || kind == kNodeUChar || kind == kNodeUShort) {
                const unsigned long v = std::strtoul(cd->columns.empty() ? "0" : cd->columns[0].c_str(), nullptr, 16);
                // Low byte first: a 16-bit element 0x20AC gives AC, then 20.
                bytes.push_back(static_cast<uint8_t>(v & 0xFF));
                if (kind == kNodeUShort)
                    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            } else {
                error = kind > kNodeLongDouble ? kUnicodeWrongDataType : kUnicodeWrongPureType;
                return false;
            }
        }
        return true;
    }
    return true;
}

std::string GetDataBuffersText(const std::vector<std::vector<uint8_t>>& buffers) {
    std::string text;
    int c = 0;
    char b[4];
    for (const auto& buffer : buffers)
        for (uint8_t byte : buffer) {
            // c runs on across buffers, and both breaks are written only when another byte
            // follows: 15 bytes fill a line without opening an empty one.
            if (c == 8)
                text += "- ";
            if (c == 15) {
                text += "\r\n";
                c = 0;
            }
            std::snprintf(b, sizeof b, "%02x ", byte);
            text += b;
            ++c;
        }
    text += "\r\n";
    return text;
}

std::string WritePrintedPeer(const std::string& programFolder, const std::string& printedName,
                             const std::string& text) {
    // mkdir also fails when the folder is already there, so its result is not taken as an error.
    const std::string folder = programFolder + "/QLN_DECODE";
    ::mkdir(folder.c_str(), 0700);
    std::string name = printedName.substr(printedName.find_last_of('/') == std::string::npos
                                              ? 0
                                              : printedName.find_last_of('/') + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    // A name of dots alone gives npos here, which erases it all and leads to "peer".
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty())
        name = "peer";
    const std::string file = GetUniqueTempFileName(folder, name, "xml");
    if (file.empty())
        return {};
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out)
        return {};
    std::fprintf(out, "%s", text.c_str());
    // Buffered text may be written out only at fclose, so its result decides whether the file is
    // answered.
    return std::fclose(out) == 0 ? file : std::string();
}
