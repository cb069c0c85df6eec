// The key-binding set: its stream, its lookups and the built-in bindings.
//
// A stream is parsed into a Contents of its own and switched in under the set's lock only once it
// has been read whole, so a damaged stream changes nothing and a reader on another thread never
// sees half a set.
#include "ide/app/commands/KzKeyBindingManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ide/app/commands/Commands.h"
#include "ide/app/project/BigEndian.h"
#include "platform/app/Message.h"
#include "platform/display/Keys.h"
#include "platform/interface/Screen.h"
#include "platform/storage/Stream.h"

KzKeyBindingManager* gKeyBindings = nullptr;

namespace {

constexpr int16_t kStreamHeader = 16;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kTicksPerSecond = 60;
constexpr int16_t kDefaultTimeoutTicks = 120;

// Built-in bindings.

struct DefaultBinding {
  int32_t command;
  int16_t modifiers;
  char key;
  int16_t alternateModifiers = 0;
  char alternateKey = 0;
  uint8_t extra = 1;
};

constexpr int16_t kShift = kBindingShift;
constexpr int16_t kCmd = kBindingCommand;
constexpr int16_t kCtl = kBindingControl;
constexpr int16_t kOpt = kBindingOption;

constexpr DefaultBinding kGlobalDefaults[] = {
    {kCommandNewText, kCmd, 'N'},
    {kCommandNewProject, kShift | kCmd, 'N'},
    {kCommandOpen, kCmd, 'O'},
    {kCommandOpenFile, kCmd, 'D'},
    {kCommandClose, kCmd, 'W'},
    {kCommandCloseAll, kOpt | kCmd, 'W', kCtl | kCmd, 'W'},
    {kCommandSave, kCmd, 'S'},
    {kCommandSaveAll, kOpt | kCmd, 'S', kCtl | kCmd, 'S'},
    {kCommandPrint, kCmd, 'P'},
    {kCommandQuit, kCmd, 'Q'},
    {kCommandUndo, kCmd, 'Z'},
    {kCommandRedo, kShift | kCmd, 'Z'},
    {kCommandCut, kCmd, 'X'},
    {kCommandCopy, kCmd, 'C'},
    {kCommandPaste, kCmd, 'V'},
    {kCommandSelectAll, kCmd, 'A'},
    {kCommandBalance, kCmd, 'B'},
    {kCommandShiftLeft, kCmd, '['},
    {kCommandShiftRight, kCmd, ']'},
    {kCommandFind, kCmd, 'F'},
    {kCommandFindNext, kCmd, 'G'},
    {kCommandFindPrevious, kShift | kCmd, 'G'},
    {kCommandFindInNextFile, kCmd, 'T'},
    {kCommandFindInPreviousFile, kShift | kCmd, 'T'},
    {kCommandEnterFindString, kCmd, 'E'},
    {kCommandEnterReplaceString, kShift | kCmd, 'E'},
    {kCommandFindSelection, kCmd, 'H'},
    {kCommandFindPreviousSelection, kShift | kCmd, 'H'},
    {kCommandReplace, kCmd, '='},
    {kCommandReplaceAndFindNext, kCmd, 'L'},
    {kCommandReplaceAndFindPrevious, kShift | kCmd, 'L'},
    {kCommandFindDefinition, kCmd, '\''},
    {kCommandGoToLine, kCmd, ','},
    {kCommandRemoveSelectedItems, kOpt, QO_BACKSPACE},
    {kCommandCompile, kCmd, 'K'},
    {kCommandCheckSyntax, kCmd, ';'},
    {kCommandBringUpToDate, kCmd, 'U'},
    {kCommandMake, kCmd, 'M'},
    {kCommandRemoveObjects, kCmd, '-'},
    {kCommandRemoveObjectsAndCompact, kOpt | kCmd, '-', kCtl | kCmd, '-'},
    {kCommandRun, kCmd, 'R'},
    {kCommandDebug, kOpt | kCmd, 'R'},
    {kCommandZoomWindow, kCmd, '/'},
    {kCommandMessageWindow, kCmd, 'I'},
    {kCommandProjectWindow, kCmd, '0'},
    {kCommandProjectWindow + 1, kCmd, '1'},
    {kCommandProjectWindow + 2, kCmd, '2'},
    {kCommandProjectWindow + 3, kCmd, '3'},
    {kCommandProjectWindow + 4, kCmd, '4'},
    {kCommandProjectWindow + 5, kCmd, '5'},
    {kCommandProjectWindow + 6, kCmd, '6'},
    {kCommandProjectWindow + 7, kCmd, '7'},
    {kCommandProjectWindow + 8, kCmd, '8'},
    {kCommandProjectWindow + 9, kCmd, '9'},
    {kCommandGoToCounterpart, kCmd, QO_TAB},
    {kCommandPreviousError, kOpt | kCmd, QO_UP_ARROW, kCtl | kCmd, QO_UP_ARROW},
    {kCommandNextError, kOpt | kCmd, QO_DOWN_ARROW, kCtl | kCmd, QO_DOWN_ARROW},
    {kCommandStopOperation, kCmd, '.'},
};
static_assert(std::size(kGlobalDefaults) == 58);

constexpr DefaultBinding kEditorDefaults[] = {
    {kCommandMoveCharacterLeft, 0, QO_LEFT_ARROW},
    {kCommandMoveCharacterRight, 0, QO_RIGHT_ARROW},
    {kCommandMoveWordLeft, kOpt, QO_LEFT_ARROW},
    {kCommandMoveWordRight, kOpt, QO_RIGHT_ARROW},
    {kCommandMoveSubWordLeft, kCtl, QO_LEFT_ARROW},
    {kCommandMoveSubWordRight, kCtl, QO_RIGHT_ARROW},
    {kCommandMoveToLineStart, kCmd, QO_LEFT_ARROW},
    {kCommandMoveToLineEnd, kCmd, QO_RIGHT_ARROW},
    {kCommandMoveToPreviousLine, 0, QO_UP_ARROW},
    {kCommandMoveToNextLine, 0, QO_DOWN_ARROW},
    {kCommandMoveToPageTop, kOpt, QO_UP_ARROW},
    {kCommandMoveToPageBottom, kOpt, QO_DOWN_ARROW},
    {kCommandMoveToFileStart, kCmd, QO_UP_ARROW},
    {kCommandMoveToFileEnd, kCmd, QO_DOWN_ARROW},
    {kCommandDeleteCharacterLeft, 0, QO_BACKSPACE},
    {kCommandDeleteCharacterRight, 0, QO_DELETE},
    {kCommandDeleteToLineEnd, kCmd, QO_DELETE, 0, 0, 0},
    {kCommandDeleteToFileEnd, kCmd, QO_BACKSPACE},
    {kCommandSelectCharacterLeft, kShift, QO_LEFT_ARROW},
    {kCommandSelectCharacterRight, kShift, QO_RIGHT_ARROW},
    {kCommandSelectPreviousWord, kShift | kOpt, QO_LEFT_ARROW},
    {kCommandSelectNextWord, kShift | kOpt, QO_RIGHT_ARROW},
    {kCommandSelectPreviousSubWord, kShift | kCtl, QO_LEFT_ARROW},
    {kCommandSelectNextSubWord, kShift | kCtl, QO_RIGHT_ARROW},
    {kCommandSelectPreviousLine, kShift, QO_UP_ARROW},
    {kCommandSelectNextLine, kShift, QO_DOWN_ARROW},
    {kCommandSelectToLineStart, kShift | kCmd, QO_LEFT_ARROW},
    {kCommandSelectToLineEnd, kShift | kCmd, QO_RIGHT_ARROW},
    {kCommandSelectToPageStart, kShift | kOpt, QO_UP_ARROW},
    {kCommandSelectToPageEnd, kShift | kOpt, QO_DOWN_ARROW},
    {kCommandSelectToFileStart, kShift | kCmd, QO_UP_ARROW},
    {kCommandSelectToFileEnd, kShift | kCmd, QO_DOWN_ARROW},
    {kCommandScrollLineUp, kCtl, QO_UP_ARROW},
    {kCommandScrollLineDown, kCtl, QO_DOWN_ARROW},
    {kCommandScrollPageUp, 0, QO_PAGE_UP},
    {kCommandScrollPageDown, 0, QO_PAGE_DOWN},
    {kCommandScrollToFileStart, 0, QO_HOME},
    {kCommandScrollToFileEnd, 0, QO_END},
};
static_assert(std::size(kEditorDefaults) == 38);

BindInfo MakeBindInfo(const DefaultBinding& row) {
  BindInfo info{};
  info.command = row.command;
  info.primary = {0, row.modifiers, int16_t(uint8_t(row.key)), 0, row.extra};
  if (row.alternateKey) {
    info.alternate = {0, row.alternateModifiers, int16_t(uint8_t(row.alternateKey)), 0, row.extra};
  }
  return info;
}

// Stream fields, in either byte order.

template <class Int>
Int Order(Int value, bool bigEndian) {
  return bigEndian ? BigEndian_Convert(value) : value;
}

class StreamReader {
 public:
  StreamReader(QoPositionIO* stream, bool bigEndian) : stream_(stream), bigEndian_(bigEndian) {}

