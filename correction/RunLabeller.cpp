#include "correction/RunLabeller.h"

#include <algorithm>
#include <utility>

namespace lumi {

int TRunLabeller::Find(int node) {
    while (nodes_[node].Parent != node) {
        nodes_[node].Parent = nodes_[nodes_[node].Parent].Parent;
        node = nodes_[node].Parent;
    }
    return node;
}

int TRunLabeller::Unite(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return a;
    if (nodes_[a].Size < nodes_[b].Size) std::swap(a, b);
    TNode& root = nodes_[a];
    const TNode& other = nodes_[b];
    root.Size += other.Size;
    root.Order = std::min(root.Order, other.Order);
    root.Box.FirstRow = std::min(root.Box.FirstRow, other.Box.FirstRow);
    root.Box.LastRow = std::max(root.Box.LastRow, other.Box.LastRow);
    root.Box.MinX = std::min(root.Box.MinX, other.Box.MinX);
    root.Box.MaxX = std::max(root.Box.MaxX, other.Box.MaxX);
    nodes_[b].Parent = a;
    return a;
}

void TRunLabeller::AddRun(int x1, int x2) {
    // Runs of the row above that end left of X1 - 1 cannot touch this run or any later one.
    while (firstCandidate_ < above_.size() && above_[firstCandidate_].X2 + 1 < x1) ++firstCandidate_;
    int node = -1;
    for (std::size_t k = firstCandidate_; k < above_.size() && above_[k].X1 - 1 <= x2; ++k)
        node = node < 0 ? Find(above_[k].Node) : Unite(node, above_[k].Node);
    if (node < 0) {
        node = static_cast<int>(nodes_.size());
        nodes_.push_back(TNode{node, 1, node, TNoiseComponent{row_, x1, x2, row_}});
    } else {
        TNoiseComponent& box = nodes_[node].Box;
        box.MinX = std::min(box.MinX, x1);
        box.MaxX = std::max(box.MaxX, x2);
        box.LastRow = row_;
    }
    current_.push_back(TRun{x1, x2, node});
}

void TRunLabeller::EndRow() {
    std::swap(above_, current_);
    current_.clear();
    firstCandidate_ = 0;
    ++row_;
}

std::vector<TNoiseComponent> TRunLabeller::Components() const {
    std::vector<const TNode*> roots;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].Parent == static_cast<int>(i)) roots.push_back(&nodes_[i]);
    std::sort(roots.begin(), roots.end(), [](const TNode* a, const TNode* b) {
        if (a->Box.LastRow != b->Box.LastRow) return a->Box.LastRow < b->Box.LastRow;
        return a->Order > b->Order;
    });
    std::vector<TNoiseComponent> result;
    result.reserve(roots.size());
    for (const TNode* root : roots) result.push_back(root->Box);
    return result;
}

}  // namespace lumi
