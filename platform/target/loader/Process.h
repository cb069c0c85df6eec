// One run of a program: its processor, its images and the state of its C library.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/target/loader/Heap.h"
#include "platform/target/loader/Image.h"
#include "platform/target/loader/Processor.h"

struct Service;

struct RunOptions {
  bool count = false;
  uint64_t limit = 0;  // on the instructions executed; 0 for none
};

class Process final : private Library {
 public:
  // Loads the program and its libraries.
  Process(const std::string& path, RunOptions options);

  // Runs the initializers, the program and the terminators, and returns the exit status.
  int Run(std::span<char* const> arguments);
  uint64_t InstructionCount() const { return instructionCount_; }

  // For the C library

  Processor& Cpu() { return *processor_; }
  GuestMemory& Memory() { return processor_->Memory(); }
  // Ends the program as the current library call returns.
  void Exit(int status);
  // The image that holds the address, or null.
  const Image* ImageAt(Address address) const;
  // A zeroed block that is the same for the same key; every call with it gives the same size.
  Address StaticBlock(const std::string& key, uint32_t size);
  // A copy of the text that lasts.
  Address StaticString(const std::string& text);
  Address ErrnoAddress() { return StaticBlock("errno", 4); }

  Heap heap;
  std::vector<FILE*> streams{nullptr, stdin, stdout, stderr};  // a FILE* is an index
  std::set<int> descriptors{0, 1, 2};  // the host's, those of the streams among them
  struct Folder {
    DIR* stream;
    Address entry;  // the program's struct dirent
  };
  std::vector<Folder> folders{{}};  // a DIR* is an index
  Address tokenPosition = 0;
  uint32_t randomSeed = 1;

 private:
  struct Module {
    std::unique_ptr<Image> image;
    std::vector<Module*> imports;
    std::vector<Module*> mustPrecede;  // the imports marked "initialize before"
    enum { Unseen, Open, Ordered } state = Unseen;
  };

  std::optional<Address> FindExport(std::string_view name) const override;
  void WriteStubs();
  void InstallHooks();
  Module& Load(const std::string& name, ImageFile file);
  const Library* LoadLibrary(const LibraryRequest& request, Module& importer);
  void OrderModules(Module& module, std::vector<const Image*>& order);
  Address CopyStrings(std::span<char* const> strings);

  uint32_t Call(Address function, std::span<const uint32_t> arguments);
  void OnStub(Address address);
  void OnInstruction();
  void Abandon(const std::string& reason);

  RunOptions options_;
  std::unique_ptr<Processor> processor_;
  std::unique_ptr<Image> (*placeImage_)(ImageFile, GuestMemory&);
  std::vector<std::string> libraryFolders_;
  std::map<std::string, Module> modules_;
  Module* program_;

  std::vector<const Service*> services_;  // by stub
  std::map<std::string_view, Address> serviceAddresses_;
  std::map<std::string, Address> staticBlocks_;

  std::optional<int> exitStatus_;
  std::string failure_;
  uint64_t instructionCount_ = 0;
};