  bool Ok() const { return ok_; }

  bool Bytes(void* buffer, size_t size) {
    if (ok_ && stream_->Read(buffer, size) != ssize_t(size)) ok_ = false;
    return ok_;
  }
  template <class Int>
  Int Number() {
    Int value = 0;
    Bytes(&value, sizeof value);
    return Order(value, bigEndian_);
  }
  KeyBinding Key() {
    KeyBinding key{};
    key.prefix = Number<int16_t>();
    key.modifiers = Number<int16_t>();
    key.key = Number<int16_t>();
    key.isKeyCode = Number<uint8_t>();
    key.extra = Number<uint8_t>();
    return key;
  }

 private:
  QoPositionIO* stream_;
  bool bigEndian_;
  bool ok_ = true;
};

class StreamWriter {
 public:
  StreamWriter(QoPositionIO* stream, bool bigEndian) : stream_(stream), bigEndian_(bigEndian) {}

  template <class Int>
  void Number(Int value) {
    value = Order(value, bigEndian_);
    stream_->Write(&value, sizeof value);
  }
  void Key(const KeyBinding& key) {
    Number(key.prefix);
    Number(key.modifiers);
    Number(key.key);
    Number(key.isKeyCode);
    Number(key.extra);
  }
  void Info(const BindInfo& info) {
    Number(info.command);
    Key(info.primary);
    Key(info.alternate);
  }

