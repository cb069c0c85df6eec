// The key-binding set: the built-in set and its stream in both byte orders, the lookups with their
// fallback to context 1, editing, conflicts, key strokes from key-down messages, and streams that
// are damaged, which leave the set as it was, also for readers on other threads.
#include "ide/app/commands/KzKeyBindingManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ide/app/commands/Commands.h"
#include "platform/app/Message.h"
#include "platform/display/Keys.h"
#include "platform/storage/Stream.h"

namespace {

constexpr size_t kHeaderSize = 40;
constexpr size_t kDefaultsSize = kHeaderSize + 4 + 58 * 20 + 4 + 38 * 20;

KeyBinding Key(int16_t modifiers, int16_t key, int16_t prefix = 0) {
  return KeyBinding{prefix, modifiers, key, 0, 1};
}

std::string Bytes(const QoMallocIO& stream) {
  return std::string(static_cast<const char*>(stream.Buffer()), stream.BufferLength());
}

std::string HostBytes(const KzKeyBindingManager& set) {
  QoMallocIO stream;
  set.WriteHost(&stream);
  return Bytes(stream);
}

void Bind(KzKeyBindingManager& set, int32_t context, int32_t command, KeyBinding primary,
          KeyBinding alternate = {}) {
  const BindInfo info{command, primary, alternate};
  set.SetBindInfo(context, &info);
}

std::string Defaults() {
  QoMallocIO stream;
  KzKeyBindingManager::WriteDefaults(&stream);
  return Bytes(stream);
}

class KeyBindingsTest : public testing::Test {
 protected:
  KeyBindingsTest() : set_(DefaultsStream(), true, false) {}

  static QoMallocIO* DefaultsStream() {
    static QoMallocIO stream;
    KzKeyBindingManager::WriteDefaults(&stream);
    return &stream;
  }

  int32_t Command(int32_t context, KeyBinding key) const { return set_.FindCommand(context, &key); }

  KzKeyBindingManager set_;
};

TEST_F(KeyBindingsTest, BuiltInSet) {
  EXPECT_EQ(set_.PrefixTimeout(), 2000000);
  for (int32_t slot = 1; slot <= 4; ++slot) {
    KeyBinding prefix;
    set_.GetPrefixKey(slot, &prefix);
    EXPECT_TRUE(prefix.IsEmpty()) << slot;
  }
  const std::string bytes = Defaults();
  ASSERT_EQ(bytes.size(), kDefaultsSize);
  int16_t count;
  std::memcpy(&count, &bytes[38], 2);
  EXPECT_EQ(count, 2);
  std::memcpy(&count, &bytes[kHeaderSize + 2], 2);
  EXPECT_EQ(count, 58);
  std::memcpy(&count, &bytes[kHeaderSize + 4 + 58 * 20 + 2], 2);
  EXPECT_EQ(count, 38);

  struct Case {
    int32_t context;
    KeyBinding key;
    int32_t command;
  };
  const Case cases[] = {
      {1, Key(kBindingCommand, 'S'), kCommandSave},
      {1, Key(kBindingOption | kBindingCommand, 'S'), kCommandSaveAll},
      {1, Key(kBindingControl | kBindingCommand, 'S'), kCommandSaveAll},  // the alternate
      {1, Key(kBindingShift | kBindingCommand, 'N'), kCommandNewProject},
      {1, Key(kBindingOption, QO_BACKSPACE), kCommandRemoveSelectedItems},
      {1, Key(kBindingCommand, '9'), kCommandProjectWindow + 9},
      {1, Key(kBindingControl | kBindingCommand, QO_DOWN_ARROW), kCommandNextError},
      {2, Key(kBindingCommand, 'S'), kCommandSave},  // falls back to context 1
      {2, Key(0, QO_LEFT_ARROW), kCommandMoveCharacterLeft},
      {2, Key(kBindingShift | kBindingControl, QO_RIGHT_ARROW), kCommandSelectNextSubWord},
      {2, Key(0, QO_END), kCommandScrollToFileEnd},
      {1, Key(0, QO_LEFT_ARROW), 0},         // context 1 never looks at the editor's keys
      {1, Key(kBindingCommand, 'S', 2), 0},  // a prefix that no binding has
      {1, Key(0, 0), 0},
      {7, Key(kBindingCommand, 'S'), kCommandSave},  // no such context: context 1 alone
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Command(test.context, test.key), test.command)
        << test.context << " " << test.key.modifiers << " " << test.key.key;
  }

