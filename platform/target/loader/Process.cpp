/*
 * Runs a guest program in the Unicorn emulator and serves its library calls on the host. The
 * constructor chooses processor and image format by the file's first bytes, writes a stub per
 * service, loads the program with its libraries and sets the hooks. Run sends initializers, entry
 * point and terminators through Call, which emulates until kReturnToHost is reached. A jump to a
 * stub leads to OnStub, which runs the host's function. Hooks only record a failure or an exit
 * status and stop the emulator; Call throws the failure after the emulator has returned.
 */
#include "platform/target/loader/Process.h"

#include <unicorn/unicorn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/target/loader/library/Service.h"

namespace {

// Requests for this name are answered from the services in the process itself, and no file is
// looked for.
constexpr std::string_view kSystemLibrary = "libqocore.so";

// Gives nothing for a file that is missing, unreadable or too large for 32-bit sizes. LoadLibrary
// then tries the next folder.
std::optional<ImageFile> ReadImageFile(const std::string& path) {
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > UINT32_MAX) return std::nullopt;
  ImageFile file{path, std::vector<uint8_t>(size)};
  std::ifstream stream(path, std::ios::binary);
  if (!stream.read(reinterpret_cast<char*>(file.bytes.data()), size)) return std::nullopt;
  return file;
}

bool BeginsWith(const ImageFile& file, std::string_view magic) {
  return file.bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), file.bytes.begin());
}

