/*
 * Walks a stored B-tree depth first from its root, claiming each page through the page map and
 * collecting leaf entries left to right. Problems are appended to the shared list with the owner
 * and page number, and a page that cannot be claimed or parsed ends only its own subtree.
 */
#include "engine/storage/check/CheckBTree.h"

#include "engine/storage/btree/BTreePage.h"
#include "engine/storage/file/PageTypes.h"

namespace fvd {

namespace {

constexpr int kMaxDepth = 64;  // far beyond any real tree: deeper means a damaged one

struct Walk {
    TFVDCheckPageMap& pages;
    uint16_t leafReferenceSize;
    const std::string& owner;
    std::vector<std::string>& problems;
    std::vector<TFVDCheckedLeafEntry> entries;
    // -1 until the first leaf is reached; every later leaf must lie at that depth.
    int leafDepth = -1;

    void Problem(int32_t pageNo, const std::string& text) {
        problems.push_back(owner + ": page " + std::to_string(pageNo) + " " + text);
    }

    void Visit(int32_t pageNo, int depth, bool isRoot) {
        if (depth > kMaxDepth) {
            Problem(pageNo, "lies deeper than any index can grow");
            return;
        }
        std::vector<uint8_t> raw;
        // A refused claim has already been reported by the page map, and a page that is already
        // owned is refused, so a cycle of child references ends here.
        if (!pages.Claim(pageNo, ptTableIndex, owner, &raw)) return;
        TFVDBTreePage page(raw.data() + kDiskPageHeaderSize, uint16_t(raw.size() - kDiskPageHeaderSize),
                           leafReferenceSize);
        if (page.IsMalformed()) {
            Problem(pageNo, "is not a well-formed index page");
            return;
        }
        if (page.IsRoot() != isRoot) Problem(pageNo, isRoot ? "is the root but not flagged as one" : "is flagged as a root");
        if (page.IsLeaf()) {
            if (leafDepth < 0) leafDepth = depth;
            if (leafDepth != depth) Problem(pageNo, "is a leaf at another depth than the other leaves");
            // Only the first KeyPrefixSize bytes of each key are copied.
            for (int i = 0; i < page.EntryCount(); ++i)
                entries.push_back({std::vector<uint8_t>(page.Key(i), page.Key(i) + page.KeyPrefixSize()),
                                   std::vector<uint8_t>(page.Reference(i), page.Reference(i) + page.ReferenceSize())});
            return;
        }
        if (page.EntryCount() == 0) {
            Problem(pageNo, "is an inner page without children");
            return;
        }
        std::vector<int32_t> children;
        // Each inner reference holds a child page number as a little-endian int32.
        for (int i = 0; i < page.EntryCount(); ++i) children.push_back(GetLE<int32_t>(page.Reference(i)));
        for (int32_t child : children) Visit(child, depth + 1, false);
    }
};

}  // namespace

std::vector<TFVDCheckedLeafEntry> WalkBTree(TFVDCheckPageMap& pages, int32_t rootPageNo, uint16_t leafReferenceSize,
                                            const std::string& owner, std::vector<std::string>& problems) {
    Walk walk{pages, leafReferenceSize, owner, problems, {}};
    if (rootPageNo < 0) {
        problems.push_back(owner + ": has no root page");
        return {};
    }
    walk.Visit(rootPageNo, 0, true);
    return std::move(walk.entries);
}

}  // namespace fvd