  // Only Delete to end of line has extra 0.
  BindInfo info;
  ASSERT_TRUE(set_.GetBindInfo(2, kCommandDeleteToLineEnd, &info));
  EXPECT_EQ(info.primary.extra, 0);
  ASSERT_TRUE(set_.GetBindInfo(2, kCommandDeleteToFileEnd, &info));
  EXPECT_EQ(info.primary.extra, 1);
  EXPECT_FALSE(set_.GetBindInfo(1, kCommandMoveCharacterLeft, &info));
}

TEST_F(KeyBindingsTest, StreamsInBothOrders) {
  const KeyBinding prefix = Key(kBindingControl, 'X');
  set_.SetPrefixKey(2, &prefix);
  const BindInfo make{kCommandMake, Key(0, 'M', 2), Key(kBindingShift, QO_FUNCTION_KEY)};
  set_.SetBindInfo(1, &make);

  QoMallocIO big;
  set_.WriteBigEndian(&big);
  const std::string stored = Bytes(big);
  // The header and the first binding, as stored.
  EXPECT_EQ(stored.substr(0, 6), std::string("\0\x10\0\x78\0\x04", 6));
  EXPECT_EQ(stored.substr(44, 12), std::string("\0\0\0\x02\0\0\0\x02\0\x4e\0\x01", 12));

  KzKeyBindingManager copy(&big, false, false);
  EXPECT_EQ(HostBytes(copy), HostBytes(set_));
  EXPECT_EQ(copy.FindCommand(2, &make.primary), kCommandMake);

  KzKeyBindingManager other(nullptr, true, false);
  other.CopyFrom(set_);
  EXPECT_EQ(HostBytes(other), HostBytes(set_));
  other.CopyFrom(other);
  EXPECT_EQ(HostBytes(other), HostBytes(set_));

  // A time-out is kept in whole ticks, and every number of ticks comes back as it was.
  std::string bytes = HostBytes(set_);
  const int16_t ticks = 60;
  std::memcpy(&bytes[2], &ticks, 2);
  QoMemoryIO oneSecond(bytes.data(), bytes.size());
  ASSERT_TRUE(other.ReadHost(&oneSecond));
  EXPECT_EQ(other.PrefixTimeout(), 1000000);
  const int16_t odd = 61;
  std::memcpy(&bytes[2], &odd, 2);
  QoMemoryIO justOver(bytes.data(), bytes.size());
  ASSERT_TRUE(other.ReadHost(&justOver));
  EXPECT_EQ(other.PrefixTimeout(), 1016666);
  QoMallocIO written;
  other.WriteHost(&written);
  int16_t back;
  std::memcpy(&back, static_cast<const char*>(written.Buffer()) + 2, 2);
  EXPECT_EQ(back, 61);
  for (int32_t typed : {0, 1, 7, 100, 120, 999}) {
    EXPECT_EQ(KzKeyBindingManager::TicksOf(KzKeyBindingManager::MicrosecondsOf(typed)), typed);
  }
}

TEST_F(KeyBindingsTest, EditingAndConflicts) {
  // The primary key of one command and the alternate of an earlier one: the earlier wins.
  const BindInfo first{kCommandCompile, Key(kBindingCommand, 'K'), Key(kBindingCommand, 'J')};
  const BindInfo second{kCommandLink, Key(kBindingCommand, 'J'), {}};
  KzKeyBindingManager set(nullptr, true, false);
  set.MakeContexts(2);
  set.SetBindInfo(1, &first);
  set.SetBindInfo(1, &second);
  EXPECT_EQ(set.FindCommand(1, &second.primary), kCommandCompile);

  // An entry with both keys empty goes, and the later ones move up.
  const BindInfo third{kCommandMake, Key(kBindingCommand, 'M'), {}};
  set.SetBindInfo(1, &third);
  Bind(set, 1, kCommandCompile, {});
  EXPECT_EQ(set.FindCommand(1, &second.primary), kCommandLink);
  BindInfo info;
  EXPECT_FALSE(set.GetBindInfo(1, kCommandCompile, &info));
  EXPECT_TRUE(set.GetBindInfo(1, kCommandMake, &info));
  // A command not yet there is appended, even without keys.
  Bind(set, 2, kCommandRun, {});
  EXPECT_TRUE(set.GetBindInfo(2, kCommandRun, &info));
  KeyBinding key;
  EXPECT_TRUE(set.GetKeyForCommand(2, kCommandRun, &key));
  EXPECT_TRUE(key.IsEmpty());
  // Contexts outside the set are ignored.
  set.SetBindInfo(3, &third);
  set.SetBindInfo(0, &third);
  EXPECT_FALSE(set.GetBindInfo(3, kCommandMake, &info));

  int32_t other = 0;
  const BindInfo open{kCommandNewText, Key(kBindingCommand, 'O'), {}};
  EXPECT_TRUE(set_.FindConflict(2, &open, &other));
  EXPECT_EQ(other, kCommandOpen);
  // Context 1 is checked against the editor's keys too.
  const BindInfo left{kCommandNewText, {}, Key(0, QO_LEFT_ARROW)};
  EXPECT_TRUE(set_.FindConflict(1, &left, &other));
  EXPECT_EQ(other, kCommandMoveCharacterLeft);
  // A command's own keys are no conflict, and the primary's finding comes first.
  const BindInfo save{kCommandSave, Key(kBindingCommand, 'S'), {}};
  other = 0;
  EXPECT_FALSE(set_.FindConflict(1, &save, &other));
  EXPECT_EQ(other, 0);
  const BindInfo both{kCommandNewText, Key(kBindingCommand, 'S'), Key(kBindingCommand, 'O')};
  EXPECT_TRUE(set_.FindConflict(1, &both, &other));
  EXPECT_EQ(other, kCommandSave);
}

