// A loop is the blocks from which a back edge, one to a block that dominates it, can be reached
// without passing that block. Headers are taken in depth-first order, so outer loops come first.

#include <algorithm>
#include <utility>

#include "compiler/ppc/codegen/TOC.h"
#include "compiler/ppc/optimizer/Loops.h"

namespace {

constexpr int32_t kUnknown = -1;

auto ReachableBlocks() {
  return gPCode.depthFirstOrder | std::views::drop_while([](PCodeBlock* block) { return !block; });
}

// Makes every way from a block into the header lead to the preheader. Falling through needs no
// change, since the preheader then lies between the two.
void Redirect(PCodeBlock* from, const PCodeBlock* header, PCodeBlock* preheader) {
  auto redirect = [&](PCodeLabel*& label) {
    if (label->block == header) label = preheader->labels;
  };
  if (PCode* branch = from->last; branch && (branch->flags & kPCodeBranch)) {
    for (const PCodeArg& arg : branch->Args()) {
      if (arg.kind == ArgLabel) redirect(branch->Target().label);
      if (arg.kind == ArgSymbol)
        std::ranges::for_each(TOC_JumpTableLabels(branch->Object()), redirect);
    }
  }
  for (PCodeEdge* edge = from->successors; edge; edge = edge->next) {
    if (edge->block == header) edge->block = preheader;
  }
}

}  // namespace

bool LoopTree::Contains(const Loop& loop, const PCodeBlock* block) const {
  const Loop* around = InnermostLoop(block);
  if (!around) return false;
  const int32_t distance = around->treeBegin - loop.treeBegin;
  return distance >= 0 && distance < loop.treeSize;
}

bool LoopTree::Dominates(const PCodeBlock* a, const PCodeBlock* b) const {
  const int32_t distance = nodes_[b->id].treeBegin - nodes_[a->id].treeBegin;
  return distance >= 0 && distance < nodes_[a->id].treeSize;
}

// Returns whether any edge leads backwards, which every cycle needs.
bool LoopTree::NumberBlocks() {
  int32_t position = 0;
  nodes_.resize(gPCode.blockCount);
  for (const PCodeBlock* block = gPCode.first; block; block = block->next)
    nodes_[block->id].listPosition = position++;
  for (const PCodeBlock* block = gPCode.first; block; block = block->next) {
    for (const PCodeEdge* edge = block->successors; edge; edge = edge->next) {
      if (nodes_[edge->block->id].listPosition <= nodes_[block->id].listPosition) return true;
    }
  }
  return false;
}

// A block's immediate dominator is the nearest common ancestor of its predecessors. Blocks are
// known by their depth-first order here, in which an ancestor always comes first.
void LoopTree::LoopDetection_ComputeDominators() {
  PCode_DepthFirstOrder();
  std::vector<Node*> nodes;
  std::vector<const PCodeBlock*> blocks;
  for (const PCodeBlock* block : ReachableBlocks()) {
    nodes_[block->id].order = static_cast<int32_t>(blocks.size());
    nodes.push_back(&nodes_[block->id]);
    blocks.push_back(block);
  }

  std::vector<int32_t> parent(blocks.size(), kUnknown);
  parent[0] = 0;
  for (bool changed = true; std::exchange(changed, false);) {
    for (size_t i = 1; i < blocks.size(); ++i) {
      int32_t common = kUnknown;
      for (const PCodeEdge* edge = blocks[i]->predecessors; edge; edge = edge->next) {
        int32_t other = nodes_[edge->block->id].order;
        if (parent[other] == kUnknown) continue;
        if (common == kUnknown) common = other;
        while (common != other) common > other ? common = parent[common] : other = parent[other];
      }
      changed |= std::exchange(parent[i], common) != common;
    }
  }

  // Each subtree begins where those of its later siblings end.
  for (size_t i = nodes.size(); i--;) {
    ++nodes[i]->treeSize;
    if (i == 0) break;
    nodes[i]->treeBegin = 1 + nodes[parent[i]]->treeSize;
    nodes[parent[i]]->treeSize += nodes[i]->treeSize;
  }
  for (size_t i = 1; i < nodes.size(); ++i) nodes[i]->treeBegin += nodes[parent[i]]->treeBegin;
}

