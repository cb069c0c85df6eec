// The two allocators differ only in the order in which registers choose their colours. One ranks
// them by what a spill would cost. The other takes the interference graph apart, so that every
// register that left it with fewer than eight neighbours is sure to find a colour.
#include <algorithm>
#include <bit>
#include <limits>
#include <queue>
#include <utility>

#include "compiler/x86/passes/Allocation.h"

namespace {

constexpr int32_t kColourCount = kFirstVirtualRegister;

// Beyond this many registers live at once, the cheapest are left out of the graph. They have next
// to no hope of a colour, and would make the number of edges quadratic.
constexpr size_t kMaxLiveInGraph = 3 * kColourCount;

constexpr double kUseScale = 100, kBaseDensity = 2500, kLengthScale = 50;
constexpr double kFutileSpillFactor = 1e9;
// The weight of a scratch register, which must not be spilled.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

int32_t InstructionsCovered(const LiveSet& live) {
  int32_t moments = 0;
  for (const Span& span : live) moments += span.last - span.first + 1;
  return (moments + 1) / 2;
}

// The numerator of the spill metric: the cost, raised by how densely the register is used over
// the instructions that its live set covers.
inline double SpillWeight(const RegInfo& info, int32_t length) {
  if (info.isScratch) return kInfinity;
  const double density = info.useCount * kUseScale / (1 + length);
  const double weight = double(info.spillCost) * (density * density + kBaseDensity);
  // What only the next instruction uses would need a scratch register just as much.
  return length == 1 && !info.variableSize ? weight * kFutileSpillFactor : weight;
}
inline double SpillWeight(const RegInfo& info) {
  return info.isScratch ? SpillWeight(info, 0) : SpillWeight(info, InstructionsCovered(info.live));
}

// The register with the lowest metric is the first to go without a colour.
double SpillMetric(double weight, int32_t degree) {
  const double excess = std::max(degree - (kColourCount - 1), 1);
  return weight / (excess * excess);
}

std::vector<int32_t> OpenRegisters(const Allocation& allocation) {
  std::vector<int32_t> open;
  open.reserve(allocation.registers.size() - kFirstVirtualRegister);
  for (size_t reg = kFirstVirtualRegister; reg < allocation.registers.size(); ++reg)
    if (allocation.registers[reg].state == RegState::Open) open.push_back(int32_t(reg));
  return open;
}

void SortByDescending(std::vector<int32_t>& registers, const std::vector<double>& key) {
  std::ranges::stable_sort(registers, [&](int32_t a, int32_t b) { return key[a] > key[b]; });
}

// The metric of a register, with the length of its live set standing in for its degree.
double Priority(const Allocation& allocation, const RegInfo& info) {
  const int32_t length = InstructionsCovered(info.live);
  const double share = length / (allocation.instructionCount + 1.0);
  return SpillMetric(SpillWeight(info, length), kColourCount + int32_t(share * kLengthScale));
}

// A register and its place in the order of priority.
struct Ranked {
  double priority;
  int32_t reg;
};

// The higher priority first. The register breaks a tie, as the order of numbers that a stable sort
// would keep; no metric is NaN, so the order is total.
bool RanksBefore(const Ranked& a, const Ranked& b) {
  return a.priority > b.priority || (a.priority == b.priority && a.reg < b.reg);
}

// Most functions rank a few dozen registers, which an insertion sort orders with about one wrong
// guess of a branch for each, where a general sort makes three. They come from the highest number
// down, which leaves fewer of them out of order than the other way round, and a register that ties
// goes before those already placed, which have higher numbers.
constexpr size_t kMaxInsertionSorted = 64;

void SortByRank(std::vector<Ranked>& ranked) {
  if (ranked.size() > kMaxInsertionSorted) {
    std::ranges::sort(ranked, RanksBefore);
    return;
  }
  for (size_t next = 1; next < ranked.size(); ++next) {
    const Ranked moving = ranked[next];
    size_t place = next;
    for (; place > 0 && ranked[place - 1].priority <= moving.priority; --place)
      ranked[place] = ranked[place - 1];
    ranked[place] = moving;
  }
}

class InterferenceGraph {
 public:
  InterferenceGraph(const Allocation& allocation, const std::vector<uint8_t>& forbidden)
      : registers_(allocation.registers),
        open_(OpenRegisters(allocation)),
        weights_(registers_.size()),
        isRemoved_(registers_.size()),
        firstNeighbour_(registers_.size() + 1),
        degrees_(registers_.size()) {
    for (int32_t reg : open_) {
      weights_[reg] = SpillWeight(registers_[reg]);
      degrees_[reg] = std::popcount(forbidden[reg]);
    }
    StoreEdges(FindEdges());
  }

  // Those that were left out come last, as their second chance.
  std::vector<int32_t> Order() {
    std::vector<int32_t> order = Simplify();
    std::ranges::reverse(order);
    SortByDescending(leftOut_, weights_);
    order.insert(order.end(), leftOut_.begin(), leftOut_.end());
    return order;
  }

 private:
  struct Piece {
    Span span;
    int32_t reg;
  };
  using EdgeList = std::vector<std::pair<int32_t, int32_t>>;