std::vector<std::string> LibraryFolders(const std::filesystem::path& program) {
  std::vector<std::string> folders{program.has_parent_path() ? program.parent_path() : "."};
  const char* list = std::getenv("QOLIBRARIES");
  std::istringstream stream(list ? list : "");
  for (std::string folder; std::getline(stream, folder, ';');) {
    // An empty part would make LoadLibrary look for "/name" in the root folder, so "a;;b" gives
    // just a and b.
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

std::string Hex(Address address) {
  // Room for "0x", eight digits and the terminator.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08x", address);
  return text;
}

const char* DescribeAccess(uc_mem_type type) {
  if (type == UC_MEM_WRITE_UNMAPPED || type == UC_MEM_WRITE_PROT) return "invalid write at ";
  if (type == UC_MEM_FETCH_UNMAPPED || type == UC_MEM_FETCH_PROT) return "invalid jump to ";
  return "invalid read at ";
}

// Unicorn takes a range whose first address lies above its last as no restriction, so the defaults
// of 1 and 0 hook every address. The callback is a plain function pointer, so the lambdas can't
// capture and get the process as their last argument.
template <typename Callback>
void AddHook(uc_engine* engine, int kind, Callback* callback, Process* process, uint64_t first = 1,
             uint64_t last = 0) {
  uc_hook hook;
  uc_err error =
      uc_hook_add(engine, &hook, kind, reinterpret_cast<void*>(callback), process, first, last);
  if (error != UC_ERR_OK) Fail("can't start the emulator: %s", uc_strerror(error));
}

}  // namespace

// Loading

Process::Process(const std::string& path, RunOptions options)
    : options_(options), libraryFolders_(LibraryFolders(path)) {
  std::optional<ImageFile> file = ReadImageFile(path);
  if (!file) Fail("can't read %s", path.c_str());
  if (BeginsWith(*file, "Joy!")) {
    processor_ = MakePowerPc();
    placeImage_ = PlacePefImage;
  } else if (BeginsWith(*file, "MZ")) {
    processor_ = MakeX86();
    placeImage_ = PlacePeImage;
  } else {
    Fail("%s is neither a PEF nor a PE program", path.c_str());
  }
  // Stubs must exist before anything is loaded, since binding looks up the addresses of services.
  // The hooks come last, because the search for special instructions needs the code in place.
  WriteStubs();
  program_ = &Load(std::filesystem::path(path).filename(), std::move(*file));
  if (program_->image->Entry() == 0) Fail("%s has no entry point", path.c_str());
  InstallHooks();
}

void Process::WriteStubs() {
  services_.push_back(nullptr);  // kReturnToHost
  for (const Service* service : AllServices()) {
    // The index in services_ is the stub's number, from which OnStub finds the service again. The
    // null entry above keeps slot 0 free, so the first service gets kStubBase + kStubSize.
    Address stub = kStubBase + kStubSize * services_.size();
    // The address for callers may differ from the stub's: on the PowerPC it is that of a
    // descriptor 8 bytes further on.
    serviceAddresses_[service->name] = processor_->WriteStub(stub, service->returnsDouble);
    services_.push_back(service);
  }
}

std::optional<Address> Process::FindExport(std::string_view name) const {
  auto found = serviceAddresses_.find(name);
  // On the x86 the symbol of a C function begins with an underscore.
  if (found == serviceAddresses_.end() && name.starts_with('_')) {
    found = serviceAddresses_.find(name.substr(1));
  }
  if (found == serviceAddresses_.end()) return std::nullopt;
  return found->second;
}

Process::Module& Process::Load(const std::string& name, ImageFile file) {
  // The module is entered before its imports are bound. In a cycle, LoadLibrary finds it here and
  // doesn't load it again without end. References into a map stay valid while the nested loads add
  // entries.
  Module& module = modules_[name];
  module.image = placeImage_(std::move(file), Memory());
  module.image->Bind([&](const LibraryRequest& request) { return LoadLibrary(request, module); });
  return module;
}

const Library* Process::LoadLibrary(const LibraryRequest& request, Module& importer) {
  if (request.name == kSystemLibrary) return this;
  // Only the leaf counts: a library is never taken from outside the search folders.
  std::string name = std::filesystem::path(request.name).filename();
  auto loaded = modules_.find(name);
  Module* module = loaded == modules_.end() ? nullptr : &loaded->second;
  for (size_t i = 0; !module && i < libraryFolders_.size(); ++i) {
    if (auto file = ReadImageFile(libraryFolders_[i] + "/" + name)) {
      module = &Load(name, std::move(*file));
    }
  }
  if (!module && request.weak) return nullptr;
  if (!module) Fail("can't find the library %s", name.c_str());
  // Recorded for every importer, also when the library was loaded before, because OrderModules
  // follows these links.
  importer.imports.push_back(module);
  if (request.initBefore) importer.mustPrecede.push_back(module);
  return module->image.get();
}

// Imports come before their importers. In a cycle, a module that must follow an open one is left
// for that one to pick up afterwards.
void Process::OrderModules(Module& module, std::vector<const Image*>& order) {
  auto isOpen = [](const Module* other) { return other->state == Module::Open; };
  // If A and B import each other and B wants A first, B is passed over while A is open and the
  // order is A, B. Without that mark B is finished inside A, which gives B, A.
  if (module.state != Module::Unseen || std::ranges::any_of(module.mustPrecede, isOpen)) return;
  module.state = Module::Open;
  for (Module* import : module.imports) OrderModules(*import, order);
  module.state = Module::Ordered;
  order.push_back(module.image.get());
  // Picks up the imports that were passed over because this module was still open.
  for (Module* import : module.imports) OrderModules(*import, order);
}

// Running

int Process::Run(std::span<char* const> arguments) {
  std::vector<const Image*> order;
  OrderModules(*program_, order);
  for (const Image* image : order) {
    for (Address routine : image->Initializers()) {
      // After an exit in an initializer, the other initializers and the program are skipped, but
      // the terminators below still run.
      if (!exitStatus_) Call(routine, {});
    }
  }

  size_t variableCount = 0;
  while (environ[variableCount]) ++variableCount;
  const uint32_t words[] = {static_cast<uint32_t>(arguments.size()), CopyStrings(arguments),
                            CopyStrings({environ, variableCount})};
  int result = exitStatus_ ? 0 : Call(program_->image->Entry(), words);
  // Settled before the terminators run, so an exit in one of them doesn't change the status.
  int status = exitStatus_.value_or(result);

  // A module's terminators run before those of the modules that were initialized ahead of it.
  std::ranges::reverse(order);
  for (const Image* image : order) {
    for (Address routine : image->Terminators()) Call(routine, {});
  }
  return status;
}

Address Process::CopyStrings(std::span<char* const> strings) {
  // One word more than there are strings, for the closing null pointer: two strings take 12 bytes.
  Address table = heap.Allocate(4 * (strings.size() + 1));
  Address next = table;
  for (std::string_view text : strings) {
    Address copy = heap.Allocate(text.size() + 1);
    Memory().StoreString(copy, text);
    Memory().Store(next, copy);
    next += 4;
  }
  Memory().Store(next, 0);
  return table;
}

uint32_t Process::Call(Address function, std::span<const uint32_t> arguments) {
  Address start = processor_->PrepareCall(function, arguments);
  uc_err error = uc_emu_start(processor_->Engine(), start, kReturnToHost, 0, 0);
  Address stop = processor_->ProgramCounter();
  if (error == UC_ERR_INSN_INVALID) {
    Abandon("illegal instruction at " + Hex(stop));
  } else if (error != UC_ERR_OK) {
    // If a hook has already given a reason, Abandon keeps that one, which tells more than the
    // emulator's error.
    Abandon(uc_strerror(error));
  } else if (stop != kReturnToHost && !exitStatus_) {
    // The emulator ends a run quietly at an instruction that halts the processor.
    Abandon("the processor halted at " + Hex(stop));
  }
  if (!failure_.empty()) throw Failure{failure_};
  return processor_->Result();
}

void Process::InstallHooks() {
  uc_engine* engine = processor_->Engine();
  auto onStub = [](uc_engine*, uint64_t address, uint32_t, Process* self) {
    self->OnStub(address);
  };
  // Slot 0 is left out, as reaching it ends the run. The range goes on past the last service, so
  // that OnStub can report jumps to unused slots.
  AddHook(engine, UC_HOOK_CODE, +onStub, this, kStubBase + kStubSize,
          kStubBase + kStubAreaSize - 1);

  auto onException = [](uc_engine*, uint32_t number, Process* self) {
    self->Abandon(self->Cpu().DescribeException(number) +
                  (" near " + Hex(self->Cpu().ProgramCounter())));
  };
  AddHook(engine, UC_HOOK_INTR, +onException, this);

  auto onWildAccess = [](uc_engine*, uc_mem_type type, uint64_t address, int, int64_t,
                         Process* self) {
    self->Abandon(DescribeAccess(type) + Hex(address) + " near " +
                  Hex(self->Cpu().ProgramCounter()));
    // False tells Unicorn that the access wasn't repaired, and the run ends with an error.
    return false;
  };
  AddHook(engine, UC_HOOK_MEM_INVALID, +onWildAccess, this);

  // The search finds no such instruction in the code that the suite's compilers make.
  auto onUnsupported = [](uc_engine*, uint64_t address, uint32_t, Process* self) {
    self->Abandon("the instruction at " + Hex(address) + " uses " +
                  self->Cpu().DescribeUnsupported());
  };
  for (Address address : processor_->FindUnsupported()) {
    AddHook(engine, UC_HOOK_CODE, +onUnsupported, this, address, address);
  }

  auto onMiscomputed = [](uc_engine*, uint64_t address, uint32_t, Process* self) {
    self->Cpu().CarryOut(address);
  };
  // The hook runs before its instruction. CarryOut either does the work and moves the program
  // counter on, or leaves the instruction to the emulator.
  for (Address address : processor_->FindMiscomputed()) {
    AddHook(engine, UC_HOOK_CODE, +onMiscomputed, this, address, address);
  }

  // Watching every instruction is slow, so it is done only on request.
  auto onInstruction = [](uc_engine*, uint64_t, uint32_t, Process* self) { self->OnInstruction(); };
  if (options_.count || options_.limit != 0) AddHook(engine, UC_HOOK_CODE, +onInstruction, this);
}

void Process::OnInstruction() {
  // The count before the increment is compared: with a limit of 3, the first three instructions
  // see 0, 1 and 2 and run, and the fourth sees 3 and is stopped. The count goes on over all
  // calls.
  if (instructionCount_++ == options_.limit && options_.limit != 0) {
    Abandon("the limit of " + std::to_string(options_.limit) + " instructions is reached");
  }
}

void Process::OnStub(Address address) {
  uint32_t index = (address - kStubBase) / kStubSize;
  if (address % kStubSize != 0) return;  // a later instruction of the stub
  if (index >= services_.size()) return Abandon("invalid jump to " + Hex(address));

  // No exception may pass through the emulator's frames.
  const Service& service = *services_[index];
  try {
    // Cleared so that only an error of this call is seen. After a call without one, the program's
    // own errno keeps its value.
    errno = 0;
    service.call(*this);
    // Taken into a variable first, since ErrnoAddress may allocate memory and change the host's
    // errno.
    if (int error = errno) Memory().Store(ErrnoAddress(), error);
  } catch (const Failure& failure) {
    Abandon(failure.text + " in " + service.name);
  } catch (const std::bad_alloc&) {
    Abandon(std::string("out of memory in ") + service.name);
  }
}

void Process::Abandon(const std::string& reason) {
  // The first reason is kept, as later ones are often just its consequences.
  if (failure_.empty()) failure_ = reason;
  uc_emu_stop(processor_->Engine());
}

// For the C library

void Process::Exit(int status) {
  exitStatus_ = status;
  uc_emu_stop(processor_->Engine());
}

const Image* Process::ImageAt(Address address) const {
  for (const auto& [name, module] : modules_) {
    if (module.image->Contains(address)) return module.image.get();
  }
  return nullptr;
}

Address Process::StaticBlock(const std::string& key, uint32_t size) {
  Address& block = staticBlocks_[key];
  // A new key starts with address 0, which means that the block isn't allocated yet.
  if (block == 0) {
    block = heap.Allocate(size);
    std::memset(Memory().Write(block, size), 0, size);
  }
  return block;
}

Address Process::StaticString(const std::string& text) {
  // The leading quote keeps texts apart from plain keys: the text "errno" must not share the block
  // of ErrnoAddress. Equal texts share one block, which is written anew on each call.
  Address block = StaticBlock('"' + text, text.size() + 1);
  Memory().StoreString(block, text);
  return block;
}