TEST_F(KeyBindingsTest, PrefixKeys) {
  KeyBinding key = Key(0, 0);
  EXPECT_FALSE(set_.IsPrefixKey(&key));  // an empty slot matches not even an empty key
  key = Key(kBindingCommand, 'K');
  EXPECT_FALSE(set_.IsPrefixKey(&key));

  const KeyBinding quote = Key(kBindingControl, 'Q');
  const KeyBinding prefix = Key(kBindingControl, 'X');
  set_.SetPrefixKey(1, &quote);
  set_.SetPrefixKey(3, &prefix);
  set_.SetPrefixKey(5, &prefix);  // no such slot
  key = Key(kBindingControl, 'X');
  ASSERT_TRUE(set_.IsPrefixKey(&key));
  EXPECT_EQ(key.prefix, 3);
  key = Key(kBindingControl, 'Q');
  ASSERT_TRUE(set_.IsPrefixKey(&key));
  EXPECT_EQ(key.prefix, 1);
  key = Key(kBindingControl | kBindingShift, 'X');
  EXPECT_FALSE(set_.IsPrefixKey(&key));
  KeyBinding out;
  set_.GetPrefixKey(0, &out);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(KeyFromMessageTest, KeyStrokes) {
  struct Case {
    int32_t modifiers;
    int32_t raw;
    int32_t code;
    bool made;
    KeyBinding key;
  };
  const Case cases[] = {
      {QO_COMMAND_KEY, 'a', 0x80, true, {0, kBindingCommand, 'A', 0, 0}},
      {QO_COMMAND_KEY | QO_NUM_LOCK | 0x100, '[', 0x80, true, {0, kBindingCommand, '[', 0, 0}},
      {QO_SHIFT_KEY, QO_FUNCTION_KEY, QO_F1_KEY + 4, true, {0, kBindingShift, 6, 1, 0}},
      {0, 0xE9, 0x80, true, {0, 0, 0xE9, 0, 0}},  // only a to z are upper-cased
      {0, -1, 0x80, true, {0, 0, 0xFF, 0, 0}},
      {0, 0x1F600, 0x80, false, {}},        // beyond what a binding holds
      {0, 0, 0x80, true, {0, 0, 0, 0, 0}},  // empty: matches nothing
      // The keypad types digits with exactly one of Shift and Num Lock.
      {QO_NUM_LOCK, '7', 0x37, true, {0, 0, '7', 0, 0}},
      {0, QO_HOME, 0x37, true, {0, 0, QO_HOME, 0, 0}},
      {QO_NUM_LOCK | QO_SHIFT_KEY, QO_HOME, 0x37, true, {0, kBindingShift, QO_HOME, 0, 0}},
      {0, 0, 0x49, false, {}},  // the keypad's 5 types nothing without Num Lock
  };
  for (const Case& test : cases) {
    QoMessage message(QO_KEY_DOWN);
    message.AddInt32("modifiers", test.modifiers);
    message.AddInt32("raw_char", test.raw);
    message.AddInt32("key", test.code);
    KeyBinding key{7, 7, 7, 7, 7};
    ASSERT_EQ(KzKeyBindingManager::KeyFromMessage(&message, &key), test.made) << test.raw;
    if (!test.made) continue;
    EXPECT_EQ(key, test.key) << test.raw;
    EXPECT_EQ(key.prefix, 0);
  }
}

// Cuts or changes one field of the built-in stream.
struct Damage {
  const char* what;
  size_t offset;
  int16_t value;
};

TEST_F(KeyBindingsTest, DamagedStreamsLeaveTheSetAsItWas) {
  const BindInfo custom{kCommandMake, Key(kBindingCommand, 'B'), {}};
  set_.SetBindInfo(1, &custom);
  const std::string before = HostBytes(set_);
  const std::string defaults = Defaults();

  // Every stream that ends early.
  for (size_t size = 0; size < defaults.size(); ++size) {
    QoMemoryIO stream(defaults.data(), size);
    ASSERT_FALSE(set_.ReadHost(&stream)) << size;
    ASSERT_EQ(HostBytes(set_), before) << size;
  }

  const size_t second = kHeaderSize + 4 + 58 * 20;
  const Damage damages[] = {
      {"negative context count", 38, -1},
      {"negative binding count", kHeaderSize + 2, -3},
      {"context id 0", kHeaderSize, 0},
      {"context id beyond the count", second, 3},
      {"context given twice", second, 1},
      {"prefix key of no slot", 6, 5},
      {"primary key after no prefix key", kHeaderSize + 8, 5},
      {"alternate key after a negative prefix", kHeaderSize + 16, -1},
  };
  for (const Damage& damage : damages) {
    std::string bytes = defaults;
    std::memcpy(&bytes[damage.offset], &damage.value, 2);
    QoMemoryIO stream(bytes.data(), bytes.size());
    EXPECT_FALSE(set_.ReadHost(&stream)) << damage.what;
    EXPECT_EQ(HostBytes(set_), before) << damage.what;
  }

  // More contexts than the stream holds, in big-endian too.
  QoMallocIO big;
  set_.WriteBigEndian(&big);
  std::string stored = Bytes(big);
  stored[39] = 3;
  QoMemoryIO stream(stored.data(), stored.size());
  EXPECT_FALSE(set_.ReadBigEndian(&stream));
  EXPECT_EQ(HostBytes(set_), before);

  // Contexts may come in any order; a count of 0 is a set without bindings.
  std::string swapped = defaults.substr(0, kHeaderSize) + defaults.substr(second) +
                        defaults.substr(kHeaderSize, second - kHeaderSize);
  QoMemoryIO reordered(swapped.data(), swapped.size());
  ASSERT_TRUE(set_.ReadHost(&reordered));
  EXPECT_EQ(Command(2, Key(0, QO_LEFT_ARROW)), kCommandMoveCharacterLeft);

  // At start, a damaged stream gives the built-in set.
  QoMemoryIO cut(defaults.data(), 100);
  KzKeyBindingManager fresh(&cut, true, false);
  EXPECT_EQ(HostBytes(fresh), defaults);
}

// Readers on window threads see the old set or the new one, never a mixture.
TEST_F(KeyBindingsTest, ReadersNeverSeeHalfASet) {
  KzKeyBindingManager changed(nullptr, true, false);
  changed.CopyFrom(set_);
  Bind(changed, 1, kCommandSave, Key(kBindingCommand, 'Y'));
  Bind(changed, 1, kCommandSaveAll, Key(kBindingCommand, 'S'));
  QoMallocIO next;
  changed.WriteHost(&next);
  QoMallocIO first;
  set_.WriteHost(&first);

  std::atomic<bool> done = false;
  std::atomic<int32_t> lookups = 0;
  std::atomic<int32_t> strays = 0;
  std::thread reader([&] {
    const KeyBinding save = Key(kBindingCommand, 'S');
    const KeyBinding left = Key(0, QO_LEFT_ARROW);
    while (!done || lookups < 100) {
      const int32_t command = set_.FindCommand(2, &save);
      if (command != kCommandSave && command != kCommandSaveAll) ++strays;
      if (set_.FindCommand(2, &left) != kCommandMoveCharacterLeft) ++strays;
      ++lookups;
    }
  });
  for (int32_t round = 0; round < 300; ++round) {
    ASSERT_TRUE(set_.ReadHost(round % 2 ? &first : &next));
  }
  done = true;
  reader.join();
  EXPECT_EQ(strays, 0);
}

}  // namespace
