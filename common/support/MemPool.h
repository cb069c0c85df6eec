// Arena pools. Records are taken from a pool by moving a cursor, and are never freed one by one:
// the pool is emptied as a whole. The compiler has four, named by how long their data lives:
//
//   Statement* statement = functionPool.New<Statement>();
//
// An allocation never fails; exhaustion raises the out-of-memory handler (OutOfMemory.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/support/OutOfMemory.h"

class MemPool {
 public:
  static constexpr size_t kAlignment = 8;

  constexpr explicit MemPool(size_t firstBlockSize = 0x10000) : firstBlockSize_(firstBlockSize) {}
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;
  ~MemPool() { Free(); }

  // `size` bytes with undefined contents.
  void* Alloc(size_t size) {
    // The room is a multiple of the alignment, so rounding up what fits can't overflow it.
    if (size >= size_t(limit_ - cursor_)) [[unlikely]]
      Grow(size);
    char* memory = cursor_;
    cursor_ += (size + kAlignment - 1) & ~(kAlignment - 1);
#ifdef __SANITIZE_ADDRESS__
    Unpoison(memory, size);
#endif
    return memory;
  }

  // `size` bytes that the caller writes whole at once, such as an image read from a file. A block
  // made for them may take huge pages: the system clears them all the same, with far fewer faults.
  void* AllocFilled(size_t size) {
    if (size >= size_t(limit_ - cursor_)) Grow(size, true);
    return Alloc(size);
  }

  // `size` zero bytes.
  void* AllocZeroed(size_t size) { return std::memset(Alloc(size), 0, size); }

  // A record with its default values, zero where it has none.
  template <class T>
  T* New() {
    CheckStorable<T>();
    return Initialize<T>(AllocZeroedRecord<sizeof(T)>());
  }

  // The same, followed by `extra` zero bytes, for a record that ends in an array.
  template <class T>
  T* New(size_t extra) {
    CheckStorable<T>();
    return Initialize<T>(AllocZeroed(sizeof(T) + extra));
  }

  // A copy of a record.
  template <class T>
  T* Copy(const T& original) {
    CheckStorable<T>();
    return new (Alloc(sizeof(T))) T(original);
  }

  // `count` records as New makes them.
  template <class T>
  T* NewArray(size_t count) {
    CheckStorable<T>();
    if (count > SIZE_MAX / sizeof(T)) OutOfMemory_Raise();
    T* records = static_cast<T*>(AllocZeroed(count * sizeof(T)));
    if constexpr (!std::is_trivially_default_constructible_v<T>) {
      for (size_t i = 0; i < count; ++i) new (records + i) T();
    }
    return records;
  }

  // A copy of a text, with a NUL after it.
  char* CopyText(std::string_view text) {
    char* copy = static_cast<char*>(Alloc(text.size() + 1));
    copy[text.copy(copy, text.size())] = '\0';
    return copy;
  }

  // Empties the pool but keeps its blocks for the next use.
  void Reset();
  // The same, and tells the system that the pages written beyond the first `keep` bytes are no
  // longer needed. The pool keeps its blocks, and the next use that reaches so far makes the pages
  // ready again, so a large use leaves no memory behind it while the usual ones cost nothing more.
  void Trim(size_t keep);
  // Empties the pool and gives its blocks back.
  void Free();
  // The same, and tells the system that the pages written in them are no longer needed, so that
  // the memory stops counting against the process even where the heap keeps the blocks.
  void Release();

 private:
  struct Block;

  static constexpr size_t kLargestPlainClear = 64;
  static constexpr size_t kWideClear = 16;
  static constexpr size_t kLargestWideClear = 256;

  // `Size` zero bytes. A compiler clears a small record with wide stores, but turns a memset of a
  // hundred bytes into a string instruction that starts slowly, so such a record is cleared in
  // parts.
  template <size_t Size>
  void* AllocZeroedRecord() {
    char* memory = static_cast<char*>(Alloc(Size));
    if constexpr (Size > kLargestPlainClear && Size <= kLargestWideClear) {
      [memory]<size_t... chunk>(std::index_sequence<chunk...>) {
        (std::memset(memory + chunk * kWideClear, 0, kWideClear), ...);
      }
      (std::make_index_sequence<Size / kWideClear>());
      std::memset(memory + Size / kWideClear * kWideClear, 0, Size % kWideClear);
    } else {
      std::memset(memory, 0, Size);
    }
    return memory;
  }

  // A trivial record needs nothing but its zero bytes; initializing it would clear them again.
  template <class T>
  static T* Initialize(void* zeroBytes) {
    if constexpr (std::is_trivially_default_constructible_v<T>)
      return static_cast<T*>(zeroBytes);
    else
      return new (zeroBytes) T();
  }

  template <class T>
  static constexpr void CheckStorable() {
    static_assert(std::is_trivially_destructible_v<T>, "a pool runs no destructors");
    static_assert(alignof(T) <= kAlignment);
  }

  // Moves the limit on within the current block, or to a block with room for `need` bytes.
  void Grow(size_t need, bool filled = false);
  void MakeReady(size_t need);
  Block* NewBlock(size_t need, bool filled);
  void Enter(Block* block);
  static void Unpoison(void* memory, size_t size);

  char* cursor_ = nullptr;
  char* limit_ = nullptr;  // of the current block's bytes that are ready
  Block* first_ = nullptr;
  Block* current_ = nullptr;  // the blocks after it are empty
  size_t firstBlockSize_;
};

extern constinit MemPool permanentPool;  // the whole translation unit
extern constinit MemPool functionPool;   // one function body
extern constinit MemPool scratchPool;    // the preprocessor
extern constinit MemPool optimizerPool;  // one optimized function, or one pass over it

// Starts a translation unit with empty pools, and installs the handler for pools and buffers.
void MemPool_InitAll(OutOfMemoryHandler handler);
// Ends a translation unit: frees the four pools and removes the handler.
void MemPool_FreeAll();
// Once the last function is compiled: releases the pools of functions, of the optimizer and of
// the preprocessor, unless the function pool is held.
void MemPool_ReleaseFunctionPools();

// Undefined bytes from one of the four pools.
inline void* MemPool_AllocPermanent(size_t size) { return permanentPool.Alloc(size); }
inline void* MemPool_AllocFunction(size_t size) { return functionPool.Alloc(size); }
inline void* MemPool_AllocScratch(size_t size) { return scratchPool.Alloc(size); }
inline void* MemPool_AllocOptimizer(size_t size) { return optimizerPool.Alloc(size); }

// While the function pool is held, resetting it does nothing. Holds nest.
void MemPool_HoldFunctionPool();
void MemPool_ReleaseFunctionPool();

// Empty a pool.
void MemPool_ResetFunctionPool();
inline void MemPool_ResetScratchPool() { scratchPool.Reset(); }
inline void MemPool_ResetOptimizerPool() { optimizerPool.Reset(); }
// The same, and gives back the pages of a large use, which the next users need not match.
void MemPool_TrimOptimizerPool();

// Fills a block with zero bytes.
inline void MemUtil_Zero(void* block, size_t count) { std::memset(block, 0, count); }