 private:
  QoPositionIO* stream_;
  bool bigEndian_;
};

void FreeContext(KeyBindingContextData* context) {
  if (!context) return;
  delete[] context->bindings;
  delete context;
}

bool Matches(const BindInfo& info, const KeyBinding& key) {
  return info.primary == key || info.alternate == key;
}

bool HasKnownPrefix(const KeyBinding& key) { return key.prefix >= 0 && key.prefix <= kPrefixSlots; }

}  // namespace

// A set apart from any manager: what a stream gave, before it is switched in.
struct KzKeyBindingManager::Contents {
  Contents() = default;
  Contents(const Contents&) = delete;
  Contents& operator=(const Contents&) = delete;
  ~Contents() {
    for (KeyBindingContextData* context : contexts) FreeContext(context);
  }

  int64_t prefixTimeout = 0;
  KeyBinding prefixKeys[kPrefixSlots + 1] = {};
  std::vector<KeyBindingContextData*> contexts;  // [0] is the placeholder
};

KzKeyBindingManager::KzKeyBindingManager(QoPositionIO* stream, bool hostOrder, bool makeCurrent) {
  MakeContexts(4);
  const bool read = stream && (hostOrder ? ReadHost(stream) : ReadBigEndian(stream));
  if (!read) {
    QoMallocIO defaults;
    WriteDefaults(&defaults);
    ReadHost(&defaults);
  }
  if (makeCurrent) gKeyBindings = this;
}

KzKeyBindingManager::~KzKeyBindingManager() {
  if (gKeyBindings == this) gKeyBindings = nullptr;
  MakeEmpty();
}

void KzKeyBindingManager::FreeContexts() {
  for (int32_t index = 0; index < contexts.CountItems(); ++index) {
    FreeContext(contexts.ItemAtFast(index));
  }
  contexts.MakeEmpty();
}

