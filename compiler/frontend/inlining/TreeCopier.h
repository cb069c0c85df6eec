// Deep copies of expression trees. Storing and expanding an inline body are copies that replace
// some nodes on the way.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class MemPool;
struct ExprNode;

class TreeCopier {
 public:
  explicit TreeCopier(MemPool& pool) : pool_(pool) {}
  virtual ~TreeCopier() = default;

  // The copy of a tree. Each null check in it gets a fresh id.
  virtual ExprNode* Copy(const ExprNode* e);

 protected:
  // The fresh id that stands for `id` throughout this copy.
  int32_t RenewId(int32_t id);

  MemPool& pool_;

 private:
  void CopyOwnedLists(ExprNode* copy);
  int32_t RenewedOrSame(int32_t id) const;

  std::vector<std::pair<int32_t, int32_t>> renewedIds_;
};

// The value as one of `type`, which has the same meaning but may be another record.
ExprNode* CInline_Retype(ExprNode* value, struct TypeRecord* type);