  // A sweep over the spans in the order of their starts. An edge may be found more than once.
  EdgeList FindEdges() {
    // Room is made at once for the pieces and a likely number of edges, which run to thousands in
    // a long function.
    std::vector<Piece> pieces, active;
    size_t pieceCount = 0;
    for (int32_t reg : open_) pieceCount += registers_[reg].live.size();
    pieces.reserve(pieceCount);
    active.reserve(kMaxLiveInGraph + 1);
    for (int32_t reg : open_)
      for (const Span& span : registers_[reg].live) pieces.push_back({span, reg});
    std::ranges::stable_sort(pieces, {}, [](const Piece& piece) { return piece.span.first; });

    EdgeList edges;
    edges.reserve(pieceCount * kColourCount);
    for (const Piece& piece : pieces) {
      if (isRemoved_[piece.reg]) continue;
      std::erase_if(active, [&](const Piece& other) { return other.span.last < piece.span.first; });
      for (const Piece& other : active) edges.emplace_back(piece.reg, other.reg);
      active.push_back(piece);
      if (active.size() <= kMaxLiveInGraph) continue;
      const auto cheapest =
          std::ranges::min_element(active, {}, [&](const Piece& p) { return weights_[p.reg]; });
      isRemoved_[cheapest->reg] = true;
      leftOut_.push_back(cheapest->reg);
      active.erase(cheapest);
    }
    std::erase_if(edges,
                  [&](auto edge) { return isRemoved_[edge.first] || isRemoved_[edge.second]; });
    return edges;
  }

  void StoreEdges(const EdgeList& edges) {
    std::vector<uint32_t> ends(registers_.size() + 1);
    for (auto [a, b] : edges) ++ends[a + 1], ++ends[b + 1];
    for (size_t reg = 1; reg < ends.size(); ++reg) ends[reg] += ends[reg - 1];
    neighbours_.resize(2 * edges.size());
    for (auto [a, b] : edges) neighbours_[ends[a]++] = b, neighbours_[ends[b]++] = a;

    // Drops the repeats in place.
    std::vector<size_t> seenBy(registers_.size());
    uint32_t kept = 0, next = 0;
    for (size_t reg = 0; reg < registers_.size(); ++reg) {
      for (; next < ends[reg]; ++next)
        if (std::exchange(seenBy[neighbours_[next]], reg) != reg)
          neighbours_[kept++] = neighbours_[next];
      firstNeighbour_[reg + 1] = kept;
      degrees_[reg] += kept - firstNeighbour_[reg];
    }
  }

  double Metric(int32_t reg) const { return SpillMetric(weights_[reg], degrees_[reg]); }

  // Takes the register off the graph, and with it all that this makes easy to colour.
  void Remove(int32_t start, std::vector<int32_t>& stack) {
    size_t next = stack.size();
    isRemoved_[start] = true;
    for (stack.push_back(start); next < stack.size(); ++next) {
      const int32_t reg = stack[next];
      for (uint32_t i = firstNeighbour_[reg]; i < firstNeighbour_[reg + 1]; ++i) {
        const int32_t neighbour = neighbours_[i];
        if (isRemoved_[neighbour] || --degrees_[neighbour] >= kColourCount) continue;
        isRemoved_[neighbour] = true;
        stack.push_back(neighbour);
      }
    }
  }

  // When no register is easy, the one with the lowest metric goes, and may find a colour all the
  // same. A metric only rises as the graph shrinks, so a stale entry of the queue is put back.
  std::vector<int32_t> Simplify() {
    std::vector<int32_t> stack;
    stack.reserve(open_.size());
    for (int32_t reg : open_)
      if (!isRemoved_[reg] && degrees_[reg] < kColourCount) Remove(reg, stack);

    using Candidate = std::pair<double, int32_t>;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> candidates;
    for (int32_t reg : open_)
      if (!isRemoved_[reg]) candidates.emplace(Metric(reg), reg);
    while (!candidates.empty()) {
      const auto [metric, reg] = candidates.top();
      candidates.pop();
      if (isRemoved_[reg]) continue;
      if (metric < Metric(reg))
        candidates.emplace(Metric(reg), reg);
      else
        Remove(reg, stack);
    }
    return stack;
  }

  const std::vector<RegInfo>& registers_;
  const std::vector<int32_t> open_;
  std::vector<double> weights_;
  std::vector<uint8_t> isRemoved_;
  std::vector<int32_t> leftOut_;
  std::vector<uint32_t> firstNeighbour_;
  std::vector<int32_t> neighbours_;
  std::vector<int32_t> degrees_;  // the physical registers that are ruled out count too
};

}  // namespace

std::vector<int32_t> ColouringOrder_ByGraph(const Allocation& allocation,
                                            const std::vector<uint8_t>& forbidden) {
  return InterferenceGraph(allocation, forbidden).Order();
}

// Every function asks for this order in each round. A scratch register's metric is infinite, so
// the scratch registers of a later round, and any other register as high, lead in the order of
// their numbers, and only the rest need sorting.
std::vector<int32_t> ColouringOrder_ByPriority(const Allocation& allocation,
                                               std::vector<int32_t> room) {
  std::vector<int32_t> order = std::move(room);
  order.clear();
  // The list that is ranked takes the room of the round before, rather than a block of its own.
  static std::vector<Ranked> ranked;
  ranked.clear();
  order.reserve(allocation.registers.size() - kFirstVirtualRegister);
  ranked.reserve(allocation.registers.size() - kFirstVirtualRegister);
  for (size_t reg = allocation.registers.size(); reg-- > size_t(kFirstVirtualRegister);) {
    const RegInfo& info = allocation.registers[reg];
    if (info.state != RegState::Open) continue;
    const double priority = info.isScratch ? kInfinity : Priority(allocation, info);
    if (priority == kInfinity)
      order.push_back(int32_t(reg));
    else
      ranked.push_back({priority, int32_t(reg)});
  }
  std::ranges::reverse(order);
  SortByRank(ranked);
  const size_t leading = order.size();
  order.resize(leading + ranked.size());
  std::ranges::transform(ranked, order.begin() + leading, &Ranked::reg);
  return order;
}
