// Key bindings: the data that maps key strokes, alone or after one of four prefix keys, to the
// commands of the command table. A set has binding contexts: context 1 holds the keys of every
// window, context 2 the editor's own, which fall back to context 1. A set reads and writes itself
// as a byte stream, big-endian in the settings file ("KBind") and in key-binding files, in host
// order between windows.
//
// One set is current for the application (gKeyBindings). Key filters and menus read it on their
// windows' threads while the application may replace its contents, so every operation takes the
// set's own lock, and a stream is read apart and switched in whole: a reader sees the old set or
// the new one, never a mixture, and a damaged stream leaves the set as it was.
#pragma once

#include <cstdint>
#include <shared_mutex>

#include "ide/app/support/KzList.h"

class QoMessage;
class QoPositionIO;

// The modifier bits that bindings compare.
constexpr int16_t kBindingShift = 0x01;
constexpr int16_t kBindingCommand = 0x02;
constexpr int16_t kBindingControl = 0x04;
constexpr int16_t kBindingOption = 0x40;
constexpr int16_t kBindingModifiers =
    kBindingShift | kBindingCommand | kBindingControl | kBindingOption;

// The binding contexts.
constexpr int32_t kGlobalContext = 1;
constexpr int32_t kEditorContext = 2;

// Prefix slots: 1 is the quote key, 2 to 4 prefix keys 1 to 3.
constexpr int16_t kQuoteKeySlot = 1;
constexpr int32_t kPrefixSlots = 4;

// One key stroke; the same 8 bytes in memory and in streams.
struct KeyBinding {
  int16_t prefix;     // 0, or the prefix slot that must come first
  int16_t modifiers;  // of kBindingModifiers
  int16_t key;        // the character, upper-cased, or the key code when isKeyCode is 1
  uint8_t isKeyCode;
  uint8_t extra;  // kept as it came; never compared

  // Empty: no modifiers and no key. It matches nothing.
  bool IsEmpty() const { return modifiers == 0 && key == 0; }
  bool operator==(const KeyBinding& other) const {
    return prefix == other.prefix && modifiers == other.modifiers && key == other.key &&
           isKeyCode == other.isKeyCode;
  }
};
static_assert(sizeof(KeyBinding) == 8);

struct BindInfo {
  int32_t command;
  KeyBinding primary;
  KeyBinding alternate;
};
static_assert(sizeof(BindInfo) == 20);

struct KeyBindingContextData {
  int16_t id;
  int16_t count;
  BindInfo* bindings;  // owned, `count` of them
};

class KzKeyBindingManager {
 public:
  // Reads the stream into four empty contexts; a stream that can't be read gives the built-in
  // set. With makeCurrent the set becomes gKeyBindings.
  KzKeyBindingManager(QoPositionIO* stream, bool hostOrder, bool makeCurrent);
  ~KzKeyBindingManager();
  KzKeyBindingManager(const KzKeyBindingManager&) = delete;
  KzKeyBindingManager& operator=(const KzKeyBindingManager&) = delete;

  // Frees every context; not even the placeholder remains.
  void MakeEmpty();
  // Replaces the contexts by n empty ones behind the placeholder.
  void MakeContexts(int32_t n);
  // The number of contexts, 1 to N.
  int32_t CountContexts() const;

  // Replace the whole set from the stream's start: false, and the set unchanged, when the stream
  // ends early or holds a negative count, a context id outside 1..N or a prefix outside 0..4.
  bool ReadBigEndian(QoPositionIO* stream);
  bool ReadHost(QoPositionIO* stream);
  // Empty the stream and write the whole set.
  void WriteBigEndian(QoPositionIO* stream) const;
  void WriteHost(QoPositionIO* stream) const;
  // The built-in set, in host order.
  static void WriteDefaults(QoPositionIO* stream);
  void CopyFrom(const KzKeyBindingManager& other);

  // In microseconds.
  int64_t PrefixTimeout() const;
  void SetPrefixTimeout(int64_t microseconds);
  // The time-out as streams and the settings window give it, in sixtieths of a second; a time-out
  // in microseconds becomes the nearest number of ticks, so that every number of ticks comes back.
  static int16_t TicksOf(int64_t microseconds);
  static int64_t MicrosecondsOf(int32_t ticks);
  // Slots 1 to 4; another slot gives an empty key and sets nothing.
  void GetPrefixKey(int32_t slot, KeyBinding* out) const;
  void SetPrefixKey(int32_t slot, const KeyBinding* key);

  // The key stroke of a key-down message, without a prefix.
  static bool KeyFromMessage(const QoMessage* message, KeyBinding* out);
  // Whether the key is one of the prefix keys; its prefix then becomes that slot.
  bool IsPrefixKey(KeyBinding* key) const;
  // The command that the key gives in the context or, failing that, in context 1; 0 for none.
  int32_t FindCommand(int32_t context, const KeyBinding* key) const;
  // The command's primary key in that context alone.
  bool GetKeyForCommand(int32_t context, int32_t command, KeyBinding* out) const;
  bool GetBindInfo(int32_t context, int32_t command, BindInfo* out) const;
  // Replaces the command's bindings; both keys empty removes them.
  void SetBindInfo(int32_t context, const BindInfo* info);
  void AddBindInfo(int32_t context, const BindInfo* info);
  // Whether a key of the proposed bindings already gives another command, which otherCommand
  // receives (the primary key's first).
  bool FindConflict(int32_t context, const BindInfo* info, int32_t* otherCommand) const;

 private:
  struct Contents;

  bool Read(QoPositionIO* stream, bool bigEndian);
  void Write(QoPositionIO* stream, bool bigEndian) const;
  void TakeContents(Contents& contents);
  KeyBindingContextData* Context(int32_t context) const;
  int32_t FindCommandIn(int32_t context, const KeyBinding& key) const;
  void FreeContexts();

  mutable std::shared_mutex lock_;
  int64_t prefixTimeout = 0;
  KeyBinding prefixKeys[kPrefixSlots + 1] = {};
  KzList<KeyBindingContextData*> contexts;
};

// The application's current set; null when there is none.
extern KzKeyBindingManager* gKeyBindings;