void KzKeyBindingManager::MakeEmpty() {
  std::unique_lock guard(lock_);
  FreeContexts();
}

void KzKeyBindingManager::MakeContexts(int32_t n) {
  std::unique_lock guard(lock_);
  FreeContexts();
  contexts.AddItem(nullptr);
  for (int32_t index = 0; index < n; ++index) {
    contexts.AddItem(new KeyBindingContextData{0, 0, nullptr});
  }
}

bool KzKeyBindingManager::ReadBigEndian(QoPositionIO* stream) { return Read(stream, true); }

bool KzKeyBindingManager::ReadHost(QoPositionIO* stream) { return Read(stream, false); }

bool KzKeyBindingManager::Read(QoPositionIO* stream, bool bigEndian) {
  if (stream->Seek(0) != 0) return false;
  StreamReader reader(stream, bigEndian);
  Contents contents;

  reader.Number<int16_t>();  // the header's size
  contents.prefixTimeout = MicrosecondsOf(reader.Number<int16_t>());
  reader.Number<int16_t>();  // always four prefix keys
  for (int32_t slot = 1; slot <= kPrefixSlots; ++slot) {
    contents.prefixKeys[slot] = reader.Key();
    if (!HasKnownPrefix(contents.prefixKeys[slot])) return false;
  }

  const int16_t count = reader.Number<int16_t>();
  if (!reader.Ok() || count < 0) return false;
  contents.contexts.push_back(nullptr);
  for (int16_t index = 0; index < count; ++index) {
    contents.contexts.push_back(new KeyBindingContextData{0, 0, nullptr});
  }

  // Each context comes once, by its id.
  std::vector<bool> seen(count + 1);
  for (int16_t block = 0; block < count; ++block) {
    const int16_t id = reader.Number<int16_t>();
    const int16_t bindings = reader.Number<int16_t>();
    if (!reader.Ok() || id < 1 || id > count || seen[id] || bindings < 0) return false;
    seen[id] = true;
    KeyBindingContextData* context = contents.contexts[id];
    context->id = id;
    context->bindings = new BindInfo[bindings];
    for (int16_t row = 0; row < bindings; ++row) {
      BindInfo& info = context->bindings[row];
      info.command = reader.Number<int32_t>();
      info.primary = reader.Key();
      info.alternate = reader.Key();
      if (!HasKnownPrefix(info.primary) || !HasKnownPrefix(info.alternate)) return false;
    }
    if (!reader.Ok()) return false;
    context->count = bindings;
  }
  TakeContents(contents);
  return true;
}

void KzKeyBindingManager::TakeContents(Contents& contents) {
  std::vector<KeyBindingContextData*> old;
  {
    std::unique_lock guard(lock_);
    prefixTimeout = contents.prefixTimeout;
    std::memcpy(prefixKeys, contents.prefixKeys, sizeof prefixKeys);
    for (int32_t index = 0; index < contexts.CountItems(); ++index) {
      old.push_back(contexts.ItemAtFast(index));
    }
    contexts.MakeEmpty();
    for (KeyBindingContextData* context : contents.contexts) contexts.AddItem(context);
  }
  // The old contexts go with the contents.
  contents.contexts = std::move(old);
}

void KzKeyBindingManager::WriteBigEndian(QoPositionIO* stream) const { Write(stream, true); }

void KzKeyBindingManager::WriteHost(QoPositionIO* stream) const { Write(stream, false); }

void KzKeyBindingManager::Write(QoPositionIO* stream, bool bigEndian) const {
  std::shared_lock guard(lock_);
  stream->SetSize(0);
  stream->Seek(0);
  StreamWriter writer(stream, bigEndian);
  writer.Number(kStreamHeader);
  writer.Number(TicksOf(prefixTimeout));
  writer.Number(int16_t(kPrefixSlots));
  for (int32_t slot = 1; slot <= kPrefixSlots; ++slot) writer.Key(prefixKeys[slot]);
  const int32_t count = contexts.CountItems() - 1;
  writer.Number(int16_t(count > 0 ? count : 0));
  for (int32_t index = 1; index <= count; ++index) {
    const KeyBindingContextData* context = contexts.ItemAtFast(index);
    writer.Number(context->id);
    writer.Number(context->count);
    for (int16_t row = 0; row < context->count; ++row) writer.Info(context->bindings[row]);
  }
}