void LoopTree::LoopDetection_FindLoopBody(PCodeBlock* header) {
  Loop& loop = loops_.emplace_back();
  loop.parent = InnermostLoop(header);
  loop.header = header;
  auto add = [&](PCodeBlock* block) {
    if (std::exchange(nodes_[block->id].loop, &loop) != &loop) loop.blocks.push_back(block);
  };
  add(header);
  for (size_t i = 0; i < loop.blocks.size(); ++i) {
    for (const PCodeEdge* edge = loop.blocks[i]->predecessors; edge; edge = edge->next) {
      if (Dominates(header, edge->block)) add(edge->block);
    }
  }
  std::ranges::sort(loop.blocks, {}, [&](PCodeBlock* block) { return nodes_[block->id].order; });
}

void LoopTree::LoopDetection_BuildLoops() {
  for (PCodeBlock* block : ReachableBlocks()) {
    bool isHeader = false, isIrregular = false;
    for (const PCodeEdge* edge = block->predecessors; edge; edge = edge->next) {
      if (nodes_[edge->block->id].order >= nodes_[block->id].order)
        (Dominates(block, edge->block) ? isHeader : isIrregular) = true;
    }
    if (isIrregular) {
      for (Loop* loop = InnermostLoop(block); loop; loop = loop->parent)
        loop->hasIrregularCycle = true;
    }
    if (isHeader) LoopDetection_FindLoopBody(block);
  }
  PlaceLoopsInTree();
}

// A loop is made after the one that encloses it, so each subtree begins where those of its later
// siblings end, as in the dominator tree.
void LoopTree::PlaceLoopsInTree() {
  int32_t outermostSize = 0;
  for (Loop& loop : loops_ | std::views::reverse) {
    Loop* parent = loop.parent;
    int32_t& siblingsSize = parent ? parent->treeSize : outermostSize;
    ++loop.treeSize;
    loop.treeBegin = (parent ? 1 : 0) + siblingsSize;
    siblingsSize += loop.treeSize;
  }
  for (Loop& loop : loops_) {
    if (loop.parent) loop.treeBegin += loop.parent->treeBegin;
  }
}

// The block in front of which a preheader interrupts no fall-through.
PCodeBlock* LoopTree::PlaceForPreheader(const Loop& loop) const {
  if (!Contains(loop, loop.header->prev)) return loop.header;
  PCodeBlock* first = std::ranges::min(
      loop.blocks, {}, [&](PCodeBlock* block) { return nodes_[block->id].listPosition; });
  while (Contains(loop, first->prev)) first = first->prev;
  return first;
}

void LoopTree::LoopDetection_InsertPreheader(Loop& loop) {
  PCodeBlock* follower = PlaceForPreheader(loop);
  PCodeBlock* preheader = loop.preheader = PCode_InsertBlockBefore(follower);
  preheader->weight = loop.parent ? loop.parent->header->weight : 1;
  nodes_.push_back(nodes_[follower->id]);
  nodes_.back().loop = loop.parent;
  for (Loop* outer = loop.parent; outer; outer = outer->parent) outer->blocks.push_back(preheader);

  PCode_LabelOf(preheader);
  for (const PCodeEdge* edge = loop.header->predecessors; edge; edge = edge->next) {
    if (!Contains(loop, edge->block)) Redirect(edge->block, loop.header, preheader);
  }
  PCodeLabel* entry = PCode_LabelOf(loop.header);
  PCode_AppendInstruction(preheader, PCode_MakeInstruction(Opcode::B, {LabelArg(entry)}));
  PCode_AddSuccessor(preheader, entry);
}

LoopTree LoopDetection_FindLoops() {
  LoopTree tree;
  if (!tree.NumberBlocks()) return tree;
  tree.LoopDetection_ComputeDominators();
  tree.LoopDetection_BuildLoops();
  for (Loop& loop : tree.InnerFirst()) tree.LoopDetection_InsertPreheader(loop);
  PCode_BuildPredecessors();
  return tree;
}