void KzKeyBindingManager::WriteDefaults(QoPositionIO* stream) {
  stream->SetSize(0);
  stream->Seek(0);
  StreamWriter writer(stream, false);
  writer.Number(kStreamHeader);
  writer.Number(kDefaultTimeoutTicks);
  writer.Number(int16_t(kPrefixSlots));
  for (int32_t slot = 1; slot <= kPrefixSlots; ++slot) writer.Key(KeyBinding{});
  writer.Number(int16_t(2));
  auto context = [&](int16_t id, const auto& rows) {
    writer.Number(id);
    writer.Number(int16_t(std::size(rows)));
    for (const DefaultBinding& row : rows) writer.Info(MakeBindInfo(row));
  };
  context(kGlobalContext, kGlobalDefaults);
  context(kEditorContext, kEditorDefaults);
}

void KzKeyBindingManager::CopyFrom(const KzKeyBindingManager& other) {
  if (&other == this) return;
  QoMallocIO stream;
  other.WriteHost(&stream);
  ReadHost(&stream);
}

int64_t KzKeyBindingManager::PrefixTimeout() const {
  std::shared_lock guard(lock_);
  return prefixTimeout;
}

void KzKeyBindingManager::SetPrefixTimeout(int64_t microseconds) {
  std::unique_lock guard(lock_);
  prefixTimeout = microseconds;
}

int16_t KzKeyBindingManager::TicksOf(int64_t microseconds) {
  const int64_t scaled = microseconds * kTicksPerSecond;
  const int64_t half = kMicrosecondsPerSecond / 2;
  return int16_t((scaled + (scaled < 0 ? -half : half)) / kMicrosecondsPerSecond);
}

int64_t KzKeyBindingManager::MicrosecondsOf(int32_t ticks) {
  return int64_t(ticks) * kMicrosecondsPerSecond / kTicksPerSecond;
}

void KzKeyBindingManager::GetPrefixKey(int32_t slot, KeyBinding* out) const {
  std::shared_lock guard(lock_);
  *out = slot >= 1 && slot <= kPrefixSlots ? prefixKeys[slot] : KeyBinding{};
}

void KzKeyBindingManager::SetPrefixKey(int32_t slot, const KeyBinding* key) {
  if (slot < 1 || slot > kPrefixSlots) return;
  std::unique_lock guard(lock_);
  prefixKeys[slot] = *key;
}

bool KzKeyBindingManager::KeyFromMessage(const QoMessage* message, KeyBinding* out) {
  const int32_t modifiers = message->GetInt32("modifiers");
  const int32_t raw = message->GetInt32("raw_char");
  const int32_t code = message->GetInt32("key");
  KeyBinding key{};

  const bool keypad =
      std::ranges::any_of(kKeypadKeys, [&](const KeypadKey& k) { return k.code == code; });
  if (keypad) {
    // The keypad types digits with exactly one of Shift and Num Lock.
    const bool shifted = bool(modifiers & QO_SHIFT_KEY) != bool(modifiers & QO_NUM_LOCK);
    const char typed = key_map_character(code, shifted);
    if (!typed) return false;
    key.key = uint8_t(typed);
  } else if (raw == QO_FUNCTION_KEY) {
    key.key = code & 0xFF;
    key.isKeyCode = 1;
  } else if (raw >= 'a' && raw <= 'z') {
    key.key = int16_t(raw - 'a' + 'A');
  } else if (raw == -1) {
    key.key = 0xFF;
  } else if (raw >= 0 && raw <= 0xFFFF) {
    key.key = int16_t(uint16_t(raw));
  } else {
    return false;
  }
  key.modifiers = int16_t(modifiers & kBindingModifiers);
  *out = key;
  return true;
}

bool KzKeyBindingManager::IsPrefixKey(KeyBinding* key) const {
  if (key->IsEmpty()) return false;
  std::shared_lock guard(lock_);
  for (int16_t slot = 1; slot <= kPrefixSlots; ++slot) {
    const KeyBinding& prefix = prefixKeys[slot];
    // The key to compare carries no prefix of its own yet.
    if (prefix.IsEmpty() || prefix.modifiers != key->modifiers || prefix.key != key->key ||
        prefix.isKeyCode != key->isKeyCode)
      continue;
    key->prefix = slot;
    return true;
  }
  return false;
}

int32_t KzKeyBindingManager::CountContexts() const {
  std::shared_lock guard(lock_);
  return std::max(contexts.CountItems() - 1, 0);
}

KeyBindingContextData* KzKeyBindingManager::Context(int32_t context) const {
  if (context < 1 || context >= contexts.CountItems()) return nullptr;
  return contexts.ItemAtFast(context);
}

int32_t KzKeyBindingManager::FindCommandIn(int32_t context, const KeyBinding& key) const {
  const KeyBindingContextData* data = Context(context);
  if (!data) return 0;
  for (int16_t row = 0; row < data->count; ++row) {
    if (Matches(data->bindings[row], key)) return data->bindings[row].command;
  }
  return 0;
}

int32_t KzKeyBindingManager::FindCommand(int32_t context, const KeyBinding* key) const {
  if (key->IsEmpty()) return 0;
  std::shared_lock guard(lock_);
  const int32_t command = FindCommandIn(context, *key);
  if (command || context == kGlobalContext) return command;
  return FindCommandIn(kGlobalContext, *key);
}

bool KzKeyBindingManager::GetKeyForCommand(int32_t context, int32_t command,
                                           KeyBinding* out) const {
  BindInfo info;
  if (!GetBindInfo(context, command, &info)) return false;
  *out = info.primary;
  return true;
}

bool KzKeyBindingManager::GetBindInfo(int32_t context, int32_t command, BindInfo* out) const {
  std::shared_lock guard(lock_);
  const KeyBindingContextData* data = Context(context);
  if (!data) return false;
  for (int16_t row = 0; row < data->count; ++row) {
    if (data->bindings[row].command != command) continue;
    *out = data->bindings[row];
    return true;
  }
  return false;
}

void KzKeyBindingManager::SetBindInfo(int32_t context, const BindInfo* info) {
  {
    std::unique_lock guard(lock_);
    KeyBindingContextData* data = Context(context);
    if (!data) return;
    for (int16_t row = 0; row < data->count; ++row) {
      if (data->bindings[row].command != info->command) continue;
      if (info->primary.IsEmpty() && info->alternate.IsEmpty()) {
        std::memmove(&data->bindings[row], &data->bindings[row + 1],
                     (data->count - row - 1) * sizeof(BindInfo));
        --data->count;
      } else {
        data->bindings[row] = *info;
      }
      return;
    }
  }
  AddBindInfo(context, info);
}

void KzKeyBindingManager::AddBindInfo(int32_t context, const BindInfo* info) {
  std::unique_lock guard(lock_);
  KeyBindingContextData* data = Context(context);
  if (!data || data->count == INT16_MAX) return;
  auto* bindings = new BindInfo[data->count + 1];
  std::copy(data->bindings, data->bindings + data->count, bindings);
  bindings[data->count] = *info;
  delete[] data->bindings;
  data->bindings = bindings;
  ++data->count;
}

bool KzKeyBindingManager::FindConflict(int32_t context, const BindInfo* info,
                                       int32_t* otherCommand) const {
  std::shared_lock guard(lock_);
  auto lookUp = [&](const KeyBinding& key) -> int32_t {
    if (key.IsEmpty()) return 0;
    if (context == kGlobalContext) {
      // Context 1 comes first, so the fallback of the others adds nothing.
      for (int32_t each = 1; each < contexts.CountItems(); ++each) {
        if (int32_t found = FindCommandIn(each, key)) return found;
      }
      return 0;
    }
    const int32_t found = FindCommandIn(context, key);
    return found ? found : FindCommandIn(kGlobalContext, key);
  };
  const int32_t primary = lookUp(info->primary);
  const int32_t alternate = lookUp(info->alternate);
  const bool primaryConflicts = primary && primary != info->command;
  const bool alternateConflicts = alternate && alternate != info->command;
  if (!primaryConflicts && !alternateConflicts) return false;
  *otherCommand = primaryConflicts ? primary : alternate;
  return true;
}
